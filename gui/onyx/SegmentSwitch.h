#pragma once

#include "gui/onyx/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace tovan::onyx
{

/** A glass window divided into equal segments, one of which is raised. With one label it is an
    on/off switch (index -1 off, 0 on), with the labels "OFF" and "ON" a switch that toggles wherever
    it is clicked, and otherwise a small radio group. It knows nothing of parameters: user actions
    call `onChange`, while `setIndex` (for owners and attachments) never does. It takes keyboard
    focus only by traversal. It looks the same whether enabled or not (a disabled switch only stops
    answering clicks and keys), so that a switch disabled for a moment does not flicker.

    A switch made without labels has nothing to select: its index stays -1, it ignores clicks and
    keys and draws an empty glass.

    Threads: message thread only. */
class SegmentSwitch : public juce::Component
{
public:
    /** The labels are fixed for the switch's lifetime; `legacyFlag` is accepted and ignored; the
        title names the switch for screen readers. */
    SegmentSwitch (const juce::StringArray& labels, bool legacyFlag, const juce::String& title);

    /** Called with the new index after a user action. */
    std::function<void (int)> onChange;
    /** The glass's finish; unset is purple. */
    std::function<Finish()> finish;

    const juce::StringArray& getLabels() const noexcept { return labels; }
    int getIndex() const noexcept { return index; }

    /** Shows an index (clamped to the range) without calling onChange. */
    void setIndex (int newIndex);
    /** A user-style choice: nothing when unchanged or disabled; else shows it and calls onChange. */
    void set (int newIndex);

    /** The lowest index: -1 for a one-label switch (off), 0 otherwise. */
    int lowestIndex() const noexcept;
    /** The segment under a local x position (limited to the segments). */
    int segmentAt (float x) const noexcept;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void focusGained (FocusChangeType) override;
    void focusLost (FocusChangeType) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

private:
    const juce::StringArray labels;
    int index = 0;

    int size() const noexcept { return labels.size(); }
    bool isOffOn() const;
    int clamped (int i) const noexcept;
    /** Stores and repaints a clamped index when it differs; true when it changed. */
    bool show (int newIndex);
    /** The index Return and the accessibility press advance to. */
    int nextIndex() const noexcept;
    void advance();
    void toggle();
    void paintSegment (juce::Graphics& g, juce::Rectangle<float> segment) const;
    void paintLabel (juce::Graphics& g, const juce::String& label, juce::Rectangle<float> segment, bool selected) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SegmentSwitch)
};

} // namespace tovan::onyx
