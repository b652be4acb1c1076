/*
 * Builds accessibility handlers that offer one press action and work out their state each time it
 * is asked for.
 */
#include "gui/PressHandler.h"

namespace tovan
{

PressHandler::PressHandler (juce::Component& owner, juce::AccessibilityRole handlerRole, std::function<void()> press,
                            std::function<juce::AccessibleState()> stateOf, Interfaces handlerInterfaces)
    : juce::AccessibilityHandler (
          owner, handlerRole,
          juce::AccessibilityActions().addAction (juce::AccessibilityActionType::press, std::move (press)),
          std::move (handlerInterfaces))
    , state (std::move (stateOf))
{
}

juce::AccessibleState PressHandler::getCurrentState() const
{
    // Evaluated on every query, so nothing is cached here. Calling an empty std::function would
    // throw, hence the fallback to the base class's state.
    return state ? state() : juce::AccessibilityHandler::getCurrentState();
}

std::unique_ptr<juce::AccessibilityHandler> pressHandler (juce::Component& component, juce::AccessibilityRole role,
                                                          std::function<void()> press,
                                                          std::function<juce::AccessibleState()> state)
{
    // The interfaces argument is left at its default, an empty set.
    return std::make_unique<PressHandler> (component, role, std::move (press), std::move (state));
}

} // namespace tovan
