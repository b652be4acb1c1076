/*
 * Draws the same scene into an image from makeLargeImage and into a plain juce::Image, then
 * requires the two to match pixel for pixel. The tests cover each pixel format, a size too small
 * for the large kind, and an image drawn on a worker thread and released on the test thread.
 */
#include "gui/LargeImage.h"
#include "tests/gui/onyx/ImageCompare.h"

#include <gtest/gtest.h>

namespace tovan
{
namespace
{
// Translucent colours and a fractional offset make the result depend on blending and edge
// coverage, so a wrong stride or pixel layout shows up as differing pixels.
void paintSomething (juce::Image& image)
{
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (2.0f).translated (0.5f, 0.25f));
    g.setGradientFill (juce::ColourGradient (juce::Colours::red.withAlpha (0.6f), 10.0f, 10.0f, juce::Colours::blue,
                                             500.0f, 300.0f, true));
    g.fillEllipse (5.0f, 7.0f, 480.0f, 290.0f);
    g.setColour (juce::Colours::white.withAlpha (0.3f));
    g.drawLine (0.0f, 0.0f, 700.0f, 400.0f, 3.5f);
}

TEST (LargeImage, DrawsAsAnOrdinaryImageInEveryFormat)
{
    for (const auto format : { juce::Image::ARGB, juce::Image::RGB, juce::Image::SingleChannel })
    {
        SCOPED_TRACE (static_cast<int> (format));
        const int width = 1500, height = 900; // over a megabyte in every format
        auto large = makeLargeImage (format, width, height);
        juce::Image plain (format, width, height, true);
#if JUCE_LINUX
        EXPECT_TRUE (isLargeImage (large));
#endif
        EXPECT_FALSE (isLargeImage (plain));
        EXPECT_EQ (large.getFormat(), format);
        EXPECT_EQ (test::countDifferentPixels (large, plain, 0), 0) << "starts cleared";

        paintSomething (large);
        paintSomething (plain);
        EXPECT_EQ (test::countDifferentPixels (large, plain, 0), 0);

        // Copies, parts and pixel access behave as for JUCE's own images.
        const auto copy = large.createCopy();
        EXPECT_FALSE (isLargeImage (copy));
        EXPECT_EQ (test::countDifferentPixels (copy, plain, 0), 0);
        // This makes large differ from plain at (3, 4). The clipped part compared below starts at
        // (700, 300), so the change lies outside it and both parts must still match.
        large.setPixelAt (3, 4, juce::Colours::green);
        EXPECT_NE (copy.getPixelAt (3, 4), large.getPixelAt (3, 4)) << "a copy of its own";
        const auto part = large.getClippedImage ({ 700, 300, 200, 100 });
        EXPECT_EQ (test::countDifferentPixels (part, plain.getClippedImage ({ 700, 300, 200, 100 }), 0), 0);
    }
}

TEST (LargeImage, SmallImagesAreOrdinaryOnes)
{
    const auto small = makeLargeImage (juce::Image::ARGB, 100, 100);
    EXPECT_FALSE (isLargeImage (small));
    EXPECT_EQ (small.getWidth(), 100);
    EXPECT_EQ (small.getPixelAt (50, 50), juce::Colour());
}

TEST (LargeImage, WorkersMayDrawIntoItAndTheLastReferenceFreesIt)
{
    // Made on one thread, drawn on another, released on the first, as cached artwork is.
    auto image = makeLargeImage (juce::Image::ARGB, 1200, 800);
    // The lambda holds its own juce::Image, a second reference to the same pixels, and mutable
    // lets it draw through that copy. The join must precede the comparison, or it would read
    // pixels still being written.
    std::thread worker ([image]() mutable { paintSomething (image); });
    worker.join();
    juce::Image plain (juce::Image::ARGB, 1200, 800, true);
    paintSomething (plain);
    EXPECT_EQ (test::countDifferentPixels (image, plain, 0), 0);
    image = {};
}
} // namespace
} // namespace tovan
