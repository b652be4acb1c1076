#include "plugin/MeterSources.h"

#include "plugin/SampleLimit.h"
#include "plugin/WideVectors.h"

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

/** The per-lane peaks (as bit patterns of magnitudes, NaN included) and sums of squares of the first
    `whole` samples of a channel, sample i going to lane i % kLanes. */
struct Lanes
{
    std::int32_t peaks[kLanes] {};
    float sums[kLanes] {};
};

/* The measuring and mixing loops are marked for wide vectors (plugin/WideVectors.h). Both copies of
   the measuring loop add each lane's squares in the same order, so they give the same sums. */

/** Lanes of up to two channels in one pass, so that the two channels' sums, each a chain from one
    group of lanes to the next, run side by side. */
TOVAN_WIDE_VECTORS void measureLanes (const float* const* channels, int numChannels, int whole, Lanes* lanes) noexcept
{
#if defined(__GNUC__)
    // The vectorisers of the compilers in use do not find this loop on their own.
    using Floats = float __attribute__ ((vector_size (32)));
    using Ints = std::int32_t __attribute__ ((vector_size (32)));
    static_assert (kLanes == sizeof (Floats) / sizeof (float));

    // By reference: wide vectors passed by value would need wide registers on every processor.
    const auto raisePeak = [] (Ints& peak, const Ints& bits)
    {
        const auto magnitude = bits & kMagnitudeMask;
        const auto higher = magnitude > peak;
        peak = (magnitude & higher) | (peak & ~higher);
    };
    const auto load = [] (const float* x, auto& values, auto& bits)
    {
        std::memcpy (&values, x, sizeof (values));
        std::memcpy (&bits, x, sizeof (bits));
    };

    Ints peak[2] {};
    Floats sum[2] {};
    const auto* first = channels[0];
    const auto* second = numChannels > 1 ? channels[1] : channels[0];
    for (int i = 0; i < whole; i += kLanes)
    {
        Floats a, b;
        Ints aBits, bBits;
        load (first + i, a, aBits);
        load (second + i, b, bBits);
        raisePeak (peak[0], aBits);
        raisePeak (peak[1], bBits);
        sum[0] += a * a;
        sum[1] += b * b;
    }

    for (int c = 0; c < numChannels; ++c)
        for (int l = 0; l < kLanes; ++l)
        {
            lanes[c].peaks[l] = peak[c][l];
            lanes[c].sums[l] = sum[c][l];
        }
#else
    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < whole; i += kLanes)
            for (int l = 0; l < kLanes; ++l)
            {
                const auto x = channels[c][i + l];
                std::int32_t bits;
                std::memcpy (&bits, &x, sizeof (bits));
                lanes[c].peaks[l] = juce::jmax (lanes[c].peaks[l], bits & kMagnitudeMask);
                lanes[c].sums[l] += x * x;
            }
#endif
}

/** The mono mix of one or two channels, limited: the output stream is the product's, which nothing
    has checked, and only numbers go on to a spectrum view. Each side is halved before the two are
    added (exactly, as h is a power of two), so that two huge numbers make a huge number rather than
    an infinity. */
TOVAN_WIDE_VECTORS void mixLimited (float* out, const float* left, const float* right, float h, int count) noexcept
{
    if (right != nullptr)
        for (int i = 0; i < count; ++i)
            out[i] = limitedSample (left[i] * h + right[i] * h);
    else
        for (int i = 0; i < count; ++i)
            out[i] = limitedSample (left[i] * h);
}

/** A channel's peak and sum of squares from its lanes and the tail after them, and the largest
    magnitude's bit pattern. The peak is taken on the bit patterns of the magnitudes, which order like
    the magnitudes themselves; a NaN counts as silence, as it never raised a float peak. */
BlockLevel levelOf (const Lanes& lanes, const float* x, int whole, int numSamples, std::int32_t& largestBits) noexcept
{
    BlockLevel level;
    std::int32_t peakBits = 0;
    for (int l = 0; l < kLanes; ++l)
    {
        peakBits = juce::jmax (peakBits, lanes.peaks[l]);
        level.sumSquares += lanes.sums[l];
    }
    for (int i = whole; i < numSamples; ++i)
    {
        std::int32_t bits;
        std::memcpy (&bits, x + i, sizeof (bits));
        peakBits = juce::jmax (peakBits, bits & kMagnitudeMask);
        level.sumSquares += x[i] * x[i];
    }
    largestBits = juce::jmax (largestBits, peakBits);
    std::memcpy (&level.peak, &peakBits, sizeof (peakBits));

    // A NaN has the largest bit pattern of all; only then is the peak taken again, skipping NaNs.
    if (peakBits > kInfinityBits)
    {
        level.peak = 0.0f;
        for (int i = 0; i < numSamples; ++i)
            level.peak = juce::jmax (level.peak, std::abs (x[i]));
    }
    return level;
}
} // namespace

bool LevelMeterSource::BlockMeasure::allWithin (float limit) const noexcept
{
    std::int32_t limitBits;
    std::memcpy (&limitBits, &limit, sizeof (limitBits));
    return largestMagnitudeBits <= limitBits;
}

LevelMeterSource::BlockMeasure LevelMeterSource::measure (const juce::AudioBuffer<float>& buffer,
                                                          int numSamples) noexcept
{
    BlockMeasure block;
    block.numSamples = numSamples;
    block.channels = juce::jmin (2, buffer.getNumChannels());
    if (numSamples <= 0 || block.channels <= 0)
        return block;

    // Independent lanes: a single running sum is a chain the compiler may not reorder.
    const float* data[2] = { buffer.getReadPointer (0), buffer.getReadPointer (block.channels - 1) };
    const auto whole = numSamples - numSamples % kLanes;
    Lanes lanes[2];
    measureLanes (data, block.channels, whole, lanes);

    for (int c = 0; c < block.channels; ++c)
    {
        const auto level = levelOf (lanes[c], data[c], whole, numSamples, block.largestMagnitudeBits);
        block.peak[c] = level.peak;
        block.sumSquares[c] = level.sumSquares;
    }
    return block;
}

void LevelMeterSource::add (const BlockMeasure& block) noexcept
{
    if (block.numSamples <= 0)
        return;

    for (int c = 0; c < block.channels; ++c)
    {
        raiseTo (peak[c], block.peak[c]);
        addTo (sumSquares[c], block.sumSquares[c]);
        sampleCount[c].fetch_add (block.numSamples);
    }

    numChannels.store (block.channels, std::memory_order_relaxed);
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

    const auto write = [&] (int destination, int source, int count)
    { mixLimited (samples + destination, left + source, right != nullptr ? right + source : nullptr, h, count); };
    write (start1, 0, size1);
    write (start2, size1, size2);
    fifo.finishedWrite (size1 + size2);
}

} // namespace tovan
