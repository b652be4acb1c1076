/*
 * Checks a stereo scope that draws sample pairs as a fading trace and shows their correlation in a
 * bar below. A test pushes pairs into a FIFO and calls onFrame with a time stamp it advances
 * itself; the frame drains the FIFO, updates gain, correlation and trace, and the results are read
 * from accessors or from painted pixels. The measured correlation belongs to the pairs drawn,
 * while the shown one eases toward it over time, so tests that look at the bar run enough frames
 * for it to settle.
 */
#include "gui/meters/Goniometer.h"
#include "tests/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

namespace tovan
{
namespace
{
using test::ScopedSkin;

constexpr double frameStep = 1.0 / 64.0; // exact in binary, close to 60 frames a second
constexpr double firstStep = 1.0 / 60.0; // the frame clock's first step

/** A goniometer with its own FIFO (heap: the FIFO's storage is large), laid out and driven frame by
    frame. */
struct Scope
{
    // The meter keeps using this FIFO, so the FIFO is declared first and destroyed last.
    std::unique_ptr<StereoScopeFifo> fifo = std::make_unique<StereoScopeFifo>();
    std::unique_ptr<Goniometer> meter = std::make_unique<Goniometer> (*fifo);
    double t = 1.0;

    // 226 px of height leave 26 for the bar and its gaps, so the default scope is a square of 200
    // px with its centre at 100.
    explicit Scope (int width = 200, int height = 226) { meter->setSize (width, height); }

    /** Pushes count pairs made by pairAt (index) and runs one frame. */
    void frame (int count, const std::function<StereoScopeFifo::Pair (int)>& pairAt)
    {
        std::vector<float> left ((size_t)count), right ((size_t)count);
        for (int i = 0; i < count; ++i)
        {
            const auto p = pairAt (i);
            left[(size_t)i] = p.left;
            right[(size_t)i] = p.right;
        }
        // The push must accept all pairs, or the frame would measure something else than the test
        // made. A failed ASSERT leaves only this helper, not the calling test, and the meter then
        // gets no frame.
        ASSERT_EQ (fifo->push (left.data(), right.data(), count), count);
        meter->onFrame (t += frameStep);
    }

    void idle() { meter->onFrame (t += frameStep); }
};

// 0.05 rad per index makes a period of about 126 samples, so a frame of 500 pairs already holds
// several peaks.
float sine (int i, float amplitude = 0.5f) { return amplitude * std::sin (0.05f * (float)i); }

/** Pixels of an image whose colour lies within a distance of c (alpha ignored, only inked pixels). */
int pixelsNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour c, int tolerance = 40)
{
    int n = 0;
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    // Clipping to the image keeps the reads below inside the bitmap; parts of the area outside it
    // count as no pixels.
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = data.getPixelColour (x, y);
            if (p.getAlpha() > 200 && std::abs (p.getRed() - c.getRed()) + std::abs (p.getGreen() - c.getGreen()) +
                                              std::abs (p.getBlue() - c.getBlue()) <
                                          tolerance)
                ++n;
        }
    return n;
}

juce::Image paintOnBase (Goniometer& meter, float scale = 1.0f)
{
    return test::paintImage (
        meter.getWidth(), meter.getHeight(),
        [&] (juce::Graphics& g)
        {
            g.fillAll (Theme::screen().window);
            meter.paintEntireComponent (g, false);
        },
        scale);
}

TEST (Goniometer, LaysOutASquareScopeAboveTheCorrelationBar)
{
    Scope s (300, 226);
    // The scope is the largest square above the bar: 226 - 26 = 200, centred in 300 at (300 - 200)
    // / 2 = 50.
    EXPECT_EQ (s.meter->scopeBounds(), juce::Rectangle<float> (50.0f, 0.0f, 200.0f, 200.0f));
    EXPECT_EQ (s.meter->barBounds(), juce::Rectangle<float> (28.0f, 206.0f, 244.0f, 14.0f));
    EXPECT_EQ (s.meter->trace().getWidth(), 200);

    // At most 26 px high: no scope, and an image of 1 x 1.
    s.meter->setSize (120, 20);
    EXPECT_EQ (s.meter->scopeBounds().getWidth(), 0.0f);
    EXPECT_EQ (s.meter->barBounds().getHeight(), 8.0f);
    EXPECT_EQ (s.meter->trace().getWidth(), 1);
    s.frame (100, [] (int i) { return StereoScopeFifo::Pair { sine (i), sine (i) }; });
    (void)paintOnBase (*s.meter); // nothing to draw into, nothing breaks
}

TEST (Goniometer, MonoDrawsAVerticalLineAndSettlesAtPlusOne)
{
    ScopedSkin skin (Skin::dark);
    Scope s;
    // The index runs on across frames (f * 800 + i), so the sine has no jump where one frame ends
    // and the next begins.
    for (int f = 0; f < 120; ++f)
        s.frame (800, [f] (int i) { return StereoScopeFifo::Pair { sine (f * 800 + i), sine (f * 800 + i) }; });

    // The shown correlation starts at +1, so mono must hold it there; the inverted signal in the
    // next test makes it travel the whole range.
    EXPECT_FLOAT_EQ (s.meter->measuredCorrelation(), 1.0f);
    EXPECT_FLOAT_EQ (s.meter->shownCorrelation(), 1.0f);
    const auto ink = test::inkBounds (s.meter->trace(), 8);
    EXPECT_LE (ink.getWidth(), 3) << "a vertical line through M";
    EXPECT_NEAR (ink.getCentreX(), 100, 2);
    // The target gain is 0.8 / 0.5 = 1.6. After 120 frames (1.88 s) the 2 s rise has brought it to
    // about 1.37, so the peak stands near 0.68.
    EXPECT_GT (ink.getHeight(), 150) << "the gain brings a 0.5 peak up to most of the height";

    // The bar fills from the centre to the right end in the positive colour.
    const auto image = paintOnBase (*s.meter);
    const auto& theme = Theme::screen();
    // The same mix as the bar's fill, because pixelsNear compares the colour as it is painted.
    const auto fill = theme.positive.interpolatedWith (theme.accent.primary, 0.3f);
    const auto bar = s.meter->barBounds().toNearestInt();
    // The 2 px next to the centre are left out on both sides. At least 8 rows of the 14 px bar
    // must be filled over the half's width.
    EXPECT_GT (pixelsNear (image, bar.withTrimmedLeft (bar.getWidth() / 2 + 2), fill), bar.getWidth() / 2 * 8);
    EXPECT_EQ (pixelsNear (image, bar.withWidth (bar.getWidth() / 2 - 2), fill), 0);
}

TEST (Goniometer, InvertedPolarityDrawsAHorizontalLineAndSettlesAtMinusOne)
{
    ScopedSkin skin (Skin::dark);
    Scope s;
    for (int f = 0; f < 120; ++f)
        s.frame (800, [f] (int i) { return StereoScopeFifo::Pair { sine (f * 800 + i), -sine (f * 800 + i) }; });

    // The bar has to cross from +1 to -1, and 1.88 s are about 12.5 time constants of its 150 ms
    // easing.
    EXPECT_FLOAT_EQ (s.meter->shownCorrelation(), -1.0f);
    const auto ink = test::inkBounds (s.meter->trace(), 8);
    EXPECT_LE (ink.getHeight(), 3) << "a horizontal line through S";
    EXPECT_NEAR (ink.getCentreY(), 100, 2);
    EXPECT_GT (ink.getWidth(), 150);

    const auto image = paintOnBase (*s.meter);
    const auto bar = s.meter->barBounds().toNearestInt();
    const auto danger = Theme::screen().danger;
    EXPECT_GT (pixelsNear (image, bar.withWidth (bar.getWidth() / 2 - 2), danger), bar.getWidth() / 2 * 8);
    EXPECT_EQ (pixelsNear (image, bar.withTrimmedLeft (bar.getWidth() / 2 + 2), danger), 0);
}

TEST (Goniometer, StrideThinsLargeFramesAndTheCorrelationUsesTheDrawnPairsOnly)
{
    struct Case
    {
        int count, stride;
    };
    // The cases follow count / 3000 rounded down, but at least 1: 16384 gives 5, 2999 and an empty
    // frame give 1.
    for (const auto& c : { Case { 16384, 5 }, Case { 2999, 1 }, Case { 6000, 2 }, Case { 3000, 1 }, Case { 0, 1 } })
        EXPECT_EQ (Goniometer::strideFor (c.count), c.stride) << c.count;

    // The drawn pairs (every stride-th) are in phase, the others in opposition: only a correlation
    // measured on exactly the drawn pairs comes out at +1.
    for (const auto& c : { Case { 16384, 5 }, Case { 6000, 2 } })
    {
        Scope s;
        s.frame (c.count,
                 [stride = c.stride] (int i)
                 {
                     const auto x = sine (i);
                     // The pattern starts at index 0, so it matches only if the stride counts from
                     // the first pair of the frame.
                     return StereoScopeFifo::Pair { x, i % stride == 0 ? x : -x };
                 });
        EXPECT_FLOAT_EQ (s.meter->measuredCorrelation(), 1.0f) << c.count;
    }

    // 2999 pairs are all drawn: half in phase, half in opposition measure about 0.
    Scope all;
    all.frame (2999, [] (int i) { return StereoScopeFifo::Pair { 0.5f, i % 2 == 0 ? 0.5f : -0.5f }; });
    // 1500 pairs in phase against 1499 in opposition leave 1 / 2999, about 0.0003. A stride of 2
    // would see only the pairs in phase and measure +1.
    EXPECT_NEAR (all.meter->measuredCorrelation(), 0.0f, 1e-3f);
}

TEST (Goniometer, TakesAtMostSixteenThousandPairsAFrame)
{
    Scope s;
    std::vector<float> x (20000, 0.25f);
    ASSERT_EQ (s.fifo->push (x.data(), x.data(), 20000), 20000);
    s.idle();
    // What exceeds the limit of one frame stays in the FIFO for the next one instead of being
    // dropped.
    EXPECT_EQ (s.fifo->fifo.getNumReady(), 20000 - Goniometer::maxPairsPerFrame);
    s.idle();
    EXPECT_EQ (s.fifo->fifo.getNumReady(), 0);
}

TEST (Goniometer, BeforeTheFirstLayoutFramesOnlyDrain)
{
    StereoScopeFifo fifo;
    Goniometer meter (fifo);
    // A peak of 0.01 would raise the gain if the frame were measured, so the gain check below
    // shows that the pairs were only discarded.
    std::vector<float> x (500, 0.01f);
    fifo.push (x.data(), nullptr, 500);
    meter.onFrame (1.0);
    // The FIFO is emptied even without a layout, so old pairs do not pile up and appear in the
    // first real trace.
    EXPECT_EQ (fifo.fifo.getNumReady(), 0);
    EXPECT_FALSE (meter.trace().isValid());
    EXPECT_FLOAT_EQ (meter.displayGain(), 1.0f) << "no gain change without a layout";
}

TEST (Goniometer, TraceFadesBy220In256AtSixtyFramesASecond)
{
    struct Case
    {
        double dt;
        int factor;
    };
    // The factor is 256 * (220 / 256) to the power of 60 * dt. 0.1 s are six frames: 0.859 to the
    // sixth is 0.403, times 256 gives 103. No time passed gives 256, which changes nothing.
    for (const auto& c : { Case { 1.0 / 60.0, 220 }, Case { 0.0, 256 }, Case { 0.1, 103 }, Case { 10.0, 0 } })
        EXPECT_EQ (Goniometer::fadeFactor (c.dt), c.factor) << c.dt;

    Scope s;
    s.frame (1, [] (int) { return StereoScopeFifo::Pair {}; }); // one dot of silence at the centre
    const auto alphaAtCentre = [&s]
    {
        int strongest = 0;
        // The centre of a 200 px trace lies between pixels 99 and 100, so the strongest of the 4 x
        // 4 pixels around it stands for the dot.
        for (int y = 98; y <= 101; ++y)
            for (int x = 98; x <= 101; ++x)
                strongest = std::max (strongest, (int)s.meter->trace().getPixelAt (x, y).getAlpha());
        return strongest;
    };
    const auto start = alphaAtCentre();
    ASSERT_GT (start, 40);

    // Called directly with 1/60 s, since the 1/64 s of idle() would give a factor of 222 instead
    // of 220. No pairs are pushed, so nothing is drawn over the fading dot.
    s.meter->onFrame (s.t += 1.0 / 60.0);
    EXPECT_EQ (alphaAtCentre(), (start * 220) >> 8);
    const auto afterOne = alphaAtCentre();
    s.meter->onFrame (s.t); // same time stamp: no fade
    EXPECT_EQ (alphaAtCentre(), afterOne);
}

TEST (Goniometer, GainRisesSlowlyForQuietMaterialAndFallsQuicklyForLoud)
{
    Scope s;
    // Peak 0.01: target 80, held at 16, approached with the 2 s rise.
    s.frame (500, [] (int i) { return StereoScopeFifo::Pair { sine (i, 0.01f), sine (i + 7, 0.01f) }; });
    // The gain starts at 1, and the first step covers 1 - exp(-1 / 120) = 0.0083 of the 15 up to
    // the limit, which gives about 1.124.
    const auto firstGain = 1.0f + 15.0f * (float)(1.0 - std::exp (-firstStep / 2.0));
    EXPECT_NEAR (s.meter->displayGain(), firstGain, 1e-4f);
    // 20 s are ten time constants of the rise: what remains is 15 * exp(-10), about 0.0007.
    for (int f = 0; f < 64 * 20; ++f)
        s.frame (500, [] (int i) { return StereoScopeFifo::Pair { sine (i, 0.01f), sine (i + 7, 0.01f) }; });
    EXPECT_NEAR (s.meter->displayGain(), 16.0f, 1e-2f);

    // A full-scale passage: target 0.8, held at 1, approached with the 0.25 s fall.
    const auto before = s.meter->displayGain();
    // One sample at full scale is enough, because the gain follows the peak and not an average.
    // The first fall takes it from about 16 to 15.1.
    s.frame (500, [] (int i) { return StereoScopeFifo::Pair { i == 3 ? 1.0f : 0.0f, 0.0f }; });
    EXPECT_NEAR (s.meter->displayGain(), before + (1.0f - before) * (float)(1.0 - std::exp (-frameStep / 0.25)), 1e-4f);
    for (int f = 0; f < 64 * 5; ++f)
        s.frame (500, [] (int i) { return StereoScopeFifo::Pair { sine (i, 1.0f), sine (i, 1.0f) }; });
    EXPECT_NEAR (s.meter->displayGain(), 1.0f, 1e-3f);

    // A signal on one side only leaves the correlation where it was; silence leaves the gain.
    const auto correlation = s.meter->measuredCorrelation();
    // With one channel at zero the correlation is 0 / 0, so the last value is kept. The gain does
    // move in this frame, which is why it is read only afterwards.
    s.frame (500, [] (int i) { return StereoScopeFifo::Pair { sine (i), 0.0f }; });
    EXPECT_FLOAT_EQ (s.meter->measuredCorrelation(), correlation);
    const auto gain = s.meter->displayGain();
    // A peak of zero would ask for an infinite gain, so silence leaves the gain alone as well.
    s.frame (500, [] (int) { return StereoScopeFifo::Pair {}; });
    EXPECT_FLOAT_EQ (s.meter->displayGain(), gain);
    EXPECT_FLOAT_EQ (s.meter->measuredCorrelation(), correlation);
}

TEST (Goniometer, CorrelationEasesOverAHundredAndFiftyMilliseconds)
{
    Scope s;
    s.frame (600, [] (int i) { return StereoScopeFifo::Pair { sine (i), -sine (i) }; });
    // The bar starts at +1 and one step covers 1 - exp(-16.67 / 150) = 0.105 of the distance of 2,
    // which gives about 0.79.
    const auto expected = 1.0f + (-1.0f - 1.0f) * (float)(1.0 - std::exp (-1000.0 * firstStep / 150.0));
    EXPECT_NEAR (s.meter->shownCorrelation(), expected, 1e-5f);
    // It keeps easing in frames without pairs.
    s.idle();
    // Without new pairs the last measured value of -1 stays the target.
    EXPECT_LT (s.meter->shownCorrelation(), expected);
}

TEST (Goniometer, ACorrelationOfZeroFillsNothing)
{
    ScopedSkin skin (Skin::dark);
    Scope s;
    // Independent channels: a sine against a cosine measures (close to) 0; let the bar settle there.
    for (int f = 0; f < 150; ++f)
        s.frame (1257, [] (int i) { return StereoScopeFifo::Pair { sine (i), 0.5f * std::cos (0.05f * (float)i) }; });
    // 1257 pairs span 62.85 rad, almost exactly ten periods, so the products of sine and cosine
    // cancel within each frame.
    ASSERT_NEAR (s.meter->shownCorrelation(), 0.0f, 0.01f);
    const auto image = paintOnBase (*s.meter);
    const auto bar = s.meter->barBounds().toNearestInt();
    const auto& theme = Theme::screen();
    const auto fill = theme.positive.interpolatedWith (theme.accent.primary, 0.3f);
    // The bar may still be up to 0.01 away from zero, so a sliver of less than two columns beside
    // the centre is allowed.
    EXPECT_LT (pixelsNear (image, bar, fill) + pixelsNear (image, bar, theme.danger), 2 * bar.getHeight());
}

TEST (Goniometer, CarriesItsHelp)
{
    StereoScopeFifo fifo;
    Goniometer meter (fifo);
    EXPECT_EQ (meter.getProperties()["tovanHelp"].toString(),
               "Vectorscope: vertical = mono, horizontal = wide. Correlation below 0 = mono phase problems");
    EXPECT_EQ (meter.getDescription(), meter.getProperties()["tovanHelp"].toString());
}

} // namespace
} // namespace tovan
