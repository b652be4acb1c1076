#include "gui/onyx/ShadowCache.h"

#include "gui/ArtworkAhead.h"

#include "gui/compat/ImageBlit.h"
#include "gui/compat/Pixels.h"

#include <cmath>
#include <vector>

namespace tovan::onyx
{
namespace
{
/** JUCE's drop shadow runs 2 x radius passes of a [1 1 1] / 3 kernel (variance 2/3 each) per axis. */
double shadowVariance (int radius) { return 2.0 * radius * (2.0 / 3.0); }

constexpr int boxPasses = 3;

/** A box of 2 x half + 1 taps of weight 1 and one extra tap of weight `edge` (0..1) at each end: with
    the fractional ends its variance can take any value, not only the few an odd integer width gives. */
struct ExtendedBox
{
    int half = 0;
    double edge = 0.0;
    double norm = 1.0;
};

ExtendedBox boxForVariance (double variance)
{
    ExtendedBox box;
    box.half = static_cast<int> (std::floor ((std::sqrt (12.0 * variance + 1.0) - 1.0) / 2.0));
    const auto l = static_cast<double> (box.half);
    box.edge = (2.0 * l + 1.0) * (variance - l * (l + 1.0) / 3.0) / (2.0 * ((l + 1.0) * (l + 1.0) - variance));
    box.norm = 1.0 / (2.0 * l + 1.0 + 2.0 * box.edge);
    return box;
}

/** A line of samples with `pad` zeros before and after it, and `lanes` independent lines side by
    side in every position: one image row (lanes 1), or a strip of image columns run along together. */
class PaddedLines
{
public:
    PaddedLines (int lengthToUse, int lanesToUse, int padToUse)
        : length (lengthToUse)
        , lanes (lanesToUse)
        , pad (padToUse)
        , samples (static_cast<size_t> ((length + 2 * pad) * lanes), 0.0f)
        , output (static_cast<size_t> (length * lanes))
        , sums (static_cast<size_t> (lanes))
    {
    }

    float& at (int position, int lane) noexcept { return samples[index (position, lane)]; }

    /** One extended-box pass along the lines, in place (the padding stays zero). */
    void blur (const ExtendedBox& box)
    {
        const int half = box.half;
        const auto edge = static_cast<float> (box.edge);
        const auto norm = static_cast<float> (box.norm);
        std::fill (sums.begin(), sums.end(), 0.0f);
        for (int j = -half; j <= half; ++j)
            for (int lane = 0; lane < lanes; ++lane)
                sums[static_cast<size_t> (lane)] += at (j, lane);

        for (int i = 0; i < length; ++i)
        {
            const auto* before = &at (i - half - 1, 0);
            const auto* leaving = &at (i - half, 0);
            const auto* entering = &at (i + half + 1, 0);
            auto* out = output.data() + static_cast<size_t> (i * lanes);
            for (int lane = 0; lane < lanes; ++lane)
            {
                auto& sum = sums[static_cast<size_t> (lane)];
                out[lane] = norm * (sum + edge * (before[lane] + entering[lane]));
                sum += entering[lane] - leaving[lane];
            }
        }
        std::copy (output.begin(), output.end(), samples.begin() + static_cast<std::ptrdiff_t> (pad * lanes));
    }

private:
    size_t index (int position, int lane) const noexcept
    {
        return static_cast<size_t> ((position + pad) * lanes + lane);
    }

    int length, lanes, pad;
    std::vector<float> samples, output, sums;
};

juce::uint8 toLevel (float value) noexcept
{
    return static_cast<juce::uint8> (juce::jlimit (0, 255, static_cast<int> (value + 0.5f)));
}

/** The empty image renderShadowInto draws a shadow of this path into. */
juce::Point<int> shadowImageSize (juce::Rectangle<float> bounds, int radius, juce::Point<int> offset)
{
    const int pad = radius + 2;
    const int width =
        static_cast<int> (std::ceil (bounds.getWidth() + 2.0f * static_cast<float> (pad))) + std::abs (offset.x) + 2;
    const int height =
        static_cast<int> (std::ceil (bounds.getHeight() + 2.0f * static_cast<float> (pad))) + std::abs (offset.y) + 2;
    return { std::max (width, 1), std::max (height, 1) };
}

juce::Image emptyShadowImage (juce::Rectangle<float> bounds, int radius, juce::Point<int> offset)
{
    const auto size = shadowImageSize (bounds, radius, offset);
    return { juce::Image::ARGB, size.x, size.y, true };
}

/** Draws the shadow into an image from emptyShadowImage; touches nothing shared, so any thread may. */
juce::Image renderShadowInto (juce::Image image, const juce::Path& path, juce::Rectangle<float> bounds,
                              juce::Point<float> fraction, juce::Colour colour, int radius, juce::Point<int> offset,
                              juce::Point<int> origin)
{
    auto placed = path;
    placed.applyTransform (
        juce::AffineTransform::translation (static_cast<float> (origin.x) + fraction.x - bounds.getX(),
                                            static_cast<float> (origin.y) + fraction.y - bounds.getY()));
    {
        juce::Graphics g (image);
        drawDropShadow (g, placed, colour, radius, offset);
    }
    return image;
}
} // namespace

void blurShadowMask (juce::Image& mask, int radius)
{
    if (radius <= 0 || !mask.isValid())
        return;

    // Rows first, then strips of columns run side by side, so that only a line or a strip of
    // samples is held in float at a time (large fresh buffers cost more in page faults than the
    // blur itself).
    constexpr int stripWidth = 16;
    const juce::Image::BitmapData data (mask, juce::Image::BitmapData::readWrite);
    const auto box = boxForVariance (shadowVariance (radius) / boxPasses);
    const int pad = box.half + 1;

    PaddedLines row (data.width, 1, pad);
    for (int y = 0; y < data.height; ++y)
    {
        for (int x = 0; x < data.width; ++x)
            row.at (x, 0) = *data.getPixelPointer (x, y);
        for (int pass = 0; pass < boxPasses; ++pass)
            row.blur (box);
        for (int x = 0; x < data.width; ++x)
            *data.getPixelPointer (x, y) = toLevel (row.at (x, 0));
    }

    for (int x0 = 0; x0 < data.width; x0 += stripWidth)
    {
        const int lanes = std::min (stripWidth, data.width - x0);
        PaddedLines strip (data.height, lanes, pad);
        for (int y = 0; y < data.height; ++y)
            for (int lane = 0; lane < lanes; ++lane)
                strip.at (y, lane) = *data.getPixelPointer (x0 + lane, y);
        for (int pass = 0; pass < boxPasses; ++pass)
            strip.blur (box);
        for (int y = 0; y < data.height; ++y)
            for (int lane = 0; lane < lanes; ++lane)
                *data.getPixelPointer (x0 + lane, y) = toLevel (strip.at (y, lane));
    }
}

juce::Rectangle<int> dropShadowArea (const juce::Path& path, int radius, juce::Point<int> offset,
                                     juce::Rectangle<int> clip)
{
    const auto margin = std::max (radius, 0) + 1;
    return (path.getBounds().getSmallestIntegerContainer() + offset)
        .expanded (margin)
        .getIntersection (clip.expanded (margin));
}

juce::Image dropShadowMask (const juce::Path& path, int radius, juce::Point<int> offset, juce::Rectangle<int> area)
{
    juce::Image mask (juce::Image::SingleChannel, std::max (area.getWidth(), 1), std::max (area.getHeight(), 1), true);
    {
        juce::Graphics g (mask);
        g.setColour (juce::Colours::white);
        g.fillPath (path, juce::AffineTransform::translation (static_cast<float> (offset.x - area.getX()),
                                                              static_cast<float> (offset.y - area.getY())));
    }
    blurShadowMask (mask, radius);
    return mask;
}

void drawDropShadow (juce::Graphics& g, const juce::Path& path, juce::Colour colour, int radius,
                     juce::Point<int> offset)
{
    const auto area = dropShadowArea (path, radius, offset, g.getClipBounds());
    if (area.getWidth() <= 2 || area.getHeight() <= 2)
        return;

    g.setColour (colour);
    g.drawImageAt (dropShadowMask (path, radius, offset, area), area.getX(), area.getY(), true);
}

// ------------------------------------------------------------------------------------------------

ShadowCache* ShadowCache::current = nullptr;

ShadowCache& ShadowCache::instance()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (current == nullptr)
        current = new ShadowCache();
    return *current;
}

ShadowCache::~ShadowCache() { current = nullptr; }

const juce::Image& ShadowCache::find (const juce::String& key, const std::function<juce::Image()>& render)
{
    if (const auto found = images.find (key); found != images.end())
        return found->second;
    if (images.size() >= capacity)
        images.clear();
    // The first editor of a process may find its costliest shadows drawn ahead (shadowAhead).
    auto ahead = ArtworkAhead::take (shelfKey (key));
    return images.emplace (key, ahead.isValid() ? std::move (ahead) : render()).first->second;
}

juce::String ShadowCache::shelfKey (const juce::String& key) { return "shadow:" + key; }

float ShadowCache::quarterFraction (float coordinate)
{
    const auto fraction = coordinate - std::floor (coordinate);
    return compat::roundPixel (fraction * 4.0f) / 4.0f;
}

juce::String ShadowCache::keyFor (const char* name, juce::Rectangle<float> bounds, juce::Colour colour, int radius,
                                  juce::Point<int> offset)
{
    const auto quarters = [] (float value) { return juce::String (juce::roundToInt (4.0f * value)); };
    const auto fraction = [] (float value) { return juce::String (ShadowCache::quarterFraction (value), 2); };
    return juce::String (name) + ":" + quarters (bounds.getWidth()) + "x" + quarters (bounds.getHeight()) + ":" +
           fraction (bounds.getX()) + "," + fraction (bounds.getY()) + ":" + juce::String (colour.getARGB()) + ":" +
           juce::String (radius) + ":" + juce::String (offset.x) + "," + juce::String (offset.y);
}

namespace
{
/** Where a shadow of the cache goes and what it is kept under, before any image is looked for. */
struct ShadowPlace
{
    juce::Rectangle<float> bounds;
    juce::Point<float> fraction; ///< the path's sub-pixel position, in quarters
    juce::Point<int> origin;     ///< where the path's whole-pixel corner lies in the image
    juce::String key;
    juce::Point<int> topLeft; ///< where the image's top-left corner goes, in the path's coordinates
};

ShadowPlace placeShadow (const juce::Path& path, juce::Colour colour, int radius, juce::Point<int> offset,
                         const char* name)
{
    ShadowPlace place;
    place.bounds = path.getBounds();
    place.fraction = { ShadowCache::quarterFraction (place.bounds.getX()),
                       ShadowCache::quarterFraction (place.bounds.getY()) };
    const int pad = radius + 2;
    place.origin = { std::max (-offset.x, 0) + pad, std::max (-offset.y, 0) + pad };
    place.key = ShadowCache::keyFor (name, place.bounds, colour, radius, offset);
    place.topLeft = { static_cast<int> (std::floor (place.bounds.getX())) - place.origin.x,
                      static_cast<int> (std::floor (place.bounds.getY())) - place.origin.y };
    return place;
}

juce::Image renderShadowImage (const juce::Path& path, const ShadowPlace& place, juce::Colour colour, int radius,
                               juce::Point<int> offset)
{
    return renderShadowInto (emptyShadowImage (place.bounds, radius, offset), path, place.bounds, place.fraction,
                             colour, radius, offset, place.origin);
}

/** A shadow image of the cache, one pixel per logical unit, and where its top-left corner goes. */
struct PlacedShadow
{
    juce::Image image;
    juce::String key;
    juce::Point<int> topLeft;
};

PlacedShadow logicalShadow (const juce::Path& path, juce::Colour colour, int radius, juce::Point<int> offset,
                            const char* name)
{
    auto place = placeShadow (path, colour, radius, offset, name);
    const auto& image = ShadowCache::instance().find (
        place.key, [&] { return renderShadowImage (path, place, colour, radius, offset); });
    return { image, std::move (place.key), place.topLeft };
}

/** The logical shadow as a context of `scale` resamples it when its corner lands `fraction` of a
    device pixel into a pixel: drawn once into an image of device pixels, with the same transform. */
juce::Image emptyResampledShadow (juce::Point<int> logicalSize, float scale, juce::Point<float> fraction)
{
    return { juce::Image::ARGB, static_cast<int> (std::ceil (static_cast<float> (logicalSize.x) * scale + fraction.x)),
             static_cast<int> (std::ceil (static_cast<float> (logicalSize.y) * scale + fraction.y)), true };
}

/** Draws the resampled shadow into an image from emptyResampledShadow; any thread may. */
juce::Image resampleShadowInto (juce::Image image, const juce::Image& shadow, float scale, juce::Point<float> fraction)
{
    {
        juce::Graphics g (image);
        g.drawImageTransformed (shadow, juce::AffineTransform::scale (scale).translated (fraction), false);
    }
    return image;
}

juce::Image resampledShadow (const juce::Image& shadow, float scale, juce::Point<float> fraction)
{
    return resampleShadowInto (emptyResampledShadow ({ shadow.getWidth(), shadow.getHeight() }, scale, fraction),
                               shadow, scale, fraction);
}

/** Device positions are kept to a thousandth of a pixel in the key: finer differences are float
    noise of one position. */
constexpr float devicePositionStep = 1.0e-3f;

/** Where a shadow's image of device pixels goes: its whole device pixel (in the window's device
    pixels) and the fraction of a pixel its corner lands into it, with the key it is kept under. */
struct DevicePlace
{
    juce::Point<float> whole;
    juce::Point<float> fraction;
    juce::String key;
};

DevicePlace placeOnDevice (const ShadowPlace& place, float scale, juce::Point<float> gridOffset)
{
    const auto device = (place.topLeft.toFloat() + gridOffset) * scale;
    const auto snap = [] (float v) { return std::round (v / devicePositionStep) * devicePositionStep; };
    const juce::Point<float> snapped { snap (device.x), snap (device.y) };
    const juce::Point<float> whole { std::floor (snapped.x), std::floor (snapped.y) };
    const auto fraction = snapped - whole;
    return { whole, fraction,
             place.key + "@" + juce::String (scale, 4) + ":" + juce::String (fraction.x, 3) + "," +
                 juce::String (fraction.y, 3) };
}

constexpr float sameScale = 1.0e-4f;

/** Whether drawShadow on a grid keeps the shadow at device resolution for this context's scale. */
bool keptAtDeviceScale (float physical, float gridScale)
{
    return gridScale > 0.0f && std::abs (physical - gridScale) <= sameScale && std::abs (physical - 1.0f) > sameScale;
}
} // namespace

void drawShadow (juce::Graphics& g, const juce::Path& path, juce::Colour colour, int radius, juce::Point<int> offset,
                 const char* name)
{
    const auto placed = logicalShadow (path, colour, radius, offset, name);
    const juce::Graphics::ScopedSaveState saved (g);
    g.setOpacity (1.0f);
    compat::drawImageAt (g, placed.image, placed.topLeft.x, placed.topLeft.y);
}

void drawShadow (juce::Graphics& g, const DeviceGrid& grid, const juce::Path& path, juce::Colour colour, int radius,
                 juce::Point<int> offset, const char* name)
{
    if (!keptAtDeviceScale (compat::physicalScale (g), grid.scale))
    {
        drawShadow (g, path, colour, radius, offset, name);
        return;
    }

    // The logical shadow is wanted only to make the device one: one kept (or drawn ahead) serves alone.
    const auto place = placeShadow (path, colour, radius, offset, name);
    const auto onDevice = placeOnDevice (place, grid.scale, grid.offset);
    const auto& image = ShadowCache::instance().find (
        onDevice.key,
        [&]
        {
            const auto& logical = ShadowCache::instance().find (
                place.key, [&] { return renderShadowImage (path, place, colour, radius, offset); });
            return resampledShadow (logical, grid.scale, onDevice.fraction);
        });

    const juce::Graphics::ScopedSaveState saved (g);
    g.setOpacity (1.0f);
    drawImageOnGrid (g, grid, image, onDevice.whole / grid.scale - grid.offset, grid.scale);
}

AheadImage shadowAhead (const juce::Path& path, juce::Colour colour, int radius, juce::Point<int> offset,
                        const char* name, const DeviceGrid& grid)
{
    const auto place = placeShadow (path, colour, radius, offset, name);
    const auto blank = [bounds = place.bounds, radius, offset] { return emptyShadowImage (bounds, radius, offset); };
    if (!keptAtDeviceScale (grid.scale, grid.scale))
        return { ShadowCache::shelfKey (place.key), blank,
                 [path, place, colour, radius, offset] (juce::Image image, const std::atomic<bool>&)
                 {
                     return renderShadowInto (std::move (image), path, place.bounds, place.fraction, colour, radius,
                                              offset, place.origin);
                 } };

    // The device image alone: the paint then wants no logical one (see drawShadow above), which is
    // drawn on the way and let go.
    const auto onDevice = placeOnDevice (place, grid.scale, grid.offset);
    const auto deviceBlank = [size = shadowImageSize (place.bounds, radius, offset), scale = grid.scale,
                              fraction = onDevice.fraction] { return emptyResampledShadow (size, scale, fraction); };
    return { ShadowCache::shelfKey (onDevice.key), deviceBlank,
             [path, place, colour, radius, offset, scale = grid.scale,
              fraction = onDevice.fraction] (juce::Image image, const std::atomic<bool>&)
             {
                 const auto logical = renderShadowImage (path, place, colour, radius, offset);
                 return resampleShadowInto (std::move (image), logical, scale, fraction);
             } };
}

} // namespace tovan::onyx
