#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace tovan
{

/** Where a component's painting lands on the device pixel grid of its window: the one rule every
    widget uses to put edges, bars and cached images on whole device pixels.

    A context that paints a component maps the component's local point p to the device pixel

        device (p) = scale * (p + offset)

    `scale` is the context's physical pixel scale: the display scale times every scale transform
    between the component and its window (the editor's scaled content carries one). `offset` is the
    window's origin seen from the component, negated: the top-level component's origin mapped into
    the component's own coordinates through every transform on the way, so it is in the component's
    logical pixels. Without transforms it is simply the component's position in its top-level
    component; inside a scaled parent it is that position divided by the scale. (Adding the top-level
    position unscaled, as a naive rule would, snaps onto a grid that is off by a fraction of a device
    pixel whenever a scale transform lies between the component and its window.)

    How to use it:
      - A component's paint(): `auto grid = DeviceGrid::of (g, *this);` then `grid.snapX (x)`,
        `grid.snap (rect)` etc. for positions that must meet the device grid, or
        `drawImageOnGrid` for an image rendered at a device scale.
      - A stateless painter that only receives a Graphics takes a DeviceGrid from its caller, or uses
        `DeviceGrid::of (g)` (offset zero), which is right only when the caller's origin lies on a
        whole device pixel.
      - Painters that need a lower bound on the scale (LCD segments, the pearl knob) apply
        `withMinimumScale`.

    Rounding is half away from zero (compat::roundPixel). A grid whose scale is 0 or less leaves
    every value unchanged. Message thread only, inside paint calls. */
struct DeviceGrid
{
    float scale = 1.0f;
    juce::Point<float> offset;

    /** The grid of a component painting into g: the context's physical scale and the component's
        offset in its top-level component. */
    static DeviceGrid of (juce::Graphics& g, const juce::Component& component);

    /** The grid of a context alone, with no offset (see the class comment). */
    static DeviceGrid of (juce::Graphics& g);

    /** The same grid with its scale raised to at least `minimum`. */
    DeviceGrid withMinimumScale (float minimum) const noexcept;

    /** A local coordinate moved onto the nearest device pixel boundary. */
    float snapX (float x) const noexcept;
    float snapY (float y) const noexcept;
    juce::Point<float> snap (juce::Point<float> p) const noexcept;

    /** A rectangle whose corners are snapped independently (its size may change by a device pixel). */
    juce::Rectangle<float> snap (juce::Rectangle<float> r) const noexcept;

    /** A length (a radius, a stroke width) rounded to whole device pixels, at least one. */
    float snapLength (float length) const noexcept;

    /** The device pixel column (row) whose left (top) boundary is nearest to a local coordinate. */
    int deviceX (float x) const noexcept;
    int deviceY (float y) const noexcept;

    /** The local coordinate of a device pixel boundary. */
    float localX (float deviceColumn) const noexcept;
    float localY (float deviceRow) const noexcept;
};

/** Whether the clip of `g` reaches into a rectangle (local coordinates), exactly: JUCE's own
    clipRegionIntersects compares only the clip's bounds once a scale lies between the component and
    its window, so a clip of two small rectangles seems to reach everything between them. */
bool clipReaches (juce::Graphics& g, juce::Rectangle<int> area);

/** The component's offset on the device grid (see DeviceGrid): zero for a component that is its own
    top level or has none. */
juce::Point<float> deviceOffset (const juce::Component& component);

/** Draws an image that was rendered at `imageScale` device pixels per logical pixel, scaled by
    1 / imageScale, with its top-left corner at `position` snapped to the grid. When the image scale
    equals the context's physical scale the image is copied pixel for pixel, never resampled. The
    alpha channel is not filled with the current brush, but, as for every JUCE image draw, the
    opacity of the current colour applies. */
void drawImageOnGrid (juce::Graphics& g, const DeviceGrid& grid, const juce::Image& image, juce::Point<float> position,
                      float imageScale);

/** Whether stretchOnDevice gives the very pixels drawImageOnGrid stretches onto the window, whatever
    rectangles the window's clip is made of: JUCE steps through the source image in 256ths of a
    pixel from the start of every run it draws, which lands the same from any run only in whole
    steps, from a grid on whole logical pixels at scale 1, of an image kept at 2 or 4 (a third
    of a step is rounded differently in the window's transform than in the copy's). */
bool stretchesExactlyOnDevice (const DeviceGrid& grid, float imageScale);

/** The image drawImageOnGrid would stretch onto a context of this grid at `position`, drawn once
    into an image of `size` device pixels whose top-left one is the device pixel of `position`:
    transparent where the stretch does not reach, or, with a ground colour, opaque with the ground
    under it. Drawn there with drawImageOnGrid at the grid's scale (a copy pixel for pixel), it lays
    the same pixels as the stretch itself where stretchesExactlyOnDevice holds: the stretch composited
    once onto nothing and then onto the window gives the window what JUCE's compositing of it gives
    (onto the ground where that is what lies under it). A large image is one of makeLargeImage. */
juce::Image stretchOnDevice (const juce::Image& image, const DeviceGrid& grid, juce::Point<float> position,
                             float imageScale, juce::Point<int> size, std::optional<juce::Colour> ground = {});

/** stretchOnDevice into an empty image made beforehand (see emptyStretch), for a caller that makes
    it on another thread than the one that draws; any thread may draw. */
juce::Image stretchOnDeviceInto (juce::Image device, const juce::Image& image, const DeviceGrid& grid,
                                 juce::Point<float> position, float imageScale,
                                 std::optional<juce::Colour> ground = {});
juce::Image emptyStretch (juce::Point<int> size, bool opaque);

/** The device pixels a stretch of an image of these pixels reaches from the device pixel of its
    position. */
juce::Point<int> stretchedSize (juce::Point<int> imagePixels, const DeviceGrid& grid, float imageScale);

} // namespace tovan
