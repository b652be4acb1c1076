/*
 * Builds short stereo test signals in memory. generateSignal allocates and clears the buffer, fill
 * writes the chosen signal into the left channel, and the result is copied to the right. The sine
 * helper adds to what is already there, so the clearing has to come first. Every signal but the
 * impulse ends with a fade at both edges.
 */
#include "TestSignals.h"

#include <cmath>
#include <initializer_list>

namespace tovan::host
{
namespace
{
constexpr float kPeak = 0.25f; // about -12 dBFS
constexpr double kFadeSeconds = 0.005;
constexpr double kSineHz = 440.0;
constexpr juce::int64 kNoiseSeed = 0x4b616c64;

// Adds to the samples instead of overwriting them, so that calls can be stacked into a chord.
void addSine (float* samples, int length, double sampleRate, double hz, float amplitude)
{
    const double step = juce::MathConstants<double>::twoPi * hz / sampleRate;
    for (int i = 0; i < length; ++i)
        samples[i] += amplitude * static_cast<float> (std::sin (step * i));
}

void fillNoise (float* samples, int length)
{
    // A fresh generator on each call restarts the sequence, so equal lengths give equal noise.
    juce::Random random (kNoiseSeed);
    // Maps nextFloat's range of 0 up to 1 onto -0.25 up to 0.25; 0.5 becomes 0.
    for (int i = 0; i < length; ++i)
        samples[i] = kPeak * (2.0f * random.nextFloat() - 1.0f);
}

void fadeEdges (float* samples, int length, double sampleRate)
{
    // At 48 kHz the fade is 240 samples. The cap at half the length keeps the two ramps from
    // overlapping, and a single sample gives a fade of 0, which skips the loop and its division.
    const int fade = std::min (length / 2, static_cast<int> (kFadeSeconds * sampleRate));
    for (int i = 0; i < fade; ++i)
    {
        const float gain = static_cast<float> (i) / static_cast<float> (fade);
        samples[i] *= gain;
        samples[length - 1 - i] *= gain;
    }
}

void fill (Signal signal, float* samples, int length, double sampleRate)
{
    switch (signal)
    {
    case Signal::sine:
        addSine (samples, length, sampleRate, kSineHz, kPeak);
        break;
    // Each of the four sines gets 0.0625, so their sum cannot exceed kPeak even where the crests
    // meet.
    case Signal::chord:
        // A minor triad with the octave below: a sustained, harmonically rich test for modulation.
        for (double hz : { 110.0, 220.0, 261.63, 329.63 })
            addSine (samples, length, sampleRate, hz, kPeak / 4.0f);
        break;
    case Signal::noise:
        fillNoise (samples, length);
        break;
    case Signal::impulse:
        samples[0] = 1.0f;
        // Returns before the fade, whose first gain of 0 would erase the impulse.
        return;
    }
    fadeEdges (samples, length, sampleRate);
}
} // namespace

juce::AudioBuffer<float> generateSignal (Signal signal, double sampleRate, double seconds)
{
    // At least one sample, since the impulse writes samples[0] whatever the duration.
    const int length = std::max (1, static_cast<int> (std::lround (seconds * sampleRate)));
    juce::AudioBuffer<float> buffer (2, length);
    buffer.clear();
    fill (signal, buffer.getWritePointer (0), length, sampleRate);
    buffer.copyFrom (1, 0, buffer, 0, 0, length);
    return buffer;
}
} // namespace tovan::host
