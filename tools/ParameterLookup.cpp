/*
 * Translates between string ids, numeric ids and parameter values. The constructor reads the
 * plug-in's state once and builds a map from hashed id back to string id, which only `idOf` uses;
 * `find` hashes the id it is given and so works even when the state reveals nothing. Value parsing
 * is static and needs no map: `stepTexts` decides whether a parameter counts as stepped, and
 * `valueForText` follows that decision.
 */
#include "ParameterLookup.h"

#include "HostError.h"

namespace tovan::host
{
namespace
{
// A parameter with 128 steps is still listed; one with 129 gets an empty list and is therefore
// treated as continuous by `valueForText`.
constexpr int kMaxListedSteps = 128;

juce::String numericIdOf (const juce::AudioProcessorParameter& parameter)
{
    if (auto* hosted = dynamic_cast<const juce::HostedAudioProcessorParameter*> (&parameter))
        return hosted->getParameterID();
    return juce::String (parameter.getParameterIndex());
}

// Walks the whole tree, parents before children, and takes the attribute from elements of whatever
// tag, so ids that belong to no parameter can be collected too.
void collectIdAttributes (const juce::XmlElement& element, juce::StringArray& ids)
{
    if (element.hasAttribute ("id"))
        ids.addIfNotAlreadyThere (element.getStringAttribute ("id"));
    for (auto* child : element.getChildIterator())
        collectIdAttributes (*child, ids);
}

bool containsDigit (const juce::String& text) { return text.containsAnyOf ("0123456789"); }
} // namespace

std::unique_ptr<juce::XmlElement> pluginOwnState (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock hostState;
    plugin.getStateInformation (hostState);
    const auto wrapper =
        juce::AudioProcessor::getXmlFromBinary (hostState.getData(), static_cast<int> (hostState.getSize()));
    if (wrapper == nullptr)
        return nullptr;
    const auto* component = wrapper->getChildByName ("IComponent");
    if (component == nullptr)
        return nullptr;

    // The component state is a second binary XML block, stored as text in `MemoryBlock`'s own
    // base64 form, which starts with the byte count; a standard base64 decoder would not read it.
    juce::MemoryBlock componentState;
    if (!componentState.fromBase64Encoding (component->getAllSubText()))
        return nullptr;
    return juce::AudioProcessor::getXmlFromBinary (componentState.getData(),
                                                   static_cast<int> (componentState.getSize()));
}

ParameterLookup::ParameterLookup (juce::AudioPluginInstance& pluginToSearch)
    : plugin (pluginToSearch)
{
    juce::StringArray candidates;
    if (const auto state = pluginOwnState (plugin))
        collectIdAttributes (*state, candidates);

    // Should two ids share a hash, the later one replaces the earlier.
    for (const auto& candidate : candidates)
        knownIds[vst3IdFor (candidate)] = candidate;
}

juce::uint32 ParameterLookup::vst3IdFor (const juce::String& parameterId)
{
    // The hash is signed, so it is made unsigned before the top bit is cleared: 0x80000005 becomes
    // 5.
    return static_cast<juce::uint32> (parameterId.hashCode()) & 0x7fffffffu;
}

juce::AudioProcessorParameter* ParameterLookup::find (const juce::String& parameterId) const
{
    // Comparing with the raw text as well lets a numeric id that `idOf` returned be used here
    // unchanged.
    const auto hashed = juce::String (vst3IdFor (parameterId));
    for (auto* parameter : plugin.getParameters())
    {
        const auto numeric = numericIdOf (*parameter);
        if (numeric == hashed || numeric == parameterId)
            return parameter;
    }
    return nullptr;
}

juce::String ParameterLookup::idOf (const juce::AudioProcessorParameter& parameter) const
{
    const auto numeric = numericIdOf (parameter);
    // Parsed as 64 bits first, so that an id above the signed 32-bit range survives the cast.
    const auto known = knownIds.find (static_cast<juce::uint32> (numeric.getLargeIntValue()));
    return known != knownIds.end() ? known->second : numeric;
}

juce::StringArray ParameterLookup::stepTexts (juce::AudioProcessorParameter& parameter)
{
    const int steps = parameter.getNumSteps();
    juce::StringArray texts;
    if (!parameter.isDiscrete() || steps < 2 || steps > kMaxListedSteps)
        return texts;
    // Steps are spread evenly from 0 to 1: three steps are read at 0, 0.5 and 1. The check for
    // fewer than two steps also keeps the divisor from being zero.
    for (int i = 0; i < steps; ++i)
        texts.add (parameter.getText (static_cast<float> (i) / static_cast<float> (steps - 1), 1024));
    return texts;
}

float ParameterLookup::valueForText (juce::AudioProcessorParameter& parameter, const juce::String& parameterId,
                                     const juce::String& text)
{
    const auto steps = stepTexts (parameter);
    if (steps.isEmpty())
    {
        // Text without a digit is refused before the plug-in can parse it into some arbitrary
        // value: "3 dB" passes, "loud" and "-inf" do not.
        if (!containsDigit (text))
            throw HostError (parameterId + " takes a number (such as \"" + parameter.getCurrentValueAsText() +
                             "\"), not \"" + text + "\"");
        return parameter.getValueForText (text);
    }

    const int index = steps.indexOf (text, true);
    if (index < 0)
        throw HostError (parameterId + " takes one of " + steps.joinIntoString (", ") + ", not \"" + text + "\"");
    // The plug-in gets its own spelling, not the user's, so its parser need not ignore case.
    return parameter.getValueForText (steps[index]);
}
} // namespace tovan::host
