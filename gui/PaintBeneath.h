#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tovan
{

/** Paints what the window shows beneath a component's own painting, into a context set up in the
    component's coordinates: every ancestor's paint, and on each level the siblings below the
    component (or below its ancestor on that level) with their children, each clipped to its bounds
    and transformed as JUCE paints it. What lies above the component (later siblings, the ancestors'
    paintOverChildren) is left out, and so is any alpha set on an ancestor.

    For a component that keeps an opaque image of its background and tells JUCE it is opaque: JUCE
    then paints nothing under it, frame after frame, and the image stands in for all of it. Message
    thread only, inside paint calls. */
void paintBeneath (juce::Graphics& g, juce::Component& component);

/** Takes out of the clip of `g`, which paints `component` where its window shows it, what opaque
    components inside its later siblings will cover, by the rule JUCE uses to take a component's own
    opaque children out of its clip: visible, untransformed, opaque and not faded, and a component
    that is not opaque is looked into. (JUCE takes out opaque siblings themselves, but not opaque
    parts of a sibling, such as the parts of a control on a panel that lies over the component.)

    For a component that paints a costly background under controls that cover it. It does nothing
    while paintBeneath paints, which wants the component's picture under the very components above
    it. Returns whether it took anything out. Message thread only, inside paint calls. */
bool excludeOpaqueAbove (juce::Graphics& g, const juce::Component& component);

} // namespace tovan
