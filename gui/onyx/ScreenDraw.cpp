/*
 * Draws the parts of a screen directly into a graphics context, from handles and rules to traces
 * and the readout badge. Sizes are worked out apart from the painting: handleGeometry,
 * handleLabelBox and fitBadgeValue return plain values which the paint functions then use. Dashed
 * outlines are cut by dashesOf into open pieces and only then stroked, while both strokeTrace
 * overloads take their layers from traceLayers so that they look alike. Nothing is remembered
 * between calls, but the paint functions leave their last colour, fill or font set in the context.
 */
#include "gui/onyx/ScreenDraw.h"

#include "gui/Fonts.h"
#include "gui/Text.h"
#include "gui/compat/Pixels.h"
#include "gui/compat/StringBounds.h"
#include "gui/onyx/Painters.h"
#include "gui/onyx/Palette.h"

#include <array>

namespace tovan::onyx
{
namespace
{
using juce::Colour;
using juce::Point;

juce::PathStrokeType roundStroke (float width)
{
    return { width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };
}

// halfDiagonal runs from the centre to a corner, so the shape is twice that wide and high.
juce::Path diamond (Point<float> centre, float halfDiagonal)
{
    juce::Path path;
    path.addQuadrilateral (centre.x, centre.y - halfDiagonal, centre.x + halfDiagonal, centre.y, centre.x,
                           centre.y + halfDiagonal, centre.x - halfDiagonal, centre.y);
    return path;
}

juce::Rectangle<float> circle (Point<float> centre, float radius)
{
    return juce::Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre (centre);
}

constexpr float activeGrowth = 1.2f, handleRing = 1.5f;

/** A label size that is not positive stands for twice the handle size. */
float labelSizeFor (float size, float labelSize) { return labelSize > 0.0f ? labelSize : 2.0f * size; }
constexpr float diamondUnit = 6.5f; // a diamond's outline half diagonal is `size` at rest

// The order matters, as each part covers the one before. The base reaches 1 px beyond the ring's
// radius and the 1.5 px ring only 0.75 px, which leaves a stone rim of 0.25 px outside it.
void paintCircleHandle (juce::Graphics& g, Point<float> centre, const HandleGeometry& parts, bool withCentre)
{
    g.setColour (colours::stone);
    g.fillEllipse (circle (centre, parts.base));
    g.setColour (colours::pearlBright);
    g.drawEllipse (circle (centre, parts.ring), handleRing);
    if (!withCentre)
        return;
    const auto disc = circle (centre, parts.centre);
    g.setGradientFill (nacre (disc, 1.0f));
    g.fillEllipse (disc);
}

void paintDiamondHandle (juce::Graphics& g, Point<float> centre, float size, const HandleGeometry& parts,
                         bool withCentre)
{
    constexpr float nacreSquare = 7.0f;
    g.setColour (colours::stone);
    g.fillPath (diamond (centre, parts.base));
    g.setColour (colours::pearlBright);
    // Mitered joints keep the diamond's four corners pointed.
    g.strokePath (diamond (centre, parts.ring), juce::PathStrokeType (handleRing, juce::PathStrokeType::mitered));
    if (!withCentre)
        return;
    // The gradient's square follows the size but not the active growth: at size 6.5 it stays 7 px
    // wide, while the centre diamond goes from 6.4 px across at rest to 7.68 px when active.
    const auto side = nacreSquare * size / diamondUnit;
    g.setGradientFill (nacre (juce::Rectangle<float> (side, side).withCentre (centre), 1.0f));
    g.fillPath (diamond (centre, parts.centre));
}

// The badge's layout, in pixels and fractions of its height.
constexpr float badgeCorner = 6.0f, badgeTextInset = 12.0f, badgeRightInset = 10.0f, badgeUnitRoom = 20.0f;
// A badge 46 px high puts the label's baseline at 29 and the value's at 35; other heights scale
// both.
constexpr float badgeValueGap = 6.0f, badgeLabelBaseline = 29.0f / 46.0f, badgeValueBaseline = 35.0f / 46.0f;
constexpr float badgeValueSize = 30.0f, badgeMinimumValueSize = 18.0f;
} // namespace

//==================================================================================================
juce::Font screenFont (float size, Weight weight)
{
    // The skin is read on each call, so a change of skin shows at the next paint.
    return Theme::get().skin == Skin::onyx ? plateFont (size, weight, false) : Theme::font (size, weight);
}

HandleGeometry handleGeometry (Handle shape, float size, bool active) noexcept
{
    const auto k = active ? activeGrowth : 1.0f;
    if (shape == Handle::diamond)
    {
        // Size 13 gives u = 2, so half diagonals of 16, 13 and 6.4 at rest, and 19.2, 15.6 and
        // 7.68 when active.
        const auto u = size / diamondUnit;
        return { 8.0f * u * k, 6.5f * u * k, 3.2f * u * k };
    }
    // The base's extra 1 px does not grow with the handle: an active circle of size 10 gets a ring
    // of 12, a base of 13 and a centre of 6.96.
    const auto s = k * size;
    return { s + 1.0f, s, 0.58f * s };
}

juce::Rectangle<float> handleLabelBox (Point<float> centre, float size, float labelSize) noexcept
{
    // Size 6 with a label size of 0 gives 12, hence a box 24 wide and 18 high, centred half a
    // pixel below the handle's centre.
    const auto ls = labelSizeFor (size, labelSize);
    return juce::Rectangle<float> (2.0f * ls, 1.5f * ls).withCentre (centre.translated (0.0f, 0.5f));
}

void paintHandle (juce::Graphics& g, Point<float> centre, Handle shape, float size, bool active,
                  const juce::String& label, float labelSize)
{
    const auto parts = handleGeometry (shape, size, active);
    // A label takes the place of the nacre centre, so the two are never drawn together.
    const auto withCentre = label.isEmpty();
    if (shape == Handle::diamond)
        paintDiamondHandle (g, centre, size, parts, withCentre);
    else
        paintCircleHandle (g, centre, parts, withCentre);

    if (withCentre)
        return;
    g.setFont (screenFont (labelSizeFor (size, labelSize), Weight::bold));
    g.setColour (colours::pearl);
    text::drawText (g, label, handleLabelBox (centre, size, labelSize), juce::Justification::centred, true);
}

void paintScreenText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, float alpha, float size,
                      juce::Justification justification, Weight weight)
{
    g.setFont (screenFont (size, weight));
    g.setColour (colours::pearl.withAlpha (alpha));
    text::drawText (g, text, area, justification, false);
}

void paintDottedLine (juce::Graphics& g, juce::Line<float> line, float alpha)
{
    const float pattern[] = { 1.0f, 5.0f };
    g.setColour (colours::pearl.withAlpha (alpha));
    g.drawDashedLine (line, pattern, 2, 1.0f, 0);
}

void paintDashedRule (juce::Graphics& g, juce::Line<float> line, float alpha, float dash, float gap)
{
    const float pattern[] = { dash, gap };
    g.setColour (colours::pearl.withAlpha (alpha));
    g.drawDashedLine (line, pattern, 2, 1.2f, 0);
}

namespace
{
/** The path's dashes as open sub-paths: the pattern starts with a dash at the path's start and runs
    on along its length, over gaps between sub-paths too, and a new sub-path always starts a new piece. */
juce::Path dashesOf (const juce::Path& path, float dash, float gap)
{
    juce::Path dashes;
    // `solid` tells whether the pattern is in a dash or in a gap; `drawing` tells whether a
    // sub-path of the result is open to take the dash's next point.
    bool solid = true, drawing = false;
    float left = dash; // of the current dash or gap
    for (juce::PathFlatteningIterator it (path); it.next();)
    {
        const juce::Point<float> a (it.x1, it.y1), b (it.x2, it.y2);
        // Index 0 marks the first line of a sub-path. Only `drawing` is reset: the pattern's phase
        // carries on, and a dash in progress restarts at the new sub-path's start instead of being
        // joined to it.
        if (it.subPathIndex == 0)
            drawing = false;
        if (solid && !drawing)
        {
            dashes.startNewSubPath (a);
            drawing = true;
        }
        const auto length = a.getDistanceFrom (b);
        float along = 0.0f;
        // Stops at each change between dash and gap within this line. With dash 4, gap 2 and a
        // length of 10, a dash ends at 4, the next starts at 6 and ends at 10, and a whole gap of
        // 2 is left for the next line. `left` is above zero on entry, so a line of no length skips
        // the loop and its division.
        while (left <= length - along)
        {
            along += left;
            const auto p = a + (b - a) * (along / length);
            if (solid)
                dashes.lineTo (p);
            else
                dashes.startNewSubPath (p);
            // Uses `solid` before it flips: the end of a dash closes the piece, the end of a gap
            // opens one.
            drawing = !solid;
            solid = !solid;
            left = solid ? dash : gap;
        }
        // What this line did not use up carries over to the next, which lets a dash bend around a
        // corner of the path.
        left -= length - along;
        if (drawing)
            dashes.lineTo (b);
    }
    return dashes;
}

/** The glowing trace's three strokes, outermost first: its glow's widths beyond the trace's own, and colours. */
struct TraceLayer
{
    float extraWidth;
    Colour colour;
};

std::array<TraceLayer, 3> traceLayers()
{
    const Colour glow (226, 228, 236);
    // For a trace 2 px wide the strokes are 4.4, 3.2 and 2 px. They must be painted in this order,
    // or the glow would lie over the bright core.
    return { { { 2.4f, glow.withAlpha (0.04f) }, { 1.2f, glow.withAlpha (0.08f) }, { 0.0f, colours::pearlBright } } };
}
} // namespace

juce::Path dashedOutline (const juce::Path& path, float width, float dash, float gap)
{
    juce::Path outline;
    // Both lengths must be positive, since with two zeros the loop in dashesOf would never
    // advance. Otherwise the outline stays empty.
    if (dash > 0.0f && gap > 0.0f)
        juce::PathStrokeType (width, juce::PathStrokeType::mitered, juce::PathStrokeType::butt)
            .createStrokedPath (outline, dashesOf (path, dash, gap));
    return outline;
}

void strokeTrace (juce::Graphics& g, const juce::Path& trace, float width)
{
    for (const auto& layer : traceLayers())
    {
        g.setColour (layer.colour);
        g.strokePath (trace, roundStroke (width + layer.extraWidth));
    }
}

bool strokeTrace (TraceCanvas& canvas, const juce::Path& trace, float width)
{
    const auto layers = traceLayers();
    return canvas.strokeRound (trace, { { width + layers[0].extraWidth, layers[0].colour },
                                        { width + layers[1].extraWidth, layers[1].colour },
                                        { width + layers[2].extraWidth, layers[2].colour } });
}

void fillUnderTrace (juce::Graphics& g, const juce::Path& trace, float baseY, float alpha)
{
    const auto bounds = trace.getBounds();
    // Written as a negation so that NaN bounds return here too.
    if (!(bounds.getWidth() > 0.0f && bounds.getHeight() > 0.0f))
        return;

    auto area = trace;
    // The area is closed down the right side and back along the base line, which suits a trace
    // running from left to right; one ending elsewhere would get a slanted side.
    area.lineTo (bounds.getRight(), baseY);
    area.lineTo (bounds.getX(), baseY);
    area.closeSubPath();

    const Colour fill (200, 200, 210);
    // Both gradient points share one x, so the fade is purely vertical, from the trace's highest
    // point to baseY.
    g.setGradientFill (
        { fill.withAlpha (alpha), bounds.getX(), bounds.getY(), fill.withAlpha (0.0f), bounds.getX(), baseY, false });
    g.fillPath (area);
}

void paintScreenEdge (juce::Graphics& g, float x, float top, float bottom)
{
    g.setColour (Colour (237, 237, 241).withAlpha (0.1f));
    g.fillRect (x, top, 1.0f, bottom - top);
}

juce::Font fitBadgeValue (const juce::String& value, float room)
{
    const auto font = Theme::numeric (badgeValueSize, Weight::bold);
    const auto width = compat::stringBounds (font, value).getWidth();
    // Beyond this test the room is positive and the width larger still, so the division below has
    // a non-zero divisor and can only shrink the font.
    if (room <= 0.0f || width <= room)
        return font;
    // A value 120 px wide at size 30 gets size 25 in 100 px of room. In 60 px it would need 15 and
    // is held at 18, so it can still run past its room.
    return Theme::numeric (std::max (badgeValueSize * room / width, badgeMinimumValueSize), Weight::bold);
}

void paintReadoutBadge (juce::Graphics& g, juce::Rectangle<float> badge, const juce::String& label,
                        const juce::String& value, const juce::String& unit)
{
    const auto x = badge.getX(), y = badge.getY(), w = badge.getWidth(), h = badge.getHeight();
    g.setColour (juce::Colours::black.withAlpha (0.55f));
    g.fillRoundedRectangle (badge, badgeCorner);
    g.setColour (colours::pearl.withAlpha (0.16f));
    // Half a pixel inwards, the 1 px outline covers whole pixels just inside the badge. The clamps
    // keep a badge under 1 px from getting a negative size.
    g.drawRoundedRectangle (x + 0.5f, y + 0.5f, std::max (w - 1.0f, 0.0f), std::max (h - 1.0f, 0.0f), badgeCorner,
                            1.0f);

    const auto labelFont = screenFont (12.5f, Weight::bold);
    g.setFont (labelFont);
    g.setColour (colours::pearl.withAlpha (0.55f));
    text::drawSingleLineText (g, label, compat::roundPixelToInt (x + badgeTextInset),
                              compat::roundPixelToInt (y + badgeLabelBaseline * h));
    const auto labelWidth = label.isEmpty() ? 0.0f : compat::stringBounds (labelFont, label).getWidth();

    const auto right = x + w - badgeRightInset;
    const auto valueRight = compat::roundPixel (right - (unit.isEmpty() ? 0.0f : badgeUnitRoom));
    // A badge 200 px wide at x 0 with a unit and a 40 px label has its right text edge at 190 and
    // the value's at 170; taking off the label's end at 52 and the gap of 6 leaves 112 px.
    const auto room = valueRight - (x + badgeTextInset + labelWidth) - badgeValueGap;
    const auto baseline = compat::roundPixelToInt (y + badgeValueBaseline * h);
    g.setFont (fitBadgeValue (value, room));
    g.setColour (colours::pearl.withAlpha (0.95f));
    text::drawSingleLineText (g, value, compat::roundPixelToInt (valueRight), baseline, juce::Justification::right);

    if (unit.isEmpty())
        return;
    g.setFont (screenFont (14.0f, Weight::semiBold));
    g.setColour (colours::pearl.withAlpha (0.6f));
    // The unit ends at the right text edge, within the 20 px kept free for it, and stands on the
    // value's baseline.
    text::drawSingleLineText (g, unit, compat::roundPixelToInt (right), baseline, juce::Justification::right);
}

juce::String withMinus (const juce::String& text) { return text.replace ("-", juce::String::charToString (0x2212)); }

} // namespace tovan::onyx
