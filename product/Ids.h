#pragma once

#include <juce_core/juce_core.h>

namespace vorlan
{
/** The product's parameter ids: single lower-case words that never change once released. */
namespace ids
{
inline const juce::String mode { "mode" };
inline const juce::String rate { "rate" };
inline const juce::String sync { "sync" };
inline const juce::String note { "note" };
inline const juce::String depth { "depth" };
inline const juce::String feedback { "feedback" };
inline const juce::String delay { "delay" };
inline const juce::String centre { "centre" };
inline const juce::String stages { "stages" };
inline const juce::String voices { "voices" };
inline const juce::String spread { "spread" };
inline const juce::String mix { "mix" };
inline const juce::String output { "output" };
inline const juce::String drift { "drift" };
inline const juce::String monoCheck { "monocheck" };
} // namespace ids
} // namespace vorlan
