/*
 * Tests how text is fitted into a box, snapped to device pixels and drawn. The fitting tests
 * measure a string first and derive the box from that width, so they hold no pixel widths that
 * depend on the font. The drawing tests paint into a small image and compare the rectangle of its
 * inked pixels with the area or anchor asked for. Tests that use the theme's fonts put a skin in
 * force first.
 */
#include "gui/Fonts.h"
#include "gui/Text.h"
#include "gui/compat/Pixels.h"
#include "gui/compat/StringBounds.h"
#include "tests/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

namespace tovan
{
namespace
{
using test::inkBounds;
using test::paintImage;
using test::ScopedSkin;

const juce::String sample = "Feedback";

// The width includes the font's own tracking, so the same word measures differently before and
// after tracking is removed.
float widthOf (const juce::Font& font, const juce::String& text)
{
    return static_cast<float> (compat::stringWidth (font, text));
}

// Tracking is a fraction of the font height added to each character: at a height of 14, 0.05 adds
// 0.7, or about 5.6 over the eight letters of the sample.
juce::Font trackedFont (float kerning) { return Theme::font (14.0f, Weight::medium).withExtraKerningFactor (kerning); }

TEST (TextFitting, FittingLabelKeepsItsFont)
{
    ScopedSkin dark (Skin::dark);
    const auto font = Theme::label (12.0f);
    // The box is exactly as wide as the text, which is the limit case: an equal width still counts
    // as fitting, and nothing may change.
    const auto fitted = text::fittedFont (font, sample, widthOf (font, sample));
    EXPECT_EQ (fitted.getHeight(), font.getHeight());
    EXPECT_EQ (fitted.getExtraKerningFactor(), font.getExtraKerningFactor());
}

TEST (TextFitting, PositiveTrackingGoesBeforeTheHeight)
{
    ScopedSkin dark (Skin::dark);
    const auto font = trackedFont (0.05f);
    const auto untracked = widthOf (font.withExtraKerningFactor (0.0f), sample);
    // If tracking made hardly any difference, the box below would fit the font as it is and the
    // test would prove nothing, so it stops here.
    ASSERT_GT (widthOf (font, sample), untracked + 2.0f) << "the tracking must matter for this test";

    // The box is just wide enough once the tracking has gone, so any loss of height would mean
    // that the steps were taken in the wrong order.
    const auto fitted = text::fittedFont (font, sample, untracked);
    EXPECT_EQ (fitted.getExtraKerningFactor(), 0.0f);
    EXPECT_EQ (fitted.getHeight(), font.getHeight()) << "dropping the tracking was enough";
}

TEST (TextFitting, ShrinksToFitButNotBelowEightyPercent)
{
    ScopedSkin dark (Skin::dark);
    struct Case
    {
        float kerning, widthFraction, expectedKerning, expectedScale;
    };
    // A negative expectedScale means that the expected height follows from the ratio of box to
    // text. In the first row the box is half the text, but the scale stops at 0.8, so a height of
    // 14 becomes 11.2; in the last row the ratio 0.9 is above that floor and gives 12.6.
    const Case cases[] = {
        { 0.05f, 0.5f, 0.0f, 0.8f },      // far too wide: floor, tracking dropped
        { -0.025f, 0.5f, -0.025f, 0.8f }, // negative tracking stays while shrinking
        { 0.0f, 0.9f, 0.0f, -1.0f },      // a little too wide: shrinks by the ratio
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.kerning);
        const auto font = trackedFont (c.kerning);
        // Positive tracking is gone before any shrinking starts, so the ratio is taken from the
        // width without it; negative tracking stays and has to be measured.
        const auto natural = widthOf (font.withExtraKerningFactor (std::min (c.kerning, 0.0f)), sample);
        const auto box = natural * c.widthFraction;
        const auto fitted = text::fittedFont (font, sample, box);
        EXPECT_FLOAT_EQ (fitted.getExtraKerningFactor(), c.expectedKerning);
        const auto scale = c.expectedScale > 0.0f ? c.expectedScale : box / natural;
        EXPECT_NEAR (fitted.getHeight(), font.getHeight() * scale, 1e-4f);
    }
}

// Accepts the single ellipsis character or dots in both the last place and the third from last,
// since which of them appears can depend on the font. The n > 0 and n >= 3 checks keep the indexes
// valid for short or empty lines.
bool endsWithEllipsis (juce::GlyphArrangement& glyphs)
{
    const auto n = glyphs.getNumGlyphs();
    return n > 0 &&
           (glyphs.getGlyph (n - 1).getCharacter() == 0x2026 ||
            (n >= 3 && glyphs.getGlyph (n - 1).getCharacter() == '.' && glyphs.getGlyph (n - 3).getCharacter() == '.'));
}

TEST (TextFitting, CutLineHasAnEllipsisOnlyWhenAsked)
{
    ScopedSkin dark (Skin::dark);
    const auto font = Theme::font (14.0f);
    const juce::String longText = "Through-zero flanger";
    // Half the natural width is less than the 0.8 floor can make up for, so the line has to be
    // cut.
    const juce::Rectangle<float> box (10.0f, 5.0f, widthOf (font, longText) * 0.5f, 20.0f);

    auto cut = text::layoutLine (font, longText, box, juce::Justification::left, false, 1.0f);
    EXPECT_LT (cut.getNumGlyphs(), longText.length());
    EXPECT_FALSE (endsWithEllipsis (cut));
    // The arguments 0 and -1 cover all the glyphs, and false leaves white space out of the box.
    // One unit of slack allows for origins being moved to whole pixels.
    EXPECT_LE (cut.getBoundingBox (0, -1, false).getRight(), box.getRight() + 1.0f);

    auto ellipsised = text::layoutLine (font, longText, box, juce::Justification::left, true, 1.0f);
    EXPECT_TRUE (endsWithEllipsis (ellipsised));
    EXPECT_LE (ellipsised.getBoundingBox (0, -1, false).getRight(), box.getRight() + 1.0f);
}

TEST (TextSnapping, GlyphOriginsMeetTheDeviceGrid)
{
    ScopedSkin onyx (Skin::onyx);
    const auto font = Theme::label (11.0f);
    // The corner is deliberately off the grid, so positions that were not snapped would be
    // unlikely to pass.
    const juce::Rectangle<float> box (3.3f, 2.7f, 160.0f, 17.0f);

    struct Case
    {
        float contextScale, gridStep;
    };
    // The step is one device pixel in logical units: 1 at scale 1 and 0.5 at scale 2. For 0.1 the
    // expected step is 4 and not 10, as it would be for a scale of 0.25, so very small scales are
    // limited.
    for (const auto& c : { Case { 1.0f, 1.0f }, Case { 2.0f, 0.5f }, Case { 0.1f, 4.0f } })
    {
        SCOPED_TRACE (c.contextScale);
        auto glyphs = text::layoutLine (font, "Spread 42", box, juce::Justification::centred, false, c.contextScale);
        // Without this, a line with no glyphs would skip the loop and pass.
        ASSERT_GT (glyphs.getNumGlyphs(), 0);
        for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
        {
            const auto& glyph = glyphs.getGlyph (i);
            for (auto v : { glyph.getLeft(), glyph.getBaselineY() })
                EXPECT_NEAR (v / c.gridStep, std::round (v / c.gridStep), 1e-3f) << "glyph " << i;
        }
    }
}

TEST (TextSnapping, ImageContextScaledByTwoReportsTwo)
{
    // Starts at a value the test does not accept, so it also fails if the callback is never run.
    float reported = 0.0f;
    paintImage (
        20, 20, [&reported] (juce::Graphics& g) { reported = compat::physicalScale (g); }, 2.0f);
    EXPECT_FLOAT_EQ (reported, 2.0f);
}

TEST (PixelRounding, HalfAwayFromZero)
{
    struct Case
    {
        double in;
        int out;
    };
    // The halves tell the rounding rules apart: rounding to even would turn 2.5 into 2, and adding
    // 0.5 and flooring would turn -2.5 into -2, whereas 3 and -3 are expected.
    for (const auto& c :
         { Case { 0.5, 1 }, Case { 1.5, 2 }, Case { 2.5, 3 }, Case { -0.5, -1 }, Case { -2.5, -3 }, Case { 2.49, 2 } })
        EXPECT_EQ (compat::roundPixelToInt (c.in), c.out) << c.in;
    // Snapping works in device pixels: 1.25 * 2 = 2.5, which rounds to 3, and 3 / 2 = 1.5.
    EXPECT_FLOAT_EQ (compat::snapToDevice (1.25f, 2.0f), 1.5f);
}

//==================================================================================================
juce::Image drawn (const std::function<void (juce::Graphics&)>& paint)
{
    // Every drawing gets a new image of 200 by 40 with colour and font already set, so the
    // coordinates in the tests below have to lie within that size.
    return paintImage (200, 40,
                       [&paint] (juce::Graphics& g)
                       {
                           g.setColour (juce::Colours::white);
                           g.setFont (Theme::font (14.0f));
                           paint (g);
                       });
}

TEST (TextDrawing, DrawsInsideItsAreaAndNothingWhenThereIsNothingToShow)
{
    ScopedSkin dark (Skin::dark);
    const juce::Rectangle<float> area (20.0f, 8.0f, 120.0f, 24.0f);

    const auto ink = inkBounds (
        drawn ([&] (juce::Graphics& g) { text::drawText (g, sample, area, juce::Justification::centred, false); }));
    EXPECT_FALSE (ink.isEmpty());
    // The extra pixel on each side allows for softened glyph edges.
    EXPECT_TRUE (area.toNearestInt().expanded (1).contains (ink)) << ink.toString();
    EXPECT_NEAR (ink.getCentreX(), area.getCentreX(), 2.0f);

    const std::function<void (juce::Graphics&)> nothing[] = {
        [&] (juce::Graphics& g) { text::drawText (g, "", area, juce::Justification::centred, false); },
        [&] (juce::Graphics& g)
        { text::drawText (g, sample, area.withWidth (0.0f), juce::Justification::left, false); },
        [&] (juce::Graphics& g)
        {
            // The area ends at x 140 and the clip begins at 150, so the text lies wholly outside
            // what may be painted.
            g.reduceClipRegion (150, 0, 50, 40);
            text::drawText (g, sample, area, juce::Justification::left, false);
        },
        [&] (juce::Graphics& g) {
            text::drawFittedText (g, sample, { 20, 8, 120, 0 }, juce::Justification::left, 1);
        },
        [&] (juce::Graphics& g) { text::drawSingleLineText (g, "", 20, 30); },
    };
    for (const auto& paint : nothing)
        EXPECT_TRUE (inkBounds (drawn (paint)).isEmpty());
}

TEST (TextDrawing, SingleLineJustification)
{
    ScopedSkin dark (Skin::dark);
    const int x = 120;
    // With no justification given, the text starts at x; the checks below expect the same as for
    // left.
    const auto leftInk = inkBounds (drawn ([&] (juce::Graphics& g) { text::drawSingleLineText (g, sample, x, 28); }));
    const auto rightInk = inkBounds (
        drawn ([&] (juce::Graphics& g) { text::drawSingleLineText (g, sample, x, 28, juce::Justification::right); }));
    const auto centredInk =
        inkBounds (drawn ([&] (juce::Graphics& g)
                          { text::drawSingleLineText (g, sample, x, 28, juce::Justification::horizontallyCentred); }));
    const auto bothInk = inkBounds (drawn (
        [&] (juce::Graphics& g)
        {
            // Two horizontal flags at once are ambiguous, so the test pins down which one counts
            // by comparing the whole ink rectangle.
            text::drawSingleLineText (g, sample, x, 28,
                                      juce::Justification::right | juce::Justification::horizontallyCentred);
        }));

    EXPECT_NEAR (leftInk.getX(), x, 2);
    EXPECT_NEAR (rightInk.getRight(), x, 2);
    EXPECT_NEAR (centredInk.getCentreX(), x, 2);
    EXPECT_EQ (bothInk, rightInk) << "right wins over centred";
    // The sample has no letters that reach below the baseline, so its ink should end at y 28, give
    // or take a pixel.
    EXPECT_LE (leftInk.getBottom(), 28 + 1) << "drawn on the baseline";
}

TEST (TextDrawing, FittedTextWrapsIntoSeveralLines)
{
    ScopedSkin dark (Skin::dark);
    const juce::String words = "Drift moves every voice";
    // One line in a box 80 wide may be squeezed to half its width, while the second call allows
    // two lines and no squeeze, so that text has to wrap to fit.
    const auto one = inkBounds (drawn (
        [&] (juce::Graphics& g) {
            text::drawFittedText (g, words, { 0, 0, 80, 40 }, juce::Justification::centred, 1, 0.5f);
        }));
    const auto two = inkBounds (drawn (
        [&] (juce::Graphics& g) {
            text::drawFittedText (g, words, { 0, 0, 80, 40 }, juce::Justification::centred, 2, 1.0f);
        }));
    // A second line adds far more than 8 pixels to the ink, while a mere difference in letter size
    // would not.
    EXPECT_GT (two.getHeight(), one.getHeight() + 8);
    EXPECT_LE (one.getRight(), 81);
}

} // namespace
} // namespace tovan
