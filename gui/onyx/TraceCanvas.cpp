#include "gui/onyx/TraceCanvas.h"

#include "plugin/WideVectors.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>
#include <utility>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace tovan::onyx
{
namespace
{
/** The edges are taken every quarter of a device pixel: a straight line between two such samples
    cuts the corner where two segments' edges meet by a few levels of coverage at most. */
constexpr float sampleStep = 0.25f;
constexpr int samplesPerColumn = 4;
/** Where the points on a cap lie between its end and the next known x, as shares of the way. */
constexpr int capPoints = 3;
constexpr float capSpacing[capPoints] = { 0.0625f, 0.25f, 0.5625f };
/** Columns are composited in bands this wide, each over the rows it touched: the bands follow the
    traces' slopes closely enough that little more than the traces' own pixels is blended. */
constexpr int bandColumns = 16;
/** Ranges are widened by this much so that rounding cannot leave a sample between two of them; the
    edges are continuous there, so the values taken a hair outside are the edge's own. */
constexpr float rangeSlack = 1.0e-3f;
/** JUCE copies an image pixel for pixel only when the device translation's fraction lies in
    [0, 1/8) of a pixel; a thirty-second of a pixel keeps a position computed in float on that side. */
constexpr float blitNudge = 1.0f / 32.0f;
constexpr float infinity = std::numeric_limits<float>::infinity();
/** Samples kept past the last column's, a few more than needed: four columns' samples read at once
    from the last column the stroke reaches go twelve past it, and the edges are held four samples
    at a time. */
constexpr int spareSamples = 16;
/** Samples within this much of the line between their neighbours add nothing to a column but work. */
constexpr float straightWithin = 0.02f;

/** The band of a device column, counted from the device's column 0. */
int deviceBand (int column) noexcept
{
    return column >= 0 ? column / bandColumns : -((-column + bandColumns - 1) / bandColumns);
}

/** Whole pixels below and above a position; std::floor and std::ceil are calls on the baseline
    instruction set, and these run for every column. Positions far off the device are held to a
    range that converts safely. */
constexpr float farOff = 1.0e6f;
int floorToInt (float x) noexcept
{
    x = std::clamp (x, -farOff, farOff);
    const auto i = (int)x;
    return x < (float)i ? i - 1 : i;
}
int ceilToInt (float x) noexcept
{
    x = std::clamp (x, -farOff, farOff);
    const auto i = (int)x;
    return x > (float)i ? i + 1 : i;
}

#if defined(__SSE2__)
/** floorToInt and ceilToInt of four lanes, with their arithmetic. */
__m128i floorLanes (__m128 x) noexcept
{
    const auto held = _mm_min_ps (_mm_max_ps (x, _mm_set1_ps (-farOff)), _mm_set1_ps (farOff));
    const auto truncated = _mm_cvttps_epi32 (held);
    return _mm_add_epi32 (truncated, _mm_castps_si128 (_mm_cmplt_ps (held, _mm_cvtepi32_ps (truncated))));
}
__m128i ceilLanes (__m128 x) noexcept
{
    const auto held = _mm_min_ps (_mm_max_ps (x, _mm_set1_ps (-farOff)), _mm_set1_ps (farOff));
    const auto truncated = _mm_cvttps_epi32 (held);
    return _mm_sub_epi32 (truncated, _mm_castps_si128 (_mm_cmpgt_ps (held, _mm_cvtepi32_ps (truncated))));
}
__m128i maxInts (__m128i a, __m128i b) noexcept
{
    const auto bigger = _mm_cmpgt_epi32 (b, a);
    return _mm_or_si128 (_mm_and_si128 (bigger, b), _mm_andnot_si128 (bigger, a));
}
__m128i minInts (__m128i a, __m128i b) noexcept
{
    const auto smaller = _mm_cmplt_epi32 (b, a);
    return _mm_or_si128 (_mm_and_si128 (smaller, b), _mm_andnot_si128 (smaller, a));
}
#endif

/** floorToInt (a), ceilToInt (b), floorToInt (c), ceilToInt (d), worked out together. */
std::array<int, 4> floorsAndCeilings (float a, float b, float c, float d) noexcept
{
#if defined(__SSE2__)
    const auto x = _mm_setr_ps (a, b, c, d);
    const auto floorsHere = _mm_setr_epi32 (-1, 0, -1, 0);
    alignas (16) std::array<int, 4> result;
    _mm_store_si128 (
        reinterpret_cast<__m128i*> (result.data()),
        _mm_or_si128 (_mm_and_si128 (floorsHere, floorLanes (x)), _mm_andnot_si128 (floorsHere, ceilLanes (x))));
    return result;
#else
    return { floorToInt (a), ceilToInt (b), floorToInt (c), ceilToInt (d) };
#endif
}

/** How far apart two points lie: in double and rounded once, which is what the C library's hypotf
    (behind juce::Point::getDistanceFrom) works out here, without the call. */
inline float distanceBetween (juce::Point<float> a, juce::Point<float> b) noexcept
{
    const auto dx = a.x - b.x, dy = a.y - b.y;
    return (float)std::sqrt ((double)dx * (double)dx + (double)dy * (double)dy);
}

/** The area under min (max (u, 0), 1) from 0 to u. */
[[gnu::always_inline]] inline float rampArea (float u) noexcept
{
    if (u <= 0.0f)
        return 0.0f;
    return u >= 1.0f ? u - 0.5f : 0.5f * u * u;
}

/** `dx` times the mean of min (max (u, 0), 1) along a piece of an edge, where u runs straight from
    u0 to u1; `dxPerDu` is dx / (u1 - u0), or 0 for a flat piece. */
[[gnu::always_inline]] inline float areaAbove (float u0, float u1, float dx, float dxPerDu) noexcept
{
    if (u0 >= 1.0f && u1 >= 1.0f)
        return dx;
    if (u0 <= 0.0f && u1 <= 0.0f)
        return 0.0f;
    if (dxPerDu == 0.0f)
        return dx * std::clamp (0.5f * (u0 + u1), 0.0f, 1.0f);
    return (rampArea (u1) - rampArea (u0)) * dxPerDu;
}

/** Lowers a top edge (or, `raise`, lifts a bottom edge) to a segment's edge, the line through
    (baseX, baseY) with the slope, moved by `offset` across it, at the samples k0 to k1 (at x = k
    times the sample step), held in `edge` from the sample kLo on with three spare samples past the
    last. The arithmetic is that of one sample at a time, four at once. */
template <bool raise>
[[gnu::always_inline]] inline void holdToLine (float* edge, int k0, int k1, int kLo, float baseX, float baseY,
                                               float slope, float offset) noexcept
{
    const auto heightAt = [&] (float x)
    { return raise ? baseY + slope * (x - baseX) + offset : baseY + slope * (x - baseX) - offset; };
#if defined(__SSE2__)
    const auto lanes = _mm_setr_epi32 (0, 1, 2, 3);
    const auto step = _mm_set1_ps (sampleStep), x0 = _mm_set1_ps (baseX), y0 = _mm_set1_ps (baseY);
    const auto m = _mm_set1_ps (slope), across = _mm_set1_ps (offset);
    const auto heldAt = [&] (int k)
    {
        const auto ks = _mm_add_epi32 (_mm_set1_epi32 (k), lanes);
        const auto x = _mm_mul_ps (_mm_cvtepi32_ps (ks), step);
        const auto along = _mm_add_ps (y0, _mm_mul_ps (m, _mm_sub_ps (x, x0)));
        const auto y = raise ? _mm_add_ps (along, across) : _mm_sub_ps (along, across);
        const auto old = _mm_loadu_ps (edge + (k - kLo));
        return std::pair { raise ? _mm_max_ps (y, old) : _mm_min_ps (y, old), old };
    };
    if (k1 - k0 + 1 < 4)
    {
        if (k0 > k1)
            return;
        const auto [held, old] = heldAt (k0);
        const auto inside =
            _mm_castsi128_ps (_mm_cmplt_epi32 (_mm_add_epi32 (_mm_set1_epi32 (k0), lanes), _mm_set1_epi32 (k1 + 1)));
        _mm_storeu_ps (edge + (k0 - kLo), _mm_or_ps (_mm_and_ps (inside, held), _mm_andnot_ps (inside, old)));
        return;
    }
    // Whole groups of four, the last one ending on k1: holding a sample twice to the same line
    // leaves it as holding it once, whichever write comes last. The last group is read before the
    // others are written: read after, where it shares samples with the group before it would wait
    // for that write to reach memory.
    const auto last = heldAt (k1 - 3).first;
    for (int k = k0; k + 3 < k1; k += 4)
        _mm_storeu_ps (edge + (k - kLo), heldAt (k).first);
    _mm_storeu_ps (edge + (k1 - 3 - kLo), last);
#else
    for (int k = k0; k <= k1; ++k)
    {
        auto& e = edge[k - kLo];
        e = raise ? std::max (e, heightAt ((float)k * sampleStep)) : std::min (e, heightAt ((float)k * sampleStep));
    }
#endif
    juce::ignoreUnused (heightAt);
}

template <typename Pixel>
[[gnu::always_inline]] inline void blendPixel (Pixel& pixel, juce::PixelARGB colour, int level) noexcept
{
    // The levels JUCE's edge tables give: 256 for a whole pixel, clipped to 255 and then drawn in full.
    // An opaque colour drawn in full replaces the pixel, as blending would.
    if (level >= 255 && colour.getAlpha() == 255)
        pixel.set (colour);
    else if (level >= 255)
        pixel.blend (colour);
    else if (level > 0)
        pixel.blend (colour, (juce::uint32)level);
}

/** The same blend into an opaque pixel, with JUCE's arithmetic but without its clamping: a
    premultiplied colour's channels never exceed its alpha, so no sum can pass 255 and the clamp
    never changes a level. */
[[gnu::always_inline]] inline void blendPixel (juce::PixelRGB& pixel, juce::PixelARGB colour, int level) noexcept
{
    constexpr juce::uint32 pairMask = 0x00ff00ff;
    if (level >= 255 && colour.getAlpha() == 255)
    {
        pixel.set (colour);
        return;
    }
    if (level <= 0)
        return;
    // A whole pixel is drawn in full: a level of 256 leaves the colour's bytes as they are.
    const auto strength = (juce::uint32) (level >= 255 ? 256 : level);
    const auto alphaGreen = ((strength * colour.getOddBytes()) >> 8) & pairMask;
    const auto redBlue = ((strength * colour.getEvenBytes()) >> 8) & pairMask;
    const auto keep = 0x100u - (alphaGreen >> 16);
    const auto under = (juce::uint32)pixel.getBlue() | ((juce::uint32)pixel.getRed() << 16);
    const auto mixed = redBlue + (((under * keep) >> 8) & pairMask);
    const auto green = (alphaGreen & 0xffu) + (((juce::uint32)pixel.getGreen() * keep) >> 8);
    pixel.setARGB (255, (juce::uint8) (mixed >> 16), (juce::uint8)green, (juce::uint8)mixed);
}
} // namespace

struct TraceCanvas::ColumnPieces
{
    // Left uninitialised: a column writes each entry before reading it, and clearing them for every
    // column of every stroke would cost more than the rest of the column's work.
    static constexpr int most = 12;
    float x[most];
    float top[most], bottom[most];
    int count = 0;

    void add (float atX, float topY, float bottomY) noexcept
    {
        if (count == most || (count > 0 && !(atX > x[count - 1])))
            return;
        x[count] = atX;
        top[count] = topY;
        bottom[count] = bottomY;
        ++count;
    }

    /** Works out what every row needs of the pieces: their widths, how steep they are, and how far
        up and down each edge reaches. */
    void prepare() noexcept
    {
        for (int i = 0; i < count; ++i)
            noteKept (i);
    }

    /** How far along a piece `dx` wide an edge goes per unit of height, or 0 where it runs flat. */
    static float perDu (float dx, float du) noexcept { return std::abs (du) < 1.0e-4f ? 0.0f : dx / du; }

    /** Takes the point `i` into account, once the points before it are. */
    void noteKept (int i) noexcept
    {
        if (i > 0)
        {
            width[i - 1] = x[i] - x[i - 1];
            topPerDu[i - 1] = perDu (width[i - 1], top[i] - top[i - 1]);
            bottomPerDu[i - 1] = perDu (width[i - 1], bottom[i] - bottom[i - 1]);
        }
        highestTop = std::min (highestTop, top[i]);
        lowestTop = std::max (lowestTop, top[i]);
        highestBottom = std::min (highestBottom, bottom[i]);
        lowestBottom = std::max (lowestBottom, bottom[i]);
    }

    /** How much of a row lies above one of the edges, across the column. */
    [[gnu::always_inline]] float sumAbove (const float* edge, const float* perDu, int row) const noexcept
    {
        const auto r = (float)row;
        if (count == 2) // most columns: one straight piece
            return areaAbove (edge[0] - r, edge[1] - r, width[0], perDu[0]);
        float area = 0.0f;
        for (int i = 0; i + 1 < count; ++i)
            area += areaAbove (edge[i] - r, edge[i + 1] - r, width[i], perDu[i]);
        return area;
    }
    /** Whether an edge's three inner samples each lie on the line from its first sample to the
        next one (within a fiftieth of a pixel): the checks of takeThrough while it keeps none, all
        at once, with the same arithmetic. */
    static bool innerSamplesOnTheLine (const float* edge) noexcept
    {
#if defined(__SSE2__)
        // Lane i checks sample i; lane 0 checks the first sample against itself, which always holds
        // for finite samples (an infinite one fails every lane and goes the long way).
        const auto span = _mm_setr_ps (0.25f, 0.5f, 0.75f, 1.0f), along = _mm_setr_ps (0.0f, 0.25f, 0.5f, 0.75f);
        const auto limit = _mm_mul_ps (_mm_set1_ps (straightWithin), span);
        const auto first = _mm_set1_ps (edge[0]);
        const auto here = _mm_sub_ps (_mm_loadu_ps (edge), first), next = _mm_sub_ps (_mm_loadu_ps (edge + 1), first);
        const auto off = _mm_sub_ps (_mm_mul_ps (here, span), _mm_mul_ps (next, along));
        const auto distance = _mm_andnot_ps (_mm_set1_ps (-0.0f), off);
        return _mm_movemask_ps (_mm_cmple_ps (distance, limit)) == 0xf;
#else
        for (int i = 1; i < samplesPerColumn; ++i)
        {
            const auto span = (float)(i + 1) * sampleStep, along = (float)i * sampleStep;
            if (!(std::abs ((edge[i] - edge[0]) * span - (edge[i + 1] - edge[0]) * along) <= straightWithin * span))
                return false;
        }
        return true;
#endif
    }

    /** The column's pieces where the stroke runs through it from side to side, prepared: its five
        samples, less those that lie on the line between their neighbours, as dropStraightPoints
        keeps them (the samples lie a quarter pixel apart, so the spans between them are known). */
    void takeThrough (float x0, const float* topSamples, const float* bottomSamples) noexcept
    {
        constexpr float straight = straightWithin;
        const auto keep = [&] (int i)
        {
            x[count] = x0 + (float)i * sampleStep;
            top[count] = topSamples[i];
            bottom[count] = bottomSamples[i];
            noteKept (count++);
        };
        if (innerSamplesOnTheLine (topSamples) && innerSamplesOnTheLine (bottomSamples))
        {
            // What the checks below come to for most columns: the ends alone, one piece between.
            x[0] = x0;
            top[0] = topSamples[0];
            bottom[0] = bottomSamples[0];
            x[1] = x0 + (float)samplesPerColumn * sampleStep;
            top[1] = topSamples[samplesPerColumn];
            bottom[1] = bottomSamples[samplesPerColumn];
            count = 2;
            width[0] = x[1] - x[0];
            topPerDu[0] = perDu (width[0], top[1] - top[0]);
            bottomPerDu[0] = perDu (width[0], bottom[1] - bottom[0]);
            highestTop = std::min (top[0], top[1]);
            lowestTop = std::max (top[0], top[1]);
            highestBottom = std::min (bottom[0], bottom[1]);
            lowestBottom = std::max (bottom[0], bottom[1]);
            return;
        }
        count = 0;
        keep (0);
        int last = 0;
        for (int i = 1; i < samplesPerColumn; ++i)
        {
            const auto span = (float)(i + 1 - last) * sampleStep, along = (float)(i - last) * sampleStep;
            const auto onLine = [&] (const float* edge) {
                return std::abs ((edge[i] - edge[last]) * span - (edge[i + 1] - edge[last]) * along) <= straight * span;
            };
            if (onLine (topSamples) && onLine (bottomSamples))
                continue;
            keep (i);
            last = i;
        }
        keep (samplesPerColumn);
    }

    float aboveTop (int row) const noexcept { return sumAbove (top, topPerDu, row); }
    float aboveBottom (int row) const noexcept { return sumAbove (bottom, bottomPerDu, row); }

    float width[most], topPerDu[most], bottomPerDu[most];
    float highestTop = infinity, lowestTop = -infinity, highestBottom = infinity, lowestBottom = -infinity;
    /** Drops the samples that lie on the line between their neighbours (within a fiftieth of a
        pixel, far below a level of coverage): they add nothing but work, and most columns of a
        smooth trace keep only their ends. */
    void dropStraightPoints() noexcept
    {
        constexpr float straight = straightWithin;
        int kept = 1;
        for (int i = 1; i + 1 < count; ++i)
        {
            const auto a = kept - 1, b = i + 1;
            const auto span = x[b] - x[a], along = x[i] - x[a];
            // |edge[i] - the line's height at x[i]| <= straight, multiplied out by the span.
            const auto onLine = [&] (const float* edge)
            { return std::abs ((edge[i] - edge[a]) * span - (edge[b] - edge[a]) * along) <= straight * span; };
            if (onLine (top) && onLine (bottom))
                continue;
            x[kept] = x[i];
            top[kept] = top[i];
            bottom[kept] = bottom[i];
            ++kept;
        }
        x[kept] = x[count - 1];
        top[kept] = top[count - 1];
        bottom[kept] = bottom[count - 1];
        count = kept + 1;
    }
};

void TraceCanvas::begin (const DeviceGrid& deviceGrid, juce::Rectangle<int> area)
{
    target = {};
    start (deviceGrid, area);
    deviceCorner = deviceArea.getPosition();
    if (deviceArea.isEmpty())
        return;
    if (!image.isValid() || image.getWidth() < deviceArea.getWidth() || image.getHeight() < deviceArea.getHeight())
        image = juce::Image (juce::Image::ARGB, std::max (deviceArea.getWidth(), image.getWidth()),
                             std::max (deviceArea.getHeight(), image.getHeight()), true);
    spans.assign ((size_t)(bandOf (deviceArea.getWidth() - 1) + 1), Span());
}

void TraceCanvas::beginOn (const juce::Image& opaque, juce::Point<int> corner, const DeviceGrid& deviceGrid,
                           juce::Rectangle<int> area)
{
    target = opaque;
    start (deviceGrid, area);
    deviceCorner = corner;
    deviceArea = deviceArea.getIntersection (opaque.getBounds() + corner);
    spans.clear();
}

void TraceCanvas::start (const DeviceGrid& deviceGrid, juce::Rectangle<int> area)
{
    grid = deviceGrid;
    const auto r = area.toFloat();
    deviceArea = juce::Rectangle<int>::leftTopRightBottom (floorToInt ((r.getX() + grid.offset.x) * grid.scale),
                                                           floorToInt ((r.getY() + grid.offset.y) * grid.scale),
                                                           ceilToInt ((r.getRight() + grid.offset.x) * grid.scale),
                                                           ceilToInt ((r.getBottom() + grid.offset.y) * grid.scale));
}

bool TraceCanvas::gatherPoints (const juce::Path& path)
{
    points.clear();
    subPathStarts.clear();
    const auto toDevice = [this] (float x, float y)
    { return juce::Point<float> ((x + grid.offset.x) * grid.scale, (y + grid.offset.y) * grid.scale); };
    // The last point's x is kept at hand: read back from the points, it would wait for the point
    // just written to reach memory, for every point.
    auto lastX = 0.0f;
    for (juce::Path::Iterator it (path); it.next();)
    {
        if (it.elementType == juce::Path::Iterator::startNewSubPath)
        {
            subPathStarts.push_back ((int)points.size());
            const auto p = toDevice (it.x1, it.y1);
            points.push_back (p);
            lastX = p.x;
        }
        else if (it.elementType == juce::Path::Iterator::lineTo && !points.empty())
        {
            // x and y one after the other: the iterator has just written them one at a time, and
            // reading both at once would wait for those writes to reach memory.
            const auto x = (it.x1 + grid.offset.x) * grid.scale;
            if (!(x > lastX))
                return false;
            const auto y = (it.y1 + grid.offset.y) * grid.scale;
            if (!std::isfinite (y))
                return false;
            points.push_back ({ x, y });
            lastX = x;
        }
        else if (it.elementType != juce::Path::Iterator::closePath)
        {
            return false; // curves are not traces
        }
    }
    subPathStarts.push_back ((int)points.size());
    return true;
}

bool TraceCanvas::strokeRound (const juce::Path& path, float width, juce::Colour colour)
{
    return strokeRound (path, { { width, colour } });
}

bool TraceCanvas::strokeRound (const juce::Path& path, std::initializer_list<Layer> layers)
{
    if (!gatherPoints (path))
        return false;
    strokeCount += (int)layers.size();
    if (deviceArea.isEmpty())
        return true;
    for (size_t i = 0; i + 1 < subPathStarts.size(); ++i)
        if (subPathStarts[i + 1] - subPathStarts[i] >= 2)
            strokeLayers (subPathStarts[i], subPathStarts[i + 1] - 1, layers);
    return true;
}

bool TraceCanvas::strokeDashed (const juce::Path& path, float width, float dash, float gap, juce::Colour colour)
{
    if (!gatherPoints (path))
        return false;
    ++strokeCount;
    if (deviceArea.isEmpty() || width <= 0.0f || !(dash > 0.0f) || !(gap > 0.0f))
        return true;
    // The pattern runs on along the path's length from its start, as JUCE's dashed strokes do, and
    // goes on over a gap between sub-paths; no dash bridges such a gap.
    source.swap (points);
    sourceStarts.swap (subPathStarts);
    butt = true;
    const auto radius = 0.5f * width * grid.scale;
    const auto pixel = colour.getPixelARGB();
    const float lengths[] = { dash * grid.scale, gap * grid.scale };
    auto solid = true;
    auto left = lengths[0]; // of the current dash or gap
    // A dash's end may fall a hair beside a vertex. The segment between them is then as narrow as
    // the floats allow and its slope is rounding, but its edges stay within a radius of its points
    // and it covers next to nothing; only the butt cut across it needs holding (see sampleEdges).
    auto lastX = 0.0f; // of the last point added, kept at hand as gatherPoints keeps it
    const auto addPoint = [this, &lastX] (juce::Point<float> p)
    {
        if (points.empty() || p.x > lastX)
        {
            points.push_back (p);
            lastX = p.x;
        }
    };
    const auto endDash = [&]
    {
        if (points.size() >= 2)
            strokeSubPath (0, (int)points.size() - 1, radius, pixel);
        points.clear();
    };
    points.clear();
    for (size_t i = 0; i + 1 < sourceStarts.size(); ++i)
    {
        const auto firstPoint = sourceStarts[i], end = sourceStarts[i + 1];
        if (end - firstPoint < 2)
            continue;
        if (solid)
            addPoint (source[(size_t)firstPoint]);
        for (auto j = firstPoint; j + 1 < end; ++j)
        {
            const auto a = source[(size_t)j], b = source[(size_t)j + 1];
            const auto length = distanceBetween (a, b);
            auto along = 0.0f;
            while (length - along > left)
            {
                along += left;
                const auto p = a + (b - a) * (along / length);
                addPoint (p); // a dash's end, or the next one's start
                if (solid)
                    endDash();
                solid = !solid;
                left = lengths[solid ? 0 : 1];
            }
            left -= length - along;
            if (solid)
                addPoint (b);
        }
        endDash();
    }
    butt = false;
    source.swap (points);
    sourceStarts.swap (subPathStarts);
    return true;
}

void TraceCanvas::strokeLayers (int first, int last, std::initializer_list<Layer> layers)
{
    // The layers go down together, a few at a time, each pixel blended with each in turn.
    int count = 0;
    for (const auto& layer : layers)
    {
        if (!(layer.width > 0.0f))
            continue;
        prepareStroke (strokes[(size_t)count++], first, last, 0.5f * layer.width * grid.scale,
                       layer.colour.getPixelARGB());
        if (count == mostStrokesTogether)
        {
            fillStrokes (count, first, last);
            count = 0;
        }
    }
    if (count > 0)
        fillStrokes (count, first, last);
}

TraceCanvas::Extent TraceCanvas::extentOf (int first, int last, float radius) const noexcept
{
    // A round cap reaches a radius beyond its end point; a butt cap only as far as its corners.
    const auto start = points[(size_t)first], end = points[(size_t)last];
    if (!butt)
        return { start.x - radius, end.x + radius };
    const auto sineOf = [this] (int i)
    {
        const auto a = points[(size_t)i], b = points[(size_t)i + 1];
        const auto slope = (b.y - a.y) / (b.x - a.x);
        return slope / std::sqrt (1.0f + slope * slope);
    };
    return { start.x - radius * std::abs (sineOf (first)), end.x + radius * std::abs (sineOf (last - 1)) };
}

TraceCanvas::ButtEnd TraceCanvas::buttEnd (int segment, float radius, bool atStart) const noexcept
{
    // Where a butt cap reaches furthest out, its one corner there (or, across a flat stroke, both).
    const auto a = points[(size_t)segment], b = points[(size_t)segment + 1];
    const auto slope = (b.y - a.y) / (b.x - a.x);
    const auto length = std::sqrt (1.0f + slope * slope);
    const auto reach = radius / length; // the corners' height from the centre line
    const auto p = atStart ? a : b;
    const auto upperOutermost = atStart ? slope < 0.0f : slope > 0.0f;
    const auto lowerOutermost = atStart ? slope > 0.0f : slope < 0.0f;
    return { lowerOutermost ? p.y + reach : p.y - reach, upperOutermost ? p.y - reach : p.y + reach };
}

void TraceCanvas::prepareStroke (Stroke& stroke, int first, int last, float radius, juce::PixelARGB colour)
{
    stroke.radius = radius;
    stroke.colour = colour;
    stroke.extent = extentOf (first, last, radius);
    stroke.columns = { std::max (deviceArea.getX(), floorToInt (stroke.extent.left)),
                       std::min (deviceArea.getRight() - 1, ceilToInt (stroke.extent.right) - 1) };
    stroke.kLo = samplesPerColumn * stroke.columns.first;
    if (stroke.columns.first <= stroke.columns.last)
        sampleEdges (stroke, first, last, samplesPerColumn * (stroke.columns.last + 1));
    const auto start = points[(size_t)first], end = points[(size_t)last];
    stroke.leftEnd = butt ? buttEnd (first, radius, true) : ButtEnd { start.y, start.y };
    stroke.rightEnd = butt ? buttEnd (last - 1, radius, false) : ButtEnd { end.y, end.y };
}

void TraceCanvas::strokeSubPath (int first, int last, float radius, juce::PixelARGB colour)
{
    prepareStroke (strokes[0], first, last, radius, colour);
    fillStrokes (1, first, last);
}

void TraceCanvas::SegmentTable::reserveFor (int count)
{
    // Room for whole groups of four; grown, never shrunk, so that no frame allocates.
    const auto n = (size_t)(count + 4);
    if (slope.size() >= n)
        return;
    for (auto* v : { &slope, &rise, &shift, &sine })
        v->resize (n);
    for (auto* v : { &topSamples, &bottomSamples, &joinSamples })
        v->resize (n);
}

// The busiest loops, this and the two of four columns, are compiled for wide vectors as well (the
// same pixels from fewer instructions).
TOVAN_WIDE_VECTORS void TraceCanvas::sampleEdges (Stroke& stroke, int first, int last, int kHi)
{
    const auto kLo = stroke.kLo;
    const auto radius = stroke.radius;
    auto& top = stroke.top;
    auto& bottom = stroke.bottom;
    // Spare samples past the last let the segments' edges be held four samples at a time, and four
    // columns from the last ones on be read at once (those past the last are never reached).
    top.assign ((size_t)(kHi - kLo + spareSamples), infinity);
    bottom.assign ((size_t)(kHi - kLo + spareSamples), -infinity);

    // The samples from the first at or after `a` to the last at or before `b`, within the edges.
    const auto samplesOver = [&] (float a, float b)
    {
        const auto upTo = (b + rangeSlack) / sampleStep, from = (a - rangeSlack) / sampleStep;
        const auto bounds = floorsAndCeilings (upTo, from, upTo, from); // the last sample and the first
        return SampleReach { std::max (bounds[1], kLo), std::min (bounds[0], kHi) };
    };
    // Where an edge holds over [a, b], it lowers the top (or raises the bottom) at each sample there.
    const auto overSamples = [&] (SampleReach reach, auto&& at)
    {
        for (int k = reach.from; k <= reach.to; ++k)
            at ((size_t)(k - kLo), (float)k * sampleStep);
    };
    const auto over = [&] (float a, float b, auto&& at) { overSamples (samplesOver (a, b), at); };
    const auto discOver = [&] (juce::Point<float> centre, SampleReach reach, bool upper)
    {
        overSamples (reach,
                     [&] (size_t i, float x)
                     {
                         const auto d = x - centre.x;
                         const auto h = std::sqrt (std::max (radius * radius - d * d, 0.0f));
                         if (upper)
                             top[i] = std::min (top[i], centre.y - h);
                         else
                             bottom[i] = std::max (bottom[i], centre.y + h);
                     });
    };
    const auto disc = [&] (juce::Point<float> centre, float a, float b, bool upper)
    { discOver (centre, samplesOver (a, b), upper); };

    // Each segment's slope, edges and the samples they hold, and the outer wedge of the join at its
    // start: worked out once per segment, four segments at a time, with the arithmetic of one.
    auto& table = segmentTable;
    const auto count = last - first;
    table.reserveFor (count);
    // The join's wedge: the upper one where the slope grows (in device pixels, y down), the lower one
    // where it falls; none where it runs on straight.
    const auto joinAt = [&] (size_t at, float x)
    {
        const auto previousSine = table.sine[at - 1], sine = table.sine[at];
        if (previousSine < sine)
            table.joinSamples[at] = samplesOver (x + table.shift[at - 1], x + table.shift[at]);
        else if (previousSine > sine)
            table.joinSamples[at] = samplesOver (x - table.shift[at - 1], x - table.shift[at]);
        else
            table.joinSamples[at] = { 1, 0 };
    };
    const auto segmentAt = [&] (int j)
    {
        const auto a = points[(size_t)(first + j)], b = points[(size_t)(first + j + 1)];
        const auto slope = (b.y - a.y) / (b.x - a.x);
        const auto length = std::sqrt (1.0f + slope * slope);
        const auto sine = slope / length, rise = radius * length, shift = radius * sine;
        // The first and the last sample of each edge's span (widened by the slack), all four at once.
        const auto [topTo, topFrom, bottomTo, bottomFrom] =
            floorsAndCeilings ((b.x + shift + rangeSlack) / sampleStep, (a.x + shift - rangeSlack) / sampleStep,
                               (b.x - shift + rangeSlack) / sampleStep, (a.x - shift - rangeSlack) / sampleStep);
        const auto at = (size_t)j;
        table.slope[at] = slope;
        table.rise[at] = rise;
        table.shift[at] = shift;
        table.sine[at] = sine;
        table.topSamples[at] = { std::max (topFrom, kLo), std::min (topTo, kHi) };
        table.bottomSamples[at] = { std::max (bottomFrom, kLo), std::min (bottomTo, kHi) };
        if (j > 0)
            joinAt (at, a.x);
    };
    int j = 0;
#if defined(__SSE2__)
    {
        const auto one = _mm_set1_ps (1.0f), r = _mm_set1_ps (radius), slack = _mm_set1_ps (rangeSlack),
                   perSample = _mm_set1_ps (1.0f / sampleStep);
        const auto lowest = _mm_set1_epi32 (kLo), highest = _mm_set1_epi32 (kHi);
        const auto clampFrom = [&] (__m128i k) { return maxInts (k, lowest); };
        const auto clampTo = [&] (__m128i k) { return minInts (k, highest); };
        // Pairs of (from, to) for four segments, stored as the table holds them.
        const auto store = [] (SampleReach* to, __m128i froms, __m128i tos)
        {
            _mm_storeu_si128 (reinterpret_cast<__m128i*> (to), _mm_unpacklo_epi32 (froms, tos));
            _mm_storeu_si128 (reinterpret_cast<__m128i*> (to + 2), _mm_unpackhi_epi32 (froms, tos));
        };
        for (; j + 4 <= count; j += 4)
        {
            const auto* p = &points[(size_t)(first + j)].x;
            const auto p01 = _mm_loadu_ps (p), p23 = _mm_loadu_ps (p + 4);
            const auto q01 = _mm_loadu_ps (p + 2), q23 = _mm_loadu_ps (p + 6);
            const auto ax = _mm_shuffle_ps (p01, p23, _MM_SHUFFLE (2, 0, 2, 0)),
                       ay = _mm_shuffle_ps (p01, p23, _MM_SHUFFLE (3, 1, 3, 1));
            const auto bx = _mm_shuffle_ps (q01, q23, _MM_SHUFFLE (2, 0, 2, 0)),
                       by = _mm_shuffle_ps (q01, q23, _MM_SHUFFLE (3, 1, 3, 1));
            const auto slope = _mm_div_ps (_mm_sub_ps (by, ay), _mm_sub_ps (bx, ax));
            const auto length = _mm_sqrt_ps (_mm_add_ps (one, _mm_mul_ps (slope, slope)));
            const auto sine = _mm_div_ps (slope, length), rise = _mm_mul_ps (r, length), shift = _mm_mul_ps (r, sine);
            const auto at = (size_t)j;
            _mm_storeu_ps (&table.slope[at], slope);
            _mm_storeu_ps (&table.rise[at], rise);
            _mm_storeu_ps (&table.shift[at], shift);
            _mm_storeu_ps (&table.sine[at], sine);
            const auto sampleOf = [&] (__m128 x) { return _mm_mul_ps (x, perSample); };
            store (&table.topSamples[at], clampFrom (ceilLanes (sampleOf (_mm_sub_ps (_mm_add_ps (ax, shift), slack)))),
                   clampTo (floorLanes (sampleOf (_mm_add_ps (_mm_add_ps (bx, shift), slack)))));
            store (&table.bottomSamples[at],
                   clampFrom (ceilLanes (sampleOf (_mm_sub_ps (_mm_sub_ps (ax, shift), slack)))),
                   clampTo (floorLanes (sampleOf (_mm_add_ps (_mm_sub_ps (bx, shift), slack)))));
            // The joins at these segments' starts, each with the segment before (the first has none).
            if (j == 0)
            {
                for (int i = 1; i < 4; ++i)
                    joinAt ((size_t)i, points[(size_t)(first + i)].x);
                continue;
            }
            const auto previousShift = _mm_loadu_ps (&table.shift[at - 1]),
                       previousSine = _mm_loadu_ps (&table.sine[at - 1]);
            const auto turnsDown = _mm_cmplt_ps (previousSine, sine), turnsUp = _mm_cmpgt_ps (previousSine, sine);
            const auto pick = [] (__m128 mask, __m128 yes, __m128 no)
            { return _mm_or_ps (_mm_and_ps (mask, yes), _mm_andnot_ps (mask, no)); };
            const auto wedgeFrom =
                pick (turnsDown, _mm_add_ps (ax, previousShift), pick (turnsUp, _mm_sub_ps (ax, previousShift), one));
            const auto wedgeTo =
                pick (turnsDown, _mm_add_ps (ax, shift), pick (turnsUp, _mm_sub_ps (ax, shift), _mm_setzero_ps()));
            // Where there is no wedge, a reach of no sample.
            const auto none = _mm_castps_si128 (
                _mm_andnot_ps (_mm_or_ps (turnsDown, turnsUp), _mm_castsi128_ps (_mm_set1_epi32 (-1))));
            const auto froms = clampFrom (ceilLanes (sampleOf (_mm_sub_ps (wedgeFrom, slack))));
            const auto tos = clampTo (floorLanes (sampleOf (_mm_add_ps (wedgeTo, slack))));
            store (&table.joinSamples[at],
                   _mm_or_si128 (_mm_and_si128 (none, _mm_set1_epi32 (1)), _mm_andnot_si128 (none, froms)),
                   _mm_andnot_si128 (none, tos));
        }
    }
#endif
    for (; j < count; ++j)
        segmentAt (j);

    // The segments' edges, offset by the radius across them; the round joins fill the wedges they
    // leave open on the outer side of a bend (elsewhere a joint's disc lies inside its segments'
    // strokes), and the caps close both ends.
    for (int i = first; i < last; ++i)
    {
        const auto at = (size_t)(i - first);
        const auto a = points[(size_t)i], b = points[(size_t)i + 1];
        const auto slope = table.slope[at], rise = table.rise[at], shift = table.shift[at];
        holdToLine<false> (top.data(), table.topSamples[at].from, table.topSamples[at].to, kLo, a.x, a.y, slope, rise);
        holdToLine<true> (bottom.data(), table.bottomSamples[at].from, table.bottomSamples[at].to, kLo, a.x, a.y, slope,
                          rise);

        // A butt cap is the straight cut between the end's two corners, (x - shift, y + radius
        // cosine) below and (x + shift, y - radius cosine) above. Over the x between them it is the
        // top edge at the start of a stroke that falls to the right (shift > 0), and at the end of
        // one that rises; the bottom edge otherwise.
        const auto cutAcross = [&] (juce::Point<float> end, bool atStart)
        {
            if (shift == 0.0f)
                return;
            const auto length = std::sqrt (1.0f + slope * slope);
            const auto sine = table.sine[at];
            const auto cosine = 1.0f / length;
            const juce::Point<float> lower { end.x - shift, end.y + radius * cosine };
            const auto upperY = end.y - radius * cosine;
            const auto fall = -cosine / sine; // the cut's slope, from the lower corner to the upper one
            // Held between the corners: a sample taken a hair outside a nearly upright cut would
            // otherwise land far off.
            const auto cut = [&] (float x) { return std::clamp (lower.y + fall * (x - lower.x), upperY, lower.y); };
            const auto from = end.x - std::abs (shift), to = end.x + std::abs (shift);
            if ((shift > 0.0f) == atStart)
                over (from, to, [&] (size_t k, float x) { top[k] = std::min (top[k], cut (x)); });
            else
                over (from, to, [&] (size_t k, float x) { bottom[k] = std::max (bottom[k], cut (x)); });
        };
        if (i == first && butt)
        {
            cutAcross (a, true);
        }
        else if (i == first)
        {
            disc (a, a.x - radius, a.x + shift, true);
            disc (a, a.x - radius, a.x - shift, false);
        }
        else
        {
            const auto previousSine = table.sine[at - 1], sine = table.sine[at];
            if (previousSine < sine)
                discOver (a, table.joinSamples[at], true);
            else if (previousSine > sine)
                discOver (a, table.joinSamples[at], false);
        }
        if (i + 1 == last && butt)
        {
            cutAcross (b, false);
        }
        else if (i + 1 == last)
        {
            disc (b, b.x + shift, b.x + radius, true);
            disc (b, b.x - shift, b.x + radius, false);
        }
    }
}

/** The rows a stroke covers in a column, and those it covers whole or not at all between. */
struct TraceCanvas::ColumnRows
{
    int rowTop = 0, rowBottom = -1; ///< none when rowTop > rowBottom
    /** Rows from `belowTop` on lie wholly below the top edge, rows above `aboveBottom` wholly above
        the bottom edge: only the rows an edge crosses are worked out. */
    int belowTop = 0, aboveBottom = 0;
    float span = 0.0f; ///< the width of the column the stroke covers
};

template <typename Pixel>
void TraceCanvas::blendRows (juce::uint8* rowZero, int lineStride, const ColumnPieces& column, const ColumnRows& rows,
                             juce::PixelARGB colour, int skipFrom, int skipTo) noexcept
{
    // Rows above both `belowTop` and `aboveBottom` lie across the top edge alone, rows below both
    // across the bottom edge alone; between them the stroke covers the rows whole, or (a thin stroke
    // on a steep slope) both edges cross them.
    const auto pixelAt = [&] (int row) -> Pixel& { return *reinterpret_cast<Pixel*> (rowZero + row * lineStride); };
    const auto each = [&] (int from, int to, auto&& coverage)
    {
        from = std::max (from, rows.rowTop);
        to = std::min (to, rows.rowBottom);
        for (int row = from; row <= to; ++row)
            if (row < skipFrom || row > skipTo)
                blendPixel (pixelAt (row), colour, (int)(coverage (row) * 256.0f));
    };
    const auto topEdgeEnd = std::min (rows.belowTop, rows.aboveBottom);
    const auto bottomEdgeStart = std::max (rows.belowTop, rows.aboveBottom);
    each (rows.rowTop, topEdgeEnd - 1, [&] (int row) { return rows.span - column.aboveTop (row); });
    if (rows.belowTop <= rows.aboveBottom)
    {
        const auto whole = (int)(rows.span * 256.0f);
        const auto from = std::max (topEdgeEnd, rows.rowTop), to = std::min (bottomEdgeStart - 1, rows.rowBottom);
        for (int row = from; row <= to; ++row)
            if (row < skipFrom || row > skipTo)
                blendPixel (pixelAt (row), colour, whole);
    }
    else
    {
        each (topEdgeEnd, bottomEdgeStart - 1,
              [&] (int row) { return column.aboveBottom (row) - column.aboveTop (row); });
    }
    each (bottomEdgeStart, rows.rowBottom, [&] (int row) { return column.aboveBottom (row) - 0.0f; });
}

void TraceCanvas::fillStrokes (int count, int first, int last)
{
    if (target.isValid())
    {
        const juce::Image::BitmapData pixels (target, juce::Image::BitmapData::readWrite);
        if (pixels.pixelFormat == juce::Image::RGB)
            fillStrokes<juce::PixelRGB> (pixels, count, first, last);
        else
            fillStrokes<juce::PixelARGB> (pixels, count, first, last);
        return;
    }
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);
    fillStrokes<juce::PixelARGB> (pixels, count, first, last);
}

template <typename Pixel>
void TraceCanvas::fillStrokes (const juce::Image::BitmapData& pixels, int count, int first, int last)
{
    static_assert (mostStrokesTogether == 4);
    switch (count)
    {
    case 1:
        return fillStrokes<Pixel, 1> (pixels, first, last);
    case 2:
        return fillStrokes<Pixel, 2> (pixels, first, last);
    case 3:
        return fillStrokes<Pixel, 3> (pixels, first, last);
    case 4:
        return fillStrokes<Pixel, 4> (pixels, first, last);
    default:
        jassertfalse;
    }
}

template <typename Pixel, int count>
void TraceCanvas::fillStrokes (const juce::Image::BitmapData& pixels, int first, int last)
{
    auto cLo = std::numeric_limits<int>::max(), cHi = std::numeric_limits<int>::min();
    for (int i = 0; i < count; ++i)
    {
        cLo = std::min (cLo, strokes[(size_t)i].columns.first);
        cHi = std::max (cHi, strokes[(size_t)i].columns.last);
    }
    // Into an opaque image, neighbouring columns that the strokes cross in one straight piece each,
    // as most are, are blended four at a time, row by row; where too few of four are, a column goes
    // on its own and the next four start after it.
    for (int c = cLo; c <= cHi;)
    {
#if defined(__SSE2__)
        if constexpr (std::is_same_v<Pixel, juce::PixelRGB>)
        {
            if (fillFourColumns<count> (pixels, c, cHi, first, last) == fourColumns)
            {
                c += fourColumns;
                continue;
            }
        }
#endif
        fillColumn<Pixel, count> (pixels, c++, first, last);
    }
}

template <typename Pixel, int count>
void TraceCanvas::fillColumn (const juce::Image::BitmapData& pixels, int c, int first, int last)
{
    ColumnPieces columns[count];
    ColumnRows rows[count];
    auto rowTop = std::numeric_limits<int>::max(), rowBottom = std::numeric_limits<int>::min();
    for (int i = 0; i < count; ++i)
    {
        rows[i] = takeColumn (columns[i], strokes[(size_t)i], c, first, last);
        if (rows[i].rowTop <= rows[i].rowBottom)
        {
            rowTop = std::min (rowTop, rows[i].rowTop);
            rowBottom = std::max (rowBottom, rows[i].rowBottom);
        }
    }
    if (rowTop > rowBottom)
        return;
    // An opaque uppermost stroke replaces the pixels it covers whole: the strokes under it need no
    // work there.
    const auto& uppermost = strokes[(size_t)count - 1];
    const auto& upper = rows[count - 1];
    auto replacedTop = 0, replacedBottom = -1;
    if (uppermost.colour.getAlpha() == 255 && (int)(upper.span * 256.0f) >= 255)
    {
        replacedTop = std::max (upper.belowTop, upper.rowTop);
        replacedBottom = std::min (upper.aboveBottom - 1, upper.rowBottom);
    }
    // Stroke by stroke, as they lie on each other; the column's pixels stay at hand meanwhile.
    auto* const line = pixels.getPixelPointer (c - deviceCorner.x, 0 - deviceCorner.y);
    for (int i = 0; i + 1 < count; ++i)
        blendRows<Pixel> (line, pixels.lineStride, columns[i], rows[i], strokes[(size_t)i].colour, replacedTop,
                          replacedBottom);
    blendRows<Pixel> (line, pixels.lineStride, columns[count - 1], rows[count - 1], uppermost.colour, 0, -1);
    if (!target.isValid())
        touch (c - deviceCorner.x, rowTop - deviceCorner.y, rowBottom - deviceCorner.y);
}

#if defined(__SSE2__)
namespace
{
/** An edge's samples at the four columns' left sides (`atLeft`) and right sides (`atRight`), and
    whether each column's three inner samples lie on the line between those (as
    ColumnPieces::innerSamplesOnTheLine decides it for one column), as a lane mask. */
struct EdgeOverFour
{
    __m128 atLeft, atRight;
    int straight;
};
[[gnu::always_inline]] inline EdgeOverFour edgeOverFour (const float* samples) noexcept
{
    // Sample k of column j lies at samples[4 j + k]: the four columns' first four samples, turned.
    auto s0 = _mm_loadu_ps (samples), s1 = _mm_loadu_ps (samples + 4), s2 = _mm_loadu_ps (samples + 8),
         s3 = _mm_loadu_ps (samples + 12);
    const auto next = _mm_loadu_ps (samples + 16);
    const auto rightSides = _mm_movelh_ps (_mm_unpacklo_ps (s1, s2), _mm_unpacklo_ps (s3, next));
    _MM_TRANSPOSE4_PS (s0, s1, s2, s3);
    const __m128 at[] = { s0, s1, s2, s3, rightSides };
    auto straight = _mm_castsi128_ps (_mm_set1_epi32 (-1));
    for (int i = 1; i < samplesPerColumn; ++i)
    {
        const auto span = _mm_set1_ps ((float)(i + 1) * sampleStep), along = _mm_set1_ps ((float)i * sampleStep);
        const auto limit = _mm_mul_ps (_mm_set1_ps (straightWithin), span);
        const auto off =
            _mm_sub_ps (_mm_mul_ps (_mm_sub_ps (at[i], s0), span), _mm_mul_ps (_mm_sub_ps (at[i + 1], s0), along));
        straight = _mm_and_ps (straight, _mm_cmple_ps (_mm_andnot_ps (_mm_set1_ps (-0.0f), off), limit));
    }
    return { s0, rightSides, _mm_movemask_ps (straight) };
}

/** How far along a piece one pixel wide an edge goes per unit of height, or 0 where it runs flat:
    ColumnPieces::perDu over four lanes. */
__m128 perDuLanes (__m128 width, __m128 du) noexcept
{
    const auto flat = _mm_cmplt_ps (_mm_andnot_ps (_mm_set1_ps (-0.0f), du), _mm_set1_ps (1.0e-4f));
    return _mm_andnot_ps (flat, _mm_div_ps (width, du));
}
} // namespace

/** One stroke over four neighbouring columns that it crosses in one straight piece each, lane j
    holding column j: what ColumnPieces and ColumnRows hold for one. */
struct TraceCanvas::FourColumns
{
    __m128 top0, top1, bottom0, bottom1, topPerDu, bottomPerDu;
    /** The width of each column the stroke covers: its one straight piece's width too. */
    __m128 span;
    __m128i belowTop, aboveBottom, firstRow, lastRow;
    /** The rows any of the four covers, and the least of their rows below the top edge's reach and
        the most of those above the bottom edge's: of the lanes kept. */
    int from, to, lowestAboveBottom, highestBelowTop;
    /** Keeps the lanes of the mask `lanes` (bit j for lane j) and works out the rows they cover. */
    void keepTo (int lanes) noexcept;
};

/** The rows of four columns (lane j from `from` to `to` of column j) that a stroke leaves alone. */
struct TraceCanvas::SkippedRows
{
    __m128i from, to;
};

TOVAN_WIDE_VECTORS int TraceCanvas::takeFourColumns (FourColumns& four, const Stroke& stroke, int c) const noexcept
{
    // The samples of the columns c to c + 3 lie in the stroke's edges (with room past the last
    // column); those of the columns the stroke does not cross from side to side are of no use.
    if (c < stroke.columns.first || c > stroke.columns.last)
        return 0;
    const auto columns = _mm_add_epi32 (_mm_set1_epi32 (c), _mm_setr_epi32 (0, 1, 2, 3));
    const auto left = _mm_cvtepi32_ps (columns);
    const auto right = _mm_add_ps (left, _mm_set1_ps ((float)samplesPerColumn * sampleStep));
    const auto through =
        _mm_and_ps (_mm_and_ps (_mm_cmplt_ps (_mm_set1_ps (stroke.extent.left), left),
                                _mm_cmplt_ps (right, _mm_set1_ps (stroke.extent.right))),
                    _mm_castsi128_ps (_mm_cmplt_epi32 (columns, _mm_set1_epi32 (stroke.columns.last + 1))));
    const auto i = (size_t)(samplesPerColumn * c - stroke.kLo);
    const auto top = edgeOverFour (&stroke.top[i]), bottom = edgeOverFour (&stroke.bottom[i]);
    const auto straight = top.straight & bottom.straight & _mm_movemask_ps (through);
    if (straight == 0)
        return 0;
    // The pieces' widths worked out as one column works them out, from its ends' x.
    four.span = _mm_sub_ps (right, left);
    four.top0 = top.atLeft;
    four.top1 = top.atRight;
    four.bottom0 = bottom.atLeft;
    four.bottom1 = bottom.atRight;
    four.topPerDu = perDuLanes (four.span, _mm_sub_ps (top.atRight, top.atLeft));
    four.bottomPerDu = perDuLanes (four.span, _mm_sub_ps (bottom.atRight, bottom.atLeft));
    const auto highestTopRow = floorLanes (_mm_min_ps (top.atLeft, top.atRight));
    four.belowTop = ceilLanes (_mm_max_ps (top.atLeft, top.atRight));
    four.aboveBottom = floorLanes (_mm_min_ps (bottom.atLeft, bottom.atRight));
    const auto belowBottom = ceilLanes (_mm_max_ps (bottom.atLeft, bottom.atRight));
    four.firstRow = maxInts (_mm_set1_epi32 (deviceArea.getY()), highestTopRow);
    four.lastRow =
        minInts (_mm_set1_epi32 (deviceArea.getBottom() - 1), _mm_sub_epi32 (belowBottom, _mm_set1_epi32 (1)));
    return straight;
}

int TraceCanvas::takeLanesAlone (FourColumns& four, int taken, int lanes, const Stroke& stroke, int c, int first,
                                 int last) const noexcept
{
    // The lanes taken four at a time and those taken one column at a time meet in arrays, lane by
    // lane, and go back into the vectors.
    alignas (16) float values[7][fourColumns];
    alignas (16) int rows[4][fourColumns];
    __m128* const vectors[] = { &four.top0,     &four.top1,        &four.bottom0, &four.bottom1,
                                &four.topPerDu, &four.bottomPerDu, &four.span };
    __m128i* const integers[] = { &four.belowTop, &four.aboveBottom, &four.firstRow, &four.lastRow };
    for (int v = 0; v < 7; ++v)
        _mm_store_ps (values[v], *vectors[v]);
    for (int v = 0; v < 4; ++v)
        _mm_store_si128 (reinterpret_cast<__m128i*> (rows[v]), *integers[v]);
    auto placed = taken;
    for (int j = 0; j < fourColumns; ++j)
    {
        if ((lanes & ~taken & (1 << j)) == 0)
            continue;
        // A column the stroke runs through from side to side and not in one straight piece bends.
        const auto x0 = (float)(c + j);
        if (stroke.extent.left < x0 && x0 + 1.0f < stroke.extent.right)
            continue;
        // Cleared, unlike a column's on the common path: a column without rows leaves its entries
        // unwritten, and they are read below before being set aside.
        ColumnPieces column {};
        const auto reach = takeColumn (column, stroke, c + j, first, last);
        const auto none = reach.rowTop > reach.rowBottom;
        if (!none && column.count != 2)
            continue; // several pieces: the column goes alone
        // One piece: its width is the span the column covers.
        const float value[] = { column.top[0],      column.top[1],         column.bottom[0], column.bottom[1],
                                column.topPerDu[0], column.bottomPerDu[0], reach.span };
        for (int v = 0; v < 7; ++v)
            values[v][j] = none ? 0.0f : value[v]; // a lane without rows draws nothing
        const int row[] = { reach.belowTop, reach.aboveBottom, none ? 1 : reach.rowTop, none ? 0 : reach.rowBottom };
        for (int v = 0; v < 4; ++v)
            rows[v][j] = row[v];
        placed |= 1 << j;
    }
    for (int v = 0; v < 7; ++v)
        *vectors[v] = _mm_load_ps (values[v]);
    for (int v = 0; v < 4; ++v)
        *integers[v] = _mm_load_si128 (reinterpret_cast<const __m128i*> (rows[v]));
    return placed;
}

void TraceCanvas::FourColumns::keepTo (int lanes) noexcept
{
    // A lane left out, or whose rows all lie outside the area, draws no row and keeps out of the
    // rows worked through.
    const auto bits = _mm_and_si128 (_mm_set1_epi32 (lanes), _mm_setr_epi32 (1, 2, 4, 8));
    const auto out = _mm_or_si128 (_mm_cmpeq_epi32 (bits, _mm_setzero_si128()), _mm_cmpgt_epi32 (firstRow, lastRow));
    const auto unless = [out] (__m128i v, int value)
    { return _mm_or_si128 (_mm_and_si128 (out, _mm_set1_epi32 (value)), _mm_andnot_si128 (out, v)); };
    constexpr auto most = std::numeric_limits<int>::max(), least = std::numeric_limits<int>::min();
    firstRow = unless (firstRow, most);
    lastRow = unless (lastRow, least);
    // The four reductions at once: the lanes turned so that each vector holds one lane of all
    // four, highest ones as the lowest of their complements (which reverses the order).
    const auto complement = _mm_set1_epi32 (-1);
    auto a = _mm_castsi128_ps (firstRow), b = _mm_castsi128_ps (unless (aboveBottom, most)),
         c = _mm_castsi128_ps (_mm_xor_si128 (lastRow, complement)),
         d = _mm_castsi128_ps (_mm_xor_si128 (unless (belowTop, least), complement));
    _MM_TRANSPOSE4_PS (a, b, c, d);
    const auto lowest = minInts (minInts (_mm_castps_si128 (a), _mm_castps_si128 (b)),
                                 minInts (_mm_castps_si128 (c), _mm_castps_si128 (d)));
    alignas (16) int reduced[fourColumns];
    _mm_store_si128 (reinterpret_cast<__m128i*> (reduced), lowest);
    from = reduced[0];
    lowestAboveBottom = reduced[1];
    to = ~reduced[2];
    highestBelowTop = ~reduced[3];
}

template <int count>
int TraceCanvas::fillFourColumns (const juce::Image::BitmapData& pixels, int c, int cHi, int first, int last)
{
    FourColumns four[count];
    int straight[count];
    auto together = 0xf;
    for (int i = 0; i < count; ++i)
        together &= straight[i] = takeFourColumns (four[i], strokes[(size_t)i], c);
    // Columns past the strokes' last need nothing.
    const auto reached = 0xf >> std::max (c + fourColumns - 1 - cHi, 0);
    // A column where a stroke begins or ends in one straight piece goes with the others too.
    if (count == 1 && together != reached && together != 0)
        together = takeLanesAlone (four[0], straight[0], reached, strokes[0], c, first, last);
    // Two columns or more go together; the others go alone, each with all its strokes in turn.
    // Where fewer than two can go together at the strokes' end, they all go alone.
    const auto alone = reached & ~together;
    const auto fewerThanTwo = (together & (together - 1)) == 0;
    if (fewerThanTwo && reached == 0xf)
        return 0;
    if (!fewerThanTwo)
        for (auto& stroke : four)
            stroke.keepTo (together);
    for (int j = 0; j < fourColumns; ++j)
        if ((fewerThanTwo ? reached : alone) & (1 << j))
            fillColumn<juce::PixelRGB, count> (pixels, c + j, first, last);
    if (fewerThanTwo)
        return fourColumns;
    // An opaque uppermost stroke replaces the rows it covers whole (every row between its edges,
    // as the columns are crossed from side to side): the strokes under it skip them.
    const auto& upper = four[count - 1];
    const SkippedRows none { _mm_setzero_si128(), _mm_set1_epi32 (-1) };
    auto replaced = none;
    if (strokes[(size_t)count - 1].colour.getAlpha() == 255)
        replaced = { maxInts (upper.belowTop, upper.firstRow),
                     minInts (_mm_sub_epi32 (upper.aboveBottom, _mm_set1_epi32 (1)), upper.lastRow) };
    auto* const line = pixels.getPixelPointer (c - deviceCorner.x, 0 - deviceCorner.y);
    for (int i = 0; i + 1 < count; ++i)
        blendFourColumns (line, pixels.lineStride, four[i], strokes[(size_t)i].colour, replaced);
    blendFourColumns (line, pixels.lineStride, upper, strokes[(size_t)count - 1].colour, none);
    return fourColumns;
}

TOVAN_WIDE_VECTORS void TraceCanvas::blendFourColumns (juce::uint8* rowZero, int lineStride, const FourColumns& four,
                                                       juce::PixelARGB colour, const SkippedRows& left) noexcept
{
    const auto skipFirst = left.from, skipLast = left.to;
    // Copies rather than a structured binding: C++17 lets the lambdas below capture variables, not bindings.
    const auto top0 = four.top0, top1 = four.top1, bottom0 = four.bottom0, bottom1 = four.bottom1;
    const auto topPerDu = four.topPerDu, bottomPerDu = four.bottomPerDu, span = four.span;
    const auto belowTop = four.belowTop, aboveBottom = four.aboveBottom, firstRow = four.firstRow,
               lastRow = four.lastRow;
    const auto from = four.from, to = four.to, lowestAboveBottom = four.lowestAboveBottom,
               highestBelowTop = four.highestBelowTop;
    // Lane j is column j, worked out with the arithmetic blendRows gives it, so that every pixel
    // comes out the same to the bit.
    const auto zero = _mm_setzero_ps(), one = _mm_set1_ps (1.0f), half = _mm_set1_ps (0.5f);
    // rampArea, to the bit: 0 up to 0, then half u squared, then from 1 on u - 1/2, which is
    // 1/2 + (u - 1): u - 1 is exact below 2^24 pixels, so both round alike.
    const auto rampAreas = [&] (__m128 u)
    {
        const auto within = _mm_min_ps (_mm_max_ps (u, zero), one);
        return _mm_add_ps (_mm_mul_ps (_mm_mul_ps (half, within), within), _mm_max_ps (_mm_sub_ps (u, one), zero));
    };
    // areaAbove is worked out for a lane only at the rows its edge crosses (at the others the lane
    // takes the whole span, nothing or no pixel), where the edge lies neither wholly above the row's
    // top nor wholly below it: the one-column arithmetic's tests for those come out false there.
    // Flat pieces are rare; four columns without one skip their test too.
    const auto areaAbove = [&] (__m128 u0, __m128 u1, __m128 perDu, auto anyFlat)
    {
        const auto sloped = _mm_mul_ps (_mm_sub_ps (rampAreas (u1), rampAreas (u0)), perDu);
        if constexpr (!decltype (anyFlat)::value)
            return sloped;
        const auto flat =
            _mm_mul_ps (span, _mm_min_ps (_mm_max_ps (_mm_mul_ps (half, _mm_add_ps (u0, u1)), zero), one));
        const auto isFlat = _mm_cmpeq_ps (perDu, zero);
        return _mm_or_ps (_mm_and_ps (isFlat, flat), _mm_andnot_ps (isFlat, sloped));
    };
    // The colour's bytes as the three bytes of each of four pixels lie, widened: blue, green, red,
    // blue, ... (the last four lanes of the second half are not used).
    const auto blue = (short)colour.getBlue(), green = (short)colour.getGreen(), red = (short)colour.getRed();
    const auto colourLow = _mm_setr_epi16 (blue, green, red, blue, green, red, blue, green);
    const auto colourHigh = _mm_setr_epi16 (red, blue, green, red, 0, 0, 0, 0);
    const auto alpha = (int)colour.getAlpha();

    const auto flatLanes = _mm_or_ps (_mm_cmpeq_ps (topPerDu, zero), _mm_cmpeq_ps (bottomPerDu, zero));
    // Rows are skipped only under an opaque stroke drawn with others.
    const auto skipsRows = _mm_movemask_epi8 (_mm_cmpgt_epi32 (skipFirst, skipLast)) != 0xffff;
    const auto rowsOf = [&] (auto anyFlat, auto skipping)
    {
        auto r = _mm_set1_ps ((float)from);
        auto here = _mm_set1_epi32 (from);
        for (int row = from; row <= to; ++row, r = _mm_add_ps (r, one), here = _mm_add_epi32 (here, _mm_set1_epi32 (1)))
        {
            // An edge that crosses none of the four columns at this row needs no working out.
            auto underBottom = span, underTop = zero;
            if (row >= lowestAboveBottom)
            {
                const auto wholeSpan = _mm_castsi128_ps (_mm_cmplt_epi32 (here, aboveBottom));
                const auto area = areaAbove (_mm_sub_ps (bottom0, r), _mm_sub_ps (bottom1, r), bottomPerDu, anyFlat);
                underBottom = _mm_or_ps (_mm_and_ps (wholeSpan, span), _mm_andnot_ps (wholeSpan, area));
            }
            if (row < highestBelowTop)
            {
                const auto clearOfTop =
                    _mm_castsi128_ps (_mm_cmpgt_epi32 (here, _mm_sub_epi32 (belowTop, _mm_set1_epi32 (1))));
                underTop = _mm_andnot_ps (clearOfTop,
                                          areaAbove (_mm_sub_ps (top0, r), _mm_sub_ps (top1, r), topPerDu, anyFlat));
            }
            const auto levels =
                _mm_cvttps_epi32 (_mm_mul_ps (_mm_sub_ps (underBottom, underTop), _mm_set1_ps (256.0f)));
            // Lanes outside their column's rows, or skipped, draw nothing.
            const auto outside = _mm_or_si128 (_mm_cmplt_epi32 (here, firstRow), _mm_cmpgt_epi32 (here, lastRow));
            auto notDrawn = outside;
            if constexpr (decltype (skipping)::value)
                notDrawn = _mm_or_si128 (notDrawn, _mm_andnot_si128 (_mm_or_si128 (_mm_cmplt_epi32 (here, skipFirst),
                                                                                   _mm_cmpgt_epi32 (here, skipLast)),
                                                                     _mm_set1_epi32 (-1)));
            const auto drawn = _mm_andnot_si128 (notDrawn, levels);
            if (_mm_movemask_epi8 (_mm_cmpgt_epi32 (drawn, _mm_setzero_si128())) == 0)
                continue; // no level: every pixel stays as it is
            // blendPixel's arithmetic, channel by channel: a level of 255 or more draws in full (and an
            // opaque colour in full is the colour itself, as its alpha leaves a keep of 1); none leaves
            // the pixel as it is.
            // In sixteen bits (a level never comes near their limits): none below 0, and 255 up to
            // 256 (one more, where a level exceeds 254) and no further.
            const auto levels16 = _mm_max_epi16 (_mm_packs_epi32 (drawn, drawn), _mm_setzero_si128()); // 0 to 3, again
            const auto strengths16 = _mm_min_epi16 (
                _mm_sub_epi16 (levels16, _mm_cmpgt_epi16 (levels16, _mm_set1_epi16 (254))), _mm_set1_epi16 (256));
            const auto keeps16 = _mm_sub_epi16 (
                _mm_set1_epi16 (256), _mm_srli_epi16 (_mm_mullo_epi16 (strengths16, _mm_set1_epi16 ((short)alpha)), 8));
            // Each pixel's value spread over its three bytes: lanes 0 to 7 are the bytes of pixels
            // 0, 0, 0, 1, 1, 1, 2, 2, lanes 8 to 11 those of pixels 2, 3, 3, 3.
            const auto spreadLow = [] (__m128i v) {
                return _mm_shufflehi_epi16 (_mm_shufflelo_epi16 (v, _MM_SHUFFLE (1, 0, 0, 0)),
                                            _MM_SHUFFLE (2, 2, 1, 1));
            };
            const auto spreadHigh = [] (__m128i v) { return _mm_shufflelo_epi16 (v, _MM_SHUFFLE (3, 3, 3, 2)); };
            auto* pixel = rowZero + row * lineStride;
            juce::uint32 lastFour;
            std::memcpy (&lastFour, pixel + 8, sizeof (lastFour));
            const auto under = _mm_unpacklo_epi64 (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (pixel)),
                                                   _mm_cvtsi32_si128 ((int)lastFour));
            const auto blend = [] (__m128i underWide, __m128i colourWide, __m128i s, __m128i k)
            {
                return _mm_add_epi16 (_mm_srli_epi16 (_mm_mullo_epi16 (s, colourWide), 8),
                                      _mm_srli_epi16 (_mm_mullo_epi16 (underWide, k), 8));
            };
            const auto low = blend (_mm_unpacklo_epi8 (under, _mm_setzero_si128()), colourLow, spreadLow (strengths16),
                                    spreadLow (keeps16));
            const auto high = blend (_mm_unpackhi_epi8 (under, _mm_setzero_si128()), colourHigh,
                                     spreadHigh (strengths16), spreadHigh (keeps16));
            const auto packed = _mm_packus_epi16 (low, high);
            _mm_storel_epi64 (reinterpret_cast<__m128i*> (pixel), packed);
            lastFour = (juce::uint32)_mm_cvtsi128_si32 (_mm_srli_si128 (packed, 8));
            std::memcpy (pixel + 8, &lastFour, sizeof (lastFour));
        }
    };
    if (skipsRows)
        rowsOf (std::true_type {}, std::true_type {});
    else if (_mm_movemask_ps (flatLanes) != 0)
        rowsOf (std::true_type {}, std::false_type {});
    else
        rowsOf (std::false_type {}, std::false_type {});
}
#endif

TraceCanvas::ColumnRows TraceCanvas::takeColumn (ColumnPieces& column, const Stroke& stroke, int c, int first,
                                                 int last) const noexcept
{
    if (c < stroke.columns.first || c > stroke.columns.last)
        return {};
    const auto x0 = (float)c, x1 = x0 + 1.0f;
    if (stroke.extent.left < x0 && x1 < stroke.extent.right)
    {
        const auto i = (size_t)(samplesPerColumn * c - stroke.kLo);
        column.takeThrough (x0, &stroke.top[i], &stroke.bottom[i]);
    }
    else if (takeEnds (column, stroke, c, first, last))
    {
        column.prepare();
    }
    else
    {
        return {};
    }
    if (!std::isfinite (column.highestTop) || !std::isfinite (column.lowestBottom))
        return {}; // a sample no edge reached: cannot happen for points in order, but never draw garbage
    ColumnRows rows;
    const auto [highestTopRow, belowTop, aboveBottom, belowBottom] =
        floorsAndCeilings (column.highestTop, column.lowestTop, column.highestBottom, column.lowestBottom);
    rows.rowTop = std::max (deviceArea.getY(), highestTopRow);
    rows.rowBottom = std::min (deviceArea.getBottom() - 1, belowBottom - 1);
    rows.span = column.x[column.count - 1] - column.x[0];
    rows.belowTop = belowTop;
    rows.aboveBottom = aboveBottom;
    return rows;
}

bool TraceCanvas::takeEnds (ColumnPieces& column, const Stroke& stroke, int c, int first, int last) const noexcept
{
    // A column where the stroke begins or ends: its samples within the stroke, the ends and the caps.
    const auto [left, right] = stroke.extent;
    const auto radius = stroke.radius;
    const auto x0 = (float)c, x1 = x0 + 1.0f;
    const auto sample = [&] (int k, float x)
    {
        const auto i = (size_t)(k - stroke.kLo);
        column.add (x, stroke.top[i], stroke.bottom[i]);
    };
    // The stroke's ends are single points on its centre line, where the round caps rise like a
    // square root: points on the cap's circle, closer together towards the end, follow it there.
    const auto cap = [&] (juce::Point<float> centre, float from, float to)
    {
        const auto rightwards = to > from;
        for (int i = 0; i < capPoints; ++i)
        {
            const auto f = capSpacing[rightwards ? i : capPoints - 1 - i];
            const auto x = from + (to - from) * f;
            const auto d = x - centre.x;
            const auto h = std::sqrt (std::max (radius * radius - d * d, 0.0f));
            column.add (x, centre.y - h, centre.y + h);
        }
    };
    if (left >= x0)
    {
        column.add (left, stroke.leftEnd.top, stroke.leftEnd.bottom);
        const auto next = (float)(floorToInt (left / sampleStep) + 1) * sampleStep;
        if (!butt)
            cap (points[(size_t)first], left, std::min (next, right));
    }
    else
    {
        sample (samplesPerColumn * c, x0);
    }
    for (int j = 1; j < samplesPerColumn; ++j)
    {
        const auto x = x0 + (float)j * sampleStep;
        if (left < x && x < right)
            sample (samplesPerColumn * c + j, x);
    }
    if (right <= x1)
    {
        if (!butt)
            cap (points[(size_t)last], right, std::max (column.x[column.count - 1], left));
        column.add (right, stroke.rightEnd.top, stroke.rightEnd.bottom);
    }
    else
    {
        sample (samplesPerColumn * c + samplesPerColumn, x1);
    }
    if (column.count < 2)
        return false;
    column.dropStraightPoints();
    return true;
}

int TraceCanvas::bandOf (int column) const noexcept
{
    return deviceBand (column + deviceCorner.x) - deviceBand (deviceCorner.x);
}

juce::Rectangle<int> TraceCanvas::bandColumnsOf (int band) const noexcept
{
    // Bands lie on the device grid itself, not on the image: JUCE draws the first column of each
    // image a level differently from the rest, so a band starting where the paint's area happens
    // to start would make a pixel depend on how much was painted.
    const auto firstBand = deviceBand (deviceCorner.x);
    const auto left = std::max ((firstBand + band) * bandColumns - deviceCorner.x, 0);
    const auto right = std::min ((firstBand + band + 1) * bandColumns - deviceCorner.x, deviceArea.getWidth());
    return { left, 0, std::max (right - left, 0), deviceArea.getHeight() };
}

void TraceCanvas::touch (int column, int rowTop, int rowBottom) noexcept
{
    auto& span = spans[(size_t)bandOf (column)];
    if (span.top > span.bottom)
    {
        span.top = rowTop;
        span.bottom = rowBottom;
        return;
    }
    span.top = std::min (span.top, rowTop);
    span.bottom = std::max (span.bottom, rowBottom);
}

void TraceCanvas::flush (juce::Graphics& g)
{
    if (deviceArea.isEmpty() || target.isValid())
        return;
    // JUCE draws an image at the opacity of the context's colour, which the caller may have left
    // translucent (a dashed trace drawn between two strokes): the strokes hold their own alphas.
    const juce::Graphics::ScopedSaveState saved (g);
    g.setOpacity (1.0f);
    for (size_t i = 0; i < spans.size(); ++i)
    {
        auto& span = spans[(size_t)i];
        if (span.top > span.bottom)
            continue;
        // The band's own part of the image sets its columns and rows: no clip has to part it from
        // its neighbours (at a fractional scale a clip could not fall between device pixels).
        const auto columns = bandColumnsOf ((int)i);
        const auto part = columns.withTop (span.top).withBottom (span.bottom + 1);
        g.drawImageTransformed (
            image.getClippedImage (part),
            juce::AffineTransform::scale (1.0f / grid.scale)
                .translated (((float)(deviceCorner.x + part.getX()) + blitNudge) / grid.scale - grid.offset.x,
                             ((float)(deviceCorner.y + part.getY()) + blitNudge) / grid.scale - grid.offset.y),
            false);
        clearRows (part);
        span = Span();
    }
}

void TraceCanvas::clearRows (juce::Rectangle<int> part)
{
    const juce::Image::BitmapData pixels (image, part.getX(), part.getY(), part.getWidth(), part.getHeight(),
                                          juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < pixels.height; ++y)
        std::memset (pixels.getLinePointer (y), 0, (size_t)(part.getWidth() * pixels.pixelStride));
}

} // namespace tovan::onyx
