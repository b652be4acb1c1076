#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace tovan::test
{

/** The parameter with this id; the tests name only ids their layout has. */
inline juce::RangedAudioParameter& parameterOf (juce::AudioProcessorValueTreeState& apvts, const juce::String& id)
{
    auto* parameter = apvts.getParameter (id);
    jassert (parameter != nullptr);
    return *parameter;
}

/** A parameter's current value in real units. */
inline float realValueOf (juce::AudioProcessorValueTreeState& apvts, const juce::String& id)
{
    auto& parameter = parameterOf (apvts, id);
    return parameter.convertFrom0to1 (parameter.getValue());
}

} // namespace tovan::test
