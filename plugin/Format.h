#pragma once

#include <juce_core/juce_core.h>

namespace tovan
{
/** The framework's value texts and their lenient parsers. Pure; any thread. */
namespace format
{
juce::String hz (float value);
juce::String ms (float value);
juce::String percent (float value);
juce::String db (float value, bool plusSign);
juce::String ratio (float value);

/** Never fails: a text without a number gives 0. */
float parseNumber (const juce::String& text);
float parseHz (const juce::String& text);
float parseMs (const juce::String& text);
float parseRatio (const juce::String& text);
} // namespace format
} // namespace tovan
