#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Small drawing primitives of the light and dark skins. */
namespace tovan::draw
{

/** A key standing 3 px proud of its base that sinks by 3 x pressed (0 up, 1 fully down). */
void raised (juce::Graphics& g, juce::Rectangle<float> r, float radius, juce::Colour c, float pressed);

/** A 2 px rounded ring 3 px outside r, in the text colour on the light skin and the primary accent
    on the dark and onyx skins. */
void focusRing (juce::Graphics& g, juce::Rectangle<float> r, float radius);

/** The same ring drawn just inside `bounds`, for a control that fills its whole component: the
    ring of focusRing would fall outside the component and be clipped away. The stroke covers the
    outermost 2 px of the bounds; `radius` is the corner of the bounds' own shape. */
void focusRingInside (juce::Graphics& g, juce::Rectangle<float> bounds, float radius);

/** A lamp of diameter 5: lit in c with a glow, or unlit in the theme's off colour with a dark rim. */
void led (juce::Graphics& g, juce::Point<float> centre, bool on, juce::Colour c);

/** The lit lamp colour on a surface: warm white on darker surfaces, the skin accent on bright ones. */
juce::Colour ledOnColour (juce::Colour surface);

/** A faint dark edge that fades in with the hover amount. */
void hoverEdge (juce::Graphics& g, juce::Rectangle<float> r, float radius, float amount);

/** The font of key captions. */
juce::Font keyFont (bool bold);

/** Composites everything a disabled component paints at 40 % opacity: create one at the top of
    paint(). It does nothing for an enabled component. */
class DisabledLayer
{
public:
    DisabledLayer (juce::Graphics& g, const juce::Component& component);
    ~DisabledLayer();

private:
    juce::Graphics& graphics;
    bool active = false;

    JUCE_DECLARE_NON_COPYABLE (DisabledLayer)
};

} // namespace tovan::draw
