#pragma once

#include "ParameterLookup.h"
#include "PluginLoader.h"
#include "WavFiles.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace tovan::host::test
{
/** The bundle this build produced. */
juce::File builtBundle();

/** A fresh instance of the built bundle through JUCE's VST3 hosting, not yet prepared. */
LoadedPlugin loadBuiltPlugin (double sampleRate = 48000.0, int blockSize = 512);

/** The hosted parameter with this string id; fails the test when there is none. */
juce::AudioProcessorParameter& parameterWithId (juce::AudioPluginInstance& plugin, const juce::String& id);

/** The value of one parameter as the plug-in's processor stores it in its state ("PARAM" child
    with this id), or NaN when the state does not hold it. */
float storedParameterValue (juce::AudioPluginInstance& plugin, const juce::String& id);

/** Rewrites the plug-in's own state as a host would restore a project: the state is read through
    getStateInformation, `edit` changes the plug-in's XML, and the result goes back through
    setStateInformation with whatever JUCE's wrappers keep beside the plug-in's XML unchanged.
    False when the state does not hold the plug-in's XML. */
bool editPluginOwnState (juce::AudioPluginInstance& plugin, const std::function<void (juce::XmlElement&)>& edit);

/** Runs the message loop until the condition holds or the time is up; says whether it held.
    For what the plug-in reports from its own message thread and JUCE's hosting passes on later. */
bool pumpMessagesUntil (const std::function<bool()>& condition, int timeoutMs = 2000);

/** A folder in the temporary directory, deleted with everything in it when this goes. */
class TemporaryFolder
{
public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder (const TemporaryFolder&) = delete;
    TemporaryFolder& operator= (const TemporaryFolder&) = delete;

    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }
    int numberOfFiles() const;

private:
    juce::File folder;
};

/** What a run of the offline host program left: exit code and the text of the captured stream. */
struct ToolRun
{
    int exitCode = -1;
    juce::String output;

    juce::StringArray lines() const;
};

/** Runs the built kalden-host with these arguments and captures stdout or stderr. */
ToolRun runOfflineHostTool (const juce::StringArray& arguments, bool captureErrors);

/** The largest magnitude in the buffer, NaN when any sample is not finite. */
float peakOf (const juce::AudioBuffer<float>& buffer);
} // namespace tovan::host::test
