#pragma once

#include "gui/onyx/GlassDropdown.h"
#include "gui/onyx/SegmentSwitch.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace tovan::onyx
{

/** Binds a GlassDropdown to a choice parameter: the dropdown shows the current choice, its menu
    lists every choice with the current one ticked, and the arrow keys and menu items set the
    parameter as one complete gesture (one undo step with an undo manager). When a help line is
    given for the current choice it becomes the dropdown's help. Parameter changes (automation,
    undo, presets) only repaint the dropdown.

    The owner declares it after the dropdown, so that it goes first; it takes back the functions it
    installed when it goes. Message thread only (the parameter's changes arrive there). */
class ChoiceAttachment
{
public:
    ChoiceAttachment (GlassDropdown& dropdown, juce::AudioParameterChoice& parameter, juce::UndoManager* undoManager,
                      const juce::StringArray& helps);
    ~ChoiceAttachment();

    /** Sets the dropdown's help to the current choice's line when there is one. */
    void updateHelp();

private:
    GlassDropdown& dropdown;
    juce::AudioParameterChoice& parameter;
    const juce::StringArray helps;
    juce::ParameterAttachment attachment;

    void parameterChanged();
    void buildMenu (juce::PopupMenu& menu);

    JUCE_DECLARE_NON_COPYABLE (ChoiceAttachment)
};

/** Binds a SegmentSwitch to a two-state parameter: a plain value of 0.5 or more is on (segment 0 of
    a one-label switch, segment 1 otherwise), anything less off. A user's change sets the parameter
    to 1 or 0 as one complete gesture; parameter changes only move the switch (never onChange).

    The owner declares it after the switch; it takes back onChange when it goes. Message thread only. */
class SwitchAttachment
{
public:
    SwitchAttachment (SegmentSwitch& segmentSwitch, juce::RangedAudioParameter& parameter,
                      juce::UndoManager* undoManager);
    ~SwitchAttachment();

private:
    SegmentSwitch& segmentSwitch;
    juce::ParameterAttachment attachment;

    JUCE_DECLARE_NON_COPYABLE (SwitchAttachment)
};

} // namespace tovan::onyx
