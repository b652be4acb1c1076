#pragma once

#include "gui/onyx/Palette.h"

#include <juce_graphics/juce_graphics.h>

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
    arguments give byte-identical images. Costly: meant to run once per cache miss, on the message
    thread. A scale that is not positive gives a transparent image. */
juce::Image renderPlate (juce::Point<int> size, float scale, Finish finish, int variant, juce::Point<float> glow,
                         float chamfer);

/** How many plates renderPlate has painted since the program started; tests count cache misses with it. */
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
};

juce::Image renderPlate (juce::Point<int> size, float scale, Finish finish, int variant, juce::Point<float> glow,
                         float chamfer, PlateShortcuts shortcuts);
/** The octagon of r with each corner cut at 45 degrees by c (c is not limited to r's size): the
    outline of a plate's body, its stone field and its shadows. */
juce::Path chamfered (juce::Rectangle<float> r, float c);

} // namespace detail

} // namespace tovan::onyx
