#include "gui/compat/ImageBlit.h"

#include "plugin/WideVectors.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <typeinfo>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define TOVAN_BLIT_X86 1
#include <immintrin.h>
#else
#define TOVAN_BLIT_X86 0
#endif

namespace tovan::compat
{
namespace
{
using State = juce::RenderingHelpers::SoftwareRendererSavedState;
using RectangleListClip = juce::RenderingHelpers::ClipRegions<State>::RectangleListRegion;
using EdgeTableClip = juce::RenderingHelpers::ClipRegions<State>::EdgeTableRegion;

/** The renderer's state stack is protected; a pointer to the member, named through a derived class,
    reaches it without copying or redeclaring anything of JUCE's. Never instantiated. */
struct RendererAccess : juce::LowLevelGraphicsSoftwareRenderer
{
    static State& currentState (juce::LowLevelGraphicsSoftwareRenderer& renderer)
    {
        constexpr auto stackOf = &RendererAccess::stack;
        return *(renderer.*stackOf);
    }
};

/** JUCE treats a transform whose matrix is this close to the identity as a translation. */
constexpr float translationTolerance = 0.002f;

/** JUCE copies without resampling when a translation's fraction, in 256ths of a device pixel, has
    none of these bits: less than an eighth of a pixel. */
constexpr int resampledFractionBits = 0xe0;

/** Where JUCE would put the image's top-left pixel in the target, or nothing where it would resample
    (the rule of SavedStateBase::renderImage, followed to the bit). */
std::optional<juce::Point<int>> wholePixelTranslation (const State& state, const juce::AffineTransform& transform)
{
    const auto t = state.transform.getTransformWith (transform);
    if (!State::isOnlyTranslationAllowingError (t, translationTolerance))
        return std::nullopt;
    const auto tx = static_cast<int> (t.getTranslationX() * 256.0f);
    const auto ty = static_cast<int> (t.getTranslationY() * 256.0f);
    if (state.interpolationQuality != juce::Graphics::lowResamplingQuality && ((tx | ty) & resampledFractionBits) != 0)
        return std::nullopt;
    return juce::Point<int> { (tx + 128) >> 8, (ty + 128) >> 8 };
}

//--------------------------------------------------------------------------------------------------
// Rows: `width` pixels from `source` onto `target`, each pixel as JUCE's copyRow treats it.

using Row = void (*) (juce::uint8* target, const juce::uint8* source, int width, int targetStride, int sourceStride);

/** Any pair of formats, through JUCE's own pixel types: the same arithmetic as JUCE's loop. */
template <typename TargetPixel, typename SourcePixel>
void blendRow (juce::uint8* target, const juce::uint8* source, int width, int targetStride, int sourceStride) noexcept
{
    for (int x = 0; x < width; ++x)
        reinterpret_cast<TargetPixel*> (target + x * targetStride)
            ->blend (*reinterpret_cast<const SourcePixel*> (source + x * sourceStride));
}

/** Same format and stride, RGB: JUCE copies the bytes, padding included. */
void copyRow (juce::uint8* target, const juce::uint8* source, int width, int targetStride, int) noexcept
{
    std::memcpy (target, source, static_cast<size_t> (width) * static_cast<size_t> (targetStride));
}

#if TOVAN_BLIT_X86
/** RGB (3 bytes) onto ARGB (4 bytes): the colour with alpha 255, four pixels a step. */
__attribute__ ((target ("ssse3"))) void rgbOntoArgbRow (juce::uint8* target, const juce::uint8* source, int width,
                                                        int targetStride, int sourceStride) noexcept
{
    const auto spread = _mm_setr_epi8 (0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const auto opaque = _mm_set1_epi32 (static_cast<int> (0xff000000u));
    int x = 0;
    // Sixteen bytes are read for the twelve of four pixels: stop while two pixels are still left,
    // so that no read passes the row's last pixel.
    for (; x + 6 <= width; x += 4)
    {
        const auto pixels = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (source + 3 * x));
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (target + 4 * x),
                          _mm_or_si128 (_mm_shuffle_epi8 (pixels, spread), opaque));
    }
    blendRow<juce::PixelARGB, juce::PixelRGB> (target + 4 * x, source + 3 * x, width - x, targetStride, sourceStride);
}

/** Premultiplied ARGB over ARGB, four pixels a step, each channel as JUCE computes it:
    min (255, source + (target * (256 - source alpha)) >> 8). Opaque and empty runs are copied or
    skipped, which that formula gives as well. */
void argbOverArgbRow (juce::uint8* target, const juce::uint8* source, int width, int targetStride,
                      int sourceStride) noexcept
{
    const auto zero = _mm_setzero_si128();
    const auto alphaBits = _mm_set1_epi32 (static_cast<int> (0xff000000u));
    const auto whole = _mm_set1_epi16 (256);
    const auto broadcastAlpha = [] (__m128i words)
    {
        constexpr int alphaWord = _MM_SHUFFLE (3, 3, 3, 3);
        return _mm_shufflehi_epi16 (_mm_shufflelo_epi16 (words, alphaWord), alphaWord);
    };
    const auto under = [&] (__m128i targetWords, __m128i sourceWords)
    { return _mm_srli_epi16 (_mm_mullo_epi16 (targetWords, _mm_sub_epi16 (whole, broadcastAlpha (sourceWords))), 8); };

    int x = 0;
    for (; x + 4 <= width; x += 4)
    {
        auto* out = reinterpret_cast<__m128i*> (target + 4 * x);
        const auto pixels = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (source + 4 * x));
        if (_mm_movemask_epi8 (_mm_cmpeq_epi32 (_mm_and_si128 (pixels, alphaBits), alphaBits)) == 0xffff)
        {
            _mm_storeu_si128 (out, pixels);
            continue;
        }
        if (_mm_movemask_epi8 (_mm_cmpeq_epi32 (pixels, zero)) == 0xffff)
            continue;
        const auto below = _mm_loadu_si128 (out);
        const auto low = under (_mm_unpacklo_epi8 (below, zero), _mm_unpacklo_epi8 (pixels, zero));
        const auto high = under (_mm_unpackhi_epi8 (below, zero), _mm_unpackhi_epi8 (pixels, zero));
        _mm_storeu_si128 (out, _mm_adds_epu8 (pixels, _mm_packus_epi16 (low, high)));
    }
    blendRow<juce::PixelARGB, juce::PixelARGB> (target + 4 * x, source + 4 * x, width - x, targetStride, sourceStride);
}

/** The RGB rows eight pixels a step, the rest four at a time. */
__attribute__ ((target ("avx2"))) void rgbOntoArgbRowWide (juce::uint8* target, const juce::uint8* source, int width,
                                                           int targetStride, int sourceStride) noexcept
{
    const auto spread = _mm256_setr_epi8 (0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, //
                                          0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const auto opaque = _mm256_set1_epi32 (static_cast<int> (0xff000000u));
    int x = 0;
    // Two reads of sixteen bytes, twelve apart: stop while two pixels are still left after them.
    for (; x + 10 <= width; x += 8)
    {
        const auto first = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (source + 3 * x));
        const auto second = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (source + 3 * x + 12));
        const auto pixels = _mm256_inserti128_si256 (_mm256_castsi128_si256 (first), second, 1);
        _mm256_storeu_si256 (reinterpret_cast<__m256i*> (target + 4 * x),
                             _mm256_or_si256 (_mm256_shuffle_epi8 (pixels, spread), opaque));
    }
    rgbOntoArgbRow (target + 4 * x, source + 3 * x, width - x, targetStride, sourceStride);
}

/** What shows of the target's pixels (as 16-bit words) under the source's: target * (256 - alpha) >> 8.
    (A function of its own: lambdas do not take on their caller's instruction set.) */
__attribute__ ((target ("avx2"))) inline __m256i belowWide (__m256i targetWords, __m256i sourceWords) noexcept
{
    constexpr int alphaWord = _MM_SHUFFLE (3, 3, 3, 3);
    const auto alpha = _mm256_shufflehi_epi16 (_mm256_shufflelo_epi16 (sourceWords, alphaWord), alphaWord);
    return _mm256_srli_epi16 (_mm256_mullo_epi16 (targetWords, _mm256_sub_epi16 (_mm256_set1_epi16 (256), alpha)), 8);
}

/** The ARGB rows eight pixels a step (the same arithmetic in each 128-bit lane), the rest four at a
    time. */
__attribute__ ((target ("avx2"))) void argbOverArgbRowWide (juce::uint8* target, const juce::uint8* source, int width,
                                                            int targetStride, int sourceStride) noexcept
{
    const auto zero = _mm256_setzero_si256();
    const auto alphaBits = _mm256_set1_epi32 (static_cast<int> (0xff000000u));
    constexpr int allBytes = -1;

    int x = 0;
    for (; x + 8 <= width; x += 8)
    {
        auto* out = reinterpret_cast<__m256i*> (target + 4 * x);
        const auto pixels = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (source + 4 * x));
        if (_mm256_movemask_epi8 (_mm256_cmpeq_epi32 (_mm256_and_si256 (pixels, alphaBits), alphaBits)) == allBytes)
        {
            _mm256_storeu_si256 (out, pixels);
            continue;
        }
        if (_mm256_movemask_epi8 (_mm256_cmpeq_epi32 (pixels, zero)) == allBytes)
            continue;
        const auto below = _mm256_loadu_si256 (out);
        const auto low = belowWide (_mm256_unpacklo_epi8 (below, zero), _mm256_unpacklo_epi8 (pixels, zero));
        const auto high = belowWide (_mm256_unpackhi_epi8 (below, zero), _mm256_unpackhi_epi8 (pixels, zero));
        _mm256_storeu_si256 (out, _mm256_adds_epu8 (pixels, _mm256_packus_epi16 (low, high)));
    }
    argbOverArgbRow (target + 4 * x, source + 4 * x, width - x, targetStride, sourceStride);
}

bool hasSsse3() noexcept
{
    static const bool supported = __builtin_cpu_supports ("ssse3");
    return supported;
}

/** Whether the AVX2 rows may be taken: where the build has wide vectors (plugin/WideVectors.h) and
    the processor has AVX2. */
bool hasAvx2() noexcept
{
#if TOVAN_HAS_WIDE_VECTORS
    static const bool supported = __builtin_cpu_supports ("avx2");
    return supported;
#else
    return false;
#endif
}
#endif

constexpr int rgbStride = 3, argbStride = 4;

Row rowFor (const juce::Image::BitmapData& target, const juce::Image::BitmapData& source) noexcept
{
    const auto targetRgb = target.pixelFormat == juce::Image::RGB;
    const auto sourceRgb = source.pixelFormat == juce::Image::RGB;
    if (targetRgb && sourceRgb)
        return target.pixelStride == source.pixelStride ? copyRow : blendRow<juce::PixelRGB, juce::PixelRGB>;
    if (targetRgb)
        return blendRow<juce::PixelRGB, juce::PixelARGB>;
#if TOVAN_BLIT_X86
    if (target.pixelStride == argbStride && source.pixelStride == (sourceRgb ? rgbStride : argbStride))
    {
        if (!sourceRgb)
            return hasAvx2() ? argbOverArgbRowWide : argbOverArgbRow;
        if (hasAvx2())
            return rgbOntoArgbRowWide;
        if (hasSsse3())
            return rgbOntoArgbRow;
    }
#endif
    return sourceRgb ? blendRow<juce::PixelARGB, juce::PixelRGB> : blendRow<juce::PixelARGB, juce::PixelARGB>;
}

bool isColourFormat (juce::Image::PixelFormat format) noexcept
{
    return format == juce::Image::RGB || format == juce::Image::ARGB;
}

/** Copies the image's pixels under each clip rectangle within `area` (target pixels), the image's
    top-left pixel going to `corner`. The rectangles of a clip list never overlap, so every pixel is
    drawn once, as through JUCE's edge table. */
void copyUnderRectangles (State& state, const juce::Image& image, const juce::RectangleList<int>& clip,
                          juce::Rectangle<int> area, juce::Point<int> corner)
{
    std::optional<juce::Image::BitmapData> target;
    std::optional<juce::Image::BitmapData> source;
    Row row = nullptr;
    for (const auto& rectangle : clip)
    {
        const auto part = rectangle.getIntersection (area);
        if (part.isEmpty())
            continue;
        if (!target)
        {
            target.emplace (state.image, juce::Image::BitmapData::readWrite);
            source.emplace (image, juce::Image::BitmapData::readOnly);
            row = rowFor (*target, *source);
        }
        for (int y = part.getY(); y < part.getBottom(); ++y)
            row (target->getPixelPointer (part.getX(), y),
                 source->getPixelPointer (part.getX() - corner.x, y - corner.y), part.getWidth(), target->pixelStride,
                 source->pixelStride);
    }
}

/** The image under an edge table, as JUCE's ImageFill walks one at full opacity: runs of full
    coverage through the fast rows, the soft edges blended with their coverage by JUCE's own pixel
    arithmetic. */
template <typename TargetPixel, typename SourcePixel>
class EdgeTableCopy
{
public:
    EdgeTableCopy (const juce::Image::BitmapData& targetPixels, const juce::Image::BitmapData& sourcePixels,
                   juce::Point<int> imageCorner, Row fullRow) noexcept
        : target (targetPixels)
        , source (sourcePixels)
        , corner (imageCorner)
        , row (fullRow)
    {
    }

    void setEdgeTableYPos (int y) noexcept
    {
        targetLine = target.getLinePointer (y);
        sourceLine = source.getLinePointer (y - corner.y);
    }

    void handleEdgeTablePixel (int x, int level) const noexcept
    {
        targetAt (x)->blend (*sourceAt (x), static_cast<juce::uint32> ((level * fullAlpha) >> 8));
    }

    void handleEdgeTablePixelFull (int x) const noexcept { targetAt (x)->blend (*sourceAt (x), fullAlpha); }

    void handleEdgeTableLine (int x, int width, int level) const noexcept
    {
        const auto alpha = static_cast<juce::uint32> ((level * fullAlpha) >> 8);
        if (alpha >= nearlyOpaque)
        {
            handleEdgeTableLineFull (x, width);
            return;
        }
        for (int i = 0; i < width; ++i)
            targetAt (x + i)->blend (*sourceAt (x + i), alpha);
    }

    void handleEdgeTableLineFull (int x, int width) const noexcept
    {
        row (reinterpret_cast<juce::uint8*> (targetAt (x)), reinterpret_cast<const juce::uint8*> (sourceAt (x)), width,
             target.pixelStride, source.pixelStride);
    }

private:
    /** JUCE's extra alpha at full opacity (its colour alpha plus one), and the level from which it
        copies a run whole. */
    static constexpr juce::uint32 fullAlpha = 256, nearlyOpaque = 0xfe;

    TargetPixel* targetAt (int x) const noexcept
    {
        return reinterpret_cast<TargetPixel*> (targetLine + x * target.pixelStride);
    }

    const SourcePixel* sourceAt (int x) const noexcept
    {
        return reinterpret_cast<const SourcePixel*> (sourceLine + (x - corner.x) * source.pixelStride);
    }

    const juce::Image::BitmapData& target;
    const juce::Image::BitmapData& source;
    const juce::Point<int> corner;
    const Row row;
    juce::uint8* targetLine = nullptr;
    const juce::uint8* sourceLine = nullptr;
};

template <typename TargetPixel, typename SourcePixel>
void copyUnder (const juce::EdgeTable& table, const juce::Image::BitmapData& target,
                const juce::Image::BitmapData& source, juce::Point<int> corner)
{
    EdgeTableCopy<TargetPixel, SourcePixel> copy (target, source, corner, rowFor (target, source));
    table.iterate (copy);
}

/** Copies the image's pixels under an edge-table clip within `area`: the clip cut to the area as
    JUCE cuts it, then walked as JUCE walks it. */
void copyUnderEdgeTable (State& state, const juce::Image& image, const juce::EdgeTable& clip, juce::Rectangle<int> area,
                         juce::Point<int> corner)
{
    juce::EdgeTable table (area);
    table.clipToEdgeTable (clip);
    if (table.isEmpty())
        return;
    const juce::Image::BitmapData target (state.image, juce::Image::BitmapData::readWrite);
    const juce::Image::BitmapData source (image, juce::Image::BitmapData::readOnly);
    const auto targetRgb = target.pixelFormat == juce::Image::RGB;
    if (source.pixelFormat == juce::Image::RGB)
        targetRgb ? copyUnder<juce::PixelRGB, juce::PixelRGB> (table, target, source, corner)
                  : copyUnder<juce::PixelARGB, juce::PixelRGB> (table, target, source, corner);
    else
        targetRgb ? copyUnder<juce::PixelRGB, juce::PixelARGB> (table, target, source, corner)
                  : copyUnder<juce::PixelARGB, juce::PixelARGB> (table, target, source, corner);
}
//--------------------------------------------------------------------------------------------------
// Images drawn at half their size

#if TOVAN_BLIT_X86
/** Four target bytes from 16-byte loads of the two rows: each byte's pair of neighbours picked by
    `pairs` as words, weighted, summed, rounded and shifted as JUCE does. (A function of its own:
    lambdas do not take on their caller's instruction set.) */
__attribute__ ((target ("sse4.1"))) inline __m128i averagedGroup (const juce::uint8* top, const juce::uint8* bottom,
                                                                  __m128i pairs, __m128i weightsTop,
                                                                  __m128i weightsBottom) noexcept
{
    const auto above = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (top));
    const auto below = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (bottom));
    const auto sum = _mm_add_epi32 (_mm_madd_epi16 (_mm_shuffle_epi8 (above, pairs), weightsTop),
                                    _mm_madd_epi16 (_mm_shuffle_epi8 (below, pairs), weightsBottom));
    return _mm_srli_epi32 (_mm_add_epi32 (sum, _mm_set1_epi32 (256 * 128)), 16);
}

/** The four-pixel average of a run of target pixels inside the image, four a step, for RGB (3 bytes)
    or ARGB (4 bytes) sources: each target byte's two neighbours in a source row as a pair of 16-bit
    words, multiplied by their weights and summed in 32 bits, the two rows added, rounded and
    shifted as JUCE does: the same integers as the plain loop. The weights must each be below 32768
    (words are signed). Writes whole 16-byte blocks: the output needs four bytes of room past the
    run. Returns how many pixels it did; the plain loop does the rest. */
template <int channels>
__attribute__ ((target ("sse4.1"))) int averageFourRun (juce::uint8* out, const juce::uint8* top,
                                                        const juce::uint8* bottom, int count, int topWeights,
                                                        int bottomWeights) noexcept
{
    static_assert (channels == 3 || channels == 4);
    const auto weightsTop = _mm_set1_epi32 (topWeights);
    const auto weightsBottom = _mm_set1_epi32 (bottomWeights);
    // For each group of four target bytes, where its pairs lie in a 16-byte load of the row: the
    // byte and the one a source pixel to its right, each widened to a word.
    const auto rgb0 = _mm_setr_epi8 (0, -1, 3, -1, 1, -1, 4, -1, 2, -1, 5, -1, 6, -1, 9, -1);       // load at 0
    const auto rgb1 = _mm_setr_epi8 (3, -1, 6, -1, 4, -1, 7, -1, 8, -1, 11, -1, 9, -1, 12, -1);     // load at 4
    const auto rgb2 = _mm_setr_epi8 (6, -1, 9, -1, 10, -1, 13, -1, 11, -1, 14, -1, 12, -1, 15, -1); // at 8
    const auto argb0 = _mm_setr_epi8 (0, -1, 4, -1, 1, -1, 5, -1, 2, -1, 6, -1, 3, -1, 7, -1);
    const auto argb1 = _mm_setr_epi8 (8, -1, 12, -1, 9, -1, 13, -1, 10, -1, 14, -1, 11, -1, 15, -1);
    const auto group = [&] (int offset, __m128i pairs)
    { return averagedGroup (top + offset, bottom + offset, pairs, weightsTop, weightsBottom); };
    int x = 0;
    for (; x + 4 <= count; x += 4, top += 8 * channels, bottom += 8 * channels, out += 4 * channels)
    {
        __m128i bytes;
        if constexpr (channels == 3)
            bytes = _mm_packus_epi16 (_mm_packus_epi32 (group (0, rgb0), group (4, rgb1)),
                                      _mm_packus_epi32 (group (8, rgb2), _mm_setzero_si128()));
        else
            bytes = _mm_packus_epi16 (_mm_packus_epi32 (group (0, argb0), group (0, argb1)),
                                      _mm_packus_epi32 (group (16, argb0), group (16, argb1)));
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (out), bytes);
    }
    return x;
}

bool hasSse41() noexcept
{
    static const bool supported = __builtin_cpu_supports ("sse4.1");
    return supported;
}
#endif

/** Where JUCE's resampling reads the source for the target's pixel (0, 0), in 256ths of a source
    pixel (its interpolator's values less its half-pixel offset), when the whole transform draws the
    image at exactly half its size. JUCE then steps by 512 from pixel to pixel, and every value on
    the way, from the inverted transform to the run's ends, is exact in floats: each pixel reads the
    same place whatever run of the clip it falls in, and the place follows from its own position. */
struct HalfSampling
{
    int x = 0, y = 0;
};

std::optional<HalfSampling> halfSampling (const juce::AffineTransform& t, const juce::Image& image)
{
    constexpr float half = 0.5f;
    // Translations and sizes small enough that every position JUCE computes, in 256ths of a pixel,
    // is a whole number well inside a float's 24 bits.
    constexpr float largestTranslation = 4096.0f;
    constexpr int largestSize = 4096;
    if (t.mat00 != half || t.mat11 != half || t.mat01 != 0.0f || t.mat10 != 0.0f || image.getWidth() > largestSize ||
        image.getHeight() > largestSize)
        return std::nullopt;
    const auto offset = [] (float translation) -> std::optional<int>
    {
        const auto in512ths = translation * 512.0f;
        if (std::abs (translation) > largestTranslation || in512ths != std::floor (in512ths))
            return std::nullopt;
        // The pixel's centre (0.5) mapped back, 2 * (0.5 - translation), in 256ths, less JUCE's 128.
        return 128 - static_cast<int> (in512ths);
    };
    const auto x = offset (t.getTranslationX()), y = offset (t.getTranslationY());
    if (!x || !y)
        return std::nullopt;
    return HalfSampling { *x, *y };
}

/** The image at half its size under an edge table, as JUCE's TransformedImageFill draws it at a
    resampling quality above low: the same callbacks with the same blending, each pixel read from
    the same four (two, one at the image's edges) source pixels with the same weights and rounding.
    What differs is the reading: the weights are the same for every pixel, the inside of the image
    is read by a plain loop, and the runs go through a buffer of its own in pieces (JUCE allocates
    one for every draw). */
template <typename TargetPixel, typename SourcePixel>
class HalvedImageFill
{
public:
    HalvedImageFill (const juce::Image::BitmapData& targetPixels, const juce::Image::BitmapData& sourcePixels,
                     HalfSampling sampling, int alpha, Row fullRow) noexcept
        : target (targetPixels)
        , source (sourcePixels)
        , at (sampling)
        , extraAlpha (alpha + 1)
        , row (fullRow)
        , maxX (source.width - 1)
        , maxY (source.height - 1)
        , fractionX (static_cast<juce::uint32> (at.x & 255))
    {
    }

    void setEdgeTableYPos (int y) noexcept
    {
        targetLine = target.getLinePointer (y);
        const auto hiResY = 512 * y + at.y;
        sourceY = hiResY >> 8;
        fractionY = static_cast<juce::uint32> (hiResY & 255);
    }

    void handleEdgeTablePixel (int x, int level) noexcept
    {
        generate (span, x, 1);
        targetAt (x)->blend (span[0], static_cast<juce::uint32> (level * extraAlpha) >> 8);
    }

    void handleEdgeTablePixelFull (int x) noexcept
    {
        generate (span, x, 1);
        targetAt (x)->blend (span[0], static_cast<juce::uint32> (extraAlpha));
    }

    void handleEdgeTableLine (int x, int width, int level) noexcept
    {
        const auto alphaLevel = (level * extraAlpha) >> 8;
        while (width > 0)
        {
            const auto piece = std::min (width, spanSize);
            generate (span, x, piece);
            auto* out = targetAt (x);
            if (alphaLevel < nearlyOpaque)
                for (int i = 0; i < piece; ++i)
                    addBytesToPointer (out, i * target.pixelStride)
                        ->blend (span[i], static_cast<juce::uint32> (alphaLevel));
            else if (row != nullptr)
                row (reinterpret_cast<juce::uint8*> (out), reinterpret_cast<const juce::uint8*> (span), piece,
                     target.pixelStride, static_cast<int> (sizeof (SourcePixel)));
            else
                for (int i = 0; i < piece; ++i)
                    addBytesToPointer (out, i * target.pixelStride)->blend (span[i]);
            x += piece;
            width -= piece;
        }
    }

    void handleEdgeTableLineFull (int x, int width) noexcept { handleEdgeTableLine (x, width, 255); }

private:
    static constexpr int spanSize = 256;
    static constexpr int nearlyOpaque = 0xfe;
    static constexpr int channels = static_cast<int> (sizeof (SourcePixel));

    static TargetPixel* addBytesToPointer (TargetPixel* p, int bytes) noexcept
    {
        return reinterpret_cast<TargetPixel*> (reinterpret_cast<juce::uint8*> (p) + bytes);
    }

    TargetPixel* targetAt (int x) const noexcept
    {
        return reinterpret_cast<TargetPixel*> (targetLine + x * target.pixelStride);
    }

    /** `count` pixels of the row set last, from column x, as JUCE's generate reads them. */
    void generate (SourcePixel* out, int x, int count) noexcept
    {
        const auto rowInside = juce::isPositiveAndBelow (sourceY, maxY);
        for (int i = 0; i < count;)
        {
            const auto sourceX = ((512 * (x + i) + at.x) >> 8);
            if (rowInside && juce::isPositiveAndBelow (sourceX, maxX))
            {
                // The run of pixels inside the image: two source columns a pixel, all the same weights.
                const auto inside = std::min (count - i, (maxX - 1 - sourceX) / 2 + 1);
                averageFour (out + i, sourceX, inside);
                i += inside;
                continue;
            }
            atEdge (out + i, sourceX);
            ++i;
        }
    }

    void averageFour (SourcePixel* out, int sourceX, int count) const noexcept
    {
        const auto fx = fractionX, fy = fractionY;
        const auto w00 = (256 - fx) * (256 - fy), w10 = fx * (256 - fy), w11 = fx * fy, w01 = (256 - fx) * fy;
        const auto* top = source.getPixelPointer (sourceX, sourceY);
        const auto* bottom = top + source.lineStride;
        auto* bytes = reinterpret_cast<juce::uint8*> (out);
        const auto step = source.pixelStride;
        int i = 0;
#if TOVAN_BLIT_X86
        constexpr juce::uint32 largestWord = 32767;
        if (count >= 4 && step == channels && std::max ({ w00, w10, w11, w01 }) <= largestWord && hasSse41())
        {
            i = averageFourRun<channels> (bytes, top, bottom, count, static_cast<int> (w00 | (w10 << 16)),
                                          static_cast<int> (w01 | (w11 << 16)));
            top += 2 * step * i;
            bottom += 2 * step * i;
            bytes += channels * i;
        }
#endif
        for (; i < count; ++i, top += 2 * step, bottom += 2 * step, bytes += channels)
            for (int c = 0; c < channels; ++c)
                bytes[c] = static_cast<juce::uint8> (
                    (256 * 128 + w00 * top[c] + w10 * top[step + c] + w11 * bottom[step + c] + w01 * bottom[c]) >> 16);
    }

    /** A pixel whose source lies at or beyond the image's last row or column, by JUCE's rules. */
    void atEdge (SourcePixel* out, int sourceX) const noexcept
    {
        auto* bytes = reinterpret_cast<juce::uint8*> (out);
        const auto two = [bytes] (const juce::uint8* src, int apart, juce::uint32 fraction)
        {
            for (int c = 0; c < channels; ++c)
                bytes[c] =
                    static_cast<juce::uint8> ((128 + (256 - fraction) * src[c] + fraction * src[apart + c]) >> 8);
        };
        if (juce::isPositiveAndBelow (sourceX, maxX))
        {
            if (juce::isPositiveAndBelow (sourceY, maxY))
            {
                averageFour (out, sourceX, 1);
                return;
            }
            two (source.getPixelPointer (sourceX, sourceY < 0 ? 0 : maxY), source.pixelStride, fractionX);
            return;
        }
        if (juce::isPositiveAndBelow (sourceY, maxY))
        {
            two (source.getPixelPointer (sourceX < 0 ? 0 : maxX, sourceY), source.lineStride, fractionY);
            return;
        }
        out->set (*reinterpret_cast<const SourcePixel*> (
            source.getPixelPointer (juce::jlimit (0, maxX, sourceX), juce::jlimit (0, maxY, sourceY))));
    }

    const juce::Image::BitmapData& target;
    const juce::Image::BitmapData& source;
    const HalfSampling at;
    const int extraAlpha;
    const Row row;
    const int maxX, maxY;
    const juce::uint32 fractionX;
    juce::uint32 fractionY = 0;
    juce::uint8* targetLine = nullptr;
    int sourceY = 0;
    /** Room for a run and for the whole blocks the vector loop writes past its end. */
    SourcePixel span[spanSize + 2];
};

template <typename TargetPixel, typename SourcePixel>
void halveUnder (const juce::EdgeTable& table, const juce::Image::BitmapData& target,
                 const juce::Image::BitmapData& source, HalfSampling sampling, int alpha)
{
    // A whole run is copied as JUCE blends an opaque one, by the fast rows (which take a buffer of
    // whole pixels: every format here has as many bytes to a pixel as its pixel type).
    const auto row = source.pixelStride == static_cast<int> (sizeof (SourcePixel)) ? rowFor (target, source) : nullptr;
    HalvedImageFill<TargetPixel, SourcePixel> fill (target, source, sampling, alpha, row);
    table.iterate (fill);
}

//--------------------------------------------------------------------------------------------------
// Transparency layers

/** A layer's pixels faded by `extraAlpha` onto the target, as JUCE's ImageFill blends them:
    each source channel first scaled to (channel * extraAlpha) >> 8, then laid over the target. */
template <typename TargetPixel>
void fadedRow (juce::uint8* target, const juce::uint8* source, int width, int targetStride,
               juce::uint32 extraAlpha) noexcept
{
    for (int x = 0; x < width; ++x)
        reinterpret_cast<TargetPixel*> (target + x * targetStride)
            ->blend (*reinterpret_cast<const juce::PixelARGB*> (source + 4 * x), extraAlpha);
}

#if TOVAN_BLIT_X86
/** fadedRow onto ARGB, four pixels a step; empty runs are skipped, which the formula gives too. */
void fadedArgbRow (juce::uint8* target, const juce::uint8* source, int width, int targetStride,
                   juce::uint32 extraAlpha) noexcept
{
    const auto zero = _mm_setzero_si128();
    const auto fade = _mm_set1_epi16 (static_cast<short> (extraAlpha));
    const auto whole = _mm_set1_epi16 (256);
    constexpr int alphaWord = _MM_SHUFFLE (3, 3, 3, 3);
    int x = 0;
    for (; x + 4 <= width; x += 4)
    {
        auto* out = reinterpret_cast<__m128i*> (target + 4 * x);
        const auto pixels = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (source + 4 * x));
        if (_mm_movemask_epi8 (_mm_cmpeq_epi32 (pixels, zero)) == 0xffff)
            continue;
        const auto below = _mm_loadu_si128 (out);
        __m128i halves[2];
        for (int half = 0; half < 2; ++half)
        {
            const auto sourceWords = half == 0 ? _mm_unpacklo_epi8 (pixels, zero) : _mm_unpackhi_epi8 (pixels, zero);
            const auto targetWords = half == 0 ? _mm_unpacklo_epi8 (below, zero) : _mm_unpackhi_epi8 (below, zero);
            const auto faded = _mm_srli_epi16 (_mm_mullo_epi16 (sourceWords, fade), 8);
            const auto alpha = _mm_shufflehi_epi16 (_mm_shufflelo_epi16 (faded, alphaWord), alphaWord);
            const auto under = _mm_srli_epi16 (_mm_mullo_epi16 (targetWords, _mm_sub_epi16 (whole, alpha)), 8);
            halves[half] = _mm_add_epi16 (faded, under);
        }
        _mm_storeu_si128 (out, _mm_packus_epi16 (halves[0], halves[1])); // saturates as JUCE clamps
    }
    fadedRow<juce::PixelARGB> (target + 4 * x, source + 4 * x, width - x, targetStride, extraAlpha);
}
#endif

/** Draws a finished layer onto the image below at `position` with `opacity`, as JUCE's own
    endTransparencyLayer does through a fresh context on the whole image: every row's first pixel
    blended with the colour's alpha plus one, the rest of the row with that times 255 / 256 (JUCE's
    edge table hands a row's first pixel and the run after it to different calls). */
void compositeLayer (const juce::Image& below, const juce::Image& layer, juce::Point<int> position, float opacity)
{
    const auto alpha = juce::Colour (0xff000000u).withAlpha (opacity).getAlpha();
    const auto area = juce::Rectangle<int> (position.x, position.y, layer.getWidth(), layer.getHeight())
                          .getIntersection (below.getBounds());
    if (alpha == 0 || area.isEmpty())
        return;
    const juce::Image::BitmapData target (below, juce::Image::BitmapData::readWrite);
    const juce::Image::BitmapData source (layer, juce::Image::BitmapData::readOnly);
    const auto targetRgb = target.pixelFormat == juce::Image::RGB;
    const auto first = static_cast<juce::uint32> (alpha) + 1;
    const auto rest = (255 * first) >> 8;
    constexpr juce::uint32 nearlyOpaque = 0xfe;
    const auto wholeRow = rest >= nearlyOpaque ? rowFor (target, source) : nullptr;
    const auto faded = [&] (juce::uint8* t, const juce::uint8* s, int width, juce::uint32 extraAlpha)
    {
        if (targetRgb || target.pixelStride != argbStride)
            targetRgb ? fadedRow<juce::PixelRGB> (t, s, width, target.pixelStride, extraAlpha)
                      : fadedRow<juce::PixelARGB> (t, s, width, target.pixelStride, extraAlpha);
        else
#if TOVAN_BLIT_X86
            fadedArgbRow (t, s, width, target.pixelStride, extraAlpha);
#else
            fadedRow<juce::PixelARGB> (t, s, width, target.pixelStride, extraAlpha);
#endif
    };
    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        auto* t = target.getPixelPointer (area.getX(), y);
        const auto* s = source.getPixelPointer (area.getX() - position.x, y - position.y);
        faded (t, s, 1, first);
        if (wholeRow != nullptr)
            wholeRow (t + target.pixelStride, s + source.pixelStride, area.getWidth() - 1, target.pixelStride,
                      source.pixelStride);
        else
            faded (t + target.pixelStride, s + source.pixelStride, area.getWidth() - 1, rest);
    }
}

/** The state the software renderer draws with when g draws through one, or null. */
State* softwareStateOf (juce::Graphics& g)
{
    auto& context = g.getInternalContext();
    if (typeid (context) != typeid (juce::LowLevelGraphicsSoftwareRenderer))
        return nullptr;
    return &RendererAccess::currentState (static_cast<juce::LowLevelGraphicsSoftwareRenderer&> (context));
}

/** Whether a draw of the image would leave every pixel as it is. */
bool drawsNothing (const State& state, const juce::Image& image)
{
    return !image.isValid() || state.clip == nullptr || state.fillType.colour.isTransparent();
}
} // namespace

bool blitImage (juce::Graphics& g, const juce::Image& image, const juce::AffineTransform& transform)
{
    auto* software = softwareStateOf (g);
    if (software == nullptr)
        return false;
    auto& state = *software;
    if (drawsNothing (state, image))
        return true;
    if (state.fillType.colour.getAlpha() != 255 || !isColourFormat (image.getFormat()) ||
        !isColourFormat (state.image.getFormat()))
        return false;
    const auto* rectangles = dynamic_cast<const RectangleListClip*> (state.clip.get());
    const auto* edges = rectangles == nullptr ? dynamic_cast<const EdgeTableClip*> (state.clip.get()) : nullptr;
    if (rectangles == nullptr && edges == nullptr)
        return false;
    const auto corner = wholePixelTranslation (state, transform);
    if (!corner)
        return false;

    const auto area = juce::Rectangle<int> (corner->x, corner->y, image.getWidth(), image.getHeight())
                          .getIntersection (state.image.getBounds());
    if (area.isEmpty())
        return true;
    if (rectangles != nullptr)
        copyUnderRectangles (state, image, rectangles->clip, area, *corner);
    else
        copyUnderEdgeTable (state, image, edges->edgeTable, area, *corner);
    return true;
}

bool halveImage (juce::Graphics& g, const juce::Image& image, const juce::AffineTransform& transform)
{
    auto* software = softwareStateOf (g);
    if (software == nullptr)
        return false;
    auto& state = *software;
    if (drawsNothing (state, image))
        return true;
    if (state.interpolationQuality == juce::Graphics::lowResamplingQuality || !isColourFormat (image.getFormat()) ||
        !isColourFormat (state.image.getFormat()))
        return false;
    const auto t = state.transform.getTransformWith (transform);
    const auto sampling = halfSampling (t, image);
    if (!sampling)
        return false;

    // The clip cut to the image's outline as JUCE cuts it, so that its soft edges come out the same.
    juce::Path outline;
    outline.addRectangle (image.getBounds());
    const auto clipped = state.clip->clone()->clipToPath (outline, t);
    if (clipped == nullptr)
        return true;
    const auto* edges = dynamic_cast<const EdgeTableClip*> (clipped.get());
    if (edges == nullptr)
        return false;
    const juce::Image::BitmapData target (state.image, juce::Image::BitmapData::readWrite);
    const juce::Image::BitmapData source (image, juce::Image::BitmapData::readOnly);
    const auto alpha = static_cast<int> (state.fillType.colour.getAlpha());
    const auto targetRgb = target.pixelFormat == juce::Image::RGB;
    if (source.pixelFormat == juce::Image::RGB)
        targetRgb ? halveUnder<juce::PixelRGB, juce::PixelRGB> (edges->edgeTable, target, source, *sampling, alpha)
                  : halveUnder<juce::PixelARGB, juce::PixelRGB> (edges->edgeTable, target, source, *sampling, alpha);
    else
        targetRgb ? halveUnder<juce::PixelRGB, juce::PixelARGB> (edges->edgeTable, target, source, *sampling, alpha)
                  : halveUnder<juce::PixelARGB, juce::PixelARGB> (edges->edgeTable, target, source, *sampling, alpha);
    return true;
}

void drawImageTransformed (juce::Graphics& g, const juce::Image& image, const juce::AffineTransform& transform)
{
    if (!blitImage (g, image, transform) && !halveImage (g, image, transform))
        g.drawImageTransformed (image, transform, false);
}

void drawImageAt (juce::Graphics& g, const juce::Image& image, int x, int y)
{
    drawImageTransformed (g, image,
                          juce::AffineTransform::translation (static_cast<float> (x), static_cast<float> (y)));
}

void endTransparencyLayer (juce::Graphics& g)
{
    auto& context = g.getInternalContext();
    if (typeid (context) != typeid (juce::LowLevelGraphicsSoftwareRenderer))
    {
        g.endTransparencyLayer();
        return;
    }
    auto& renderer = static_cast<juce::LowLevelGraphicsSoftwareRenderer&> (context);
    auto& layer = RendererAccess::currentState (renderer);
    const auto layerImage = layer.image;
    const auto opacity = layer.transparencyLayerAlpha;
    // JUCE then composites nothing (a transparent colour draws no image); the layer is drawn below.
    layer.transparencyLayerAlpha = 0.0f;
    g.endTransparencyLayer();

    const auto& below = RendererAccess::currentState (renderer);
    if (below.clip != nullptr)
        compositeLayer (below.image, layerImage, below.clip->getClipBounds().getPosition(), opacity);
}

} // namespace tovan::compat
