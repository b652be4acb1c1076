#pragma once

#include "gui/Ease.h"
#include "gui/compat/FrameClock.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

namespace tovan
{

/** An on/off chip with a text and an optional icon. Bound to a parameter it mirrors the parameter
    (on at a plain value of 0.5 or more, whoever moved it) and every toggle is one complete,
    undoable gesture; without one it keeps its own state. Hover and on amounts ease on display
    frames, and the chip repaints only while one of them moves. It takes keyboard focus only by
    traversal; its owner sets its help text (gui/Help.h).

    Threads: message thread only; the parameter's callback arrives there too. */
class ToggleChip : public juce::Component
{
public:
    ToggleChip (const juce::String& text, juce::RangedAudioParameter* parameter, juce::UndoManager* undoManager);
    ~ToggleChip() override;

    /** Called with the new state after every toggle by the user (not for parameter changes). */
    std::function<void (bool)> onChange;
    /** When set, an Alt-click calls it instead of toggling. */
    std::function<void()> onAltClick;

    /** The chip's text; owners may replace it and repaint. */
    juce::String text;
    /** Draws the on state in the danger colour instead of the accent. */
    bool danger = false;
    /** An icon of the 24-unit grid drawn left of the text; set both, then repaint. */
    bool hasIcon = false;
    juce::Path icon;

    /** Sets the state shown (eased) without touching the parameter or calling onChange. */
    void setOn (bool shouldBeOn);
    bool isOn() const noexcept { return on; }

    /** The user's toggle: through the parameter as one gesture when bound, then onChange. */
    void toggle();

    /** The width the chip needs for its text (and icon) in the skin in force. */
    int getIdealWidth() const;

    /** Hover amount 0..1 (tau 80 ms) and on amount 0..1 (tau 70 ms). */
    Ease hoverEase { 0.0f, 0.0f, 80.0f };
    Ease onEase { 0.0f, 0.0f, 70.0f };

    /** One display frame: advances both eases by dt seconds, repainting while they move. */
    void advanceFrame (double dt);

    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void enablementChanged() override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void focusGained (FocusChangeType cause) override;
    void focusLost (FocusChangeType cause) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

private:
    std::unique_ptr<juce::ParameterAttachment> attachment;
    bool on = false;
    compat::FrameClock frameClock;

    void showOn (bool shouldBeOn);
    juce::Colour onColour() const;
    void paintPill (juce::Graphics& g, juce::Rectangle<float> r, float hover, float onAmount);
    void paintKey (juce::Graphics& g, juce::Rectangle<float> r, float hover, float onAmount);
    /** Draws the icon (when there is one) and the text in the content box. */
    void paintContent (juce::Graphics& g, juce::Rectangle<float> content, float iconSide, juce::Colour colour,
                       float onAmount, bool fittedLabel);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ToggleChip)
};

} // namespace tovan
