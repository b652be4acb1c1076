#include "gui/compat/ImageBlit.h"

#include "plugin/WideVectors.h"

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
} // namespace

bool blitImage (juce::Graphics& g, const juce::Image& image, const juce::AffineTransform& transform)
{
    auto& context = g.getInternalContext();
    if (typeid (context) != typeid (juce::LowLevelGraphicsSoftwareRenderer))
        return false;
    auto& state = RendererAccess::currentState (static_cast<juce::LowLevelGraphicsSoftwareRenderer&> (context));
    if (!image.isValid() || state.clip == nullptr || state.fillType.colour.isTransparent())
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

void drawImageTransformed (juce::Graphics& g, const juce::Image& image, const juce::AffineTransform& transform)
{
    if (!blitImage (g, image, transform))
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
