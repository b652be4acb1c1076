/*
 * Checks how the LFO follows the host when its rate is tied to the tempo. The tests put a tempo, a
 * position and a playing flag into a FakePlayHead, run the processor through the Engine fixture
 * and read back currentRateHz or, through EngineInspector, the LFO phase and its remaining error.
 * A position has to be in the head before the block that should see it is processed. Between them
 * the tests cover the rate, the first block after prepare, a jump while running and a stopped
 * transport.
 */
#include "plugin/Params.h"
#include "product/EngineFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vorlan
{
namespace
{
using namespace vorlan::test;

constexpr double kRate = 48000.0;

/** A host position the tests set directly. */
class FakePlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        if (!present)
            return {};
        return info;
    }

    FakePlayHead& at (std::optional<double> bpm, std::optional<double> ppq, bool playing)
    {
        // Starting from an empty position keeps the tempo or ppq of an earlier call from surviving
        // into one that passes nullopt.
        info = {};
        if (bpm)
            info.setBpm (*bpm);
        if (ppq)
            info.setPpqPosition (*ppq);
        info.setIsPlaying (playing);
        return *this;
    }

    PositionInfo info;
    bool present = true;
};

float noteIndex (const char* name) { return (float)tovan::notes::names().indexOf (name); }

Engine& synced (Engine& e, const char* note) { return e.set (ids::sync, 1.0f).set (ids::note, noteIndex (note)); }

TEST (EngineSync, RateFromTheHostTempo)
{
    struct Case
    {
        const char* what;
        const char* note;
        std::optional<double> bpm;
        bool hasPlayHead;
        double hz;
    };
    // The rate is bpm / 60 divided by the quarter notes in one cycle: 1/1 at 120 bpm is 2 / 4 =
    // 0.5 Hz, 1/8 at 150 bpm is 2.5 / 0.5 = 5 Hz.
    const Case cases[] = {
        { "1/4 at 90 bpm", "1/4", 90.0, true, 1.5 },
        { "1/1 at 120 bpm", "1/1", 120.0, true, 0.5 },
        { "no tempo counts as 120", "1/4", std::nullopt, true, 2.0 },
        { "no play head counts as 120", "1/4", 90.0, false, 2.0 },
        { "below 20 bpm counts as 20", "1/4", 7.0, true, 20.0 / 60.0 },
        { "1/8 at 150 bpm", "1/8", 150.0, true, 5.0 },
    };
    for (const auto& c : cases)
    {
        Engine e;
        FakePlayHead head;
        head.at (c.bpm, 3.0, true);
        synced (e, c.note).prepare();
        // The case without a play head still fills it with 90 bpm, so using it by mistake would
        // show as 1.5 Hz instead of 2.
        if (c.hasPlayHead)
            e.processor->setPlayHead (&head);
        e.run (std::vector<float> (256, 0.0f), 256);
        EXPECT_NEAR (e.processor->currentRateHz.load(), c.hz, c.hz * 1e-6) << c.what;
    }

    Engine free;
    free.set (ids::rate, 3.3f).prepare();
    free.run (std::vector<float> (256, 0.0f), 256);
    EXPECT_NEAR (free.processor->currentRateHz.load(), 3.3f, 1e-5f);
}

TEST (EngineSync, FreshStartTakesTheHostPhaseExactly)
{
    struct Case
    {
        const char* note;
        double ppq, phase;
    };
    // The phase is the fraction of ppq over the note's length in quarters: 7.0 / 2 = 3.5 gives
    // 0.5.
    for (const auto& c : { Case { "1/4", 10.25, 0.25 }, Case { "1/1", 10.3, std::fmod (10.3 / 4.0, 1.0) },
                           Case { "1/2", 7.0, 0.5 }, Case { "1/16", 0.1, std::fmod (0.1 / 0.25, 1.0) } })
    {
        Engine e;
        FakePlayHead head;
        head.at (120.0, c.ppq, true);
        synced (e, c.note).prepare();
        e.processor->setPlayHead (&head);
        // With no samples to process the LFO does not advance, so the phase read back is the one
        // taken from the host.
        juce::AudioBuffer<float> empty (2, 0);
        e.processor->processEffect (empty, nullptr);
        if (c.phase == 0.25 || c.phase == 0.5)
            EXPECT_EQ (EngineInspector::lfoPhase (*e.processor), c.phase) << c.note;
        else
            EXPECT_NEAR (EngineInspector::lfoPhase (*e.processor), c.phase, 1e-12) << c.note;
        EXPECT_EQ (EngineInspector::phaseError (*e.processor), 0.0);
    }
}

TEST (EngineSync, RunningLockConvergesWithA40msTimeConstant)
{
    Engine e;
    FakePlayHead head;
    synced (e, "1/4").prepare (64);
    e.processor->setPlayHead (&head);

    // 120 bpm: the host moves 2 quarter notes a second, as fast as a 1/4 LFO at 2 Hz.
    const auto ppqPerSample = 2.0 / kRate;
    const auto jumpAt = 64 * 20;
    double offset = 0.0;
    std::vector<double> errors;
    e.run (std::vector<float> (64 * 200, 0.0f), 64,
           [&] (int start)
           {
               if (start == jumpAt)
                   offset = 0.1;
               // At jumpAt itself the processor has not yet seen the jump; the first error is read
               // one block later.
               if (start > jumpAt)
               {
                   const auto hostPhase = std::fmod (start * ppqPerSample + offset, 1.0);
                   auto error = hostPhase - EngineInspector::lfoPhase (*e.processor);
                   // Wraps the error to -0.5 up to 0.5, the shorter way round: host 0.05 against
                   // LFO 0.95 is -0.9, which becomes 0.1.
                   errors.push_back (error - std::floor (error + 0.5));
               }
               head.at (120.0, start * ppqPerSample + offset, true);
           });
    // errors[k] is the error at sample jumpAt + 64 (k + 1).
    const auto errorAfter = [&] (int samples) { return errors[(size_t)(samples / 64 - 1)]; };
    // 40 ms is 1920 samples, after which e^-1, about 37 % of the jump of 0.1, is left.
    EXPECT_NEAR (errorAfter (64) / 0.1, std::exp (-64.0 / 1920.0), 1e-3);
    EXPECT_NEAR (errorAfter (1920) / 0.1, std::exp (-1.0), 1e-3);
    EXPECT_NEAR (errorAfter (9600) / 0.1, std::exp (-5.0), 1e-4);
}

TEST (EngineSync, NotPlayingRunsFree)
{
    Engine e;
    FakePlayHead head;
    head.at (120.0, 10.25, false);
    synced (e, "1/4").prepare();
    e.processor->setPlayHead (&head);
    e.run (std::vector<float> (4800, 0.0f), 480);
    // 0.1 s at 2 Hz is 0.2 of a cycle counted from zero: the tempo still sets the rate, but the
    // position 10.25 is ignored.
    EXPECT_NEAR (EngineInspector::lfoPhase (*e.processor), 4800.0 * 2.0 / kRate, 1e-6);
    EXPECT_EQ (EngineInspector::phaseError (*e.processor), 0.0);
    EXPECT_NEAR (e.processor->currentRateHz.load(), 2.0f, 1e-6f);
}
} // namespace
} // namespace vorlan
