/*
 * Checks the icon paths and the functions that draw them, partly by comparing path bounds and
 * partly by painting into an image and looking at where the ink lies. The paths live on a 24 x 24
 * grid; drawing fits that square into the given area and centres it, while the stroke width is
 * given in output pixels.
 */
#include "gui/Icons.h"
#include "tests/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

namespace tovan
{
namespace
{
using test::inkBounds;
using test::paintImage;

TEST (Icons, DrawCentresTheDesignSquare)
{
    // 48 x 24: k = 1, so the chevron keeps its design size and moves 12 right.
    const auto image = paintImage (
        48, 24,
        [] (juce::Graphics& g) {
            // The chevron spans x 9 to 16 and y 5 to 19 on the grid, and half of the 2 px stroke
            // is added on each side. With the shift of 12, ink is expected from x 20 to 29 and y 4
            // to 20.
            icons::draw (g, icons::chevronRight(), { 0.0f, 0.0f, 48.0f, 24.0f }, juce::Colours::white, 2.0f);
        });
    const auto ink = inkBounds (image, 100);
    EXPECT_NEAR (ink.getX(), 9 + 12 - 1, 1);
    EXPECT_NEAR (ink.getRight(), 16 + 12 + 1, 1);
    EXPECT_NEAR (ink.getY(), 5 - 1, 1);
    EXPECT_NEAR (ink.getBottom(), 19 + 1, 1);
}

// Counts the inked pixels of one column at two icon sizes. Were the stroke scaled with the icon,
// the count at size 96 would be about four times that at 24.
TEST (Icons, StrokeWidthIsInOutputPixels)
{
    const auto strokeHeight = [] (float size)
    {
        const auto image =
            paintImage (96, 96,
                        [size] (juce::Graphics& g) {
                            icons::draw (g, icons::copy(), { 0.0f, 0.0f, size, size }, juce::Colours::white, 2.0f);
                        });
        // the horizontal bar of the arrow crosses x = 0.3 of the icon
        int inked = 0;
        // The sampled column moves with the icon: 24 x 0.3 rounds to 7, and 96 x 0.3 to 29.
        for (int y = 0; y < 96; ++y)
            inked += image.getPixelAt (juce::roundToInt (size * 0.3f), y).getAlpha() > 128 ? 1 : 0;
        return inked;
    };
    EXPECT_EQ (strokeHeight (24.0f), strokeHeight (96.0f));
}

TEST (Icons, ProductGlyphByShortNameInAnyCase)
{
    const auto vorlan = icons::product ("vorlan");
    // The glyph must differ from the brand mark first, as that is the fallback; otherwise the
    // comparisons below could not tell a match from a miss.
    EXPECT_FALSE (vorlan == icons::brandMark());
    for (auto name : { "Vorlan", "VORLAN", "vOrLaN" })
        EXPECT_TRUE (icons::product (name) == vorlan) << name;
    // An empty name, an unknown one and one with a trailing space get the fallback, so names are
    // not trimmed before the lookup.
    for (auto name : { "", "nobody", "vorlan " })
        EXPECT_TRUE (icons::product (name) == icons::brandMark()) << name;
}

TEST (Icons, RedoMirrorsUndo)
{
    const auto undo = icons::undo().getBounds();
    const auto redo = icons::redo().getBounds();
    // Mirroring about x = 12 turns x into 24 - x, so the right edge of undo becomes the left edge
    // of redo: an edge at 20 would land at 4.
    EXPECT_FLOAT_EQ (redo.getX(), 24.0f - undo.getRight());
    EXPECT_FLOAT_EQ (redo.getWidth(), undo.getWidth());
    EXPECT_FLOAT_EQ (redo.getY(), undo.getY());
}

TEST (Icons, AllStayOnTheDesignGrid)
{
    const juce::Path all[] = { icons::chevronLeft(), icons::chevronRight(),    icons::chevronDown(), icons::undo(),
                               icons::redo(),        icons::headphones(),      icons::cross(),       icons::save(),
                               icons::settings(),    icons::power(),           icons::copy(),        icons::logoMark(),
                               icons::brandMark(),   icons::product ("vorlan") };
    const juce::Rectangle<float> grid (0.0f, 0.0f, 24.0f, 24.0f);
    for (const auto& icon : all)
    {
        // Tested separately because an empty path has empty bounds at the origin, which the grid
        // would contain. The bounds are those of the bare path, without stroke width.
        EXPECT_FALSE (icon.isEmpty());
        EXPECT_TRUE (grid.contains (icon.getBounds())) << icon.getBounds().toString();
    }
}

TEST (Icons, BadgeIsASquareCentredInItsArea)
{
    const auto image = paintImage (80, 40,
                                   [] (juce::Graphics& g) {
                                       icons::drawBadge (g, "vorlan", { 0.0f, 0.0f, 80.0f, 40.0f },
                                                         juce::Colour (0xff304060), juce::Colours::white);
                                   });
    const auto ink = inkBounds (image, 128);
    // The badge's side is the shorter side of the area: 40 in 80 x 40, so it spans x 20 to 60
    // around the centre at 40.
    EXPECT_NEAR (ink.getCentreX(), 40, 1);
    EXPECT_NEAR (ink.getWidth(), 40, 2);
    EXPECT_TRUE (image.getPixelAt (40, 20).getBrightness() > 0.9f || image.getPixelAt (40, 20).getAlpha() > 0)
        << "badge or glyph at the centre";
}

} // namespace
} // namespace tovan
