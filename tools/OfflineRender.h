#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace tovan::host
{
/** Sets the plug-in's main buses for an input with this many channels: stereo out when the
    plug-in takes it (mono in, stereo out for a mono file), else as many out as in. Other buses
    are disabled. Call before preparing. Throws HostError when no such layout is accepted. */
void chooseLayoutFor (juce::AudioPluginInstance& plugin, int inputChannels);

/** Renders the input through the plug-in offline, in blocks of at most `blockSize` samples, and
    returns the main output, as long as the input and aligned with it (the plug-in's reported
    latency is rendered past and dropped from the front). Parameter values set before the call
    are in place from the first sample: a silent block carries them to the processor, which is
    then prepared again so that it starts at them instead of gliding to them. */
juce::AudioBuffer<float> renderOffline (juce::AudioPluginInstance& plugin, const juce::AudioBuffer<float>& input,
                                        double sampleRate, int blockSize);
} // namespace tovan::host
