#include "gui/DeviceLayer.h"

#include "gui/TovanEditor.h"

#include <cmath>

namespace tovan
{

void DeviceLayer::draw (juce::Graphics& g, const juce::Component& component, const DeviceGrid& grid, const Key& key,
                        const std::function<void (juce::Graphics&)>& paint)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (auto* editor = component.findParentComponentOfClass<TovanEditor>(); editor != nullptr && editor->liveResizing)
    {
        paint (g);
        return;
    }

    const juce::Point<int> size { component.getWidth(), component.getHeight() };
    // The layer holds the sub-pixel part of the component's device position, so that its pixels are
    // the very ones direct painting would make, and is copied at the whole part.
    const auto origin = grid.offset * grid.scale;
    const juce::Point<float> whole { std::floor (origin.x), std::floor (origin.y) };
    const auto part = origin - whole;
    if (!image.isValid() || scale != grid.scale || fraction.getDistanceFrom (part) > 1.0e-3f || drawnSize != size ||
        drawnKey != key)
    {
        scale = grid.scale;
        fraction = part;
        drawnSize = size;
        drawnKey = key;
        image = juce::Image (
            juce::Image::ARGB,
            std::max (1, static_cast<int> (std::ceil (static_cast<float> (size.x) * grid.scale + part.x))),
            std::max (1, static_cast<int> (std::ceil (static_cast<float> (size.y) * grid.scale + part.y))), true);
        juce::Graphics layer (image);
        layer.addTransform (juce::AffineTransform::scale (grid.scale).translated (part));
        paint (layer);
        ++renderCount;
    }

    // Images take the alpha of the current colour: whatever was drawn before must not fade it.
    const juce::Graphics::ScopedSaveState opaque (g);
    g.setOpacity (1.0f);
    drawImageOnGrid (g, grid, image, whole / grid.scale - grid.offset, grid.scale);
}

} // namespace tovan
