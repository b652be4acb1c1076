#include "plugin/MeterSources.h"

#include <cmath>

namespace tovan
{
namespace
{
void raiseTo (std::atomic<float>& target, float value) noexcept
{
    auto stored = target.load();
    while (stored < value && !target.compare_exchange_weak (stored, value))
    {
    }
}

void addTo (std::atomic<float>& target, float value) noexcept
{
    auto stored = target.load();
    while (!target.compare_exchange_weak (stored, stored + value))
    {
    }
}
} // namespace

void LevelMeterSource::addBlock (const juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    const auto channels = juce::jmin (2, buffer.getNumChannels());

    for (int c = 0; c < channels; ++c)
    {
        const auto* x = buffer.getReadPointer (c);
        float blockPeak = 0.0f;
        float blockSum = 0.0f;

        for (int i = 0; i < numSamples; ++i)
        {
            blockPeak = juce::jmax (blockPeak, std::abs (x[i]));
            blockSum += x[i] * x[i];
        }

        raiseTo (peak[c], blockPeak);
        addTo (sumSquares[c], blockSum);
        sampleCount[c].fetch_add (numSamples);
    }

    numChannels.store (channels, std::memory_order_relaxed);
}

void AnalyzerFifo::push (const juce::AudioBuffer<float>& buffer) noexcept
{
    const auto channels = buffer.getNumChannels();
    if (!active.load() || channels == 0)
        return;

    const auto used = juce::jmin (2, channels);
    const auto h = 1.0f / (float)used;
    const auto* left = buffer.getReadPointer (0);
    const auto* right = used > 1 ? buffer.getReadPointer (1) : nullptr;

    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    fifo.prepareToWrite (buffer.getNumSamples(), start1, size1, start2, size2);

    auto write = [&] (int destination, int source, int count)
    {
        for (int i = 0; i < count; ++i)
        {
            const auto mono = right != nullptr ? left[source + i] + right[source + i] : left[source + i];
            samples[destination + i] = mono * h;
        }
    };

    write (start1, 0, size1);
    write (start2, size1, size2);
    fifo.finishedWrite (size1 + size2);
}

} // namespace tovan
