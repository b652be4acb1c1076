#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

namespace tovan::host
{
/** Audio read from or written to a WAV file. */
struct WavAudio
{
    juce::AudioBuffer<float> samples;
    double sampleRate = 0.0;
};

/** Reads a whole WAV file. Throws HostError when it is missing or not a readable WAV. */
WavAudio readWav (const juce::File& file);

/** Throws HostError unless a file can be written at this place: its folder exists and the
    path is not itself a folder. */
void checkOutputPlace (const juce::File& file);

/** Writes a 32-bit float WAV file whole or not at all: the audio goes to a temporary file beside
    the target, which replaces the target only once everything is written. Throws HostError. */
void writeWavAtomically (const juce::File& file, const WavAudio& audio);
} // namespace tovan::host
