/*
 * Draws short lines of screen text from small images of their ink, so that repeated text is
 * composited instead of being rasterised again. Both paint and paintOnto lay the line out on each
 * call, and entryFor then finds or renders the image that matches the glyphs' device pixel
 * positions. Paint draws it through a graphics context, while paintOnto blends it straight into an
 * image's pixels. Lines of more than maxGlyphs glyphs bypass the cache. The entries and the use
 * counter are shared without a lock, so calls belong on the message thread.
 */
#include "gui/onyx/ScreenTextCache.h"

#include "gui/DevicePixels.h"
#include "gui/Text.h"
#include "gui/compat/Pixels.h"
#include "gui/onyx/Palette.h"
#include "gui/onyx/ScreenDraw.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#endif

namespace tovan::onyx
{
namespace
{
/** Room around the glyphs' boxes for ink that overhangs them (anti-aliasing, a glyph wider than its
    advance), in device pixels. */
int overhang (float fontHeight, float scale) { return static_cast<int> (std::ceil (0.15f * fontHeight * scale)) + 1; }

/** The bounds of the pixels that are not clear. */
juce::Rectangle<int> inkBounds (const juce::Image& image)
{
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    // The edges start inside out, so the first inked pixel sets them; with no ink, left stays at
    // the width and right at 0, which the last line turns into an empty rectangle.
    int left = image.getWidth(), top = image.getHeight(), right = 0, bottom = 0;
    for (int y = 0; y < image.getHeight(); ++y)
    {
        const auto* row = reinterpret_cast<const juce::PixelARGB*> (pixels.getLinePointer (y));
        for (int x = 0; x < image.getWidth(); ++x)
        {
            if (row[x].getAlpha() == 0)
                continue;
            left = std::min (left, x);
            right = std::max (right, x + 1);
            top = std::min (top, y);
            // Rows are visited from top to bottom, so the latest inked row is the lowest and needs
            // no max.
            bottom = y + 1;
        }
    }
    return left < right ? juce::Rectangle<int>::leftTopRightBottom (left, top, right, bottom) : juce::Rectangle<int>();
}

// A glyph's left edge and baseline, rounded to whole device pixels. Both the cache key and the
// image's placement rest on this point, so the two must round alike.
juce::Point<int> deviceOrigin (const juce::PositionedGlyph& glyph, float scale)
{
    return { compat::roundPixelToInt (static_cast<double> (glyph.getLeft() * scale)),
             compat::roundPixelToInt (static_cast<double> (glyph.getBaselineY() * scale)) };
}
} // namespace

// At least one entry is kept, since entryFor needs one to reuse when the cache is full.
ScreenTextCache::ScreenTextCache (int maximumImages)
    : capacity (static_cast<size_t> (std::max (maximumImages, 1)))
{
    // entryFor adds only while there is room within this reservation, so the vector never
    // reallocates under a reference it has returned.
    entries.reserve (capacity);
}

void ScreenTextCache::paint (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, float alpha,
                             float size, juce::Justification justification, Weight weight)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (text.isEmpty() || area.getWidth() <= 0.0f || area.getHeight() <= 0.0f ||
        !g.clipRegionIntersects (area.getSmallestIntegerContainer()))
        return;

    const auto font = screenFont (size, weight);
    const auto scale = compat::physicalScale (g);
    auto glyphs = text::layoutLine (font, text, area, justification, false, scale);
    const auto count = glyphs.getNumGlyphs();
    if (count > 0 && count <= maxGlyphs && scale > 0.0f)
    {
        // The reference holds this text only until the next call of entryFor, which may reuse the
        // entry.
        const auto& entry = entryFor (glyphs, text, font, area.getWidth(), alpha, scale);
        // origin is the first glyph's point measured from the image's top left corner, so
        // subtracting it gives the corner's place in device pixels.
        const auto topLeft = deviceOrigin (glyphs.getGlyph (0), scale) - entry.origin;
        // An image takes the opacity of the current colour: the text's own alpha is in its pixels.
        g.setOpacity (1.0f);
        // Text without ink, such as spaces, has no image.
        if (entry.image.isValid())
            drawImageOnGrid (g, DeviceGrid::of (g), entry.image, topLeft.toFloat() / scale, scale);
    }
    // The context is left as paintScreenText leaves it.
    g.setFont (font);
    g.setColour (colours::pearl.withAlpha (alpha));
    // Too many glyphs for an entry's offsets, or no usable scale, means drawing directly, with the
    // font and colour just set.
    if (count > maxGlyphs || (count > 0 && scale <= 0.0f))
        glyphs.draw (g);
}

namespace
{
/** JUCE's premultiplied "over" of each of the source's pixels that is not clear. */
template <typename TargetPixel>
void overRow (juce::uint8* target, const juce::PixelARGB* source, int width, int targetStride) noexcept
{
    for (int x = 0; x < width; ++x, target += targetStride)
        if (source[x].getAlpha() != 0)
            reinterpret_cast<TargetPixel*> (target)->blend (source[x]);
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
/** overRow onto RGB (3 bytes a pixel), four pixels a step: each channel as JUCE's PixelRGB::blend
    computes it, min (255, source + (target * (256 - source alpha)) >> 8), and the target kept where
    the source is clear. Sixteen bytes of the target are read for the twelve of four pixels, so it
    stops while two pixels are still left. Returns how many pixels it did. */
__attribute__ ((target ("ssse3"))) int overRgbRowFourAtATime (juce::uint8* target, const juce::PixelARGB* source,
                                                              int width) noexcept
{
    // Spreads twelve packed bytes over four lanes of four; an index of -1 writes a zero. `gather`
    // undoes this and leaves its last four bytes zero.
    const auto spread = _mm_setr_epi8 (0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const auto gather = _mm_setr_epi8 (0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    const auto zero = _mm_setzero_si128();
    const auto alphaBits = _mm_set1_epi32 (static_cast<int> (0xff000000u));
    const auto whole = _mm_set1_epi16 (256);
    // Repeats word 3 of each pixel, its alpha, over all four of its words.
    constexpr int alphaWord = _MM_SHUFFLE (3, 3, 3, 3);
    int x = 0;
    // Six pixels are 18 bytes, enough for a 16 byte read, while five are only 15. A width of 10
    // runs at 0 and 4, returns 8 and leaves two pixels to the caller.
    for (; x + 6 <= width; x += 4)
    {
        auto* out = target + 3 * x;
        const auto pixels = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (source + x));
        const auto below = _mm_shuffle_epi8 (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (out)), spread);
        __m128i halves[2];
        for (int half = 0; half < 2; ++half)
        {
            const auto sourceWords = half == 0 ? _mm_unpacklo_epi8 (pixels, zero) : _mm_unpackhi_epi8 (pixels, zero);
            const auto targetWords = half == 0 ? _mm_unpacklo_epi8 (below, zero) : _mm_unpackhi_epi8 (below, zero);
            const auto alpha = _mm_shufflehi_epi16 (_mm_shufflelo_epi16 (sourceWords, alphaWord), alphaWord);
            // The largest product, 255 * 256 = 65280, still fits an unsigned 16 bit word, so the
            // low half of the multiplication is exact and the shift must be the logical one.
            halves[half] = _mm_srli_epi16 (_mm_mullo_epi16 (targetWords, _mm_sub_epi16 (whole, alpha)), 8);
        }
        // The saturating add is the min with 255. A source channel of 100 at alpha 128 over a
        // target of 200 gives 100 + (200 * 128 >> 8) = 200.
        const auto over = _mm_adds_epu8 (pixels, _mm_packus_epi16 (halves[0], halves[1]));
        const auto clear = _mm_cmpeq_epi32 (_mm_and_si128 (pixels, alphaBits), zero);
        const auto kept = _mm_or_si128 (_mm_and_si128 (clear, below), _mm_andnot_si128 (clear, over));
        const auto packed = _mm_shuffle_epi8 (kept, gather);
        // Exactly twelve bytes are written, eight here and four below; a full 16 byte store would
        // put gather's zeros over the next pixel before it is blended.
        _mm_storel_epi64 (reinterpret_cast<__m128i*> (out), packed);
        const auto last = _mm_cvtsi128_si32 (_mm_srli_si128 (packed, 8));
        std::memcpy (out + 8, &last, sizeof (last));
    }
    return x;
}

bool hasSsse3() noexcept
{
    // The processor is asked once, on the first call.
    static const bool supported = __builtin_cpu_supports ("ssse3");
    return supported;
}
#endif

/** overRow onto RGB, through the vector rows where the processor has them. */
void overRgbRow (juce::uint8* target, const juce::PixelARGB* source, int width, int targetStride) noexcept
{
    int x = 0;
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    // The vector rows assume pixels packed three bytes apart; a target with any other stride takes
    // the scalar path.
    if (targetStride == 3 && hasSsse3())
        x = overRgbRowFourAtATime (target, source, width);
#endif
    // Finishes from where the vector rows stopped, or does the whole row when x is still 0.
    overRow<juce::PixelRGB> (target + x * targetStride, source + x, width - x, targetStride);
}
} // namespace

void ScreenTextCache::paintOnto (juce::Image& target, const juce::RectangleList<int>& clip, float scale,
                                 const juce::String& text, juce::Rectangle<float> area, float alpha, float size,
                                 juce::Justification justification, Weight weight)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto format = target.getFormat();
    // A target in another format is left untouched, as the blending below knows only these two
    // pixel layouts.
    if (text.isEmpty() || area.getWidth() <= 0.0f || area.getHeight() <= 0.0f || scale <= 0.0f ||
        (format != juce::Image::RGB && format != juce::Image::ARGB))
        return;
    const auto font = screenFont (size, weight);
    auto glyphs = text::layoutLine (font, text, area, justification, false, scale);
    const auto count = glyphs.getNumGlyphs();
    if (count == 0)
        return;
    if (count > maxGlyphs)
    {
        juce::Graphics g (target);
        // The clip is in the target's pixels, so it has to be applied before the scale is added.
        g.reduceClipRegion (clip);
        g.addTransform (juce::AffineTransform::scale (scale));
        g.setColour (colours::pearl.withAlpha (alpha));
        glyphs.draw (g);
        return;
    }
    const auto& entry = entryFor (glyphs, text, font, area.getWidth(), alpha, scale);
    if (!entry.image.isValid())
        return;
    // The same placement as in paint, but kept in whole pixels because no context transform lies
    // between.
    const auto placed = juce::Rectangle<int> (entry.image.getWidth(), entry.image.getHeight())
                            .withPosition (deviceOrigin (glyphs.getGlyph (0), scale) - entry.origin);
    const juce::Image::BitmapData pixels (target, juce::Image::BitmapData::readWrite);
    const juce::Image::BitmapData source (entry.image, juce::Image::BitmapData::readOnly);
    // Each rectangle is blended on its own, so the list's rectangles must not overlap, or text in
    // the shared pixels would be blended twice.
    for (const auto& r : clip)
    {
        // Cutting to both the placed image and the target keeps the row pointers in range on both
        // sides; an empty part runs no rows.
        const auto part = r.getIntersection (placed).getIntersection (target.getBounds());
        for (int y = part.getY(); y < part.getBottom(); ++y)
        {
            auto* row = pixels.getPixelPointer (part.getX(), y);
            const auto* from = reinterpret_cast<const juce::PixelARGB*> (
                source.getPixelPointer (part.getX() - placed.getX(), y - placed.getY()));
            if (format == juce::Image::RGB)
                overRgbRow (row, from, part.getWidth(), pixels.pixelStride);
            else
                overRow<juce::PixelARGB> (row, from, part.getWidth(), pixels.pixelStride);
        }
    }
}

// Needs from 1 to maxGlyphs glyphs: the first anchors the others, and the offsets go into an array
// of fixed size. Both callers check this beforehand.
ScreenTextCache::Entry& ScreenTextCache::entryFor (juce::GlyphArrangement& glyphs, const juce::String& text,
                                                   const juce::Font& font, float width, float alpha, float scale)
{
    const auto count = glyphs.getNumGlyphs();
    const auto first = deviceOrigin (glyphs.getGlyph (0), scale);
    std::array<juce::Point<int>, maxGlyphs> offsets {};
    // Offsets from the first glyph let a line that moves as a whole keep its entry: glyphs at 10
    // and 17 and at 110 and 117 both give 7. If rounding moves one glyph by a pixel, the line gets
    // an entry of its own.
    for (int i = 0; i < count; ++i)
        offsets[static_cast<size_t> (i)] = deviceOrigin (glyphs.getGlyph (i), scale) - first;

    ++uses;
    for (auto& e : entries)
    {
        // Floats are compared exactly, so the slightest change of alpha, as in a fade, renders a
        // new image. The offsets are compared up to count only.
        if (e.glyphs == count && e.scale == scale && e.alpha == alpha && e.width == width && e.text == text &&
            e.font == font && std::equal (offsets.begin(), offsets.begin() + count, e.offsets.begin()))
        {
            e.lastUse = uses;
            return e;
        }
    }

    // A full cache gives up the entry unused for longest; each field is then overwritten, so
    // nothing of the old text remains.
    auto& e = entries.size() < capacity
                  ? entries.emplace_back()
                  : *std::min_element (entries.begin(), entries.end(),
                                       [] (const Entry& a, const Entry& b) { return a.lastUse < b.lastUse; });
    e.text = text;
    e.font = font;
    e.width = width;
    e.alpha = alpha;
    e.scale = scale;
    e.glyphs = count;
    e.offsets = offsets;
    e.lastUse = uses;

    // The glyphs' boxes on the device grid, with room for ink beyond them; the glyphs are drawn at
    // the same device pixels as straight into the context, moved by whole pixels.
    const auto box = (glyphs.getBoundingBox (0, -1, true) * scale)
                         .getSmallestIntegerContainer()
                         .expanded (overhang (font.getHeight(), scale));
    // Cleared to transparent, which inkBounds relies on to tell ink from background.
    e.image = juce::Image (juce::Image::ARGB, box.getWidth(), box.getHeight(), true);
    {
        juce::Graphics image (e.image);
        image.addTransform (juce::AffineTransform::scale (scale).translated (static_cast<float> (-box.getX()),
                                                                             static_cast<float> (-box.getY())));
        image.setColour (colours::pearl.withAlpha (alpha));
        glyphs.draw (image);
    }
    // Kept no larger than its ink: the box is a whole line high, and every pixel of the image is
    // composited, clear ones too.
    const auto ink = inkBounds (e.image);
    // A clipped image shares the pixels of the whole one, so the copy lets the larger box be
    // freed. A blank line is stored with no image, and finding it again costs no rendering.
    e.image = ink.isEmpty() ? juce::Image() : e.image.getClippedImage (ink).createCopy();
    // With the first glyph at (10, 20), the box at (7, 5) and the ink at (2, 4) within it, the
    // origin is (1, 11); a caller subtracting it from (10, 20) gets (9, 9), the ink's corner.
    e.origin = first - box.getPosition() - ink.getPosition();
    // Counts renderings only, as a hit returns earlier.
    ++renderCount;
    return e;
}

} // namespace tovan::onyx
