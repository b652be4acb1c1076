#pragma once

#include "gui/onyx/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace tovan::onyx
{

/** A glass window showing one value and a chevron. A click or Return opens a popup menu that
    `buildMenu` fills; the arrow keys step through the choices without wrapping. It knows nothing of
    parameters: its owner (or a ChoiceAttachment) sets the functions below, and each may be empty
    with a neutral meaning. It takes keyboard focus only by traversal; a disabled dropdown ignores
    clicks and keys and draws its texts at 40 % alpha.

    Threads: message thread only. */
class GlassDropdown : public juce::Component
{
public:
    GlassDropdown();

    /** The text shown; unset shows nothing. */
    std::function<juce::String()> text;
    /** An icon of the 24-unit grid drawn left of the text when there is room for it. */
    std::function<juce::Path()> icon;
    /** Fills the popup menu; unset means no menu. */
    std::function<void (juce::PopupMenu&)> buildMenu;
    /** The glass's finish; unset is purple. */
    std::function<Finish()> finish;
    /** The current choice, the number of choices, and the choosing of one (the arrow keys). */
    std::function<int()> index;
    std::function<int()> count;
    std::function<void (int)> select;

    bool hover = false;

    /** A text cut into a number and its unit word. */
    struct ValueAndUnit
    {
        juce::String value, unit;
    };

    /** The dropdown's own split, stricter than the knob's: only when everything before the first
        space (at an index above 0) is digits or "." does the rest become the unit ("12 ms", "12.5
        Hz"); "1/4 note", "-3 dB" and " 12 ms" stay whole. */
    static ValueAndUnit splitValueAndUnit (const juce::String& text);

    /** Opens the menu asynchronously below the dropdown (nothing when disabled or without buildMenu). */
    void showMenu();

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void enablementChanged() override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void focusGained (FocusChangeType) override;
    void focusLost (FocusChangeType) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

private:
    float textAlpha() const;
    void paintChevron (juce::Graphics& g, juce::Rectangle<float> box, float alpha) const;
    /** Draws the icon at the left of the text area when it fits; returns the area left for the text. */
    juce::Rectangle<float> paintIcon (juce::Graphics& g, juce::Rectangle<float> textArea, float textWidth,
                                      float alpha) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlassDropdown)
};

} // namespace tovan::onyx
