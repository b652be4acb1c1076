#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace tovan::host
{
/** A plug-in instance created through JUCE's VST3 hosting, with the description it came from. */
struct LoadedPlugin
{
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> instance;
};

/** The VST3 format among a manager's formats, or nullptr when this build hosts no VST3. */
juce::AudioPluginFormat* findVst3Format (juce::AudioPluginFormatManager& formats);

/** Loads the first audio class of a VST3 bundle on the message thread, the way a DAW does. Throws
    HostError when the bundle is missing, holds no plug-in, or the instance cannot be created. */
LoadedPlugin loadVst3Plugin (const juce::File& bundle, double sampleRate, int blockSize);

/** Runs the message loop for a moment so that what JUCE's hosting posts asynchronously (latency
    and parameter-info changes reported through restartComponent) reaches the instance. */
void pumpMessages (int milliseconds = 20);
} // namespace tovan::host
