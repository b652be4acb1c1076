#pragma once

#include <juce_graphics/juce_graphics.h>

namespace tovan
{

/** A cleared software image for large cached artwork (plates, stone, screen layers): drawn with
    JUCE's software renderer like any other, but on Linux its pixels lie in memory mapped for it
    alone and marked for huge pages. The first touch of fresh memory costs a page fault for every
    4 KB, which on some machines (virtual ones above all) adds tens of milliseconds to every
    megabyte-sized image an editor draws as it opens; in huge pages it is one fault per 2 MB. The
    memory goes back to the system when the image goes. Images smaller than largeImageBytes, and
    every image on other systems or where the mapping fails, are ordinary software images.

    Any thread may create, draw into and release such an image, as with JUCE's software images. */
juce::Image makeLargeImage (juce::Image::PixelFormat format, int width, int height);

/** From this many bytes of pixels on, makeLargeImage maps memory of its own. */
constexpr size_t largeImageBytes = size_t { 1 } << 20;

/** Whether an image's pixels lie in memory of its own (see makeLargeImage). */
bool isLargeImage (const juce::Image& image);

} // namespace tovan
