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

    /** The whole editor: a knob painted alone would not stand where the window puts it on the
        device grid, which its layer relies on. */
    juce::Image knobAt (float scale) { return createComponentSnapshot (getLocalBounds(), true, scale); }

    Knob knob;
};

TEST (KnobLayer, TheUnmovingPartsArePaintedOnceAndLookAsWhenPaintedDirectly)
{
    const test::ScopedSkin onyx (Skin::onyx); // the editor applies a skin; put the theme back after
    Theme::lockedSkin() = Skin::onyx;         // as the product editor does
    test::StateTestProduct product;
    KnobEditor editor (product);
    ASSERT_EQ (Theme::get().skin, Skin::onyx);
    for (const auto scale : { 1.0f, 1.5f, 2.0f })
    {
        const auto first = editor.knobAt (scale);
        const auto renders = editor.knob.pearlLayerRenders();
        const auto glassRenders = editor.knob.glassLayerRenders();
        const auto ridgeRenders = editor.knob.ridgeLayerRenders();
        EXPECT_GE (renders, 1);
        EXPECT_GE (glassRenders, 1);
        EXPECT_GE (ridgeRenders, 1);
        const auto second = editor.knobAt (scale);
        EXPECT_EQ (editor.knob.pearlLayerRenders(), renders) << "a second paint at " << scale << " paints no layer";
        EXPECT_EQ (editor.knob.glassLayerRenders(), glassRenders) << scale;
        EXPECT_EQ (editor.knob.ridgeLayerRenders(), ridgeRenders) << scale;
        EXPECT_EQ (test::countDifferentPixels (first, second, 0), 0) << scale;

        editor.liveResizing = true;
        const auto direct = editor.knobAt (scale);
        EXPECT_EQ (editor.knob.pearlLayerRenders(), renders) << "while resized live the knob paints directly";
        EXPECT_EQ (editor.knob.glassLayerRenders(), glassRenders);
        EXPECT_EQ (editor.knob.ridgeLayerRenders(), ridgeRenders);
        editor.liveResizing = false;
        // Translucent parts composited onto the layer first round a level or two differently; at a
        // fractional scale the knob's soft shadow, resampled from its own image, also differs a little
        // in a few pixels, because JUCE's resampler depends on where the painted span starts. The
        // light on the ridge is copied from its image through the ridge's anti-aliased outline once,
        // where direct painting composites three gradients through it: the pixels along the ridge's
        // edges differ by a few levels more, never by more than 8.
        const auto resampled = scale == 1.5f ? 16 : 0;
        constexpr int ridgeEdgePixels = 64;
        EXPECT_LE (test::countDifferentPixels (second, direct, 2), ridgeEdgePixels + resampled) << scale;
        EXPECT_LE (test::countDifferentPixels (second, direct, 8), resampled) << scale;
        test::writePng (second, test::snapshotFolder().getChildFile ("knob-layer@" + juce::String (scale) + "x.png"));
        // The knob alone, as painted through its layers and as painted directly, to look at closely.
        const auto knobArea = (editor.getLocalArea (&editor.knob, editor.knob.getLocalBounds()).toFloat() * scale)
                                  .getSmallestIntegerContainer();
        test::writePng (second.getClippedImage (knobArea),
                        test::snapshotFolder().getChildFile ("knob-layer-knob@" + juce::String (scale) + "x.png"));
        test::writePng (direct.getClippedImage (knobArea),
                        test::snapshotFolder().getChildFile ("knob-direct-knob@" + juce::String (scale) + "x.png"));
    }

    const auto glassRenders = editor.knob.glassLayerRenders();
    editor.knob.setEnabled (false);
    editor.knob.setLabel ("Speed");
    editor.knobAt (2.0f);
    EXPECT_EQ (editor.knob.glassLayerRenders(), glassRenders) << "the glass stays as it is";
    editor.knob.setSize (60, 90);
    editor.knobAt (2.0f);
    EXPECT_EQ (editor.knob.glassLayerRenders(), glassRenders + 1) << "a new layout";
}

/** Every pixel that differs between two images lies inside the area (in image pixels). */
bool differencesInside (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y) && !area.contains (x, y))
                return false;
    return true;
}

TEST (KnobLayer, ANewValueChangesOnlyWhatTheKnobRepaintsForIt)
{
    const test::ScopedSkin onyx (Skin::onyx);
    Theme::lockedSkin() = Skin::onyx;
    test::StateTestProduct product;
    KnobEditor editor (product);
    auto& knob = editor.knob;
    double frameTime = 0.0;
    const auto settle = [&]
    {
        for (int i = 0; i < 30; ++i)
            knob.onFrame (frameTime += 0.1);
    };

    for (const auto scale : { 1.0f, 1.5f, 2.0f })
    {
        knob.setNormalised (0.3f, false);
        settle();
        const auto before = editor.knobAt (scale);
        knob.setNormalised (0.55f, false);
        settle();
        const auto after = editor.knobAt (scale);

        const auto inEditor = [&] (juce::Rectangle<int> area)
        { return (editor.getLocalArea (&knob, area).toFloat() * scale).getSmallestIntegerContainer(); };
        const auto dial = inEditor (knob.movingDialArea());
        const auto text = inEditor (knob.valueTextArea());
        EXPECT_TRUE (differencesInside (before, after, dial.getUnion (text))) << scale;
        EXPECT_FALSE (differencesInside (before, after, text)) << "the pearl turned at " << scale;
        EXPECT_FALSE (differencesInside (before, after, dial)) << "the value text changed at " << scale;
        EXPECT_FALSE (dial.intersects (text)) << "the dial's repaint leaves the glass alone";
    }
}

} // namespace
} // namespace tovan
