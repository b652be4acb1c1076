#include "plugin/MeterSources.h"

#include <cmath>
#include <cstdint>
#include <cstring>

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
struct BlockLevel
{
    float peak = 0.0f;
    float sumSquares = 0.0f;
};

constexpr int kLanes = 8;
constexpr std::int32_t kMagnitudeMask = 0x7fffffff;
constexpr std::int32_t kInfinityBits = 0x7f800000;

/** The per-lane peaks (as bit patterns of magnitudes, NaN included) and sums of squares of the first `whole`
    samples, sample i going to lane i % kLanes. */
void measureLanes (const float* x, int whole, std::int32_t (&peaks)[kLanes], float (&sums)[kLanes]) noexcept
{
#if defined(__GNUC__)
    // The vectorisers of the compilers in use do not find this loop on their own.
    using Floats = float __attribute__ ((vector_size (16)));
    using Ints = std::int32_t __attribute__ ((vector_size (16)));
    static_assert (kLanes == 2 * sizeof (Floats) / sizeof (float));

    Ints peakLow {}, peakHigh {};
    Floats sumLow {}, sumHigh {};
    const auto lanePeak = [] (Ints peak, Ints bits)
    {
        const auto magnitude = bits & kMagnitudeMask;
        const auto higher = magnitude > peak;
        return (magnitude & higher) | (peak & ~higher);
    };

    for (int i = 0; i < whole; i += kLanes)
    {
        Floats low, high;
        Ints lowBits, highBits;
        std::memcpy (&low, x + i, sizeof (low));
        std::memcpy (&high, x + i + 4, sizeof (high));
        std::memcpy (&lowBits, x + i, sizeof (lowBits));
        std::memcpy (&highBits, x + i + 4, sizeof (highBits));

        peakLow = lanePeak (peakLow, lowBits);
        peakHigh = lanePeak (peakHigh, highBits);
        sumLow += low * low;
        sumHigh += high * high;
    }

    for (int l = 0; l < 4; ++l)
    {
        peaks[l] = peakLow[l];
        peaks[l + 4] = peakHigh[l];
        sums[l] = sumLow[l];
        sums[l + 4] = sumHigh[l];
    }
#else
    for (int i = 0; i < whole; i += kLanes)
        for (int l = 0; l < kLanes; ++l)
        {
            std::int32_t bits;
            std::memcpy (&bits, x + i + l, sizeof (bits));
            peaks[l] = juce::jmax (peaks[l], bits & kMagnitudeMask);
            sums[l] += x[i + l] * x[i + l];
        }
#endif
}

/** Peak and sum of squares in one pass over independent lanes: a single running sum is a chain the
    compiler may not reorder. The peak is taken on the bit patterns of the magnitudes, which order
    like the magnitudes themselves; a NaN counts as silence, as it never raised a float peak. */
BlockLevel measure (const float* x, int numSamples) noexcept
{
    std::int32_t peaks[kLanes] {};
    float sums[kLanes] {};
    const auto whole = numSamples - numSamples % kLanes;
    measureLanes (x, whole, peaks, sums);

    BlockLevel level;
    std::int32_t peakBits = 0;
    for (int l = 0; l < kLanes; ++l)
    {
        peakBits = juce::jmax (peakBits, peaks[l]);
        level.sumSquares += sums[l];
    }
    std::memcpy (&level.peak, &peakBits, sizeof (peakBits));

    // A NaN has the largest bit pattern of all; only then is the peak taken again, skipping NaNs.
    if (peakBits > kInfinityBits)
    {
        level.peak = 0.0f;
        for (int i = 0; i < whole; ++i)
            level.peak = juce::jmax (level.peak, std::abs (x[i]));
    }

    for (int i = whole; i < numSamples; ++i)
    {
        level.peak = juce::jmax (level.peak, std::abs (x[i]));
        level.sumSquares += x[i] * x[i];
    }
    return level;
}
} // namespace

void LevelMeterSource::addBlock (const juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    const auto channels = juce::jmin (2, buffer.getNumChannels());

    for (int c = 0; c < channels; ++c)
    {
        const auto block = measure (buffer.getReadPointer (c), numSamples);
        raiseTo (peak[c], block.peak);
        addTo (sumSquares[c], block.sumSquares);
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
        auto* out = samples + destination;
        if (right != nullptr)
            for (int i = 0; i < count; ++i)
                out[i] = (left[source + i] + right[source + i]) * h;
        else
            for (int i = 0; i < count; ++i)
                out[i] = left[source + i] * h;
    };

    write (start1, 0, size1);
    write (start2, size1, size2);
    fifo.finishedWrite (size1 + size2);
}

} // namespace tovan
