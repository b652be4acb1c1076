#include "gui/onyx/Stone.h"

#include "gui/compat/Pixels.h"
#include "gui/onyx/Palette.h"

#include <cmath>
#include <vector>

namespace tovan::onyx
{
namespace
{
using Point = juce::Point<float>;
constexpr float pi = juce::MathConstants<float>::pi;

juce::Rectangle<int> roundedArea (juce::Rectangle<float> area)
{
    return { compat::roundPixelToInt (area.getX()), compat::roundPixelToInt (area.getY()),
             compat::roundPixelToInt (area.getWidth()), compat::roundPixelToInt (area.getHeight()) };
}

/** One stratum: an ellipse's outline stroked in a faint colour. */
struct Stratum
{
    juce::Path ellipse;
    juce::Colour colour;
    juce::PathStrokeType stroke;
};

/** The strata of an area, from the innermost out. */
std::vector<Stratum> strataOf (juce::Rectangle<float> area)
{
    constexpr float firstRadius = 300.0f, lastRadius = 2200.0f;
    const auto centre = Point { area.getX() - 0.25f * area.getWidth(), area.getY() + 1.9f * area.getHeight() };
    const auto placement = juce::AffineTransform::rotation (-0.12f).translated (centre);
    const juce::Colour strataColour (0xffcdcdd4);

    std::vector<Stratum> strata;
    int k = 0;
    for (float r = firstRadius; r < lastRadius; ++k)
    {
        juce::Path ellipse;
        ellipse.addEllipse (-1.5f * r, -r, 3.0f * r, 2.0f * r);
        ellipse.applyTransform (placement);
        const auto alpha = std::abs (std::sin (1.7f * static_cast<float> (k))) * 0.014f + 0.008f;
        strata.push_back ({ std::move (ellipse), strataColour.withAlpha (alpha),
                            juce::PathStrokeType (static_cast<float> (3 + (13 * k) % 7)) });
        r += static_cast<float> (9 + (37 * k) % 23);
    }
    return strata;
}

void vignette (juce::Graphics& g, juce::Rectangle<float> area)
{
    const Point middle { area.getX() + 0.5f * area.getWidth(), area.getY() + 0.45f * area.getHeight() };
    g.setGradientFill (juce::ColourGradient (colours::stone.withAlpha (0.0f), middle, colours::stone.withAlpha (0.7f),
                                             area.getTopLeft(), true));
    g.fillRect (area);
}

/** The stone's layers in their order: its colour, the strata (drawn by `paintStrata`) under the
    rounded clip, then the vignette. */
template <typename PaintStrata>
void paintLayers (juce::Graphics& g, juce::Rectangle<float> area, PaintStrata&& paintStrata)
{
    g.setColour (colours::stone);
    g.fillRect (area);
    const juce::Graphics::ScopedSaveState clipped (g);
    g.reduceClipRegion (roundedArea (area));
    paintStrata();
    vignette (g, area);
}

/** The spine's points followed by the tail's, without the tail's first point (the spine's last). */
Points joined (Points head, const Points& tail)
{
    if (!tail.empty())
        head.insert (head.end(), tail.begin() + 1, tail.end());
    return head;
}

juce::Path makeCloud()
{
    juce::Path p;

    const auto tail = joined (detail::bezier ({ -50.0f, 6.0f }, { -24.0f, 24.0f }, { 0.0f, 16.0f }, 30),
                              spiral ({ 0.0f, 0.0f }, 16.0f, pi / 2.0f, 1.28f, -1.0f, 80));
    const auto k = 30.0f / static_cast<float> (tail.size());
    p.addPath (ribbon (tail,
                       [k] (float t)
                       {
                           if (t < k)
                               return 0.5f + 5.2f * std::pow (t / k, 0.8f);
                           return 0.7f + 4.5f * std::pow (1.0f - (t - k) / (1.0f - k), 1.15f);
                       }));

    const auto curlSpine = joined (detail::bezier ({ 8.0f, -13.0f }, { 14.0f, -24.0f }, { 26.0f, -4.0f }, 14),
                                   spiral ({ 26.0f, -15.0f }, 11.0f, pi / 2.0f, 1.25f, 1.0f, 56));
    p.addPath (
        ribbon (curlSpine, [] (float t)
                { return 0.6f + 4.2f * std::sin (pi * std::min (1.5f * t + 0.1f, 1.0f)) * (1.0f - 0.75f * t); }));
    return p;
}
} // namespace

void paintStone (juce::Graphics& g, juce::Rectangle<float> area)
{
    paintLayers (g, area,
                 [&]
                 {
                     for (const auto& stratum : strataOf (area))
                     {
                         g.setColour (stratum.colour);
                         g.strokePath (stratum.ellipse, stratum.stroke);
                     }
                 });
}

void paintStoneInto (juce::Image& image, float scale, juce::Rectangle<float> area)
{
    // JUCE fills a path through an edge table as tall as the clip, with room in every row for the
    // most points a row has needed so far, and copies it to a larger one whenever a row outgrows it.
    // A stratum is nearly flat and far wider than the stone, so some of its rows hold thousands of
    // points: under the whole stone a table grows to megabytes, which fresh memory from the system
    // makes costlier still. A clip of a band of rows keeps every table small; the rows are built as
    // under the whole clip (each on its own, from the same lines), and every pixel gets its layers
    // in the same order.
    constexpr int bandRows = 128;
    const auto strata = strataOf (area);
    std::vector<juce::Path> outlines (strata.size());
    for (int top = 0; top < image.getHeight(); top += bandRows)
    {
        juce::Graphics g (image);
        g.reduceClipRegion (0, top, image.getWidth(), bandRows);
        g.addTransform (juce::AffineTransform::scale (scale));
        if (top == 0) // outlined once, as Graphics::strokePath outlines a path for the fill it makes
            for (size_t i = 0; i < strata.size(); ++i)
                strata[i].stroke.createStrokedPath (outlines[i], strata[i].ellipse, {},
                                                    g.getInternalContext().getPhysicalPixelScaleFactor());

        paintLayers (g, area,
                     [&]
                     {
                         for (size_t i = 0; i < strata.size(); ++i)
                         {
                             g.setColour (strata[i].colour);
                             g.fillPath (outlines[i]);
                         }
                     });
    }
}

void paintScales (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour, float scaleSize)
{
    const auto s = scaleSize;
    if (!(s > 0.0f) || !std::isfinite (s)) // a zero size would never leave the first row
        return;

    const juce::Graphics::ScopedSaveState clipped (g);
    g.reduceClipRegion (roundedArea (area));
    g.setColour (colour);

    const auto x = area.getX(), y = area.getY();
    const auto rowStep = s / 3.0f;
    for (int m = 1; y + static_cast<float> (m - 1) * rowStep < y + area.getHeight() + 2.0f * rowStep; ++m)
    {
        const auto rowY = y + static_cast<float> (m) * rowStep;
        const auto x0 = m % 2 == 0 ? x - s / 2.0f : x;
        for (int j = 0; x0 + static_cast<float> (j) * s < x + area.getWidth() + s; ++j)
        {
            juce::Path scale;
            scale.addCentredArc (x0 + static_cast<float> (j) * s + s / 2.0f, rowY, s / 2.0f, s / 2.0f, 0.0f, -pi / 2.0f,
                                 pi / 2.0f, true);
            g.strokePath (scale, juce::PathStrokeType (1.0f));
        }
    }
}

Points detail::bezier (Point p0, Point p1, Point p2, int steps)
{
    if (steps < 0)
        return {};
    if (steps == 0) // every use passes a positive count; 0 / 0 would make the one point undefined
        return { p0 };

    Points points;
    points.reserve (static_cast<size_t> (steps) + 1);
    for (int i = 0; i <= steps; ++i)
    {
        const auto t = static_cast<float> (i) / static_cast<float> (steps);
        const auto u = 1.0f - t;
        points.push_back (p0 * (u * u) + p1 * (2.0f * u * t) + p2 * (t * t));
    }
    return points;
}

Points spiral (Point centre, float radius, float startAngle, float turns, float direction, int steps)
{
    if (steps < 0)
        return {};

    Points points;
    points.reserve (static_cast<size_t> (steps) + 1);
    for (int i = 0; i <= steps; ++i)
    {
        const auto t = steps == 0 ? 0.0f : static_cast<float> (i) / static_cast<float> (steps);
        const auto angle = startAngle + turns * direction * 2.0f * pi * t;
        const auto distance = radius * (1.0f - 0.82f * t);
        points.push_back (centre + Point { std::cos (angle), std::sin (angle) } * distance);
    }
    return points;
}

juce::Path ribbon (const Points& spine, const WidthProfile& profile)
{
    juce::Path outline;
    const auto n = spine.size();
    if (n < 2)
        return outline;

    Points left (n), right (n);
    for (size_t i = 0; i < n; ++i)
    {
        const auto tangent = spine[std::min (i + 1, n - 1)] - spine[i == 0 ? 0 : i - 1];
        const auto unit = tangent / std::max (tangent.getDistanceFromOrigin(), 0.0001f);
        const auto half = profile (static_cast<float> (i) / static_cast<float> (n - 1)) / 2.0f;
        left[i] = { spine[i].x - half * unit.y, spine[i].y + half * unit.x };
        right[i] = { spine[i].x + half * unit.y, spine[i].y - half * unit.x };
    }

    outline.startNewSubPath (left.front());
    for (size_t i = 1; i < n; ++i)
        outline.lineTo (left[i]);
    for (auto i = n; i-- > 0;)
        outline.lineTo (right[i]);
    outline.closeSubPath();
    return outline;
}

const juce::Path& cloud()
{
    static const juce::Path p = makeCloud();
    return p;
}

juce::Path claw (Point origin, float horizontal, float scale)
{
    constexpr int points = 19;
    Points spine;
    spine.reserve (points);
    for (int i = 0; i < points; ++i)
    {
        const auto theta = juce::degreesToRadians (150.0f * static_cast<float> (i) / 18.0f - 105.0f);
        spine.push_back ({ origin.x + scale * horizontal * (9.0f * std::cos (theta) - 3.0f),
                           origin.y + scale * (10.0f * std::sin (theta) + 2.0f) });
    }
    return ribbon (spine, [scale] (float t) { return scale * (4.6f * std::pow (1.0f - t, 1.1f) + 0.15f); });
}

juce::Path curl (Point centre, float radius)
{
    return ribbon (spiral (centre, radius, 0.62f * pi, 0.62f, 1.0f, 40),
                   [] (float t) { return 0.3f + 3.6f * std::sin (pi * std::min (1.15f * t + 0.04f, 1.0f)); });
}

juce::Path lightning (Point from, Point to, float amplitude)
{
    const auto d = to - from;
    const auto normal = Point { -d.y, d.x } / std::max (d.getDistanceFromOrigin(), 1.0f);
    const auto swing = normal * amplitude;

    juce::Path p;
    p.startNewSubPath (from);
    p.lineTo (from + d / 6.0f + swing);
    p.lineTo (from + d / 3.0f - swing);
    p.lineTo (from + d / 2.0f + swing);
    p.lineTo (from + d * (2.0f / 3.0f) - swing);
    p.lineTo (from + d * (5.0f / 6.0f) + swing);
    p.lineTo (to);
    return p;
}

} // namespace tovan::onyx
