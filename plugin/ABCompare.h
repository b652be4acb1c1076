#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace tovan
{

/** The A/B memory: two parameter slots ("SNAPSHOT" trees), one of which is live at any time. The
    live parameters stand for the active slot, whose tree is refreshed only when the user switches
    away from it; the inactive slot holds what switching brings back and is saved with the plug-in
    state as

        <AB_COMPARE active="1">       0 = A, 1 = B
          <SNAPSHOT> ... </SNAPSHOT>  the inactive slot; absent while it is empty
        </AB_COMPARE>

    Every change ends with a change message. Threads: select and copyActiveToOther run on the
    message thread; toState and fromState may come from the host's state calls on any thread.
    `lock` guards the slots and the active index; parameter writes happen outside it. */
class ABCompare : public juce::ChangeBroadcaster
{
public:
    explicit ABCompare (juce::AudioProcessorValueTreeState& state);
    ~ABCompare() override;

    /** 0 selects A, anything above 0 selects B. Switching stores the live parameters in the active
        slot and applies the other one as one undo step ("A/B switch"); an empty slot is first
        filled with the live set, so the first switch changes nothing. */
    void select (int slot);

    /** Stores the live parameters in the inactive slot. */
    void copyActiveToOther();

    juce::ValueTree toState() const;
    /** Empties both slots, then restores the active letter and the inactive slot from an
        "AB_COMPARE" tree; anything else leaves A active with both slots empty. */
    void fromState (const juce::ValueTree& state);

    /** A copy of a slot's tree, invalid while it is empty. */
    juce::ValueTree getSlot (int slot) const;

    static const juce::Identifier stateType;

    /** The active slot, read directly by the header to light its keys. */
    std::atomic<int> activeSlot { 0 };

private:
    juce::AudioProcessorValueTreeState& apvts;
    juce::ValueTree slots[2];
    juce::CriticalSection lock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ABCompare)
};

} // namespace tovan
