#pragma once

#include "gui/onyx/Palette.h"

#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <cstdint>

namespace tovan::onyx
{

/** Paints one complete onyx control plate into a new ARGB image: drop shadows, a bevelled body with
    chamfer facets, a procedural stone texture, sheen, glow, outline, highlight and four screws.

    `size` is the plate in logical pixels, `scale` the device pixels per logical pixel (2 to 4 from the
    plate cache), `glow` the centre of the top glow in logical pixels from the plate's top-left corner
    and `chamfer` the corner cut in plate units (0.8 logical pixels each). The image measures
    (size + 64) x scale device pixels: the plate sits in the middle with 32 logical pixels of shadow
    margin on every side. Every random choice comes from one stream seeded by the variant, so equal
    arguments give byte-identical images. Costly: meant to run once per cache miss. It touches nothing
    shared (no fonts, no shadow cache), so plates may be rendered on several threads at once. A scale
    that is not positive gives a transparent image. */
juce::Image renderPlate (juce::Point<int> size, float scale, Finish finish, int variant, juce::Point<float> glow,
                         float chamfer);

/** How many plates renderPlate has started since the program started, on any thread; tests count
    cache misses with it. */
int plateRenderCount() noexcept;

namespace detail
{
/** The plate's one random stream: a 32-bit linear congruential generator seeded by the variant. */
class PlateRandom
{
public:
    explicit PlateRandom (int variant) noexcept
        : state (seedBase + static_cast<std::uint32_t> (variant) * variantStride)
    {
    }

    /** The next draw, a float in [0, 1) with 24 bits. */
    float next() noexcept
    {
        state = state * multiplier + increment;
        return static_cast<float> (state >> 8) * (1.0f / 16777216.0f);
    }

private:
    static constexpr std::uint32_t seedBase = 1234567u;
    static constexpr std::uint32_t variantStride = 2654435761u;
    static constexpr std::uint32_t multiplier = 1664525u;
    static constexpr std::uint32_t increment = 1013904223u;

    std::uint32_t state;
};

/** Work-saving shortcuts that leave every pixel as it would be without them; tests switch them off to
    prove that. */
struct PlateShortcuts
{
    bool boundedBlobs = true;     ///< glow blobs fill only the square around their circle
    bool batchedDots = true;      ///< the dot grid is one path instead of one fill per dot
    bool uncoveredShadows = true; ///< shadows skip the pixels the opaque body paints over
    bool fringeStretch = true;    ///< the stretched texture only where the unscaled copy leaves a fringe
    bool visibleFlowRuns = true;  ///< flow lines leave out the runs that lie wholly beside the stone
    bool uncoveredBody = true;    ///< the body gradient skips the pixels the texture paints over
    bool visibleGradients = true; ///< gradient fills skip where they are transparent
    bool rowBoundFills = true;    ///< the texture's strokes and fills clip to the rows they cover
};

juce::Image renderPlate (juce::Point<int> size, float scale, Finish finish, int variant, juce::Point<float> glow,
                         float chamfer, PlateShortcuts shortcuts);

/** The cleared image a plate of this size and scale is painted into. */
juce::Image emptyPlate (juce::Point<int> size, float scale);

/** renderPlate into `plate`, an image from emptyPlate for the same size and scale, for a render on a
    worker thread: the image can be made where it will be freed, so that it comes from that thread's
    allocator. Gives up, returning a null image, once `cancelled` is set (looked at between layers, a
    few milliseconds apart). */
juce::Image renderPlate (juce::Image plate, juce::Point<int> size, float scale, Finish finish, int variant,
                         juce::Point<float> glow, float chamfer, const std::atomic<bool>& cancelled);
/** The octagon of r with each corner cut at 45 degrees by c (c is not limited to r's size): the
    outline of a plate's body, its stone field and its shadows. */
juce::Path chamfered (juce::Rectangle<float> r, float c);

} // namespace detail

} // namespace tovan::onyx
