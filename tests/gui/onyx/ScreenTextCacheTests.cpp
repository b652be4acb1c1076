/*
 * Holds the cache of rendered screen texts against paintScreenText, and its two ways of drawing
 * against each other. ScreenTextCache::paint goes through a graphics context, while paintOnto
 * writes straight to an image and so has to be given the scale and the clip that a context would
 * carry. Each comparison starts from equal grounds, draws the same text by two routes and measures
 * the result with deviation. The count from renders shows when a stored image was used again, so
 * the order of the draws matters in the tests that check it.
 */
#include "gui/onyx/ScreenDraw.h"
#include "gui/onyx/ScreenTextCache.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/onyx/ImageCompare.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace tovan::onyx
{
namespace
{
using tovan::test::ScopedSkin;

/** A dark ground with a faint band across it, as a screen's texts stand on, in an RGB image as the
    screen's layers are. */
juce::Image ground (float scale)
{
    juce::Image image (juce::Image::RGB, juce::roundToInt (240.0f * scale), juce::roundToInt (60.0f * scale), true);
    juce::Graphics g (image);
    g.fillAll (juce::Colour (14, 13, 18));
    g.setColour (juce::Colour (230, 230, 236).withAlpha (0.05f));
    g.fillRect (0.0f, 20.0f, 240.0f, 17.3f);
    return image;
}

// The largest difference in a colour channel, and the number of pixels that differ at all.
struct Deviation
{
    int largest = 0, pixels = 0;
};

// Compares red, green and blue and leaves alpha out, as the grounds are RGB images. The loops
// follow the size of a, so b must be at least as large.
Deviation deviation (const juce::Image& a, const juce::Image& b)
{
    Deviation d;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            // A pixel is judged by its worst channel, so differences of 2, 0 and 1 count as 2, and
            // as one pixel.
            const auto most = std::max ({ std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                          std::abs (p.getBlue() - q.getBlue()) });
            d.largest = std::max (d.largest, most);
            d.pixels += most > 0 ? 1 : 0;
        }
    return d;
}

struct Text
{
    const char* text;
    float alpha, size;
    juce::Justification justification;
    Weight weight;
};

// The last text is written in two literals because a hexadecimal escape takes in every hex digit
// that follows: joined together, the 0 of 0.4 would become part of the escape before it.
const Text texts[] = {
    { "DEPTH 57 %", 0.85f, 12.5f, juce::Justification::centredLeft, Weight::bold },
    { "RATE 0.60 Hz", 0.7f, 12.0f, juce::Justification::centred, Weight::bold },
    { "CENTER 1.50 kHz", 0.95f, 12.0f, juce::Justification::centredLeft, Weight::bold },
    { "\xe2\x88\x92"
      "0.4 s",
      0.5f, 13.0f, juce::Justification::centred, Weight::semiBold },
};
} // namespace

TEST (ScreenTextCache, DrawsWhatPaintScreenTextDrawsWithinALevelAtEveryScaleAndPlace)
{
    // The texts at places that fall between device pixels in both directions, against the same
    // texts drawn glyph by glyph: a pixel may differ by the one more rounding of compositing.
    ScopedSkin skin { Skin::onyx };
    // One cache serves all scales, texts and places, so an image stored for one of them and
    // wrongly used for another would show up as a deviation.
    ScreenTextCache cache;
    for (const auto scale : { 1.0f, 1.5f, 2.0f, 2.25f })
        for (const auto& t : texts)
            for (const auto y : { 10.0f, 10.3f, 10.55f, 10.8f, 24.4f })
                for (const auto x : { 8.0f, 8.4f, 21.7f })
                {
                    const juce::Rectangle<float> area (x, y, 180.0f, 18.0f);
                    // Each context lives in a block of its own, so that it has ended before the
                    // pixels are read.
                    auto direct = ground (scale), cached = ground (scale);
                    {
                        juce::Graphics g (direct);
                        g.addTransform (juce::AffineTransform::scale (scale));
                        paintScreenText (g, t.text, area, t.alpha, t.size, t.justification, t.weight);
                    }
                    {
                        juce::Graphics g (cached);
                        g.addTransform (juce::AffineTransform::scale (scale));
                        cache.paint (g, t.text, area, t.alpha, t.size, t.justification, t.weight);
                    }
                    auto onto = ground (scale);
                    // No context means no transform: the area stays in the units used above, the
                    // scale is handed over separately, and the clip is in the image's pixels.
                    cache.paintOnto (onto, juce::RectangleList<int> (onto.getBounds()), scale, t.text, area, t.alpha,
                                     t.size, t.justification, t.weight);
                    for (const auto* drawn : { &cached, &onto })
                    {
                        const auto d = deviation (direct, *drawn);
                        // The first limit bounds how far off a pixel may be, the second how many
                        // may be off. The second grows with the area in device pixels: 60 at scale
                        // 1 and 240 at scale 2.
                        EXPECT_LE (d.largest, 2) << t.text << " at " << area.toString() << " x" << scale;
                        EXPECT_LE (d.pixels, 60.0f * scale * scale)
                            << t.text << " at " << area.toString() << " x" << scale;
                    }
                }
    // Sixteen pairs of scale and text at 15 places each make 240 combinations, each drawn twice
    // through the cache. Fewer than 80 renders are allowed, which is under five for each pair.
    EXPECT_LT (cache.renders(), 4 * 4 * 15 / 3) << "a text that moves by whole pixels is drawn from its image";
}

TEST (ScreenTextCache, PaintsOntoAnImageOnlyInsideTheClip)
{
    ScopedSkin skin { Skin::onyx };
    ScreenTextCache cache;
    const juce::Rectangle<float> area (8.0f, 10.0f, 150.0f, 18.0f);
    auto whole = ground (2.0f);
    cache.paintOnto (whole, juce::RectangleList<int> (whole.getBounds()), 2.0f, "DEPTH 57 %", area, 0.85f, 12.5f,
                     juce::Justification::centredLeft, Weight::bold);
    auto clipped = ground (2.0f);
    // The text's area covers x from 16 to 316 and y from 20 to 56 in device pixels. The first
    // rectangle cuts it at x = 60, and the second takes a piece further on that also ends at y =
    // 40, so the clip bites in both directions and has a gap.
    juce::RectangleList<int> clip (juce::Rectangle<int> (0, 0, 60, 120));
    clip.add (juce::Rectangle<int> (100, 0, 40, 40));
    cache.paintOnto (clipped, clip, 2.0f, "DEPTH 57 %", area, 0.85f, 12.5f, juce::Justification::centredLeft,
                     Weight::bold);
    const auto untouched = ground (2.0f);
    int inside = 0;
    for (int y = 0; y < whole.getHeight(); ++y)
        for (int x = 0; x < whole.getWidth(); ++x)
        {
            // Copying a juce::Image copies a reference and not the pixels, so choosing one for
            // each pixel is cheap.
            const auto expected = clip.containsPoint (juce::Point<int> (x, y)) ? whole : untouched;
            ASSERT_EQ (clipped.getPixelAt (x, y), expected.getPixelAt (x, y)) << x << ", " << y;
            inside +=
                clip.containsPoint (juce::Point<int> (x, y)) && whole.getPixelAt (x, y) != untouched.getPixelAt (x, y);
        }
    // Without this the loop would also pass if the clipped drawing put nothing on the image.
    EXPECT_GT (inside, 0) << "the text reaches into the clip";
}

TEST (ScreenTextCache, PaintsOntoAnRgbImageTheSamePixelsAsThroughAContext)
{
    // Both lay the same image of the glyphs over the ground with JUCE's "over": the one through a
    // context by JUCE's blending, the one straight onto the pixels by rows of its own (four pixels a
    // step where it can), which must come out byte for byte the same, soft edges and bright ground
    // included.
    ScopedSkin skin { Skin::onyx };
    ScreenTextCache cache;
    for (const auto scale : { 1.0f, 2.0f })
        for (const auto x : { 8.0f, 9.0f, 23.0f })
            for (const auto* text : { "DEPTH 57 %", "0.62 Hz", "W" })
            {
                const juce::Rectangle<float> area (x, 10.0f, 150.0f, 18.0f);
                // The local name hides the function, hence the full qualification.
                auto ground = tovan::onyx::ground (scale);
                {
                    juce::Graphics g (ground);
                    g.setColour (juce::Colours::white.withAlpha (0.9f));
                    g.fillRect (30.0f, 12.0f, 40.0f, 3.0f); // where the glyphs' sums saturate
                }
                // A plain assignment would share the pixels, and the two drawings would then land
                // on the same image.
                auto onto = ground.createCopy();
                cache.paintOnto (onto, juce::RectangleList<int> (onto.getBounds()), scale, text, area, 0.95f, 12.5f,
                                 juce::Justification::centredLeft, Weight::bold);
                auto through = ground.createCopy();
                {
                    juce::Graphics g (through);
                    g.addTransform (juce::AffineTransform::scale (scale));
                    cache.paint (g, text, area, 0.95f, 12.5f, juce::Justification::centredLeft, Weight::bold);
                }
                const auto d = deviation (through, onto);
                EXPECT_EQ (d.pixels, 0) << text << " at " << x << " x" << scale;
                // Two images that were never drawn on would agree as well, so the text must have
                // changed more than 20 pixels.
                EXPECT_GT (deviation (ground, onto).pixels, 20) << text << " at " << x << " x" << scale;
            }
}

TEST (ScreenTextCache, ATextMovedByWholeDevicePixelsIsDrawnFromItsImage)
{
    ScopedSkin skin { Skin::onyx };
    ScreenTextCache cache;
    auto image = ground (2.0f);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (2.0f));
    // A step of 0.37 units is 0.74 device pixels at scale 2, so the text also lands between rows.
    // One render for all twenty draws means that a vertical fraction does not ask for an image of
    // its own.
    for (int i = 0; i < 20; ++i)
        cache.paint (g, "DEPTH 57 %", { 8.0f, 10.0f + 0.37f * (float)i, 150.0f, 18.0f }, 0.85f, 12.5f,
                     juce::Justification::centredLeft, Weight::bold);
    EXPECT_EQ (cache.renders(), 1);
    // The two calls differ from what came before in one thing each, first the text and then the
    // alpha, and each has to add one render.
    cache.paint (g, "DEPTH 58 %", { 8.0f, 10.0f, 150.0f, 18.0f }, 0.85f, 12.5f, juce::Justification::centredLeft,
                 Weight::bold);
    cache.paint (g, "DEPTH 58 %", { 8.0f, 10.0f, 150.0f, 18.0f }, 0.95f, 12.5f, juce::Justification::centredLeft,
                 Weight::bold);
    EXPECT_EQ (cache.renders(), 3) << "another text, another alpha";
}

TEST (ScreenTextCache, KeepsNoMoreImagesThanItsCapacity)
{
    ScopedSkin skin { Skin::onyx };
    ScreenTextCache cache (8);
    auto image = ground (2.0f);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (2.0f));
    const auto paint = [&] (int depth)
    {
        cache.paint (g, "DEPTH " + juce::String (depth) + " %", { 8.0f, 10.0f, 150.0f, 18.0f }, 0.85f, 12.5f,
                     juce::Justification::centredLeft, Weight::bold);
    };
    // Each of the 101 depths is a new text and costs one render. The cache ends up with the last
    // eight, 93 to 100.
    for (int depth = 0; depth <= 100; ++depth)
        paint (depth);
    EXPECT_EQ (cache.images(), 8);
    EXPECT_EQ (cache.renders(), 101);
    paint (100);
    // Depth 93 is the oldest one still held, so finding it shows that the full capacity is used.
    paint (93);
    EXPECT_EQ (cache.renders(), 101) << "the texts used last are kept";
    // Depth 0 was dropped long ago and has to be rendered again.
    paint (0);
    EXPECT_EQ (cache.renders(), 102);
}

TEST (ScreenTextCache, DrawsNothingOutsideTheClipOrForAnEmptyText)
{
    ScopedSkin skin { Skin::onyx };
    ScreenTextCache cache;
    const auto before = ground (2.0f);
    auto image = ground (2.0f);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (2.0f));
    // The clip begins at x = 200, while the first text's area ends at 158.
    g.reduceClipRegion (juce::Rectangle<int> (200, 0, 40, 60));
    cache.paint (g, "DEPTH 57 %", { 8.0f, 10.0f, 150.0f, 18.0f }, 0.85f, 12.5f, juce::Justification::centredLeft,
                 Weight::bold);
    // This area lies inside the clip, so the empty text alone is the reason that nothing is drawn.
    cache.paint (g, {}, { 200.0f, 10.0f, 30.0f, 18.0f }, 0.85f, 12.5f, juce::Justification::centredLeft, Weight::bold);
    EXPECT_EQ (tovan::test::countDifferentPixels (before, image, 0), 0);
    // Nothing may be rendered in vain either: both cases must be noticed before an image is made.
    EXPECT_EQ (cache.renders(), 0);
}

} // namespace tovan::onyx
