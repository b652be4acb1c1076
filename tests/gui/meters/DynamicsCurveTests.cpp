/*
 * Checks a plot of output level against input level, and the dot that rides on it, through
 * accessors and through painted pixels. The fixture owns a level, a component reading it and a
 * clock, so no window or timer takes part: a test publishes a level, runs frames, then reads
 * shown() or paints into an image. The drawn curve is found by comparing that image with one
 * painted without a transfer function, so both have to be made under the same skin.
 */
#include "gui/meters/DynamicsCurve.h"
#include "tests/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace tovan
{
namespace
{
using test::ScopedSkin;

// The first frame counts as 1/60 s whatever its time stamp; later ones count the difference
// between two stamps. 1/64 is exact in binary, so adding it to t again and again keeps that
// difference exact.
constexpr double firstStep = 1.0 / 60.0;
constexpr double frameStep = 1.0 / 64.0;

struct Curve
{
    // Declared before the curve, which gets its address, so that it is destroyed after it.
    AtomicLevel level { AtomicLevel::silence };
    std::unique_ptr<DynamicsCurve> curve;
    double t = 1.0;

    explicit Curve (DynamicsCurve::Transfer transfer, bool withLevel = true)
        : curve (std::make_unique<DynamicsCurve> (std::move (transfer), withLevel ? &level : nullptr))
    {
        curve->setSize (128, 128); // a plot of 120: 2 px per dB
    }

    void frame() { curve->onFrame (t += frameStep); }

    juce::Image paint()
    {
        return test::paintImage (curve->getWidth(), curve->getHeight(),
                                 [this] (juce::Graphics& g)
                                 {
                                     g.fillAll (Theme::screen().window);
                                     curve->paintEntireComponent (g, false);
                                 });
    }
};

/** The middle of the rows of a column where an image differs strongly from a reference painted
    without the curve: where a curve of width 2.2 crosses the column. -1 when it never does. */
float curveRowAt (const juce::Image& image, int x, const juce::Image& reference)
{
    float sum = 0.0f;
    int n = 0;
    for (int y = 0; y < image.getHeight(); ++y)
    {
        const auto p = image.getPixelAt (x, y);
        const auto r = reference.getPixelAt (x, y);
        const auto distance = std::abs (p.getRed() - r.getRed()) + std::abs (p.getGreen() - r.getGreen()) +
                              std::abs (p.getBlue() - r.getBlue());
        // The three channel differences add up to at most 765. The threshold of 150 drops faint
        // antialiased edges, and the mean of the row centres left over is the middle of the
        // stroke.
        if (distance > 150)
        {
            sum += (float)y + 0.5f;
            ++n;
        }
    }
    return n > 0 ? sum / (float)n : -1.0f;
}

/** The grid and the unity line alone. */
juce::Image withoutCurve() { return Curve ({}).paint(); }

TEST (DynamicsCurve, ALimiterAtMinusTwelveBendsThereAndStaysFlat)
{
    ScopedSkin skin (Skin::dark);
    Curve c ([] (float in) { return std::min (in, -12.0f); });
    // The axes run from -60 to 0 dB over pixels 4 to 124. -12 dB is 48 dB up, so x = 4 + 96 = 100
    // and y = 124 - 96 = 28.
    EXPECT_EQ (c.curve->pointFor (-12.0f, -12.0f), juce::Point<float> (100.0f, 28.0f));

    const auto image = c.paint();
    const auto background = withoutCurve();
    // Left of the bend the curve is the unity diagonal, right of it the level of -12 dB.
    EXPECT_NEAR (curveRowAt (image, 40, background), 124.0f - 36.0f, 1.5f); // in -42
    EXPECT_NEAR (curveRowAt (image, 80, background), 124.0f - 76.0f, 1.5f); // in -22
    EXPECT_NEAR (curveRowAt (image, 110, background), 28.0f, 1.5f);         // in -7
    EXPECT_NEAR (curveRowAt (image, 121, background), 28.0f, 1.5f);         // in -1.5
}

TEST (DynamicsCurve, AnIdentityCurveCoversTheUnityLine)
{
    ScopedSkin skin (Skin::dark);
    Curve identity ([] (float in) { return in; });
    const auto unityOnly = withoutCurve();
    const auto drawn = identity.paint();
    for (const auto x : { 20, 50, 90, 115 })
    {
        // The half matches the row centres that curveRowAt averages: column 20 gives 124 - 16 +
        // 0.5 = 108.5. A curve that could not be told from the unity line would return -1 and fail
        // here.
        const auto y = (float)(124 - (x - 4)) + 0.5f;
        EXPECT_NEAR (curveRowAt (drawn, x, unityOnly), y, 1.5f) << x;
    }

    // Without a function nothing of the curve's colours is drawn.
    const auto accent = Theme::screen().accent.primary;
    int accentPixels = 0;
    for (int y = 0; y < unityOnly.getHeight(); ++y)
        for (int x = 0; x < unityOnly.getWidth(); ++x)
        {
            const auto p = unityOnly.getPixelAt (x, y);
            accentPixels += std::abs (p.getRed() - accent.getRed()) + std::abs (p.getGreen() - accent.getGreen()) +
                                        std::abs (p.getBlue() - accent.getBlue()) <
                                    60
                                ? 1
                                : 0;
        }
    EXPECT_EQ (accentPixels, 0);
}

TEST (DynamicsCurve, TheDotRisesInThirtyFiveMillisecondsAndFallsInTwoHundredTwenty)
{
    Curve c ([] (float in) { return in; });
    c.level.publish (-60.0f);
    // 200 frames are about 3.1 s, some 89 time constants of the 35 ms rise, so the level must have
    // landed exactly on its target.
    for (int i = 0; i < 200; ++i)
        c.frame();
    ASSERT_EQ (c.curve->shown(), -60.0f);

    c.level.publish (-20.0f);
    c.frame();
    // One step of 15.625 ms covers 1 - exp(-15.625 / 35) = 0.36 of the way, so the dot goes from
    // -60 to about -45.6 dB.
    const auto rise = 1.0f - std::exp (-1000.0f * (float)frameStep / 35.0f);
    EXPECT_NEAR (c.curve->shown(), -60.0f + 40.0f * rise, 1e-3f);
    for (int i = 0; i < 100; ++i)
        c.frame();
    ASSERT_EQ (c.curve->shown(), -20.0f);

    c.level.publish (-60.0f);
    c.frame();
    // The slower fall covers only about 0.069 of the 40 dB in one frame, which ends near -22.7 dB.
    const auto fall = 1.0f - std::exp (-1000.0f * (float)frameStep / 220.0f);
    EXPECT_NEAR (c.curve->shown(), -20.0f - 40.0f * fall, 1e-3f);

    // The first frame steps 1/60 s.
    Curve first ([] (float in) { return in; });
    first.level.publish (-30.0f);
    first.frame();
    EXPECT_NEAR (first.curve->shown(), -120.0f + 90.0f * (1.0f - std::exp (-1000.0f * (float)firstStep / 35.0f)),
                 1e-3f);
}

TEST (DynamicsCurve, TheDotRidesOnTheCurveAndHidesAtTheBottom)
{
    ScopedSkin skin (Skin::dark);
    const auto highlight = Theme::screen().highlight;
    const auto dotAt = [&] (const juce::Image& image, juce::Point<float> p)
    {
        const auto c = image.getPixelAt (juce::roundToInt (p.x), juce::roundToInt (p.y));
        return std::abs (c.getRed() - highlight.getRed()) + std::abs (c.getGreen() - highlight.getGreen()) +
                   std::abs (c.getBlue() - highlight.getBlue()) <
               30;
    };

    Curve c ([] (float in) { return in > -24.0f ? -24.0f + (in + 24.0f) / 4.0f : in; }); // 4:1 above -24
    c.level.publish (-8.0f);
    for (int i = 0; i < 200; ++i)
        c.frame();
    // An input of -8 is 16 dB above the threshold, and a quarter of that gives -24 + 4 = -20. The
    // dot's centre is therefore expected at (108, 44).
    const auto on = c.curve->pointFor (-8.0f, -20.0f);
    EXPECT_TRUE (dotAt (c.paint(), on));

    c.level.publish (-60.0f);
    // Twice the frames of the rise, because the fall is slower: 6.25 s are about 28 time constants
    // of 220 ms.
    for (int i = 0; i < 400; ++i)
        c.frame();
    ASSERT_EQ (c.curve->shown(), -60.0f);
    EXPECT_FALSE (dotAt (c.paint(), c.curve->pointFor (-60.0f, -60.0f))) << "at -60 dB the dot is hidden";

    // Without a level the dot never moves and never shows.
    Curve still ([] (float in) { return in; }, false);
    for (int i = 0; i < 10; ++i)
        still.frame();
    EXPECT_EQ (still.curve->shown(), AtomicLevel::silence);
}

TEST (DynamicsCurve, LevelsAndOutputsOffTheAxesLandOnTheEdges)
{
    Curve c ([] (float in) { return in > -30.0f ? std::numeric_limits<float>::quiet_NaN() : in + 100.0f; });
    const auto plot = c.curve->plotBounds();
    // Each axis is clamped on its own: -90 goes to the left edge and +20 to the top. An input that
    // is not a number counts as the lowest level.
    EXPECT_EQ (c.curve->pointFor (-90.0f, 20.0f), plot.getTopLeft());
    EXPECT_EQ (c.curve->pointFor (10.0f, -90.0f), plot.getBottomRight());
    EXPECT_EQ (c.curve->pointFor (std::numeric_limits<float>::quiet_NaN(), -60.0f), plot.getBottomLeft());

    // A function that returns nonsense still paints, and so does a level that is not a number.
    c.level.publish (-10.0f);
    // A valid frame comes first. If the NaN then entered the smoothing, every later value built on
    // it would be NaN too.
    c.frame();
    c.level.publish (std::numeric_limits<float>::quiet_NaN());
    c.frame();
    EXPECT_TRUE (std::isfinite (c.curve->shown()));
    (void)c.paint();

    // The margin of 4 px on each side is more than 6 px can hold, so painting has to cope with an
    // empty plot.
    c.curve->setSize (6, 6); // no plot at all
    (void)c.paint();
}

TEST (DynamicsCurve, TakesNoMouseInput)
{
    Curve c ([] (float in) { return in; });
    // Both start as true, so the test passes only if the call writes false into them.
    bool self = true, children = true;
    c.curve->getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_FALSE (children);
}

} // namespace
} // namespace tovan
