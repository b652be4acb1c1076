#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace tovan
{
/** The names of the plug-in state, snapshot and A/B formats. They are written into hosts'
    projects and users' preset files, so they never change. */
namespace stateIds
{
inline const juce::Identifier stateRoot { "TOVAN_STATE" };
inline const juce::Identifier presetName { "presetName" };
inline const juce::Identifier snapshot { "SNAPSHOT" };
inline const juce::Identifier param { "PARAM" };
inline const juce::Identifier id { "id" };
inline const juce::Identifier value { "value" };
inline const juce::Identifier uiScale { "uiScale" };
inline const juce::Identifier stateVersion { "stateVersion" };
inline const juce::Identifier savedBy { "savedBy" };
inline const juce::Identifier abCompare { "AB_COMPARE" };
inline const juce::Identifier active { "active" };
} // namespace stateIds
} // namespace tovan
