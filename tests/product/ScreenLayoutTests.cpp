#include "gui/onyx/ScreenDraw.h"
#include "product/ScreenLayout.h"
#include "product/ScreenSettingsOf.h"
#include "product/ScreenText.h"
#include "tests/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

namespace vorlan
{
namespace
{
using namespace screen;
using Rect = juce::Rectangle<float>;

constexpr float W = 682.0f, H = 188.0f;

using test::settingsOf;

TEST (ScreenLayout, TheRateTextGoesBelowTheHandleWhereThereIsNoRoomForItAbove)
{
    struct Case
    {
        const char* what;
        Mode mode;
        float handleY;
        bool below;
    };
    const Case cases[] = {
        { "the default handle, 56 px down", Mode::chorus, 56.0f, false },
        { "just room above: the text's row starts at the top", Mode::phaser, 34.0f, false },
        { "the Phaser's edge at 13.6 kHz", Mode::phaser, 29.6f, true },
        { "the Phaser's edge held at 20 kHz", Mode::phaser, 22.0f, true },
        { "the Flanger with room below", Mode::flanger, 100.0f, true },
        { "the Flanger near the bottom", Mode::flanger, 158.0f, false },
        { "a handle dragged far above the grid", Mode::chorus, -18.0f, true },
    };
    for (const auto& c : cases)
    {
        const auto s = settingsOf (c.mode, 50.0f);
        const auto group = handleGroup (s, { 122.0f, c.handleY }, W, H, 10.0f / 3.0f);
        EXPECT_EQ (group.below, c.below) << c.what;
        const Rect plot (0.0f, 0.0f, W, H);
        EXPECT_TRUE (plot.contains (group.rateArea)) << c.what << ": " << group.rateArea.toString();
        EXPECT_TRUE (plot.contains (group.depthArea)) << c.what << ": " << group.depthArea.toString();
        EXPECT_FALSE (group.rateArea.intersects (group.depthArea)) << c.what;
        EXPECT_LE (group.rateArea.getBottom(), H - 19.0f) << c.what << ": clear of the time labels";
    }
    // Where the handle is, the areas are the ones it always had.
    const auto usual = handleGroup (settingsOf (Mode::chorus, 50.0f), { 122.0f, 56.0f }, W, H, 10.0f / 3.0f);
    EXPECT_EQ (usual.bracketY, 42.0f);
    EXPECT_EQ (usual.rateArea, Rect ((122.0f + 433.0f) / 2.0f - 90.0f, 22.0f, 180.0f, 18.0f));
    EXPECT_EQ (usual.depthArea, Rect (136.0f, 47.0f, 150.0f, 18.0f));
}

/** The longest readouts: the delay modes' and the Phaser's, with both channels, as the screen
    words them. */
std::array<juce::String, 2> longestReadouts()
{
    Axis delay;
    Axis phaser;
    phaser.log = true;
    const auto seconds = secondsText (1.2f, 0.1f);
    return { seconds + "   L " + valueText (delay, 15.1f) + "   R " + valueText (delay, 15.3f),
             seconds + "   L " + valueText (phaser, 15100.0f) + "   R " + valueText (phaser, 15300.0f) };
}

TEST (ScreenLayout, TheReadoutsPlateHoldsItsTextAndStaysInsideThePlot)
{
    tovan::test::ScopedSkin skin { tovan::Skin::onyx };
    const Rect plot (22.0f, 10.0f, W, H);
    for (const auto& text : longestReadouts())
        for (const auto pointer : { juce::Point<float> (70.0f, 12.0f), juce::Point<float> (688.0f, 12.0f),
                                    juce::Point<float> (400.0f, 170.0f), juce::Point<float> (66.0f, 176.0f) })
        {
            const auto shown = readout (text, pointer, plot, {});
            EXPECT_TRUE (plot.contains (shown.plate)) << text << " at " << pointer.toString();
            for (const auto scale : { 1.0f, 1.5f, 2.0f })
            {
                auto glyphs = shown;
                glyphs.plate = {};
                EXPECT_TRUE (shown.plate.contains (footprint (glyphs, scale)))
                    << text << " @" << scale << ": " << footprint (glyphs, scale).toString() << " in "
                    << shown.plate.toString();
            }
        }
    // Away from the edges and the other texts, up and to the right of the pointer as before.
    const auto middle = readout (longestReadouts()[0], { 300.0f, 100.0f }, plot, {});
    EXPECT_EQ (middle.plate.getPosition(), juce::Point<float> (312.0f, 72.0f));
}

/** The columns of an image that hold ink: the first and one past the last. */
juce::Range<int> inkColumns (const juce::Image& image)
{
    juce::Range<int> ink;
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    for (int x = 0; x < image.getWidth(); ++x)
        for (int y = 0; y < image.getHeight(); ++y)
            if (pixels.getPixelColour (x, y).getAlpha() > 0)
            {
                ink = ink.isEmpty() ? juce::Range<int> (x, x + 1) : ink.getUnionWith (juce::Range<int> (x, x + 1));
                break;
            }
    return ink;
}

/** The width of a text's ink, in the screen's units, drawn as the screen draws it into `area`. */
float drawnWidth (const PlacedText& t, juce::Rectangle<float> area, float scale)
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((area.getRight() + 20.0f) * scale),
                       juce::roundToInt ((area.getBottom() + 20.0f) * scale), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    tovan::onyx::paintScreenText (g, t.text, area, 1.0f, t.size, t.justification, t.weight);
    return (float)inkColumns (image).getLength() / scale;
}

TEST (ScreenLayout, TheReadoutsPlateIsMeasuredInTheFontThatDrawsItsText)
{
    // Measured in another font than the one drawing it, the plate came out some 20 px narrower than
    // the text, which was then squeezed into it or ran over its ends.
    tovan::test::ScopedSkin skin { tovan::Skin::onyx };
    constexpr float padding = 8.0f;
    for (const auto& text : longestReadouts())
    {
        const auto shown = readout (text, { 300.0f, 100.0f }, { 22.0f, 10.0f, W, H }, {});
        for (const auto scale : { 1.0f, 2.0f })
        {
            const auto natural = drawnWidth (shown, shown.area.withWidth (600.0f), scale);
            const auto onThePlate = drawnWidth (shown, shown.area, scale);
            EXPECT_LE (natural, shown.plate.getWidth() - 2.0f * padding + 1.0f)
                << text << " @" << scale << ": the text is wider than its plate holds";
            EXPECT_GE (natural, shown.plate.getWidth() - 2.0f * padding - 4.0f)
                << text << " @" << scale << ": the plate is wider than its text";
            EXPECT_NEAR (onThePlate, natural, 1.0f / scale) << text << " @" << scale << ": squeezed onto its plate";
        }
    }
}

TEST (ScreenLayout, TheReadoutTakesThePlaceByThePointerClearOfTheOtherTexts)
{
    tovan::test::ScopedSkin skin { tovan::Skin::onyx };
    const Rect plot (22.0f, 10.0f, W, H);
    const auto text = longestReadouts()[0];
    const juce::Point<float> pointer (300.0f, 100.0f);
    const auto usual = readout (text, pointer, plot, {}).plate;
    // A text where the readout would go, in plot coordinates; the readout goes below the pointer.
    const auto rate = rateLabel (settingsOf (Mode::chorus, 50.0f),
                                 [&]
                                 {
                                     HandleGroup g;
                                     g.rateArea = usual.translated (-plot.getX(), -plot.getY());
                                     return g;
                                 }());
    const auto below = readout (text, pointer, plot, { rate }).plate;
    EXPECT_EQ (below.getPosition(), juce::Point<float> (312.0f, 114.0f));
    // With the place below taken too, the other side of the pointer, above.
    auto under = rate;
    under.area = below.translated (-plot.getX(), -plot.getY());
    const auto left = readout (text, pointer, plot, { rate, under }).plate;
    EXPECT_EQ (left.getPosition(), juce::Point<float> (288.0f - usual.getWidth(), 72.0f));
    for (const auto& t : { rate, under })
        EXPECT_FALSE (left.intersects (t.area.translated (plot.getX(), plot.getY())));
}

} // namespace
} // namespace vorlan
