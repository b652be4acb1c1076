/*
 * Runs sines through an engine, changes one setting at a fixed block start and checks that the
 * output neither steps nor splatters into the high band; a last test instead soaks feedback at its
 * limits with noise plus a resonant tone. Each case builds a new Engine, sets its parameters
 * before prepare, then hands the whole signal to run. The callback given to run does the work in
 * mid-signal: before each block it reads what the previous block left in the engine and makes the
 * change when its moment comes. The finished output then goes to one of two click checks, which
 * share the constants for the switch time and length.
 */
#include "product/EngineFixture.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <cmath>

namespace vorlan
{
namespace
{
using namespace vorlan::test;

constexpr double kRate = 48000.0;
constexpr int kBlock = 64;
// Has to be a multiple of kBlock, because the callbacks compare it with block starts: 14400 / 64 =
// 225. Any other value would never match, and the change would silently not happen.
constexpr int kSwitchAt = 14400;
constexpr int kTotal = 38400;
// Ten periods of the 100 Hz test tone, so that a steady stretch contains the tone's steepest point
// many times over.
constexpr int kSteady = 4800;

/** Energy above 8 kHz relative to the whole, in dB, over a Hann window of 4096 samples from begin. */
double highBandDb (const std::vector<float>& signal, int begin)
{
    // The caller must leave 4096 samples after begin, as nothing here checks the range. The latest
    // window in use starts at kTotal - 4096 and ends exactly with the signal.
    constexpr int order = 12, size = 1 << order;
    juce::dsp::FFT fft (order);
    // The transform works in place and needs room for twice its size, although only the first half
    // carries input.
    std::vector<float> data (2 * size, 0.0f);
    for (int i = 0; i < size; ++i)
        data[(size_t)i] = signal[(size_t)(begin + i)] * 0.5f *
                          (1.0f - std::cos (juce::MathConstants<float>::twoPi * (float)i / size));
    fft.performFrequencyOnlyForwardTransform (data.data());
    double high = 0.0, all = 0.0;
    // Bins are 48000 / 4096 = 11.72 Hz apart, so the high band starts at bin 683 (8003.9 Hz). Bin
    // 0 is left out, so an offset does not count as signal.
    for (int k = 1; k < size / 2; ++k)
    {
        const auto energy = (double)data[(size_t)k] * data[(size_t)k];
        all += energy;
        if (k * kRate / size > 8000.0)
            high += energy;
    }
    // The floor keeps the logarithm finite when the high band is empty but the signal is not. A
    // wholly silent window divides by zero and gives plus infinity, which fails the checks instead
    // of passing them.
    return 10.0 * std::log10 (std::max (high, 1e-30) / all);
}

/** A click is a sample-to-sample step beyond what the steady signals before and after explain, or
    energy above 8 kHz within 60 dB of the signal. */
void expectNoClick (const juce::AudioBuffer<float>& out, const char* what)
{
    for (int c = 0; c < 2; ++c)
    {
        const auto o = channel (out, c);
        // The larger of the two steady states counts, since the settings before and after the
        // switch may differ in level. The stretches are 9600 to 14400 and 33600 to 38400, so the
        // second one assumes that the engine has settled by then.
        const auto steady =
            std::max (maxStep (o, kSwitchAt - kSteady, kSwitchAt), maxStep (o, kTotal - kSteady, kTotal));
        EXPECT_LE (maxStep (o, kSwitchAt, kTotal), steady * 1.1f) << what << " channel " << c;
        // This window is centred 1024 samples after the switch, so a fade of 720 samples falls
        // where the Hann weight is high. The next one starts at that centre and covers the
        // settling.
        EXPECT_LT (highBandDb (o, kSwitchAt - 1024), -60.0) << what << " channel " << c;
        EXPECT_LT (highBandDb (o, kSwitchAt + 1024), -60.0) << what << " channel " << c;
    }
}

/** For parameter jumps, where the level may legitimately swell on the way (a comb swept across the
    tone, a resonance building up): no step exceeds 1.1 x what a 100 Hz sine of the local peak level
    makes (peak over one period either side), and the energy above 8 kHz stays 60 dB down or no more
    than 3 dB above that of the steady states. */
void expectNoClickAtLocalLevel (const juce::AudioBuffer<float>& out, const char* what)
{
    // The largest step between neighbouring samples of a sine of amplitude 1, 2 sin(pi f / fs),
    // which is about 0.0131 at 100 Hz. Multiplied by a local peak it gives the step that peak
    // allows.
    const auto sineStep = 2.0f * std::sin (juce::MathConstants<float>::pi * 100.0f / (float)kRate);
    constexpr int period = 480;
    for (int c = 0; c < 2; ++c)
    {
        const auto o = channel (out, c);
        float worst = 0.0f;
        // Stops one period early because the peak search reads up to i + period.
        for (int i = kSwitchAt; i < kTotal - period; ++i)
        {
            float local = 0.0f;
            for (int k = i - period; k <= i + period; ++k)
                local = std::max (local, std::abs (o[(size_t)k]));
            // The order of the arguments matters: in a silent stretch the quotient is 0 / 0, and
            // std::max then returns its first argument, so silence leaves the worst value as it
            // was.
            worst = std::max (worst, std::abs (o[(size_t)i] - o[(size_t)i - 1]) / (local * sineStep));
        }
        EXPECT_LE (worst, 1.1f) << what << " channel " << c;
        // The window before the switch runs from 9400 to 13496, so it ends clear of the change.
        // Steady states at -50 and -55 dB, for example, allow -47 dB.
        const auto allowed =
            std::max ({ -60.0, highBandDb (o, kSwitchAt - 5000) + 3.0, highBandDb (o, kTotal - 4096) + 3.0 });
        EXPECT_LT (highBandDb (o, kSwitchAt - 1024), allowed) << what << " channel " << c;
        EXPECT_LT (highBandDb (o, kSwitchAt + 1024), allowed) << what << " channel " << c;
    }
}

/** The dry gain at mix 30: linear in Phaser, equal power elsewhere. */
float dryShare (float mode) { return mode == 2.0f ? 0.7f : std::cos (0.3f * juce::MathConstants<float>::halfPi); }

// The mix of 30 is the one dryShare computes with, so the two must change together. Depth and
// drift at 0 keep the modulation still, which leaves the switch as the only event in the output.
Engine& switchSettings (Engine& e)
{
    return e.set (ids::depth, 0.0f).set (ids::mix, 30.0f).set (ids::drift, 0.0f).set (ids::feedback, 30.0f);
}

// Finds the block in which the engine takes over the new mode, then checks the timing, the
// reported latency and the last sample before it.
TEST (EngineSwitching, ModesFadeAndAdoptAtABlockBoundary)
{
    struct Case
    {
        const char* what;
        float from, to;
        // True when mode 3 or 4 is on either side: the dry share has to fade out as well, even
        // between those two, whose latency is equal.
        bool fullFade;
        // Samples from the switch to the request being taken back, or -1 for none. It must be a
        // multiple of kBlock and shorter than the 720-sample fade; 320 is five blocks.
        int reverseAfter;
    };
    const Case cases[] = {
        { "Chorus to Flanger", 0, 1, false, -1 },
        { "Flanger to Chorus", 1, 0, false, -1 },
        { "Chorus to Vibrato", 0, 3, true, -1 },
        { "Vibrato to Chorus", 3, 0, true, -1 },
        { "Vibrato to Through-Zero", 3, 4, true, -1 },
        { "Through-Zero to Vibrato", 4, 3, true, -1 },
        { "Flanger to Through-Zero", 1, 4, true, -1 },
        { "Chorus to Phaser", 0, 2, false, -1 },
        { "Phaser to Flanger", 2, 1, false, -1 },
        { "Chorus to Flanger, reversed mid-fade", 0, 1, false, 320 },
        { "Chorus to Vibrato, reversed mid-fade", 0, 3, true, 320 },
    };
    const auto latencyOf = [] (float mode) { return mode == 3.0f || mode == 4.0f ? 384 : 0; };

    for (const auto& c : cases)
    {
        Engine e;
        switchSettings (e).set (ids::mode, c.from).prepare (kBlock);
        const auto input = sine (100.0, kRate, kTotal, 0.5f);
        int adoptAt = -1;
        bool latencyOk = true;
        const auto out = e.run (input, kBlock,
                                [&] (int start)
                                {
                                    const auto mode = EngineInspector::processedMode (*e.processor);
                                    const auto latency = EngineInspector::effectLatency (*e.processor);
                                    // The callback runs before its block, so a mode first seen
                                    // here was adopted by the block before, hence start - kBlock.
                                    if (start > 0 && adoptAt < 0 && mode == (int)c.to)
                                        adoptAt = start - kBlock;
                                    const auto shown = adoptAt < 0 ? c.from : c.to;
                                    // Latency must change in the same block as the mode, neither
                                    // earlier nor later. Start 0 is skipped because no block has
                                    // been processed yet.
                                    latencyOk = latencyOk && (start == 0 || latency == latencyOf (shown));
                                    if (start == kSwitchAt)
                                        e.set (ids::mode, c.to);
                                    if (c.reverseAfter > 0 && start == kSwitchAt + c.reverseAfter)
                                        e.set (ids::mode, c.from);
                                });
        EXPECT_TRUE (latencyOk) << c.what;

        if (c.reverseAfter > 0)
        {
            EXPECT_EQ (adoptAt, -1) << c.what << ": a reversed request is never adopted";
        }
        else
        {
            // The adopting block is the first that starts with the fade at 0 (15 ms = 720 samples).
            EXPECT_GE (adoptAt - kSwitchAt, 720) << c.what;
            // Blocks start at multiples of 64 and 720 is not one, so the range 720 to 784 leaves a
            // single possible answer, 768, the twelfth block after the switch.
            EXPECT_LE (adoptAt - kSwitchAt, 720 + kBlock) << c.what;
            if (c.fullFade)
                EXPECT_EQ (out.getSample (0, adoptAt - 1), 0.0f) << c.what << ": the whole output faded out";
            else
                EXPECT_NEAR (out.getSample (0, adoptAt - 1), input[(size_t)(adoptAt - 1)] * dryShare (c.from), 1e-6f)
                    << c.what << ": only the dry share is left";
        }
        expectNoClick (out, c.what);
    }
}

// Checks both directions: a change that matters to the current mode must go through the fade, and
// one that does not must leave the sound alone.
TEST (EngineSwitching, ChangingVoicesOrStagesFadesOnlyWhereTheyApply)
{
    struct Case
    {
        const char* what;
        float mode;
        const juce::String& id;
        float from, to;
        bool fades;
    };
    const Case cases[] = {
        { "voices in Chorus", 0, ids::voices, 2, 4, true },
        { "voices in Flanger", 1, ids::voices, 2, 4, false },
        { "stages in Chorus", 0, ids::stages, 1, 4, false },
        { "stages in Phaser", 2, ids::stages, 1, 4, true },
    };
    for (const auto& c : cases)
    {
        Engine e;
        switchSettings (e).set (ids::mode, c.mode).set (c.id, c.from).prepare (kBlock);
        float lowestFade = 1.0f;
        const auto out = e.run (sine (100.0, kRate, kTotal, 0.5f), kBlock,
                                [&] (int start)
                                {
                                    // Read from the first block on, so in the cases without a fade
                                    // it has to stay at 1 for the whole run, not just after the
                                    // switch.
                                    lowestFade = std::min (lowestFade, EngineInspector::configFade (*e.processor));
                                    if (start == kSwitchAt)
                                        e.set (c.id, c.to);
                                });
        EXPECT_EQ (lowestFade < 1.0f, c.fades) << c.what;
        expectNoClick (out, c.what);
    }
}

TEST (EngineSwitching, ParameterJumpsDoNotClick)
{
    struct Case
    {
        const char* what;
        float mode;
        const juce::String& id;
        float from, to;
        // The base depth of the case, replaced by from in the rows that switch depth itself.
        float depth;
    };
    // A comb swept at 95 % feedback rings on its own for a second, so the feedback jumps run on a
    // static sweep; everything else at the default depth.
    const Case cases[] = {
        { "rate", 0, ids::rate, 0.01f, 10.0f, 50 },
        { "depth", 0, ids::depth, 0.0f, 100.0f, 0 },
        { "delay", 0, ids::delay, 0.3f, 40.0f, 50 },
        { "spread", 0, ids::spread, 0.0f, 100.0f, 50 },
        { "mix", 0, ids::mix, 0.0f, 100.0f, 50 },
        { "output", 0, ids::output, -24.0f, 24.0f, 50 },
        { "drift", 0, ids::drift, 0.0f, 100.0f, 50 },
        { "flanger feedback", 1, ids::feedback, -95.0f, 95.0f, 0 },
        { "flanger feedback, swept", 1, ids::feedback, -95.0f, 95.0f, 50 },
        { "flanger delay", 1, ids::delay, 0.3f, 40.0f, 50 },
        { "through-zero depth", 4, ids::depth, 0.0f, 100.0f, 0 },
        { "through-zero feedback", 4, ids::feedback, -95.0f, 95.0f, 0 },
        { "phaser centre", 2, ids::centre, 100.0f, 8000.0f, 50 },
        { "phaser depth", 2, ids::depth, 0.0f, 100.0f, 0 },
        { "phaser feedback", 2, ids::feedback, -95.0f, 95.0f, 0 },
        { "phaser mix", 2, ids::mix, 0.0f, 100.0f, 50 },
        { "mono check", 0, ids::monoCheck, 0.0f, 1.0f, 50 },
    };
    for (const auto& c : cases)
    {
        Engine e;
        e.set (ids::drift, 0.0f).set (ids::mode, c.mode).set (ids::mix, 40.0f).set (ids::depth, c.depth);
        // Set after the base values so that it wins where both name the same parameter: the mix
        // case starts at 0, not 40.
        e.set (c.id, c.from).prepare (kBlock);
        // Faded in, so the start does not set a 95 % comb ringing.
        auto l = sine (100.0, kRate, kTotal, 0.25f), r = sine (100.0, kRate, kTotal, 0.25f, 1.0);
        // The ramp lasts 100 ms and is over long before the earliest measured window at sample
        // 9400.
        for (int i = 0; i < 4800; ++i)
        {
            l[(size_t)i] *= (float)i / 4800.0f;
            r[(size_t)i] *= (float)i / 4800.0f;
        }
        const auto out = e.run (l, r, kBlock,
                                [&] (int start)
                                {
                                    if (start == kSwitchAt)
                                        e.set (c.id, c.to);
                                });
        expectNoClickAtLocalLevel (out, c.what);
    }
}

TEST (EngineSwitching, FeedbackAtTheLimitsStaysBounded)
{
    struct Case
    {
        const char* what;
        float mode, feedback, delay;
        // The tone sits on the lowest resonance to build up the most level. With positive feedback
        // that is 48000 / 97 = 494.8 Hz; with negative feedback each pass flips the sign, so half
        // a period fills the loop and the tone drops to 247.4 Hz.
        double resonanceHz;
    };
    // Resonances at multiples of fs / (loop length): the flanger loop is the 96-sample tap plus one,
    // the through-zero loop the 384-sample reference plus one.
    const Case cases[] = {
        { "Flanger +95%", 1, 95, 2, kRate / 97.0 },
        { "Flanger -95%", 1, -95, 2, kRate / 97.0 * 0.5 },
        { "Through-Zero +95%", 4, 95, 12, kRate / 385.0 },
        { "Through-Zero -95%", 4, -95, 12, kRate / 385.0 * 0.5 },
    };
    // The sanitizer build runs a shorter soak.
    const auto seconds = kSanitized ? 8 : 60;
    const auto total = (int)kRate * seconds;
    const auto input = noise (total, 0.5f, 21);

    for (const auto& c : cases)
    {
        const auto resonance = sine (c.resonanceHz, kRate, total, 0.5f);
        std::vector<float> in (input.size());
        for (size_t i = 0; i < in.size(); ++i)
            in[i] = input[i] + resonance[i];
        // Compared by magnitude but returned with its sign, so the limit below takes the absolute
        // value.
        const auto inputPeak =
            *std::max_element (in.begin(), in.end(), [] (float a, float b) { return std::abs (a) < std::abs (b); });

        Engine e;
        // Depth 0 holds the loop length still; a moving tap would drift off the resonance the tone
        // was tuned to.
        e.set (ids::mode, c.mode).set (ids::feedback, c.feedback).set (ids::delay, c.delay).set (ids::depth, 0.0f);
        e.set (ids::mix, 50.0f).set (ids::drift, 0.0f).prepare (512);
        const auto out = e.run (in, 512);
        float peak = 0.0f;
        bool finite = true;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < total; ++i)
            {
                const auto y = out.getSample (ch, i);
                // Needs its own flag, because std::max keeps the old peak when it meets a NaN and
                // the level check alone would pass.
                finite = finite && std::isfinite (y);
                peak = std::max (peak, std::abs (y));
            }
        EXPECT_TRUE (finite) << c.what;
        // A linear loop with a gain of 0.95 could raise a resonant tone up to 1 / (1 - 0.95) = 20
        // times, so this bound asks for a loop that holds its level down.
        EXPECT_LE (peak, 2.2f * std::abs (inputPeak)) << c.what;
    }
}
} // namespace
} // namespace vorlan
