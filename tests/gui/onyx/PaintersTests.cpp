/*
 * Checks the onyx painters by measurement instead of stored images. The fitting tests rebuild the
 * expected fonts and widths with the same measuring functions and compare them with the fit
 * results. The painting tests render one control on a small transparent canvas, visit its device
 * pixels and judge each by its distance in logical units from a known point, or compare two
 * renderings that should match. Tests that measure text run in a fixture that holds the onyx skin.
 */
#include "gui/Fonts.h"
#include "gui/Icons.h"
#include "gui/Theme.h"
#include "gui/compat/StringBounds.h"
#include "gui/onyx/Painters.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/onyx/ImageCompare.h"

#include <gtest/gtest.h>

namespace tovan::onyx
{
namespace
{
using Point = juce::Point<float>;

/** Calls check (x, y, colour) for every device pixel of an image. */
template <typename Check>
void forEachPixel (const juce::Image& image, Check check)
{
    // The pixels are mapped once for the whole walk. getPixelColour does no range check of its
    // own, so the loops have to stay within the image's size. Coordinates reach the callback in
    // device pixels, not logical units.
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            check (x, y, pixels.getPixelColour (x, y));
}

/** The distance from a logical point to the nearest and farthest point of a device pixel's square. */
float nearestDistance (int x, int y, float scale, Point p)
{
    // The point is scaled to device pixels and compared with the square from x to x + 1; the 0
    // wins when the point lies within that span. At scale 2 a point at 10 becomes 20: pixel 23
    // gives 23 - 20 = 3 and pixel 16 gives 20 - 17 = 3, both 1.5 logical units after the division.
    const auto dx = std::max ({ static_cast<float> (x) - p.x * scale, 0.0f, p.x * scale - static_cast<float> (x + 1) });
    const auto dy = std::max ({ static_cast<float> (y) - p.y * scale, 0.0f, p.y * scale - static_cast<float> (y + 1) });
    return std::hypot (dx, dy) / scale;
}

// Measures from the middle of the pixel, half a pixel in from its corner: at scale 2, pixel 80
// stands for 40.25. A pixel on an edge thus counts on the side where its middle lies, while
// nearestDistance counts it as inside as soon as it touches.
float centreDistance (int x, int y, float scale, Point p)
{
    return Point ((static_cast<float> (x) + 0.5f) / scale, (static_cast<float> (y) + 0.5f) / scale).getDistanceFrom (p);
}

//==================================================================================================
// Fitting

struct OnyxFitting : ::testing::Test
{
    // Built before each test body and destroyed after it, so the fonts a test measures are those
    // of the onyx skin.
    test::ScopedSkin skin { Skin::onyx };
};

TEST_F (OnyxFitting, GlassTextDropsKerningThenShrinksToNoLessThan78Percent)
{
    constexpr float size = 13.0f;
    const auto value = juce::String ("-12.5"), unit = juce::String ("dB");
    // The fonts before any fitting, and the reference for the shrink ratios below. The unit is set
    // at 0.72 of the value's size, here 9.36.
    const auto valueFont = Theme::numeric (size, Weight::bold);
    const auto unitFont = plateFont (0.72f * size, Weight::semiBold, false);
    ASSERT_GT (valueFont.getExtraKerningFactor(), 0.0f) << "the onyx fonts are tracked";

    // The 3 is the gap between value and unit. It is a fixed distance and does not depend on the
    // fonts.
    const auto totalOf = [&] (const juce::Font& v, const juce::Font& u)
    { return static_cast<float> (compat::stringWidth (v, value) + compat::stringWidth (u, unit) + 3); };
    const auto natural = totalOf (valueFont, unitFont);
    const auto untracked = totalOf (valueFont.withExtraKerningFactor (0.0f), unitFont.withExtraKerningFactor (0.0f));
    // The table needs two distinct widths. If they were equal, "fits untracked" would already fit
    // with its tracking and the case would expect the wrong fonts.
    ASSERT_LT (untracked, natural);

    struct Case
    {
        const char* what;
        float width;
        bool tracked;
        float shrink;
    };
    // The steps in order: keep the tracking while the text fits, with an exact fit included, then
    // drop it, then shrink. At 0.9 of the untracked width the fonts scale by 0.9; at 0.3 the scale
    // stops at 0.78.
    const Case cases[] = {
        { "roomy", natural + 10.0f, true, 1.0f },
        { "exactly fits", natural, true, 1.0f },
        { "fits untracked", untracked, false, 1.0f },
        { "shrinks", 0.9f * untracked, false, 0.9f },
        { "shrinks no further than 78 %", 0.3f * untracked, false, 0.78f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto fit = fitGlassText (value, size, unit, c.width);
        // Value and unit lose their tracking together, so the two never differ in style.
        EXPECT_EQ (fit.valueFont.getExtraKerningFactor() > 0.0f, c.tracked);
        EXPECT_EQ (fit.unitFont.getExtraKerningFactor() > 0.0f, c.tracked);
        EXPECT_NEAR (fit.valueFont.getHeight() / valueFont.getHeight(), c.shrink, 1.0e-4f);
        EXPECT_NEAR (fit.unitFont.getHeight() / unitFont.getHeight(), c.shrink, 1.0e-4f);
        EXPECT_FLOAT_EQ (fit.valueWidth, static_cast<float> (compat::stringWidth (fit.valueFont, value)));
        // The unit's width includes the gap, and the gap stays 3 even when the fonts have shrunk.
        EXPECT_FLOAT_EQ (fit.unitWidth, static_cast<float> (compat::stringWidth (fit.unitFont, unit) + 3));
    }
    // At the floor the text still needs far more than 0.3 of its natural width. The fit reports
    // the real widths, not the limit, so a caller cannot assume that their sum fits.
    const auto floored = fitGlassText (value, size, unit, 0.3f * untracked);
    EXPECT_GT (floored.valueWidth + floored.unitWidth, 0.3f * untracked) << "what still does not fit overflows";
}

TEST_F (OnyxFitting, GlassTextWithoutUnitHasNoGap)
{
    // An empty unit must give 0, not the bare gap of 3, or a value on its own would sit off
    // centre. "440" fits easily in 100, so its font keeps full size and tracking.
    const auto fit = fitGlassText ("440", 13.0f, {}, 100.0f);
    EXPECT_EQ (fit.unitWidth, 0.0f);
    EXPECT_EQ (fit.valueWidth, static_cast<float> (compat::stringWidth (Theme::numeric (13.0f, Weight::bold), "440")));
}

TEST_F (OnyxFitting, LegendTightensThenShrinksToNoLessThan80Percent)
{
    constexpr float size = 11.5f;
    const auto text = juce::String ("Feedback");
    const auto base = plateFont (size, Weight::bold, false);
    // The measured string includes tracking after its last letter. Tracking is a fraction of the
    // font height, so one such share is taken off to end the width at the final K.
    const auto widthAt = [&] (float tracking)
    {
        const auto font = base.withExtraKerningFactor (tracking);
        return compat::stringBounds (font, "FEEDBACK").getWidth() - tracking * font.getHeight();
    };
    const auto wide = widthAt (0.08f), tight = widthAt (0.03f);
    // Keeps "roomy" and "fits tighter" apart; with equal widths the tighter tracking would never
    // be needed.
    ASSERT_LT (tight, wide);

    struct Case
    {
        const char* what;
        float maxWidth, tracking, shrink;
    };
    // A limit of zero or less means no limit. Unlike glass text, a legend keeps 0.03 of tracking
    // when it tightens. The width scales with the font height, so 0.9 of the tight width gives a
    // shrink of 0.9, while a limit of 10 hits the floor of 0.8.
    const Case cases[] = {
        { "no limit", 0.0f, 0.08f, 1.0f },        { "negative limit", -5.0f, 0.08f, 1.0f },
        { "roomy", wide + 1.0f, 0.08f, 1.0f },    { "fits tighter", tight, 0.03f, 1.0f },
        { "shrinks", 0.9f * tight, 0.03f, 0.9f }, { "shrinks no further than 80 %", 10.0f, 0.03f, 0.8f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto fit = fitLegend (text, size, c.maxWidth);
        EXPECT_EQ (fit.text, "FEEDBACK");
        EXPECT_FLOAT_EQ (fit.font.getExtraKerningFactor(), c.tracking);
        EXPECT_NEAR (fit.font.getHeight() / base.getHeight(), c.shrink, 1.0e-4f);
    }
}

TEST_F (OnyxFitting, LegendWidthEndsAtTheLastLetter)
{
    // One letter: the tracking after it is not part of the legend's width.
    const auto fit = fitLegend ("w", 11.5f, 0.0f);
    EXPECT_EQ (fit.text, "W");
    EXPECT_NEAR (fit.width, compat::stringBounds (fit.font.withExtraKerningFactor (0.0f), "W").getWidth(), 1.0e-3f);
    // Empty text has no last letter, so taking off its tracking would give a negative width; the
    // result has to be exactly 0.
    EXPECT_EQ (fitLegend ({}, 11.5f, 0.0f).width, 0.0f);
}

//==================================================================================================
// Pearl knob

juce::Image knob (float value, bool ticks, float hover, float scale, Point centre = { 40.0f, 40.0f },
                  float radius = 20.0f)
{
    // With the default centre and radius, the ticks at 1.37 r reach about 27.4 from near the
    // centre, so the canvas holds the knob and its ticks without cutting them.
    return test::paintImage (
        80, 90, [&] (juce::Graphics& g) { paintPearlKnob (g, centre, radius, value, ticks, hover); }, scale);
}

TEST (PearlKnob, PointerSweeps270DegreesAndHoldsAtTheEnds)
{
    struct Case
    {
        float value, degrees;
    };
    // The angle is -135 + 270 times the value, with the value held to 0..1: 0.5 gives 0, straight
    // up, and 1.5 gives the same as 1. NaN goes to the low end; comparisons with it are false, so
    // a plain clamp could let it through to the drawing.
    for (const auto c : { Case { -0.2f, -135.0f }, Case { 0.0f, -135.0f }, Case { 0.5f, 0.0f }, Case { 1.0f, 135.0f },
                          Case { 1.5f, 135.0f }, Case { std::nanf (""), -135.0f } })
        EXPECT_FLOAT_EQ (pearlKnobAngle (c.value), c.degrees) << c.value;

    // The painted knob must hold at the ends too, not just the angle function, so out-of-range
    // values have to match the end positions pixel for pixel.
    EXPECT_EQ (test::countDifferentPixels (knob (-0.2f, true, 0.0f, 1.0f), knob (0.0f, true, 0.0f, 1.0f), 0), 0);
    EXPECT_EQ (test::countDifferentPixels (knob (1.5f, true, 0.0f, 1.0f), knob (1.0f, true, 0.0f, 1.0f), 0), 0);

    // The black pointer lies along -135 degrees at value -0.2 and along +135 degrees at 1.5.
    const auto dark = [] (const juce::Image& image, float degrees)
    {
        // Angles run clockwise from the top. At -135 degrees, 10 out from the centre is about
        // (32.9, 47.1), lower left, which is pixel (32, 47). The image is at scale 1, so logical
        // and device coordinates agree.
        const auto p = Point (40.0f, 40.0f).getPointOnCircumference (10.0f, juce::degreesToRadians (degrees));
        return image.getPixelAt (static_cast<int> (p.x), static_cast<int> (p.y)).getBrightness() < 0.2f;
    };
    const auto low = knob (-0.2f, false, 0.0f, 1.0f), high = knob (1.5f, false, 0.0f, 1.0f);
    EXPECT_TRUE (dark (low, -135.0f));
    EXPECT_FALSE (dark (low, 135.0f));
    EXPECT_TRUE (dark (high, 135.0f));
    EXPECT_FALSE (dark (high, -135.0f));
}

TEST (PearlKnob, HoverChangesOnlyTheRim)
{
    for (const auto scale : { 1.0f, 2.0f })
    {
        // The centre snaps to (40, 39) at scale 1 and (40.5, 38.5) at scale 2; the radius stays 20.
        const Point centre { 40.3f, 38.7f };
        // Snapping rounds in device pixels: at scale 2, 40.3 becomes 80.6, then 81, then 40.5.
        // Distances have to start from this point, since measuring from the requested centre would
        // shift the rim.
        const Point snapped = scale == 1.0f ? Point (40.0f, 39.0f) : Point (40.5f, 38.5f);
        const auto rest = knob (0.3f, true, 0.0f, scale, centre);
        const auto hovered = knob (0.3f, true, 1.0f, scale, centre);
        const auto antiAliasing = 1.0f / scale;
        int changed = 0, outsideRim = 0;
        forEachPixel (hovered,
                      [&] (int x, int y, juce::Colour colour)
                      {
                          if (colour == rest.getPixelAt (x, y))
                              return;
                          ++changed;
                          const auto d = centreDistance (x, y, scale, snapped);
                          // The rim spans 19 to 20 from the centre. One device pixel of slack on
                          // each side allows for blended edges: 18 to 21 at scale 1, 18.5 to 20.5
                          // at scale 2.
                          outsideRim += d < 19.0f - antiAliasing || d > 20.0f + antiAliasing ? 1 : 0;
                      });
        // Without this, a hover that painted nothing would pass the rim check.
        EXPECT_GT (changed, 0) << scale;
        EXPECT_EQ (outsideRim, 0) << scale;
    }
}

TEST (PearlKnob, TicksAddElevenDotsOutsideTheKnob)
{
    constexpr float r = 20.0f, scale = 2.0f;
    const Point centre { 40.0f, 40.0f };
    // The ring of ticks is centred half the lift below the knob's centre, so the expected dots
    // need the same offset.
    const auto lift = pearlKnobLift (r);
    std::vector<Point> dots;
    for (int i = 0; i <= 10; ++i)
        dots.push_back (centre.translated (0.0f, lift / 2.0f)
                            .getPointOnCircumference (1.37f * r, juce::degreesToRadians (-135.0f + 27.0f * float (i))));

    // The two images differ in the ticks flag alone, so each changed pixel belongs to a tick.
    const auto with = knob (0.6f, true, 0.0f, scale), without = knob (0.6f, false, 0.0f, scale);
    std::vector<int> changedNear (dots.size(), 0);
    int stray = 0, onKnob = 0;
    forEachPixel (with,
                  [&] (int x, int y, juce::Colour colour)
                  {
                      if (colour == without.getPixelAt (x, y))
                          return;
                      // The knob's disc is tested at its centre and again lowered by the lift, so
                      // ticks may touch neither position.
                      if (centreDistance (x, y, scale, centre) <= r ||
                          centreDistance (x, y, scale, centre.translated (0.0f, lift)) <= r)
                          ++onKnob;
                      bool nearDot = false;
                      // The limit is 1.8 plus one device pixel, 2.3 here. Neighbouring dots are 27
                      // degrees apart on a radius of 27.4, about 12.8 from each other, so a pixel
                      // cannot count for two dots.
                      for (size_t i = 0; i < dots.size(); ++i)
                          if (nearestDistance (x, y, scale, dots[i]) <= 1.8f + 1.0f / scale)
                          {
                              ++changedNear[i];
                              nearDot = true;
                          }
                      stray += nearDot ? 0 : 1;
                  });
    EXPECT_EQ (stray, 0);
    EXPECT_EQ (onKnob, 0);
    // Checked dot by dot, since a total would hide one missing tick.
    for (size_t i = 0; i < dots.size(); ++i)
        EXPECT_GT (changedNear[i], 0) << "dot " << i;
}

TEST (PearlKnob, CentreAndRadiusSnapToDevicePixels)
{
    struct Case
    {
        float scale;
        Point centre;
        float radius;
        Point snappedCentre;
        float snappedRadius;
    };
    // Values are rounded in device pixels and scaled back: a radius of 19.6 becomes 20 at scale 1,
    // but 39.2, then 39, then 19.5 at scale 2. A radius of 0.2 would round to nothing and is
    // raised to one device pixel, which is 1 or 0.5 in logical units.
    const Case cases[] = {
        { 1.0f, { 40.2f, 39.7f }, 19.6f, { 40.0f, 40.0f }, 20.0f },
        { 2.0f, { 40.2f, 39.7f }, 19.6f, { 40.0f, 39.5f }, 19.5f },
        { 1.0f, { 40.0f, 40.0f }, 0.2f, { 40.0f, 40.0f }, 1.0f }, // at least one device pixel
        { 2.0f, { 40.0f, 40.0f }, 0.2f, { 40.0f, 40.0f }, 0.5f },
    };
    // The expected values already lie on the pixel grid, so snapping leaves them alone, and the
    // two images must agree with no tolerance.
    for (const auto& c : cases)
        EXPECT_EQ (test::countDifferentPixels (knob (0.4f, true, 0.5f, c.scale, c.centre, c.radius),
                                               knob (0.4f, true, 0.5f, c.scale, c.snappedCentre, c.snappedRadius), 0),
                   0)
            << "scale " << c.scale << ", radius " << c.radius;
}

//==================================================================================================
// Lamps and key

TEST (Led, AnUnlitLampStaysWithinItsShadowDisc)
{
    struct Case
    {
        Point centre;
        float radius, scale;
    };
    // The canvas leaves room around each lamp. The largest has a reach of 12.2 about (15, 15),
    // which spans 2.8 to 27.2 of the 40, so stray ink would not be cut off unseen.
    const Case cases[] = { { { 10.0f, 10.0f }, 3.0f, 1.0f },
                           { { 10.3f, 9.6f }, 3.0f, 2.0f },
                           { { 12.5f, 11.25f }, 4.5f, 1.0f },
                           { { 15.0f, 14.0f }, 8.0f, 2.0f } };
    for (const auto& c : cases)
    {
        // The shadow sits one logical pixel below the lamp, so the allowed disc is measured from
        // there. For a radius of 3 the reach is 5.2, which covers the shadow's 4.2 and the bezel's
        // 4.9.
        const auto shadowCentre = c.centre.translated (0.0f, 1.0f);
        // The shadow disc, plus one logical pixel: the bezel (1.3 r around the centre, 1 px above the
        // shadow's centre) reaches up to 1.3 r + 1 from it. Pixels are measured by their nearest point,
        // so anti-aliased edge pixels count as inside.
        const auto reach = 1.4f * c.radius + 1.0f;
        const auto inkBeyond = [&] (bool on)
        {
            const auto image = test::paintImage (
                40, 40, [&] (juce::Graphics& g) { paintLed (g, c.centre, on, c.radius); }, c.scale);
            int ink = 0;
            forEachPixel (image, [&] (int x, int y, juce::Colour colour)
                          { ink += nearestDistance (x, y, c.scale, shadowCentre) > reach && colour.getAlpha() > 0; });
            return ink;
        };
        EXPECT_EQ (inkBeyond (false), 0) << "radius " << c.radius << ", scale " << c.scale;
        // Also shows that the measurement can find ink beyond the reach, so the zero above is
        // meaningful.
        EXPECT_GT (inkBeyond (true), 0) << "a lit lamp glows beyond it";
    }
}

TEST (PearlKey, APressedFaceMovesDownRightAndShrinksByOne)
{
    // At scale 10 every edge of both faces lands on a whole device pixel.
    constexpr float scale = 10.0f;
    const juce::Rectangle<float> key { 4.0f, 5.0f, 30.0f, 20.0f };
    // Pressing moves the face by 0.5 to the right and 1.3 down and takes 1 off each side length.
    EXPECT_EQ (pearlKeyFace (key, false), key);
    EXPECT_EQ (pearlKeyFace (key, true), juce::Rectangle<float> (4.5f, 6.3f, 29.0f, 19.0f));
    // A key smaller than 1 ends at size 0 instead of going negative: 0.5 - 1 is held at 0.
    EXPECT_EQ (pearlKeyFace ({ 0.0f, 0.0f, 0.5f, 0.0f }, true), juce::Rectangle<float> (0.5f, 1.3f, 0.0f, 0.0f));

    const auto faceInk = [&] (bool down)
    {
        const auto image = test::paintImage (
            40, 32, [&] (juce::Graphics& g) { paintPearlKey (g, key, icons::power(), down, 0.0f); }, scale);
        // Only the well and the face are opaque; the well is near black, the face pearl.
        juce::Rectangle<int> bounds;
        // The first matching pixel starts the box and later ones widen it. Only the outer bounds
        // matter, so the icon's darker pixels inside the face do no harm.
        forEachPixel (
            image,
            [&] (int x, int y, juce::Colour colour)
            {
                if (colour.getAlpha() == 255 && colour.getRed() > 40)
                    bounds = bounds.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : bounds.getUnion ({ x, y, 1, 1 });
            });
        return bounds;
    };
    // The logical faces times 10: 4 and 5 become 40 and 50, and the pressed 4.5 and 6.3 become 45
    // and 63. The painter thus draws the same face that pearlKeyFace reports.
    EXPECT_EQ (faceInk (false), juce::Rectangle<int> (40, 50, 300, 200));
    EXPECT_EQ (faceInk (true), juce::Rectangle<int> (45, 63, 290, 190));
}

//==================================================================================================
TEST (Nacre, StopsRunCornerToCornerWithScaledAlpha)
{
    // The far end is the opposite corner: 10 + 30 and 20 + 40 give (40, 60).
    const auto gradient = nacre ({ 10.0f, 20.0f, 30.0f, 40.0f }, 0.5f);
    EXPECT_EQ (gradient.point1, Point (10.0f, 20.0f));
    EXPECT_EQ (gradient.point2, Point (40.0f, 60.0f));
    EXPECT_FALSE (gradient.isRadial);
    // Has to stop the test on failure, because the loop below indexes seven stops.
    ASSERT_EQ (gradient.getNumColours(), 7);
    const double positions[] = { 0.0, 0.2, 0.38, 0.56, 0.74, 0.9, 1.0 };
    for (int i = 0; i < 7; ++i)
    {
        EXPECT_NEAR (gradient.getColourPosition (i), positions[i], 1.0e-6);
        // Half of 255 is 127.5, which rounds up to 128.
        EXPECT_EQ (gradient.getColour (i).getAlpha(), 128);
    }
    // The scaled alpha is set back to opaque so that the stop's colour can be compared by itself.
    EXPECT_EQ (gradient.getColour (3).withAlpha (1.0f), juce::Colour (0xffd4d5da));
}

} // namespace
} // namespace tovan::onyx
