/*
 * Turns parameter values into display text and reads typed text back into values. Formatters
 * choose decimals by size, so parsing a shown text may return a slightly different number. The
 * frequency and time parsers let parseNumber extract the number, then scale it by the unit found.
 * Choice names are matched exactly first, then loosely.
 */
#include "plugin/Format.h"

#include <cmath>

namespace tovan
{
namespace format
{
namespace
{
juce::String fixed (float value, int decimals) { return juce::String (value, decimals); }

juce::String whole (float value) { return juce::String (juce::roundToInt (value)); }

// Below the kilo range: whole from 100, one decimal from 10, two below.
juce::String plain (float value)
{
    if (value >= 100.0f)
        return whole (value);
    return fixed (value, value >= 10.0f ? 1 : 2);
}
} // namespace

juce::String hz (float value)
{
    if (value >= 10000.0f)
        return fixed (value / 1000.0f, 1) + " kHz";
    if (value >= 1000.0f)
        return fixed (value / 1000.0f, 2) + " kHz";
    return plain (value) + " Hz";
}

juce::String ms (float value)
{
    if (value >= 1000.0f)
        return fixed (value / 1000.0f, 2) + " s";
    return plain (value) + " ms";
}

juce::String percent (float value) { return whole (value) + "%"; }

juce::String db (float value, bool plusSign)
{
    // Values that would round to zero become plain zero, so -0.04 shows as "0.0 dB" with neither a
    // minus nor a plus.
    if (std::abs (value) < 0.05f)
        value = 0.0f;
    auto text = std::abs (value) < 100.0f ? fixed (value, 1) : juce::String (value);
    if (plusSign && value > 0.0f)
        text = "+" + text;
    return text + " dB";
}

juce::String ratio (float value)
{
    if (value >= 99.5f)
        return juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x9e : 1"));
    const auto nearest = std::round (value); // halves away from zero
    // 3.97 shows as "4 : 1" and 3.9 keeps its decimal; from 10 up, 12.4 shows as "12 : 1".
    if (value >= 10.0f || std::abs (value - nearest) < 0.05f)
        return whole (value) + " : 1";
    return fixed (value, 1) + " : 1";
}

float parseNumber (const juce::String& text)
{
    // Dropping other characters removes units, and a decimal comma becomes a dot: "1,5 ms" gives
    // 1.5.
    return text.trim().retainCharacters ("0123456789.,-+eE").replaceCharacter (',', '.').getFloatValue();
}

float parseHz (const juce::String& text)
{
    const auto lower = text.toLowerCase();
    const auto value = parseNumber (lower);
    return lower.containsChar ('k') ? value * 1000.0f : value;
}

float parseMs (const juce::String& text)
{
    const auto lower = text.toLowerCase().trim();
    const auto value = parseNumber (lower);
    // Only a final s without an m before it means seconds: "1.2 s" gives 1200, while "15 ms" and a
    // bare "15" give 15.
    return lower.endsWith ("s") && !lower.endsWith ("ms") ? value * 1000.0f : value;
}

float parseRatio (const juce::String& text)
{
    const auto lower = text.trim().toLowerCase();
    if (lower.contains ("inf") || lower.contains (juce::CharPointer_UTF8 ("\xe2\x88\x9e")))
        return 1000000.0f;
    // Cut at the colon first, or parseNumber would join the digits of "4 : 1" into 41.
    return parseNumber (lower.upToFirstOccurrenceOf (":", false, false));
}
namespace
{
/** A choice's name as the loose comparison sees it: lower case, without blanks. */
juce::String looseName (const juce::String& text)
{
    juce::String result;
    for (auto p = text.getCharPointer(); !p.isEmpty(); ++p)
        if (!juce::CharacterFunctions::isWhitespace (*p))
            result += juce::CharacterFunctions::toLowerCase (*p);
    return result;
}
} // namespace

int choiceIndex (const juce::StringArray& choices, const juce::String& text)
{
    if (const auto exact = choices.indexOf (text); exact >= 0)
        return exact;

    const auto wanted = looseName (text);
    // Blank input must not match a choice whose name is blank.
    if (wanted.isEmpty())
        return -1;
    for (int i = 0; i < choices.size(); ++i)
        if (looseName (choices[i]) == wanted)
            return i;
    return -1;
}
} // namespace format
} // namespace tovan
