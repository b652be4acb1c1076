#include "support/Signals.h"
#include "support/TestProduct.h"

#include <gtest/gtest.h>

#include <memory>

namespace tovan
{
namespace
{
using test::Stream;
using test::TestProduct;

constexpr double kRate = 48000.0;
constexpr int kLatency = 200;
constexpr int kBlock = 256;
constexpr int kBeforeGap = 2048;
constexpr int kTotal = 8192;

/** Plays, pauses the calls for about 300 ms while the host timeline moves by hostJump samples, and
    plays on. The effect halves its delayed input, so processed and dry differ. */
struct GapRun
{
    std::unique_ptr<TestProduct> product = std::make_unique<TestProduct>();
    test::FakePlayHead head;
    Stream stream { *product, test::noise (kTotal, 0.5f, 11) };
    int resetsBefore = 0;

    /** A hostJump below 0 moves the timeline by the time that really passed, as a running transport
        does (the sleep may take longer on a loaded machine). */
    GapRun (juce::int64 hostJump, bool offline)
    {
        product->latency = kLatency;
        product->effectGain = 0.5f;
        product->setNonRealtime (offline);
        product->setPlayHead (&head);
        product->prepareToPlay (kRate, kBlock);
        stream.playHead = &head;
        stream.run (kBeforeGap, kBlock);
        resetsBefore = product->resetCalls;

        const auto before = juce::Time::getMillisecondCounterHiRes();
        juce::Thread::sleep (300);
        const auto elapsed = (juce::Time::getMillisecondCounterHiRes() - before) * 0.001 * kRate;
        stream.hostOffset += hostJump >= 0 ? hostJump : (juce::int64)elapsed;
        stream.run (kTotal - kBeforeGap, kBlock);
    }

    /** The effect's output: the input delayed by the latency, halved, refilled from silence when the
        effect was started fresh at freshAt. */
    float processed (int i, int freshAt = -1) const
    {
        if (freshAt >= 0 && i - freshAt < kLatency)
            return 0.0f;
        return i >= kLatency ? 0.5f * stream.in[0][(size_t)(i - kLatency)] : 0.0f;
    }
};

TEST (RoadGap, SkippedWhileTheTransportRanResumesWithMuteAndRamp)
{
    GapRun run (-1, false);
    EXPECT_EQ (run.product->resetCalls, run.resetsBefore + 1);
    EXPECT_EQ (run.product->continuousResumesSeen, 1) << "the fresh start continues a running timeline";

    const auto& out = run.stream.out[0];
    for (int i = kBeforeGap; i < kBeforeGap + kLatency; ++i)
        ASSERT_EQ (out[(size_t)i], 0.0f) << "muted (the dry copy restarts empty) for the latency, sample " << i;

    const auto halfway = kBeforeGap + kLatency + 719;
    const auto dry = run.stream.in[0][(size_t)(halfway - kLatency)];
    EXPECT_NEAR (out[(size_t)halfway], dry * (1.0f - 0.5f * 0.5f), 1e-5f) << "half way up the 30 ms ramp";

    for (int i = kBeforeGap + kLatency + 1440; i < kTotal; ++i)
        ASSERT_EQ (out[(size_t)i], run.processed (i)) << "fully processed after the ramp, sample " << i;
}

TEST (RoadGap, StalledTimelineStartsFreshAtFullLevel)
{
    for (const juce::int64 jump : { (juce::int64)0, (juce::int64) (10 * kRate) })
    {
        GapRun run (jump, false);
        EXPECT_EQ (run.product->resetCalls, run.resetsBefore + 1) << "jump " << jump;
        EXPECT_EQ (run.product->continuousResumesSeen, 0);
        EXPECT_EQ (run.product->freshStartsSeen, 2) << "prepare and the gap";

        for (int i = kBeforeGap; i < kTotal; ++i)
            ASSERT_EQ (run.stream.out[0][(size_t)i], run.processed (i, kBeforeGap))
                << "no mute, no ramp: the processed signal at full level at once, sample " << i;
    }
}

TEST (RoadGap, OfflineRenderThatContinuesTheTimelineIsNoGap)
{
    GapRun run (0, true);
    EXPECT_EQ (run.product->resetCalls, run.resetsBefore) << "the effect keeps its state";
    EXPECT_EQ (run.product->freshStartsSeen, 1) << "only the start after prepare";

    for (int i = kLatency; i < kTotal; ++i)
        ASSERT_EQ (run.stream.out[0][(size_t)i], run.processed (i)) << "one unbroken stream, sample " << i;
}

TEST (RoadGap, OfflineRenderThatJumpsTheTimelineStillStartsFresh)
{
    GapRun run ((juce::int64) (10 * kRate), true);
    EXPECT_EQ (run.product->resetCalls, run.resetsBefore + 1);
    EXPECT_EQ (run.product->freshStartsSeen, 2);
}

TEST (RoadReset, ResetInARunningStreamIsDeclicked)
{
    struct Case
    {
        double rate;
        int declick;
    };

    for (const auto& c : { Case { 44100.0, 309 }, Case { 48000.0, 336 } })
    {
        constexpr int latency = 100;
        const auto signal = test::sine (440.0, c.rate, 8192, 0.8f);
        // Stop where the output (the sine, delayed) is at a crest, so the reset leaves a large step.
        auto start = 4096;
        while (std::abs (signal[(size_t)(start - 1 - latency)]) < 0.75f)
            ++start;

        auto product = std::make_unique<TestProduct>();
        product->latency = latency;
        product->prepareToPlay (c.rate, 512);
        Stream stream (*product, signal);
        stream.run (start, 64);
        const auto last = stream.out[0].back();
        ASSERT_GT (std::abs (last), 0.7f);

        const auto before = juce::Time::getMillisecondCounterHiRes();
        juce::Thread::sleep (50);
        product->reset();
        stream.run (2048, 64);
        if (juce::Time::getMillisecondCounterHiRes() - before >= 95.0)
            GTEST_SKIP() << "the machine took too long to call back within the 100 ms resume window";

        EXPECT_EQ (product->continuousResumesSeen, 1) << "a reset within 100 ms resumes a running stream";
        const auto& out = stream.out[0];
        EXPECT_NEAR (out[(size_t)start], last, 1e-6f) << "the first sample continues the last one";

        // Without the declick the refilled effect would jump from the last sample to silence.
        const auto expected = [&] (int i) { return i - start < latency ? 0.0f : stream.in[0][(size_t)(i - latency)]; };
        EXPECT_NE (out[(size_t)(start + c.declick - 1)], expected (start + c.declick - 1));
        for (int i = start + c.declick; i < start + 2048; ++i)
            ASSERT_EQ (out[(size_t)i], expected (i)) << "the step is gone after the declick, sample " << i;
        EXPECT_LT (test::maxStep (out, start - 1, start + latency), 0.05f) << "no click";
    }
}
} // namespace
} // namespace tovan
