#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tovan
{

/** The accessibility value of a control that shows one text (a selector's current choice, a range
    key's reading). It reads the text through `getText` (empty while unset). With `setText` set it is
    writable and hands a screen reader's new text to it; without, it is read-only and ignores new
    texts. Its numeric accessors are JUCE's text-value defaults.

    Threads: message thread only, like the accessibility handler that owns it. */
class AccessibleText : public juce::AccessibilityTextValueInterface
{
public:
    explicit AccessibleText (std::function<juce::String()> textReader,
                             std::function<void (const juce::String&)> textWriter = {})
        : getText (std::move (textReader))
        , setText (std::move (textWriter))
    {
    }

    bool isReadOnly() const override { return !setText; }

    juce::String getCurrentValueAsString() const override { return getText ? getText() : juce::String(); }

    void setValueAsString (const juce::String& newValue) override
    {
        if (setText)
            setText (newValue);
    }

    std::function<juce::String()> getText;
    std::function<void (const juce::String&)> setText;
};

} // namespace tovan
