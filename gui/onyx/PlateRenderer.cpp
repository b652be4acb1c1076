#include "gui/onyx/PlateRenderer.h"

#include "gui/LargeImage.h"
#include "gui/compat/Pixels.h"
#include "gui/onyx/ShadowCache.h"

#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace tovan::onyx
{
namespace
{
using Point = juce::Point<float>;
using detail::PlateRandom;

constexpr float logicalPerUnit = 0.8f; // one plate unit in logical pixels
constexpr float marginUnits = 40.0f;   // the 32 logical pixels of shadow margin
constexpr int marginPixels = 32;
constexpr float stoneInset = 3.0f; // the stone field's distance from the body's edge
constexpr float pi = juce::MathConstants<float>::pi;

std::atomic<int> renders { 0 };

/** The numbers every layer shares: the plate in units, the stone field and the device scale k. */
struct Geometry
{
    float W, H;   // plate in units
    float w6, h6; // stone field in units
    float C;      // chamfer in units
    float k;      // device pixels per unit
};

juce::Colour grey (int r, int g, int b, float alpha)
{
    return juce::Colour (static_cast<juce::uint8> (r), static_cast<juce::uint8> (g), static_cast<juce::uint8> (b))
        .withAlpha (alpha);
}

} // namespace

namespace detail
{
juce::Path chamfered (juce::Rectangle<float> r, float c)
{
    juce::Path p;
    p.startNewSubPath (r.getX() + c, r.getY());
    p.lineTo (r.getRight() - c, r.getY());
    p.lineTo (r.getRight(), r.getY() + c);
    p.lineTo (r.getRight(), r.getBottom() - c);
    p.lineTo (r.getRight() - c, r.getBottom());
    p.lineTo (r.getX() + c, r.getBottom());
    p.lineTo (r.getX(), r.getBottom() - c);
    p.lineTo (r.getX(), r.getY() + c);
    p.closeSubPath();
    return p;
}
} // namespace detail

namespace
{
using detail::chamfered;

void fillFacet (juce::Graphics& g, Point a, Point b, Point c, Point d, juce::Colour colour)
{
    juce::Path p;
    p.startNewSubPath (a);
    p.lineTo (b);
    p.lineTo (c);
    p.lineTo (d);
    p.closeSubPath();
    g.setColour (colour);
    g.fillPath (p);
}

juce::Rectangle<float> stoneField (const Geometry& geo) { return { stoneInset, stoneInset, geo.w6, geo.h6 }; }

/** While it lives, the clip narrowed to the device rows that a shape within `bounds` (in the
    context's units) can touch, across the clip's whole width. JUCE builds the edge table of every
    fill as tall as the clip, with room in every row for the most points a row has needed so far,
    and copies it to a larger one whenever a row outgrows it; a flow line, vein or ring crosses a few
    dozen of the texture's rows, and the copies of a table as tall as the texture (in fresh memory
    on a worker) cost more than the line. Each row of a table is built on its own from the shape's
    lines, and the clip's left and right ends stay where they were, so the rows kept come out as
    under the whole clip. */
class RowsOf
{
public:
    RowsOf (juce::Graphics& g, juce::Rectangle<float> bounds, bool narrow)
        : saved (g)
    {
        if (!narrow)
            return;
        constexpr int wide = 1 << 20;  // units: far beyond every image's sides
        constexpr float margin = 2.0f; // units: over a device pixel beyond the shape, however rounded
        g.reduceClipRegion (juce::Rectangle<int>::leftTopRightBottom (
            -wide, static_cast<int> (std::floor (bounds.getY() - margin)), wide,
            static_cast<int> (std::ceil (bounds.getBottom() + margin))));
    }

private:
    const juce::Graphics::ScopedSaveState saved;
};

/** g.fillPath within the rows the path covers (see RowsOf). */
void fillInRows (juce::Graphics& g, const juce::Path& path, bool narrow)
{
    const RowsOf rows (g, path.getBounds(), narrow);
    g.fillPath (path);
}

/** g.strokePath within the rows the stroke covers, outlined as Graphics::strokePath outlines it. */
void strokeInRows (juce::Graphics& g, const juce::Path& path, const juce::PathStrokeType& type, bool narrow)
{
    juce::Path outline;
    type.createStrokedPath (outline, path, {}, g.getInternalContext().getPhysicalPixelScaleFactor());
    fillInRows (g, outline, narrow);
}

// --- Texture pixels ------------------------------------------------------------------------------

/** A value-noise grid of random nodes, with the cell position and smoothstep weight of every texture
    column and row worked out once instead of per pixel. */
class NoiseGrid
{
public:
    NoiseGrid (float cell, int width, int height, PlateRandom& random)
        : columns (static_cast<int> (std::ceil (static_cast<float> (width) / cell)) + 2)
        , rows (static_cast<int> (std::ceil (static_cast<float> (height) / cell)) + 2)
        , nodes (static_cast<size_t> (rows * columns))
        , xs (axis (cell, width))
        , ys (axis (cell, height))
    {
        for (auto& node : nodes)
            node = random.next();
    }

    float at (int x, int y) const noexcept
    {
        const auto& cx = xs[static_cast<size_t> (x)];
        const auto& cy = ys[static_cast<size_t> (y)];
        const auto* top = nodes.data() + cy.index * columns + cx.index;
        const auto* bottom = top + columns;
        const auto upper = top[0] + (top[1] - top[0]) * cx.weight;
        const auto lower = bottom[0] + (bottom[1] - bottom[0]) * cx.weight;
        return upper + (lower - upper) * cy.weight;
    }

private:
    struct Cell
    {
        int index;
        float weight;
    };

    static std::vector<Cell> axis (float cell, int length)
    {
        std::vector<Cell> cells (static_cast<size_t> (length));
        for (int i = 0; i < length; ++i)
        {
            const auto position = static_cast<float> (i) / cell;
            const auto index = static_cast<int> (position);
            const auto f = position - static_cast<float> (index);
            cells[static_cast<size_t> (i)] = { index, f * f * (3.0f - 2.0f * f) };
        }
        return cells;
    }

    int columns, rows;
    std::vector<float> nodes;
    std::vector<Cell> xs, ys;
};

/** juce::Colour::interpolatedWith between two colours, looked up: it tweens by the proportion rounded to
    1/255, so 256 entries hold every colour it can return for a proportion inside (0, 1). */
class ColourRamp
{
public:
    ColourRamp (juce::Colour fromColour, juce::Colour toColour)
        : from (fromColour)
        , to (toColour)
    {
        table[0] = from;
        // (i - 0.25) / 255 rounds back to the tween amount i and stays below 1 for i = 255, where
        // interpolatedWith tweens instead of returning the end colour.
        for (size_t i = 1; i < table.size(); ++i)
            table[i] = from.interpolatedWith (to, (static_cast<float> (i) - 0.25f) / 255.0f);
    }

    juce::Colour at (float proportion) const noexcept
    {
        if (proportion <= 0.0f)
            return from;
        if (proportion >= 1.0f)
            return to;
        return table[static_cast<size_t> (juce::roundToInt (proportion * 255.0f))];
    }

private:
    juce::Colour from, to;
    std::array<juce::Colour, 256> table;
};

juce::uint8 shaded (juce::uint8 channel, float factor)
{
    return static_cast<juce::uint8> (juce::jlimit (0.0f, 255.0f, static_cast<float> (channel) * factor));
}

/** The texture's noise pixels, written row by row through the bitmap, one draw per pixel. */
juce::Image noiseTexture (const Palette& palette, PlateRandom& random, const Geometry& geo)
{
    const int tw = std::max (1, compat::roundPixelToInt (geo.k * geo.w6));
    const int th = std::max (1, compat::roundPixelToInt (geo.k * geo.h6));
    // Megabytes of pixels for a control plate: in memory of its own, which is faulted in by 2 MB pages.
    auto texture = makeLargeImage (juce::Image::RGB, tw, th);

    const NoiseGrid coarse (34.0f * geo.k, tw, th, random);
    const NoiseGrid fine (7.0f * geo.k, tw, th, random);
    const ColourRamp firstRamp (palette.stoneStart, palette.stoneMid);
    const ColourRamp secondRamp (palette.stoneMid, palette.stoneEnd);

    const juce::Image::BitmapData pixels (texture, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < th; ++y)
    {
        auto* out = pixels.getLinePointer (y);
        const auto down = static_cast<float> (y) / static_cast<float> (th) * 0.45f;
        for (int x = 0; x < tw; ++x, out += pixels.pixelStride)
        {
            const auto t = static_cast<float> (x) / static_cast<float> (tw) * 0.55f + down;
            const auto base = t < 0.6f ? firstRamp.at (t / 0.6f) : secondRamp.at ((t - 0.6f) / 0.4f);
            const auto u = random.next();
            const auto b = (coarse.at (x, y) - 0.5f) * 0.2f + (fine.at (x, y) - 0.5f) * 0.07f + (u - 0.5f) * 0.08f;
            reinterpret_cast<juce::PixelRGB*> (out)->setARGB (255, shaded (base.getRed(), 1.0f + b),
                                                              shaded (base.getGreen(), 1.0f + b),
                                                              shaded (base.getBlue(), 1.0f + 0.9f * b));
        }
    }
    return texture;
}

// --- Texture layers, drawn in units -----------------------------------------------------------------

/** A radial glow that fades to nothing at its radius. Outside the circle it adds nothing, so the fill
    can stop two device pixels beyond the circle's square without changing a pixel. */
void fillBlob (juce::Graphics& g, Point centre, float radius, juce::Colour colour, float k, bool bounded)
{
    g.setGradientFill (
        juce::ColourGradient (colour, centre, colour.withAlpha (0.0f), centre.translated (radius, 0.0f), true));
    if (bounded)
        g.fillRect (juce::Rectangle<float> (centre, centre).expanded (radius + 2.0f / k));
    else
        g.fillAll();
}

void glowBlobs (juce::Graphics& g, PlateRandom& random, const Geometry& geo, juce::Colour tint, bool bounded)
{
    for (int i = 0; i < 7; ++i)
    {
        const auto cx = random.next() * geo.w6;
        const auto cy = random.next() * geo.h6;
        const auto r = 60.0f + 120.0f * random.next();
        fillBlob (g, { cx, cy }, r, tint.withAlpha (0.05f), geo.k, bounded);
    }
}

struct Band
{
    float spacing, f1, f2, a1, a2, phase;

    float wave (float x, float base) const noexcept
    {
        return base + 0.22f * x + a1 * std::sin (f1 * x + phase) + a2 * std::sin (f2 * x + 2.0f * phase);
    }
};

constexpr float strataStart = -10.0f;
constexpr float strataStep = 6.0f;

/** The wave from its start through the points every 6 units up to xEnd. */
void addWave (juce::Path& p, const Band& band, float base, float xEnd)
{
    p.startNewSubPath (strataStart, band.wave (strataStart, base));
    for (int n = 1;; ++n)
    {
        const auto x = strataStart + strataStep * static_cast<float> (n);
        if (x > xEnd)
            break;
        p.lineTo (x, band.wave (x, base));
    }
}

void strata (juce::Graphics& g, PlateRandom& random, const Geometry& geo, bool inRows)
{
    const auto xEnd = geo.w6 + 10.0f;
    auto y = -0.5f * geo.h6;
    for (int i = 0; y < 1.5f * geo.h6; ++i)
    {
        Band band;
        band.spacing = 5.0f + 22.0f * random.next();
        band.f1 = 0.003f + 0.003f * random.next();
        band.f2 = 0.011f + 0.008f * random.next();
        band.a1 = 10.0f + 16.0f * random.next();
        band.a2 = 2.0f + 3.0f * random.next();
        band.phase = 6.0f * random.next();

        juce::Path outline;
        addWave (outline, band, y, xEnd);
        for (int n = 0;; ++n)
        {
            const auto x = xEnd - strataStep * static_cast<float> (n);
            if (x < strataStart)
                break;
            outline.lineTo (x, band.wave (x, y + band.spacing));
        }
        outline.closeSubPath();

        switch (i % 4)
        {
        case 0:
            g.setColour (grey (170, 170, 178, 0.07f));
            break;
        case 2:
            g.setColour (juce::Colours::black.withAlpha (0.28f));
            break;
        default:
            g.setColour (grey (120, 120, 128, 0.035f));
            break;
        }
        fillInRows (g, outline, inRows);

        if (random.next() < 0.22f)
        {
            const auto baseLine = y + random.next() * band.spacing;
            const auto alpha = 0.08f + 0.1f * random.next();
            const auto width = 0.5f + 0.8f * random.next();
            juce::Path vein;
            addWave (vein, band, baseLine, xEnd);
            g.setColour (grey (225, 225, 232, alpha));
            strokeInRows (g, vein,
                          juce::PathStrokeType (width, juce::PathStrokeType::mitered, juce::PathStrokeType::butt),
                          inRows);
        }
        y += band.spacing;
    }
}

struct Pole
{
    Point centre;
    float spin;
};

std::array<Pole, 4> polesFor (const Geometry& geo)
{
    return { { { { 0.24f * geo.w6, 0.5f * geo.h6 }, 1.0f },
               { { 0.62f * geo.w6, 0.35f * geo.h6 }, -1.0f },
               { { 0.88f * geo.w6, 0.75f * geo.h6 }, 1.0f },
               { { 0.45f * geo.w6, 0.95f * geo.h6 }, -1.0f } } };
}

constexpr int flowLines = 170;
constexpr int flowSteps = 260;
constexpr float flowStepLength = 3.0f;

/** The points of one line of the flow field: it drifts right and swirls around the poles. */
std::vector<Point> flowLine (int j, const std::array<Pole, 4>& poles, const Geometry& geo)
{
    Point p { -20.0f, static_cast<float> (j) / static_cast<float> (flowLines) * geo.h6 * 1.3f - 0.15f * geo.h6 };
    std::vector<Point> points { p };
    points.reserve (flowSteps + 1);
    for (int step = 0; step < flowSteps && p.x < geo.w6 + 20.0f; ++step)
    {
        Point v { 1.0f, 0.15f };
        for (const auto& pole : poles)
        {
            const auto d = p - pole.centre;
            const auto f = 2600.0f / (d.x * d.x + d.y * d.y + 900.0f);
            v += Point { -d.y, d.x } * (pole.spin * f / 30.0f);
        }
        const auto length = v.getDistanceFromOrigin();
        if (!(length > 0.0f)) // a dead calm: the line cannot move on
            break;
        p += v * (flowStepLength / length);
        points.push_back (p);
    }
    return points;
}

/** The polyline through the points, without the runs of segments that lie wholly outside `visible`:
    most lines spend more than half their steps beside the stone, and a stroke (with its mitred
    joints and butt ends) never reaches further than a few units from its segments, so the
    visible pixels stay as they are. */
juce::Path visibleRuns (const std::vector<Point>& points, juce::Rectangle<float> visible, bool trim)
{
    juce::Path line;
    if (!trim)
    {
        line.startNewSubPath (points.front());
        for (size_t i = 1; i < points.size(); ++i)
            line.lineTo (points[i]);
        return line;
    }

    bool inRun = false;
    for (size_t i = 1; i < points.size(); ++i)
    {
        const auto segment = juce::Rectangle<float> (points[i - 1], points[i]);
        if (!segment.intersects (visible) && !visible.contains (points[i]))
        {
            inRun = false;
            continue;
        }
        if (!inRun)
            line.startNewSubPath (points[i - 1]);
        line.lineTo (points[i]);
        inRun = true;
    }
    return line;
}

void flowField (juce::Graphics& g, PlateRandom& random, const Geometry& geo, const Palette& palette, bool trim,
                bool inRows)
{
    constexpr float strokeReach = 10.0f; // beyond a mitred joint of the 1.8 unit halo
    const auto visible = juce::Rectangle<float> (geo.w6, geo.h6).expanded (strokeReach);
    const auto poles = polesFor (geo);
    const juce::PathStrokeType halo (1.8f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
    const juce::PathStrokeType core (0.6f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
    for (int j = 0; j < flowLines; ++j)
    {
        const auto line = visibleRuns (flowLine (j, poles, geo), visible, trim);
        const auto colour = (j % 3 == 0 ? palette.tintAlt : palette.tint).withAlpha (0.08f + 0.1f * random.next());
        g.setColour (colour.withMultipliedAlpha (0.3f));
        strokeInRows (g, line, halo, inRows);
        g.setColour (colour);
        strokeInRows (g, line, core, inRows);
    }
}

void poleRings (juce::Graphics& g, const Geometry& geo, juce::Colour tint, bool inRows)
{
    for (const auto& pole : polesFor (geo))
    {
        for (int n = 0; n <= 12; ++n)
        {
            const auto r = 5.0f + 6.0f * static_cast<float> (n);
            g.setColour (tint.withAlpha (0.13f * (1.0f - r / 80.0f)));
            // The ring as Graphics::drawEllipse draws a circle: the band between two circles.
            constexpr float thickness = 1.0f;
            const juce::Rectangle<float> circle (pole.centre.x - r, pole.centre.y - r, 2.0f * r, 2.0f * r);
            juce::Path ring;
            ring.addEllipse (circle.expanded (thickness * 0.5f));
            ring.addEllipse (circle.reduced (thickness * 0.5f));
            ring.setUsingNonZeroWinding (false);
            fillInRows (g, ring, inRows);
        }
        constexpr float glowRadius = 60.0f;
        g.setGradientFill (juce::ColourGradient (tint.withAlpha (0.16f), pole.centre, tint.withAlpha (0.0f),
                                                 pole.centre.translated (glowRadius, 0.0f), true));
        juce::Path disc;
        disc.addEllipse (pole.centre.x - glowRadius, pole.centre.y - glowRadius, 2.0f * glowRadius, 2.0f * glowRadius);
        fillInRows (g, disc, inRows);
    }
}

/** Dots never share a pixel (they are 14 units apart), so one path of all of them fills the same
    pixels as one fill per dot; and a path for each row of dots, filled within its rows, the same
    again, while the whole grid's path would put a hundred dots' edges into every row of a table as
    tall as the texture. */
void dotGrid (juce::Graphics& g, const Geometry& geo, juce::Colour tint, bool batched, bool inRows)
{
    constexpr float diameter = 1.1f;
    g.setColour (tint.withAlpha (0.07f));
    juce::Path dots;
    int row = 0;
    for (float y = 6.0f; y < geo.h6; y += 12.0f, ++row)
    {
        for (float x = row % 2 == 0 ? 4.0f : 11.0f; x < geo.w6; x += 14.0f)
        {
            const juce::Rectangle<float> dot (x - diameter / 2.0f, y - diameter / 2.0f, diameter, diameter);
            if (batched)
                dots.addEllipse (dot);
            else
                g.fillEllipse (dot);
        }
        if (batched && inRows)
        {
            fillInRows (g, dots, true);
            dots.clear();
        }
    }
    if (batched && !inRows)
        g.fillPath (dots);
}

void scratches (juce::Graphics& g, PlateRandom& random, const Geometry& geo, juce::Colour tint, bool inRows)
{
    for (int i = 0; i < 28; ++i)
    {
        const auto x0 = random.next() * geo.w6;
        const auto y0 = random.next() * geo.h6;
        const auto length = 4.0f + 110.0f * std::pow (random.next(), 2.2f);
        const auto base = random.next() < 0.6f ? -0.5f : 0.9f;
        const auto angle = base + (random.next() - 0.5f) * 1.2f;
        const auto bend = (random.next() - 0.5f) * length * 0.25f;
        const auto alpha = 0.02f + 0.08f * random.next();
        const auto width = 0.35f + 0.7f * random.next();

        const auto c = std::cos (angle), s = std::sin (angle);
        juce::Path scratch;
        scratch.startNewSubPath (x0, y0);
        scratch.quadraticTo (x0 + length * c / 2.0f - bend * s, y0 + length * s / 2.0f + bend * c, x0 + length * c,
                             y0 + length * s);
        g.setColour (tint.withAlpha (alpha));
        strokeInRows (g, scratch,
                      juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded),
                      inRows);
    }
}

// --- Gradient fills that skip what they would leave unchanged ----------------------------------------

/** A stretch of a linear gradient's axis, in proportions of its length (infinite at open ends). */
struct Span
{
    double from, to;
};

/** Where a linear gradient paints anything: between stops that are not both transparent, and beyond
    an end stop that is not. Spans closer than twice the margin are merged; each grows by the margin. */
std::vector<Span> visibleSpans (const juce::ColourGradient& gradient, double margin)
{
    constexpr auto infinity = std::numeric_limits<double>::infinity();
    const auto count = gradient.getNumColours();
    const auto visible = [&gradient] (int i) { return gradient.getColour (i).getAlpha() > 0; };

    std::vector<Span> spans;
    const auto add = [&spans, margin] (double from, double to)
    {
        if (!spans.empty() && from - spans.back().to <= 2.0 * margin)
            spans.back().to = to;
        else
            spans.push_back ({ from, to });
    };
    if (count > 0 && visible (0))
        add (-infinity, gradient.getColourPosition (0));
    for (int i = 0; i + 1 < count; ++i)
        if (visible (i) || visible (i + 1))
            add (gradient.getColourPosition (i), gradient.getColourPosition (i + 1));
    if (count > 0 && visible (count - 1))
        add (gradient.getColourPosition (count - 1), infinity);

    for (auto& span : spans)
        span = { span.from - margin, span.to + margin };
    return spans;
}

/** The strip of the plane whose projection on the gradient's axis lies in the span. */
juce::Path spanStrip (const juce::ColourGradient& gradient, const Span& span, float reach)
{
    const auto axis = gradient.point2 - gradient.point1;
    const auto length = axis.getDistanceFromOrigin();
    const auto along = axis / length;
    const Point across { -along.y, along.x };
    const auto from = std::isfinite (span.from) ? static_cast<float> (span.from) * length : -reach;
    const auto to = std::isfinite (span.to) ? static_cast<float> (span.to) * length : length + reach;

    juce::Path strip;
    strip.startNewSubPath (gradient.point1 + along * from + across * reach);
    strip.lineTo (gradient.point1 + along * to + across * reach);
    strip.lineTo (gradient.point1 + along * to - across * reach);
    strip.lineTo (gradient.point1 + along * from - across * reach);
    strip.closeSubPath();
    return strip;
}

/** Fills the area with a linear gradient. With `visibleOnly`, only across the strips where the
    gradient paints anything: elsewhere every pixel would be blended with a transparent colour,
    which changes nothing. `margin` (in the context's units) covers JUCE sampling gradients at pixel
    edges and the strips' anti-aliased borders. */
void fillLinear (juce::Graphics& g, const juce::ColourGradient& gradient, juce::Rectangle<float> area, float margin,
                 bool visibleOnly)
{
    g.setGradientFill (gradient);
    const auto length = gradient.point1.getDistanceFrom (gradient.point2);
    if (!visibleOnly || gradient.isRadial || !(length > 0.0f))
    {
        g.fillRect (area);
        return;
    }

    const auto spans = visibleSpans (gradient, margin / length);
    const auto axis = gradient.point2 - gradient.point1;
    if (axis.x == 0.0f)
    {
        // A vertical gradient: its strips are bands of rows, filled as rectangles without a clip.
        for (const auto& span : spans)
        {
            const auto top = std::isfinite (span.from) ? gradient.point1.y + static_cast<float> (span.from) * axis.y
                                                       : -std::numeric_limits<float>::max();
            const auto bottom = std::isfinite (span.to) ? gradient.point1.y + static_cast<float> (span.to) * axis.y
                                                        : std::numeric_limits<float>::max();
            const auto band = area.withTop (std::max (area.getY(), std::min (top, bottom)))
                                  .withBottom (std::min (area.getBottom(), std::max (top, bottom)));
            if (!band.isEmpty())
                g.fillRect (band);
        }
        return;
    }

    const auto reach = area.getWidth() + area.getHeight() + length + gradient.point1.getDistanceFrom (area.getCentre());
    for (const auto& span : spans)
    {
        const juce::Graphics::ScopedSaveState strip (g);
        g.reduceClipRegion (spanStrip (gradient, span, reach));
        g.fillRect (area);
    }
}

/** Fills the area with a radial gradient that is transparent from its rim outwards. With `bounded`,
    only the part of the area inside the rim's square (grown by the margin). */
void fillRadial (juce::Graphics& g, const juce::ColourGradient& gradient, juce::Rectangle<float> area, float margin,
                 bool bounded)
{
    g.setGradientFill (gradient);
    if (!bounded)
    {
        g.fillRect (area);
        return;
    }
    // A clip rather than a smaller rectangle: the area's own edges must stay exactly where they are.
    const auto radius = gradient.point1.getDistanceFrom (gradient.point2);
    const juce::Graphics::ScopedSaveState clipped (g);
    juce::Path square;
    square.addRectangle (juce::Rectangle<float> (gradient.point1, gradient.point1).expanded (radius + margin));
    g.reduceClipRegion (square);
    g.fillRect (area);
}

void textureShade (juce::Graphics& g, const Geometry& geo, juce::Colour tint, bool visibleOnly)
{
    juce::ColourGradient shade (tint.withAlpha (0.09f), 0.0f, 0.0f, juce::Colours::black.withAlpha (0.25f), 0.0f,
                                geo.h6, false);
    shade.addColour (0.08, juce::Colours::transparentBlack);
    shade.addColour (0.92, juce::Colours::transparentBlack);
    // The whole texture, and a unit more for its last, partly covered row and column.
    const auto texture = juce::Rectangle<float> (geo.w6, geo.h6).expanded (1.0f);
    fillLinear (g, shade, texture, 2.0f / geo.k, visibleOnly);
}

/** Whether a render should give up: asked between layers. */
struct Cancel
{
    const std::atomic<bool>* flag = nullptr;

    bool operator()() const noexcept { return flag != nullptr && flag->load (std::memory_order_relaxed); }
};

/** The stone texture: noise pixels, then the layers drawn on it in units. Null when cancelled. */
juce::Image stoneTexture (const Palette& palette, int variant, const Geometry& geo,
                          const detail::PlateShortcuts& shortcuts, Cancel cancelled)
{
    PlateRandom random (variant);
    auto texture = noiseTexture (palette, random, geo);
    if (cancelled())
        return {};

    juce::Graphics g (texture);
    g.addTransform (juce::AffineTransform::scale (geo.k));
    glowBlobs (g, random, geo, palette.tint, shortcuts.boundedBlobs);
    strata (g, random, geo, shortcuts.rowBoundFills);
    if (cancelled())
        return {};
    flowField (g, random, geo, palette, shortcuts.visibleFlowRuns, shortcuts.rowBoundFills);
    if (cancelled())
        return {};
    poleRings (g, geo, palette.tint, shortcuts.rowBoundFills);
    dotGrid (g, geo, palette.tint, shortcuts.batchedDots, shortcuts.rowBoundFills);
    scratches (g, random, geo, palette.tint, shortcuts.rowBoundFills);
    textureShade (g, geo, palette.tint, shortcuts.visibleGradients);
    return texture;
}

// --- Plate layers, drawn in units --------------------------------------------------------------------

/** Device pixels that the opaque body fill paints over whatever lies beneath: the body's octagon
    without its anti-aliased rim, as a wide and a tall rectangle (the tall one is the narrower). */
struct BodyCover
{
    juce::Rectangle<int> wide, tall;

    /** The covered columns [start, end) of a device row (empty when start >= end). */
    juce::Range<int> columns (int row) const noexcept
    {
        if (row >= wide.getY() && row < wide.getBottom())
            return { wide.getX(), wide.getRight() };
        if (row >= tall.getY() && row < tall.getBottom())
            return { tall.getX(), tall.getRight() };
        return {};
    }
};

BodyCover bodyCover (const Geometry& geo)
{
    // A pixel lies wholly inside an edge from ceil(edge) on; one more pixel of margin absorbs float error.
    const auto inner = [&geo] (float fromUnits, float toUnits, float fromUnitsY, float toUnitsY)
    {
        const auto x0 = static_cast<int> (std::ceil ((fromUnits + marginUnits) * geo.k)) + 1;
        const auto x1 = static_cast<int> (std::floor ((toUnits + marginUnits) * geo.k)) - 1;
        const auto y0 = static_cast<int> (std::ceil ((fromUnitsY + marginUnits) * geo.k)) + 1;
        const auto y1 = static_cast<int> (std::floor ((toUnitsY + marginUnits) * geo.k)) - 1;
        return x1 > x0 && y1 > y0 ? juce::Rectangle<int>::leftTopRightBottom (x0, y0, x1, y1) : juce::Rectangle<int>();
    };
    const auto C = std::max (geo.C, 0.0f);
    return { inner (0.0f, geo.W, C, geo.H - C), inner (C, geo.W - C, 0.0f, geo.H) };
}

/** For every device column (or row), the two mask cells that its pixel centre falls between and the
    weight of the second, as JUCE's bilinear image drawing takes them; cells beyond the mask repeat
    its edge. */
struct MaskTap
{
    int first, second;
    float weight;
};

std::vector<MaskTap> maskTaps (int devicePixels, int maskStart, int maskSize, float k)
{
    std::vector<MaskTap> taps (static_cast<size_t> (devicePixels));
    for (int d = 0; d < devicePixels; ++d)
    {
        const auto position = (static_cast<float> (d) + 0.5f) / k - marginUnits - static_cast<float> (maskStart) - 0.5f;
        const auto cell = static_cast<int> (std::floor (position));
        taps[static_cast<size_t> (d)] = { juce::jlimit (0, maskSize - 1, cell),
                                          juce::jlimit (0, maskSize - 1, cell + 1),
                                          position - static_cast<float> (cell) };
    }
    return taps;
}

/** Draws a shadow mask (one pixel per unit over `area`, in units) onto the plate as JUCE would draw it
    through the plate's transform: resampled bilinearly and composited in the shadow colour. Pixels
    the body covers are left out. */
void compositeShadow (juce::Image& plate, const juce::Image& mask, juce::Rectangle<int> area, juce::Colour colour,
                      float k, const BodyCover& cover)
{
    const auto deviceArea =
        juce::Rectangle<float> (static_cast<float> (area.getX()) + marginUnits,
                                static_cast<float> (area.getY()) + marginUnits, static_cast<float> (area.getWidth()),
                                static_cast<float> (area.getHeight()))
            .transformedBy (juce::AffineTransform::scale (k))
            .getSmallestIntegerContainer()
            .getIntersection (plate.getBounds());
    if (deviceArea.isEmpty())
        return;

    const auto columns = maskTaps (plate.getWidth(), area.getX(), mask.getWidth(), k);
    const auto rows = maskTaps (plate.getHeight(), area.getY(), mask.getHeight(), k);
    const juce::Image::BitmapData source (mask, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData target (plate, juce::Image::BitmapData::readWrite);
    const auto shade = colour.getPixelARGB();

    for (int y = deviceArea.getY(); y < deviceArea.getBottom(); ++y)
    {
        const auto& row = rows[static_cast<size_t> (y)];
        const auto* upper = source.getLinePointer (row.first);
        const auto* lower = source.getLinePointer (row.second);
        const auto covered = cover.columns (y);
        auto* out = reinterpret_cast<juce::PixelARGB*> (target.getLinePointer (y));
        for (int x = deviceArea.getX(); x < deviceArea.getRight(); ++x)
        {
            if (covered.contains (x))
            {
                x = covered.getEnd() - 1;
                continue;
            }
            const auto& column = columns[static_cast<size_t> (x)];
            const auto top = upper[column.first] + (upper[column.second] - upper[column.first]) * column.weight;
            const auto bottom = lower[column.first] + (lower[column.second] - lower[column.first]) * column.weight;
            const auto level = static_cast<int> (top + (bottom - top) * row.weight + 0.5f);
            if (level <= 0)
                continue;
            auto pixel = shade;
            pixel.multiplyAlpha (level);
            out[x].blend (pixel);
        }
    }
}

/** The plate's two drop shadows, drawn straight onto the device pixels of the (still empty) plate. */
void shadows (juce::Image& plate, const juce::Path& body, const Geometry& geo, bool leaveOutCovered)
{
    const auto unitsOfImage = juce::Rectangle<float> (static_cast<float> (plate.getWidth()) / geo.k,
                                                      static_cast<float> (plate.getHeight()) / geo.k)
                                  .translated (-marginUnits, -marginUnits)
                                  .getSmallestIntegerContainer();
    const auto cover = leaveOutCovered ? bodyCover (geo) : BodyCover {};
    const auto drawShadow = [&] (const juce::Path& path, juce::Colour colour, int radius, juce::Point<int> offset)
    {
        const auto area = dropShadowArea (path, radius, offset, unitsOfImage);
        if (area.getWidth() > 2 && area.getHeight() > 2)
            compositeShadow (plate, dropShadowMask (path, radius, offset, area), area, colour, geo.k, cover);
    };
    drawShadow (body, juce::Colours::black.withAlpha (0.55f), 30, {});
    drawShadow (chamfered ({ 4.0f, 8.0f, std::max (geo.W - 8.0f, 0.0f), std::max (geo.H - 8.0f, 0.0f) }, geo.C),
                juce::Colours::black.withAlpha (0.95f), 22, { 0, 14 });
}

/** Where the unscaled copy of the texture replaces every pixel (an opaque image under full clip
    coverage), in whole units: the stone field's octagon two units in from its edges and chamfers, as
    a wide and a tall rectangle. The copy and the field differ by less than a device pixel. */
std::array<juce::Rectangle<int>, 2> textureInterior (const Geometry& geo)
{
    const auto inner = [] (float x0, float y0, float x1, float y1)
    {
        const auto left = static_cast<int> (std::ceil (x0)), top = static_cast<int> (std::ceil (y0));
        const auto right = static_cast<int> (std::floor (x1)), bottom = static_cast<int> (std::floor (y1));
        return right > left && bottom > top ? juce::Rectangle<int>::leftTopRightBottom (left, top, right, bottom)
                                            : juce::Rectangle<int>();
    };
    constexpr float margin = 2.0f;
    const auto field = stoneField (geo);
    const auto cut = std::max (geo.C - 1.0f, 0.0f) + margin;
    return { inner (field.getX() + margin, field.getY() + cut, field.getRight() - margin, field.getBottom() - cut),
             inner (field.getX() + cut, field.getY() + margin, field.getRight() - cut, field.getBottom() - margin) };
}

/** Leaves the texture's interior out of the clip: everything drawn there before the texture is
    painted over by it. */
void excludeTextureInterior (juce::Graphics& g, const Geometry& geo)
{
    for (const auto& interior : textureInterior (geo))
        if (!interior.isEmpty())
            g.excludeClipRegion (interior);
}

void bodyAndFacets (juce::Graphics& g, const juce::Path& body, const Geometry& geo, const Palette& palette,
                    bool leaveOutInterior)
{
    juce::ColourGradient gradient (palette.bodyLight, 0.0f, 0.0f, palette.bodyDeep, 0.35f * geo.W, 1.4f * geo.H, false);
    gradient.addColour (0.22, palette.bodyMid);
    gradient.addColour (0.7, palette.bodyDark);
    g.setGradientFill (gradient);
    {
        const juce::Graphics::ScopedSaveState covered (g);
        if (leaveOutInterior)
            excludeTextureInterior (g, geo);
        g.fillPath (body);
    }

    constexpr float inset = 2.5f;
    const auto W = geo.W, H = geo.H, C = geo.C;
    fillFacet (g, { 0, C }, { C, 0 }, { C + inset, inset }, { inset, C + inset }, palette.tint.withAlpha (0.55f));
    fillFacet (g, { W - C, 0 }, { W, C }, { W - inset, C + inset }, { W - C - inset, inset },
               palette.tint.withAlpha (0.22f));
    fillFacet (g, { 0, H - C }, { C, H }, { C + inset, H - inset }, { inset, H - C - inset },
               juce::Colours::black.withAlpha (0.35f));
    fillFacet (g, { W, H - C }, { W - C, H }, { W - C - inset, H - inset }, { W - inset, H - C - inset },
               juce::Colours::black.withAlpha (0.6f));
}

/** The texture stretched over the stone field (for its anti-aliased fringe), then copied unscaled with
    its top-left on a whole device pixel, so texture pixels fall exactly on device pixels. */
void placeTexture (juce::Graphics& g, const juce::Image& texture, const Geometry& geo, bool fringeOnly)
{
    g.setOpacity (1.0f); // images take the alpha of the current colour
    {
        const juce::Graphics::ScopedSaveState fringe (g);
        if (fringeOnly)
            excludeTextureInterior (g, geo);
        g.drawImage (texture, stoneField (geo));
    }

    // A thirty-second of a device pixel keeps float error on the side where JUCE copies instead of
    // resampling (see DevicePixels).
    constexpr float blitNudge = 1.0f / 32.0f;
    const auto corner = static_cast<float> (compat::roundPixelToInt ((marginUnits + stoneInset) * geo.k)) + blitNudge;
    const auto position = corner / geo.k - marginUnits;
    g.drawImageTransformed (texture, juce::AffineTransform::scale (1.0f / geo.k).translated (position, position));
}

void sheenAndShades (juce::Graphics& g, const Geometry& geo, const Palette& palette, Finish finish, bool visibleOnly)
{
    const auto field = stoneField (geo);
    const auto w6 = geo.w6, h6 = geo.h6;
    const auto margin = 2.0f / geo.k;

    juce::ColourGradient sheen (palette.tint.withAlpha (0.1f), 3.0f, 3.0f, juce::Colours::transparentBlack,
                                3.0f + 0.55f * w6, 3.0f + h6, false);
    sheen.addColour (0.3, palette.tint.withAlpha (0.02f));
    fillLinear (g, sheen, field, margin, visibleOnly);

    const Point topGlowCentre { 3.0f + 0.2f * w6, 3.0f - 0.4f * h6 };
    fillRadial (g,
                juce::ColourGradient (palette.tint.withAlpha (0.12f), topGlowCentre, juce::Colours::transparentBlack,
                                      topGlowCentre.translated (0.5f * w6, 0.0f), true),
                field, margin, visibleOnly);

    if (finish == Finish::black)
    {
        const auto clear = juce::Colours::white.withAlpha (0.0f);
        juce::ColourGradient glint (clear, 3.0f, 3.0f, clear, 3.0f + w6, 3.0f + h6, false);
        glint.addColour (0.18, clear);
        glint.addColour (0.26, juce::Colours::white.withAlpha (0.045f));
        glint.addColour (0.3, clear);
        fillLinear (g, glint, field, margin, visibleOnly);
    }

    juce::ColourGradient shade (juce::Colours::transparentBlack, 3.0f, 3.0f, juce::Colours::black.withAlpha (0.35f),
                                3.0f, 3.0f + h6, false);
    shade.addColour (0.6, juce::Colours::black.withAlpha (0.05f));
    g.setGradientFill (shade);
    g.fillRect (field);
}

void glowAt (juce::Graphics& g, Point glowLogical)
{
    constexpr float radius = 250.0f;
    const auto centre = glowLogical / logicalPerUnit;
    const juce::Graphics::ScopedSaveState flattened (g);
    g.addTransform (juce::AffineTransform::scale (1.0f, 0.6f, centre.x, centre.y));
    juce::ColourGradient glow (juce::Colours::white.withAlpha (0.17f), centre, juce::Colours::white.withAlpha (0.0f),
                               centre.translated (radius, 0.0f), true);
    glow.addColour (0.35, juce::Colours::white.withAlpha (0.085f));
    glow.addColour (0.7, juce::Colours::white.withAlpha (0.015f));
    g.setGradientFill (glow);
    g.fillEllipse (centre.x - radius, centre.y - radius, 2.0f * radius, 2.0f * radius);
}

void outlineAndHighlight (juce::Graphics& g, const Geometry& geo, juce::Colour tint)
{
    g.setColour (juce::Colours::black.withAlpha (0.7f));
    g.strokePath (
        chamfered ({ 3.5f, 3.5f, std::max (geo.w6 - 1.0f, 0.0f), std::max (geo.h6 - 1.0f, 0.0f) }, geo.C - 1.0f),
        juce::PathStrokeType (1.0f));
    g.setColour (tint.withAlpha (0.22f));
    g.drawLine (geo.C + 3.0f, 4.5f, geo.w6 + 3.0f - geo.C, 4.5f, 1.0f);
}

void screw (juce::Graphics& g, Point c, int index, const Palette& palette)
{
    g.setColour (juce::Colours::black.withAlpha (0.7f));
    g.fillEllipse (juce::Rectangle<float> (10.8f, 10.8f).withCentre (c + Point { 0.8f, 1.4f }));

    const auto head = juce::Rectangle<float> (10.0f, 10.0f).withCentre (c);
    juce::ColourGradient metal (palette.screwLight, c + Point { -1.8f, -2.0f }, palette.screwDark,
                                c + Point { 3.2f, 3.0f }, true);
    metal.addColour (0.45, palette.screwMid);
    g.setGradientFill (metal);
    g.fillEllipse (head);

    g.setColour (palette.tint.withAlpha (0.25f));
    g.drawEllipse (head, 0.7f);

    constexpr float socketRadius = 2.2f;
    juce::Path socket;
    for (int m = 0; m < 6; ++m)
    {
        const auto angle = 0.6f * static_cast<float> (index) + 0.2f + static_cast<float> (m) * pi / 3.0f;
        const Point corner { c.x + socketRadius * std::cos (angle), c.y + socketRadius * std::sin (angle) };
        if (m == 0)
            socket.startNewSubPath (corner);
        else
            socket.lineTo (corner);
    }
    socket.closeSubPath();
    g.setColour (juce::Colour (0xff050407));
    g.fillPath (socket);
}

void screws (juce::Graphics& g, const Geometry& geo, const Palette& palette)
{
    const Point centres[] = {
        { 14.0f, 14.0f }, { geo.W - 14.0f, 14.0f }, { 14.0f, geo.H - 14.0f }, { geo.W - 14.0f, geo.H - 14.0f }
    };
    for (int i = 0; i < 4; ++i)
        screw (g, centres[i], i, palette);
}
} // namespace

juce::Image renderPlate (juce::Point<int> size, float scale, Finish finish, int variant, juce::Point<float> glow,
                         float chamfer)
{
    return detail::renderPlate (size, scale, finish, variant, glow, chamfer, {});
}

int plateRenderCount() noexcept { return renders; }

namespace
{
juce::Image renderLayers (juce::Image plate, juce::Point<int> size, float scale, Finish finish, int variant,
                          juce::Point<float> glow, float chamfer, detail::PlateShortcuts shortcuts, Cancel cancelled)
{
    ++renders;
    const auto w = std::max (size.x, 0), h = std::max (size.y, 0);
    jassert (plate.getBounds() == detail::emptyPlate (size, scale).getBounds());
    if (!(scale > 0.0f) || !std::isfinite (scale))
        return plate;

    Geometry geo;
    geo.W = static_cast<float> (w) / logicalPerUnit;
    geo.H = static_cast<float> (h) / logicalPerUnit;
    geo.w6 = std::max (geo.W - 2.0f * stoneInset, 0.0f);
    geo.h6 = std::max (geo.H - 2.0f * stoneInset, 0.0f);
    geo.C = chamfer;
    geo.k = logicalPerUnit * scale;

    const auto& palette = paletteFor (finish);
    const auto texture = stoneTexture (palette, variant, geo, shortcuts, cancelled);
    if (cancelled())
        return {};

    const auto body = chamfered ({ 0.0f, 0.0f, geo.W, geo.H }, geo.C);
    shadows (plate, body, geo, shortcuts.uncoveredShadows);
    if (cancelled())
        return {};

    juce::Graphics g (plate);
    g.addTransform (juce::AffineTransform::translation (marginUnits, marginUnits).scaled (geo.k));
    bodyAndFacets (g, body, geo, palette, shortcuts.uncoveredBody);
    {
        const juce::Graphics::ScopedSaveState clipped (g);
        g.reduceClipRegion (chamfered (stoneField (geo), geo.C - 1.0f));
        placeTexture (g, texture, geo, shortcuts.fringeStretch);
        sheenAndShades (g, geo, palette, finish, shortcuts.visibleGradients);
        glowAt (g, glow);
        outlineAndHighlight (g, geo, palette.tint);
    }
    screws (g, geo, palette);
    return plate;
}
} // namespace

juce::Image detail::renderPlate (juce::Point<int> size, float scale, Finish finish, int variant,
                                 juce::Point<float> glow, float chamfer, PlateShortcuts shortcuts)
{
    return renderLayers (emptyPlate (size, scale), size, scale, finish, variant, glow, chamfer, shortcuts, Cancel {});
}

juce::Image detail::emptyPlate (juce::Point<int> size, float scale)
{
    const auto imageSide = [scale] (int logical)
    { return std::max (1, juce::roundToInt (static_cast<float> (std::max (logical, 0) + 2 * marginPixels) * scale)); };
    return makeLargeImage (juce::Image::ARGB, imageSide (size.x), imageSide (size.y));
}

juce::Image detail::renderPlate (juce::Image plate, juce::Point<int> size, float scale, Finish finish, int variant,
                                 juce::Point<float> glow, float chamfer, const std::atomic<bool>& cancelled)
{
    return renderLayers (std::move (plate), size, scale, finish, variant, glow, chamfer, {}, Cancel { &cancelled });
}

} // namespace tovan::onyx
