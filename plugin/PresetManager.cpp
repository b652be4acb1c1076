#include "plugin/PresetManager.h"

namespace tovan
{

PresetManager::PresetManager (juce::AudioProcessorValueTreeState& state, juce::String productShortName,
                              std::vector<FactoryPreset> presets)
    : apvts (state)
    , shortName (std::move (productShortName))
    , factoryPresets (std::move (presets))
{
}

PresetManager::~PresetManager() = default;

} // namespace tovan
