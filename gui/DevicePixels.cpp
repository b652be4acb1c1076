#include "gui/DevicePixels.h"

#include "gui/LargeImage.h"
#include "gui/compat/ImageBlit.h"
#include "gui/compat/Pixels.h"

#include <cmath>

namespace tovan
{
namespace
{
/** JUCE copies an image pixel for pixel only when the device translation's fraction lies in
    [0, 1/8) of a pixel; a snapped position computed in float can land a hair below a whole pixel
    and would then be resampled. A thirty-second of a device pixel keeps it on the copying side. */
constexpr float blitNudge = 1.0f / 32.0f;

float snapped (float value, float offset, float scale) noexcept
{
    if (scale <= 0.0f)
        return value;
    return compat::roundPixel ((value + offset) * scale) / scale - offset;
}

int toDevice (float value, float offset, float scale) noexcept
{
    return compat::roundPixelToInt (static_cast<double> ((value + offset) * scale));
}

float fromDevice (float device, float offset, float scale) noexcept
{
    return scale > 0.0f ? device / scale - offset : device;
}

/** The device pixels a local rectangle touches, with one more on every side for rounding. */
juce::Rectangle<int> deviceArea (const DeviceGrid& grid, juce::Rectangle<int> local) noexcept
{
    const auto r = local.toFloat();
    const auto left = static_cast<int> (std::floor ((r.getX() + grid.offset.x) * grid.scale)) - 1;
    const auto top = static_cast<int> (std::floor ((r.getY() + grid.offset.y) * grid.scale)) - 1;
    const auto right = static_cast<int> (std::ceil ((r.getRight() + grid.offset.x) * grid.scale)) + 1;
    const auto bottom = static_cast<int> (std::ceil ((r.getBottom() + grid.offset.y) * grid.scale)) + 1;
    return juce::Rectangle<int>::leftTopRightBottom (left, top, right, bottom);
}
/** JUCE clips an image drawn under a list of rectangles by building an edge table over the whole
    drawn area and cutting every gap between the rectangles out of it, row by row: under a ragged
    repaint (moving traces, a turning knob elsewhere) that costs more than the copy. An image taller
    than this many device rows is therefore copied in bands, each clipped to its own rows, where the
    gaps are few and short. */
constexpr int bandDeviceRows = 32;

/** Logical rows per band, or 0 when the grid's logical rows do not fall on whole device rows (a
    fractional scale or position), where bands could not meet without a seam. */
int logicalRowsPerBand (const DeviceGrid& grid) noexcept
{
    constexpr float tolerance = 1.0e-3f;
    const auto whole = std::round (grid.scale);
    const auto onWholeRows = [&] (float v)
    { return std::abs (v * grid.scale - std::round (v * grid.scale)) < tolerance; };
    if (whole < 1.0f || std::abs (grid.scale - whole) > tolerance || !onWholeRows (grid.offset.x) ||
        !onWholeRows (grid.offset.y))
        return 0;
    return std::max (1, bandDeviceRows / static_cast<int> (whole));
}

/** Copies the part of an image at the device scale that lies under the clip. */
void copyUnderClip (juce::Graphics& g, const DeviceGrid& grid, const juce::Image& image, juce::Point<int> corner,
                    float imageScale)
{
    const auto part = image.getBounds().getIntersection (deviceArea (grid, g.getClipBounds()) - corner);
    if (part.isEmpty())
        return;
    const auto x = (static_cast<float> (corner.x + part.getX()) + blitNudge) / grid.scale - grid.offset.x;
    const auto y = (static_cast<float> (corner.y + part.getY()) + blitNudge) / grid.scale - grid.offset.y;
    const auto drawn = part == image.getBounds() ? image : image.getClippedImage (part);
    g.drawImageTransformed (drawn, juce::AffineTransform::scale (1.0f / imageScale).translated (x, y), false);
}
} // namespace

bool clipReaches (juce::Graphics& g, juce::Rectangle<int> area)
{
    if (!g.clipRegionIntersects (area))
        return false;
    const juce::Graphics::ScopedSaveState saved (g);
    return g.reduceClipRegion (area);
}

DeviceGrid DeviceGrid::of (juce::Graphics& g, const juce::Component& component)
{
    return { compat::physicalScale (g), deviceOffset (component) };
}

DeviceGrid DeviceGrid::of (juce::Graphics& g) { return { compat::physicalScale (g), {} }; }

DeviceGrid DeviceGrid::withMinimumScale (float minimum) const noexcept { return { std::max (scale, minimum), offset }; }

float DeviceGrid::snapX (float x) const noexcept { return snapped (x, offset.x, scale); }
float DeviceGrid::snapY (float y) const noexcept { return snapped (y, offset.y, scale); }
juce::Point<float> DeviceGrid::snap (juce::Point<float> p) const noexcept { return { snapX (p.x), snapY (p.y) }; }

juce::Rectangle<float> DeviceGrid::snap (juce::Rectangle<float> r) const noexcept
{
    return juce::Rectangle<float>::leftTopRightBottom (snapX (r.getX()), snapY (r.getY()), snapX (r.getRight()),
                                                       snapY (r.getBottom()));
}

float DeviceGrid::snapLength (float length) const noexcept
{
    if (scale <= 0.0f)
        return length;
    return std::max (compat::roundPixel (length * scale), 1.0f) / scale;
}

int DeviceGrid::deviceX (float x) const noexcept { return toDevice (x, offset.x, scale); }
int DeviceGrid::deviceY (float y) const noexcept { return toDevice (y, offset.y, scale); }
float DeviceGrid::localX (float deviceColumn) const noexcept { return fromDevice (deviceColumn, offset.x, scale); }
float DeviceGrid::localY (float deviceRow) const noexcept { return fromDevice (deviceRow, offset.y, scale); }

juce::Point<float> deviceOffset (const juce::Component& component)
{
    const auto* top = component.getTopLevelComponent();
    if (top == nullptr || top == &component)
        return {};
    // The top level's origin seen from the component, through every transform on the way.
    return -component.getLocalPoint (top, juce::Point<float>());
}

void drawImageOnGrid (juce::Graphics& g, const DeviceGrid& grid, const juce::Image& image, juce::Point<float> position,
                      float imageScale)
{
    if (!image.isValid() || imageScale <= 0.0f)
        return;

    if (grid.scale <= 0.0f)
    {
        g.drawImageTransformed (image, juce::AffineTransform::scale (1.0f / imageScale).translated (position), false);
        return;
    }

    const juce::Point<int> corner { grid.deviceX (position.x), grid.deviceY (position.y) };
    const auto x = (static_cast<float> (corner.x) + blitNudge) / grid.scale - grid.offset.x;
    const auto y = (static_cast<float> (corner.y) + blitNudge) / grid.scale - grid.offset.y;
    const auto placed = juce::AffineTransform::scale (1.0f / imageScale).translated (x, y);
    if (imageScale != grid.scale)
    {
        // A cache at twice the context's scale (100 % beside 200 %) is halved by a loop of our own,
        // with JUCE's pixels; any other ratio goes through JUCE.
        compat::drawImageTransformed (g, image, placed);
        return;
    }

    // A pixel-for-pixel copy. Into JUCE's software renderer the pixels are written straight, under
    // the clip's own rectangles, with no edge table and no bands.
    if (compat::blitImage (g, image, placed))
        return;

    // Elsewhere only the part under the clip is handed on: JUCE prepares every image draw over the
    // whole image's area, which for a large cache under a small repaint costs more than the copy.
    const auto imageArea = juce::Rectangle<float> (
        fromDevice (static_cast<float> (corner.x), grid.offset.x, grid.scale),
        fromDevice (static_cast<float> (corner.y), grid.offset.y, grid.scale),
        static_cast<float> (image.getWidth()) / grid.scale, static_cast<float> (image.getHeight()) / grid.scale);
    const auto clip = g.getClipBounds().getIntersection (imageArea.getSmallestIntegerContainer());
    const auto rows = logicalRowsPerBand (grid);
    if (rows == 0 || clip.getHeight() <= 2 * rows)
    {
        copyUnderClip (g, grid, image, corner, imageScale);
        return;
    }
    for (auto top = clip.getY(); top < clip.getBottom(); top += rows)
    {
        const juce::Rectangle<int> band { clip.getX(), top, clip.getWidth(), std::min (rows, clip.getBottom() - top) };
        if (!g.clipRegionIntersects (band))
            continue;
        const juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (band);
        copyUnderClip (g, grid, image, corner, imageScale);
    }
}

bool stretchesExactlyOnDevice (const DeviceGrid& grid, float imageScale)
{
    // A third (or any step that is not a power of two) comes out rounded differently in the
    // window's transform than in the copy's, a level apart at the edges.
    const auto whole = [] (float v) { return v == std::round (v); };
    const auto steps = static_cast<int> (imageScale);
    return grid.scale == 1.0f && imageScale > 1.0f && whole (imageScale) && (steps & (steps - 1)) == 0 &&
           whole (grid.offset.x) && whole (grid.offset.y);
}

juce::Point<int> stretchedSize (juce::Point<int> imagePixels, const DeviceGrid& grid, float imageScale)
{
    // The stretch starts a nudge into its first pixel and so reaches into one more.
    const auto ratio = grid.scale / imageScale;
    return { static_cast<int> (std::ceil (static_cast<float> (imagePixels.x) * ratio)) + 1,
             static_cast<int> (std::ceil (static_cast<float> (imagePixels.y) * ratio)) + 1 };
}

juce::Image emptyStretch (juce::Point<int> size, bool opaque)
{
    return makeLargeImage (opaque ? juce::Image::RGB : juce::Image::ARGB, std::max (size.x, 1), std::max (size.y, 1));
}

juce::Image stretchOnDeviceInto (juce::Image device, const juce::Image& image, const DeviceGrid& grid,
                                 juce::Point<float> position, float imageScale, std::optional<juce::Colour> ground)
{
    const juce::Point<int> corner { grid.deviceX (position.x), grid.deviceY (position.y) };
    {
        juce::Graphics g (device);
        // The context maps the caller's coordinates as the window's does, less the corner's whole pixel.
        g.addTransform (juce::AffineTransform::translation (grid.offset)
                            .scaled (grid.scale)
                            .translated (static_cast<float> (-corner.x), static_cast<float> (-corner.y)));
        if (ground.has_value())
            g.fillAll (*ground);
        drawImageOnGrid (g, grid, image, position, imageScale);
    }
    return device;
}

juce::Image stretchOnDevice (const juce::Image& image, const DeviceGrid& grid, juce::Point<float> position,
                             float imageScale, juce::Point<int> size, std::optional<juce::Colour> ground)
{
    return stretchOnDeviceInto (emptyStretch (size, ground.has_value()), image, grid, position, imageScale, ground);
}

} // namespace tovan
