/*
 * Drives the loudness display without a window: tests write readings into a LoudnessMeter, advance
 * a made-up clock through onFrame, then query the display or count pixels in a painted image. The
 * order matters, because a reading reaches the display's numbers in onFrame: write, frame, then
 * paint or query. Clicks travel the other way, from mouseUp to the chosen target or to the reset
 * request held in the meter. Other tests cover the layout as the height shrinks and the timing of
 * a single readout on its own.
 */
#include "gui/meters/LoudnessDisplay.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/onyx/ImageCompare.h"

#include <gtest/gtest.h>

#include <vector>

namespace tovan
{
namespace
{
using test::ScopedSkin;

// Three steps add up to 0.1875 s, still short of 0.2, and the fourth reaches 0.25. The tests that
// count frames per interval depend on this value.
constexpr double frameStep = 1.0 / 16.0; // exact in binary: an interval of 0.2 s completes every 4th frame

// The meter is declared before the display, which is constructed with it. Members are built in
// this order and destroyed in reverse, so the display never outlives its meter.
struct Display
{
    LoudnessMeter meter;
    LoudnessDisplay display { meter };
    double t = 1.0;

    // At this height 100 px remain between the 78 px top part and the target box at y = 178,
    // giving five rows of 20 px. Fixed pixel positions in the tests count on that.
    Display() { display.setSize (240, 246); }

    // The clock moves before the call, so the first frame arrives at 1.0625.
    void frame() { display.onFrame (t += frameStep); }

    // Hands a finished single click straight to mouseUp, with no mouse-down and no hit test. The
    // press and release positions are equal and the dragged flag is false; p is in the display's
    // own coordinates.
    void click (juce::Point<int> p)
    {
        const auto pos = p.toFloat();
        const auto time = juce::Time::getCurrentTime();
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        const juce::MouseEvent e (source, pos, {}, juce::MouseInputSource::defaultPressure,
                                  juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
                                  juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, &display,
                                  &display, time, pos, time, 1, false);
        display.mouseUp (e);
    }

    juce::Image paint (float scale = 1.0f)
    {
        return test::paintImage (
            display.getWidth(), display.getHeight(),
            [this] (juce::Graphics& g)
            {
                g.fillAll (Theme::screen().window);
                display.paintEntireComponent (g, false);
            },
            scale);
    }
};

/** Pixels in an area whose colour lies close to c (the strokes of a text in that colour). */
int pixelsNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour c, int tolerance = 60)
{
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = image.getPixelAt (x, y);
            // Sums the three channel differences and ignores alpha. The limit itself is excluded:
            // at a tolerance of 60, differences of 20, 20 and 19 count, while 20, 20 and 20 do
            // not.
            if (std::abs (p.getRed() - c.getRed()) + std::abs (p.getGreen() - c.getGreen()) +
                    std::abs (p.getBlue() - c.getBlue()) <
                tolerance)
                ++n;
        }
    return n;
}

TEST (LoudnessDisplay, TheTargetBoxComparesWithTheTarget)
{
    // The skin must be set before the theme is read, because the table of cases copies its
    // colours.
    ScopedSkin skin (Skin::dark);
    const auto& theme = Theme::screen();
    struct Case
    {
        float integrated;
        const char* text;
        juce::Colour colour;
    };
    // The target is -14, so -13.2 lies 0.8 above it. A distance of exactly 1.0 is still on target,
    // as -15.0 shows. -14.04 is off by -0.04, which has to read as +0.0 and not -0.0. At -69.9 the
    // reading already counts as none.
    const Case cases[] = {
        { -13.2f, "+0.8 LU", theme.positive },       { -12.5f, "+1.5 LU", theme.warning },
        { -16.0f, "-2.0 LU", theme.accent.primary }, { -14.0f, "+0.0 LU", theme.positive },
        { -14.04f, "+0.0 LU", theme.positive },      { -15.0f, "-1.0 LU", theme.positive },
        { -70.0f, "--", theme.textFaint },           { -69.9f, "--", theme.textFaint },
    };
    for (const auto& c : cases)
    {
        const auto v = LoudnessDisplay::verdict (c.integrated, -14.0f);
        EXPECT_EQ (v.text, c.text) << c.integrated;
        EXPECT_EQ (v.colour, c.colour) << c.integrated;
    }

    // And the box draws it so: count the verdict's colour in the right half of the target strip.
    for (const auto& c : { cases[0], cases[1], cases[2] })
    {
        // A new display for each case makes the value its first reading, which shows on the first
        // frame without waiting for an interval to complete.
        Display d;
        d.meter.integratedLufs = c.integrated;
        d.frame();
        const auto image = d.paint();
        const auto box = d.display.targetBounds();
        // Trimming two thirds leaves the right third: of a box 240 px wide, x from 160 to 240.
        const auto rightHalf = box.withTrimmedLeft (box.getWidth() * 2 / 3);
        EXPECT_GT (pixelsNear (image, rightHalf, c.colour), 15) << c.text;
        for (const auto& other : cases)
            if (other.colour != c.colour && other.colour != theme.textFaint)
            {
                // The tolerance is tighter than in the count above, so that blended edge pixels
                // are less likely to pass for another verdict's colour.
                EXPECT_EQ (pixelsNear (image, rightHalf, other.colour, 30), 0) << c.text;
            }
    }
}

TEST (LoudnessDisplay, FiveTargetClicksReturnToTheStart)
{
    Display d;
    const auto& targets = LoudnessDisplay::targets();
    EXPECT_STREQ (targets[0].name, "Spotify / YouTube");
    EXPECT_EQ (targets[0].lufs, -14.0f);
    EXPECT_STREQ (targets[3].name, "Broadcast (EBU R128)");
    EXPECT_EQ (targets[3].lufs, -23.0f);

    const auto inTarget = d.display.targetBounds().getCentre();
    // The index starts at 0 and wraps after the fifth click, so click % 5 expects 1, 2, 3, 4, 0. A
    // longer or shorter target list needs both numbers changed.
    for (int click = 1; click <= 5; ++click)
    {
        d.click (inTarget);
        EXPECT_EQ (d.display.currentTarget(), click % 5);
    }

    // The reset key asks the meter to restart and leaves the target alone; elsewhere nothing changes.
    d.click (d.display.resetBounds().getCentre());
    EXPECT_TRUE (d.meter.takeResetRequest());
    // Taking the request also clears it, so one click gives exactly one restart.
    EXPECT_FALSE (d.meter.takeResetRequest());
    EXPECT_EQ (d.display.currentTarget(), 0);
    d.click ({ 5, 5 });
    EXPECT_EQ (d.display.currentTarget(), 0);
    // Reads the flag itself, as takeResetRequest would clear it.
    EXPECT_FALSE (d.meter.resetRequested.load());
}

TEST (LoudnessDisplay, AreasSitAtTheBottom)
{
    Display d;
    // The reset key is 64 by 24 in the bottom right corner: 240 - 64 = 176 and 246 - 24 = 222. The
    // target box takes the full width and the 44 px above it, from 178.
    EXPECT_EQ (d.display.resetBounds(), juce::Rectangle<int> (176, 222, 64, 24));
    EXPECT_EQ (d.display.targetBounds(), juce::Rectangle<int> (0, 178, 240, 44));
    d.display.setSize (50, 40);
    // Too narrow for 64 px, the key shrinks to the full width of 50. It keeps its 24 px of height,
    // and the target box gets the 16 px left over.
    EXPECT_EQ (d.display.resetBounds(), juce::Rectangle<int> (0, 16, 50, 24));
    EXPECT_EQ (d.display.targetBounds(), juce::Rectangle<int> (0, 0, 50, 16));
    d.display.setSize (50, 10);
    EXPECT_EQ (d.display.targetBounds().getHeight(), 0);
    (void)d.paint(); // squeezed: nothing breaks
}

TEST (LoudnessDisplay, AShortDisplayLeavesOutTheLeastImportantRowsRatherThanDrawThemUnderTheTarget)
{
    using Row = LoudnessDisplay::Row;
    struct Case
    {
        int height;
        std::vector<Row> rows;
    };
    const std::vector<Row> all { Row::shortTerm, Row::momentary, Row::momentaryMax, Row::range, Row::truePeak };
    // The target box begins 68 px above the bottom and the rows begin at 78, so they share height
    // - 146. A row needs 17 px: 231 leaves 85, just enough for five, while 230 leaves 84 and drops
    // one. Momentary maximum goes first, then range, momentary and true peak; at 162 only 16 px
    // remain and even short-term goes.
    const Case cases[] = {
        { 246, all },
        { 231, all },
        { 230, { Row::shortTerm, Row::momentary, Row::range, Row::truePeak } },
        { 200, { Row::shortTerm, Row::momentary, Row::truePeak } },
        { 180, { Row::shortTerm, Row::truePeak } },
        { 163, { Row::shortTerm } },
        { 162, {} },
        { 120, {} },
    };
    for (const auto& c : cases)
    {
        Display d;
        d.display.setSize (260, c.height);
        const auto target = d.display.targetBounds().toFloat();
        std::vector<Row> shown;
        auto lastBottom = 78.0f; // below the integrated loudness
        for (int r = 0; r < LoudnessDisplay::numRows; ++r)
        {
            const auto area = d.display.rowBounds ((Row)r);
            // A row that was left out has empty bounds.
            if (area.isEmpty())
                continue;
            shown.push_back ((Row)r);
            EXPECT_GE (area.getY(), lastBottom) << c.height << " row " << r;
            EXPECT_LE (area.getBottom(), target.getY()) << c.height << " row " << r;
            EXPECT_GE (area.getHeight(), 17.0f) << c.height << " row " << r;
            EXPECT_LE (area.getHeight(), 22.0f) << c.height << " row " << r;
            // Carrying the bottom edge forward makes each shown row start at or below the previous
            // one, so overlaps and a changed order both fail.
            lastBottom = area.getBottom();
        }
        EXPECT_EQ (shown, c.rows) << c.height;
    }
}

TEST (LoudnessDisplay, AtTwoHundredPixelsNoRowIsDrawnUnderTheTargetBox)
{
    ScopedSkin skin (Skin::dark);
    // Two displays that differ in every row but agree on the integrated loudness, and so on the box.
    Display a, b;
    for (auto* d : { &a, &b })
    {
        d->display.setSize (260, 200);
        d->meter.integratedLufs = -13.2f;
    }
    a.meter.shortTermLufs = -12.4f;
    a.meter.momentaryLufs = -11.7f;
    a.meter.momentaryMaxLufs = -8.9f;
    a.meter.loudnessRangeLu = 6.3f;
    a.meter.truePeakMaxDb = -0.6f;
    b.meter.shortTermLufs = -31.8f;
    b.meter.momentaryLufs = -28.5f;
    b.meter.momentaryMaxLufs = -20.1f;
    b.meter.loudnessRangeLu = 14.7f;
    b.meter.truePeakMaxDb = -4.2f;
    a.frame();
    b.frame();

    for (const auto scale : { 1.0f, 2.0f })
    {
        const auto imageA = a.paint (scale), imageB = b.paint (scale);
        test::writePng (
            imageA, test::snapshotFolder().getChildFile ("loudness-260x200@" + juce::String ((int)scale) + "x.png"));
        // Layout bounds are in component units and the image is in pixels: at scale 2 the box's
        // top edge at 132 becomes 264.
        const auto device = [scale] (juce::Rectangle<int> r) { return (r.toFloat() * scale).toNearestInt(); };
        const auto below = device (a.display.getLocalBounds().withTop (a.display.targetBounds().getY()));
        // The strip runs from the target box to the bottom. Both displays share the integrated
        // value, so a single differing pixel here must come from a row.
        EXPECT_EQ (test::countDifferentPixels (imageA.getClippedImage (below), imageB.getClippedImage (below), 0), 0)
            << "a row drawn into the target box or the reset row, at scale " << scale;

        // The rows that are shown do show their readings.
        for (const auto row : { LoudnessDisplay::Row::shortTerm, LoudnessDisplay::Row::truePeak })
        {
            const auto area = device (a.display.rowBounds (row).toNearestInt());
            EXPECT_GT (test::countDifferentPixels (imageA.getClippedImage (area), imageB.getClippedImage (area), 40),
                       20)
                << scale;
        }
    }
    EXPECT_EQ (a.display.line (LoudnessDisplay::Row::truePeak).value, "-0.6 dBTP");
    EXPECT_EQ (a.display.line (LoudnessDisplay::Row::truePeak).colour, Theme::screen().warning);
}

TEST (LoudnessDisplay, NumbersChangeAtMostFiveTimesASecond)
{
    Display d;
    d.meter.integratedLufs = -20.0f;
    d.frame();
    EXPECT_FLOAT_EQ (d.display.integratedReadout().shown, -20.0f) << "the first reading shows at once";

    // A value that changes every frame shows the value of the frame that completes each interval.
    float value = -20.0f;
    // Each interval counts from zero. If the 0.05 s beyond 0.2 were carried over, the next
    // interval would complete on its third frame, at 0.2375 s, and the inner check would fail.
    for (int interval = 0; interval < 3; ++interval)
    {
        const auto before = d.display.integratedReadout().shown;
        for (int f = 0; f < 3; ++f)
        {
            // The value falls by 0.5 every frame: -20.5, -21 and -21.5 stay hidden behind -20,
            // then the fourth frame shows -22.
            d.meter.integratedLufs = value -= 0.5f;
            d.frame();
            EXPECT_FLOAT_EQ (d.display.integratedReadout().shown, before) << interval << " " << f;
        }
        d.meter.integratedLufs = value -= 0.5f;
        d.frame();
        EXPECT_FLOAT_EQ (d.display.integratedReadout().shown, value) << interval;
    }

    // Below the floor the reading is held at -70, which shows as no reading.
    d.meter.integratedLufs = -120.0f;
    for (int f = 0; f < 4; ++f)
        d.frame();
    EXPECT_FLOAT_EQ (d.display.integratedReadout().shown, -70.0f);
}

TEST (LoudnessDisplay, ALargestMagnitudeReadoutKeepsTheLargestOfEachInterval)
{
    LoudnessDisplay::Readout r;
    r.mode = 1;
    // The first value shows at once, and its 0.1 s does not count towards the interval: the next
    // feed still returns false.
    EXPECT_TRUE (r.feed (-3.0f, 0.1));
    EXPECT_FALSE (r.feed (-9.0f, 0.1));
    EXPECT_TRUE (r.feed (-4.0f, 0.1)); // 0.2 s complete: the largest of the interval shows
    EXPECT_FLOAT_EQ (r.shown, -9.0f);
    // The next interval starts from the value that completed this one, so the old -9 is not held a
    // second time.
    EXPECT_FLOAT_EQ (r.pending, -4.0f);
}

TEST (LoudnessDisplay, TruePeakWarnsAboveMinusZeroPointNineFive)
{
    ScopedSkin skin (Skin::dark);
    const auto& theme = Theme::screen();
    struct Case
    {
        float peak;
        bool warns;
    };
    for (const auto& c : { Case { -0.9f, true }, Case { -1.0f, false } })
    {
        Display d;
        d.meter.truePeakMaxDb = c.peak;
        d.frame();
        const auto image = d.paint();
        // The fifth row, below the 78 px hero and four rows of 20 px.
        const juce::Rectangle<int> row (120, 158, 120, 20);
        // One comparison covers both cases: more than 10 warning pixels must be found exactly when
        // a warning is expected.
        EXPECT_EQ (pixelsNear (image, row, theme.warning, 30) > 10, c.warns) << c.peak;
    }
}

TEST (LoudnessDisplay, CarriesItsHelp)
{
    Display d;
    EXPECT_EQ (d.display.getProperties()["tovanHelp"].toString(),
               "Output loudness (EBU R128). Click the target to change it, click reset to restart");
    // The property and the description carry the same text, so a change to one must reach the
    // other.
    EXPECT_EQ (d.display.getDescription(), d.display.getProperties()["tovanHelp"].toString());
}

} // namespace
} // namespace tovan
