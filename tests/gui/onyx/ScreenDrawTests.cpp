/*
 * Checks the drawing helpers for screens by painting into small images and reading back ink
 * bounds, alpha and colour, and the helpers that return a geometry, a box or a font by comparing
 * values. Coordinates are chosen so that the expected pixels can be worked out by hand: lines one
 * pixel thick run at y = n + 0.5, which fills row n and leaves the rows beside it empty. The
 * dashed outline is held against JUCE's own stroke where both should agree, and against
 * hand-counted pixels where they should not.
 */
#include "gui/Theme.h"
#include "gui/compat/StringBounds.h"
#include "gui/onyx/Palette.h"
#include "gui/onyx/ScreenDraw.h"
#include "tests/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

namespace tovan::onyx
{
namespace
{
using Point = juce::Point<float>;

// With the threshold at 0 even the faintest pixel counts as ink.
bool transparent (const juce::Image& image) { return test::inkBounds (image, 0).isEmpty(); }

TEST (WithMinus, ReplacesEveryHyphenByTheMinusSign)
{
    // U+2212 is outside ASCII, so it is built from its code point and does not depend on the
    // encoding of the source.
    const auto minus = juce::String::charToString (0x2212);
    EXPECT_EQ (withMinus ("-12.5 dB"), minus + "12.5 dB");
    EXPECT_EQ (withMinus ("-1 to -3"), minus + "1 to " + minus + "3");
    EXPECT_EQ (withMinus ("12 ms"), "12 ms");
    EXPECT_EQ (withMinus ({}), juce::String());
}

TEST (FillUnderTrace, EmptyOrFlatTracesFillNothing)
{
    // A trace without width or without height encloses no usable area: one path is level, one
    // upright, and one is a single point. The path without any points is tried separately below.
    juce::Path flat, vertical, dot;
    flat.startNewSubPath (5.0f, 20.0f);
    flat.lineTo (50.0f, 20.0f);
    vertical.startNewSubPath (20.0f, 5.0f);
    vertical.lineTo (20.0f, 30.0f);
    dot.startNewSubPath (10.0f, 10.0f);
    for (const auto* trace : { &flat, &vertical, &dot })
        EXPECT_TRUE (transparent (
            test::paintImage (60, 60, [trace] (juce::Graphics& g) { fillUnderTrace (g, *trace, 50.0f, 0.8f); })));
    EXPECT_TRUE (
        transparent (test::paintImage (60, 60, [] (juce::Graphics& g) { fillUnderTrace (g, {}, 50.0f, 0.8f); })));
}

TEST (FillUnderTrace, FadesFromTheTraceTopToTheBaseLine)
{
    // A ramp from (0, 10) to (40, 30) over a base line at y = 50.
    juce::Path ramp;
    ramp.startNewSubPath (0.0f, 10.0f);
    ramp.lineTo (40.0f, 30.0f);
    const auto image = test::paintImage (60, 60, [&] (juce::Graphics& g) { fillUnderTrace (g, ramp, 50.0f, 0.8f); });

    // The fill spans the ramp's x range, 0 to 40, and reaches from its highest point, y = 10, down
    // to the base line at 50.
    EXPECT_EQ (test::inkBounds (image, 0), juce::Rectangle<int> (0, 10, 40, 40));
    // At x = 30 the ramp is at y = 25, so row 12 is above it although it is below the ramp's top.
    EXPECT_EQ (image.getPixelAt (30, 12).getAlpha(), 0) << "above the trace";
    EXPECT_EQ (image.getPixelAt (45, 40).getAlpha(), 0) << "beyond the trace's end";
    const auto high = image.getPixelAt (5, 15).getAlpha(), low = image.getPixelAt (5, 45).getAlpha();
    // The fade runs over the 40 px from y = 10 to y = 50, so row 15 has 35/40 of the full alpha,
    // about 178, and row 45 has 5/40, about 25. Reading at pixel centres shifts this by half a
    // row, or 2.6 levels, which the tolerance of 4 takes in.
    EXPECT_NEAR (high, 0.8f * 255.0f * 35.0f / 40.0f, 4.0f);
    EXPECT_NEAR (low, 0.8f * 255.0f * 5.0f / 40.0f, 4.0f);
}

TEST (Handle, ActiveHandlesGrowByAFifthButNotTheirLabelBox)
{
    struct Case
    {
        Handle shape;
        float size;
        HandleGeometry rest;
    };
    // A circle's base is its size plus 1. A diamond's base grows in proportion: size 6.5 gives 8
    // and size 13 gives 16.
    const Case cases[] = { { Handle::circle, 6.0f, { 7.0f, 6.0f, 3.48f } },
                           { Handle::diamond, 6.5f, { 8.0f, 6.5f, 3.2f } },
                           { Handle::diamond, 13.0f, { 16.0f, 13.0f, 6.4f } } };
    for (const auto& c : cases)
    {
        const auto rest = handleGeometry (c.shape, c.size, false);
        const auto active = handleGeometry (c.shape, c.size, true);
        EXPECT_FLOAT_EQ (rest.base, c.rest.base);
        EXPECT_FLOAT_EQ (rest.ring, c.rest.ring);
        EXPECT_FLOAT_EQ (rest.centre, c.rest.centre);
        EXPECT_FLOAT_EQ (active.ring, 1.2f * rest.ring);
        EXPECT_FLOAT_EQ (active.centre, 1.2f * rest.centre);
    }
    // The circle's size is scaled before the rim is added, which gives 8.2, where scaling the
    // whole base of 7 would give 8.4. The diamond has no fixed part, so its base of 8 simply
    // becomes 9.6.
    EXPECT_FLOAT_EQ (handleGeometry (Handle::circle, 6.0f, true).base, 1.2f * 6.0f + 1.0f) << "the stone rim stays 1";
    EXPECT_FLOAT_EQ (handleGeometry (Handle::diamond, 6.5f, true).base, 1.2f * 8.0f);

    const Point centre { 30.0f, 20.0f };
    // The box is twice the label size wide and one and a half times as high, centred on the handle
    // but half a pixel lower: for size 10 it runs from y = 13 to 28, around 20.5. The function is
    // not told whether the handle is active, so the box cannot grow with it.
    EXPECT_EQ (handleLabelBox (centre, 6.0f, 10.0f), juce::Rectangle<float> (20.0f, 13.0f, 20.0f, 15.0f));
    EXPECT_EQ (handleLabelBox (centre, 6.0f, 0.0f), juce::Rectangle<float> (18.0f, 11.5f, 24.0f, 18.0f))
        << "label size 0 is twice the handle size";
}

TEST (Handle, DrawnSizesAndTheNacreCentre)
{
    constexpr float scale = 4.0f;
    const Point centre { 20.0f, 20.0f };
    const auto paint = [&] (Handle shape, bool active, const juce::String& label)
    {
        return test::paintImage (
            40, 40, [&] (juce::Graphics& g) { paintHandle (g, centre, shape, 6.5f, active, label, 8.0f); }, scale);
    };
    for (const auto shape : { Handle::circle, Handle::diamond })
        for (const auto active : { false, true })
        {
            const auto image = paint (shape, active, {});
            // The base is measured from the centre, hence the factor 2. A diamond at rest is 2 * 4
            // * 8 = 64 device pixels across, and an active one 76.8.
            const auto expected = 2.0f * scale * handleGeometry (shape, 6.5f, active).base;
            // The threshold of 128 leaves out the faint half of the soft edge, which would
            // otherwise widen the measured size.
            const auto ink = test::inkBounds (image, 128);
            EXPECT_NEAR (static_cast<float> (ink.getWidth()), expected, 2.0f);
            EXPECT_NEAR (static_cast<float> (ink.getHeight()), expected, 2.0f);
            EXPECT_NEAR (ink.toFloat().getCentreX(), scale * centre.x, 1.0f);

            // Without a label the centre is mother of pearl; any label (even a blank one) leaves the stone.
            EXPECT_GT (image.getPixelAt (80, 80).getBrightness(), 0.8f);
            EXPECT_LT (paint (shape, active, " ").getPixelAt (80, 80).getBrightness(), 0.1f);
        }
}

TEST (ScreenLines, DottedLinesStartWithADotEverySixPixels)
{
    // The line is 60 long but the image is 70 wide, so the loop also sees that no dot follows the
    // end.
    const auto image = test::paintImage (70, 10,
                                         [] (juce::Graphics& g) {
                                             paintDottedLine (g, { 0.0f, 5.5f, 60.0f, 5.5f }, 1.0f);
                                         });
    int dots = 0;
    for (int x = 0; x < 70; ++x)
    {
        const auto alpha = image.getPixelAt (x, 5).getAlpha();
        // The dots stand at 0, 6 and so on up to 54. The line ends at 60, where the next dot would
        // begin.
        const auto dotHere = x % 6 == 0 && x < 60;
        EXPECT_EQ (alpha > 128, dotHere) << x;
        dots += dotHere ? 1 : 0;
    }
    EXPECT_EQ (dots, 10);
    EXPECT_EQ (image.getPixelAt (0, 5).withAlpha (1.0f), colours::pearl);
}

// Fills in white on a clear ground, so a pixel's alpha tells how much of it the outline covers.
juce::Image filled (const juce::Path& outline)
{
    return test::paintImage (120, 40,
                             [&] (juce::Graphics& g)
                             {
                                 g.setColour (juce::Colours::white);
                                 g.fillPath (outline);
                             });
}

TEST (DashedOutline, OneSubPathIsDashedAsJuceDashesIt)
{
    juce::Path zigzag;
    zigzag.startNewSubPath (4.0f, 30.0f);
    zigzag.lineTo (37.5f, 8.0f);
    zigzag.lineTo (61.0f, 33.0f);
    zigzag.lineTo (115.0f, 12.5f);
    // The pattern is 6 px of dash and 4 px of gap, and the 2 passed below is its number of
    // entries.
    const float pattern[] = { 6.0f, 4.0f };
    juce::Path juces;
    juce::PathStrokeType (1.6f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt)
        .createDashedStroke (juces, zigzag, pattern, 2);
    // Both outlines are filled by the same code, so a differing pixel can come only from the
    // geometry.
    const auto ours = filled (dashedOutline (zigzag, 1.6f, 6.0f, 4.0f));
    const auto theirs = filled (juces);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 120; ++x)
            ASSERT_EQ (ours.getPixelAt (x, y).getARGB(), theirs.getPixelAt (x, y).getARGB()) << x << ", " << y;
}

TEST (DashedOutline, NoDashBridgesTheGapBetweenSubPathsAndThePatternRunsOn)
{
    // The first piece ends 3 px into a dash; the second starts 60 px further on, lower down.
    juce::Path broken;
    broken.startNewSubPath (2.0f, 10.5f);
    broken.lineTo (15.0f, 10.5f); // 13 px: a dash, a gap, 3 px of the next dash
    broken.startNewSubPath (75.0f, 30.5f);
    broken.lineTo (115.0f, 30.5f);
    // The first piece has dashes from 2 to 8 and from 12 to 15, where it breaks off with 3 px of
    // its dash unused.
    const auto image = filled (dashedOutline (broken, 1.0f, 6.0f, 4.0f));

    // Nothing between the two pieces, where JUCE's dashed stroke draws its bridging line.
    EXPECT_TRUE (test::inkBounds (image.getClippedImage ({ 16, 0, 58, 40 }), 0).isEmpty());
    // The dash that was running goes on for its last 3 px, then a 4 px gap, then a whole dash.
    const auto inked = [&] (int x) { return image.getPixelAt (x, 30).getAlpha() > 128; };
    for (int x = 75; x < 78; ++x)
        EXPECT_TRUE (inked (x)) << x;
    for (int x = 78; x < 82; ++x)
        EXPECT_FALSE (inked (x)) << x;
    for (int x = 82; x < 88; ++x)
        EXPECT_TRUE (inked (x)) << x;
    // The whole dash covers 82 to 87, so the next gap has to begin here.
    EXPECT_FALSE (inked (88));
}

TEST (ScreenLines, EdgeIsOneFaintPixelWide)
{
    const auto image = test::paintImage (20, 20, [] (juce::Graphics& g) { paintScreenEdge (g, 5.0f, 2.0f, 12.0f); });
    // The arguments are x, top and bottom, not a height: from y = 2 to y = 12 makes 10 rows.
    EXPECT_EQ (test::inkBounds (image, 0), juce::Rectangle<int> (5, 2, 1, 10));
    EXPECT_NEAR (image.getPixelAt (5, 6).getAlpha(), 0.1f * 255.0f, 1.0f);
}

TEST (ReadoutBadge, ValueShrinksToTheRoomButNotBelowSize18)
{
    // The skin stays set for the whole test, since the width measured here and the fonts compared
    // below have to come from the same one.
    test::ScopedSkin skin (Skin::onyx);
    const auto value = juce::String ("-123.45");
    const auto full = Theme::numeric (30.0f, Weight::bold);
    const auto width = compat::stringBounds (full, value).getWidth();

    struct Case
    {
        const char* what;
        float room, size;
    };
    // Size follows the share of the width that is available: 0.8 of it gives 30 * 0.8 = 24, while
    // 0.2 would give 6 and stops at 18. Room of zero or less is no limit at all and keeps 30, not
    // the smallest size.
    const Case cases[] = { { "roomy", width + 1.0f, 30.0f },
                           { "no room at all", 0.0f, 30.0f },
                           { "negative room", -4.0f, 30.0f },
                           { "shrinks", 0.8f * width, 24.0f },
                           { "no smaller than 18", 0.2f * width, 18.0f } };
    // Heights are compared with those of fonts from the same factory, because a font's height need
    // not equal the size asked for.
    for (const auto& c : cases)
        EXPECT_NEAR (fitBadgeValue (value, c.room).getHeight(), Theme::numeric (c.size, Weight::bold).getHeight(),
                     1.0e-3f)
            << c.what;
}

TEST (ScreenText, UsesThePlateFontOnOnyxAndFitsOneLine)
{
    test::ScopedSkin skin (Skin::onyx);
    const auto image = test::paintImage (120, 20,
                                         [] (juce::Graphics& g)
                                         {
                                             paintScreenText (g, "Sweep", { 10.0f, 2.0f, 100.0f, 16.0f }, 0.9f, 12.0f,
                                                              juce::Justification::centredLeft, Weight::bold);
                                         });
    const auto ink = test::inkBounds (image);
    ASSERT_FALSE (ink.isEmpty());
    EXPECT_GE (ink.getX(), 10);
    EXPECT_LE (ink.getRight(), 110);
    // The peak tells the text's alpha only if some pixel lies wholly inside a stroke. At alpha 0.9
    // that pixel holds about 229.
    int brightest = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 120; ++x)
            brightest = std::max (brightest, static_cast<int> (image.getPixelAt (x, y).getAlpha()));
    EXPECT_NEAR (brightest, 0.9f * 255.0f, 2.0f) << "pearl at the given alpha";
}

} // namespace
} // namespace tovan::onyx
