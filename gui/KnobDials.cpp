#include "gui/Knob.h"

#include "gui/DevicePixels.h"
#include "gui/Draw.h"
#include "gui/Fonts.h"
#include "gui/PaintBeneath.h"
#include "gui/Text.h"
#include "gui/TovanEditor.h"
#include "gui/onyx/Painters.h"

#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tovan
{
namespace
{
using juce::Colour;
namespace Colours = juce::Colours;
using juce::Point;

constexpr float fullSweepDegrees = 270.0f;
constexpr float onyxValueSize = 13.0f;
constexpr float startDegrees = -135.0f;
constexpr float onyxFocusThickness = 1.2f;
/** A disabled dial's opacity. */
constexpr float disabledOpacity = 0.4f;

juce::Colour onyxFocusColour() { return onyx::colours::pearl.withAlpha (0.7f); }

float angleOf (float normalised) { return juce::degreesToRadians (normalised * fullSweepDegrees + startDegrees); }

/** The point at a radius and angle (clockwise from 12 o'clock) around a centre. */
Point<float> polar (Point<float> centre, float radius, float angle)
{
    return centre.getPointOnCircumference (radius, angle);
}

juce::Rectangle<float> circle (Point<float> centre, float diameter)
{
    return juce::Rectangle<float> (diameter, diameter).withCentre (centre);
}

juce::ColourGradient vertical (Colour top, float topY, Colour bottom, float bottomY, float x)
{
    return { top, x, topY, bottom, x, bottomY, false };
}

void strokeRadial (juce::Graphics& g, Point<float> centre, float from, float to, float angle, float width)
{
    juce::Path line;
    line.startNewSubPath (polar (centre, from, angle));
    line.lineTo (polar (centre, to, angle));
    g.strokePath (line, juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

juce::Path arc (Point<float> centre, float radius, float fromAngle, float toAngle)
{
    juce::Path path;
    path.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, fromAngle, toAngle, true);
    return path;
}

/** A 1 px ring inset into a circle, stroked with a gradient. */
void ring (juce::Graphics& g, juce::Rectangle<float> square, float inset, const juce::ColourGradient& gradient)
{
    const auto diameter = std::max (square.getWidth() - 2.0f * inset, 0.0f);
    g.setGradientFill (gradient);
    g.drawEllipse (circle (square.getCentre(), diameter), 1.0f);
}

//==================================================================================================
// The light dial's cap, by emphasis.
struct CapLook
{
    float sheen, tightShadow, bodyShade, rimHighlight, lowerRim;
    Colour innerRing;
};

CapLook capLookFor (Knob::Emphasis emphasis)
{
    switch (emphasis)
    {
    case Knob::Emphasis::large:
        return { 0.12f, 0.17f, 0.08f, 0.35f, 0.22f, Colours::white.withAlpha (0.16f) };
    case Knob::Emphasis::small:
        return { 0.35f, 0.24f, 0.05f, 0.9f, 0.28f, Colours::black.withAlpha (0.08f) };
    case Knob::Emphasis::normal:
        break;
    }
    return { 0.07f, 0.17f, 0.08f, 0.16f, 0.22f, Colours::white.withAlpha (0.08f) };
}

/** Lays opaque RGB bytes over others with an extra alpha, as JUCE's PixelRGB::blend does channel by
    channel: the source scaled to (channel * alpha) >> 8, the target by 256 minus the source's own
    scaled alpha, the sum held at 255. */
void fadeOver (juce::uint8* target, const juce::uint8* source, int bytes, unsigned extraAlpha) noexcept
{
    const auto kept = 256u - ((extraAlpha * 255u) >> 8);
    int i = 0;
#if defined(__SSE2__)
    // Sixteen channels a step in 16-bit lanes; each of the two terms is at most 255, and packing
    // saturates their sum at 255 as the scalar form does.
    const auto zero = _mm_setzero_si128();
    const auto fade = _mm_set1_epi16 (static_cast<short> (extraAlpha));
    const auto keep = _mm_set1_epi16 (static_cast<short> (kept));
    const auto half = [&] (__m128i from, __m128i to)
    {
        return _mm_add_epi16 (_mm_srli_epi16 (_mm_mullo_epi16 (from, fade), 8),
                              _mm_srli_epi16 (_mm_mullo_epi16 (to, keep), 8));
    };
    for (; i + 16 <= bytes; i += 16)
    {
        const auto from = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (source + i));
        const auto to = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (target + i));
        const auto low = half (_mm_unpacklo_epi8 (from, zero), _mm_unpacklo_epi8 (to, zero));
        const auto high = half (_mm_unpackhi_epi8 (from, zero), _mm_unpackhi_epi8 (to, zero));
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (target + i), _mm_packus_epi16 (low, high));
    }
#endif
    for (; i < bytes; ++i)
        target[i] =
            static_cast<juce::uint8> (std::min (255u, ((extraAlpha * source[i]) >> 8) + ((kept * target[i]) >> 8)));
}

} // namespace

//==================================================================================================
void Knob::paint (juce::Graphics& g)
{
    // The opaque parts keep images of what lies beneath them; a repaint that reaches beyond what the
    // knob's own frames repaint comes from a change elsewhere (a finish, a skin, focus, enablement),
    // which may lie under them as well.
    if ((face.isVisible() || glass.isVisible()) && clipReachesBeyondFrameRepaints (g))
    {
        faceBackdrop.forget();
        faceUnder.forget();
        glassBackdrop.forget();
    }

    // A frame that repaints both the turning dial and the value text hands the knob a clip of two
    // rectangles; JUCE clips every image and shape to such a clip by cutting the gaps out of an edge
    // table, which costs more than the drawing. Each part is painted under its own rectangle then.
    if (const auto parts = separateRepaintParts (g); !parts.isEmpty())
    {
        for (const auto& part : parts)
        {
            const juce::Graphics::ScopedSaveState saved (g);
            g.reduceClipRegion (part);
            paintEverything (g);
        }
        return;
    }
    paintEverything (g);
}

juce::RectangleList<int> Knob::separateRepaintParts (juce::Graphics& g) const
{
    const auto dial = movingDialArea(), text = valueTextArea();
    if (dial.isEmpty() || dial.intersects (text) || !clipReaches (g, dial) || !clipReaches (g, text))
        return {};
    // Only when nothing else is to be painted: the rest of the knob stays as it is.
    juce::RectangleList<int> rest (getLocalBounds());
    rest.subtract (dial);
    rest.subtract (text);
    for (const auto& r : rest)
        if (clipReaches (g, r))
            return {};
    juce::RectangleList<int> parts (dial);
    parts.add (text);
    return parts;
}

void Knob::paintEverything (juce::Graphics& g)
{
    const auto skin = Theme::get().skin;
    const auto angle = angleOf (valueEase.current);
    {
        // Only the dial fades when disabled; the texts bring their own disabled colours.
        const draw::DisabledLayer disabled (g, *this);
        if (skin == Skin::light)
            paintAnalog (g, angle);
        else if (skin == Skin::dark)
            paintDark (g, angle);
        else
            paintOnyx (g, angle);
    }

    if (skin == Skin::onyx)
        paintOnyxTexts (g);
    else if (skin == Skin::dark)
        paintText (g, 12.0f, 13.0f);
    else if (emphasis == Emphasis::large)
        paintText (g, 14.0f, 15.0f);
    else if (emphasis == Emphasis::small)
        paintText (g, 12.0f, 12.5f);
    else
        paintText (g, 12.5f, 13.5f);
}

const Accent& Knob::accentInForce() const { return accentOverride ? *accentOverride : Theme::get().accent; }

juce::Colour Knob::lightAccent() const
{
    const auto& accent = accentInForce();
    if (!accent.deep.isTransparent())
        return accent.deep;
    return accent.primary.withMultipliedSaturation (0.85f).withMultipliedBrightness (0.82f);
}

//==================================================================================================
void Knob::paintAnalog (juce::Graphics& g, float angle)
{
    const auto& theme = Theme::get();
    const auto radius = dialArea.getWidth() / 2.0f;
    const auto centre = dialArea.getCentre();
    const auto act = std::max (hover(), drag());
    const auto v = valueEase.current;
    const auto start = style == Style::bipolar ? 0.5f : 0.0f;
    const auto lo = std::min (v, start), hi = std::max (v, start);
    const auto accent = lightAccent();
    const auto large = emphasis == Emphasis::large;
    const auto small = emphasis == Emphasis::small;

    // Eleven dots; those up to 0.05 outside the drawn range are partly lit.
    constexpr float litFade = 0.05f;
    const auto lit = large ? accent.darker (0.2f) : theme.text;
    const auto dim = theme.textOff.interpolatedWith (theme.textDim, 0.18f + 0.22f * act);
    for (int i = 0; i <= 10; ++i)
    {
        const auto t = static_cast<float> (i) / 10.0f;
        const auto dist = t < lo ? lo - t : (t > hi ? t - hi : 0.0f);
        const auto amount = juce::jlimit (0.0f, 1.0f, 1.0f - dist / litFade);
        const auto major = i % 5 == 0;
        const auto size = major ? std::max (0.068f * radius, 3.4f) : std::max (0.05f * radius, 2.6f);
        g.setColour (dim.interpolatedWith (lit, amount));
        g.fillEllipse (circle (polar (centre, radius - size / 2.0f - 0.5f, angleOf (t)), size));
    }

    // Cap: it rises on hover and sinks while dragged.
    const auto capR = (small ? 0.7f : 0.75f) * radius;
    const auto capD = 2.0f * capR;
    const auto cap = circle (centre, capD);
    const auto look = capLookFor (emphasis);
    const auto baseColour = large ? accent : (small ? theme.popup : theme.text.brighter (0.03f));
    const auto capColour =
        baseColour.interpolatedWith (emphasis == Emphasis::normal ? theme.textDim : Colours::white, 0.08f * hover());

    const auto lift = std::max (0.06f * capR, 1.5f) * (1.0f + 0.3f * hover() - 0.45f * drag());
    g.setColour (Colours::black.withAlpha (0.07f));
    g.fillEllipse (cap.getX() - 1.5f, cap.getY() - 1.5f + 1.8f * lift, capD + 3.0f, capD + 3.0f);
    g.setColour (Colours::black.withAlpha (look.tightShadow));
    g.fillEllipse (cap.translated (0.0f, lift));

    g.setGradientFill (vertical (capColour.interpolatedWith (Colours::white, look.sheen), cap.getY(),
                                 capColour.darker (look.bodyShade), cap.getBottom(), centre.x));
    g.fillEllipse (cap);

    ring (g, cap, 0.75f,
          vertical (Colours::white.withAlpha (look.rimHighlight), cap.getY(), Colours::white.withAlpha (0.0f), centre.y,
                    centre.x));
    ring (g, cap, 0.5f,
          vertical (Colours::black.withAlpha (0.0f), centre.y, Colours::black.withAlpha (look.lowerRim),
                    cap.getBottom(), centre.x));
    g.setColour (look.innerRing);
    g.drawEllipse (circle (centre, std::max (capD - 2.0f * 0.15f * capR, 0.0f)), 1.0f);

    const auto pointerWidth = std::max (0.095f * capR, 2.5f);
    g.setColour (emphasis == Emphasis::normal ? theme.popup : theme.text);
    strokeRadial (g, centre, 0.3f * capR, capR - 0.85f * pointerWidth, angle, pointerWidth);

    if (hasKeyboardFocus (false))
    {
        g.setColour (theme.text);
        g.drawEllipse (circle (centre, capD + 9.0f), 2.0f);
    }
}

//==================================================================================================
void Knob::paintDark (juce::Graphics& g, float angle)
{
    const auto& theme = Theme::get();
    const auto radius = dialArea.getWidth() / 2.0f;
    const auto centre = dialArea.getCentre();
    const auto& accent = accentInForce();
    const auto start = style == Style::bipolar ? 0.0f : angleOf (0.0f);

    g.setGradientFill ({ Colours::black.withAlpha (0.55f), centre.translated (0.0f, 0.12f * radius),
                         Colours::black.withAlpha (0.0f), centre.translated (0.0f, 1.05f * radius), true });
    g.fillEllipse (circle (centre.translated (0.0f, 0.1f * radius), 2.2f * radius));

    const auto trackRadius = 0.86f * radius;
    const auto width = std::max (0.095f * radius, 2.5f);
    const auto stroke = [&g] (const juce::Path& path, float w)
    { g.strokePath (path, juce::PathStrokeType (w, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)); };

    g.setColour (Colours::white.withAlpha (0.06f + 0.03f * hover()));
    stroke (arc (centre, trackRadius, angleOf (0.0f), angleOf (1.0f)), width);

    constexpr float noArc = 0.001f;
    if (std::abs (angle - start) > noArc)
    {
        const auto valueArc = arc (centre, trackRadius, std::min (angle, start), std::max (angle, start));
        const auto glow = 0.1f + 0.1f * hover() + 0.15f * drag();
        const auto fill = [&] (float opacity)
        {
            g.setGradientFill ({ accent.secondary.withMultipliedAlpha (opacity), centre.translated (-radius, radius),
                                 accent.primary.withMultipliedAlpha (opacity), centre.translated (radius, -radius),
                                 false });
        };
        const std::pair<float, float> layers[] = {
            { 3.7f, glow / 3.0f }, { 2.8f, glow / 2.0f }, { 1.9f, glow }, { 1.0f, 1.0f }
        };
        for (const auto& [widthFactor, opacity] : layers)
        {
            fill (opacity);
            stroke (valueArc, widthFactor * width);
        }
    }

    const auto capR = 0.64f * radius;
    const auto cap = circle (centre, 2.0f * capR);
    g.setGradientFill (vertical (theme.controlHover.brighter (0.05f + 0.1f * hover()), cap.getY(), theme.window,
                                 cap.getBottom(), centre.x));
    g.fillEllipse (cap);
    ring (g, cap, 0.5f,
          vertical (Colours::white.withAlpha (0.16f), cap.getY(), Colours::white.withAlpha (0.0f), centre.y, centre.x));

    g.setColour (theme.text.withAlpha (0.92f));
    strokeRadial (g, centre, 0.38f * capR, 0.82f * capR, angle, std::max (0.07f * radius, 2.0f));

    const auto tip = polar (centre, trackRadius, angle);
    const auto tipWidth = 0.62f * width;
    g.setColour (accent.primary.withAlpha (0.25f + 0.25f * drag()));
    g.fillEllipse (circle (tip, 4.0f * tipWidth));
    g.setColour (Colours::white.withAlpha (0.95f));
    g.fillEllipse (circle (tip, 2.0f * tipWidth));

    if (hasKeyboardFocus (false))
    {
        g.setColour (accent.primary.withAlpha (0.8f));
        g.drawEllipse (circle (centre, 2.0f * capR + 8.0f), 1.5f);
    }
}

//==================================================================================================
void Knob::paintOnyx (juce::Graphics& g, float)
{
    if (readoutOnly)
    {
        if (hasKeyboardFocus (false))
        {
            g.setColour (onyxFocusColour());
            g.drawRoundedRectangle (0.5f, 0.5f, std::max (static_cast<float> (getWidth()) - 1.0f, 0.0f),
                                    std::max (static_cast<float> (getHeight()) - 1.0f, 0.0f), 3.5f, onyxFocusThickness);
        }
        return;
    }

    const auto pearl = onyxPearl();
    const auto centre = pearl.first;
    const auto radius = pearl.second;
    // What the value and hover do not move is kept in an image.
    const auto grid = DeviceGrid::of (g, *this);
    const DeviceLayer::Key pearlKey { centre.x, centre.y, radius, 0.0f };
    pearlBase.draw (g, *this, grid, pearlKey,
                    [&] (juce::Graphics& layer) { onyx::paintPearlKnobBase (layer, grid, centre, radius, true); });
    if (!paintingBackdrop && clipReaches (g, movingDialArea()))
        paintOnyxTop (g, grid);

    if (hasKeyboardFocus (false))
        paintOnyxFocusRing (g, centre, radius);
}

void Knob::paintOnyxFocusRing (juce::Graphics& g, juce::Point<float> centre, float radius)
{
    g.setColour (onyxFocusColour());
    g.drawEllipse (circle (centre, 2.0f * radius + 7.0f), onyxFocusThickness);
}

void Knob::paintOnyxTop (juce::Graphics& g, const DeviceGrid& grid)
{
    // The light on the ridge is the same at every angle: it is kept in an image and copied through
    // the ridge's outline.
    const auto pearl = onyxPearl();
    const auto centre = pearl.first;
    const auto radius = pearl.second;
    const DeviceLayer::Key pearlKey { centre.x, centre.y, radius, 0.0f };
    const auto faceSquare = onyx::pearlKnobFace (grid, centre, radius);
    onyx::paintPearlKnobTop (g, grid, centre, radius, valueEase.current, hover(),
                             [&] (juce::Graphics& clipped)
                             {
                                 ridgeLight.draw (clipped, *this, grid, pearlKey, faceSquare,
                                                  [&] (juce::Graphics& layer)
                                                  { onyx::paintPearlRidgeLight (layer, grid, centre, radius); });
                             });
}

void Knob::paintFace (juce::Graphics& g)
{
    const auto grid = DeviceGrid::of (g, *this);
    const auto pearl = onyxPearl();
    const DeviceLayer::Key key { pearl.first.x, pearl.first.y, pearl.second, 0.0f };
    const auto area = face.getBounds().toFloat();
    const auto paintBackdrop = [this] (juce::Graphics& layer) { paintFaceBackdrop (layer); };
    if (auto* editor = findParentComponentOfClass<TovanEditor>(); editor != nullptr && editor->liveResizing)
    {
        faceBackdrop.draw (g, *this, grid, key, area, paintBackdrop);
        paintOnyxTop (g, grid);
    }
    else
    {
        composeFace (grid, key, area, paintBackdrop);
        const auto faded = !isEnabled() && fadeComposedFace (grid, key, area);
        faceBackdrop.drawOnGrid (g, grid, composedFace);
        if (faded)
            return;
    }
    if (isEnabled())
        return;
    // Disabled, the whole pearl fades against what lies under it. Pearl and backdrop together are
    // opaque, so laying what is under the knob over them at the rest of the opacity gives the same
    // pixels as painting the pearl in a transparency layer, without one.
    faceUnder.draw (
        g, *this, grid, key, area, [this] (juce::Graphics& layer) { paintBeneath (layer, *this); },
        1.0f - disabledOpacity);
}

bool Knob::fadeComposedFace (const DeviceGrid& grid, const DeviceLayer::Key& key, juce::Rectangle<float> area)
{
    // What lies under the knob is laid over the composed face in its own image, as the window would
    // lay it over the face drawn there: JUCE blends the first pixel of every row of an image drawn
    // at an opacity with the colour's alpha plus one and the rest with that times 255 / 256. (A clip
    // that starts a row elsewhere moves that one pixel, by a level.)
    const auto& under =
        faceUnder.prepare (*this, grid, key, area, [this] (juce::Graphics& layer) { paintBeneath (layer, *this); });
    if (under.getBounds() != composedFace.getBounds() || faceUnder.corner() != faceBackdrop.corner())
        return false;
    const auto alpha = juce::Colour (0xff000000u).withAlpha (1.0f - disabledOpacity).getAlpha();
    const auto first = static_cast<unsigned> (alpha) + 1;
    const auto rest = (255 * first) >> 8;
    const juce::Image::BitmapData from (under, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData to (composedFace, juce::Image::BitmapData::readWrite);
    const auto rowBytes = to.width * to.pixelStride;
    for (int y = 0; y < to.height; ++y)
    {
        fadeOver (to.getLinePointer (y), from.getLinePointer (y), to.pixelStride, first);
        fadeOver (to.getLinePointer (y) + to.pixelStride, from.getLinePointer (y) + to.pixelStride,
                  rowBytes - to.pixelStride, rest);
    }
    return true;
}

void Knob::composeFace (const DeviceGrid& grid, const DeviceLayer::Key& key, juce::Rectangle<float> area,
                        const std::function<void (juce::Graphics&)>& paintBackdrop)
{
    // The backdrop and the moving top are put together in an image of the face's own, which the
    // window then copies like any other: the top is composed without a graphics context.
    const auto& backdrop = faceBackdrop.prepare (*this, grid, key, area, paintBackdrop);
    const auto [centre, radius] = onyxPearl();
    const auto& light =
        ridgeLight.prepare (*this, grid, key, onyx::pearlKnobFace (grid, centre, radius),
                            [&] (juce::Graphics& layer) { onyx::paintPearlRidgeLight (layer, grid, centre, radius); });
    if (composedFace.getBounds() != backdrop.getBounds())
        composedFace = juce::Image (juce::Image::RGB, backdrop.getWidth(), backdrop.getHeight(), false);
    {
        const juce::Image::BitmapData from (backdrop, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData to (composedFace, juce::Image::BitmapData::writeOnly);
        const auto rowBytes = static_cast<size_t> (from.width * from.pixelStride);
        for (int y = 0; y < from.height; ++y)
            std::memcpy (to.getLinePointer (y), from.getLinePointer (y), rowBytes);
    }
    faceTop.compose (composedFace, faceBackdrop.toImage(), grid, centre, radius, valueEase.current, hover(), light,
                     ridgeLight.corner() - faceBackdrop.corner());
}

void Knob::paintFaceBackdrop (juce::Graphics& g)
{
    paintBeneath (g, *this);
    const auto pearl = onyxPearl();
    const auto centre = pearl.first;
    const auto radius = pearl.second;
    const auto grid = DeviceGrid::of (g, *this);
    pearlBase.draw (g, *this, grid, { centre.x, centre.y, radius, 0.0f },
                    [&] (juce::Graphics& layer) { onyx::paintPearlKnobBase (layer, grid, centre, radius, true); });
    if (hasKeyboardFocus (false))
        paintOnyxFocusRing (g, centre, radius);
}

void Knob::paintGlassPart (juce::Graphics& g)
{
    const auto grid = DeviceGrid::of (g, *this);
    glassBackdrop.draw (g, *this, grid, {}, glass.getBounds().toFloat(),
                        [this] (juce::Graphics& layer)
                        {
                            paintBeneath (layer, *this);
                            paintingBackdrop = true;
                            paintEverything (layer);
                            paintingBackdrop = false;
                        });
    paintValueText (g);
}

bool Knob::clipReachesBeyondFrameRepaints (juce::Graphics& g) const
{
    juce::RectangleList<int> elsewhere (getLocalBounds());
    elsewhere.subtract (face.getBounds());
    elsewhere.subtract (glass.getBounds());
    elsewhere.subtract (valueTextArea());
    elsewhere.subtract (paintedValueTextArea);
    for (const auto& r : elsewhere)
        if (clipReaches (g, r))
            return true;
    return false;
}

std::pair<juce::Point<float>, float> Knob::onyxPearl() const
{
    // The pearl stands proud of the plate; its ticks and shadow reach beyond the radius.
    constexpr float pearlReach = 1.45f;
    return { dialArea.getCentre().translated (0.0f, -1.0f), dialArea.getWidth() / 2.0f / pearlReach };
}

juce::Rectangle<int> Knob::movingDialArea() const
{
    if (Theme::get().skin != Skin::onyx)
        return getLocalBounds();
    if (readoutOnly)
        return {};
    // The face as painted is snapped to device pixels, which moves it by less than one logical pixel
    // at the smallest scale the painters use; its rim and the ridge's edges reach half a pixel out.
    constexpr float snapAndEdges = 2.0f;
    const auto [centre, radius] = onyxPearl();
    return circle (centre, 2.0f * radius).expanded (snapAndEdges).getSmallestIntegerContainer();
}

juce::Rectangle<int> Knob::valueTextArea() const { return valueTextAreaFor (displayText()); }

juce::Rectangle<int> Knob::valueTextAreaFor (const juce::String& text) const
{
    // The light and dark skins fit the text into the value area; the onyx glass keeps it inside its
    // window unless it is too wide even shrunk, when it overflows to both sides.
    if (Theme::get().skin != Skin::onyx)
        return valueArea;
    const auto split = splitValueAndUnit (text);
    const auto fit =
        onyx::fitGlassText (split.value, onyxValueSize, split.unit, static_cast<float> (valueArea.getWidth()));
    const auto width = fit.valueWidth + fit.unitWidth;
    if (width <= static_cast<float> (valueArea.getWidth()))
        return valueArea;
    constexpr float antialiasing = 2.0f;
    return valueArea.toFloat()
        .withSizeKeepingCentre (width + antialiasing, static_cast<float> (valueArea.getHeight()))
        .getSmallestIntegerContainer()
        .getUnion (valueArea);
}

//==================================================================================================
void Knob::paintText (juce::Graphics& g, float labelSize, float valueSize)
{
    const auto& theme = Theme::get();
    const auto enabled = isEnabled();

    g.setFont (Theme::font (labelSize, Weight::medium));
    g.setColour (enabled ? theme.textDim.interpolatedWith (theme.text, 0.5f * std::max (drag(), hover()))
                         : theme.textFaint);
    text::drawFittedText (g, printCase (label), labelArea, juce::Justification::centred, 1, 0.75f);

    if (!showValue || textEntry != nullptr)
        return;
    paintedValueText = displayText();
    paintedValueTextArea = valueArea;
    g.setFont (Theme::numeric (valueSize, Weight::semiBold));
    g.setColour (enabled ? theme.text : theme.textFaint);
    text::drawFittedText (g, paintedValueText, valueArea, juce::Justification::centred, 1, 0.8f);
}

void Knob::paintOnyxTexts (juce::Graphics& g)
{
    constexpr float legendSize = 11.5f, legendAlpha = 0.92f, legendBaselineLift = 4.0f, legendMargin = 10.0f;
    constexpr float disabledAlpha = 0.5f;
    const auto enabled = isEnabled();

    // A repaint of the turning pearl or of the value alone leaves the legend as it is.
    constexpr int legendOverhang = 2;
    if (!readoutOnly && clipReaches (g, labelArea.expanded (legendOverhang)))
        onyx::paintLegend (g, label, static_cast<float> (labelArea.getX() + labelArea.getWidth() / 2),
                           static_cast<float> (labelArea.getBottom()) - legendBaselineLift, legendSize,
                           enabled ? legendAlpha : disabledAlpha, static_cast<float> (getWidth()) - legendMargin);

    if (!showValue)
        return;
    // The value glass (always black, whatever the editor's finish) changes only with the layout: it
    // is kept in an image like the pearl's base, and only the value is drawn on every frame. (The
    // legend is not: its glyphs are snapped to device pixels from the context's origin.)
    // The glass's bezel reaches one pixel out of its window, its lip 1.6 below.
    constexpr int bezelAndLip = 2;
    const auto grid = DeviceGrid::of (g, *this);
    glassBase.draw (g, *this, grid, {}, valueArea.expanded (bezelAndLip).toFloat(),
                    [this, &grid] (juce::Graphics& layer)
                    { onyx::paintGlass (layer, valueArea.toFloat(), onyx::Finish::black, &grid); });
    paintValueText (g);
}

void Knob::paintValueText (juce::Graphics& g)
{
    // An opaque glass part draws the text where it covers the glass, the knob itself where a text too
    // wide for the glass overflows it; the backdrop of the glass part holds no text.
    if (paintingBackdrop || textEntry != nullptr || !clipReaches (g, valueTextArea()))
        return;
    constexpr float disabledAlpha = 0.5f;
    paintedValueText = displayText();
    paintedValueTextArea = valueTextAreaFor (paintedValueText);
    const auto split = splitValueAndUnit (paintedValueText);
    onyx::paintGlassText (g, valueArea.toFloat(), split.value, onyxValueSize, split.unit,
                          isEnabled() ? 1.0f : disabledAlpha, juce::Justification::centred, onyx::colours::pearlBright);
}

} // namespace tovan
