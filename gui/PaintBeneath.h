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

} // namespace tovan
