/*
 * Keeps one painting as an image in device pixels and copies it to the window until something it
 * depends on changes. draw calls prepare, which compares the current geometry and key with those
 * stored for the last image; on a difference it looks on the artwork shelf first and paints only
 * when nothing is found there. drawOnGrid then places the image by the imageCorner that prepare
 * stored, so prepare has to run before drawOnGrid or toImage. During a live resize draw bypasses
 * all of this and leaves the stored image alone.
 */
#include "gui/DeviceLayer.h"

#include "gui/ArtworkShelf.h"
#include "gui/TovanEditor.h"

#include <algorithm>
#include <cmath>

namespace tovan
{

// An image dropped by forget, or a layer without a shelf name, whose shelfKey stays empty, puts
// nothing on the shelf.
DeviceLayer::~DeviceLayer()
{
    // The next editor, most often this one opened again, paints the same layer.
    if (image.isValid() && shelfKey.isNotEmpty())
        ArtworkShelf::instance().put (shelfKey, image);
}

void DeviceLayer::keepOnShelf (std::function<juce::String()> name) { shelfName = std::move (name); }

juce::String DeviceLayer::shelfKeyFor (const DeviceGrid& grid, juce::Point<int> size, juce::Rectangle<float> area,
                                       const Key& key) const
{
    // The empty key means "not shelved" to both takeFromShelf and the destructor.
    if (shelfName == nullptr)
        return {};
    // Every number that moves a pixel, to more places than any layout or key changes by in practice.
    constexpr int places = 5;
    const auto number = [] (float v) { return juce::String (v, places); };
    auto text = shelfName();
    text << (format == juce::Image::RGB ? ":rgb@" : ":argb@") << number (grid.scale) << ":at " << number (grid.offset.x)
         << "," << number (grid.offset.y) << ":size " << size.x << "x" << size.y << ":area " << number (area.getX())
         << "," << number (area.getY()) << "," << number (area.getWidth()) << "," << number (area.getHeight())
         << ":key";
    for (const auto k : key)
        text << " " << number (k);
    return text;
}

bool DeviceLayer::takeFromShelf (juce::Point<int> imageSize)
{
    if (shelfKey.isEmpty())
        return false;
    auto kept = ArtworkShelf::instance().take (shelfKey, format, imageSize);
    if (!kept.isValid())
        return false;
    image = std::move (kept);
    return true;
}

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
        // Cuts direct painting off around the area, much as the image's edges would, but rounded
        // out to whole logical units.
        g.reduceClipRegion (area.getSmallestIntegerContainer());
        if (opacity >= 1.0f)
        {
            paint (g);
            return;
        }
        // The painting is faded as a whole, so shapes that overlap inside it do not show through
        // one another.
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
    // floor keeps the fraction in [0, 1) for negative origins too: -0.25 gives whole -1 and part
    // 0.75.
    const juce::Point<float> whole { std::floor (origin.x), std::floor (origin.y) };
    const auto part = origin - whole;
    // The fraction alone is compared with a tolerance, so float rounding in a move by whole pixels
    // does not cause a repaint.
    if (!image.isValid() || scale != grid.scale || fraction.getDistanceFrom (part) > 1.0e-3f || drawnSize != size ||
        drawnKey != key || drawnArea != area)
    {
        // These must be stored before painting, since toImage reads scale, fraction and
        // imageCorner.
        scale = grid.scale;
        fraction = part;
        drawnSize = size;
        drawnKey = key;
        drawnArea = area;
        // The device pixels the area touches, counted from the component's whole device origin.
        const auto left = static_cast<int> (std::floor (area.getX() * grid.scale + part.x));
        // With scale 1.5 and part 0.25, an area from 10 to 30 covers 15.25 to 45.25, so pixels 15
        // up to 46: 31 in all.
        const auto top = static_cast<int> (std::floor (area.getY() * grid.scale + part.y));
        const auto right = static_cast<int> (std::ceil (area.getRight() * grid.scale + part.x));
        const auto bottom = static_cast<int> (std::ceil (area.getBottom() * grid.scale + part.y));
        imageCorner = { left, top };
        // An empty area still gets an image one pixel wide or high.
        const juce::Point<int> imageSize { std::max (1, right - left), std::max (1, bottom - top) };
        shelfKey = shelfKeyFor (grid, size, area, key);
        // A shelf hit skips the painting and is not counted in renderCount.
        if (takeFromShelf (imageSize))
            return image;
        image = juce::Image (format, imageSize.x, imageSize.y, true);
        juce::Graphics layer (image);
        layer.addTransform (toImage());
        paint (layer);
        ++renderCount;
    }
    return image;
}

juce::AffineTransform DeviceLayer::toImage() const noexcept
{
    // In the same example, local 10 becomes 15 + 0.25 - 15 = 0.25, inside the image's first pixel.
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
    // The position is the inverse of what drawImageOnGrid computes: scale 2, offset 10.25 and
    // corner 3 give 23 / 2 - 10.25 = 1.25, which maps back to device pixel 23. Passing the grid's
    // own scale as the image scale selects the unscaled copy there.
    drawImageOnGrid (g, grid, composed, (whole + imageCorner.toFloat()) / grid.scale - grid.offset, grid.scale);
}

} // namespace tovan
