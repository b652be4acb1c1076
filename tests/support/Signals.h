#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

/** Test signals and measurements shared by the DSP and road tests. */
namespace tovan::test
{

/** amplitude x sin(2 pi frequency t + phase), t in samples / sampleRate. */
std::vector<float> sine (double frequency, double sampleRate, int numSamples, float amplitude = 1.0f,
                         double phase = 0.0);

/** Uniform white noise in -amplitude..amplitude, reproducible for a given seed. */
std::vector<float> noise (int numSamples, float amplitude = 1.0f, int seed = 1);

/** Zeros with one sample of the given amplitude at position. */
std::vector<float> impulse (int numSamples, int position, float amplitude = 1.0f);

/** A buffer with the signal copied into each of numChannels channels. */
juce::AudioBuffer<float> toBuffer (const std::vector<float>& signal, int numChannels);

/** One channel of a buffer as a vector. */
std::vector<float> channel (const juce::AudioBuffer<float>& buffer, int channelIndex);

/** The largest sample-to-sample step |x[i] - x[i - 1]| in begin..end (end -1: to the end). A click is a
    step larger than the signal's own slope explains. */
float maxStep (const std::vector<float>& signal, int begin = 0, int end = -1);

/** The largest |a[i] - b[i]| in begin..end (end -1: to the end of the shorter). */
float maxDifference (const std::vector<float>& a, const std::vector<float>& b, int begin = 0, int end = -1);

/** Root mean square over begin..end (end -1: to the end). */
double rms (const std::vector<float>& signal, int begin = 0, int end = -1);

/** Level in dB of rms, -120 for silence. */
double rmsDb (const std::vector<float>& signal, int begin = 0, int end = -1);

/** Index of the sample with the largest magnitude, -1 for an empty signal. */
int peakIndex (const std::vector<float>& signal);

/** The signal delayed by the given number of samples (zeros shifted in), same length. */
std::vector<float> delayed (const std::vector<float>& signal, int samples);

} // namespace tovan::test
