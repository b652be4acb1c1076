/*
 * Paints the small parts that widgets share, such as keys, focus rings and lamps, and fades
 * whatever a disabled component draws. The painting functions keep no state between calls:
 * position, press and hover amounts come from the caller, and the skin is read from the theme
 * where it matters. They change the current colour of the Graphics and do not restore it, so a
 * caller sets its own colour again afterwards.
 */
#include "gui/Draw.h"

#include "gui/Theme.h"
#include "gui/compat/ImageBlit.h"

namespace tovan::draw
{
namespace
{
constexpr float keyDepth = 3.0f;
constexpr float disabledOpacity = 0.4f;
} // namespace

void raised (juce::Graphics& g, juce::Rectangle<float> r, float radius, juce::Colour c, float pressed)
{
    // The face keeps its height and slides down while the base's bottom stays put. With r from y 0
    // to 20, pressed 0 puts the face at 0 to 20 over a base reaching 23; pressed 1 puts it at 3 to
    // 23, covering the base. The shadow ends at 24, so a key needs 4 px free below r.
    const auto faceTop = r.getY() + keyDepth * pressed;
    const auto baseBottom = r.getBottom() + keyDepth;

    g.setColour (juce::Colours::black.withAlpha (0.1f));
    g.fillRoundedRectangle (r.getX(), faceTop + 1.0f, r.getWidth(), std::max (baseBottom - faceTop, 0.0f), radius);

    g.setColour (c.darker (0.32f));
    g.fillRoundedRectangle (r.getX(), faceTop, r.getWidth(), std::max (baseBottom - faceTop, 0.0f), radius);

    g.setColour (c);
    g.fillRoundedRectangle (r.getX(), faceTop, r.getWidth(), r.getHeight(), radius);

    g.setColour (juce::Colours::white.withAlpha (c.getPerceivedBrightness() > 0.6f ? 0.55f : 0.22f));
    g.fillRect (r.getX() + radius, faceTop + 1.0f, std::max (r.getWidth() - 2.0f * radius, 0.0f), 1.0f);

    g.setColour (juce::Colours::black.withAlpha (0.13f));
    g.drawRoundedRectangle (r.getX() + 0.5f, faceTop + 0.5f, std::max (r.getWidth() - 1.0f, 0.0f),
                            std::max (r.getHeight() - 1.0f, 0.0f), radius, 1.0f);
}

void focusRing (juce::Graphics& g, juce::Rectangle<float> r, float radius)
{
    const auto& theme = Theme::get();
    g.setColour (theme.skin == Skin::light ? theme.text : theme.accent.primary);
    const auto ring = juce::Rectangle<float> (r.getX() - 3.0f, r.getY() - 3.0f, std::max (r.getWidth() + 6.0f, 0.0f),
                                              std::max (r.getHeight() + 6.0f, 0.0f));
    g.drawRoundedRectangle (ring, radius + 3.0f, 2.0f);
}

void focusRingInside (juce::Graphics& g, juce::Rectangle<float> bounds, float radius)
{
    constexpr float ringOutset = 3.0f, ringHalfStroke = 1.0f;
    // focusRing moves out by 3 again, so bounds of 0 to 40 shrink to 4 to 36 and the ring's path
    // lands at 1 to 39, its stroke just touching the edge. Taking 3 off the radius cancels what
    // focusRing adds.
    focusRing (g, bounds.reduced (ringOutset + ringHalfStroke), std::max (radius - ringOutset, 0.0f));
}

void led (juce::Graphics& g, juce::Point<float> centre, bool on, juce::Colour c)
{
    const auto lamp = juce::Rectangle<float> (5.0f, 5.0f).withCentre (centre);
    if (on)
    {
        g.setColour (c.withAlpha (0.35f));
        g.fillEllipse (juce::Rectangle<float> (9.0f, 9.0f).withCentre (centre));
        g.setColour (c);
        g.fillEllipse (lamp);
        return;
    }

    g.setColour (Theme::get().textOff.darker (0.1f));
    g.fillEllipse (lamp);
    g.setColour (juce::Colours::black.withAlpha (0.18f));
    g.drawEllipse (lamp.getX() + 0.25f, lamp.getY() + 0.25f, 4.5f, 4.5f, 0.75f);
}

juce::Colour ledOnColour (juce::Colour surface)
{
    return surface.getPerceivedBrightness() < 0.75f ? juce::Colour (0xfffff8e6) : Theme::skinAccent();
}

void hoverEdge (juce::Graphics& g, juce::Rectangle<float> r, float radius, float amount)
{
    if (amount <= 0.001f)
        return;
    g.setColour (juce::Colours::black.withAlpha (0.16f * amount));
    g.drawRoundedRectangle (r.reduced (0.5f), radius, 1.0f);
}

juce::Font keyFont (bool bold) { return Theme::font (13.0f, bold ? Weight::semiBold : Weight::medium); }

DisabledLayer::DisabledLayer (juce::Graphics& g, const juce::Component& component)
    : graphics (g)
    , active (!component.isEnabled())
{
    if (active)
        graphics.beginTransparencyLayer (disabledOpacity);
}

DisabledLayer::~DisabledLayer()
{
    // Tests the flag kept by the constructor, not the component, so that begin and end stay paired
    // if its enablement changes in between.
    if (active)
        compat::endTransparencyLayer (graphics);
}

} // namespace tovan::draw
