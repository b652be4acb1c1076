#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>
#include <utility>

namespace tovan
{
namespace params
{
namespace ids
{
/** The id of the common bypass parameter that every layout ends with. */
extern const juce::String bypass;
} // namespace ids

/** An integer parameter that reports itself as stepped to hosts. */
class IntParam : public juce::AudioParameterInt
{
public:
    IntParam (const juce::ParameterID& parameterId, const juce::String& parameterName, int minimum, int maximum,
              int defaultIndex);
    bool isDiscrete() const override { return true; }
};

/** A logarithmic range from min to max (0 < min < max) with no quantising. */
juce::NormalisableRange<float> logRange (float min, float max);

std::unique_ptr<juce::AudioParameterFloat> frequency (const juce::String& id, const juce::String& name, float min,
                                                      float max, float defaultValue);
std::unique_ptr<juce::AudioParameterFloat> timeMs (const juce::String& id, const juce::String& name, float min,
                                                   float max, float defaultValue);
std::unique_ptr<juce::AudioParameterFloat> percent (const juce::String& id, const juce::String& name, float min,
                                                    float max, float defaultValue);
std::unique_ptr<juce::AudioParameterFloat> decibels (const juce::String& id, const juce::String& name, float min,
                                                     float max, float defaultValue, float interval);
} // namespace params

namespace notes
{
/** A tempo division: its name and its length in quarter-note beats. */
struct Division
{
    const char* name;
    double beats;
};

constexpr int numDivisions = 19;

juce::StringArray names();
const std::array<Division, numDivisions>& divisions();
} // namespace notes

} // namespace tovan
