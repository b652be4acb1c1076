#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace tovan::onyx
{

/** A pearl push key with a line icon of the 24-unit grid; with `isOn` set it is a toggle that sits
    down while on. A click (any button) or Return calls `onClick`. It knows nothing of parameters and
    takes keyboard focus only by traversal; a disabled key draws at 40 % opacity and ignores clicks
    and keys.

    Threads: message thread only. */
class PearlKey : public juce::Component
{
public:
    PearlKey (const juce::Path& icon, const juce::String& title);

    std::function<void()> onClick;
    /** When set the key is a toggle showing this state. */
    std::function<bool()> isOn;

    void setIcon (const juce::Path& newIcon);
    const juce::Path& getIcon() const noexcept { return icon; }
    bool isHovered() const noexcept { return hover; }

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void focusGained (FocusChangeType) override;
    void focusLost (FocusChangeType) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

private:
    juce::Path icon;
    bool hover = false;

    void press();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PearlKey)
};

/** A plus of two strokes on the 24-unit icon grid. */
juce::Path plusIcon();
/** A minus, the plus's horizontal stroke alone. */
juce::Path minusIcon();

} // namespace tovan::onyx
