#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace tovan
{

/** The accessibility handler of the framework's push and toggle controls: the given role, one press
    action, and the state from `state` when it is set (the base class's state otherwise). */
std::unique_ptr<juce::AccessibilityHandler> pressHandler (juce::Component& component, juce::AccessibilityRole role,
                                                          std::function<void()> press,
                                                          std::function<juce::AccessibleState()> state);

} // namespace tovan
