#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tovan
{

/** A square push key showing a stroked icon of the 24-unit icon grid. It clicks on a release inside
    its bounds (or on Return while focused), takes keyboard focus only by traversal and carries its
    help text itself. Without its enabled look it greys the icon and clicks do nothing, while it
    stays focusable and still shows hover.

    Threads: message thread only. */
class IconButton : public juce::Component
{
public:
    IconButton (const juce::Path& icon, const juce::String& help);

    std::function<void()> onClick;

    void setToggled (bool shouldBeToggled);
    void setEnabledLook (bool shouldLookEnabled);
    bool isToggled() const noexcept { return toggled; }
    bool hasEnabledLook() const noexcept { return enabledLook; }

    /** Light skin only: draws for a dark surface (white icon, white hover). */
    bool onDarkSurface = false;

    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void enablementChanged() override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void focusGained (FocusChangeType cause) override;
    void focusLost (FocusChangeType cause) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

private:
    juce::Path icon;
    bool hover = false;
    bool pressed = false;
    bool toggled = false;
    bool enabledLook = true;

    bool canClick() const { return onClick != nullptr && enabledLook && isEnabled(); }
    juce::Colour iconColour() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IconButton)
};

} // namespace tovan
