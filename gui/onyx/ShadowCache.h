#pragma once

#include "gui/ArtworkAhead.h"
#include "gui/DevicePixels.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <unordered_map>

namespace tovan::onyx
{

/** Draws the drop shadow of a path as `juce::DropShadow (colour, radius, offset).drawForPath` does:
    the same area, rendered at the context's logical resolution, with the same spread (JUCE's 2 x
    radius three-tap passes add up to a variance of 4 x radius / 3 square units) and the same
    compositing. The blur is three extended box passes per axis instead, whose cost per pixel does
    not depend on the radius. A radius of 0 or less casts a sharp shadow. Leaves the context's
    colour set to the shadow colour, as JUCE does. */
void drawDropShadow (juce::Graphics& g, const juce::Path& path, juce::Colour colour, int radius,
                     juce::Point<int> offset);

/** The two halves of drawDropShadow, for a caller that composites the shadow itself: the area the
    shadow covers in the path's coordinates (limited to `clip` plus the blur margin; too small to
    draw when 2 pixels wide or high or less), and the blurred single-channel mask over that area, one
    pixel per unit of the path's coordinates. */
juce::Rectangle<int> dropShadowArea (const juce::Path& path, int radius, juce::Point<int> offset,
                                     juce::Rectangle<int> clip);
juce::Image dropShadowMask (const juce::Path& path, int radius, juce::Point<int> offset, juce::Rectangle<int> area);

/** Blurs a single-channel shadow mask in place with the spread of a JUCE drop shadow of the given
    radius; pixels beyond the image count as empty. */
void blurShadowMask (juce::Image& mask, int radius);

/** Draws the drop shadow of a path as drawDropShadow would, from the shared shadow cache: one image
    per shape family `name` ("glass", "knob", "key"), size in quarter pixels, sub-pixel position in
    quarters, colour, radius and offset. The path itself is not part of the key: one name stands for
    one family of shapes whose geometry follows from its size. The image has one pixel per logical
    unit of the context and is drawn on whole logical units, at full opacity. Message thread only. */
void drawShadow (juce::Graphics& g, const juce::Path& path, juce::Colour colour, int radius, juce::Point<int> offset,
                 const char* name);

/** drawShadow for a painter that knows its device grid: where the context's physical scale is the
    grid's (and not 1), the shadow is kept as well in the form the context would resample it to,
    for the grid's scale and the sub-pixel position it lands on, and is then copied pixel for pixel
    instead of resampled on every draw. What reaches the window is the same to within a level of a
    channel. Elsewhere it is drawShadow. */
void drawShadow (juce::Graphics& g, const DeviceGrid& grid, const juce::Path& path, juce::Colour colour, int radius,
                 juce::Point<int> offset, const char* name);

/** The shadow drawShadow (on a grid) would keep for this path when painting with that grid, as an
    image to draw before any editor exists (ArtworkAhead): the logical one where the grid's scale is
    1, else the one of device pixels, which is then all the paint wants. ShadowCache::find takes it
    from the artwork shelf (or from the warm-up drawing it) instead of rendering. */
AheadImage shadowAhead (const juce::Path& path, juce::Colour colour, int radius, juce::Point<int> offset,
                        const char* name, const DeviceGrid& grid);

/** The process-wide store behind drawShadow: created on first use, deleted at shutdown, emptied as a
    whole when a miss finds it full. Message thread only, without locks. */
class ShadowCache : private juce::DeletedAtShutdown
{
public:
    /** A miss that finds this many entries empties the map before it stores its own. */
    static constexpr size_t capacity = 257;

    static ShadowCache& instance();
    ~ShadowCache() override;

    /** The image stored under key; on a miss, the one drawn ahead under shelfKey (key), or else
        rendered by `render`. */
    const juce::Image& find (const juce::String& key, const std::function<juce::Image()>& render);

    /** The name of a shadow's image on the artwork shelf, from its key. */
    static juce::String shelfKey (const juce::String& key);

    size_t size() const noexcept { return images.size(); }
    void clear() { images.clear(); }

    /** The key text of a shadow (see drawShadow). */
    static juce::String keyFor (const char* name, juce::Rectangle<float> bounds, juce::Colour colour, int radius,
                                juce::Point<int> offset);

    /** A fraction of a pixel rounded to the nearest quarter, half away from zero: 0 ... 1. */
    static float quarterFraction (float coordinate);

private:
    ShadowCache() = default;

    struct KeyHash
    {
        size_t operator() (const juce::String& key) const noexcept { return key.hash(); }
    };
    std::unordered_map<juce::String, juce::Image, KeyHash> images;

    static ShadowCache* current;

    JUCE_DECLARE_NON_COPYABLE (ShadowCache)
};

} // namespace tovan::onyx
