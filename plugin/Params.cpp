/*
 * Builds the float parameters of a plugin layout and the table of tempo divisions. The factories
 * for frequency, time, percent and decibels each choose a range and a pair of text converters,
 * then hand them to one shared helper that creates the parameter. Frequency and time use a
 * logarithmic range, percent and decibels a linear one. The tempo table stands apart from these,
 * and the list of names is derived from it, so both share one order.
 */
#include "plugin/Params.h"

#include "plugin/Format.h"

#include <cmath>

namespace tovan
{
namespace params
{
namespace ids
{
const juce::String bypass { "bypass" };
} // namespace ids

IntParam::IntParam (const juce::ParameterID& parameterId, const juce::String& parameterName, int minimum, int maximum,
                    int defaultIndex)
    : juce::AudioParameterInt (parameterId, parameterName, minimum, maximum, defaultIndex)
{
}

// Equal steps of the normalised value multiply the real value by equal factors: from 20 to 20000,
// t = 0.5 gives 20 * 1000^0.5, about 632. The way back clamps the value before the logarithm, so
// zero or a negative input gives 0 rather than a non-finite result. The third function replaces
// snapping and only clamps, which keeps the range continuous.
juce::NormalisableRange<float> logRange (float min, float max)
{
    jassert (0.0f < min && min < max);
    return { min, max, [] (float start, float end, float t) { return start * std::pow (end / start, t); },
             [] (float start, float end, float value)
             { return std::log (juce::jlimit (start, end, value) / start) / std::log (end / start); },
             [] (float start, float end, float value) { return juce::jlimit (start, end, value); } };
}

namespace
{
using ToText = juce::String (*) (float);
using FromText = float (*) (const juce::String&);

std::unique_ptr<juce::AudioParameterFloat> makeFloat (const juce::String& id, const juce::String& name,
                                                      juce::NormalisableRange<float> range, float defaultValue,
                                                      std::function<juce::String (float, int)> toText,
                                                      FromText fromText)
{
    // The lambda copies a plain function pointer, so nothing it holds can dangle during the
    // parameter's life.
    auto attributes =
        juce::AudioParameterFloatAttributes()
            .withStringFromValueFunction (std::move (toText))
            .withValueFromStringFunction ([fromText] (const juce::String& text) { return fromText (text); });
    return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 1 }, name, range, defaultValue,
                                                        attributes);
}

// JUCE passes a maximum text length as the second argument; it is dropped here, so the returned
// text can be longer than the host asked for.
std::function<juce::String (float, int)> ignoringLength (ToText toText)
{
    return [toText] (float value, int) { return toText (value); };
}
} // namespace

std::unique_ptr<juce::AudioParameterFloat> frequency (const juce::String& id, const juce::String& name, float min,
                                                      float max, float defaultValue)
{
    return makeFloat (id, name, logRange (min, max), defaultValue, ignoringLength (format::hz), format::parseHz);
}

std::unique_ptr<juce::AudioParameterFloat> timeMs (const juce::String& id, const juce::String& name, float min,
                                                   float max, float defaultValue)
{
    return makeFloat (id, name, logRange (min, max), defaultValue, ignoringLength (format::ms), format::parseMs);
}

std::unique_ptr<juce::AudioParameterFloat> percent (const juce::String& id, const juce::String& name, float min,
                                                    float max, float defaultValue)
{
    // Interval 0 leaves the value unquantised, and skew 1 makes the range linear.
    return makeFloat (id, name, { min, max, 0.0f, 1.0f }, defaultValue, ignoringLength (format::percent),
                      format::parseNumber);
}

std::unique_ptr<juce::AudioParameterFloat> decibels (const juce::String& id, const juce::String& name, float min,
                                                     float max, float defaultValue, float interval)
{
    return makeFloat (
        id, name, { min, max, interval, 1.0f }, defaultValue,
        [] (float value, int) { return format::db (value, true); }, format::parseNumber);
}
} // namespace params

namespace notes
{
// Lengths ascend through the table. A triplet lasts 2/3 of the plain note and a dotted note 3/2 of
// it: 1/8 is 0.5 beats, 1/8T is 1/3 and 1/8D is 0.75. Reordering rows changes what a stored index
// means.
const std::array<Division, numDivisions>& divisions()
{
    static const std::array<Division, numDivisions> table { {
        { "1/64", 1.0 / 16.0 },  { "1/32T", 1.0 / 12.0 }, { "1/32", 0.125 },     { "1/16T", 1.0 / 6.0 },
        { "1/32D", 3.0 / 16.0 }, { "1/16", 0.25 },        { "1/8T", 1.0 / 3.0 }, { "1/16D", 0.375 },
        { "1/8", 0.5 },          { "1/4T", 2.0 / 3.0 },   { "1/8D", 0.75 },      { "1/4", 1.0 },
        { "1/2T", 4.0 / 3.0 },   { "1/4D", 1.5 },         { "1/2", 2.0 },        { "1/1T", 8.0 / 3.0 },
        { "1/2D", 3.0 },         { "1/1", 4.0 },          { "2/1", 8.0 },
    } };
    return table;
}

juce::StringArray names()
{
    juce::StringArray result;
    // Index i here names row i of divisions().
    for (const auto& division : divisions())
        result.add (division.name);
    return result;
}
} // namespace notes

} // namespace tovan
