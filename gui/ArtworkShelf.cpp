/*
 * Holds finished images in a queue ordered by age, with a running byte total that has to match the
 * queue's contents. put adds at the back and drops from the front until both limits are met; take
 * hands an image out and removes its entry. Single removals go through remove, which keeps the
 * total in step, and clear resets both together.
 */
#include "gui/ArtworkShelf.h"

#include <algorithm>

namespace tovan
{

ArtworkShelf* ArtworkShelf::current = nullptr;

ArtworkShelf& ArtworkShelf::instance()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (current == nullptr)
        current = new ArtworkShelf();
    return *current;
}

// Clearing the pointer lets a later instance() build a new shelf instead of returning the deleted
// one.
ArtworkShelf::~ArtworkShelf() { current = nullptr; }

size_t ArtworkShelf::bytesOf (const juce::Image& image)
{
    if (!image.isValid())
        return 0;
    // A 1364 x 376 RGB image counts as 1364 * 376 * 3 = 1,538,592 bytes.
    const auto pixelBytes = image.isARGB() ? 4 : image.isRGB() ? 3 : 1;
    return static_cast<size_t> (image.getWidth()) * static_cast<size_t> (image.getHeight()) *
           static_cast<size_t> (pixelBytes);
}

void ArtworkShelf::remove (std::deque<Item>::iterator item)
{
    // Subtracted before the erase, which destroys the image that the size is read from.
    heldBytes -= bytesOf (item->image);
    items.erase (item);
}

void ArtworkShelf::put (const juce::String& key, const juce::Image& image)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto size = bytesOf (image);
    if (size == 0 || size > maxBytes)
        return;

    const auto sameKey = [&key] (const Item& item) { return item.key == key; };
    // The old entry goes before the limits are tested, so its bytes do not push out other images.
    if (const auto old = std::find_if (items.begin(), items.end(), sameKey); old != items.end())
        remove (old);
    // With 60 MiB held and 10 MiB coming in, the oldest go until at most 54 MiB remain. An empty
    // queue always has room, since size was checked against maxBytes above.
    while (!items.empty() && (items.size() >= maxImages || heldBytes + size > maxBytes))
        remove (items.begin());

    items.push_back ({ key, image });
    heldBytes += size;
}

juce::Image ArtworkShelf::take (const juce::String& key, juce::Image::PixelFormat format, juce::Point<int> size)
{
    auto image = take (key);
    return isOf (image, format, size) ? image : juce::Image();
}

bool ArtworkShelf::isOf (const juce::Image& image, juce::Image::PixelFormat format, juce::Point<int> size)
{
    return image.isValid() && image.getFormat() == format && image.getWidth() == size.x && image.getHeight() == size.y;
}

juce::Image ArtworkShelf::take (const juce::String& key)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto found = std::find_if (items.begin(), items.end(), [&key] (const Item& item) { return item.key == key; });
    if (found == items.end())
        return {};
    // Copied first because remove destroys the entry; the copy keeps the pixels alive.
    auto image = found->image;
    remove (found);
    return image;
}

bool ArtworkShelf::holds (const juce::String& key) const
{
    JUCE_ASSERT_MESSAGE_THREAD
    return std::any_of (items.begin(), items.end(), [&key] (const Item& item) { return item.key == key; });
}

void ArtworkShelf::clear()
{
    items.clear();
    heldBytes = 0;
}

} // namespace tovan
