#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <deque>

namespace tovan
{

/** Where costly cached artwork (plates, stone, the knobs' and the output strip's layers) waits after
    the component that drew it has gone, so that the next editor of the process, most often the same
    one opened again, takes it instead of drawing it again. A cache puts its image here when it is
    destroyed, under a key that names everything the image depends on, and looks here before it
    renders; an image taken leaves the shelf, so no picture is held twice.

    The shelf is bounded to about one editor's artwork: it keeps at most maxImages images and
    maxBytes of pixels, and lets the oldest go first. (An onyx editor leaves some 35 images, about
    18 MB at scale 2: its plates, the stone, the plot's grid, static and frame images, three small
    layers per knob; at 100 % also the plates' and the stone's stretches onto the window. The pixels
    are what bounds it in practice.) It is process-wide, created on first use and deleted at shutdown, which for a
    plug-in comes with its last instance.

    Message thread only, without locks. */
class ArtworkShelf : private juce::DeletedAtShutdown
{
public:
    static constexpr size_t maxImages = 48;
    static constexpr size_t maxBytes = size_t { 64 } << 20;

    static ArtworkShelf& instance();
    ~ArtworkShelf() override;

    /** Keeps an image under its key (an image kept under the same key before is let go). A null
        image, or one larger than the whole shelf, is not kept. */
    void put (const juce::String& key, const juce::Image& image);

    /** The image kept under key, which leaves the shelf; null when there is none. */
    juce::Image take (const juce::String& key);

    /** take, but null unless the image is of this format and size: the same key may have been left
        by an owner of another size. The image leaves the shelf either way. */
    juce::Image take (const juce::String& key, juce::Image::PixelFormat format, juce::Point<int> size);

    /** Whether an image is valid and of this format and size. */
    static bool isOf (const juce::Image& image, juce::Image::PixelFormat format, juce::Point<int> size);

    /** Whether an image is kept under key. */
    bool holds (const juce::String& key) const;

    size_t size() const noexcept { return items.size(); }
    size_t bytes() const noexcept { return heldBytes; }
    void clear();

    /** The pixel memory of an image, in bytes. */
    static size_t bytesOf (const juce::Image& image);

private:
    ArtworkShelf() = default;

    struct Item
    {
        juce::String key;
        juce::Image image;
    };
    std::deque<Item> items; // oldest first
    size_t heldBytes = 0;

    void remove (std::deque<Item>::iterator item);

    static ArtworkShelf* current;

    JUCE_DECLARE_NON_COPYABLE (ArtworkShelf)
};

} // namespace tovan
