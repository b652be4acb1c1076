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

/** The index of the choice a text names, compared without regard to letter case and blanks ("1/4d"
    and "1/4 D" name "1/4D"; an exact match wins over a loose one); -1 when it names none. Every road
    by which a user's text picks a choice (typing, pasting, accessibility) goes through this. */
int choiceIndex (const juce::StringArray& choices, const juce::String& text);
} // namespace format
} // namespace tovan
