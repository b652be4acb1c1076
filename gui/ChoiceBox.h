#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace tovan
{

/** A drop-down box for a choice parameter: an optional label, the current choice and a chevron. A
    click or Return opens a popup menu of the choices; the wheel and the Up and Down keys step
    through them one entry at a time.

    It binds itself to the parameter through a juce::ParameterAttachment with the given undo manager:
    every selection is one complete gesture, so one undo step, and the box mirrors every change of
    the parameter, whoever made it. Menu results that arrive after the box is gone change nothing.

    Threads: message thread only (the attachment delivers parameter changes there). */
class ChoiceBox : public juce::Component
{
public:
    /** The parameter and the undo manager must outlive the box; the undo manager may be null. An
        empty label draws none and leaves the title to the parameter's name. */
    ChoiceBox (juce::AudioParameterChoice& parameter, juce::UndoManager* undoManager, const juce::String& label = {});
    ~ChoiceBox() override;

    /** The width that shows the widest choice (and the label) without squeezing, in the skin in force. */
    int getIdealWidth() const;

    /** Opens the menu of choices asynchronously below the box. */
    void showMenu();
    /** One item per choice (id = index + 1), the current one ticked. */
    juce::PopupMenu createMenu() const;
    /** What the menu calls back with: it holds the box weakly and selects result - 1 for a positive
        result while the box exists; a dismissed menu (0) changes nothing. */
    std::function<void (int)> menuCallback();

    /** Moves the choice by delta entries, clamped to the choices; sends only a change. */
    void step (int delta);

    int getIndex() const noexcept { return index; }
    bool isHovered() const noexcept { return hover; }

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void enablementChanged() override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void focusGained (FocusChangeType) override;
    void focusLost (FocusChangeType) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

private:
    int count() const noexcept { return parameter.choices.size(); }
    void parameterChanged (float plainValue);
    void select (int newIndex);
    /** Selects newIndex clamped to the choices when that differs from the current one. */
    void moveTo (int newIndex);
    juce::String valueText() const;

    juce::AudioParameterChoice& parameter;
    juce::String label;
    int index = 0;
    bool hover = false;
    // Last, so that it is gone before anything its callback touches.
    juce::ParameterAttachment attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChoiceBox)
};

} // namespace tovan
