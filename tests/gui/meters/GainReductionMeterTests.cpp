#include "gui/meters/GainReductionMeter.h"
#include "gui/meters/MeterDrawing.h"
#include "tests/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tovan
{
namespace
{
using test::ScopedSkin;

constexpr double frameStep = 1.0 / 64.0; // exact in binary, close to 60 frames a second

struct Meter
{
    AtomicLevel level;
    GainReductionMeter meter;
    double t = 1.0;
    double elapsed = 0.0;

    explicit Meter (float fullScale = 24.0f)
        : meter (level, fullScale)
    {
        meter.setSize (24, 200);
    }

    void frame()
    {
        meter.onFrame (t += frameStep);
        elapsed += frameStep;
    }

    void frames (int n)
    {
        for (int i = 0; i < n; ++i)
            frame();
    }

    juce::Image paint (float scale = 1.0f)
    {
        return test::paintImage (
            meter.getWidth(), meter.getHeight(),
            [this] (juce::Graphics& g)
            {
                g.fillAll (Theme::screen().window);
                meter.paintEntireComponent (g, false);
            },
            scale);
    }
};

/** The rows of a column in which some pixel lies within a colour distance of c. */
int rowsNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour c, int tolerance = 60)
{
    int rows = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        bool found = false;
        for (int x = area.getX(); x < area.getRight() && !found; ++x)
        {
            const auto p = image.getPixelAt (x, y);
            found = std::abs (p.getRed() - c.getRed()) + std::abs (p.getGreen() - c.getGreen()) +
                        std::abs (p.getBlue() - c.getBlue()) <
                    tolerance;
        }
        rows += found ? 1 : 0;
    }
    return rows;
}

TEST (GainReductionMeter, FullScaleTwentyFourFillsHalfTheBarAtMinusTwelve)
{
    ScopedSkin skin (Skin::dark);
    Meter m;
    m.level.publish (-12.0f);
    m.frame();
    const auto attack = 1.0f - std::exp (-1000.0f * (float)(1.0 / 60.0) / 20.0f); // the first step is 1/60 s
    EXPECT_NEAR (m.meter.shown(), -12.0f * attack, 1e-4f) << "deepens with the 20 ms attack";

    m.frames (30);
    EXPECT_EQ (m.meter.shown(), -12.0f);
    EXPECT_FLOAT_EQ (m.meter.barFraction(), 0.5f);
    EXPECT_EQ (m.meter.readoutText(), "-12.0");

    // The painted bar hangs from the top down to half the bar: rows whose middle pixel differs from
    // the empty well at the bottom.
    const auto image = m.paint();
    const auto bar = m.meter.barBounds();
    ASSERT_EQ (bar, juce::Rectangle<float> (0.0f, 25.0f, 24.0f, 161.0f));
    const auto well = image.getPixelAt (12, 180);
    int filled = 0;
    for (int y = 25; y < 186; ++y)
    {
        const auto p = image.getPixelAt (12, y);
        filled += std::abs (p.getRed() - well.getRed()) + std::abs (p.getGreen() - well.getGreen()) +
                              std::abs (p.getBlue() - well.getBlue()) >
                          30
                      ? 1
                      : 0;
    }
    EXPECT_NEAR (filled, 80, 1);
}

TEST (GainReductionMeter, TheReadoutHoldsTheDeepestReductionForAtMostOneAndAHalfSeconds)
{
    Meter m;
    m.level.publish (-12.0f);
    m.frames (100);
    m.level.publish (0.0f);

    // The bar lets go with the 180 ms release ...
    const auto before = m.meter.shown();
    m.frame();
    EXPECT_NEAR (m.meter.shown(), before * std::exp (-1000.0f * (float)frameStep / 180.0f), 1e-4f);

    // ... while the readout keeps -12.0 until the next refresh of the hold, at most 1.5 s later.
    double released = frameStep;
    while (m.meter.readoutText() == "-12.0" && released < 3.0)
    {
        m.frame();
        released += frameStep;
    }
    EXPECT_LE (released, 1.5 + frameStep);
    EXPECT_EQ (m.meter.readoutText(), "0.0");
    EXPECT_EQ (m.meter.held(), 0.0f);
}

TEST (GainReductionMeter, ABriefDipStaysOnTheReadoutForOneAndAHalfSeconds)
{
    Meter m;
    m.level.publish (-5.0f);
    m.frames (10);
    m.level.publish (-20.0f);
    m.frame();
    m.level.publish (-5.0f);
    for (int i = 1; i <= 95; ++i) // 1.484 s
    {
        m.frame();
        ASSERT_EQ (m.meter.readoutText(), "-20.0") << i;
    }
    m.frames (2); // past 1.5 s
    EXPECT_EQ (m.meter.readoutText(), "-5.0");
}

TEST (GainReductionMeter, AFullScaleOfZeroOrBelowIsClampedToTheMinimumSpan)
{
    struct Case
    {
        float asked, used;
    };
    const Case cases[] = { { 24.0f, 24.0f },
                           { 0.0f, meters::minimumSpanDb },
                           { -6.0f, meters::minimumSpanDb },
                           { std::numeric_limits<float>::quiet_NaN(), meters::minimumSpanDb } };
    for (const auto& c : cases)
    {
        Meter m (c.asked);
        EXPECT_EQ (m.meter.fullScale(), c.used) << c.asked;
        m.level.publish (-0.5f);
        m.frames (60);
        EXPECT_FLOAT_EQ (m.meter.barFraction(), 0.5f / c.used) << c.asked;
        (void)m.paint();
    }
}

TEST (GainReductionMeter, BeyondFullScaleFillsTheBarAndAGainShowsNone)
{
    struct Case
    {
        float level, fraction;
    };
    for (const auto& c : { Case { -40.0f, 1.0f }, Case { 6.0f, 0.0f }, Case { 0.0f, 0.0f },
                           Case { -std::numeric_limits<float>::infinity(), 1.0f } })
    {
        Meter m;
        m.level.publish (c.level);
        m.frames (200);
        EXPECT_EQ (m.meter.barFraction(), c.fraction) << c.level;
    }

    // A reading that is not a number keeps the last one.
    Meter m;
    m.level.publish (-6.0f);
    m.frames (60);
    m.level.publish (std::numeric_limits<float>::quiet_NaN());
    m.frames (60);
    EXPECT_EQ (m.meter.shown(), -6.0f);
    EXPECT_EQ (m.meter.readoutText(), "-6.0");
}

TEST (GainReductionMeter, TheLcdHoldMarkerShowsOnlyForAHeldReduction)
{
    ScopedSkin skin (Skin::light);
    const auto ink = Theme::screen().text;
    Meter m;
    m.level.publish (-6.0f);
    m.frame();
    m.level.publish (0.0f);
    m.frames (70); // 1.1 s: the bar has let go (too little is left to light a segment), the hold shows -6
    ASSERT_GT (m.meter.shown(), -0.05f);
    ASSERT_EQ (m.meter.held(), -6.0f);

    // The marker: 2 px at a quarter of the bar, in the LCD ink, where no segment is lit.
    const auto bar = m.meter.barBounds();
    const auto markerY = juce::roundToInt (bar.getY() + 0.25f * bar.getHeight() - 1.0f);
    const auto image = m.paint();
    EXPECT_EQ (rowsNear (image, { 0, markerY, 24, 2 }, ink, 30), 2);

    m.frames (30); // the hold refreshes to 0: no marker anywhere in the bar
    ASSERT_EQ (m.meter.held(), 0.0f);
    EXPECT_EQ (rowsNear (m.paint(), bar.toNearestInt(), ink, 30), 0);
}

TEST (GainReductionMeter, CarriesItsHelp)
{
    Meter m;
    EXPECT_EQ (m.meter.getProperties()["tovanHelp"].toString(), "GR: gain reduction in dB");
    EXPECT_EQ (m.meter.getDescription(), "GR: gain reduction in dB");
}

} // namespace
} // namespace tovan
