#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>

namespace tovan::host
{
/** The plug-in's own state (its getStateInformation data read as JUCE's binary XML), unwrapped
    from the XML that JUCE's VST3 hosting wraps component and controller state in; nullptr when
    the plug-in does not store XML. */
std::unique_ptr<juce::XmlElement> pluginOwnState (juce::AudioPluginInstance& plugin);

/** Finds the hosted parameters of a JUCE-built VST3 plug-in by the plug-in's own string ids.

    Through VST3 a host sees only numeric parameter ids. JUCE's VST3 wrapper makes each one from
    the parameter's string id: its juce::String hash code with the top bit cleared. A host can
    therefore map a string id to its parameter exactly, and can learn the string ids themselves
    from the plug-in's own state when that state names its parameters (as a parameter tree does
    with its "id" attributes). */
class ParameterLookup
{
public:
    explicit ParameterLookup (juce::AudioPluginInstance& plugin);

    /** The numeric VST3 id JUCE's wrapper gives the parameter with this string id. */
    static juce::uint32 vst3IdFor (const juce::String& parameterId);

    /** The parameter with this string id (or this numeric VST3 id), or nullptr. */
    juce::AudioProcessorParameter* find (const juce::String& parameterId) const;

    /** The parameter's string id when the plug-in's state reveals it, else its numeric VST3 id. */
    juce::String idOf (const juce::AudioProcessorParameter& parameter) const;

    /** The normalised value the plug-in parses from the text. A stepped parameter takes only one
        of its own value texts (case aside), so that a typo cannot silently pick another step; a
        continuous one takes any text with a number in it. Throws HostError naming the parameter. */
    static float valueForText (juce::AudioProcessorParameter& parameter, const juce::String& parameterId,
                               const juce::String& text);

    /** The value texts of a stepped parameter, in step order; empty for a continuous one. */
    static juce::StringArray stepTexts (juce::AudioProcessorParameter& parameter);

private:
    juce::AudioPluginInstance& plugin;
    std::map<juce::uint32, juce::String> knownIds;
};
} // namespace tovan::host
