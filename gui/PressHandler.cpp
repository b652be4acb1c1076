#include "gui/PressHandler.h"

namespace tovan
{
namespace
{
class Handler : public juce::AccessibilityHandler
{
public:
    Handler (juce::Component& owner, juce::AccessibilityRole handlerRole, std::function<void()> press,
             std::function<juce::AccessibleState()> stateOf)
        : juce::AccessibilityHandler (
              owner, handlerRole,
              juce::AccessibilityActions().addAction (juce::AccessibilityActionType::press, std::move (press)))
        , state (std::move (stateOf))
    {
    }

    juce::AccessibleState getCurrentState() const override
    {
        return state ? state() : juce::AccessibilityHandler::getCurrentState();
    }

private:
    std::function<juce::AccessibleState()> state;
};
} // namespace

std::unique_ptr<juce::AccessibilityHandler> pressHandler (juce::Component& component, juce::AccessibilityRole role,
                                                          std::function<void()> press,
                                                          std::function<juce::AccessibleState()> state)
{
    return std::make_unique<Handler> (component, role, std::move (press), std::move (state));
}

} // namespace tovan
