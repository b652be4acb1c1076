#include "gui/Knob.h"
#include "gui/TovanEditor.h"
#include "support/StateTestProduct.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/onyx/ImageCompare.h"

#include <gtest/gtest.h>

namespace tovan
{
namespace
{
/** The smallest editor around one onyx knob, where the product places its Rate knob. */
class KnobEditor : public TovanEditor
{
public:
    explicit KnobEditor (test::StateTestProduct& owner)
        : TovanEditor (owner, "Knob", test::ScopedSkin::testAccent(), 820, 620)
        , knob (owner.param ("gain"), &owner.undoManager, "Rate")
    {
        content.addAndMakeVisible (knob);
        finishSetup();
    }

    void layoutBody (juce::Rectangle<int>) override { knob.setBounds (179, 256, 60, 86); }

    juce::Image knobAt (float scale) { return knob.createComponentSnapshot (knob.getLocalBounds(), true, scale); }

    Knob knob;
};

TEST (KnobLayer, ThePearlsUnmovingPartIsPaintedOnceAndLooksAsWhenPaintedDirectly)
{
    const test::ScopedSkin onyx (Skin::onyx); // the editor applies a skin; put the theme back after
    test::StateTestProduct product;
    KnobEditor editor (product);
    for (const auto scale : { 1.0f, 1.5f, 2.0f })
    {
        const auto first = editor.knobAt (scale);
        const auto renders = editor.knob.pearlLayerRenders();
        const auto second = editor.knobAt (scale);
        EXPECT_EQ (editor.knob.pearlLayerRenders(), renders) << "a second paint at " << scale << " paints no layer";
        EXPECT_EQ (test::countDifferentPixels (first, second, 0), 0) << scale;

        editor.liveResizing = true;
        const auto direct = editor.knobAt (scale);
        EXPECT_EQ (editor.knob.pearlLayerRenders(), renders) << "while resized live the knob paints directly";
        editor.liveResizing = false;
        // Translucent shadows composited onto the layer first may round one level differently.
        EXPECT_EQ (test::countDifferentPixels (second, direct, 1), 0) << scale;
        test::writePng (second, test::snapshotFolder().getChildFile ("knob-layer@" + juce::String (scale) + "x.png"));
    }
}

} // namespace
} // namespace tovan
