#include "gui/DeviceLayer.h"

#include "gui/TovanEditor.h"

#include <algorithm>
#include <cmath>

namespace tovan
{

void DeviceLayer::draw (juce::Graphics& g, const juce::Component& component, const DeviceGrid& grid, const Key& key,
                        const std::function<void (juce::Graphics&)>& paint)
{
    draw (g, component, grid, key, component.getLocalBounds().toFloat(), paint);
}

void DeviceLayer::draw (juce::Graphics& g, const juce::Component& component, const DeviceGrid& grid, const Key& key,
                        juce::Rectangle<float> area, const std::function<void (juce::Graphics&)>& paint, float opacity)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (auto* editor = component.findParentComponentOfClass<TovanEditor>(); editor != nullptr && editor->liveResizing)
    {
        const juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (area.getSmallestIntegerContainer());
        if (opacity >= 1.0f)
        {
            paint (g);
            return;
        }
        g.beginTransparencyLayer (opacity);
        paint (g);
        g.endTransparencyLayer();
        return;
    }

    prepare (component, grid, key, area, paint);
    drawOnGrid (g, grid, image, opacity);
}

const juce::Image& DeviceLayer::prepare (const juce::Component& component, const DeviceGrid& grid, const Key& key,
                                         juce::Rectangle<float> area,
                                         const std::function<void (juce::Graphics&)>& paint)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const juce::Point<int> size { component.getWidth(), component.getHeight() };
    // The layer holds the sub-pixel part of the component's device position, so that its pixels are
    // the very ones direct painting would make, and is copied at the whole part.
    const auto origin = grid.offset * grid.scale;
    const juce::Point<float> whole { std::floor (origin.x), std::floor (origin.y) };
    const auto part = origin - whole;
    if (!image.isValid() || scale != grid.scale || fraction.getDistanceFrom (part) > 1.0e-3f || drawnSize != size ||
        drawnKey != key || drawnArea != area)
    {
        scale = grid.scale;
        fraction = part;
        drawnSize = size;
        drawnKey = key;
        drawnArea = area;
        // The device pixels the area touches, counted from the component's whole device origin.
        const auto left = static_cast<int> (std::floor (area.getX() * grid.scale + part.x));
        const auto top = static_cast<int> (std::floor (area.getY() * grid.scale + part.y));
        const auto right = static_cast<int> (std::ceil (area.getRight() * grid.scale + part.x));
        const auto bottom = static_cast<int> (std::ceil (area.getBottom() * grid.scale + part.y));
        imageCorner = { left, top };
        image = juce::Image (format, std::max (1, right - left), std::max (1, bottom - top), true);
        juce::Graphics layer (image);
        layer.addTransform (toImage());
        paint (layer);
        ++renderCount;
    }
    return image;
}

juce::AffineTransform DeviceLayer::toImage() const noexcept
{
    return juce::AffineTransform::scale (scale).translated (fraction - imageCorner.toFloat());
}

void DeviceLayer::drawOnGrid (juce::Graphics& g, const DeviceGrid& grid, const juce::Image& composed,
                              float opacity) const
{
    const auto origin = grid.offset * grid.scale;
    const juce::Point<float> whole { std::floor (origin.x), std::floor (origin.y) };
    // Images take the alpha of the current colour: whatever was drawn before must not fade it.
    const juce::Graphics::ScopedSaveState opaque (g);
    g.setOpacity (std::clamp (opacity, 0.0f, 1.0f));
    drawImageOnGrid (g, grid, composed, (whole + imageCorner.toFloat()) / grid.scale - grid.offset, grid.scale);
}

} // namespace tovan
