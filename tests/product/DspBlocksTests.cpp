/*
 * Checks the building blocks of the engine one at a time on noise, sines and hand-set state. Some
 * tests hold a block against a known result, such as a tanh gain law or a quarter-period lag.
 * Others run two instances side by side, one by the plain sample-by-sample path and one by a
 * chunked or shortened path, and demand equal results, bit for bit except for the allpass cascade.
 * Several tests write or read the blocks' state fields directly, so a change to what those fields
 * mean has to be carried over here.
 */
#include "product/dsp/AllpassStage.h"
#include "product/dsp/DriftGenerator.h"
#include "product/dsp/FeedbackLimiter.h"
#include "product/dsp/Line.h"
#include "product/dsp/Smoother.h"
#include "product/dsp/ThroughZeroChannel.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace vorlan::dsp
{
namespace
{
TEST (Smoother, SettlesExactlyOnTargetWithoutJumping)
{
    struct Case
    {
        const char* what;
        float from, to;
        double seconds, rate;
    };
    // Delays and frequencies glide as natural logarithms, so equal steps are equal ratios. The
    // output gain does too: 24 dB is 24 / 20 x ln 10 = 2.763102.
    const Case cases[] = {
        { "delay 6 -> 12 ms", std::log (6.0f), std::log (12.0f), 0.040, 48000.0 },
        { "delay 0.3 -> 40 ms", std::log (0.3f), std::log (40.0f), 0.040, 48000.0 },
        { "delay 40 -> 39.9 ms at 192 kHz", std::log (40.0f), std::log (39.9f), 0.040, 192000.0 },
        { "centre 100 -> 8000 Hz", std::log (100.0f), std::log (8000.0f), 0.020, 44100.0 },
        { "output -24 -> +24 dB", -2.763102f, 2.763102f, 0.012, 48000.0 },
        { "depth 0 -> 1", 0.0f, 1.0f, 0.015, 96000.0 },
    };

    for (const auto& c : cases)
    {
        Smoother s;
        s.setTimeConstant (c.seconds, c.rate);
        s.snap (c.from);
        s.target = c.to;

        // Two seconds' worth of samples bound the loop, so a smoother that never lands fails the
        // check below instead of hanging.
        const auto limit = (int)(c.rate * 2.0);
        auto previous = c.from;
        auto largestStep = 0.0f;
        int steps = 0;
        while (!s.isSettled() && steps < limit)
        {
            const auto value = s.step();
            largestStep = std::max (largestStep, std::abs (value - previous));
            // Multiplying both sides by the distance lets one comparison serve rising and falling
            // glides: from 0 to -2, a value of -2.1 gives 4.2 against 4 and fails.
            EXPECT_LE ((value - c.from) * (c.to - c.from), (c.to - c.from) * (c.to - c.from) * 1.000001f)
                << c.what << ": no overshoot";
            previous = value;
            ++steps;
        }
        EXPECT_TRUE (s.isSettled()) << c.what;
        EXPECT_EQ (s.value(), c.to) << c.what;
        // The largest step of the glide is that of a two-pole response (about 1 / (e x samples per T)),
        // far above anything the final creep or snap does.
        // Where that is below the float resolution of the value, a step is one ulp.
        const auto largestGlideStep = std::abs (c.to - c.from) / (float)(c.seconds * c.rate * 2.718281828);
        // For 40 -> 39.9 ms at 192 kHz the glide step is about 0.0025 / 20876 = 1.2e-7, but floats
        // near 3.69 lie 2.4e-7 apart, so there the ulp sets the limit.
        const auto ulp = std::nextafter (std::abs (c.to), 1e9f) - std::abs (c.to);
        EXPECT_LE (largestStep, std::max (largestGlideStep, ulp) * 1.01f) << c.what;
    }
}

TEST (Smoother, SettledStaysPut)
{
    Smoother s;
    s.setTimeConstant (0.015, 48000.0);
    s.snap (0.5f);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ (s.step(), 0.5f);
}

TEST (Smoother, StepIntoGivesTheStepsValuesBitForBitThroughRetargetsAndSnaps)
{
    // Runs of odd lengths cross the anchor's period at every offset; the targets reverse a glide midway,
    // jump while still, and land, so snaps fall inside runs.
    const int runs[] = { 1, 7, 64, 100, 13, 64, 3, 200, 64, 61, 1000, 30000 };
    // Each target belongs to the run at the same index. Equal neighbours let a glide carry on
    // across a chunk boundary, and the final 30000 samples are many time constants long, so it
    // surely lands.
    const float targets[] = { 2.4849f, 1.7918f, 1.7918f, 3.6889f, 3.6889f, -0.5f, -0.5f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f };

    for (const auto rate : { 44100.0, 192000.0 })
    {
        Smoother sampled, chunked;
        sampled.setTimeConstant (0.003, rate);
        chunked.setTimeConstant (0.003, rate);
        sampled.snap (1.7918f);
        chunked.snap (1.7918f);

        std::vector<float> values;
        for (size_t r = 0; r < std::size (runs); ++r)
        {
            sampled.target = chunked.target = targets[r];
            values.assign ((size_t)runs[r], 0.0f);
            // The chunked smoother advances by the whole run here and the sampled one catches up
            // inside the loop, so both stand at the same sample whenever the target changes.
            chunked.stepInto (values.data(), runs[r]);
            for (int i = 0; i < runs[r]; ++i)
                ASSERT_EQ (values[(size_t)i], sampled.step()) << "run " << r << ", sample " << i << " at " << rate;
            ASSERT_EQ (chunked.isSettled(), sampled.isSettled()) << "run " << r;
        }
        EXPECT_TRUE (chunked.isSettled());
        EXPECT_EQ (chunked.value(), 1.0f);
    }
}

TEST (Line, IntegerDelaysAreExactAndReadsClamp)
{
    Line line;
    line.prepare (Line::sizeFor (100));
    ASSERT_EQ (line.size, 128);

    const auto input = tovan::test::noise (1000, 1.0f, 7);
    for (size_t n = 0; n < input.size(); ++n)
    {
        line.write (input[n]);
        // By 200 samples the line of 128 has been filled more than once, so even the longest read
        // finds real input.
        if (n < 200)
            continue;
        // Delays count back from the sample just written, so 1 is the one before it.
        EXPECT_EQ (line.read (1.0f), input[n - 1]);
        EXPECT_EQ (line.read (37.0f), input[n - 37]);
        EXPECT_EQ (line.read (0.2f), input[n - 1]) << "below 1 reads 1";
        EXPECT_EQ (line.read (std::nanf ("")), input[n - 1]) << "NaN reads 1";
        // The line holds 128 samples, so the longest delay is 128 - 4 = 124.
        EXPECT_EQ (line.read (1.0e9f), input[n - 124]) << "beyond the line reads size - 4";
    }
}

TEST (Line, FractionalReadOfASineIsClose)
{
    Line line;
    line.prepare (Line::sizeFor (64));
    const auto input = tovan::test::sine (1000.0, 48000.0, 400);
    // The same sine begun 10.25 samples late, a phase of 2 pi x 10.25 / 48 or about 1.34 radians,
    // gives the exact answer to compare the interpolated read with.
    const auto late =
        tovan::test::sine (1000.0, 48000.0, 400, 1.0f, -juce::MathConstants<double>::twoPi * 1000.0 * 10.25 / 48000.0);
    for (size_t n = 0; n < input.size(); ++n)
    {
        line.write (input[n]);
        // Early reads would still touch the silence before the sine's onset, where the
        // interpolation has a corner to cross.
        if (n > 100)
        {
            EXPECT_NEAR (line.read (10.25f), late[n], 2e-4f);
        }
    }
}

TEST (Line, SizeRule)
{
    struct Case
    {
        int longest, size;
    };
    // The size is a power of two with at least four samples to spare: 2044 + 4 just fits 2048,
    // while 2045 needs 4096. This matches the longest read of size - 4. A delay of 0 still gets 8.
    for (const auto& c : { Case { 2045, 4096 }, Case { 2044, 2048 }, Case { 4946, 8192 }, Case { 0, 8 } })
        EXPECT_EQ (Line::sizeFor (c.longest), c.size) << c.longest;
}

TEST (FeedbackLimiter, GainLaw)
{
    FeedbackLimiter limiter;
    limiter.prepare (48000.0);

    // An estimated amplitude of 3 scales by tanh(3) / 3.
    limiter.power = limiter.level = 4.5f;
    // The square of this sample equals the preset level, so the follower stays where it is. A
    // sine's mean square is half its squared amplitude, hence sqrt(2 x 4.5) = 3 and a gain of
    // about 0.332.
    const auto sample = std::sqrt (4.5f);
    const auto big = limiter.process (sample);
    // Uses the level as process left it, so the first check tests the law itself; the second,
    // looser one ties it to an amplitude of 3.
    const auto a = std::sqrt (2.0f * limiter.level);
    EXPECT_NEAR (big / sample, std::tanh (a) / a, 1e-6f);
    EXPECT_NEAR (big / sample, std::tanh (3.0f) / 3.0f, 1e-4f);

    // Below an amplitude of 0.001 the gain is the series 1 - a^2 / 3.
    limiter.power = limiter.level = 2e-7f;
    // The amplitude is sqrt(2 x 2e-7), about 0.00063, which is under the 0.001 where the series
    // takes over.
    const auto smallIn = std::sqrt (2e-7f);
    const auto smallOut = limiter.process (smallIn);
    const auto aSmall = std::sqrt (2.0f * limiter.level);
    ASSERT_LT (aSmall, 0.001f);
    EXPECT_FLOAT_EQ (smallOut / smallIn, 1.0f - aSmall * aSmall / 3.0f);

    // A follower that falls below 1e-12 clears itself and passes the sample unchanged.
    limiter.power = limiter.level = 5e-13f;
    // The input's square is 1e-14, too small to lift the follower back over 1e-12.
    EXPECT_EQ (limiter.process (1e-7f), 1e-7f);
    EXPECT_EQ (limiter.power, 0.0f);
    EXPECT_EQ (limiter.level, 0.0f);
}

TEST (FeedbackLimiter, SteadySineComesBackNearOrBelowOneAtAnyLevel)
{
    for (auto amplitude : { 2.0f, 20.0f, 200.0f, 20000.0f })
    {
        FeedbackLimiter limiter;
        limiter.prepare (48000.0);
        const auto loud = tovan::test::sine (500.0, 48000.0, 48000, amplitude);
        float peak = 0.0f;
        for (size_t n = 0; n < loud.size(); ++n)
        {
            const auto y = limiter.process (loud[n]);
            // The first half second is left out while the follower settles. After that an
            // amplitude A comes back as roughly A x tanh(A) / A = tanh(A), near 1 for all four
            // levels; the bounds leave room for ripple in the estimate.
            if (n > 24000)
                peak = std::max (peak, std::abs (y));
        }
        EXPECT_LT (peak, 1.2f) << amplitude;
        EXPECT_GT (peak, 0.5f) << amplitude;
    }
}

TEST (DriftGenerator, FixedSeedsBoundedAndStillAtZero)
{
    DriftGenerator a, b, right;
    // Generators a and b share a seed, so b shows that the sequence repeats exactly.
    a.prepare (48000.0, DriftGenerator::seedLeft);
    b.prepare (48000.0, DriftGenerator::seedLeft);
    right.prepare (48000.0, DriftGenerator::seedRight);

    float lowest = 1.0f, highest = -1.0f;
    bool channelsDiffer = false;
    for (int n = 0; n < 48000 * 20; ++n)
    {
        const auto va = a.process (1.0f);
        ASSERT_EQ (va, b.process (1.0f));
        // Once a difference is found, the short circuit stops calling right, so its position no
        // longer follows the others; nothing below relies on it.
        channelsDiffer = channelsDiffer || va != right.process (1.0f);
        lowest = std::min (lowest, va);
        highest = std::max (highest, va);
    }
    EXPECT_TRUE (channelsDiffer);
    EXPECT_GE (lowest, -1.0f);
    EXPECT_LE (highest, 1.0f);
    EXPECT_GT (highest - lowest, 0.5f) << "the drift moves over a wide range within 20 s";

    // Only a runs during the zero amounts while b waits. Both then give the same next value, which
    // holds only if an amount of 0 neither draws nor moves the position.
    const auto state = a.state;
    const auto position = a.position;
    for (int n = 0; n < 1000; ++n)
        EXPECT_EQ (a.process (0.0f), 0.0f);
    EXPECT_EQ (a.state, state);
    EXPECT_EQ (a.position, position);
    EXPECT_EQ (a.process (1.0f), b.process (1.0f)) << "resumes where it stood";
}

TEST (DriftGenerator, PairGivesTheSamplesOfProcessBitForBit)
{
    // Chunks of every length against sample by sample, with amounts that glide, hold, and stop in the
    // middle of a chunk, at rates whose draws fall on whole samples and between them; with the two
    // generators in step (as a stereo pair runs) and one sample apart.
    for (const auto rate : { 44100.0, 48000.0, 96000.0, 800.0 })
        for (const auto apart : { false, true })
        {
            DriftGenerator left, right, leftChunked, rightChunked;
            for (auto* g : { &left, &leftChunked })
                g->prepare (rate, DriftGenerator::seedLeft);
            for (auto* g : { &right, &rightChunked })
                g->prepare (rate, DriftGenerator::seedRight);
            // One extra sample on the right side makes the two generators draw at different
            // samples, so a pair routine that assumed a shared draw would fail.
            if (apart)
                for (auto* g : { &right, &rightChunked })
                    g->process (0.5f);

            int sample = 0;
            for (int chunk = 0; chunk < 400; ++chunk)
            {
                // 37 and 64 share no factor, so every 64 chunks run through all lengths from 1 to
                // 64: 1, 38, 11 and so on.
                const auto count = 1 + (chunk * 37) % 64;
                float amounts[64], leftValues[64], rightValues[64];
                // Samples 2800 to 3499 of each 3500 get an amount of 0; the others ramp from 0.2
                // to 0.699 and start over.
                for (int i = 0; i < count; ++i, ++sample)
                    amounts[i] = (sample / 700) % 5 == 4 ? 0.0f : 0.2f + 0.001f * (float)(sample % 500);
                DriftGenerator::processPair (leftChunked, rightChunked, amounts, count, leftValues, rightValues);
                for (int i = 0; i < count; ++i)
                {
                    ASSERT_EQ (leftValues[i], left.process (amounts[i])) << rate << " Hz, chunk " << chunk << ", " << i;
                    ASSERT_EQ (rightValues[i], right.process (amounts[i]))
                        << rate << " Hz, chunk " << chunk << ", " << i;
                }
                // State is compared too, since a difference there might not reach the output until
                // a later draw.
                ASSERT_EQ (leftChunked.position, left.position);
                ASSERT_EQ (rightChunked.state, right.state);
            }
        }
}

TEST (DriftGenerator, FirstSampleAfterResetDrawsAtOnce)
{
    DriftGenerator g;
    g.prepare (44100.0, DriftGenerator::seedLeft);
    g.process (1.0f);
    // The seed has already been replaced after one sample, so the first process call draws. A
    // position of 1.0 after reset is what brings that about again.
    EXPECT_NE (g.state, DriftGenerator::seedLeft);
    g.reset();
    EXPECT_EQ (g.state, DriftGenerator::seedLeft);
    EXPECT_EQ (g.position, 1.0);
}

TEST (ThroughZeroChannel, ReferenceAndSweptCancelAtTheReference)
{
    ThroughZeroChannel channel;
    channel.prepare (48000.0);
    // 384 samples are 8 ms at 48 kHz.
    EXPECT_EQ (channel.referenceDelay, 384.0f);
    EXPECT_EQ (channel.reference.size, 1024);

    const auto input = tovan::test::noise (4000, 1.0f, 3);
    for (size_t n = 0; n < input.size(); ++n)
    {
        // With no feedback both lines hold the same input, and at equal delays and equal gains the
        // two reads cancel to exactly 0, not just nearly.
        const auto y = channel.process (input[n], channel.referenceDelay, 0.0f, 0.7f, 0.7f);
        EXPECT_EQ (y, 0.0f);
    }
}

TEST (ThroughZeroChannel, StartingFromTheReferenceIsFeedingBothLines)
{
    // A channel fed while another mode ran, then started, sweeps with feedback exactly as one whose
    // swept line took the input all along; including after a short run of its own (the swept line then
    // holds feedback) and a second spell of feeding shorter than the line.
    ThroughZeroChannel started, fedBoth;
    started.prepare (48000.0);
    fedBoth.prepare (48000.0);
    const auto input = tovan::test::noise (6000, 0.8f, 5);

    size_t n = 0;
    const auto feedFor = [&] (size_t samples)
    {
        // The end is fixed before n moves, and n is shared by both lambdas, so the spells take one
        // unbroken stretch of the input.
        for (const auto end = n + samples; n < end; ++n)
        {
            started.feed (input[n]);
            fedBoth.reference.write (input[n]);
            fedBoth.swept.write (input[n]);
        }
        started.startFromReference();
    };
    const auto sweepFor = [&] (size_t samples)
    {
        for (const auto end = n + samples; n < end; ++n)
        {
            // The delay swings between 84 and 684 samples, passing the reference of 384 in both
            // directions.
            const auto delay = 384.0f + 300.0f * std::sin (0.01f * (float)n);
            ASSERT_EQ (started.process (input[n], delay, 0.6f, 0.7f, 0.7f),
                       fedBoth.process (input[n], delay, 0.6f, 0.7f, 0.7f))
                << n;
        }
    };

    feedFor (1500);
    sweepFor (1000);
    // After 200 fed samples the sweep still reads up to 684 back, into what the earlier sweep
    // wrote. So startFromReference must fill in the fed samples and leave the older ones, which
    // hold feedback, as they are.
    feedFor (200);
    // Both channels are cleared alike, so the second sweep turns on what the lines hold.
    started.feedbackState = fedBoth.feedbackState = 0.0f;
    started.limiter.reset();
    fedBoth.limiter.reset();
    sweepFor (1000);
}

TEST (AllpassStage, UnityGainAndQuarterDelayAtCutoff)
{
    AllpassStage stage;
    stage.prepare (48000.0);
    stage.setCutoff (1000.0f);
    // One period is 48 samples here, so a quarter is a whole 12 and the output can be compared
    // without interpolation. The comparison begins at sample 4800, once the start-up transient has
    // died away.
    const auto input = tovan::test::sine (1000.0, 48000.0, 9600);
    std::vector<float> out;
    for (auto x : input)
        out.push_back (stage.process (x));
    EXPECT_NEAR (tovan::test::rmsDb (out, 4800), tovan::test::rmsDb (input, 4800), 0.01);
    // 90 degrees of lag at the cutoff: a quarter period (12 samples) late.
    for (size_t n = 4800; n < out.size(); ++n)
        EXPECT_NEAR (out[n], input[n - 12], 1e-3f);
}

// The cascade reaches its output through one gain; it must still be the stages one after another, with
// the output fed back to the input as a phaser does, over noise and with the cutoffs moving.
TEST (AllpassCascade, MatchesTheStagesInSeriesWithFeedback)
{
    constexpr int stages = 6;
    std::array<AllpassStage, stages> serial, cascaded;
    for (auto* set : { &serial, &cascaded })
        for (auto& stage : *set)
            stage.prepare (48000.0);
    const auto noise = tovan::test::noise (4800, 1.0f, 7);
    constexpr auto feedback = -0.7f;
    auto fedSerial = 0.0f, fedCascaded = 0.0f;
    auto worst = 0.0f;
    std::vector<float> out;
    for (size_t n = 0; n < noise.size(); ++n)
    {
        // New cutoffs every 8 samples make the gains change while the states are in use. The first
        // stage moves between 100 and 500 Hz, the sixth between 600 and 3000 Hz.
        if (n % 8 == 0)
            for (int j = 0; j < stages; ++j)
            {
                const auto f = 200.0f * (float)(j + 1) * (1.5f + std::sin ((float)n * 0.001f));
                serial[(size_t)j].setCutoff (f);
                cascaded[(size_t)j].setCutoff (f);
            }
        auto c = noise[n] + fedSerial * feedback;
        for (auto& stage : serial)
            c = stage.process (c);
        fedSerial = c;

        // The cascade is built afresh for each sample from the stages' current gains. The filter
        // memory stays in the stages and is reached through the callback, so rebuilding loses
        // nothing.
        AllpassCascade<float, stages> cascade;
        cascade.setGains (cascaded.data());
        fedCascaded =
            cascade.process<true> (noise[n], fedCascaded * feedback, cascade.carried (feedback) * fedCascaded,
                                   cascaded.data(), [&] (int j) -> float& { return cascaded[(size_t)j].state; });
        // Reaching the output through one gain rounds differently from six stages in turn, so the
        // limit is a small error and not bit equality.
        worst = std::max (worst, std::abs (fedCascaded - fedSerial));
        out.push_back (fedCascaded);
    }
    EXPECT_LT (worst, 1e-5f);
    // Two silent outputs would agree as well, so the level shows that a real signal was compared.
    EXPECT_GT (tovan::test::rmsDb (out), -10.0);
}
} // namespace
} // namespace vorlan::dsp
