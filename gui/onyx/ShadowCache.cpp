#include "gui/onyx/ShadowCache.h"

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

juce::Image renderShadowImage (const juce::Path& path, juce::Rectangle<float> bounds, juce::Point<float> fraction,
                               juce::Colour colour, int radius, juce::Point<int> offset, juce::Point<int> origin)
{
    const int pad = radius + 2;
    const int width =
        static_cast<int> (std::ceil (bounds.getWidth() + 2.0f * static_cast<float> (pad))) + std::abs (offset.x) + 2;
    const int height =
        static_cast<int> (std::ceil (bounds.getHeight() + 2.0f * static_cast<float> (pad))) + std::abs (offset.y) + 2;
    juce::Image image (juce::Image::ARGB, std::max (width, 1), std::max (height, 1), true);

    auto placed = path;
    placed.applyTransform (
        juce::AffineTransform::translation (static_cast<float> (origin.x) + fraction.x - bounds.getX(),
                                            static_cast<float> (origin.y) + fraction.y - bounds.getY()));
    juce::Graphics g (image);
    drawDropShadow (g, placed, colour, radius, offset);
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
    return images.emplace (key, render()).first->second;
}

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
    const auto bounds = path.getBounds();
    const juce::Point<float> fraction { ShadowCache::quarterFraction (bounds.getX()),
                                        ShadowCache::quarterFraction (bounds.getY()) };
    const int pad = radius + 2;
    const juce::Point<int> origin { std::max (-offset.x, 0) + pad, std::max (-offset.y, 0) + pad };

    auto key = ShadowCache::keyFor (name, bounds, colour, radius, offset);
    const auto& image = ShadowCache::instance().find (
        key, [&] { return renderShadowImage (path, bounds, fraction, colour, radius, offset, origin); });
    return { image,
             std::move (key),
             { static_cast<int> (std::floor (bounds.getX())) - origin.x,
               static_cast<int> (std::floor (bounds.getY())) - origin.y } };
}

/** The logical shadow as a context of `scale` resamples it when its corner lands `fraction` of a
    device pixel into a pixel: drawn once into an image of device pixels, with the same transform. */
juce::Image resampledShadow (const juce::Image& shadow, float scale, juce::Point<float> fraction)
{
    juce::Image image (
        juce::Image::ARGB, static_cast<int> (std::ceil (static_cast<float> (shadow.getWidth()) * scale + fraction.x)),
        static_cast<int> (std::ceil (static_cast<float> (shadow.getHeight()) * scale + fraction.y)), true);
    juce::Graphics g (image);
    g.drawImageTransformed (shadow, juce::AffineTransform::scale (scale).translated (fraction), false);
    return image;
}

/** Device positions are kept to a thousandth of a pixel in the key: finer differences are float
    noise of one position. */
constexpr float devicePositionStep = 1.0e-3f;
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
    constexpr float sameScale = 1.0e-4f;
    const auto physical = compat::physicalScale (g);
    if (grid.scale <= 0.0f || std::abs (physical - grid.scale) > sameScale || std::abs (physical - 1.0f) <= sameScale)
    {
        drawShadow (g, path, colour, radius, offset, name);
        return;
    }

    const auto placed = logicalShadow (path, colour, radius, offset, name);
    const auto device = (placed.topLeft.toFloat() + grid.offset) * grid.scale;
    const auto snap = [] (float v) { return std::round (v / devicePositionStep) * devicePositionStep; };
    const juce::Point<float> snapped { snap (device.x), snap (device.y) };
    const juce::Point<float> whole { std::floor (snapped.x), std::floor (snapped.y) };
    const auto fraction = snapped - whole;
    const auto key = placed.key + "@" + juce::String (grid.scale, 4) + ":" + juce::String (fraction.x, 3) + "," +
                     juce::String (fraction.y, 3);
    const auto& image =
        ShadowCache::instance().find (key, [&] { return resampledShadow (placed.image, grid.scale, fraction); });

    const juce::Graphics::ScopedSaveState saved (g);
    g.setOpacity (1.0f);
    drawImageOnGrid (g, grid, image, whole / grid.scale - grid.offset, grid.scale);
}

} // namespace tovan::onyx
