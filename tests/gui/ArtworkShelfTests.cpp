/*
 * Checks the store that holds finished images by key until someone takes them. The tests share the
 * one instance and follow its count and its bytes as images are put, replaced, taken and pushed
 * out. Both the count and the bytes are bounded, and the oldest images go first.
 */
#include "gui/ArtworkShelf.h"

#include <gtest/gtest.h>

namespace tovan
{
namespace
{
juce::Image imageOf (int width, int height, juce::Colour colour = juce::Colours::red)
{
    juce::Image image (juce::Image::ARGB, width, height, false);
    image.clear (image.getBounds(), colour);
    return image;
}

TEST (ArtworkShelf, AnImageTakenLeavesTheShelf)
{
    auto& shelf = ArtworkShelf::instance();
    const auto image = imageOf (10, 20);
    shelf.put ("plate:a", image);
    EXPECT_EQ (shelf.size(), 1u);
    EXPECT_EQ (shelf.bytes(), 10u * 20u * 4u);

    EXPECT_FALSE (shelf.take ("plate:b").isValid()) << "another key";
    const auto taken = shelf.take ("plate:a");
    // juce::Image compares the shared pixel data, not the colours, so an equal copy would fail
    // here.
    EXPECT_EQ (taken, image) << "the very image, not a copy";
    EXPECT_FALSE (shelf.take ("plate:a").isValid()) << "held once only";
    EXPECT_EQ (shelf.size(), 0u);
    EXPECT_EQ (shelf.bytes(), 0u);
}

TEST (ArtworkShelf, TheSameKeyKeepsOnlyTheNewerImage)
{
    auto& shelf = ArtworkShelf::instance();
    shelf.put ("stone:x", imageOf (4, 4, juce::Colours::red));
    shelf.put ("stone:x", imageOf (8, 4, juce::Colours::blue));
    EXPECT_EQ (shelf.size(), 1u);
    // 128 bytes for the newer image; the 64 of the older one must have been subtracted.
    EXPECT_EQ (shelf.bytes(), 8u * 4u * 4u);
    EXPECT_EQ (shelf.take ("stone:x").getWidth(), 8);
}

TEST (ArtworkShelf, StaysBoundedAndLetsTheOldestGoFirst)
{
    auto& shelf = ArtworkShelf::instance();
    for (size_t i = 0; i < ArtworkShelf::maxImages + 3; ++i)
        shelf.put ("n:" + juce::String ((int)i), imageOf (2, 2));
    // Checked before the takes below, since each successful take removes an image. Three puts
    // beyond the limit push out n:0 to n:2, which leaves n:3 as the oldest.
    EXPECT_EQ (shelf.size(), ArtworkShelf::maxImages);
    EXPECT_FALSE (shelf.take ("n:0").isValid());
    EXPECT_FALSE (shelf.take ("n:2").isValid());
    EXPECT_TRUE (shelf.take ("n:3").isValid());

    // Large images: the byte bound lets the oldest go before the count is reached.
    shelf.clear();
    const int side = 2048; // 16 MB each in ARGB
    for (int i = 0; i < 5; ++i)
        shelf.put ("big:" + juce::String (i), juce::Image (juce::Image::ARGB, side, side, false));
    // Five images would need 80 MB and four need 64 MB, so maxBytes must lie from 64 MB to just
    // under 80 MB for four to stay. Change the side along with the limit.
    EXPECT_LE (shelf.bytes(), ArtworkShelf::maxBytes);
    EXPECT_EQ (shelf.size(), 4u);
    EXPECT_FALSE (shelf.take ("big:0").isValid());
    EXPECT_TRUE (shelf.take ("big:4").isValid());
}

TEST (ArtworkShelf, KeepsNeitherNullImagesNorOnesLargerThanItself)
{
    auto& shelf = ArtworkShelf::instance();
    shelf.put ("null", {});
    // 4200 x 4200 x 4 is 70,560,000 bytes, just above the 67,108,864 of the four large images in
    // the test before, so this one alone exceeds the limit.
    shelf.put ("huge", juce::Image (juce::Image::ARGB, 4200, 4200, false));
    EXPECT_EQ (shelf.size(), 0u);
    EXPECT_EQ (shelf.bytes(), 0u);
}
} // namespace
} // namespace tovan
