#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tovan
{

/** Every interactive component carries a one-line help text twice: as the property "tovanHelp",
    which the footer shows while the mouse is over it (or over a child without help of its own), and
    as its accessibility description. Both are set together here. */
inline const juce::Identifier& helpProperty()
{
    static const juce::Identifier id ("tovanHelp");
    return id;
}

inline void setHelp (juce::Component& component, const juce::String& help)
{
    component.getProperties().set (helpProperty(), help);
    component.setDescription (help);
}

/** The help of the component or of its nearest ancestor that has one; empty when none has. */
inline juce::String nearestHelp (const juce::Component* component)
{
    for (; component != nullptr; component = component->getParentComponent())
        if (const auto* help = component->getProperties().getVarPointer (helpProperty()))
            return help->toString();
    return {};
}

} // namespace tovan
