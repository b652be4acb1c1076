/*
 * Builds the icons as unscaled paths in grid units and strokes them into a target area. polyline()
 * and append() assemble the straight parts, curves are added directly, and each call returns a new
 * path. fitTransform() supplies the mapping from grid to area for both draw() and drawBadge(), and
 * drawBadge() gets its glyph by name from product().
 */
#include "gui/Icons.h"

#include <map>

namespace tovan::icons
{
namespace
{
// The literal 12.0f in fitTransform() is half of this, so the two must change together.
constexpr float grid = 24.0f;

// Needs at least one point, since the first is read unconditionally. Left open, the path can be
// continued from its last point, as brandMark() does; closed, its ends meet in a joint instead of
// two caps.
juce::Path polyline (std::initializer_list<juce::Point<float>> points, bool closed = false)
{
    juce::Path p;
    auto it = points.begin();
    p.startNewSubPath (*it);
    for (++it; it != points.end(); ++it)
        p.lineTo (*it);
    if (closed)
        p.closeSubPath();
    return p;
}

void append (juce::Path& to, std::initializer_list<juce::Point<float>> points, bool closed = false)
{
    to.addPath (polyline (points, closed));
}

juce::Path vorlanGlyph()
{
    // Two waves in opposite phase: the voices of a modulated delay drifting apart and together.
    juce::Path p;
    p.startNewSubPath (2.5f, 12.0f);
    p.cubicTo (5.5f, 4.0f, 8.5f, 4.0f, 12.0f, 12.0f);
    p.cubicTo (15.5f, 20.0f, 18.5f, 20.0f, 21.5f, 12.0f);
    // The mirror image of the first wave about y = 12 (each y becomes 24 - y), so the two cross in
    // the middle and meet at both ends. The curves peak at y = 6 and y = 18, short of their
    // control points at 4 and 20.
    p.startNewSubPath (2.5f, 12.0f);
    p.cubicTo (5.5f, 20.0f, 8.5f, 20.0f, 12.0f, 12.0f);
    p.cubicTo (15.5f, 4.0f, 18.5f, 4.0f, 21.5f, 12.0f);
    return p;
}

juce::PathStrokeType roundStroke (float width)
{
    return { width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };
}
} // namespace

juce::Path chevronLeft() { return polyline ({ { 15, 5 }, { 8, 12 }, { 15, 19 } }); }
juce::Path chevronRight() { return polyline ({ { 9, 5 }, { 16, 12 }, { 9, 19 } }); }
juce::Path chevronDown() { return polyline ({ { 6, 9 }, { 12, 15 }, { 18, 9 } }); }

juce::Path undo()
{
    auto p = polyline ({ { 9, 5 }, { 4, 10 }, { 9, 15 } });
    // Starts again at the arrow's tip, because the shaft branches off the middle of the head's
    // line.
    p.startNewSubPath (4, 10);
    p.lineTo (14, 10);
    p.cubicTo (18, 10, 20.5f, 12.5f, 20.5f, 15);
    p.cubicTo (20.5f, 17.5f, 18, 20, 14, 20);
    p.lineTo (11, 20);
    return p;
}

juce::Path redo()
{
    auto p = undo();
    // Mirrors x to 24 - x: the tip moves from x = 4 to x = 20. Scaling alone would leave the icon
    // at negative x, outside the grid.
    p.applyTransform (juce::AffineTransform::scale (-1.0f, 1.0f).translated (grid, 0.0f));
    return p;
}

juce::Path headphones()
{
    juce::Path p;
    p.startNewSubPath (4.5f, 16);
    p.lineTo (4.5f, 12.5f);
    p.cubicTo (4.5f, 8, 7.8f, 4.5f, 12, 4.5f);
    p.cubicTo (16.2f, 4.5f, 19.5f, 8, 19.5f, 12.5f);
    p.lineTo (19.5f, 16);
    // The cups mirror each other about x = 12, and the band's ends at y = 16 run down inside them.
    p.addRoundedRectangle (3.5f, 13.5f, 4.5f, 6.5f, 1.5f);
    p.addRoundedRectangle (16.0f, 13.5f, 4.5f, 6.5f, 1.5f);
    return p;
}

juce::Path cross()
{
    auto p = polyline ({ { 7, 7 }, { 17, 17 } });
    append (p, { { 17, 7 }, { 7, 17 } });
    return p;
}

juce::Path save()
{
    auto p = polyline ({ { 12, 4 }, { 12, 15 } });
    append (p, { { 7.5f, 10.5f }, { 12, 15 }, { 16.5f, 10.5f } });
    append (p, { { 4.5f, 15.5f }, { 4.5f, 19.5f }, { 19.5f, 19.5f }, { 19.5f, 15.5f } });
    return p;
}

juce::Path settings()
{
    auto p = polyline ({ { 4, 7 }, { 20, 7 } });
    append (p, { { 4, 12 }, { 20, 12 } });
    append (p, { { 4, 17 }, { 20, 17 } });
    // Each ring is centred on its rail (5 + 2 = 7 for the first). Nothing is filled, so the rail
    // stays visible through the ring.
    p.addEllipse (13, 5, 4, 4);
    p.addEllipse (6, 10, 4, 4);
    p.addEllipse (11, 15, 4, 4);
    return p;
}

juce::Path power()
{
    juce::Path p;
    // JUCE measures arc angles clockwise from the top, so 40 to 320 degrees leaves an 80-degree
    // gap there for the bar to pass through.
    p.addCentredArc (12, 13, 7.5f, 7.5f, 0.0f, juce::degreesToRadians (40.0f), juce::degreesToRadians (320.0f), true);
    append (p, { { 12, 3.5f }, { 12, 11.5f } });
    return p;
}

juce::Path copy()
{
    // The shape is an arrow pointing right.
    auto p = polyline ({ { 4, 12 }, { 19, 12 } });
    append (p, { { 14, 7 }, { 19, 12 }, { 14, 17 } });
    return p;
}

juce::Path logoMark()
{
    auto p = polyline ({ { 12, 2.5f }, { 21.5f, 12 }, { 12, 21.5f }, { 2.5f, 12 } }, true);
    append (p, { { 9, 15 }, { 15, 9 } });
    return p;
}

juce::Path brandMark()
{
    auto p = polyline ({ { 6, 7 },
                         { 20.5f, 7 },
                         { 20.5f, 10 },
                         { 16, 11.5f },
                         { 15, 15 },
                         { 18, 17 },
                         { 18, 19 },
                         { 6.5f, 19 },
                         { 6.5f, 17 },
                         { 9.5f, 15 },
                         { 8.5f, 11.5f } });
    // Continues from the polyline's last point (8.5, 11.5); the second curve ends on the starting
    // point (6, 7), so closing adds a joint there and no visible edge.
    p.quadraticTo (4, 11, 2, 8.2f);
    p.quadraticTo (3.5f, 7, 6, 7);
    p.closeSubPath();
    append (p, { { 20, 1.2f }, { 20, 4.4f } });
    append (p, { { 18.4f, 2.8f }, { 21.6f, 2.8f } });
    return p;
}

juce::Path product (const juce::String& shortName)
{
    using Builder = juce::Path (*)();
    // Keys must be lower case, because the name is lowered before the lookup. The table holds
    // functions, so only the glyph asked for is built.
    static const std::map<juce::String, Builder> glyphs { { "vorlan", &vorlanGlyph } };

    const auto row = glyphs.find (shortName.toLowerCase());
    return row != glyphs.end() ? row->second() : brandMark();
}

juce::AffineTransform fitTransform (juce::Rectangle<float> area)
{
    // An area of 48 x 30 at the origin gives k = 1.25 and a shift of (9, 0): the grid covers x
    // from 9 to 39 and the full height.
    const auto k = std::min (area.getWidth(), area.getHeight()) / grid;
    return juce::AffineTransform::scale (k).translated (area.getCentreX() - 12.0f * k, area.getCentreY() - 12.0f * k);
}

void draw (juce::Graphics& g, const juce::Path& icon, juce::Rectangle<float> area, juce::Colour colour,
           float strokeWidth)
{
    g.setColour (colour);
    g.strokePath (icon, roundStroke (strokeWidth), fitTransform (area));
}

void drawGlyph (juce::Graphics& g, const juce::Path& icon, juce::Rectangle<float> area, juce::Colour colour,
                float strokeWidth)
{
    draw (g, icon, area, colour, strokeWidth);
}

// Paints from back to front: shadow, body, sheen, glyph. The shadow reaches past the badge, by up
// to 1.8 px at the sides and 4.2 px below, so the caller's clip needs that much room around it.
void drawBadge (juce::Graphics& g, const juce::String& shortName, juce::Rectangle<float> area, juce::Colour fill,
                juce::Colour ink)
{
    const auto s = std::min (area.getWidth(), area.getHeight());
    const auto badge = juce::Rectangle<float> (s, s).withCentre (area.getCentre());
    const auto radius = 0.28f * s;
    const auto x = badge.getX();
    const auto y = badge.getY();

    struct Shadow
    {
        float alpha, dx, dy, grow;
    };
    // Each dx is minus half of grow, which centres the layer sideways, while the positive dy
    // pushes it down. The layers overlap, so the darkness builds up towards the badge, to about 27
    // % where all three lie on each other.
    for (const auto& shadow : { Shadow { 0.05f, -1.8f, 0.6f, 3.6f }, Shadow { 0.1f, -1.2f, 0.4f, 2.4f },
                                Shadow { 0.15f, -0.6f, 0.2f, 1.2f } })
    {
        g.setColour (juce::Colours::black.withAlpha (shadow.alpha));
        const auto size = std::max (s + shadow.grow, 0.0f);
        g.fillRoundedRectangle (x + shadow.dx, y + shadow.dy, size, size, radius);
    }

    g.setGradientFill (
        juce::ColourGradient::vertical (fill.brighter (0.18f), badge.getY(), fill.darker (0.12f), badge.getBottom()));
    g.fillRoundedRectangle (badge, radius);

    // The white fades out at half height, so the outline lights only the upper edge.
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colours::white.withAlpha (0.35f), badge.getY(),
                                                       juce::Colours::white.withAlpha (0.0f), badge.getCentreY()));
    // Insetting by 0.6 px on each side keeps the 1 px line, which is centred on its outline,
    // within the badge.
    const auto sheenSize = std::max (s - 1.2f, 0.0f);
    g.drawRoundedRectangle (x + 0.6f, y + 0.6f, sheenSize, sheenSize, radius, 1.0f);

    g.setColour (ink);
    // A 40 px badge leaves a 24 px box, a scale of exactly 1. The 2.2 px stroke does not grow with
    // the badge.
    g.strokePath (product (shortName), roundStroke (2.2f), fitTransform (badge.reduced (0.2f * s)));
}

} // namespace tovan::icons
