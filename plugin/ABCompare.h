#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace tovan
{

/** Two parameter memories, one of which is live at any time. Message thread; the slots are guarded
    by their own lock. */
class ABCompare : public juce::ChangeBroadcaster
{
public:
    explicit ABCompare (juce::AudioProcessorValueTreeState& state);
    ~ABCompare() override;

private:
    juce::AudioProcessorValueTreeState& apvts;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ABCompare)
};

} // namespace tovan
