/*
 * Checks a cache that keeps a rendered plate as an image: when it renders again, at what scale,
 * and how it uses a render started before the first paint. The tests paint a PlateView off-screen,
 * then inspect the cache or count renders with rendersDuring. TwoPlateEditor adds the scale shared
 * through `lastCacheScale`, which live resizing freezes. When a cache is destroyed its image goes
 * to ArtworkShelf, where a later cache can take it. The layout tests check the geometry of plate
 * rows, stacks and opaque areas.
 */
#include "gui/ArtworkShelf.h"
#include "gui/TovanEditor.h"
#include "gui/onyx/Palette.h"
#include "gui/onyx/PlateCache.h"
#include "gui/onyx/PlateRenderer.h"
#include "support/TestProduct.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/onyx/ImageCompare.h"

#include <gtest/gtest.h>

namespace tovan::onyx
{
namespace
{
/** A component that shows one plate over its whole bounds, as the product's plates do. */
struct PlateView : juce::Component
{
    // The cache is handed finish and variant anew at every paint, so a test changes a field and
    // paints again; there is nothing to invalidate by hand.
    PlateCache cache;
    Finish finish = Finish::purple;
    int variant = 23;

    void paint (juce::Graphics& g) override { cache.paint (g, *this, getLocalBounds(), finish, variant); }
};

/** The smallest editor around two plates, for the live-resize rules. */
class TwoPlateEditor : public TovanEditor
{
public:
    explicit TwoPlateEditor (TovanProcessor& owner)
        : TovanEditor (owner, "Plates", test::ScopedSkin::testAccent(), 820, 620)
    {
        content.addAndMakeVisible (top);
        content.addAndMakeVisible (bottom);
        bottom.variant = 35;
        finishSetup();
    }

    void layoutBody (juce::Rectangle<int>) override
    {
        top.setBounds (22, 204, 160, 60);
        bottom.setBounds (22, 368, 160, 60);
    }

    void paintAt (float displayScale) { createComponentSnapshot (getLocalBounds(), true, displayScale); }

    PlateView top, bottom;
};

/** Paints a lone plate view into a context of the given physical scale. */
void paintView (PlateView& view, float scale)
{
    test::paintImage (
        view.getWidth(), view.getHeight(), [&view] (juce::Graphics& g) { view.paint (g); }, scale);
}

// Takes the difference of a counter shared by the caches, so a render started ahead counts as well
// as one made by a paint. The action should therefore hold no other work that draws plates.
int rendersDuring (const std::function<void()>& action)
{
    const auto before = plateRenderCount();
    action();
    return plateRenderCount() - before;
}

TEST (PlateCache, RendersOnlyWhenSomethingItDependsOnChanges)
{
    PlateView view;
    view.setSize (120, 50);
    EXPECT_EQ (rendersDuring ([&] { paintView (view, 2.0f); }), 1);
    EXPECT_EQ (rendersDuring ([&] { paintView (view, 2.0f); }), 0) << "unchanged arguments";
    // 2.005 is 0.005 from the cached 2 and keeps the image; 2.02 is 0.02 away and replaces it.
    // Without this slack, tiny rounding differences in a transform could cost a render.
    EXPECT_EQ (rendersDuring ([&] { paintView (view, 2.005f); }), 0) << "a scale change within 0.01";
    EXPECT_EQ (rendersDuring ([&] { paintView (view, 2.02f); }), 1) << "a scale change beyond 0.01";
    view.finish = Finish::black;
    EXPECT_EQ (rendersDuring ([&] { paintView (view, 2.02f); }), 1) << "finish";
    view.variant = 35;
    EXPECT_EQ (rendersDuring ([&] { paintView (view, 2.02f); }), 1) << "variant";
    view.setSize (121, 50);
    EXPECT_EQ (rendersDuring ([&] { paintView (view, 2.02f); }), 1) << "size";
    EXPECT_EQ (rendersDuring ([&] { paintView (view, 2.02f); }), 0);
}

TEST (PlateCache, RendersBetweenTwoAndFourDevicePixelsPerPixel)
{
    struct Case
    {
        float physical, rendered;
    };
    for (const auto& c : { Case { 1.0f, 2.0f }, Case { 2.5f, 2.5f }, Case { 3.0f, 3.0f }, Case { 5.0f, 4.0f } })
    {
        PlateView view;
        view.setSize (90, 40);
        paintView (view, c.physical);
        EXPECT_FLOAT_EQ (view.cache.scale, c.rendered) << c.physical;
        // The image carries 32 logical pixels of margin on each side for the shadow, hence the 64:
        // at scale 2.5 it is (90 + 64) * 2.5 = 385 pixels wide. A physical scale of 1 is still
        // rendered at 2, and 5 stops at 4.
        EXPECT_EQ (view.cache.image.getWidth(), juce::roundToInt ((90 + 64) * c.rendered)) << c.physical;
    }
}

TEST (PlateCache, AnEmptyAreaDrawsAndRendersNothing)
{
    PlateView view;
    const auto image = test::paintImage (
        100, 100, [&view] (juce::Graphics& g) { view.paint (g); }, 2.0f);
    EXPECT_TRUE (test::inkBounds (image, 0).isEmpty());
    EXPECT_FALSE (view.cache.image.isValid());
}

TEST (PlateCache, DrawsOpaqueWhateverColourTheContextHolds)
{
    PlateView view;
    view.setSize (90, 40);
    const auto plate = [&view] (juce::Colour current)
    {
        return test::paintImage (
            view.getWidth(), view.getHeight(),
            [&] (juce::Graphics& g)
            {
                // JUCE draws images with the opacity of the current colour, so a cache that didn't
                // set its own would leave this plate at 20 percent.
                g.setColour (current);
                view.paint (g);
            },
            2.0f);
    };
    EXPECT_EQ (
        test::countDifferentPixels (plate (juce::Colours::white.withAlpha (0.2f)), plate (juce::Colours::black), 0), 0);
}

TEST (PlateCache, NarrowPlatesGetTheSmallerChamfer)
{
    // The point 7 units in from the plate's top-left corner (x + y = 14) is cut away by a chamfer of
    // 18 units and lies on the body with a chamfer of 12: opaque there, only a soft shadow otherwise.
    const auto alphaNearCorner = [] (int width)
    {
        PlateView view;
        view.setSize (width, 60);
        paintView (view, 2.0f);
        // One unit is 0.8 logical pixels, which times the cache scale of 2 gives 1.6. The 40 units
        // are the image margin (40 * 0.8 = 32 pixels), so the probe lands at 47 * 1.6 = 75.2,
        // pixel 75 on both axes.
        const auto device = juce::roundToInt ((7.0f + 40.0f) * 1.6f);
        return view.cache.image.getPixelAt (device, device).getAlpha();
    };
    EXPECT_EQ (alphaNearCorner (119), 255);
    EXPECT_LT (alphaNearCorner (120), 200);
}

TEST (PlateCache, KeepsItsScaleWhileTheEditorIsResizedLive)
{
    const test::ScopedSkin onyx (Skin::onyx); // the editor applies a skin; put the theme back after
    test::TestProduct product;
    TwoPlateEditor editor (product);
    EXPECT_EQ (rendersDuring ([&] { editor.paintAt (2.0f); }), 2);
    EXPECT_FLOAT_EQ (editor.lastCacheScale, 2.0f);

    // While live, the stored scale of 2 wins over the physical 3, so a drag that changes the scale
    // costs no render. A new size still does, and that render is made at 2 as well.
    editor.liveResizing = true;
    EXPECT_EQ (rendersDuring ([&] { editor.paintAt (3.0f); }), 0) << "frozen at the scale before the drag";
    EXPECT_FLOAT_EQ (editor.top.cache.scale, 2.0f);
    EXPECT_FLOAT_EQ (editor.lastCacheScale, 2.0f) << "not overwritten while live";

    editor.top.setSize (170, 60);
    EXPECT_EQ (rendersDuring ([&] { editor.paintAt (3.0f); }), 1) << "a size change still renders";
    EXPECT_FLOAT_EQ (editor.top.cache.scale, 2.0f);

    // Both plates were held at 2, the resized one too, so the first paint after the drag renders
    // both at 3 and stores that scale.
    editor.liveResizing = false;
    EXPECT_EQ (rendersDuring ([&] { editor.paintAt (3.0f); }), 2) << "one render per plate at the settle";
    EXPECT_FLOAT_EQ (editor.lastCacheScale, 3.0f);
    EXPECT_EQ (rendersDuring ([&] { editor.paintAt (3.0f); }), 0);

    editor.top.finish = editor.bottom.finish = Finish::black;
    EXPECT_EQ (rendersDuring ([&] { editor.paintAt (3.0f); }), 2) << "a finish change, once per plate";
    EXPECT_EQ (rendersDuring ([&] { editor.paintAt (3.0f); }), 0);
}

TEST (PlateCache, LiveResizingWithoutAStoredScaleUsesThePhysicalOne)
{
    const test::ScopedSkin onyx (Skin::onyx); // the editor applies a skin; put the theme back after
    test::TestProduct product;
    TwoPlateEditor editor (product);
    editor.liveResizing = true;
    // Zero means nothing stored yet. The freeze has no scale to hold, so the paint takes the
    // physical one and stores it even though the editor is live.
    editor.lastCacheScale = 0.0f;
    editor.paintAt (2.5f);
    EXPECT_FLOAT_EQ (editor.top.cache.scale, 2.5f);
    EXPECT_FLOAT_EQ (editor.lastCacheScale, 2.5f);
}

TEST (PlateCache, CachedImagesLandPixelForPixelInsideTheScaledContent)
{
    struct Case
    {
        float display, ui;
    };
    // Physical scales 2, 2.5, 3 and 4, with and without a UI scale between the plate and its window.
    const Case cases[] = { { 2.0f, 1.0f }, { 2.5f, 1.0f }, { 3.0f, 1.0f },  { 4.0f, 1.0f }, { 2.0f, 1.25f },
                           { 1.5f, 2.0f }, { 2.0f, 1.5f }, { 1.25f, 2.4f }, { 2.0f, 2.0f }, { 1.0f, 3.0f } };
    juce::Random random (5);
    for (const auto& c : cases)
    {
        const test::ScopedSkin onyx (Skin::onyx);
        test::TestProduct product;
        TwoPlateEditor editor (product);
        editor.setSize (820, 620);
        // The fractional shift, with the fractional offset in Painter, puts the corner between
        // device pixels. Drawn without snapping, the image would be interpolated and its random
        // neighbours would mix.
        editor.content.setTransform (juce::AffineTransform::scale (c.ui).translated (7.3f, 2.6f));

        const auto s = c.display * c.ui;
        // Left uncleared, since the loop sets each pixel. Full alpha keeps the background from
        // showing through, so colours can be compared exactly.
        juce::Image art (juce::Image::ARGB, 41, 29, false);
        for (int y = 0; y < art.getHeight(); ++y)
            for (int x = 0; x < art.getWidth(); ++x)
                art.setPixelAt (x, y, juce::Colour (random.nextInt()).withAlpha (static_cast<juce::uint8> (255)));

        struct Painter : juce::Component
        {
            juce::Image image;
            float scale = 1.0f;
            void paint (juce::Graphics& g) override { drawPixelExact (g, *this, image, { 3.35f, 2.7f }, scale); }
        } painter;
        painter.image = art;
        painter.scale = s;
        editor.content.addAndMakeVisible (painter);
        painter.setBounds (101, 77, 80, 60);

        const auto snapshot = editor.createComponentSnapshot (editor.getLocalBounds(), true, c.display);
        // Follows the offset through the painter's position and the content transform into editor
        // coordinates, then into device pixels. The rounding has to agree with drawPixelExact, or
        // the comparison below would read shifted pixels.
        const auto corner = editor.getLocalPoint (&painter, juce::Point<float> (3.35f, 2.7f)) * c.display;
        const juce::Point<int> device { juce::roundToInt (corner.x), juce::roundToInt (corner.y) };

        int wrong = 0;
        for (int y = 0; y < art.getHeight(); ++y)
            for (int x = 0; x < art.getWidth(); ++x)
                wrong += snapshot.getPixelAt (device.x + x, device.y + y) != art.getPixelAt (x, y) ? 1 : 0;
        EXPECT_EQ (wrong, 0) << "display " << c.display << " x UI " << c.ui;
    }
}

TEST (PlateCache, GoldenPlateAtScalesOneAndTwo)
{
    // Drawn as a component draws it: rendered at 2 both times, halved into the context of scale 1.
    for (const auto scale : { 1.0f, 2.0f })
    {
        PlateView view;
        view.variant = 37;
        view.setSize (96, 48);
        const auto image = test::paintImage (
            96 + 64, 48 + 64,
            [&view] (juce::Graphics& g)
            {
                // Moves the plate in by the shadow margin, so the shadow outside its bounds lands
                // in the image: 96 + 64 leaves 32 on each side.
                g.setOrigin (32, 32);
                view.paint (g);
            },
            scale);
        test::expectMatchesGolden (image, "plate-x" + juce::String (static_cast<int> (scale)), 4);
    }
}

TEST (PlateCache, WritesTheProductPlatesOfBothFinishesToLookAt)
{
    // The product's two control plates, 682 x 150 and 14 apart, on the stone black of the editor.
    for (const auto finish : { Finish::purple, Finish::black })
        for (const auto scale : { 1.0f, 2.0f })
        {
            PlateView top, bottom;
            top.finish = bottom.finish = finish;
            bottom.variant = 35;
            top.setBounds (22, 20, 682, 150);
            bottom.setBounds (22, 184, 682, 150);
            const auto image = test::paintImage (
                726, 360,
                [&] (juce::Graphics& g)
                {
                    g.fillAll (colours::stone);
                    for (auto* view : { &top, &bottom })
                    {
                        // Undoes setOrigin after each plate. Origins add up, so the second plate
                        // would otherwise be placed from the first one's corner.
                        const juce::Graphics::ScopedSaveState placed (g);
                        g.setOrigin (view->getPosition());
                        view->paint (g);
                    }
                },
                scale);
            const auto name = juce::String ("plates-") + (finish == Finish::purple ? "purple" : "black") + "-x" +
                              juce::String (static_cast<int> (scale)) + ".png";
            test::writePng (image, test::snapshotFolder().getChildFile (name));
        }
}

TEST (PlatesLayout, RowCentresPlatesAboveTheBottom)
{
    // Sizes are in units of 0.8 pixels: two widths of 80 and a gap of 8, in all 168. Centred in
    // 400 that starts at (400 - 168) / 2 = 116, and the next plate at 116 + 88 = 204. The bottoms
    // lie at 136 + 40 = 176, 24 above the area's own.
    const auto plates = plates::row ({ 0, 0, 400, 200 }, { 100.0f, 100.0f }, 50.0f, 10.0f);
    ASSERT_EQ (plates.size(), 2u);
    EXPECT_EQ (plates[0], juce::Rectangle<int> (116, 136, 80, 40));
    EXPECT_EQ (plates[1], juce::Rectangle<int> (204, 136, 80, 40));
    EXPECT_TRUE (plates::row ({ 0, 0, 400, 200 }, {}, 50.0f, 10.0f).empty());
}

TEST (PlatesLayout, StackGoesUpFromTheBottom)
{
    // Index 0 is the lowest plate. The area ends at 420; less 24 and a height of 80 that gives y =
    // 316, and each further plate sits 80 + 8 higher. x is 10 + (300 - 120) / 2 = 100. A count of
    // zero or less gives no plates.
    const auto plates = plates::stack ({ 10, 20, 300, 400 }, 150.0f, 3, 100.0f, 10.0f);
    ASSERT_EQ (plates.size(), 3u);
    EXPECT_EQ (plates[0], juce::Rectangle<int> (100, 316, 120, 80));
    EXPECT_EQ (plates[1], juce::Rectangle<int> (100, 228, 120, 80));
    EXPECT_EQ (plates[2], juce::Rectangle<int> (100, 140, 120, 80));
    EXPECT_TRUE (plates::stack ({ 10, 20, 300, 400 }, 150.0f, 0, 100.0f, 10.0f).empty());
    EXPECT_TRUE (plates::stack ({ 10, 20, 300, 400 }, 150.0f, -2, 100.0f, 10.0f).empty());
}

TEST (PlatesLayout, OpaqueAreaLeavesOutTheChamferedCorners)
{
    juce::RectangleList<int> wide, narrow;
    plates::addOpaque (wide, { 10, 20, 200, 100 });
    plates::addOpaque (narrow, { 0, 0, 119, 60 });
    // The chamfer of 18 units is 14.4 pixels, taken up to 15, so the upright part starts at 10 +
    // 15 and is 200 - 30 wide. Below a width of 120 it is 12 units, 9.6 and so 10 pixels. The
    // corner is left out as a square, not just as the cut triangle, so the area may understate
    // what is opaque.
    EXPECT_TRUE (wide.containsRectangle ({ 25, 20, 170, 100 }));
    EXPECT_TRUE (wide.containsRectangle ({ 10, 35, 200, 70 }));
    EXPECT_FALSE (wide.containsPoint ({ 12, 22 }));
    EXPECT_TRUE (narrow.containsRectangle ({ 10, 0, 99, 60 }));
    EXPECT_FALSE (narrow.containsPoint ({ 5, 5 }));
}
} // namespace
} // namespace tovan::onyx

namespace tovan::onyx
{
namespace
{
/** A plate view that starts its plate as soon as it is laid out, as the product's plates do. */
struct PreparedPlateView : PlateView
{
    // Reads finish and variant at this moment, so set them before setSize(); after a later change
    // the paint can't use the plate under way.
    void resized() override { cache.prepare (*this, getLocalBounds(), finish, variant); }
};

/** The image a view paints into a context of the given physical scale. */
juce::Image paintedBy (PlateView& view, float scale)
{
    return test::paintImage (
        view.getWidth(), view.getHeight(), [&view] (juce::Graphics& g) { view.paint (g); }, scale);
}

TEST (PlateCache, APlateDrawnAheadIsTheOneThePaintWouldHaveDrawn)
{
    struct Case
    {
        int w, h;
        Finish finish;
        int variant;
        float paintScale;
    };
    // Outside an editor the expected scale is the display's (1 under Xvfb), limited to 2.
    const Case cases[] = { { 682, 150, Finish::purple, 23, 1.0f },
                           { 682, 150, Finish::black, 35, 2.0f },
                           { 76, 500, Finish::purple, 37, 2.0f },
                           { 119, 60, Finish::black, 37, 1.0f } };
    for (const auto& c : cases)
    {
        PlateView serial;
        serial.finish = c.finish;
        serial.variant = c.variant;
        serial.setSize (c.w, c.h);
        // `serial` lives on through the case and keeps its image off the shelf, so `ahead` has to
        // draw its own.
        const auto expected = paintedBy (serial, c.paintScale);

        PreparedPlateView ahead;
        ahead.finish = c.finish;
        ahead.variant = c.variant;
        // Spans both the start and the paint: a plate drawn ahead and then drawn again by the
        // paint would count 2. Paint scales 1 and 2 both lead to a cache scale of 2, so the plate
        // drawn ahead fits either.
        const auto renders = rendersDuring (
            [&]
            {
                ahead.setSize (c.w, c.h);
                EXPECT_TRUE (ahead.cache.isRendering());
                const auto painted = paintedBy (ahead, c.paintScale);
                EXPECT_EQ (test::countDifferentPixels (painted, expected, 0), 0) << c.w << "x" << c.h;
            });
        EXPECT_EQ (renders, 1) << "the paint took the plate drawn ahead";
        EXPECT_FALSE (ahead.cache.isRendering());
        EXPECT_EQ (test::countDifferentPixels (ahead.cache.image, serial.cache.image, 0), 0);
    }
}

TEST (PlateCache, APaintThatWantsAnotherPlateDrawsItAndDropsTheOneAhead)
{
    PlateView serial;
    serial.variant = 35;
    serial.setSize (300, 120);
    const auto expected = paintedBy (serial, 3.0f);

    struct Case
    {
        const char* change;
        int variant;
        float paintScale;
    };
    for (const auto& c : { Case { "variant", 35, 2.0f }, Case { "scale", 23, 3.0f } })
    {
        PreparedPlateView ahead; // drawn ahead at scale 2 with variant 23
        ahead.setSize (300, 120);
        ahead.variant = c.variant;
        paintedBy (ahead, c.paintScale);
        EXPECT_FALSE (ahead.cache.isRendering()) << c.change;
        EXPECT_EQ (ahead.cache.variant, c.variant) << c.change;
        EXPECT_FLOAT_EQ (ahead.cache.scale, c.paintScale) << c.change;
    }

    PreparedPlateView ahead;
    ahead.setSize (300, 120);
    ahead.variant = 35;
    EXPECT_EQ (test::countDifferentPixels (paintedBy (ahead, 3.0f), expected, 0), 0);
}

TEST (PlateCache, APlateThatWentIsShownAgainWithoutRendering)
{
    // juce::Image shares its pixels by reference and == compares that reference, so holding
    // `first` lets the check below tell the same image from an equal copy.
    juce::Image first;
    {
        PreparedPlateView gone;
        gone.setSize (300, 120);
        paintedBy (gone, 2.0f);
        first = gone.cache.image;
    }
    // Leaving the block destroyed the cache, which put its image here. The exact sizes in this
    // test need a shelf that was empty at the start.
    EXPECT_EQ (ArtworkShelf::instance().size(), 1u) << "the plate waits on the shelf";

    PreparedPlateView again;
    EXPECT_EQ (rendersDuring ([&] { again.setSize (300, 120); }), 0);
    EXPECT_FALSE (again.cache.isRendering()) << "nothing to draw ahead";
    EXPECT_EQ (again.cache.image, first) << "the very image";
    EXPECT_EQ (rendersDuring ([&] { paintedBy (again, 2.0f); }), 0);
    EXPECT_EQ (ArtworkShelf::instance().size(), 0u) << "taken, not shared";

    PlateView other; // another finish is another plate
    other.finish = Finish::black;
    other.setSize (300, 120);
    ArtworkShelf::instance().put ("unrelated", juce::Image (juce::Image::ARGB, 4, 4, true));
    EXPECT_EQ (rendersDuring ([&] { paintedBy (other, 2.0f); }), 1);
}

TEST (PlateCache, ClosingWhilePlatesAreDrawnAheadLeavesNothingRunning)
{
    // Editors opened and closed at once, their plates still under way on the editor's threads and
    // on threads of their own; every render ends with its cache (the sanitizers and the leak
    // detector watch the rest).
    for (int round = 0; round < 6; ++round)
    {
        const test::ScopedSkin onyx (Skin::onyx);
        test::TestProduct product;
        TwoPlateEditor editor (product);
        PreparedPlateView loose;
        loose.setSize (682, 150);
        editor.top.cache.prepare (editor.top, { 0, 0, 682, 150 }, Finish::purple, 23);
        editor.bottom.cache.prepare (editor.bottom, { 0, 0, 682, 150 }, Finish::black, 35);
        EXPECT_TRUE (editor.top.cache.isRendering());
        EXPECT_TRUE (loose.cache.isRendering());
        // Odd rounds wait 5, 15 and 25 ms, even ones close at once, so destruction can meet
        // renders at different stages. Locals go in reverse order: the loose view, the editor, the
        // product, then the skin.
        if (round % 2 == 1)
            juce::Thread::sleep (5 * round); // some mid-render, some still queued
    }
}

TEST (PlateCache, ExpectsTheScaleTheFirstPaintWillUse)
{
    struct Case
    {
        float transformScale, expected;
    };
    // The display scale under Xvfb is 1: the transforms above decide, limited to 2..4.
    for (const auto& c : { Case { 1.0f, 2.0f }, Case { 2.5f, 2.5f }, Case { 3.0f, 3.0f }, Case { 6.0f, 4.0f } })
    {
        // The transform sits on the parent, so the scale has to be gathered up the chain; the
        // child's own transform says nothing about it.
        juce::Component parent, child;
        parent.addAndMakeVisible (child);
        parent.setTransform (juce::AffineTransform::scale (c.transformScale));
        EXPECT_FLOAT_EQ (expectedCacheScale (child, 2.0f, 4.0f), c.expected) << c.transformScale;
    }

    const test::ScopedSkin onyx (Skin::onyx);
    test::TestProduct product;
    TwoPlateEditor editor (product);
    editor.liveResizing = true;
    editor.lastCacheScale = 2.5f;
    EXPECT_FLOAT_EQ (expectedCacheScale (editor.top, 2.0f, 4.0f), 2.5f) << "frozen while resized live";
    // With nothing stored, the answer falls back to the display scale of 1, raised to 2. Unlike a
    // paint, asking leaves `lastCacheScale` alone; storing a guess would freeze the plates at a
    // scale nothing was painted with.
    editor.lastCacheScale = 0.0f;
    EXPECT_FLOAT_EQ (expectedCacheScale (editor.top, 2.0f, 4.0f), 2.0f);
    EXPECT_FLOAT_EQ (editor.lastCacheScale, 0.0f) << "expecting stores nothing";
}

} // namespace
} // namespace tovan::onyx
