#include "product/ScreenLayout.h"
#include "tests/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

namespace vorlan
{
namespace
{
using namespace screen;
using Rect = juce::Rectangle<float>;

constexpr float W = 682.0f, H = 188.0f;

Settings settingsOf (Mode mode, float depth, float rateHz = 0.6f)
{
    Settings s;
    s.mode = mode;
    s.depth = depth;
    s.rateHz = rateHz;
    return s;
}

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

TEST (ScreenLayout, TheReadoutsPlateHoldsItsTextAndStaysInsideThePlot)
{
    tovan::test::ScopedSkin skin { tovan::Skin::onyx };
    const Rect plot (22.0f, 10.0f, W, H);
    // The readouts that came out narrower than their text when measured in another font.
    for (const auto& text :
         { juce::String ("-1.2 s   L 15.1 ms   R 15.3 ms"), juce::String ("-0.4 s   L 1.25 kHz   R 14.0 kHz") })
        for (const auto pointer : { juce::Point<float> (70.0f, 12.0f), juce::Point<float> (688.0f, 12.0f),
                                    juce::Point<float> (400.0f, 170.0f), juce::Point<float> (66.0f, 176.0f) })
        {
            const auto shown = readout (text, pointer, plot);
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
    // Away from the edges, up and to the right of the pointer as before.
    const auto middle = readout ("-1.2 s   L 15.1 ms   R 15.3 ms", { 300.0f, 100.0f }, plot);
    EXPECT_EQ (middle.plate.getPosition(), juce::Point<float> (312.0f, 72.0f));
}

} // namespace
} // namespace vorlan
