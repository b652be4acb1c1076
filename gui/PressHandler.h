#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace tovan
{

/** The accessibility handler of the framework's push, toggle and menu controls: a role, one press
    action, optional interfaces (a value for a control that shows one), and the state from `state`
    when it is set (the base class's state otherwise). */
class PressHandler : public juce::AccessibilityHandler
{
public:
    PressHandler (juce::Component& component, juce::AccessibilityRole role, std::function<void()> press,
                  std::function<juce::AccessibleState()> state, Interfaces interfaces = {});

    juce::AccessibleState getCurrentState() const override;

private:
    std::function<juce::AccessibleState()> state;
};

/** A PressHandler without interfaces, for the framework's buttons and chips. */
std::unique_ptr<juce::AccessibilityHandler> pressHandler (juce::Component& component, juce::AccessibilityRole role,
                                                          std::function<void()> press,
                                                          std::function<juce::AccessibleState()> state);

} // namespace tovan
