/*
 * Measures the phaser from outside, with impulse, sine and noise runs, and from inside, through
 * the history frames and the stages' coefficients. Several tests start from staticPhaser, which
 * turns off sweep, drift and feedback, then switch back on what they examine and call prepare
 * last. Response turns an impulse run into a magnitude spectrum for the notch and all-pass checks,
 * while sweptFrequencies drains the history after a run for the sweep check. Other tests compare
 * the output with a formula, with the input or with a second engine's run.
 */
#include "product/EngineFixture.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

namespace vorlan
{
namespace
{
using namespace vorlan::test;

constexpr double kRate = 48000.0;
constexpr float kPhaser = 2.0f;

/** The "stages" index of a stage count. */
float stagesIndex (int count)
{
    switch (count)
    {
    case 2:
        return 0.0f;
    case 4:
        return 1.0f;
    case 6:
        return 2.0f;
    case 8:
        return 3.0f;
    default:
        return 4.0f;
    }
}

/** A static phaser: no sweep, no drift, no feedback. */
Engine& staticPhaser (Engine& e, int stages, float mix, float centreHz = 1000.0f)
{
    return e.set (ids::mode, kPhaser)
        .set (ids::stages, stagesIndex (stages))
        .set (ids::depth, 0.0f)
        .set (ids::drift, 0.0f)
        .set (ids::feedback, 0.0f)
        .set (ids::mix, mix)
        .set (ids::centre, centreHz);
}

/** Magnitude response of the left channel, from an FFT of its zero-padded impulse response. */
struct Response
{
    // 131072 points at 48 kHz put the bins about 0.366 Hz apart, so a notch at 1000 Hz falls near
    // bin 2731.
    static constexpr int order = 17, size = 1 << order;
    std::vector<float> magnitude;

    // The engine must already be prepared. The 8192 samples taken have to hold practically the
    // whole response, since the rest of the transform's input is zeros.
    explicit Response (Engine& e)
    {
        const auto out = channel (e.run (impulse (8192, 0), 512), 0);
        // JUCE's frequency-only transform works in place and needs room for twice the FFT size.
        std::vector<float> data (2 * size, 0.0f);
        std::copy (out.begin(), out.end(), data.begin());
        juce::dsp::FFT (order).performFrequencyOnlyForwardTransform (data.data());
        magnitude.assign (data.begin(), data.begin() + size / 2);
    }

    static double hzOf (int bin) { return bin * kRate / size; }

    /** Frequencies of the notches: local minima over +-8 bins that lie below -30 dB. */
    std::vector<double> notches() const
    {
        std::vector<double> found;
        for (int k = 8; k < size / 2 - 8; ++k)
        {
            if (magnitude[(size_t)k] > 0.03f)
                continue;
            bool lowest = true;
            // The comparison is strict, so if two neighbouring bins tie for the lowest, neither
            // counts as a notch.
            for (int d = -8; d <= 8 && lowest; ++d)
                lowest = d == 0 || magnitude[(size_t)(k + d)] > magnitude[(size_t)k];
            if (lowest)
                found.push_back (hzOf (k));
        }
        return found;
    }

    float largest() const { return *std::max_element (magnitude.begin() + 1, magnitude.end()); }
    float smallest() const { return *std::min_element (magnitude.begin() + 1, magnitude.end()); }
};

TEST (Phaser, NotchesOfTheStaticCascadeAtEachStageCount)
{
    struct Case
    {
        int stages;
        std::vector<double> notchesHz;
    };
    // A notch appears where the cascade turns the phase by an odd multiple of 180 degrees and so
    // cancels the equal dry share, which gives one notch for each two stages. With 4 stages the
    // first needs about 45 degrees from each: tan (22.5 degrees) x 1000 Hz is 414 Hz, close to the
    // 413 expected.
    const Case cases[] = {
        { 2, { 1000 } },
        { 4, { 413, 2405 } },
        { 6, { 266, 1000, 3697 } },
        { 8, { 196, 664, 1505, 4941 } },
        { 12, { 127, 403, 760, 1316, 2468, 7304 } },
    };
    for (const auto& c : cases)
    {
        Engine e;
        staticPhaser (e, c.stages, 50.0f).prepare();
        const Response response (e);
        const auto found = response.notches();
        ASSERT_EQ (found.size(), c.notchesHz.size()) << c.stages << " stages";
        for (size_t k = 0; k < found.size(); ++k)
            EXPECT_NEAR (found[k], c.notchesHz[k], c.notchesHz[k] * 0.01) << c.stages << " stages, notch " << k;
        EXPECT_LE (response.largest(), 1.0f + 1e-5f) << c.stages << " stages: no gain anywhere";

        // Fully wet the cascade is an all-pass: flat magnitude.
        Engine wet;
        staticPhaser (wet, c.stages, 100.0f).prepare();
        const Response allpass (wet);
        EXPECT_NEAR (allpass.largest(), 1.0f, 1e-4f) << c.stages << " stages";
        EXPECT_NEAR (allpass.smallest(), 1.0f, 1e-4f) << c.stages << " stages";
    }
}

TEST (Phaser, MixZeroPassesTheInputBitExact)
{
    Engine e;
    // The later calls replace staticPhaser's zeros, so a deep sweep and strong feedback are set
    // and must still not reach the output at mix 0.
    staticPhaser (e, 12, 0.0f).set (ids::depth, 100.0f).set (ids::feedback, 80.0f).prepare();
    const auto input = noise (9600, 0.5f, 3);
    const auto out = e.run (input, 256);
    for (int c = 0; c < 2; ++c)
        EXPECT_EQ (maxDifference (channel (out, c), input), 0.0f);
}

TEST (Phaser, FeedbackFollowsTheLoopModelAtLowLevel)
{
    // One TPT all-pass stage is A(z) = (a + z^-1) / (1 + a z^-1) with a = (g - 1) / (g + 1), g = tan(pi f / fs).
    // The limited cascade output returns one sample later: H = A^N / (1 - fb z^-1 A^N); mix 50 is linear.
    constexpr int stages = 4;
    const auto model = [] (double hz, double fb)
    {
        const std::complex<double> z1 = std::polar (1.0, -juce::MathConstants<double>::twoPi * hz / kRate);
        std::complex<double> cascade = 1.0;
        for (int j = 0; j < stages; ++j)
        {
            // The four cutoffs sit -0.18, -0.06, 0.06 and 0.18 octave from 1000 Hz: about 883,
            // 959, 1042 and 1133 Hz.
            const auto cutoff = 1000.0 * std::exp2 (0.12 * (j - (stages - 1) * 0.5));
            const auto g = std::tan (juce::MathConstants<double>::pi * cutoff / kRate);
            const auto a = (g - 1.0) / (g + 1.0);
            cascade *= (a + z1) / (1.0 + a * z1);
        }
        const auto h = cascade / (1.0 - fb * z1 * cascade);
        return 20.0 * std::log10 (std::abs (0.5 + 0.5 * h));
    };

    for (auto fb : { 0.5f, -0.5f, -0.95f })
    {
        Engine e;
        staticPhaser (e, stages, 50.0f).set (ids::feedback, fb * 100.0f).prepare();
        for (auto hz : { 150.0, 413.0, 1000.0, 2405.0, 6000.0 })
        {
            // Clears what still rings from the previous frequency, which at 95 % feedback could
            // otherwise run into this measurement.
            e.processor->reset();
            // At -60 dBFS the limiter in the loop is all but transparent, even on a 95 % resonance.
            const auto in = sine (hz, kRate, 24000, 0.001f);
            const auto out = channel (e.run (in, 512), 0);
            EXPECT_NEAR (gainDb (in, out, 12000), model (hz, fb), 0.1) << fb << " " << hz;
        }
    }
}

/** The swept frequency of every history frame, by channel. */
std::vector<float> sweptFrequencies (Engine& e, int channelIndex)
{
    std::vector<float> found;
    // Pulling empties the history, so a second call for the other channel would find nothing until
    // more audio has run.
    e.processor->modulationHistory.pull (
        [&] (const ModulationHistory::Frame& f)
        {
            if (f.mode == 2)
                found.push_back (f.value[channelIndex][0]);
        });
    return found;
}

TEST (Phaser, SweepsThreeOctavesEitherSideAndStaysInRange)
{
    struct Case
    {
        const char* what;
        double rate;
        float centre, depth;
        float lowest, highest;
    };
    // Full depth multiplies and divides the centre by 8 unless a limit comes first: 8000 x 8 =
    // 64000 Hz is held to 0.45 x 44100 = 19845 Hz, and 100 / 8 = 12.5 Hz to 20 Hz.
    const Case cases[] = {
        { "1 kHz at full depth: 125 Hz to 8 kHz", 48000.0, 1000.0f, 100.0f, 125.0f, 8000.0f },
        { "1 kHz at half depth: +-1.5 octaves", 48000.0, 1000.0f, 50.0f, 353.553f, 2828.43f },
        { "8 kHz at 44.1 kHz clamps at 0.45 fs", 44100.0, 8000.0f, 100.0f, 1000.0f, 19845.0f },
        { "100 Hz at full depth clamps at 20 Hz", 48000.0, 100.0f, 100.0f, 20.0f, 800.0f },
    };
    for (const auto& c : cases)
    {
        Engine e (c.rate);
        staticPhaser (e, 12, 50.0f, c.centre).set (ids::depth, c.depth).set (ids::rate, 1.0f).prepare();
        // Two seconds at 1 Hz make two whole sweeps, and their 480 or so frames fit the FIFO
        // without drops.
        const auto out = e.run (noise ((int)c.rate * 2, 0.5f, 8), 512);
        EXPECT_TRUE (std::isfinite (maxStep (channel (out, 0)))) << c.what;

        const auto swept = sweptFrequencies (e, 0);
        ASSERT_FALSE (swept.empty()) << c.what;
        const auto [low, high] = std::minmax_element (swept.begin(), swept.end());
        EXPECT_NEAR (*low, c.lowest, c.lowest * 1e-3f) << c.what;
        EXPECT_NEAR (*high, c.highest, c.highest * 1e-3f) << c.what;
        // A clamp yields the limit itself, so the end that is held can be compared exactly.
        if (c.highest == 19845.0f)
        {
            EXPECT_EQ (*high, 19845.0f) << c.what;
        }
        if (c.lowest == 20.0f)
        {
            EXPECT_EQ (*low, 20.0f) << c.what;
        }

        // The stages sit 0.12 octave apart around the swept frequency, the top one below 0.49 fs.
        for (int j = 1; j < 12; ++j)
        {
            // These are the coefficients left at the end of the run. The ratio of 2^0.12, about
            // 1.087, holds while the top stage is below its own limit, which would squeeze the
            // spacing.
            const auto& lower = EngineInspector::stage (*e.processor, 0, j - 1);
            const auto& upper = EngineInspector::stage (*e.processor, 0, j);
            EXPECT_NEAR (upper.cutoff / lower.cutoff, std::exp2 (0.12f), 1e-5f) << c.what;
            EXPECT_TRUE (std::isfinite (upper.G) && upper.G > 0.0f && upper.G < 1.0f) << c.what;
        }
    }
}

TEST (Phaser, CoefficientsRefreshOnEveryEighthSampleOfTheBlock)
{
    // With empty stages, the answer to an impulse at sample k is the product of (2 G - 1) over the
    // stages in force at k: equal answers mean equal coefficients. A fast, deep sweep makes every
    // refresh visible.
    const auto answerAt = [] (int k, int blockSize)
    {
        // A new engine for each k means that the stages hold nothing when the impulse arrives and
        // that the sweep starts alike each time; at mix 100 the sample read back is the wet signal
        // alone.
        Engine e;
        staticPhaser (e, 2, 100.0f).set (ids::depth, 100.0f).set (ids::rate, 10.0f).prepare (blockSize);
        return channel (e.run (impulse (2 * blockSize, k), blockSize), 0)[(size_t)k];
    };

    struct Case
    {
        int blockSize;
        std::vector<int> refreshes;
    };
    // The count of eight restarts with each block: the first block of 17 refreshes at 0, 8 and 16,
    // and the next at 17, 25 and 33, although 17 comes one sample after 16.
    const Case cases[] = {
        { 5, { 0, 5 } },
        { 17, { 0, 8, 16, 17, 25, 33 } },
    };
    for (const auto& c : cases)
    {
        std::vector<float> answers;
        for (int k = 0; k < 2 * c.blockSize; ++k)
            answers.push_back (answerAt (k, c.blockSize));
        for (int k = 1; k < 2 * c.blockSize; ++k)
        {
            const auto refreshed = std::find (c.refreshes.begin(), c.refreshes.end(), k) != c.refreshes.end();
            if (refreshed)
                EXPECT_NE (answers[(size_t)k], answers[(size_t)k - 1]) << "block " << c.blockSize << ", sample " << k;
            else
                EXPECT_EQ (answers[(size_t)k], answers[(size_t)k - 1]) << "block " << c.blockSize << ", sample " << k;
        }
    }
}

TEST (Phaser, FullFeedbackOnFullScaleNoiseStaysFiniteAndBounded)
{
    // The sanitizer build runs a shorter soak.
    const auto seconds = kSanitized ? 8 : 60;
    const auto total = (int)kRate * seconds;
    const auto input = noise (total, 1.0f, 31);

    for (auto feedback : { 95.0f, -95.0f })
    {
        Engine e;
        e.set (ids::mode, kPhaser).set (ids::stages, stagesIndex (12)).set (ids::feedback, feedback);
        e.set (ids::depth, 100.0f).set (ids::rate, 0.3f).set (ids::centre, 400.0f).set (ids::mix, 50.0f);
        e.set (ids::drift, 100.0f).prepare (512);
        const auto out = e.run (input, 512);
        float peak = 0.0f;
        bool finite = true;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < total; ++i)
            {
                const auto y = out.getSample (c, i);
                // Finiteness needs its own flag: std::max (peak, NaN) returns peak, so a NaN would
                // leave the peak untouched.
                finite = finite && std::isfinite (y);
                peak = std::max (peak, std::abs (y));
            }
        EXPECT_TRUE (finite) << feedback;
        EXPECT_LE (peak, 2.5f) << feedback << ": about twice the input peak at most";
    }
}

TEST (Phaser, AStageChangeClearsTheCascadeBehindTheFade)
{
    // A ringing cascade (95 % feedback at a low centre) after the input has stopped: the wet signal
    // fades out, and once the new stage count is adopted the stages and the feedback start from zero,
    // so the output is silence.
    constexpr int stopAt = 7200, switchAt = 9600, total = 24000;
    Engine e;
    e.set (ids::mode, kPhaser).set (ids::stages, stagesIndex (4)).set (ids::feedback, 95.0f);
    e.set (ids::centre, 100.0f).set (ids::depth, 0.0f).set (ids::drift, 0.0f).set (ids::mix, 50.0f).prepare (64);
    auto input = noise (stopAt, 0.5f, 12);
    input.resize (total, 0.0f);
    int adoptedAt = -1;
    const auto out = e.run (input, 64,
                            [&] (int start)
                            {
                                if (start == switchAt)
                                    e.set (ids::stages, stagesIndex (12));
                                // The callback runs before a block, so a stage count first seen
                                // here was adopted in the block before, hence start - 64. The
                                // value stays -1 if 12 stages are never seen, which the assertion
                                // below catches.
                                if (adoptedAt < 0 && EngineInspector::processedStages (*e.processor) == 12)
                                    adoptedAt = start - 64;
                            });
    const auto o = channel (out, 0);
    // 15 ms are 720 samples. The fade ends at 10320 and blocks start at multiples of 64, so 10368
    // is the one block start inside the two limits.
    ASSERT_GE (adoptedAt, switchAt + 720) << "adopted only once the 15 ms fade is down";
    EXPECT_LE (adoptedAt, switchAt + 720 + 64);
    EXPECT_GT (rms (o, switchAt - 480, switchAt), 1e-3) << "the cascade rings after the input stops";
    EXPECT_LE (maxStep (o, switchAt, adoptedAt), maxStep (o, switchAt - 480, switchAt) * 1.1f) << "faded, not cut";
    // With the input stopped the dry share is zero too, so a zero here means the wet signal had
    // faded out completely before the stages were cleared.
    EXPECT_EQ (o[(size_t)adoptedAt - 1], 0.0f);
    EXPECT_EQ (rms (o, adoptedAt, total), 0.0);
}

TEST (Phaser, StagesMoveNothingInTheOtherModes)
{
    for (auto mode : { 0.0f, 1.0f, 3.0f, 4.0f })
    {
        const auto input = noise (9600, 0.5f, 2);
        std::vector<float> outs[2];
        // Run 0 keeps its stages and run 1 changes them at the start of block 16; a difference of
        // exactly 0 shows that the change left no trace, not even a fade.
        for (int k = 0; k < 2; ++k)
        {
            Engine e;
            e.set (ids::mode, mode).set (ids::drift, 0.0f).set (ids::feedback, 50.0f).prepare (256);
            outs[k] = channel (e.run (input, 256,
                                      [&] (int start)
                                      {
                                          if (k == 1 && start == 4096)
                                              e.set (ids::stages, stagesIndex (12));
                                      }),
                               1);
        }
        EXPECT_EQ (maxDifference (outs[0], outs[1]), 0.0f) << mode;
    }
}
} // namespace
} // namespace vorlan
