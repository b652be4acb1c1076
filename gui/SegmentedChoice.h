#pragma once

#include "gui/Ease.h"
#include "gui/compat/FrameClock.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace tovan
{

/** A row of segments for a choice parameter, one of them selected. On the dark and onyx skins a
    highlight slides (tau 70 ms) between segments drawn inside a rounded track; on the light skin each
    segment is a raised key with a lamp, and the segments are at most 236 px wide.

    It binds itself to the parameter through a juce::ParameterAttachment with the given undo manager:
    every selection (click, arrow key, accessibility text) is one complete gesture, so one undo step,
    and the control mirrors every change of the parameter, whoever made it. Its help text follows
    the hovered segment, or the selected one while the pointer is elsewhere, once per-segment help
    texts of the right count are given.

    Threads: message thread only (the attachment delivers parameter changes there). */
class SegmentedChoice : public juce::Component
{
public:
    /** The light skin's widest segment. */
    static constexpr float maxLightSegment = 236.0f;

    /** The parameter and the undo manager must outlive the control; the undo manager may be null.
        Empty labels take the parameter's choices. */
    SegmentedChoice (juce::AudioParameterChoice& parameter, juce::UndoManager* undoManager,
                     const juce::StringArray& labels = {});
    ~SegmentedChoice() override;

    /** One help text per segment; a list of another length is kept but shows nothing. */
    void setSegmentHelp (const juce::StringArray& help);

    /** The width of one segment: the width shared out (at most 236 on the light skin). */
    float segmentWidth() const;
    /** The drawn area of a segment; the index may be fractional (the sliding highlight). */
    juce::Rectangle<float> segmentBounds (float index) const;
    /** The segment whose hit area holds the point, or -1 right of the last one. The hit areas span
        the whole width even where the drawn segments sit inside a margin. */
    int indexAt (juce::Point<float> position) const;

    /** One display frame at the given time: steps the slide and repaints while it moves. */
    void onFrame (double nowSeconds);

    // The control's state, for its owner and for tests.
    int getSelectedIndex() const noexcept { return selected; }
    int getHoverIndex() const noexcept { return hoverIndex; }
    const Ease& getSlide() const noexcept { return slide; }
    const juce::StringArray& getNames() const noexcept { return names; }

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void enablementChanged() override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void focusGained (FocusChangeType) override;
    void focusLost (FocusChangeType) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

private:
    int count() const noexcept { return names.size(); }
    void parameterChanged (float plainValue);
    void select (int index);
    void sendIndex (int index);
    void updateHelp();
    void paintTrack (juce::Graphics& g);
    void paintKeys (juce::Graphics& g);

    juce::AudioParameterChoice& parameter;
    juce::StringArray names;
    juce::StringArray segmentHelp;
    int selected = 0;
    int hoverIndex = -1;
    Ease slide { 0.0f, 0.0f, 70.0f };
    compat::FrameClock frames;
    // Last, so that it is gone before anything its callback touches.
    juce::ParameterAttachment attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SegmentedChoice)
};

} // namespace tovan
