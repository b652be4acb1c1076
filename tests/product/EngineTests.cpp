/*
 * Checks the whole effect from its output, with test signals whose result can be worked out by
 * hand: noise for bit-exact comparisons, impulses and tones for delays and gains. A test sets the
 * parameters on an Engine, calls prepare, runs a signal through it and measures what comes out.
 * Where the audio does not show enough, the tests read the processor's delay line, latency or
 * modulation history instead. Further tests cover repeatable drift, independence from the block
 * size, line lengths and allocation during processing.
 */
#include "product/EngineFixture.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

namespace vorlan
{
namespace
{
using namespace vorlan::test;

constexpr double kRate = 48000.0;

/** Static modulation, no drift: the engine's fixed identities are exact. */
Engine& quiet (Engine& e) { return e.set (ids::drift, 0.0f).set (ids::rate, 0.6f); }

std::vector<float> left (const juce::AudioBuffer<float>& b) { return channel (b, 0); }

TEST (Engine, Identities)
{
    const auto input = noise (9600, 0.5f, 11);

    {
        SCOPED_TRACE ("Chorus and Flanger at mix 0 pass the input bit-exact");
        for (auto mode : { 0.0f, 1.0f })
        {
            Engine e;
            // Feedback at 60 keeps the loop busy, so a bit-exact result also shows that nothing of
            // it reaches the output at mix 0.
            quiet (e).set (ids::mode, mode).set (ids::mix, 0.0f).set (ids::feedback, 60.0f).prepare();
            const auto out = e.run (input, 256);
            for (int c = 0; c < 2; ++c)
                EXPECT_EQ (maxDifference (channel (out, c), input), 0.0f) << mode;
        }
    }
    {
        SCOPED_TRACE ("Through-Zero at mix 0 is the input 384 samples late, bit-exact");
        Engine e;
        quiet (e).set (ids::mode, 4.0f).set (ids::mix, 0.0f).prepare();
        const auto out = e.run (input, 256);
        // 384 samples are 8 ms at 48 kHz. The dry path itself is late in this mode, which is why
        // the latency below has to be the same number.
        EXPECT_EQ (maxDifference (left (out), delayed (input, 384)), 0.0f);
        EXPECT_EQ (EngineInspector::effectLatency (*e.processor), 384);
    }
    {
        SCOPED_TRACE ("Through-Zero at depth 0, feedback 0, mix 50 is silence");
        Engine e;
        quiet (e).set (ids::mode, 4.0f).set (ids::depth, 0.0f).set (ids::mix, 50.0f).prepare();
        const auto out = e.run (input, 256);
        // Silence needs the wet tap to lie exactly on the late dry signal, with equal gain and
        // opposite sign. The limit of 1e-6 of the input is -120 dB.
        EXPECT_LE (rms (left (out)), rms (input) * 1e-6);
    }
    {
        SCOPED_TRACE ("Chorus with one voice, depth 0, mix 100 is a 12 ms delay");
        Engine e;
        quiet (e).set (ids::voices, 1.0f).set (ids::depth, 0.0f).set (ids::mix, 100.0f).prepare();
        const auto out = e.run (impulse (2000, 100), 256);
        const auto o = left (out);
        // The impulse enters at sample 100 and 12 ms x 48 samples per ms is 576, so the peak
        // belongs at 676. The delay is not set here, so the 12 ms come from the parameter's
        // default.
        EXPECT_EQ (peakIndex (o), 676);
        // The tap sits within 1e-3 sample of 576: the neighbours of the peak stay near zero.
        EXPECT_NEAR (o[676], 1.0f, 1e-3f);
        EXPECT_LT (std::abs (o[675]) + std::abs (o[677]), 2e-3f);
    }
}

TEST (Engine, FlangerCombNotchesAndPeaks)
{
    Engine e;
    quiet (e).set (ids::mode, 1.0f).set (ids::depth, 0.0f).set (ids::delay, 2.0f).set (ids::mix, 50.0f).prepare();
    struct Case
    {
        double hz, db, tolerance;
    };
    // With a 2 ms tap the wet signal is half a cycle late at 250, 750 and 1250 Hz and cancels the
    // dry one. At 500 and 1000 Hz it is whole cycles late, so the two gains of 0.7071 add up to
    // 1.414, which is 3.01 dB. At 375 Hz it is three quarters of a cycle late, and the sum has a
    // magnitude of 1, or 0 dB.
    const Case cases[] = { { 250.0, -200.0, 0.0 },  { 750.0, -200.0, 0.0 },   { 1250.0, -200.0, 0.0 },
                           { 500.0, 3.0103, 0.01 }, { 1000.0, 3.0103, 0.01 }, { 375.0, 0.0, 0.01 } };
    for (const auto& c : cases)
    {
        // One engine serves all the tones, so each starts from a reset and is not measured on what
        // the last one left behind.
        e.processor->reset();
        const auto in = sine (c.hz, kRate, 9600, 0.5f);
        const auto out = left (e.run (in, 512));
        const auto db = gainDb (in, out, 4800);
        // The -200 in the table only marks a notch. Its depth is not compared with that number;
        // anything under -60 dB passes, and the tolerance of 0 is not used.
        if (c.db < -100.0)
            EXPECT_LT (db, -60.0) << c.hz;
        else
            EXPECT_NEAR (db, c.db, c.tolerance) << c.hz;
    }
}

TEST (Engine, FlangerFeedbackFollowsTheCombModelAtLowLevel)
{
    // dry + wet z^-t / (1 - fb z^-(t+1)): the loop is one sample longer than the tap.
    const auto t = 96.0; // 2 ms at 48 kHz
    for (auto fb : { 0.5f, -0.5f, 0.9f })
    {
        Engine e;
        quiet (e)
            .set (ids::mode, 1.0f)
            .set (ids::depth, 0.0f)
            .set (ids::delay, 2.0f)
            .set (ids::mix, 50.0f)
            .set (ids::feedback, fb * 100.0f)
            .prepare();
        for (auto hz : { 200.0, 260.0, 500.0, 730.0, 1111.0 })
        {
            e.processor->reset();
            // At -40 dBFS the limiter in the loop is all but transparent.
            const auto in = sine (hz, kRate, 24000, 0.01f);
            const auto out = left (e.run (in, 512));
            const auto w = juce::MathConstants<double>::twoPi * hz / kRate;
            // z1 is the delay of one sample at this frequency as a complex number, so z1 to the
            // power t is the tap and t + 1 the loop.
            const std::complex<double> z1 = std::polar (1.0, -w);
            // At mix 50 the dry and the wet gain are both cos (pi / 4) = 0.7071, so one g serves
            // both terms.
            const auto g = std::cos (juce::MathConstants<double>::halfPi * 0.5);
            const auto h = g + g * std::pow (z1, t) / (1.0 - (double)fb * std::pow (z1, t + 1.0));
            const auto modelDb = 20.0 * std::log10 (std::abs (h));
            // High peaks get the wider tolerance because the level there hangs on a small
            // difference: on a resonance at feedback 0.9 the divisor is 0.1, and a loop gain only
            // 0.001 higher already adds about 0.09 dB.
            EXPECT_NEAR (gainDb (in, out, 12000), modelDb, modelDb > 10.0 ? 0.3 : 0.1) << fb << " " << hz;
        }
    }
}

struct SweepCase
{
    const char* what;
    float mode, voices, delay, depth;
    double lowMs, highMs;
};

TEST (Engine, SweepRangesMeasuredFromTheOutput)
{
    // The columns are mode, voices, delay, depth and the expected lowest and highest delay. The
    // flanger at half depth goes halfway from 12 down to 0.1 ms: 12 - 0.5 x 11.9 = 6.05. The
    // vibrato swings around 8 ms whatever the delay parameter says, here 12.
    const SweepCase cases[] = {
        { "Flanger sweeps from the delay down to 0.1 ms", 1, 1, 12, 100, 0.1, 12.0 },
        { "Flanger at half depth", 1, 1, 12, 50, 6.05, 12.0 },
        { "Vibrato 8 +- 3 ms at full depth", 3, 1, 12, 100, 5.0, 11.0 },
        { "Vibrato 8 +- 1.5 ms at half depth", 3, 1, 12, 50, 6.5, 9.5 },
        { "Chorus from the delay to delay + 6 ms", 0, 1, 10, 100, 10.0, 16.0 },
    };
    for (const auto& c : cases)
    {
        Engine e;
        quiet (e)
            .set (ids::mode, c.mode)
            .set (ids::voices, c.voices)
            .set (ids::delay, c.delay)
            .set (ids::depth, c.depth)
            .set (ids::mix, 100.0f)
            .set (ids::rate, 1.0f)
            .prepare();
        // The delay is read from the phase of a steady tone. One period of 50 Hz is 20 ms, longer
        // than the longest delay in the table (16 ms), so a phase stands for one delay only. Two
        // seconds hold two full sweeps at 1 Hz, enough to reach both ends.
        const auto pilot = sine (50.0, kRate, (int)kRate * 2);
        const auto delays = pilotDelayMs (left (e.run (pilot, 512)), 50.0, kRate, 48, 4800);
        const auto [low, high] = std::minmax_element (delays.begin(), delays.end());
        EXPECT_NEAR (*low, c.lowMs, 0.02) << c.what;
        EXPECT_NEAR (*high, c.highMs, 0.02) << c.what;
    }
}

TEST (Engine, SpreadPutsTheChannelsApart)
{
    {
        SCOPED_TRACE ("Flanger at spread 100: the channels sweep in opposite phase");
        Engine e;
        quiet (e).set (ids::mode, 1.0f).set (ids::depth, 100.0f).set (ids::mix, 100.0f).set (ids::spread, 100.0f);
        e.set (ids::rate, 1.0f).prepare();
        const auto out = e.run (sine (50.0, kRate, (int)kRate * 2), 512);
        const auto l = pilotDelayMs (channel (out, 0), 50.0, kRate, 48, 4800);
        const auto r = pilotDelayMs (channel (out, 1), 50.0, kRate, 48, 4800);
        const auto lHigh = std::max_element (l.begin(), l.end()) - l.begin();
        const auto rLow = std::min_element (r.begin(), r.end()) - r.begin();
        EXPECT_NEAR ((double)lHigh, (double)rLow, 2.0) << "the right channel is lowest where the left is highest";
        // In opposite phase the left is at the top, 12 ms, when the right is at the bottom, 0.1
        // ms, which adds up to 12.1.
        EXPECT_NEAR (l[(size_t)lHigh] + r[(size_t)rLow], 12.1, 0.02);
    }
    {
        SCOPED_TRACE ("Chorus with 2 voices at spread 100: the right channel is a quarter cycle on");
        Engine e;
        quiet (e).set (ids::voices, 2.0f).set (ids::depth, 100.0f).set (ids::delay, 10.0f).set (ids::spread, 100.0f);
        e.prepare();
        // Empties the history first, so that the count below covers just the frames of the
        // following run.
        e.processor->modulationHistory.pull ([] (const auto&) {});
        e.run (std::vector<float> (24000, 0.0f), 512);
        int frames = 0;
        e.processor->modulationHistory.pull (
            [&] (const ModulationHistory::Frame& f)
            {
                // ms = 10 + 6 x (0.5 + 0.5 sin): recover the sine of each voice.
                const auto s = [&] (int c, int v) { return (f.value[c][v] - 10.0f) / 3.0f - 1.0f; };
                // A delay of 16 ms gives a sine of 1, 13 ms gives 0 and 10 ms gives -1. The two
                // voices of a channel are half a cycle apart, so their sines cancel.
                EXPECT_NEAR (s (0, 0) + s (0, 1), 0.0f, 1e-4f);
                // A quarter cycle between the channels makes one the sine and the other the
                // cosine, whose squares add up to 1 at any moment of the sweep.
                EXPECT_NEAR (s (0, 0) * s (0, 0) + s (1, 0) * s (1, 0), 1.0f, 1e-3f);
                ++frames;
            });
        // 24000 samples in 120 frames is one frame for every 200 samples, independent of the block
        // of 512.
        EXPECT_EQ (frames, 120);
    }
    {
        SCOPED_TRACE ("Spread 0 and drift 0: left equals right");
        Engine e;
        quiet (e).set (ids::spread, 0.0f).set (ids::voices, 3.0f).prepare();
        const auto out = e.run (noise (9600, 0.5f, 4), 512);
        EXPECT_EQ (maxDifference (channel (out, 0), channel (out, 1)), 0.0f);
    }
}

TEST (Engine, DriftIsRepeatableAndBounded)
{
    const auto input = noise (48000, 0.5f, 5);
    Engine a, b;
    // With depth 0 the drift is the only thing that moves the tap, so any difference in the
    // outputs comes from it.
    for (auto* e : { &a, &b })
        e->set (ids::drift, 100.0f).set (ids::depth, 0.0f).set (ids::voices, 1.0f).prepare();
    const auto outA = a.run (input, 512);
    // Blocks of 333 and 512 samples have to give the same drift, so it must start from the same
    // state in both engines and advance by samples, not by blocks.
    const auto outB = b.run (input, 333);
    for (int c = 0; c < 2; ++c)
        EXPECT_EQ (maxDifference (channel (outA, c), channel (outB, c)), 0.0f);
    EXPECT_GT (maxDifference (channel (outA, 0), channel (outA, 1)), 0.0f) << "the channels drift apart";

    // The delay in the frames deviates from 12 ms by at most 12 %, and visibly so.
    Engine e;
    e.set (ids::drift, 100.0f).set (ids::depth, 0.0f).set (ids::voices, 1.0f).prepare();
    e.run (std::vector<float> ((size_t)kRate * 20, 0.0f), 4096);
    // Both start at the undrifted 12 ms. If no frame arrived they would stay equal, and the last
    // check, which asks for a span of more than 0.6 ms, would fail.
    float low = 12.0f, high = 12.0f;
    e.processor->modulationHistory.pull (
        [&] (const ModulationHistory::Frame& f)
        {
            for (int c = 0; c < 2; ++c)
            {
                low = std::min (low, f.value[c][0]);
                high = std::max (high, f.value[c][0]);
            }
        });
    EXPECT_GE (low, 12.0f * 0.88f - 1e-4f);
    EXPECT_LE (high, 12.0f * 1.12f + 1e-4f);
    EXPECT_GT (high - low, 12.0f * 0.05f);
}

TEST (Engine, BlockSizeDoesNotChangeTheOutput)
{
    const auto input = noise (12000, 0.5f, 9);
    for (auto mode : { 0.0f, 1.0f, 2.0f, 3.0f, 4.0f })
    {
        std::vector<std::vector<float>> outs;
        for (auto block : { 1, 64, 512, 4096 })
        {
            Engine e;
            e.set (ids::mode, mode).set (ids::feedback, 50.0f).set (ids::drift, 40.0f).set (ids::voices, 3.0f);
            // The phaser refreshes its coefficients on block-relative samples, so only a static sweep
            // (no depth, no drift) is the same whatever the blocks.
            if (mode == 2.0f)
                e.set (ids::depth, 0.0f).set (ids::drift, 0.0f);
            // The maximum block is the same in all cases, so the runs differ only in how the input
            // is cut up. The run with blocks of one sample is the reference for the others.
            e.prepare (4096);
            outs.push_back (channel (e.run (input, block), 1));
        }
        for (size_t k = 1; k < outs.size(); ++k)
            EXPECT_EQ (maxDifference (outs[0], outs[k]), 0.0f) << "mode " << mode << " block case " << k;
    }
}

TEST (Engine, MonoCheckAndOutputGain)
{
    Engine e;
    quiet (e).set (ids::mix, 0.0f).prepare();
    const auto l = sine (300.0, kRate, 9600, 0.5f);
    const auto r = sine (700.0, kRate, 9600, 0.5f);
    const auto out = e.run (l, r, 480,
                            [&] (int start)
                            {
                                // Turned on at the start of the sixth block, so the change happens
                                // in running audio. Sample 2399 is the last one before it, where
                                // the two different tones must still differ.
                                if (start == 2400)
                                    e.set (ids::monoCheck, 1.0f);
                            });
    const auto side = [&] (int i) { return std::abs (out.getSample (0, i) - out.getSample (1, i)); };
    EXPECT_GT (side (2399), 0.0f);
    // The switch may fade but has to finish: the channels must agree to 1e-3 from 1440 samples (30
    // ms) after it, and to 1e-6 from 4800 samples (100 ms) after it.
    float after30ms = 0.0f, after60ms = 0.0f;
    for (int i = 2400 + 1440; i < 9600; ++i)
        after30ms = std::max (after30ms, side (i));
    for (int i = 2400 + 4800; i < 9600; ++i)
        after60ms = std::max (after60ms, side (i));
    EXPECT_LT (after30ms, 1e-3f);
    EXPECT_LT (after60ms, 1e-6f);

    for (auto db : { -24.0f, -6.0f, 0.0f, 9.5f, 24.0f })
    {
        Engine g;
        quiet (g).set (ids::mix, 0.0f).set (ids::output, db).prepare();
        const auto in = sine (440.0, kRate, 2000, 0.01f);
        const auto o = left (g.run (in, 500));
        // The tolerance grows with the input sample, plus 1e-9 for the zero crossings. The factor
        // 16 covers the largest gain, 24 dB or 15.85 times, where the tone of 0.01 comes out at a
        // peak of about 0.16.
        for (size_t i = 0; i < in.size(); ++i)
            ASSERT_NEAR (o[i], in[i] * std::pow (10.0f, db / 20.0f), 1e-5f * std::abs (in[i]) * 16.0f + 1e-9f) << db;
    }
}

TEST (Engine, LinesHoldTheLongestTap)
{
    // The longest chorus tap: (40 ms + 6 ms of depth) x 1.12 of drift.
    for (auto rate : { 22050.0, 42000.0, 42600.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 })
    {
        Engine e (rate);
        e.prepare();
        const auto& line = EngineInspector::line (*e.processor, 0);
        // At 48 kHz the longest tap is 0.05152 x 48000 = 2472.96, rounded up to 2473 samples. With
        // the 4 samples kept free the line needs at least 2477, and the next power of two is 4096.
        EXPECT_GE (line.size - 4, (int)std::ceil (0.05152 * rate)) << rate;
        // A number and the number below it share no bit only if it is a power of two; zero is
        // already ruled out by the check above.
        EXPECT_EQ (line.size & (line.size - 1), 0) << rate;
    }

    // Measured: at 42 kHz a chorus tap of 51.5 ms comes out at its place.
    Engine e (42000.0);
    e.set (ids::mode, 0.0f).set (ids::voices, 1.0f).set (ids::depth, 100.0f).set (ids::delay, 40.0f);
    e.set (ids::mix, 100.0f).set (ids::drift, 0.0f).prepare();
    const auto& line = EngineInspector::line (*e.processor, 0);
    EXPECT_GE ((float)(line.size - 4), 51.52f * 42.0f);
}

TEST (Engine, NoAllocationWhileProcessing)
{
    Engine e;
    e.set (ids::drift, 50.0f).set (ids::feedback, 40.0f).prepare (512);
    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    const auto input = noise (512, 0.5f, 2);

    const auto countFor = [&] (float mode)
    {
        // The parameters are set before the counter exists, so the count covers the blocks but not
        // the parameter changes. The first block after each change still has to take up the new
        // mode without allocating.
        e.set (ids::mode, mode)
            .set (ids::voices, 4.0f)
            .set (ids::stages, 4.0f)
            .set (ids::sync, mode == 2.0f ? 1.0f : 0.0f);
        AllocationCounter counter;
        for (int b = 0; b < 40; ++b)
        {
            // processBlock works in place, so the input has to be copied in again for every block.
            // The buffer already has its full size, and the copy allocates nothing.
            for (int c = 0; c < 2; ++c)
                block.copyFrom (c, 0, input.data(), 512);
            e.processor->processBlock (block, midi);
        }
        return counter.count();
    };
    // The same engine goes through the modes in turn and ends on the first again, so returning to
    // a mode used before is covered too.
    for (auto mode : { 0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 0.0f })
        EXPECT_EQ (countFor (mode), 0) << mode;
}
} // namespace
} // namespace vorlan
