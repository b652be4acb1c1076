#include "plugin/MeterSources.h"

#include <gtest/gtest.h>

#include <cmath>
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

    for (int c = 0; c < 2; ++c)
    {
        EXPECT_LE (meter.peak[c].load(), 0.5f);
        EXPECT_GT (meter.peak[c].load(), 0.49f);
        EXPECT_EQ (meter.sampleCount[c].load(), 512);
        EXPECT_NEAR (meter.sumSquares[c].load(), 64.0f, 1.5f);
    }

    meter.addBlock (sineBlock (2, 512, 0.25f), 512);
    EXPECT_EQ (meter.sampleCount[0].load(), 1024);
    EXPECT_GT (meter.peak[0].load(), 0.49f);

    EXPECT_EQ (meter.sampleCount[0].exchange (0), 1024);
    meter.addBlock (block, 16);
    EXPECT_EQ (meter.sampleCount[0].load(), 16);
}

TEST (LevelMeterSource, MonoAndEmptyBlocks)
{
    LevelMeterSource meter;
    meter.addBlock (sineBlock (1, 64, 0.5f), 64);
    EXPECT_EQ (meter.numChannels.load(), 1);
    EXPECT_EQ (meter.sampleCount[1].load(), 0);
    EXPECT_EQ (meter.peak[1].load(), 0.0f);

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
    for (int i = 0; i < 10; ++i)
        fifo->push (block);
    EXPECT_EQ (fifo->fifo.getNumReady(), AnalyzerFifo::capacity - 1);
}

TEST (AnalyzerFifo, PushesTheMonoMix)
{
    auto fifo = std::make_unique<AnalyzerFifo>();
    fifo->active = true;

    auto block = sineBlock (2, 256, 0.5f);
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
} // namespace
} // namespace tovan
