#pragma once

#include "gui/DevicePixels.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

namespace tovan
{

/** An image of the part of a component's painting that does not change from frame to frame, drawn
    at the device scale and sub-pixel position the component has on its window, so that it is
    copied pixel for pixel instead of painted again. It is drawn again when the scale, the sub-pixel
    position, the component's size or the caller's key (what else the painting depends on) changes.
    The painting is done with the component's own device grid, so that what it snaps to device
    pixels lands as it would when painted directly; anything translucent in it is composited once
    onto the transparent image and then onto the window, which can differ from direct painting by
    one level of a channel. A layer whose painting covers every pixel of its area may be kept as an
    opaque RGB image, which JUCE copies onto the window without blending.

    A layer given a shelf name outlives its owner: when it goes, its image waits on the artwork shelf
    (ArtworkShelf) under a key naming the layer, its geometry on the window and its key, and a layer
    about to paint that very image takes it from there instead, so that an editor opened again paints
    none of its layers. Message thread only, inside paint calls (the destructor too). */
class DeviceLayer
{
public:
    using Key = std::array<float, 4>;

    /** ARGB (translucent painting) or RGB (painting that covers its whole area). */
    explicit DeviceLayer (juce::Image::PixelFormat pixelFormat = juce::Image::ARGB) noexcept
        : format (pixelFormat)
    {
    }

    /** Leaves a shelved layer's image on the artwork shelf. */
    ~DeviceLayer();

    DeviceLayer (const DeviceLayer&) = delete;
    DeviceLayer& operator= (const DeviceLayer&) = delete;

    /** Lets the image outlive the layer on the artwork shelf (see the class comment). `name` is asked
        only when the layer is about to paint: it must tell apart everything the painting depends on
        besides the layer's format, the device scale, the component's place on its window, its size,
        the area and the key, which the shelf key names anyway. A painting that depends on nothing
        else (the same pixels wherever the geometry is the same) has a fixed name. */
    void keepOnShelf (std::function<juce::String()> name);

    /** Draws the layer at the component's origin, painting it first with `paint` (in the
        component's coordinates) when needed. While the editor around the component is resized
        live, when every scale is a passing one, `paint` draws straight into `g` instead. */
    void draw (juce::Graphics& g, const juce::Component& component, const DeviceGrid& grid, const Key& key,
               const std::function<void (juce::Graphics&)>& paint);

    /** The same for a layer that paints only inside `area` (in the component's coordinates): the
        image covers the device pixels the area touches, so that it is smaller to keep, to clear and
        to copy. What `paint` draws outside the area is cut off. An opacity below 1 lays the layer
        over what is there as a transparency layer of that opacity would. */
    void draw (juce::Graphics& g, const juce::Component& component, const DeviceGrid& grid, const Key& key,
               juce::Rectangle<float> area, const std::function<void (juce::Graphics&)>& paint, float opacity = 1.0f);

    /** Paints the image again when needed, as draw does, and returns it without drawing it: a caller
        may compose more onto a copy and draw that with drawOnGrid. Not while the editor is resized
        live (see draw). */
    const juce::Image& prepare (const juce::Component& component, const DeviceGrid& grid, const Key& key,
                                juce::Rectangle<float> area, const std::function<void (juce::Graphics&)>& paint);

    /** From the component's coordinates to the prepared image's pixels. */
    juce::AffineTransform toImage() const noexcept;

    /** The prepared image's top-left device pixel, counted from the component's whole device origin. */
    juce::Point<int> corner() const noexcept { return imageCorner; }

    /** Draws an image of the prepared image's size in its place, at the opacity given. */
    void drawOnGrid (juce::Graphics& g, const DeviceGrid& grid, const juce::Image& composed,
                     float opacity = 1.0f) const;

    /** Lets the image go, so that the next draw paints it again (a layout that changed). */
    void forget() noexcept { image = {}; }

    /** How many times the image was painted. */
    int renders() const noexcept { return renderCount; }

private:
    juce::Image::PixelFormat format;
    std::function<juce::String()> shelfName;
    juce::String shelfKey; // what the image is kept under on the shelf, when it is shelved
    juce::Image image;
    float scale = 0.0f;
    juce::Point<float> fraction;
    juce::Point<int> drawnSize;
    juce::Rectangle<float> drawnArea;
    juce::Point<int> imageCorner; // the image's top-left device pixel from the component's whole origin
    Key drawnKey {};
    int renderCount = 0;

    /** The shelf key of the layer as it is about to be painted (empty when it is not shelved). */
    juce::String shelfKeyFor (const DeviceGrid& grid, juce::Point<int> size, juce::Rectangle<float> area,
                              const Key& key) const;
    /** Takes the image from the shelf when it is kept there at the right size. */
    bool takeFromShelf (juce::Point<int> imageSize);
};

} // namespace tovan
