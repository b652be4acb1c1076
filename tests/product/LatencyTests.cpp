/*
 * Checks the latency the processor reports and the length of its tail. Latency shows in three
 * places: what the current parameters ask for, what getLatencySamples tells the host, and what the
 * running engine works with. The first follows a mode change at once, while the engine changes
 * over only after its fade, so the tests run audio before they expect the engine to agree. The
 * tail is read straight after setting the parameters, with no audio run.
 */
#include "product/EngineFixture.h"

#include <gtest/gtest.h>

#include <iterator>

namespace vorlan
{
namespace
{
using namespace vorlan::test;

const char* const modeNames[] = { "Chorus", "Flanger", "Phaser", "Vibrato", "Through-Zero" };
static_assert ((int)std::size (modeNames) == modeCount, "a new mode needs its expected latency here");

TEST (Latency, EachModeAtEachSampleRate)
{
    struct Case
    {
        double rate;
        int latencyModeSamples;
    };
    // round(0.008 x fs), half to even.
    const Case cases[] = { { 44100.0, 353 }, { 48000.0, 384 }, { 88200.0, 706 }, { 96000.0, 768 } };
    for (const auto& c : cases)
        for (int mode = 0; mode < modeCount; ++mode)
        {
            // Indices 3 and 4, Vibrato and Through-Zero, report 8 ms; the others report no
            // latency. At 44.1 kHz, 0.008 x 44100 = 352.8 gives 353.
            const auto expected = mode == 3 || mode == 4 ? c.latencyModeSamples : 0;
            Engine e (c.rate);
            e.set (ids::mode, (float)mode).prepare (256);
            EXPECT_EQ (e.processor->latencyForCurrentParameters(), expected) << modeNames[mode] << " " << c.rate;
            EXPECT_EQ (e.processor->getLatencySamples(), expected) << modeNames[mode] << " " << c.rate;
            e.run (std::vector<float> (1024, 0.0f), 256);
            EXPECT_EQ (EngineInspector::effectLatency (*e.processor), expected) << modeNames[mode] << " " << c.rate;
            EXPECT_EQ (e.processor->getLatencySamples(), expected) << modeNames[mode] << " " << c.rate;
        }
}

TEST (Latency, FollowsTheRequestedModeAtOnceAndBeforePreparing)
{
    VorlanProcessor fresh;
    EXPECT_EQ (fresh.latencyForCurrentParameters(), 0);
    auto* mode = fresh.apvts.getParameter (ids::mode);
    // setValueNotifyingHost takes a normalised value, so index 3 of the five choices goes in as 3
    // / 4 = 0.75.
    mode->setValueNotifyingHost (mode->convertTo0to1 (3.0f));
    EXPECT_EQ (fresh.latencyForCurrentParameters(), 353) << "44.1 kHz until prepared";

    // The requested mode counts at once; the engine itself reports it only once it has faded over.
    Engine e;
    e.set (ids::mode, 0.0f).prepare (64);
    e.run (std::vector<float> (640, 0.0f), 64);
    e.set (ids::mode, 4.0f);
    EXPECT_EQ (e.processor->latencyForCurrentParameters(), 384);
    e.run (std::vector<float> (64, 0.0f), 64);
    EXPECT_EQ (EngineInspector::effectLatency (*e.processor), 0) << "still fading out of Chorus";
    // Together with the block before, 1088 samples or about 23 ms have passed since the change,
    // enough for the fade to finish.
    e.run (std::vector<float> (1024, 0.0f), 64);
    EXPECT_EQ (EngineInspector::effectLatency (*e.processor), 384);
    e.set (ids::mode, 2.0f);
    EXPECT_EQ (e.processor->latencyForCurrentParameters(), 0);
}

TEST (Tail, DecayOfTheFeedbackLoopCappedAtTenSeconds)
{
    struct Case
    {
        const char* what;
        // The stages field holds the choice index, not a count: 1 means 4 stages and 4 means 12.
        float mode, feedback, delay, centre, depth, stages;
        double seconds, tolerance;
    };
    // The Flanger expects the same 0.298 s at 50 % and at -50 %, as the size of the feedback
    // counts and not its sign; below 1 % the tail is that of a mode without feedback.
    const Case cases[] = {
        { "Chorus ignores feedback", 0, 95, 12, 800, 50, 1, 0.046, 1e-12 },
        { "Vibrato ignores feedback", 3, -95, 12, 800, 50, 1, 0.046, 1e-12 },
        { "Flanger below 1 %", 1, 0.9f, 12, 800, 50, 1, 0.046, 1e-12 },
        { "Phaser below 1 %", 2, -0.9f, 12, 800, 50, 1, 0.046, 1e-12 },
        { "Flanger 12 ms at 50 %", 1, 50, 12, 800, 50, 1, 0.298, 1e-6 },
        { "Flanger 12 ms at -50 %", 1, -50, 12, 800, 50, 1, 0.298, 1e-6 },
        { "Through-Zero at 95 %", 4, 95, 12, 800, 50, 1, 2.926, 1e-6 },
        { "Phaser 800 Hz, depth 50 %, 4 stages, 40 %", 2, 40, 12, 800, 50, 1, 0.0955, 1e-4 },
        { "Phaser 100 Hz, depth 100 %, 12 stages, 95 %: the cap", 2, 95, 12, 100, 100, 4, 10.0, 1e-12 },
    };
    for (const auto& c : cases)
    {
        Engine e;
        e.set (ids::mode, c.mode).set (ids::feedback, c.feedback).set (ids::delay, c.delay);
        e.set (ids::centre, c.centre).set (ids::depth, c.depth).set (ids::stages, c.stages);
        EXPECT_NEAR (e.processor->getTailLengthSeconds(), c.seconds, c.tolerance) << c.what;
    }
}
} // namespace
} // namespace vorlan
