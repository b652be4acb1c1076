#pragma once

#include "plugin/FactoryPreset.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace tovan
{

/** The preset model: factory presets, user preset files, favourites and the user default.
    Message thread only. */
class PresetManager : public juce::ChangeBroadcaster
{
public:
    PresetManager (juce::AudioProcessorValueTreeState& state, juce::String productShortName,
                   std::vector<FactoryPreset> presets);
    ~PresetManager() override;

    const std::vector<FactoryPreset>& getFactoryPresets() const noexcept { return factoryPresets; }
    const juce::String& getShortName() const noexcept { return shortName; }

private:
    juce::AudioProcessorValueTreeState& apvts;
    juce::String shortName;
    std::vector<FactoryPreset> factoryPresets;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetManager)
};

} // namespace tovan
