/*
 * Compares pictures and measures path coverage for the paint tests. expectMatchesGolden leaves the
 * picture in the snapshot folder, then writes the golden file or loads it and has
 * countDifferentPixels judge the two. pathCoverage turns a path into an alpha-only image, from
 * which maxCoverageAround and minCoverageAround read the extremes within one pixel of a point.
 */
#include "tests/gui/onyx/ImageCompare.h"

#include "tests/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace tovan::test
{

int countDifferentPixels (const juce::Image& a, const juce::Image& b, int tolerance)
{
    // The larger area is returned, so 10 x 4 against 5 x 5 gives 40. Past this point one pair of
    // loop bounds fits both images.
    if (a.getBounds() != b.getBounds())
        return std::max (a.getWidth() * a.getHeight(), b.getWidth() * b.getHeight());

    const juce::Image::BitmapData first (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData second (b, juce::Image::BitmapData::readOnly);
    int different = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            // Premultiplied values make fully transparent pixels equal whatever colour they
            // carried.
            const auto p = first.getPixelColour (x, y).getPixelARGB();
            const auto q = second.getPixelColour (x, y).getPixelARGB();
            // The bytes are promoted to int before subtracting, so 3 - 5 is -2 and does not wrap.
            // A difference equal to the tolerance still passes.
            const auto far = [tolerance] (juce::uint8 u, juce::uint8 v) { return std::abs (u - v) > tolerance; };
            different += far (p.getAlpha(), q.getAlpha()) || far (p.getRed(), q.getRed()) ||
                                 far (p.getGreen(), q.getGreen()) || far (p.getBlue(), q.getBlue())
                             ? 1
                             : 0;
        }
    return different;
}

juce::Image pathCoverage (const juce::Path& path, const juce::AffineTransform& transform, int width, int height)
{
    // Cleared on creation, so pixels outside the path read 0. Opaque white then leaves the
    // coverage itself as alpha.
    juce::Image coverage (juce::Image::SingleChannel, width, height, true);
    juce::Graphics g (coverage);
    g.setColour (juce::Colours::white);
    g.fillPath (path, transform);
    return coverage;
}

namespace
{
template <typename Pick>
int coverageAround (const juce::Image& coverage, int x, int y, int start, Pick pick)
{
    auto result = start;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
        {
            // Positions beyond the image count as 0, so the minimum around a border pixel is 0
            // however well it is covered.
            const auto inside = juce::isPositiveAndBelow (x + dx, coverage.getWidth()) &&
                                juce::isPositiveAndBelow (y + dy, coverage.getHeight());
            result = pick (result, inside ? coverage.getPixelAt (x + dx, y + dy).getAlpha() : 0);
        }
    return result;
}
} // namespace

int maxCoverageAround (const juce::Image& coverage, int x, int y)
{
    return coverageAround (coverage, x, y, 0, [] (int a, int b) { return std::max (a, b); });
}

int minCoverageAround (const juce::Image& coverage, int x, int y)
{
    // Starts at 255, the highest coverage, so that the first pixel looked at can only lower it;
    // the maximum starts at 0 for the same reason.
    return coverageAround (coverage, x, y, 255, [] (int a, int b) { return std::min (a, b); });
}

void expectMatchesGolden (const juce::Image& image, const juce::String& name, int tolerance)
{
    const auto golden =
        juce::File (TOVAN_TEST_SOURCE_DIR).getChildFile ("gui/onyx/golden").getChildFile (name + ".png");
    // Written before any check, so the picture is there to look at when the comparison fails.
    writePng (image, snapshotFolder().getChildFile ("golden-" + name + ".png"));

    const auto* update = std::getenv ("TOVAN_UPDATE_GOLDEN");
    if (!golden.existsAsFile() || (update != nullptr && juce::String (update) == "1"))
    {
        // Asked before writing, since afterwards the file exists in any case. A requested update
        // of an existing golden passes; a first one fails.
        const auto existed = golden.existsAsFile();
        writePng (image, golden);
        EXPECT_TRUE (existed) << "wrote the missing golden " << golden.getFullPathName() << ": look at it, commit it";
        return;
    }

    // Both sides are brought to ARGB, because a PNG may load in another pixel format. A file that
    // cannot be decoded gives an invalid image, caught by the next line.
    const auto expected = juce::ImageFileFormat::loadFrom (golden).convertedToFormat (juce::Image::ARGB);
    ASSERT_TRUE (expected.isValid()) << golden.getFullPathName();
    EXPECT_EQ (countDifferentPixels (image.convertedToFormat (juce::Image::ARGB), expected, tolerance), 0)
        << name << " differs from its golden by more than " << tolerance << " per channel";
}

} // namespace tovan::test
