#pragma once

#include "gui/AccessibleText.h"
#include "gui/PressHandler.h"

/** The accessibility pieces of the onyx controls. They behave as the framework's own
    (gui/PressHandler.h, gui/AccessibleText.h) and share their code; the onyx names keep the onyx
    controls' contract in one place. */
namespace tovan::onyx
{

/** The onyx controls' handler: a role, the press action, optional state function and interfaces. */
class PressHandler : public tovan::PressHandler
{
public:
    using tovan::PressHandler::PressHandler;
};

/** The read-only value text of an onyx control (the dropdown's choice, the range switch's range). */
class TextValue : public AccessibleText
{
public:
    explicit TextValue (std::function<juce::String()> text)
        : AccessibleText (std::move (text))
    {
    }
};

/** The interfaces of a handler whose value is the read-only text `text` gives. */
inline juce::AccessibilityHandler::Interfaces textValueInterfaces (std::function<juce::String()> text)
{
    return { std::unique_ptr<juce::AccessibilityValueInterface> (std::make_unique<TextValue> (std::move (text))) };
}

} // namespace tovan::onyx
