/*
 * Checks that a painted layer's image waits on a shelf after its component is destroyed, and that
 * a later layer takes it only if the pixels would come out the same. A case paints one window,
 * destroys it, opens a second with one property changed, and reads the render counter and the
 * shelf's size. The shelf is a single shared instance, so the first test empties it at set points
 * to keep one step's image from serving another.
 */
#include "gui/ArtworkShelf.h"
#include "gui/DeviceLayer.h"
#include "tests/gui/onyx/ImageCompare.h"

#include <gtest/gtest.h>

#include <functional>

namespace tovan
{
namespace
{
/** A component that paints a soft disc and a snapped bar through a layer kept on the shelf, inside
    a parent that places it on the window. */
class LayerView : public juce::Component
{
public:
    explicit LayerView (bool shelved = true)
    {
        // Without a shelf name the image dies with the layer, which the second test relies on.
        if (shelved)
            layer.keepOnShelf ([this] { return name; });
    }

    void paint (juce::Graphics& g) override
    {
        const auto grid = DeviceGrid::of (g, *this);
        layer.draw (g, *this, grid, key,
                    [&] (juce::Graphics& into)
                    {
                        into.setColour (juce::Colour (0xc0ff8040));
                        into.fillEllipse (getLocalBounds().toFloat().reduced (3.3f));
                        // The bar's opacity comes from the key, so an image kept under another key
                        // would show the wrong colour.
                        into.setColour (juce::Colour (0xff2060a0).withAlpha (key[0]));
                        into.fillRect (grid.snap (juce::Rectangle<float> (2.2f, 5.7f, 11.4f, 3.3f)));
                    });
    }

    DeviceLayer layer;
    juce::String name = "test disc";
    DeviceLayer::Key key { 0.8f, 0.0f, 0.0f, 0.0f };
};

/** What may change between a layer that went and the one that follows it. */
struct Placement
{
    juce::Point<int> position { 10, 7 };
    juce::Point<int> size { 40, 30 };
    // Not applied by the Window constructor; the test passes it to paintAt as the snapshot's
    // scale.
    float scale = 2.0f;
    float alpha = 0.8f;
    juce::String name = "test disc";
};

struct Window
{
    juce::Component top;
    LayerView view;

    explicit Window (const Placement& p, bool shelved = true)
        : view (shelved)
    {
        top.setSize (80, 60);
        top.addAndMakeVisible (view);
        view.setBounds ({ p.position.x, p.position.y, p.size.x, p.size.y });
        view.key[0] = p.alpha;
        view.name = p.name;
    }

    juce::Image paintAt (float scale) { return top.createComponentSnapshot (top.getLocalBounds(), true, scale); }
};

TEST (DeviceLayer, AShelvedLayerThatWentIsTakenAgainOnlyWhereItsPixelsAreTheSame)
{
    struct Case
    {
        const char* change;
        Placement placement;
        bool taken;
    };
    const Placement same;
    const Case cases[] = {
        { "nothing", same, true },
        { "the scale", { same.position, same.size, 1.5f, same.alpha, same.name }, false },
        { "the size", { same.position, { 41, 30 }, same.scale, same.alpha, same.name }, false },
        { "the place on the window", { { 11, 7 }, same.size, same.scale, same.alpha, same.name }, false },
        { "the key", { same.position, same.size, same.scale, 0.5f, same.name }, false },
        { "the name", { same.position, same.size, same.scale, same.alpha, "another disc" }, false },
    };
    for (const auto& c : cases)
    {
        ArtworkShelf::instance().clear();
        {
            // The inner scope destroys the window after its one render, which is what sends the
            // layer's image to the shelf.
            Window gone (same);
            gone.paintAt (same.scale);
            EXPECT_EQ (gone.view.layer.renders(), 1) << c.change;
        }
        EXPECT_EQ (ArtworkShelf::instance().size(), 1u) << "the layer waits on the shelf";

        Window again (c.placement);
        const auto reopened = again.paintAt (c.placement.scale);
        // Taking the image means no render and an empty shelf; refusing it means one render while
        // the old image stays, hence 0 and 0 against 1 and 1.
        EXPECT_EQ (again.view.layer.renders(), c.taken ? 0 : 1) << c.change;
        EXPECT_EQ (ArtworkShelf::instance().size(), c.taken ? 0u : 1u) << "taken, not shared: " << c.change;

        // With the shelf empty, the fresh window has to render for itself, so the comparison is
        // against newly painted pixels.
        ArtworkShelf::instance().clear();
        Window fresh (c.placement);
        EXPECT_EQ (test::countDifferentPixels (reopened, fresh.paintAt (c.placement.scale), 0), 0)
            << "a reopened layer shows what a fresh one paints: " << c.change;
    }
}

TEST (DeviceLayer, OnlyALayerGivenAShelfNameOrOneNeverPaintedLeavesNothing)
{
    {
        // Painted but given no shelf name, while the window below has a name but no image to
        // leave.
        Window plain (Placement {}, false);
        plain.paintAt (2.0f);
        Window neverPainted (Placement {});
    }
    EXPECT_EQ (ArtworkShelf::instance().size(), 0u);

    {
        Window forgotten (Placement {});
        forgotten.paintAt (2.0f);
        // Forgetting drops the image before the destructor runs, so nothing is left to hand over.
        forgotten.view.layer.forget();
    }
    EXPECT_EQ (ArtworkShelf::instance().size(), 0u) << "an image let go is not kept";
}

} // namespace
} // namespace tovan
