#include "gui/onyx/Painters.h"

#include "gui/Fonts.h"
#include "gui/Icons.h"
#include "gui/Text.h"
#include "gui/compat/Pixels.h"
#include "gui/compat/StringBounds.h"
#include "gui/onyx/ShadowCache.h"

#include <array>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

namespace tovan::onyx
{
namespace
{
using juce::Colour;
using juce::ColourGradient;
using juce::Point;
namespace Colours = juce::Colours;

bool onyxInForce() { return Theme::get().skin == Skin::onyx; }

/** The engraved-label font on the onyx skin, the chrome font elsewhere. */
juce::Font labelFont (float size, Weight weight)
{
    return onyxInForce() ? plateFont (size, weight, false) : Theme::font (size, weight);
}

juce::Rectangle<float> circle (Point<float> centre, float diameter)
{
    return juce::Rectangle<float> (diameter, diameter).withCentre (centre);
}

ColourGradient linear (Colour from, Point<float> start, Colour to, Point<float> end)
{
    return { from, start, to, end, false };
}

ColourGradient radial (Colour from, Point<float> centre, Colour to, Point<float> edge)
{
    return { from, centre, to, edge, true };
}

juce::PathStrokeType roundStroke (float width)
{
    return { width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };
}

juce::Path segment (Point<float> from, Point<float> to)
{
    juce::Path path;
    path.startNewSubPath (from);
    path.lineTo (to);
    return path;
}

//==================================================================================================
// Glass

constexpr float glassCorner = 2.5f, bezelCorner = 3.5f, unitGap = 3.0f, unitSizeRatio = 0.72f;
constexpr float minimumGlassShrink = 0.78f;
const Colour unitColour { 0xffc4c4cc };

GlassTextFit measured (const juce::Font& valueFont, const juce::Font& unitFont, const juce::String& value,
                       const juce::String& unit)
{
    const auto vw = static_cast<float> (compat::stringWidth (valueFont, value));
    const auto uw = unit.isEmpty() ? 0.0f : static_cast<float> (compat::stringWidth (unitFont, unit)) + unitGap;
    return { valueFont, unitFont, vw, uw };
}

juce::Font scaled (const juce::Font& font, float factor) { return font.withHeight (font.getHeight() * factor); }

juce::Colour glassShadowColour() { return Colours::black.withAlpha (0.9f); }
constexpr int glassShadowRadius = 6;
constexpr juce::Point<int> glassShadowOffset { 0, 2 };

/** The inner shadow's source: a frame around the window whose hole is the bezel's outline. */
juce::Path glassShadowFrame (juce::Rectangle<float> window)
{
    constexpr float frameMargin = 8.0f;
    juce::Path frame;
    frame.addRectangle (window.expanded (frameMargin));
    frame.addRoundedRectangle (window.expanded (1.0f), 3.0f);
    frame.setUsingNonZeroWinding (false);
    return frame;
}

//==================================================================================================
// Legend

constexpr float legendTracking = 0.08f, legendTightTracking = 0.03f, minimumLegendShrink = 0.8f;
constexpr float legendShadowDrop = 0.8f;

/** The drawn width of a tracked line: the tracking after its last letter is not part of it. */
float trackedWidth (const juce::Font& font, const juce::String& text)
{
    if (text.isEmpty())
        return 0.0f;
    const auto trailing = font.getExtraKerningFactor() * font.getHeight() * font.getHorizontalScale();
    return compat::stringBounds (font, text).getWidth() - trailing;
}

//==================================================================================================
// Pearl knob

constexpr float minimumKnobGridScale = 0.5f;
constexpr float sweepDegrees = 270.0f, startDegrees = -135.0f;

void paintKnobTicks (juce::Graphics& g, Point<float> centre, float r, float lift)
{
    constexpr int tickCount = 11;
    constexpr float tickStepDegrees = 27.0f, tickDistance = 1.37f;
    const Colour tickColour { 0xffeeeef2 };
    const auto hub = centre.translated (0.0f, lift / 2.0f);
    for (int i = 0; i < tickCount; ++i)
    {
        const auto major = i % 5 == 0;
        const auto angle = juce::degreesToRadians (startDegrees + tickStepDegrees * static_cast<float> (i));
        g.setColour (tickColour.withAlpha (major ? 0.85f : 0.38f));
        g.fillEllipse (circle (hub.getPointOnCircumference (tickDistance * r, angle), major ? 3.6f : 2.2f));
    }
}

void paintKnobShadows (juce::Graphics& g, const DeviceGrid& grid, Point<float> c, float r, float lift)
{
    juce::Path cast;
    cast.addEllipse (
        juce::Rectangle<float> (2.1f * r, 1.9f * r).withCentre ({ c.x + 0.22f * r, c.y + 0.42f * r + lift }));
    drawShadow (g, grid, cast, Colours::black.withAlpha (0.7f), std::max (compat::roundPixelToInt (0.4 * r), 2), {},
                "knob");

    struct Contact
    {
        float grow, left, top, alpha;
    };
    constexpr Contact contacts[] = { { 3.6f, 1.4f, 0.6f, 0.22f },
                                     { 2.0f, 0.6f, 0.1f, 0.32f },
                                     { 0.6f, 0.0f, -0.3f, 0.55f } };
    for (const auto& contact : contacts)
    {
        const auto diameter = 2.0f * r + contact.grow;
        g.setColour (Colours::black.withAlpha (contact.alpha));
        g.fillEllipse (c.x - r - contact.left, c.y - r - contact.top + lift, diameter, diameter);
    }
}

// The ridge's soft walls: each side's gradient runs from the wall shade at the ridge's edge (0.36 r
// across) to nothing at 0.5 r, and holds its end colours beyond, so it shades the whole face on the
// far side of the ridge. Together the two shade the face once everywhere outside the two ramps, the
// ramps once more, and the ridge twice. The shade that is the same at every angle belongs to the
// body; each frame shades the ridge once more (it shows where the ridge's light meets the rim) and
// paints the two ramps, from the ridge's edge to a little beyond their end, where they have faded.
constexpr float ridgeHalfWidth = 0.36f, wallEnd = 0.5f;
constexpr float rampOverrun = 2.0f;

/** Half the length of the ridge's strips. Everything of them is clipped to the face, so they reach
    only past its rim by what the shadow moves them (1.2, 2), one device pixel at the coarsest scale
    and a margin: a longer strip makes more edges to rasterise for the same pixels. */
float stripHalfLength (float r) noexcept
{
    constexpr float beyondRim = 5.0f;
    return r + beyondRim;
}
const Colour wallShade = Colour (54, 54, 64).withAlpha (0.28f);
const Colour wallFaded = Colour (44, 44, 54).withAlpha (0.0f);

/** A strip across the face, from `from` to `to` measured across the ridge, along the whole ridge. */
juce::Path faceStrip (Point<float> c, float r, float angle, float from, float to)
{
    juce::Path path;
    path.addRectangle (std::min (from, to), -stripHalfLength (r), std::abs (to - from), 2.0f * stripHalfLength (r));
    path.applyTransform (juce::AffineTransform::rotation (angle).translated (c));
    return path;
}

juce::Path facePath (Point<float> c, float r)
{
    juce::Path face;
    face.addEllipse (circle (c, 2.0f * r));
    return face;
}

/** The rim: a 1 px line around the face, filled as the ring it strokes (stroking a circle costs
    several times as much, frame after frame, for the same pixels within a level). */
juce::Path rimPath (Point<float> c, float r)
{
    juce::Path rim;
    rim.addEllipse (circle (c, 2.0f * r));
    rim.addEllipse (circle (c, std::max (2.0f * r - 2.0f, 0.0f)));
    rim.setUsingNonZeroWinding (false);
    return rim;
}

Colour rimColour (float hover) { return Colour (40, 40, 48).withAlpha (0.45f + 0.15f * hover); }

const Colour ridgeShadowColour = Colour (36, 36, 44).withAlpha (0.45f);
const juce::AffineTransform ridgeShadowOffset = juce::AffineTransform::translation (1.2f, 2.0f);

/** The wall's gradient on one side of the ridge (side +1 or -1). */
ColourGradient wallRamp (Point<float> c, float r, float angle, float side)
{
    const Point<float> across { std::cos (angle), std::sin (angle) };
    return linear (wallShade, c + across * (side * ridgeHalfWidth * r), wallFaded, c + across * (side * wallEnd * r));
}

juce::Path wallRampStrip (Point<float> c, float r, float angle, float side)
{
    return faceStrip (c, r, angle, side * ridgeHalfWidth * r, side * (wallEnd * r + rampOverrun));
}

/** wallRampStrip with its far side (where the ramp has faded to nothing) brought in to `overrun`
    past the ramp's end. Its side along the ridge is built from the very numbers wallRampStrip's
    rectangle holds, corner for corner in the same order, so that it is rasterised the same; only
    pixels that the faded end of the ramp leaves as they are fall away. */
juce::Path trimmedWallRampStrip (Point<float> c, float r, float angle, float side, float overrun)
{
    const auto from = side * ridgeHalfWidth * r, to = side * (wallEnd * r + rampOverrun);
    const auto x = std::min (from, to), y = -stripHalfLength (r);
    auto x1 = x, x2 = x + std::abs (to - from);
    const auto y2 = y + 2.0f * stripHalfLength (r);
    const auto far = side * (wallEnd * r + std::min (overrun, rampOverrun));
    (side > 0.0f ? x2 : x1) = far;
    juce::Path path;
    path.startNewSubPath (x1, y2);
    path.lineTo (x1, y);
    path.lineTo (x2, y);
    path.lineTo (x2, y2);
    path.closeSubPath();
    path.applyTransform (juce::AffineTransform::rotation (angle).translated (c));
    return path;
}

/** The pointer's three strokes, in the order painted: its shadow, its body and its highlight. */
struct PointerStroke
{
    juce::Path line;
    float width;
    Colour colour;
};

std::array<PointerStroke, 3> pointerStrokes (Point<float> c, float r, float angle)
{
    const Point<float> along { std::sin (angle), -std::cos (angle) };
    const Point<float> across { std::cos (angle), std::sin (angle) };
    const auto width = std::max (0.11f * r, 2.4f);
    const auto pointer = segment (c + along * (0.14f * r), c + along * (r - 2.6f));
    const auto side = c - across * (width / 2.0f + 0.9f);
    return { { { pointer, 1.4f + width, Colour (20, 20, 26).withAlpha (0.25f) },
               { pointer, width, Colour (0xff0c0c0e) },
               { segment (side + along * (0.16f * r), side + along * (r - 3.6f)), 0.7f,
                 Colours::white.withAlpha (0.6f) } } };
}

/** The ridge's two bright edges, each running from rim to rim, as the lines drawLine fills. */
juce::Path ridgeEdges (Point<float> c, float r, float angle)
{
    const Point<float> along { std::sin (angle), -std::cos (angle) };
    const Point<float> across { std::cos (angle), std::sin (angle) };
    const auto reach = std::sqrt (std::max (r * r - (ridgeHalfWidth * r) * (ridgeHalfWidth * r), 0.0f));
    juce::Path edges;
    for (const auto side : { 1.0f, -1.0f })
    {
        const auto middle = c + across * (side * ridgeHalfWidth * r);
        edges.addLineSegment ({ middle - along * reach, middle + along * reach }, 1.0f);
    }
    return edges;
}

void paintKnobBody (juce::Graphics& g, Point<float> c, float r, float lift)
{
    const auto lowerDisc = circle (c.translated (0.0f, lift), 2.0f * r);
    auto wall = linear (Colour (0xffd8d8dc), { c.x - r, c.y }, Colour (0xff3e3e44), { c.x + r, c.y });
    wall.addColour (0.3, Colour (0xffa4a4aa));
    wall.addColour (0.75, Colour (0xff5e5e64));
    g.setGradientFill (wall);
    g.fillEllipse (lowerDisc);
    g.fillRect (c.x - r, c.y, 2.0f * r, lift);

    g.setGradientFill (linear (Colours::transparentBlack, { c.x, c.y }, Colour (10, 10, 14).withAlpha (0.45f),
                               { c.x, c.y + lift + r }));
    g.fillEllipse (lowerDisc);

    auto face = radial (Colour (0xfffbfbfc), { c.x - 0.35f * r, c.y - 0.4f * r }, Colour (0xffc2c2c8),
                        { c.x + 0.7f * r, c.y + 0.7f * r });
    face.addColour (0.6, Colour (0xffe4e4e8));
    g.setGradientFill (face);
    g.fillEllipse (circle (c, 2.0f * r));

    // The soft walls' shade where it is the same at every angle (see paintKnobRidge).
    g.setColour (wallShade);
    g.fillEllipse (circle (c, 2.0f * r));
}

/** The light on the ridge's top: fixed in the window, whatever the angle, over the face's square. */
void paintRidgeLight (juce::Graphics& g, Point<float> c, float r)
{
    const auto square = circle (c, 2.0f * r);
    auto body = radial (Colours::white, { c.x - 0.4f * r, c.y - 0.45f * r }, Colour (0xffc6c6cc),
                        { c.x + 0.8f * r, c.y + 0.8f * r });
    body.addColour (0.45, Colour (0xfff1f1f4));
    g.setGradientFill (body);
    g.fillRect (square);

    auto sheen = linear (Colours::white.withAlpha (0.0f), square.getTopLeft(), Colours::white.withAlpha (0.0f),
                         square.getBottomRight());
    sheen.addColour (0.35, Colour (0xffd9d9df).withAlpha (0.3f));
    sheen.addColour (0.55, Colours::white.withAlpha (0.0f));
    sheen.addColour (0.8, Colour (0xffd2d4da).withAlpha (0.26f));
    g.setGradientFill (sheen);
    g.fillRect (square);

    const Point<float> highlight { c.x - 0.3f * r, c.y - 0.4f * r };
    g.setGradientFill (radial (Colours::white.withAlpha (0.95f), highlight, Colours::white.withAlpha (0.0f),
                               highlight.translated (0.55f * r, 0.0f)));
    g.fillRect (square);
}

/** The ridge across the top face, along the pointer direction, with soft walls and a shadow. */
void paintKnobRidge (juce::Graphics& g, Point<float> c, float r, float angle,
                     const std::function<void (juce::Graphics&)>& ridgeLight)
{
    const auto face = facePath (c, r);
    const auto ridge = faceStrip (c, r, angle, -ridgeHalfWidth * r, ridgeHalfWidth * r);

    const juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (face);
    g.setColour (wallShade);
    g.fillPath (ridge);
    for (const auto side : { 1.0f, -1.0f })
    {
        g.setGradientFill (wallRamp (c, r, angle, side));
        g.fillPath (wallRampStrip (c, r, angle, side));
    }
    g.setColour (ridgeShadowColour);
    g.fillPath (ridge, ridgeShadowOffset);

    g.reduceClipRegion (ridge);
    if (ridgeLight)
        ridgeLight (g);
    else
        paintRidgeLight (g, c, r);
}

/** The ridge's two bright edges, each running from rim to rim. */
void paintRidgeEdges (juce::Graphics& g, Point<float> c, float r, float angle)
{
    constexpr float halfWidth = ridgeHalfWidth;
    const Point<float> along { std::sin (angle), -std::cos (angle) };
    const Point<float> across { std::cos (angle), std::sin (angle) };
    const auto reach = std::sqrt (std::max (r * r - (halfWidth * r) * (halfWidth * r), 0.0f));
    g.setColour (Colours::white.withAlpha (0.7f));
    for (const auto side : { 1.0f, -1.0f })
    {
        const auto middle = c + across * (side * halfWidth * r);
        g.drawLine ({ middle - along * reach, middle + along * reach }, 1.0f);
    }
}

void paintKnobPointer (juce::Graphics& g, Point<float> c, float r, float angle)
{
    for (const auto& stroke : pointerStrokes (c, r, angle))
    {
        g.setColour (stroke.colour);
        g.strokePath (stroke.line, roundStroke (stroke.width));
    }
}

//==================================================================================================
// Lamps

/** The three colours of a lens or key face gradient: start, middle stop, end. */
struct ThreeTone
{
    Colour first, middle, last;
};

void paintLamp (juce::Graphics& g, Point<float> c, float r, std::optional<Colour> glow, const ThreeTone& lens)
{
    g.setColour (Colours::black.withAlpha (0.6f));
    g.fillEllipse (circle (c.translated (0.0f, 1.0f), 2.8f * r));
    g.setColour (Colour (0xffb9b9be));
    g.fillEllipse (circle (c, 2.6f * r));

    if (glow.has_value())
    {
        g.setGradientFill (radial (*glow, c, glow->withAlpha (0.0f), c.translated (3.5f * r, 0.0f)));
        g.fillEllipse (circle (c, 7.0f * r));
    }

    auto gradient = radial (lens.first, c.translated (-1.0f, -1.0f), lens.last, c.translated (r, r));
    gradient.addColour (0.4, lens.middle);
    g.setGradientFill (gradient);
    g.fillEllipse (circle (c, 2.0f * r));
}
} // namespace

//==================================================================================================
void paintGlass (juce::Graphics& g, juce::Rectangle<float> window, Finish finish)
{
    paintGlass (g, window, finish, nullptr);
}

void paintGlass (juce::Graphics& g, juce::Rectangle<float> window, Finish finish, const DeviceGrid* grid)
{
    const auto& palette = paletteFor (finish);
    const auto x = window.getX(), y = window.getY(), w = window.getWidth(), h = window.getHeight();

    g.setColour (Colours::black.withAlpha (0.5f));
    g.fillRoundedRectangle (x - 1.0f, y - 1.0f, std::max (w + 2.0f, 0.0f), std::max (h + 2.0f, 0.0f), bezelCorner);
    g.setGradientFill (linear (palette.glassTop, { x, y }, palette.glassBottom, { x, y + h }));
    g.fillRoundedRectangle (window, glassCorner);

    {
        juce::Path glass;
        glass.addRoundedRectangle (window, glassCorner);
        const juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (glass);
        if (grid != nullptr)
            drawShadow (g, *grid, glassShadowFrame (window), glassShadowColour(), glassShadowRadius, glassShadowOffset,
                        "glass");
        else
            drawShadow (g, glassShadowFrame (window), glassShadowColour(), glassShadowRadius, glassShadowOffset,
                        "glass");
        g.setGradientFill (linear (Colours::white.withAlpha (0.07f), { x, y }, Colours::white.withAlpha (0.0f),
                                   { x + 0.4f * w, y + 0.4f * h }));
        g.fillRect (window);
    }

    constexpr float lipDrop = 1.2f, lipInset = 3.0f;
    g.setColour (palette.tint.withAlpha (0.22f));
    g.drawLine (x + lipInset, y + h + lipDrop, x + w - lipInset, y + h + lipDrop, 0.8f);
}

AheadImage glassShadowAhead (juce::Rectangle<float> window, const DeviceGrid& grid)
{
    return shadowAhead (glassShadowFrame (window), glassShadowColour(), glassShadowRadius, glassShadowOffset, "glass",
                        grid);
}

GlassTextFit fitGlassText (const juce::String& value, float size, const juce::String& unit, float width)
{
    auto fit =
        measured (Theme::numeric (size, Weight::bold), labelFont (unitSizeRatio * size, Weight::semiBold), value, unit);
    const auto total = [&fit] { return fit.valueWidth + fit.unitWidth; };
    if (total() <= width || total() <= 0.0f)
        return fit;

    fit =
        measured (fit.valueFont.withExtraKerningFactor (0.0f), fit.unitFont.withExtraKerningFactor (0.0f), value, unit);
    if (total() <= width)
        return fit;

    const auto shrink = std::max (width / total(), minimumGlassShrink);
    return measured (scaled (fit.valueFont, shrink), scaled (fit.unitFont, shrink), value, unit);
}

void paintGlassText (juce::Graphics& g, juce::Rectangle<float> window, const juce::String& value, float size,
                     const juce::String& unit, float alpha, juce::Justification justification, Colour colour)
{
    const auto fit = fitGlassText (value, size, unit, window.getWidth());
    const auto left = justification.testFlags (juce::Justification::left);
    const auto x0 = left ? window.getX() : window.getCentreX() - (fit.valueWidth + fit.unitWidth) / 2.0f;
    const auto baseline =
        compat::roundPixelToInt (window.getCentreY() + (fit.valueFont.getAscent() - fit.valueFont.getDescent()) / 2.0f);

    g.setFont (fit.valueFont);
    g.setColour (colour.withAlpha (alpha));
    text::drawSingleLineText (g, value, compat::roundPixelToInt (x0), baseline);
    if (unit.isEmpty())
        return;
    g.setFont (fit.unitFont);
    g.setColour (unitColour.withAlpha (alpha));
    text::drawSingleLineText (g, unit, compat::roundPixelToInt (x0 + fit.valueWidth + unitGap), baseline);
}

LegendFit fitLegend (const juce::String& text, float size, float maxWidth)
{
    const auto upper = text.toUpperCase();
    auto font = labelFont (size, Weight::bold).withExtraKerningFactor (legendTracking);
    auto width = trackedWidth (font, upper);
    if (maxWidth > 0.0f && width > maxWidth)
    {
        font = font.withExtraKerningFactor (legendTightTracking);
        width = trackedWidth (font, upper);
        if (width > maxWidth)
        {
            font = scaled (font, std::max (maxWidth / width, minimumLegendShrink));
            width = trackedWidth (font, upper);
        }
    }
    return { upper, font, width };
}

void paintLegend (juce::Graphics& g, const juce::String& text, float centreX, float baselineY, float size, float alpha,
                  float maxWidth)
{
    const auto fit = fitLegend (text, size, maxWidth);
    const auto x = compat::roundPixelToInt (centreX - fit.width / 2.0f);
    g.setFont (fit.font);
    g.setColour (Colours::black.withAlpha (0.35f * alpha));
    text::drawSingleLineText (g, fit.text, x, compat::roundPixelToInt (baselineY + legendShadowDrop));
    g.setColour (Colour (0xfff2f2f5).withAlpha (alpha));
    text::drawSingleLineText (g, fit.text, x, compat::roundPixelToInt (baselineY));
}

//==================================================================================================
float pearlKnobAngle (float value) noexcept
{
    // Negative values (and NaN) rest at the start of the sweep.
    if (!(value > 0.0f))
        return startDegrees;
    return std::min (value, 1.0f) * sweepDegrees + startDegrees;
}

float pearlKnobLift (float radius) noexcept { return std::max (0.16f * radius, 3.0f); }

void paintPearlKnob (juce::Graphics& g, Point<float> centre, float radius, float value, bool ticks, float hover)
{
    paintPearlKnob (g, DeviceGrid::of (g), centre, radius, value, ticks, hover);
}

void paintPearlKnob (juce::Graphics& g, const DeviceGrid& grid, Point<float> centre, float radius, float value,
                     bool ticks, float hover)
{
    paintPearlKnobBase (g, grid, centre, radius, ticks);
    paintPearlKnobTop (g, grid, centre, radius, value, hover);
}

void paintPearlKnobBase (juce::Graphics& g, const DeviceGrid& grid, Point<float> centre, float radius, bool ticks)
{
    const auto knobGrid = grid.withMinimumScale (minimumKnobGridScale);
    const auto c = knobGrid.snap (centre);
    const auto r = knobGrid.snapLength (radius);
    const auto lift = pearlKnobLift (r);

    if (ticks)
        paintKnobTicks (g, c, r, lift);
    paintKnobShadows (g, knobGrid, c, r, lift);
    paintKnobBody (g, c, r, lift);
}

void paintPearlKnobTop (juce::Graphics& g, const DeviceGrid& grid, Point<float> centre, float radius, float value,
                        float hover)
{
    paintPearlKnobTop (g, grid, centre, radius, value, hover, {});
}

void paintPearlKnobTop (juce::Graphics& g, const DeviceGrid& grid, Point<float> centre, float radius, float value,
                        float hover, const std::function<void (juce::Graphics&)>& ridgeLight)
{
    const auto knobGrid = grid.withMinimumScale (minimumKnobGridScale);
    const auto c = knobGrid.snap (centre);
    const auto r = knobGrid.snapLength (radius);
    const auto angle = juce::degreesToRadians (pearlKnobAngle (value));

    paintKnobRidge (g, c, r, angle, ridgeLight);
    paintRidgeEdges (g, c, r, angle);

    g.setColour (rimColour (hover));
    g.fillPath (rimPath (c, r));

    paintKnobPointer (g, c, r, angle);
}

void paintPearlRidgeLight (juce::Graphics& g, const DeviceGrid& grid, Point<float> centre, float radius)
{
    const auto knobGrid = grid.withMinimumScale (minimumKnobGridScale);
    paintRidgeLight (g, knobGrid.snap (centre), knobGrid.snapLength (radius));
}

juce::Rectangle<float> pearlKnobFace (const DeviceGrid& grid, Point<float> centre, float radius)
{
    const auto knobGrid = grid.withMinimumScale (minimumKnobGridScale);
    return circle (knobGrid.snap (centre), 2.0f * knobGrid.snapLength (radius));
}

//==================================================================================================
// The composer runs the fills of paintPearlKnobTop the way JUCE's software renderer runs them onto an
// RGB image: each shape's edge table over the clip's bounds, cut by the clip's edge table, then
// JUCE's own fillers. What a graphics context would rebuild for every frame (the face's clip, the
// rim's outline) is kept while the geometry stands.
namespace
{
using juce::EdgeTable;
namespace Fillers = juce::RenderingHelpers::EdgeTableFillers;

void fillSolid (EdgeTable& shape, const juce::Image::BitmapData& target, Colour colour)
{
    Fillers::renderSolidFill (shape, target, colour.getPixelARGB(), false, static_cast<juce::PixelRGB*> (nullptr));
}

/** A gradient fill as the renderer sets it up: sampled at pixel centres through the whole transform. */
void fillGradient (EdgeTable& shape, const juce::Image::BitmapData& target, ColourGradient gradient,
                   const juce::AffineTransform& toTarget)
{
    auto transform = toTarget.translated (-0.5f, -0.5f);
    const auto onlyTranslated = transform.isOnlyTranslation();
    if (onlyTranslated)
    {
        gradient.point1.applyTransform (transform);
        gradient.point2.applyTransform (transform);
        transform = {};
    }
    juce::HeapBlock<juce::PixelARGB> lookup;
    const auto entries = gradient.createLookupTable (transform, lookup);
    Fillers::renderGradient (shape, target, gradient, transform, lookup, entries, onlyTranslated,
                             static_cast<juce::PixelRGB*> (nullptr));
}

/** Per row, the first run of pixels that a region covers fully. */
struct FullRuns
{
    explicit FullRuns (juce::Rectangle<int> bounds)
        : top (bounds.getY())
        , runs (static_cast<size_t> (std::max (bounds.getHeight(), 0)), { 0, 0 })
    {
    }

    void setEdgeTableYPos (int y) noexcept
    {
        row = &runs[static_cast<size_t> (y - top)];
        closed = false;
    }
    void handleEdgeTablePixel (int, int) noexcept { closed = row->second != row->first; }
    void handleEdgeTablePixelFull (int x) noexcept { add (x, 1); }
    void handleEdgeTableLine (int x, int width, int level) noexcept
    {
        if (level >= 255)
            add (x, width);
        else
            closed = true;
    }
    void handleEdgeTableLineFull (int x, int width) noexcept { add (x, width); }

    void add (int x, int width) noexcept
    {
        auto& run = *row;
        if (run.second == run.first)
            run = { x, x + width };
        else if (run.second == x && !closed)
            run.second = x + width;
        else
            closed = true;
    }

    int top;
    std::vector<std::pair<int, int>> runs;
    std::pair<int, int>* row = nullptr;
    bool closed = false;
};

/** Passes a fill on to a filler except over the runs given, which something opaque covers next. */
template <class Filler>
struct SkippingRuns
{
    Filler& filler;
    const FullRuns& hidden;
    int from = 0, to = 0;

    void setEdgeTableYPos (int y) noexcept
    {
        filler.setEdgeTableYPos (y);
        const auto index = y - hidden.top;
        const auto inside = index >= 0 && index < static_cast<int> (hidden.runs.size());
        from = inside ? hidden.runs[static_cast<size_t> (index)].first : 0;
        to = inside ? hidden.runs[static_cast<size_t> (index)].second : 0;
    }
    bool shown (int x) const noexcept { return x < from || x >= to; }
    void handleEdgeTablePixel (int x, int level) noexcept
    {
        if (shown (x))
            filler.handleEdgeTablePixel (x, level);
    }
    void handleEdgeTablePixelFull (int x) noexcept
    {
        if (shown (x))
            filler.handleEdgeTablePixelFull (x);
    }
    void handleEdgeTableLine (int x, int width, int level) noexcept
    {
        // The parts before and after the hidden run; with no run (from == to) the whole line.
        const auto end = x + width;
        if (x < from)
            filler.handleEdgeTableLine (x, std::min (end, from) - x, level);
        if (const auto start = std::max (x, to); end > start)
            filler.handleEdgeTableLine (start, end - start, level);
    }
    void handleEdgeTableLineFull (int x, int width) noexcept { handleEdgeTableLine (x, width, 255); }
};

void fillSolidAround (const EdgeTable& shape, const juce::Image::BitmapData& target, Colour colour,
                      const FullRuns& hidden)
{
    Fillers::SolidColour<juce::PixelRGB, false> filler (target, colour.getPixelARGB());
    SkippingRuns<decltype (filler)> skipping { filler, hidden };
    shape.iterate (skipping);
}

/** Passes an edge table's walk on to a recording, to be replayed onto a filler later. */
struct Recorder
{
    using RecordedWalk = PearlTopComposer::RecordedWalk;
    std::vector<RecordedWalk::Step>& steps;

    void setEdgeTableYPos (int y) { steps.push_back ({ RecordedWalk::Kind::row, y, 0, 0 }); }
    void handleEdgeTablePixel (int x, int level) { steps.push_back ({ RecordedWalk::Kind::pixel, x, 1, level }); }
    void handleEdgeTablePixelFull (int x) { steps.push_back ({ RecordedWalk::Kind::pixelFull, x, 1, 255 }); }
    void handleEdgeTableLine (int x, int width, int level)
    {
        steps.push_back ({ RecordedWalk::Kind::line, x, width, level });
    }
    void handleEdgeTableLineFull (int x, int width)
    {
        steps.push_back ({ RecordedWalk::Kind::lineFull, x, width, 255 });
    }
};

/** A shape's edge table cut by a clip, as a fill under that clip makes it. */
EdgeTable clipped (const EdgeTable& clip, const juce::Path& path, const juce::AffineTransform& transform)
{
    EdgeTable shape (clip.getMaximumBounds(), path, transform);
    shape.clipToEdgeTable (clip);
    return shape;
}
} // namespace

void PearlTopComposer::compose (juce::Image& target, const juce::AffineTransform& toTarget, const DeviceGrid& grid,
                                Point<float> centre, float radius, float value, float hover, const juce::Image& light,
                                juce::Point<int> lightCorner)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto knobGrid = grid.withMinimumScale (minimumKnobGridScale);
    const auto c = knobGrid.snap (centre);
    const auto r = knobGrid.snapLength (radius);
    const auto angle = juce::degreesToRadians (pearlKnobAngle (value));
    const auto area = target.getBounds();
    if (!faceClip || cachedArea != area || cachedCentre != c || cachedRadius != r || cachedTransform != toTarget)
    {
        // A clip of the target's rectangle narrowed by the face's outline, as reduceClipRegion makes it.
        faceClip.emplace (area);
        faceClip->clipToEdgeTable (EdgeTable (faceClip->getMaximumBounds(), facePath (c, r), toTarget));
        // The rim's fill walks the same pixels with the same levels in every frame: the walk is kept.
        rimWalk.steps.clear();
        Recorder recorder { rimWalk.steps };
        EdgeTable (area, rimPath (c, r), toTarget).iterate (recorder);
        cachedArea = area;
        cachedCentre = c;
        cachedRadius = r;
        cachedTransform = toTarget;
    }

    const juce::Image::BitmapData pixels (target, juce::Image::BitmapData::readWrite);
    const auto physicalScale = std::sqrt (std::abs (toTarget.getDeterminant()));
    const auto ridge = faceStrip (c, r, angle, -ridgeHalfWidth * r, ridgeHalfWidth * r);
    // The ridge's shadow is the ridge moved down and right. Where that move is a whole number of
    // device rows the ridge's own edge table is moved; it is built over as many rows above the face
    // as it moves down, so that nothing the shadow brings into the face is missing.
    const auto shadowRows = ridgeShadowOffset.getTranslationY() * physicalScale;
    const auto shadowMovesRows = std::abs (shadowRows - std::round (shadowRows)) < 1.0e-3f;
    const auto dropRows = shadowMovesRows ? static_cast<int> (std::round (shadowRows)) : 0;
    const auto faceRows = faceClip->getMaximumBounds();
    const EdgeTable ridgeShape (faceRows.withTop (faceRows.getY() - dropRows), ridge, toTarget);

    // The light is copied through the face's clip narrowed by the ridge, last of what lies within the
    // face; where it covers pixels fully it replaces them, so the shade and the shadow beneath it are
    // filled only around those pixels. (Its image covers the face's square, so the clip lies within.)
    auto lightArea = *faceClip;
    lightArea.clipToEdgeTable (ridgeShape);
    lightArea.clipToRectangle ((light.getBounds() + lightCorner).getIntersection (area));
    FullRuns underLight (lightArea.getMaximumBounds());
    lightArea.iterate (underLight);

    // Within the face: the ridge's shade, the walls on both sides and the ridge's shadow. Past its
    // end the wall's ramp has faded to nothing: its strip ends a pixel and a half beyond (what a
    // pixel the strip's edge touches can reach, and the gradient's sampling).
    auto shade = ridgeShape;
    shade.clipToEdgeTable (*faceClip);
    fillSolidAround (shade, pixels, wallShade, underLight);
    constexpr float fadedWallPixels = 1.5f;
    for (const auto side : { 1.0f, -1.0f })
    {
        auto wall =
            clipped (*faceClip, trimmedWallRampStrip (c, r, angle, side, fadedWallPixels / physicalScale), toTarget);
        fillGradient (wall, pixels, wallRamp (c, r, angle, side), toTarget);
    }
    auto shadow = shadowMovesRows ? ridgeShape : EdgeTable (faceRows, ridge, ridgeShadowOffset.followedBy (toTarget));
    if (shadowMovesRows) // an edge table moves by whole 256ths of a pixel, rounded down: round them here
        shadow.translate (std::round (ridgeShadowOffset.getTranslationX() * physicalScale * 256.0f) / 256.0f, dropRows);
    shadow.clipToEdgeTable (*faceClip);
    fillSolidAround (shadow, pixels, ridgeShadowColour, underLight);
    const juce::Image::BitmapData lightPixels (light, juce::Image::BitmapData::readOnly);
    Fillers::renderImageUntransformed (lightArea, pixels, lightPixels, 255, lightCorner.x, lightCorner.y, false);

    // Over the whole face: the ridge's edges, the rim and the pointer.
    EdgeTable edges (area, ridgeEdges (c, r, angle), toTarget);
    fillSolid (edges, pixels, Colours::white.withAlpha (0.7f));
    Fillers::SolidColour<juce::PixelRGB, false> rimFiller (pixels, rimColour (hover).getPixelARGB());
    rimFiller.setEdgeTableYPos (area.getY()); // the walk starts with its first row; this only sets a pointer
    rimWalk.replay (rimFiller);
    for (const auto& stroke : pointerStrokes (c, r, angle))
    {
        juce::Path outline;
        roundStroke (stroke.width).createStrokedPath (outline, stroke.line, {}, physicalScale);
        EdgeTable shape (area, outline, toTarget);
        fillSolid (shape, pixels, stroke.colour);
    }
}

//==================================================================================================
juce::Rectangle<float> pearlKeyFace (juce::Rectangle<float> key, bool down) noexcept
{
    if (!down)
        return key;
    return { key.getX() + 0.5f, key.getY() + 1.3f, std::max (key.getWidth() - 1.0f, 0.0f),
             std::max (key.getHeight() - 1.0f, 0.0f) };
}

void paintPearlKey (juce::Graphics& g, juce::Rectangle<float> key, const juce::Path& icon, bool down, float hover)
{
    constexpr float wellMargin = 1.5f, iconInset = 0.17f, iconStroke = 2.0f;

    juce::Path footprint;
    footprint.addRectangle (key.translated (1.5f, 3.0f));
    drawShadow (g, footprint, Colours::black.withAlpha (down ? 0.4f : 0.8f), 3, {}, "key");

    g.setColour (Colour (0xff0b0b0d));
    g.fillRect (key.getX() - wellMargin, key.getY() - wellMargin, std::max (key.getWidth() + 2.0f * wellMargin, 0.0f),
                std::max (key.getHeight() + 2.0f * wellMargin, 0.0f));

    const auto face = pearlKeyFace (key, down);
    const ThreeTone up { Colours::white, Colour (0xffe8e8ec), Colour (0xffa6a6ae) };
    const ThreeTone pressed { Colour (0xffd0d0d6), Colour (0xffc4c4ca), Colour (0xff8a8a92) };
    const auto& tone = down ? pressed : up;
    auto gradient = linear (tone.first, face.getTopLeft(), tone.last, face.getBottomRight());
    gradient.addColour (0.5, tone.middle.brighter (0.08f * hover));
    g.setGradientFill (gradient);
    g.fillRect (face);

    // Bevel: lit on the left and top, shaded on the right and bottom, one pixel wide inside the face.
    g.setColour (Colours::white.withAlpha (down ? 0.4f : 0.9f));
    g.fillRect (face.withWidth (std::min (1.0f, face.getWidth())));
    g.fillRect (face.withHeight (std::min (1.0f, face.getHeight())));
    g.setColour (Colour (60, 60, 70).withAlpha (0.6f));
    g.fillRect (face.withLeft (std::max (face.getRight() - 1.0f, face.getX())));
    g.fillRect (face.withTop (std::max (face.getBottom() - 1.0f, face.getY())));

    icons::draw (g, icon, face.reduced (iconInset * face.getWidth()), Colour (0xff141416), iconStroke);
}

//==================================================================================================
void paintLed (juce::Graphics& g, Point<float> centre, bool on, float radius)
{
    const ThreeTone lit { Colours::white, Colour (0xffe8e8ec), Colour (0xff9a9aa2) };
    const ThreeTone dark { Colour (0xff58585e), Colour (0xff2c2c30), Colour (0xff141416) };
    paintLamp (g, centre, radius, on ? std::optional<Colour> (Colours::white.withAlpha (0.45f)) : std::nullopt,
               on ? lit : dark);
}

void paintClipLed (juce::Graphics& g, Point<float> centre, float radius)
{
    const auto red = colours::clip;
    paintLamp (g, centre, radius, red.withAlpha (0.5f), { red.brighter (0.6f), red, red.darker (0.4f) });
}

juce::ColourGradient nacre (juce::Rectangle<float> area, float alpha)
{
    struct Stop
    {
        double position;
        juce::uint32 argb;
    };
    constexpr Stop stops[] = { { 0.0, 0xfff7f7f9 },  { 0.2, 0xffdcdde2 }, { 0.38, 0xfff4f4f6 }, { 0.56, 0xffd4d5da },
                               { 0.74, 0xfff5f5f7 }, { 0.9, 0xffdedfe4 }, { 1.0, 0xfff7f7f9 } };
    auto gradient = linear (Colour (stops[0].argb).withMultipliedAlpha (alpha), area.getTopLeft(),
                            Colour (stops[6].argb).withMultipliedAlpha (alpha), area.getBottomRight());
    for (const auto& stop : stops)
        if (stop.position > 0.0 && stop.position < 1.0)
            gradient.addColour (stop.position, Colour (stop.argb).withMultipliedAlpha (alpha));
    return gradient;
}

} // namespace tovan::onyx
