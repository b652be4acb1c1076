#include "gui/DevicePixels.h"

#include "gui/compat/Pixels.h"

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
} // namespace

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

    auto x = position.x, y = position.y;
    if (grid.scale > 0.0f)
    {
        x = (static_cast<float> (grid.deviceX (x)) + blitNudge) / grid.scale - grid.offset.x;
        y = (static_cast<float> (grid.deviceY (y)) + blitNudge) / grid.scale - grid.offset.y;
    }
    g.drawImageTransformed (image, juce::AffineTransform::scale (1.0f / imageScale).translated (x, y), false);
}

} // namespace tovan
