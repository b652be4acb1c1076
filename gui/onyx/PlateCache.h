#pragma once

#include "gui/ArtworkAhead.h"
#include "gui/DevicePixels.h"
#include "gui/onyx/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <initializer_list>
#include <memory>
#include <vector>

namespace tovan::onyx
{

class PlateRender;

/** One cached plate image: a component that shows a plate holds one by value and calls paint from its
    own paint(). The plate is rendered again only when its size, finish, variant or device scale (by
    more than 0.01) changes, and never for a scale change while the editor is being resized live.

    A component that knows its plate before its first paint (from its layout) may call prepare: the
    plate is then rendered ahead (onyx::ImageRender, on the editor's artwork threads) while the
    editor is still being built and shown, and the paint that wants that very plate takes it instead
    of rendering it again. The worker draws only into the plate's own image; the cache adopts the
    result on the message thread, so it still holds at most one image. A render no longer wanted is
    cancelled, and the destructor cancels any render still under way and waits for its end, so no
    worker draws for a cache that is gone.

    A cache that goes leaves its plate on the artwork shelf (ArtworkShelf), and a cache that needs a
    plate looks there before it renders: an editor opened again shows its plates without drawing
    them. The first editor of a process may find its plates there too, drawn ahead (see ahead and
    ArtworkAhead); a plate still under way there is waited for rather than rendered a second time.

    Message thread only (the worker is the cache's own business). */
struct PlateCache
{
    juce::Image image;              ///< the rendered plate, with its 32 px shadow margin
    juce::Point<int> size;          ///< plate size in logical pixels it was rendered for
    float scale = 0.0f;             ///< device scale it was rendered at
    Finish finish = Finish::purple; ///< finish it was rendered with
    int variant = 0;                ///< texture variant it was rendered with

    PlateCache();
    ~PlateCache();
    PlateCache (const PlateCache&) = delete;
    PlateCache& operator= (const PlateCache&) = delete;

    /** Draws the plate for `area` (in the component's coordinates), rendering first when needed. Its
        shadow margin falls outside the area, and its pixels land on whole device pixels. The plate
        is drawn at full opacity whatever colour the context holds. An empty area draws nothing. */
    void paint (juce::Graphics& g, const juce::Component& component, juce::Rectangle<int> area, Finish wanted,
                int wantedVariant);

    /** Starts rendering ahead the plate that paint would render for `area` at the
        device scale the component is expected to be painted at (see expectedCacheScale). Does
        nothing when the image or the render already under way is that plate; a render under way
        for another plate is cancelled. An empty area starts nothing. */
    void prepare (const juce::Component& component, juce::Rectangle<int> area, Finish wanted, int wantedVariant);

    /** Whether a render started by prepare is still to be adopted by a paint. */
    bool isRendering() const noexcept { return pending != nullptr; }

    /** The plate that a paint at the device scale `physicalScale` would render, as an image to draw
        ahead of the editor (ArtworkAhead): under the key this cache looks for on the shelf. */
    static AheadImage ahead (juce::Point<int> size, float physicalScale, Finish finish, int variant);

    /** What the first paint of a plate whose area has its top-left at `topLeft` on the window (in
        the window's logical pixels) wants there: where the paint copies the plate's stretch onto the
        window (see stretchesExactlyOnDevice), that stretch alone, for which the plate is drawn and
        let go on the way; elsewhere the plate (ahead). */
    static AheadImage aheadOnWindow (juce::Point<int> size, float physicalScale, juce::Point<int> topLeft,
                                     Finish finish, int variant);

private:
    std::unique_ptr<PlateRender> pending;
    /** The plate as its stretch onto the window lays it, in the window's device pixels, where that
        is exact (see stretchOnDevice): a paint then copies it instead of stretching the plate. */
    juce::Image deviceImage;
    juce::String deviceKey;

    /** The device image's name on the artwork shelf, for a paint on this grid at this position. */
    juce::String deviceKeyFor (const DeviceGrid& grid, juce::Point<float> position) const;
    const juce::Image& deviceImageFor (const DeviceGrid& grid, juce::Point<float> position);
    /** Takes the wanted plate's stretch for this grid and position from the artwork shelf or a
        warm-up, when one is there (the plate itself is then not wanted). */
    bool takeDeviceImage (juce::Point<int> wantedSize, float wantedScale, Finish wanted, int wantedVariant,
                          const DeviceGrid& grid, juce::Point<float> position);

    bool adoptPending (juce::Point<int> wantedSize, float wantedScale, Finish wanted, int wantedVariant);
    /** Takes the plate from the artwork shelf, where a cache that went before may have left it. */
    bool takeFromShelf (juce::Point<int> wantedSize, float wantedScale, Finish wanted, int wantedVariant);
};

/** The device scale at which a component should render its cached images: the context's physical
    scale limited to [lo, hi]. While the enclosing TovanEditor is being resized live, the scale stored
    there before the drag (TovanEditor::lastCacheScale) is used instead, so images are only stretched;
    otherwise the chosen scale is stored there. A component outside an editor uses the limited scale. */
float cacheScale (juce::Graphics& g, const juce::Component& component, float lo, float hi);

/** cacheScale as it will most likely come out at the component's next paint, asked before any
    paint: the physical scale is estimated from the transforms above the component and the scale of
    its display (the primary one while it is not on the screen). Unlike cacheScale it stores nothing
    in the editor. */
float expectedCacheScale (const juce::Component& component, float lo, float hi);

/** Draws an image rendered at `scale` device pixels per logical pixel, with its top-left at `position`
    (component coordinates) snapped to whole device pixels of the window (see DeviceGrid). When the
    context's physical scale equals `scale`, the image is copied pixel for pixel. Like every JUCE image
    draw it takes the opacity of the context's current colour. */
void drawPixelExact (juce::Graphics& g, const juce::Component& component, const juce::Image& image,
                     juce::Point<float> position, float scale);

/** Layout helpers for rows and stacks of plates; widths, heights and gaps are in plate units (0.8
    logical pixels each). Plates stand 24 px above the area's bottom and are centred horizontally. */
namespace plates
{
/** Plates of the given widths side by side, in order from the left. */
std::vector<juce::Rectangle<int>> row (juce::Rectangle<int> area, std::initializer_list<float> widths, float height,
                                       float gap);

/** `count` plates of one size stacked from the bottom up (none for a count of 0 or less). */
std::vector<juce::Rectangle<int>> stack (juce::Rectangle<int> area, float width, int count, float height, float gap);

/** Adds the plate's area without its chamfered corners (two overlapping rectangles) to the list. */
void addOpaque (juce::RectangleList<int>& list, juce::Rectangle<int> plate);
} // namespace plates

} // namespace tovan::onyx
