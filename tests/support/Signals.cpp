/*
 * Generates deterministic test signals as plain float vectors and measures them, with conversions
 * to and from JUCE buffers. The measurements share one range rule: begin is raised to at least 0
 * and the end goes through endOf, so a range that reaches past the signal is cut to it and an
 * empty one measures 0.
 */
#include "support/Signals.h"

#include <algorithm>
#include <cmath>

namespace tovan::test
{
namespace
{
// Turns the caller's end into a valid exclusive bound: for size 100, -1 gives 100, 250 gives 100
// and 40 stays 40.
int endOf (int size, int end) { return end < 0 ? size : std::min (end, size); }
} // namespace

std::vector<float> sine (double frequency, double sampleRate, int numSamples, float amplitude, double phase)
{
    std::vector<float> out ((size_t)std::max (0, numSamples));
    const auto step = juce::MathConstants<double>::twoPi * frequency / sampleRate;
    // The angle comes from the index in double precision rather than from a running sum, so
    // rounding errors do not pile up over long signals.
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = amplitude * (float)std::sin (step * (double)i + phase);
    return out;
}

std::vector<float> noise (int numSamples, float amplitude, int seed)
{
    juce::Random random (seed);
    std::vector<float> out ((size_t)std::max (0, numSamples));
    // nextFloat lies in 0..1 with 1 excluded, so 0 maps to -amplitude and 0.5 to 0.
    for (auto& x : out)
        x = amplitude * (2.0f * random.nextFloat() - 1.0f);
    return out;
}

std::vector<float> impulse (int numSamples, int position, float amplitude)
{
    std::vector<float> out ((size_t)std::max (0, numSamples));
    if (position >= 0 && position < numSamples)
        out[(size_t)position] = amplitude;
    return out;
}

juce::AudioBuffer<float> toBuffer (const std::vector<float>& signal, int numChannels)
{
    juce::AudioBuffer<float> buffer (numChannels, (int)signal.size());
    for (int c = 0; c < numChannels; ++c)
        buffer.copyFrom (c, 0, signal.data(), (int)signal.size());
    return buffer;
}

std::vector<float> channel (const juce::AudioBuffer<float>& buffer, int channelIndex)
{
    const auto* data = buffer.getReadPointer (channelIndex);
    return { data, data + buffer.getNumSamples() };
}

float maxStep (const std::vector<float>& signal, int begin, int end)
{
    end = endOf ((int)signal.size(), end);
    float largest = 0.0f;
    // Starts at begin + 1 so that both samples of each pair lie in the range; the step from begin
    // - 1 into begin is not counted.
    for (int i = std::max (1, begin + 1); i < end; ++i)
        largest = std::max (largest, std::abs (signal[(size_t)i] - signal[(size_t)i - 1]));
    return largest;
}

float maxDifference (const std::vector<float>& a, const std::vector<float>& b, int begin, int end)
{
    end = endOf ((int)std::min (a.size(), b.size()), end);
    float largest = 0.0f;
    for (int i = std::max (0, begin); i < end; ++i)
        largest = std::max (largest, std::abs (a[(size_t)i] - b[(size_t)i]));
    return largest;
}

double rms (const std::vector<float>& signal, int begin, int end)
{
    end = endOf ((int)signal.size(), end);
    begin = std::max (0, begin);
    // Also keeps the division below from dividing by zero.
    if (end <= begin)
        return 0.0;
    double sum = 0.0;
    for (int i = begin; i < end; ++i)
        sum += (double)signal[(size_t)i] * (double)signal[(size_t)i];
    return std::sqrt (sum / (double)(end - begin));
}

double rmsDb (const std::vector<float>& signal, int begin, int end)
{
    const auto level = rms (signal, begin, end);
    // Silence is handled apart because log10 (0) is minus infinity; the floor also holds levels
    // under 1e-6 at -120.
    return level > 0.0 ? std::max (-120.0, 20.0 * std::log10 (level)) : -120.0;
}

int peakIndex (const std::vector<float>& signal)
{
    if (signal.empty())
        return -1;
    // Of several equal magnitudes, max_element returns the first.
    const auto it =
        std::max_element (signal.begin(), signal.end(), [] (float a, float b) { return std::abs (a) < std::abs (b); });
    return (int)std::distance (signal.begin(), it);
}

std::vector<float> delayed (const std::vector<float>& signal, int samples)
{
    std::vector<float> out (signal.size(), 0.0f);
    // Starting at the delay keeps the index from going below zero; a delay of the whole length or
    // more leaves only zeros.
    for (size_t i = (size_t)std::max (0, samples); i < signal.size(); ++i)
        out[i] = signal[i - (size_t)samples];
    return out;
}

} // namespace tovan::test
