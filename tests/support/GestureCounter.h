#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace tovan::test
{

/** Counts the change gestures (and value changes) that one parameter reports to its host while it lives. */
class GestureCounter : private juce::AudioProcessorParameter::Listener
{
public:
    explicit GestureCounter (juce::AudioProcessorParameter& p)
        : parameter (p)
    {
        parameter.addListener (this);
    }
    ~GestureCounter() override { parameter.removeListener (this); }

    int begins = 0, ends = 0, changes = 0;

    void reset() { begins = ends = changes = 0; }

private:
    void parameterValueChanged (int, float) override { ++changes; }
    void parameterGestureChanged (int, bool starting) override { ++(starting ? begins : ends); }

    juce::AudioProcessorParameter& parameter;
};

} // namespace tovan::test
