#include "gui/meters/LevelMeter.h"
#include "gui/meters/MeterDrawing.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/KnobTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace tovan
{
namespace
{
using test::ScopedSkin;

float amplitudeOf (float db) { return std::pow (10.0f, db / 20.0f); }

/** A level meter on a record the test fills by hand, as the audio thread would between two frames. */
struct Meter
{
    LevelMeterSource source;
    std::unique_ptr<LevelMeter> meter;
    double t = 1.0;

    explicit Meter (const juce::String& name = "Out", int height = 200)
        : meter (std::make_unique<LevelMeter> (source, name))
    {
        meter->setSize (40, height);
    }

    /** What one block of a channel leaves in the record: its peak, sum of squares and count. */
    void add (int channel, float peak, float rms, int count = 480)
    {
        source.peak[channel] = std::max (source.peak[channel].load(), peak);
        source.sumSquares[channel] = source.sumSquares[channel].load() + rms * rms * (float)count;
        source.sampleCount[channel] = source.sampleCount[channel].load() + count;
    }

    void addBoth (float peak, float rms)
    {
        add (0, peak, rms);
        add (1, peak, rms);
    }

    void frame (double dt = 1.0 / 60.0) { meter->onFrame (t += dt); }

    const LevelMeter::Channel& left() const { return meter->channel (0); }
    const LevelMeter::Channel& right() const { return meter->channel (1); }

    void click()
    {
        meter->mouseDown (test::mouseEvent (*meter, { 10.0f, 50.0f }, { 10.0f, 50.0f }, test::leftButton()));
    }

    juce::Image paint (float scale = 1.0f)
    {
        return test::paintImage (
            meter->getWidth(), meter->getHeight(),
            [this] (juce::Graphics& g)
            {
                g.fillAll (Theme::screen().window);
                meter->paintEntireComponent (g, false);
            },
            scale);
    }
};

/** Pixels of an area within a colour distance of c. */
int pixelsNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour c, int tolerance = 30)
{
    int n = 0;
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = image.getPixelAt (x, y);
            n += std::abs (p.getRed() - c.getRed()) + std::abs (p.getGreen() - c.getGreen()) +
                             std::abs (p.getBlue() - c.getBlue()) <
                         tolerance
                     ? 1
                     : 0;
        }
    return n;
}

TEST (LevelMeter, APeakOfMinusSixFallsToMinusSixtyInThreePointSixSeconds)
{
    Meter m;
    m.addBoth (amplitudeOf (-6.0f), amplitudeOf (-9.0f));
    m.frame();
    EXPECT_NEAR (m.left().peakDb, -6.0f, 1e-4f);

    // 15 dB a second, in steps of 0.1 s: 54 dB take 36 of them.
    for (int i = 1; i <= 36; ++i)
    {
        m.frame (0.1);
        EXPECT_NEAR (m.left().peakDb, -6.0f - 1.5f * (float)i, 1e-3f) << i;
    }
    EXPECT_NEAR (m.left().peakDb, -60.0f, 1e-3f);
    EXPECT_EQ (m.left().peakDb, m.right().peakDb);
    EXPECT_LT (m.left().rmsDb, m.left().peakDb) << "without samples the RMS falls at the same rate";

    // It keeps falling to the floor of -120 and stops there.
    for (int i = 0; i < 50; ++i)
        m.frame (0.1);
    EXPECT_EQ (m.left().peakDb, -120.0f);
    EXPECT_EQ (m.left().rmsDb, -120.0f);
}

TEST (LevelMeter, TheHoldStaysOneAndAHalfSecondsThenStepsToTheFallingPeak)
{
    Meter m;
    m.addBoth (amplitudeOf (-6.0f), amplitudeOf (-9.0f));
    m.frame();
    for (int i = 1; i <= 23; ++i) // 1.4375 s
    {
        m.frame (1.0 / 16.0);
        ASSERT_NEAR (m.left().holdDb, -6.0f, 1e-4f) << i;
    }
    m.frame (1.0 / 16.0);
    m.frame (1.0 / 16.0); // 1.5625 s: the hold has stepped down to where the peak was then
    const auto stepped = m.left().holdDb;
    EXPECT_GE (stepped, -6.0f - 15.0f * 25.0f / 16.0f - 1e-3f);
    EXPECT_LE (stepped, -6.0f - 15.0f * 24.0f / 16.0f + 1e-3f);

    // ... and holds there again, while the peak goes on falling.
    for (int i = 0; i < 20; ++i)
        m.frame (1.0 / 16.0);
    EXPECT_EQ (m.left().holdDb, stepped);
    EXPECT_LT (m.left().peakDb, stepped - 15.0f);

    // A rising peak takes the hold with it at once.
    m.addBoth (amplitudeOf (-3.0f), amplitudeOf (-9.0f));
    m.frame();
    EXPECT_NEAR (m.left().holdDb, -3.0f, 1e-4f);
}

TEST (LevelMeter, RmsFollowsAThreeHundredMillisecondOnePole)
{
    Meter m;
    const auto rms = amplitudeOf (-12.0f);
    m.addBoth (amplitudeOf (-6.0f), rms);
    m.frame();
    const auto q = std::exp (-1000.0f / 60.0f / 300.0f);
    EXPECT_NEAR (m.left().rmsDb, -120.0f + (1.0f - q) * (-12.0f + 120.0f), 1e-3f);

    for (int i = 0; i < 400; ++i)
    {
        m.addBoth (amplitudeOf (-6.0f), rms);
        m.frame();
    }
    EXPECT_NEAR (m.left().rmsDb, -12.0f, 1e-3f);
    EXPECT_NEAR (m.left().peakDb, -6.0f, 1e-4f);
}

TEST (LevelMeter, ABlockWithANaNKeepsItsPeakAndLeavesTheRmsWhereItWas)
{
    Meter m;
    const auto rms = amplitudeOf (-12.0f);
    for (int i = 0; i < 400; ++i)
    {
        m.addBoth (amplitudeOf (-6.0f), rms);
        m.frame();
    }

    // The measuring pass skips the NaN for the peak; its sum of squares is NaN.
    m.addBoth (amplitudeOf (-6.0f), rms);
    m.source.sumSquares[0] = std::numeric_limits<float>::quiet_NaN();
    m.frame();
    EXPECT_NEAR (m.left().peakDb, -6.0f, 1e-4f);
    EXPECT_NEAR (m.left().rmsDb, -12.0f, 0.3f) << "no plunge toward silence for one bad sample";
    EXPECT_EQ (m.source.sumSquares[0].load(), 0.0f) << "the NaN went with its frame";

    m.addBoth (amplitudeOf (-6.0f), rms);
    m.frame();
    EXPECT_NEAR (m.left().rmsDb, -12.0f, 0.3f);
}

TEST (LevelMeter, ReadoutShowsInfBelowMinusNinetyNine)
{
    struct Case
    {
        float db;
        const char* text;
    };
    const Case cases[] = { { -99.0f, "-inf" }, { -98.9f, "-98.9" }, { -120.0f, "-inf" }, { 0.0f, "0.0" },
                           { -0.04f, "0.0" },  { -6.02f, "-6.0" },  { 3.25f, "3.3" } };
    for (const auto& c : cases)
        EXPECT_EQ (LevelMeter::readoutText (c.db), c.text) << c.db;
}

TEST (LevelMeter, FullScaleLatchesTheClipLampsUntilAClick)
{
    struct Case
    {
        float peakDb;
        bool clips;
    };
    for (const auto& c : { Case { 0.0f, true }, Case { -0.0005f, true }, Case { -0.002f, false }, Case { 3.0f, true } })
    {
        Meter m;
        m.addBoth (amplitudeOf (c.peakDb), amplitudeOf (c.peakDb));
        m.frame();
        EXPECT_EQ (m.left().clipped, c.clips) << c.peakDb;
        EXPECT_EQ (m.right().clipped, c.clips) << c.peakDb;
        for (int i = 0; i < 200; ++i)
            m.frame();
        EXPECT_EQ (m.left().clipped, c.clips) << "latched: " << c.peakDb;
    }

    Meter m;
    m.addBoth (1.0f, 1.0f); // a full-scale square wave
    m.frame();
    EXPECT_EQ (m.meter->maximum(), 0.0f);
    EXPECT_EQ (LevelMeter::readoutText (m.meter->maximum()), "0.0");
    const auto hold = m.left().holdDb;

    m.click();
    EXPECT_FALSE (m.left().clipped);
    EXPECT_FALSE (m.right().clipped);
    EXPECT_EQ (m.meter->maximum(), -120.0f);
    EXPECT_EQ (LevelMeter::readoutText (m.meter->maximum()), "-inf");
    EXPECT_EQ (m.left().holdDb, hold) << "a click leaves the hold lines alone";

    // The maximum keeps the highest new peak, not the falling bar.
    m.add (0, amplitudeOf (-20.0f), 0.01f);
    m.frame();
    m.add (0, amplitudeOf (-30.0f), 0.01f);
    m.frame();
    EXPECT_NEAR (m.meter->maximum(), -20.0f, 1e-4f);
}

TEST (LevelMeter, APeakReadBeforeItsCountArrivesIsNotLost)
{
    // The audio thread stores the peak and the sum before it adds the count: a frame that reads in
    // between finds a peak without a count.
    Meter m;
    m.source.peak[0] = 1.0f;
    m.source.peak[1] = 1.0f;
    m.source.sumSquares[0] = 240.0f;
    m.source.sumSquares[1] = 240.0f;
    m.frame();
    EXPECT_NEAR (m.left().peakDb, 0.0f, 1e-5f);
    EXPECT_TRUE (m.left().clipped) << "a single clipped block lights the lamp";
    EXPECT_EQ (m.meter->maximum(), 0.0f);
    EXPECT_EQ (m.left().rmsDb, -120.0f) << "no RMS without a count";
    EXPECT_EQ (m.source.sumSquares[0].load(), 240.0f) << "the sum waits for its count";

    // The count arrives: the RMS is taken over the whole block, 240 / 480 = 0.5 -> -3.01 dB.
    m.source.sampleCount[0] = 480;
    m.source.sampleCount[1] = 480;
    m.frame();
    const auto q = std::exp (-1000.0f / 60.0f / 300.0f);
    EXPECT_NEAR (m.left().rmsDb, -120.0f + (1.0f - q) * (10.0f * std::log10 (0.5f) + 120.0f), 1e-3f);
    EXPECT_EQ (m.source.sumSquares[0].load(), 0.0f);
}

TEST (LevelMeter, SilenceIsMinusOneHundredTwentyAndAOneChannelSourceDrivesBothBars)
{
    Meter m;
    m.add (0, 0.0f, 0.0f);
    m.frame();
    EXPECT_EQ (m.left().peakDb, -120.0f);
    EXPECT_EQ (m.left().rmsDb, -120.0f);
    EXPECT_EQ (m.meter->maximum(), -120.0f);

    m.source.numChannels = 1;
    m.add (0, amplitudeOf (-10.0f), amplitudeOf (-16.0f));
    m.source.peak[1] = amplitudeOf (-1.0f); // stale: a one-channel source never wrote it
    m.frame();
    EXPECT_NEAR (m.left().peakDb, -10.0f, 1e-4f);
    EXPECT_EQ (m.left().peakDb, m.right().peakDb);
    EXPECT_EQ (m.left().rmsDb, m.right().rmsDb);
    EXPECT_EQ (m.left().holdDb, m.right().holdDb);
    EXPECT_EQ (m.source.peak[1].load(), amplitudeOf (-1.0f)) << "channel 1 is not read";

    // Readings that are not numbers (or not finite) never stick in the bars.
    m.source.numChannels = 2;
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();
    m.source.peak[0] = nan;
    m.source.sumSquares[0] = nan;
    m.source.sampleCount[0] = 480;
    m.source.peak[1] = inf;
    m.source.sumSquares[1] = inf;
    m.source.sampleCount[1] = 480;
    m.frame();
    for (int i = 0; i < 200; ++i)
        m.frame (0.1);
    for (int c = 0; c < 2; ++c)
    {
        EXPECT_EQ (m.meter->channel (c).peakDb, -120.0f) << c;
        EXPECT_EQ (m.meter->channel (c).rmsDb, -120.0f) << c;
    }
}

TEST (LevelMeter, AFrameAfterALongPauseStepsAtMostATenthOfASecond)
{
    Meter m;
    m.addBoth (amplitudeOf (-6.0f), amplitudeOf (-6.0f));
    m.frame();
    m.frame (5.0);
    EXPECT_NEAR (m.left().peakDb, -7.5f, 1e-4f);
}

TEST (LevelMeter, AnEmptyScaleIsWidenedAndLevelsMapOntoTheArea)
{
    const juce::Rectangle<float> area (0.0f, 10.0f, 20.0f, 100.0f);
    struct Case
    {
        float db, lo, hi, y;
    };
    const Case cases[] = {
        { -60.0f, -60.0f, 6.0f, 110.0f },  { 6.0f, -60.0f, 6.0f, 10.0f },     { -27.0f, -60.0f, 6.0f, 60.0f },
        { -90.0f, -60.0f, 6.0f, 110.0f },  { 20.0f, -60.0f, 6.0f, 10.0f },    { -20.0f, -20.0f, -20.0f, 110.0f },
        { -19.5f, -20.0f, -20.0f, 60.0f }, { -19.5f, -20.0f, -30.0f, 60.0f },
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (LevelMeter::dbToY (c.db, area, c.lo, c.hi), c.y) << c.db << " " << c.lo << ".." << c.hi;

    Meter m;
    m.meter->setRange (-20.0f, -20.0f);
    EXPECT_EQ (m.meter->rangeLow(), -20.0f);
    EXPECT_EQ (m.meter->rangeHigh(), -20.0f + meters::minimumSpanDb);
    m.addBoth (amplitudeOf (-19.0f), amplitudeOf (-19.0f));
    m.frame();
    EXPECT_FALSE (test::inkBounds (m.paint()).isEmpty()); // paints, divides by nothing
}

TEST (LevelMeter, TheLcdLookLightsRedSegmentsOnlyAboveZeroDecibels)
{
    ScopedSkin skin (Skin::light);
    Meter m;
    m.addBoth (amplitudeOf (3.5f), amplitudeOf (-12.0f));
    m.frame();
    const auto image = m.paint();
    const auto danger = Theme::screen().danger;

    // The bars lie between y = 16 + 9 and the name strip; 0 dB sits at 6 / 66 of them from the top.
    const auto barTop = 25.0f, barBottom = 186.0f;
    const auto zeroY = juce::roundToInt (barTop + (barBottom - barTop) * 6.0f / 66.0f);
    EXPECT_GT (pixelsNear (image, { 0, juce::roundToInt (barTop), 40, zeroY - juce::roundToInt (barTop) }, danger), 20);
    EXPECT_EQ (pixelsNear (image, { 0, zeroY + 2, 40, juce::roundToInt (barBottom) - zeroY - 2 }, danger), 0);

    // Below 0 dB nothing is red, also at twice the scale.
    Meter quiet;
    quiet.addBoth (amplitudeOf (-3.0f), amplitudeOf (-12.0f));
    quiet.frame();
    const auto doubled = quiet.paint (2.0f);
    EXPECT_EQ (pixelsNear (doubled, { 0, 2 * 16, 80, 2 * 170 }, danger), 0);
}

TEST (LevelMeter, AMeterTwentyPixelsHighHasNoRoomForBars)
{
    for (const auto skin : { Skin::light, Skin::dark })
    {
        ScopedSkin scoped (skin);
        Meter m ({}, 20);
        m.addBoth (1.0f, 1.0f);
        m.frame();
        // The readout takes 16 px, a gap 2 and the clip strip the last 2: the lamps still show.
        const auto image = m.paint();
        EXPECT_GT (pixelsNear (image, { 0, 18, 40, 2 }, Theme::screen().danger), 20) << (int)skin;
        (void)m.paint (2.0f);
    }
}

TEST (LevelMeter, CarriesItsHelpAndAPointingHand)
{
    Meter m;
    EXPECT_EQ (m.meter->getProperties()["tovanHelp"].toString(), "Level: peak meter. Click to reset the peak hold");
    EXPECT_EQ (m.meter->getDescription(), "Level: peak meter. Click to reset the peak hold");
    EXPECT_EQ (m.meter->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
}

} // namespace
} // namespace tovan
