/*
 * Feeds short computed blocks to LevelMeterSource and AnalyzerFifo and reads their public members
 * back directly. The meter tests follow peak, sum of squares and sample count while blocks add up
 * and after the count is taken back to zero. The FIFO tests cover the gate set by active, the mix
 * of two channels into one, and the limits put on the stored values.
 */
#include "plugin/MeterSources.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace tovan
{
namespace
{
juce::AudioBuffer<float> sineBlock (int channels, int samples, float amplitude)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            buffer.setSample (c, i, amplitude * std::sin (0.05f * (float)i));
    return buffer;
}

TEST (LevelMeterSource, AccumulatesUntilRead)
{
    LevelMeterSource meter;
    const auto block = sineBlock (2, 512, 0.5f);
    meter.addBlock (block, 512);

    // At 0.05 radians a sample, some sample lies within 0.025 of a crest, so the peak is at least
    // 0.5 * cos (0.025), about 0.4998. The squares average 0.125, which gives 512 * 0.125 = 64;
    // the tolerance covers the last cycle, which 512 samples leave unfinished.
    for (int c = 0; c < 2; ++c)
    {
        EXPECT_LE (meter.peak[c].load(), 0.5f);
        EXPECT_GT (meter.peak[c].load(), 0.49f);
        EXPECT_EQ (meter.sampleCount[c].load(), 512);
        EXPECT_NEAR (meter.sumSquares[c].load(), 64.0f, 1.5f);
    }

    // The quieter block must raise the count without lowering the held peak.
    meter.addBlock (sineBlock (2, 512, 0.25f), 512);
    EXPECT_EQ (meter.sampleCount[0].load(), 1024);
    EXPECT_GT (meter.peak[0].load(), 0.49f);

    // Once the count has been swapped for zero, 16 more samples read as 16 and not 1040.
    EXPECT_EQ (meter.sampleCount[0].exchange (0), 1024);
    meter.addBlock (block, 16);
    EXPECT_EQ (meter.sampleCount[0].load(), 16);
}

TEST (LevelMeterSource, PeakAndSumOfAnyLengthMatchAPlainPassAndIgnoreNaN)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();

    struct Case
    {
        int length;
        // -1 leaves the block without an odd sample.
        int oddIndex;
        float oddValue;
    };
    // The odd sample lands in the vectorised part or in the tail.
    const Case cases[] = { { 1, -1, 0.0f },   { 7, 3, -0.9f },   { 8, 5, nan },     { 13, 11, nan },
                           { 512, 200, nan }, { 512, 17, -inf }, { 515, 514, 2.0f } };

    for (const auto& c : cases)
    {
        juce::AudioBuffer<float> block (1, c.length);
        // Seeding with the length makes each case repeatable. The values lie between -0.5 and 0.5,
        // so an odd value of -0.9 or 2.0 has to become the peak.
        juce::Random random (c.length);
        for (int i = 0; i < c.length; ++i)
            block.setSample (0, i, random.nextFloat() - 0.5f);
        if (c.oddIndex >= 0)
            block.setSample (0, c.oddIndex, c.oddValue);

        float peak = 0.0f;
        double sum = 0.0;
        for (int i = 0; i < c.length; ++i)
        {
            const auto x = block.getSample (0, i);
            // jmax returns its first argument when the comparison with NaN is false, so this order
            // of arguments makes the plain pass skip NaN as well.
            peak = juce::jmax (peak, std::abs (x));
            sum += (double)x * (double)x;
        }

        LevelMeterSource meter;
        meter.addBlock (block, c.length);
        EXPECT_EQ (meter.peak[0].load(), peak) << c.length << " samples";
        // A NaN or infinite sample spoils the plain sum, and then the meter's sum must be
        // non-finite too.
        if (std::isfinite (sum))
            EXPECT_NEAR (meter.sumSquares[0].load(), sum, 1e-5 * sum) << c.length << " samples";
        else
            EXPECT_FALSE (std::isfinite (meter.sumSquares[0].load())) << c.length << " samples";
    }
}

TEST (LevelMeterSource, MonoAndEmptyBlocks)
{
    LevelMeterSource meter;
    meter.addBlock (sineBlock (1, 64, 0.5f), 64);
    EXPECT_EQ (meter.numChannels.load(), 1);
    EXPECT_EQ (meter.sampleCount[1].load(), 0);
    EXPECT_EQ (meter.peak[1].load(), 0.0f);

    // Two channels but no samples: had the block been taken in, numChannels would now be 2.
    meter.addBlock (sineBlock (2, 0, 0.5f), 0);
    EXPECT_EQ (meter.numChannels.load(), 1) << "an empty block changes nothing";
}

TEST (AnalyzerFifo, PushesOnlyWhileActiveAndDropsWhenFull)
{
    auto fifo = std::make_unique<AnalyzerFifo>();
    const auto block = sineBlock (2, 4096, 0.5f);

    fifo->push (block);
    EXPECT_EQ (fifo->fifo.getNumReady(), 0);

    fifo->active = true;
    // Ten pushes offer 40960 samples. AbstractFifo keeps one slot free to tell full from empty, so
    // a full queue reports capacity - 1.
    for (int i = 0; i < 10; ++i)
        fifo->push (block);
    EXPECT_EQ (fifo->fifo.getNumReady(), AnalyzerFifo::capacity - 1);
}

TEST (AnalyzerFifo, PushesTheMonoMix)
{
    auto fifo = std::make_unique<AnalyzerFifo>();
    fifo->active = true;

    auto block = sineBlock (2, 256, 0.5f);
    // The right channel is the negated left, so the mix is exactly zero; storing one channel alone
    // would leave the sine.
    for (int i = 0; i < 256; ++i)
        block.setSample (1, i, -block.getSample (0, i));
    fifo->push (block);

    auto mono = sineBlock (1, 256, 0.5f);
    fifo->push (mono);

    ASSERT_EQ (fifo->fifo.getNumReady(), 512);
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ (fifo->samples[i], 0.0f);
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ (fifo->samples[256 + i], mono.getSample (0, i));
}

TEST (AnalyzerFifo, HoldsOnlyNumbersWithinTheSampleLimit)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        float left, right, mix;
    };
    // Non-finite input is stored as zero and the rest is clamped to a million either way. The pair
    // of 3.0e38 would overflow a float if summed before halving. For 1.5e6 and 0.5e6 the mix is
    // 1.0e6, so the clamp acts on the mix: clamping each channel first would give 0.75e6.
    const Case cases[] = {
        { nan, 0.5f, 0.0f },          { inf, 0.5f, 0.0f },          { -inf, -inf, 0.0f },
        { inf, -inf, 0.0f },          { 1.0e30f, 1.0e30f, 1.0e6f }, { -3.0e7f, 0.0f, -1.0e6f },
        { 3.0e38f, 3.0e38f, 1.0e6f }, { 0.25f, 0.75f, 0.5f },       { 1.5e6f, 0.5e6f, 1.0e6f },
    };

    auto fifo = std::make_unique<AnalyzerFifo>();
    fifo->active = true;
    juce::AudioBuffer<float> block (2, (int)std::size (cases));
    for (int i = 0; i < block.getNumSamples(); ++i)
    {
        block.setSample (0, i, cases[i].left);
        block.setSample (1, i, cases[i].right);
    }
    fifo->push (block);

    ASSERT_EQ (fifo->fifo.getNumReady(), block.getNumSamples());
    for (int i = 0; i < block.getNumSamples(); ++i)
        EXPECT_EQ (fifo->samples[i], cases[i].mix) << cases[i].left << " " << cases[i].right;
}
} // namespace
} // namespace tovan
