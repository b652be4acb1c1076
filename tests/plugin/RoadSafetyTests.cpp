#include "support/AllocationCounter.h"
#include "support/Signals.h"
#include "support/TestProduct.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace tovan
{
namespace
{
using test::Stream;
using test::TestProduct;
using Set = juce::AudioChannelSet;

TEST (RoadSafety, NonFiniteAndAbsurdInputNeverReachesTheEffectOrTheOutput)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();

    for (const bool bypassed : { false, true })
    {
        auto product = std::make_unique<TestProduct>();
        product->setBypass (bypassed);
        product->deltaListen = bypassed;
        product->levelMatchEnabled = true;
        product->prepareToPlay (48000.0, 64);

        auto input = test::sine (440.0, 48000.0, 256, 0.5f);
        input[10] = nan;
        input[20] = inf;
        input[30] = -inf;
        input[40] = 3.0e7f;
        input[50] = -5.0e6f;
        Stream stream (*product, input);
        stream.run (256, 64);

        for (const auto& out : stream.out)
            for (const auto x : out)
                ASSERT_TRUE (std::isfinite (x));

        if (!bypassed)
        {
            EXPECT_EQ (product->largestInputSeen, 1.0e6f);
            EXPECT_EQ (stream.out[0][10], 0.0f);
            EXPECT_EQ (stream.out[0][20], 0.0f);
            EXPECT_EQ (stream.out[0][40], 1.0e6f) << "3e7 is processed as 1e6";
            EXPECT_EQ (stream.out[1][50], -1.0e6f);
        }
    }
}

TEST (RoadSafety, AProductsNonFiniteOutputReachesThePostAnalyzerAsNumbers)
{
    // The road sanitises the input, but the output is the product's: here infinite, and NaN where
    // the input crosses zero (inf x 0).
    for (const auto gain : { std::numeric_limits<float>::infinity(), 1.0e35f })
    {
        auto product = std::make_unique<TestProduct>();
        product->prepareToPlay (48000.0, 64);
        product->preAnalyzer.active = true;
        product->postAnalyzer.active = true;
        product->effectGain = gain;
        Stream stream (*product, test::sine (480.0, 48000.0, 256, 0.5f));
        stream.run (256, 64);

        ASSERT_EQ (product->postAnalyzer.fifo.getNumReady(), 256);
        for (int i = 0; i < 256; ++i)
        {
            const auto x = product->postAnalyzer.samples[i];
            ASSERT_TRUE (std::isfinite (x) && std::abs (x) <= 1.0e6f) << gain << " at " << i << ": " << x;
        }
        // At the sine's crest: an infinity carries no level, a huge number is as loud as can be.
        EXPECT_EQ (product->postAnalyzer.samples[25], std::isfinite (gain) ? 1.0e6f : 0.0f) << gain;
    }
}

TEST (RoadSafety, InputIsSanitisedAndMeteredInBlocksOfAnyLength)
{
    // Blocks of 13 put samples beyond the meter's groups of eight; the input meter's pass is what
    // tells the road to sanitise, and the meter then reads the sanitised block.
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    auto product = std::make_unique<TestProduct>();
    product->prepareToPlay (48000.0, 13);

    auto input = test::sine (440.0, 48000.0, 52, 0.5f);
    input[11] = nan;     // in the first block's last samples
    input[25] = 3.0e7f;  // the second block's last sample
    input[30] = -2.0e6f; // within the third block's first eight
    Stream stream (*product, input);
    stream.run (52, 13);

    for (const auto& out : stream.out)
        for (const auto x : out)
            ASSERT_TRUE (std::isfinite (x));
    EXPECT_EQ (stream.out[0][11], 0.0f);
    EXPECT_EQ (stream.out[0][25], 1.0e6f);
    EXPECT_EQ (stream.out[0][30], -1.0e6f);
    EXPECT_EQ (product->largestInputSeen, 1.0e6f);
    EXPECT_EQ (product->inputLevels.peak[0].load(), 1.0e6f);
    EXPECT_TRUE (std::isfinite (product->inputLevels.sumSquares[0].load()));
}

TEST (RoadSafety, MonoInputReachesBothOutputsAndTheSidechainKeepsItsAudio)
{
    for (const bool withSidechain : { false, true })
    {
        auto product = std::make_unique<TestProduct> (TovanProcessor::Options { withSidechain, true });
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (Set::mono());
        if (withSidechain)
            layout.inputBuses.add (Set::stereo());
        layout.outputBuses.add (Set::stereo());
        ASSERT_TRUE (product->setBusesLayout (layout));
        product->effectGain = 0.5f;
        product->prepareToPlay (48000.0, 256);

        // Process buffer: [mono in, sidechain L, sidechain R]; outputs share channels 0 and 1.
        const auto mono = test::sine (300.0, 48000.0, 256, 0.6f);
        juce::AudioBuffer<float> buffer (withSidechain ? 3 : 2, 256);
        buffer.copyFrom (0, 0, mono.data(), 256);
        const auto sideL = test::noise (256, 0.3f, 31), sideR = test::noise (256, 0.3f, 32);
        buffer.copyFrom (1, 0, sideL.data(), 256); // stale data when there is no sidechain
        if (withSidechain)
            buffer.copyFrom (2, 0, sideR.data(), 256);

        juce::MidiBuffer midi;
        product->processBlock (buffer, midi);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 256; ++i)
                ASSERT_EQ (buffer.getSample (c, i), 0.5f * mono[(size_t)i]) << "channel " << c << ", sample " << i;

        EXPECT_EQ (product->lastSidechainChannels, withSidechain ? 2 : 0);
        if (withSidechain)
        {
            EXPECT_EQ (product->lastSidechainFirst[0], sideL[0]);
            EXPECT_EQ (product->lastSidechainFirst[1], sideR[0]);
        }
    }
}

/** A session of bypass, delta and match changes at positions that every tested block size divides,
    so the output may not depend on the block size. (A product reports latency changes once per block,
    so those move the dry path at block boundaries by design.) */
std::vector<float> session (int blockSize, bool withBypass)
{
    constexpr int step = 28672; // divisible by 1, 7, 64, 512 and 4096
    auto product = std::make_unique<TestProduct>();
    product->latency = 300;
    product->effectGain = 0.5f;
    product->levelMatchEnabled = !withBypass;
    product->prepareToPlay (48000.0, 512);
    Stream stream (*product, test::noise (3 * step, 0.5f, 41), test::noise (3 * step, 0.5f, 42));

    stream.run (step, blockSize);
    product->setBypass (withBypass);
    product->deltaListen = !withBypass;
    stream.run (step, blockSize);
    product->setBypass (false);
    product->deltaListen = false;
    stream.run (step, blockSize);

    auto out = stream.out[0];
    out.insert (out.end(), stream.out[1].begin(), stream.out[1].end());
    return out;
}

TEST (RoadSafety, OutputDoesNotDependOnTheBlockSize)
{
    for (const bool withBypass : { false, true })
    {
        const auto reference = session (1, withBypass);
        for (const int blockSize : { 7, 64, 512, 4096 })
            EXPECT_EQ (test::maxDifference (session (blockSize, withBypass), reference), 0.0f)
                << "blocks of " << blockSize << (withBypass ? " with bypass" : " with delta and match");
    }

    // Without events the whole stream may come as one block far longer than prepared.
    auto oneBlock = std::make_unique<TestProduct>();
    auto inBlocks = std::make_unique<TestProduct>();
    for (auto* p : { oneBlock.get(), inBlocks.get() })
    {
        p->latency = 300;
        p->effectGain = 0.5f;
        p->levelMatchEnabled = true;
        p->prepareToPlay (48000.0, 512);
    }
    const auto signal = test::noise (20000, 0.5f, 43);
    Stream whole (*oneBlock, signal), pieces (*inBlocks, signal);
    whole.run (20000, 20000);
    pieces.run (20000, 512);
    EXPECT_EQ (test::maxDifference (whole.out[0], pieces.out[0]), 0.0f);
    EXPECT_GE (oneBlock->dryBuffer.getNumSamples(), 20000) << "the dry buffers grew to the block";
}

TEST (RoadSafety, BlocksWithinThePreparedSizeNeverAllocate)
{
    auto product = std::make_unique<TestProduct> (TovanProcessor::Options { true, true });
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (Set::mono());
    layout.inputBuses.add (Set::stereo());
    layout.outputBuses.add (Set::stereo());
    ASSERT_TRUE (product->setBusesLayout (layout));
    product->latency = 200;
    product->impliedLatency = 200;
    product->levelMatchEnabled = true;
    product->prepareToPlay (48000.0, 512);

    test::FakePlayHead head;
    product->setPlayHead (&head);
    juce::AudioBuffer<float> buffer (3, 512);
    juce::MidiBuffer midi;
    const auto signal = test::noise (512 * 3, 0.5f, 51);

    auto play = [&] (int blocks, int size)
    {
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 3, size);
        for (int b = 0; b < blocks; ++b)
        {
            for (int c = 0; c < 3; ++c)
                block.copyFrom (c, 0, signal.data() + 512 * c, size);
            product->processBlock (block, midi);
            head.position += size;
        }
    };

    play (4, 512); // the first blocks may settle whatever the host set up
    test::AllocationCounter counter;
    play (4, 512);
    product->setBypass (true); // ramp down, then fully bypassed
    play (8, 512);
    product->impliedLatency = 300; // the bypassed dry path follows, the host is told
    play (4, 100);
    product->setBypass (false); // ramp-in fresh start with a mute
    product->latency = 300;
    play (4, 64);
    product->latency = 900; // covered by a fade and a mute
    product->deltaListen = true;
    play (8, 1);
    play (8, 512);
    product->reset();
    play (4, 7);
    play (2, 0);
    EXPECT_EQ (counter.count(), 0);
}

TEST (RoadSafety, EmptyBlockTouchesNothing)
{
    auto product = std::make_unique<TestProduct>();
    product->prepareToPlay (48000.0, 64);
    juce::AudioBuffer<float> empty (2, 0);
    juce::MidiBuffer midi;
    product->processBlock (empty, midi);
    EXPECT_EQ (product->outputLevels.sampleCount[0].load(), 0);

    Stream stream (*product, test::sine (440.0, 48000.0, 256, 0.5f));
    stream.run (256, 64);
    EXPECT_EQ (test::maxDifference (stream.out[0], stream.in[0]), 0.0f);
}
} // namespace
} // namespace tovan
