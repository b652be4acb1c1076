#pragma once

#include "CommandLine.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace tovan::host
{
/** Generates a stereo test signal with both channels alike. Sine, chord and noise peak near
    -12 dBFS and fade in and out over 5 ms so that their edges do not click; the impulse is one
    full-scale sample at the start. Noise is seeded, so every render of it is the same. */
juce::AudioBuffer<float> generateSignal (Signal signal, double sampleRate, double seconds);
} // namespace tovan::host
