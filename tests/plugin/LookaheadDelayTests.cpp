/*
 * Checks the delay line that holds back a signal by a whole number of samples, with jumps and
 * crossfades between delays. Tests prepare a line, set its delay, push a signal through run in
 * blocks and compare the output sample by sample with the input shifted. The line keeps its ring,
 * write position and fade between calls, so consecutive runs on one line continue the same stream.
 * Ramp signals let a test read the delay, or the mix of two delays, straight from an output value.
 */
#include "plugin/LookaheadDelay.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tovan
{
namespace
{
constexpr int kMaxDelay = 65536;

/** Runs a mono signal through the delay in blocks of blockSize. */
std::vector<float> run (LookaheadDelay& line, const std::vector<float>& input, int blockSize)
{
    std::vector<float> out (input.size());
    juce::AudioBuffer<float> in (1, blockSize), dry (1, blockSize);

    // The last block may be shorter than blockSize, so its length is worked out afresh each time.
    for (size_t start = 0; start < input.size(); start += (size_t)blockSize)
    {
        const auto n = (int)std::min ((size_t)blockSize, input.size() - start);
        in.copyFrom (0, 0, input.data() + start, n);
        line.process (in, dry, 1, n);
        std::copy (dry.getReadPointer (0), dry.getReadPointer (0) + n, out.begin() + (long)start);
    }
    return out;
}

/** 0, 1, 2, ...: the output value tells which input sample (and so which delay) it came from. */
std::vector<float> rampSignal (int numSamples)
{
    std::vector<float> out ((size_t)numSamples);
    // The values start at 100000, so none can be mistaken for the zeros of an empty ring, and stay
    // far below 2^24, up to which a float holds whole numbers exactly.
    for (int i = 0; i < numSamples; ++i)
        out[(size_t)i] = (float)(i + 100000);
    return out;
}

float raisedCosine (int remaining, int length)
{
    return 0.5f - 0.5f * std::cos (juce::MathConstants<float>::pi * (1.0f - (float)remaining / (float)length));
}

TEST (LookaheadDelay, RingIsThePowerOfTwoAboveTheLargestDelay)
{
    LookaheadDelay line;
    line.prepare (2, kMaxDelay);
    // 65536 is a power of two itself, yet the ring takes the next one up, so the largest delay
    // still fits beside the sample being written.
    EXPECT_EQ (line.size, 131072);
    EXPECT_EQ (line.ring.getNumChannels(), 2);
    EXPECT_EQ (line.ring.getNumSamples(), 131072);

    // Preparing again with a smaller delay shrinks the ring: 128 gives 256 slots, so 255 is the
    // longest delay it can hold.
    line.prepare (1, 128);
    EXPECT_EQ (line.size, 256);

    line.jumpTo (1000);
    EXPECT_EQ (line.delay, 255) << "a delay is limited to the ring";
}

TEST (LookaheadDelay, ImpulseComesOutExactlyDelayed)
{
    struct Case
    {
        int delay, blockSize;
    };
    // Covers no delay, blocks shorter and longer than the delay, and the largest delay.
    const Case cases[] = { { 0, 1 }, { 0, 512 }, { 1, 7 }, { 353, 64 }, { 384, 4096 }, { kMaxDelay, 4096 } };

    for (const auto& c : cases)
    {
        LookaheadDelay line;
        line.prepare (1, kMaxDelay);
        line.jumpTo (c.delay);
        // The input is long enough for the largest delay: the impulse at 100 comes out at 65636 of
        // 65736 samples.
        const auto input = test::impulse (kMaxDelay + 200, 100, 0.5f);
        const auto out = run (line, input, c.blockSize);
        EXPECT_EQ (test::maxDifference (out, test::delayed (input, c.delay)), 0.0f)
            << "delay " << c.delay << ", blocks of " << c.blockSize;
    }
}

TEST (LookaheadDelay, BlocksLongerThanTheRingAllowsComeOutExactlyDelayed)
{
    // A small ring: blocks longer than the ring's free room must still see each sample written before
    // the delayed one is read, and never a slot the same block overwrote.
    struct Case
    {
        int delay, blockSize;
    };
    // The ring has 256 slots. A delay of 255 leaves a single slot of room, and blocks of 257 or
    // more would overwrite their own samples if written in one go.
    const Case cases[] = { { 255, 512 }, { 200, 100 }, { 128, 300 }, { 0, 1000 }, { 3, 257 } };

    for (const auto& c : cases)
    {
        LookaheadDelay line;
        line.prepare (1, 128);
        line.jumpTo (c.delay);
        const auto input = rampSignal (5000);
        const auto out = run (line, input, c.blockSize);
        EXPECT_EQ (test::maxDifference (out, test::delayed (input, c.delay)), 0.0f)
            << "delay " << c.delay << ", blocks of " << c.blockSize;
    }
}

TEST (LookaheadDelay, CrossfadeFollowsARaisedCosineAndQueuesOneChange)
{
    constexpr int fade = 441;
    LookaheadDelay line;
    line.prepare (1, kMaxDelay);
    line.jumpTo (0);
    const auto input = rampSignal (4000);
    // Fills the ring with ramp values first, so that the reads 353 samples back find real input
    // from the first fade sample on.
    run (line, { input.begin(), input.begin() + 1000 }, 64);

    line.crossfadeTo (353, fade);
    EXPECT_TRUE (line.isFading());
    std::vector<float> rest (input.begin() + 1000, input.end());
    // Blocks of 7 spread the fade over 63 calls, so its progress has to carry over from one call
    // to the next.
    const auto out = run (line, rest, 7);

    // out = x[i] - 353 g: the share of the new delay is readable from every sample.
    for (int k = 0; k < fade; ++k)
    {
        // The mix is (1 - g) * x + g * (x - 353), which is x - 353 g, solved here for g.
        const auto g = (rest[(size_t)k] - out[(size_t)k]) / 353.0f;
        ASSERT_NEAR (g, raisedCosine (fade - k, fade), 2e-3f) << "fade sample " << k;
    }
    EXPECT_EQ (out[0], rest[0]) << "the fade starts from the old delay alone";
    for (int k = fade; k < 1500; ++k)
        ASSERT_EQ (out[(size_t)k], rest[(size_t)k] - 353.0f) << "the new delay alone after the fade, sample " << k;
    EXPECT_FALSE (line.isFading());
}

TEST (LookaheadDelay, SecondChangeWaitsAndChangeBackCancelsIt)
{
    constexpr int fade = 441;
    const auto input = rampSignal (3000);

    for (const bool changeBack : { false, true })
    {
        LookaheadDelay line;
        line.prepare (1, kMaxDelay);
        line.jumpTo (0);
        line.crossfadeTo (353, fade);
        // Uses up 200 of the 441 fade samples, so the next change arrives in mid-fade with 241
        // left.
        run (line, { input.begin(), input.begin() + 200 }, 200);

        line.crossfadeTo (100, fade);
        EXPECT_EQ (line.pendingDelay, 100);
        // Asks for the delay the running fade already leads to, so the queued 100 is dropped.
        if (changeBack)
            line.crossfadeTo (353, fade);

        std::vector<float> rest (input.begin() + 200, input.end());
        const auto out = run (line, rest, 64);
        const auto firstFadeEnd = fade - 200;

        EXPECT_EQ (out[(size_t)firstFadeEnd], rest[(size_t)firstFadeEnd] - 353.0f)
            << "the first sample after the first fade reads 353 alone";
        if (changeBack)
        {
            EXPECT_EQ (line.pendingDelay, -1);
            EXPECT_EQ (out.back(), rest.back() - 353.0f);
        }
        else
        {
            // 220 samples into the second fade, which goes from 353 to 100. The new share is about
            // 0.498, so the output lies about 227 behind the input.
            const auto mid = (size_t)firstFadeEnd + 220;
            EXPECT_NEAR (out[mid], rest[mid] - 353.0f + 253.0f * raisedCosine (fade - 220, fade), 0.1f)
                << "the queued change starts right after the first";
            // Index 682, which is 241 + 441: the first sample after the second fade.
            EXPECT_EQ (out[(size_t)firstFadeEnd + fade], rest[(size_t)firstFadeEnd + fade] - 100.0f);
            EXPECT_EQ (out.back(), rest.back() - 100.0f);
        }
    }
}

TEST (LookaheadDelay, JumpDropsFadeAndQueue)
{
    LookaheadDelay line;
    line.prepare (1, kMaxDelay);
    line.crossfadeTo (353, 441);
    line.crossfadeTo (100, 441);
    // Replaces both the running fade to 353 and the queued 100 at once.
    line.jumpTo (20);
    EXPECT_FALSE (line.isFading());
    EXPECT_EQ (line.pendingDelay, -1);

    const auto input = rampSignal (200);
    const auto out = run (line, input, 50);
    EXPECT_EQ (out[150], input[130]);
}

TEST (LookaheadDelay, ClearEmptiesTheRingAndKeepsTheDelay)
{
    LookaheadDelay line;
    line.prepare (2, 1024);
    line.jumpTo (10);
    run (line, test::noise (500), 64);

    line.clear();
    EXPECT_EQ (line.writePos, 0);
    EXPECT_EQ (line.delay, 10);
    const auto out = run (line, test::impulse (100, 0), 100);
    // The impulse enters at sample 0, so its peak position is the delay that survived the
    // clearing.
    EXPECT_EQ (test::peakIndex (out), 10);
    EXPECT_EQ (test::rms (out, 0, 10), 0.0) << "nothing of the old signal is left";
}
} // namespace
} // namespace tovan
