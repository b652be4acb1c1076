/*
 * Feeds an engine with signals of known spectrum and compares its bins, display points and fade
 * with computed values. push() only stores samples in a ring of 4096. advance() then does the work
 * of a frame: after a hop of 512 new samples it transforms the ring and averages the power, it
 * moves the points, and it returns whether there is something to repaint. Without input the trace
 * turns stale, fades out and later restarts from nothing. An engine needs setPoints() before
 * advance() does anything.
 */
#include "gui/meters/SpectrumEngine.h"
#include "support/AllocationCounter.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

namespace tovan
{
namespace
{
constexpr float kRate = 48000.0f;
// 48000 / 4096 = 11.72 Hz. Tones at whole multiples of it fall on a bin centre, which makes their
// level and place exact.
constexpr float kBinHz = kRate / SpectrumEngine::fftSize;
// At 48 kHz this is 800 samples, the block size most tests feed per frame.
constexpr float kFrame = 1.0f / 60.0f;
/** Averaging, ballistics and smoothing of the medium speed, no tilt. */
constexpr SpectrumEngine::Feel kFlat { 50.0f, 20.0f, 300.0f, 0.0f, 1.0f / 12.0f };
/** No averaging memory to speak of and points that jump to their target. */
constexpr SpectrumEngine::Feel kInstant { 1.0f, 0.1f, 0.1f, 0.0f, 1.0f / 12.0f };

// The lower limit turns a power of 0 into -140 dB instead of minus infinity, so the comparisons
// stay finite.
float db (float power) { return 10.0f * std::log10 (std::max (power, 1.0e-14f)); }

/** An engine with the display points of an 800 px view over 20 Hz .. 20 kHz. */
struct Engine : SpectrumEngine
{
    // Sets the points at once, since an engine without them ignores its input.
    Engine() { setPoints (400, 20.0f, 20000.0f); }

    // One whole frame: store, then advance. An empty signal makes it a frame without input. The
    // result is that of advance().
    bool feed (const std::vector<float>& signal, const Feel& feel = kFlat, float dt = kFrame)
    {
        push (signal.data(), static_cast<int> (signal.size()));
        return advance (dt, kRate, feel);
    }

    /** Frames with blocks of `block` samples of a steady sine until `seconds` have passed. */
    void settle (double hz, float seconds, const Feel& feel = kFlat, int block = 800)
    {
        const auto frames = static_cast<int> (seconds / kFrame);
        // The sine is made in one piece and cut into blocks, so its phase runs on across the block
        // borders and no clicks widen the spectrum.
        const auto signal = test::sine (hz, kRate, block * frames);
        for (int f = 0; f < frames; ++f)
        {
            push (signal.data() + f * block, block);
            advance (kFrame, kRate, feel);
        }
    }

    float centreHz (size_t i) const
    {
        // The points divide the axis evenly in the logarithm, and half a step leads to the middle
        // of a point. Of 400 points, number 226 is at 20 * 1000^(226.5/400), about 999.5 Hz.
        return lowHz * std::pow (highHz / lowHz, (static_cast<float> (i) + 0.5f) / static_cast<float> (points.size()));
    }
};

TEST (SpectrumEngine, StartsWaitingWithItsWindowGain)
{
    const SpectrumEngine engine;
    EXPECT_TRUE (engine.stale);
    EXPECT_EQ (engine.fade, 0.0f);
    EXPECT_FALSE (engine.hasSpectrum);
    // A full-scale sine on a bin centre has a magnitude of half the window's sum. Twice the
    // inverse of that sum brings it to 1, which is 0 dB.
    EXPECT_NEAR (engine.windowGain, 2.0f / std::accumulate (engine.window.begin(), engine.window.end(), 0.0f), 1e-9f);
    EXPECT_NEAR (engine.window[2048], 1.0f, 1e-4f) << "Blackman-Harris, not normalised";
    // Before the first transform a peak search finds nothing and answers with 0 Hz at the floor.
    EXPECT_EQ (engine.refinePeak (100.0f, 200.0f, kRate, false), std::make_pair (0.0f, SpectrumEngine::floorDb));
}

TEST (SpectrumEngine, SineAtABinCentreReadsZeroDecibels)
{
    for (const float bin : { 10.0f, 100.0f, 1000.0f })
    {
        Engine engine;
        engine.settle (bin * kBinHz, 1.0f);
        EXPECT_NEAR (db (engine.power[static_cast<size_t> (bin)]), 0.0f, 0.01f) << "bin " << bin;

        // Searches three bins to either side. On a bin centre both neighbours are equal, so the
        // refinement must not move the result.
        const auto [hz, level] = engine.refinePeak ((bin - 3) * kBinHz, (bin + 3) * kBinHz, kRate, false);
        EXPECT_NEAR (hz, bin * kBinHz, 1e-3f * kBinHz) << "equal neighbours leave the bin centre";
        EXPECT_NEAR (level, 0.0f, 0.01f);
    }
}

TEST (SpectrumEngine, RefinesSinesBetweenBins)
{
    // Between bins the strongest bin alone would be up to half a bin off and read too low. An
    // offset of 0.75 makes the next bin the strongest, so the correction has to work in both
    // directions.
    for (const float offset : { 0.25f, 0.5f, -0.25f, 0.75f })
    {
        Engine engine;
        const auto bin = 200.0f + offset;
        engine.settle (bin * kBinHz, 1.0f);
        // For a steady sine the search must give the same answer with and without hold.
        for (const bool useHold : { false, true })
        {
            const auto [hz, level] = engine.refinePeak (190.0f * kBinHz, 210.0f * kBinHz, kRate, useHold);
            EXPECT_NEAR (hz / kBinHz, bin, 0.01f) << "offset " << offset << " hold " << useHold;
            EXPECT_NEAR (level, 0.0f, 0.1f) << "offset " << offset << " hold " << useHold;
        }
    }
}

TEST (SpectrumEngine, TiltsAFlatSpectrumAboutOneKilohertz)
{
    // An impulse in the middle of the window has the same magnitude in every bin: the window's value there.
    Engine engine;
    const auto slope = 4.5f;
    const SpectrumEngine::Feel feel { 50.0f, 0.1f, 0.1f, slope, 1.0f / 12.0f };
    // Exactly one window of samples puts the impulse under window[2048]. With rise and fall times
    // of 0.1 ms the points reach their target in this one frame.
    ASSERT_TRUE (engine.feed (test::impulse (SpectrumEngine::fftSize, SpectrumEngine::fftSize / 2), feel));

    const auto flatDb = db (std::pow (engine.window[2048] * engine.windowGain, 2.0f));
    for (size_t i = 0; i < engine.points.size(); i += 7)
    {
        // The tilt turns about 1 kHz: a point at 2 kHz is raised by 4.5 dB, one at 500 Hz lowered
        // by as much.
        const auto octaves = std::log2 (engine.centreHz (i) / 1000.0f);
        EXPECT_NEAR (engine.points[i], flatDb + slope * octaves, 0.01f) << "point " << i;
    }
}

TEST (SpectrumEngine, FadesAfterTheInputStops)
{
    Engine engine;
    engine.settle (1000.0, 0.5f);
    ASSERT_FALSE (engine.stale);
    ASSERT_EQ (engine.fade, 1.0f);

    constexpr float dt = 0.01f;
    float silent = 0.0f;
    auto frame = [&]
    {
        silent += dt;
        return engine.advance (dt, kRate, kFlat);
    };
    // Ends at about 0.11 s. The limit lies half a step off the frame times, so rounding in the sum
    // cannot change the number of frames.
    while (silent < 0.105f)
        frame();
    EXPECT_EQ (engine.fade, 1.0f) << "input that stopped 0.11 s ago still flows";
    // Two frames, to about 0.13 s, because rounding leaves open on which side of the limit the one
    // at 0.12 s falls.
    frame();
    frame();
    EXPECT_TRUE (engine.stale) << "fading starts 0.12 s after the input stops";
    EXPECT_LT (engine.fade, 1.0f);
    const auto fadeStart = silent - dt;

    // Point 226 is centred on about 1 kHz, the peak of the sine, and so has the furthest to fall.
    // At 150 dB per second it loses 1.5 dB in a frame of 10 ms.
    const auto nearOneKilohertz = engine.points[226];
    ASSERT_GT (nearOneKilohertz, -20.0f);
    frame();
    EXPECT_NEAR (engine.points[226], nearOneKilohertz - 150.0f * dt, 1e-3f) << "the curve falls 150 dB per second";

    // While it fades, each frame must ask for a repaint, or the trace would freeze halfway on
    // screen.
    while (engine.fade > 0.0f)
        ASSERT_TRUE (frame());
    EXPECT_NEAR (silent - fadeStart, 0.5f, 1.5f * dt) << "a fade lasts 0.5 s";
    for (auto level : engine.points)
        ASSERT_EQ (level, SpectrumEngine::floorDb);
    for (auto level : engine.peakHold)
        ASSERT_EQ (level, SpectrumEngine::floorDb);
    EXPECT_FALSE (frame()) << "a faded trace needs no repaint";
}

TEST (SpectrumEngine, InputDuringAFadeContinuesAndAfterItRestarts)
{
    Engine engine;
    engine.settle (1000.0, 0.5f);
    // 0.2 s without input is past the 0.12 s limit but well within the fade of 0.5 s.
    for (int f = 0; f < 20; ++f)
        engine.advance (0.01f, kRate, kFlat);
    ASSERT_TRUE (engine.stale);
    ASSERT_GT (engine.fade, 0.0f);

    const auto averaged = engine.power;
    const auto block = test::sine (3000.0, kRate, 800);
    engine.feed (block);
    EXPECT_FALSE (engine.stale);
    EXPECT_EQ (engine.fade, 1.0f);
    // 1 kHz lies at bin 85.3. The new block holds 3 kHz only, so what is left in bin 85 comes from
    // before the pause.
    EXPECT_GT (engine.power[85], 0.5f * averaged[85]) << "the averaged 1 kHz bin is carried on";

    // A full second, longer than the limit and the fade together, so the next input has to restart
    // the engine.
    for (int f = 0; f < 100; ++f)
        engine.advance (0.01f, kRate, kFlat);
    ASSERT_EQ (engine.fade, 0.0f);
    engine.feed (block);
    EXPECT_LT (engine.power[85], 1e-6f) << "after the fade the spectrum starts afresh";
    EXPECT_EQ (engine.binPeak[85], engine.power[85]) << "and so do the bin peaks";
}

TEST (SpectrumEngine, RestartKeepsOnlyTheNewBatch)
{
    Engine engine;
    engine.settle (1000.0, 0.3f);
    for (int f = 0; f < 100; ++f)
        engine.advance (0.01f, kRate, kFlat);
    ASSERT_EQ (engine.fade, 0.0f);

    const auto batch = test::sine (5000.0, kRate, 1000, 0.5f);
    // Pushed without a frame, so that the restart happens in the empty feed below. It must clear
    // the old samples but keep these 1000, which are already in the ring.
    engine.push (batch.data(), 1000);
    const auto end = engine.writePos;
    EXPECT_TRUE (engine.feed ({}));
    EXPECT_TRUE (engine.hasSpectrum) << "1000 samples are enough for a transform";
    // Walks back from the newest sample. The mask wraps negative positions into the ring: with end
    // = 5 and i = 1000, -996 & 4095 is 3100.
    for (int i = 1000; i < SpectrumEngine::fftSize; ++i)
        ASSERT_EQ (engine.history[static_cast<size_t> ((end - 1 - i) & 4095)], 0.0f) << "older entry " << i;
    EXPECT_EQ (engine.history[static_cast<size_t> ((end - 1) & 4095)], batch.back());

    // A new engine is the reference: if the restart left any old sample or average behind, the
    // powers would not be exactly equal.
    Engine fresh;
    fresh.feed (batch);
    EXPECT_EQ (engine.power, fresh.power) << "the first transform after a restart is not averaged";
}

TEST (SpectrumEngine, WaitsForAHopOfFiveHundredTwelve)
{
    Engine engine;
    EXPECT_FALSE (engine.feed (test::sine (1000.0, kRate, 300)));
    EXPECT_EQ (engine.sinceHop, 300);
    EXPECT_FALSE (engine.hasSpectrum);
    EXPECT_EQ (engine.fade, 1.0f) << "the trace flows, with nothing to show yet";

    // 600 samples are more than the hop of 512. The count goes back to 0, not to the 88 left over.
    EXPECT_TRUE (engine.feed (test::sine (1000.0, kRate, 300)));
    EXPECT_EQ (engine.sinceHop, 0);
    EXPECT_TRUE (engine.hasSpectrum);

    const auto after = engine.power;
    // 200 samples are too few for a transform, so the power stays as it is, but the frame still
    // reports a change because the points are on their way to their targets.
    EXPECT_TRUE (engine.feed (test::sine (1000.0, kRate, 200))) << "the points keep moving between transforms";
    EXPECT_EQ (engine.power, after);
    EXPECT_EQ (engine.sinceHop, 200);
}

TEST (SpectrumEngine, AHugeBatchIsOneTransformOfItsNewestSamples)
{
    // The old part of the batch is a 500 Hz bin, the newest 4096 samples a 4 kHz bin.
    Engine engine;
    // The batch is far longer than the ring, so only its last 4096 samples may count. Any trace of
    // the older part would show in bin 43.
    auto batch = test::sine (43 * kBinHz, kRate, 100000 - 4096);
    const auto newest = test::sine (341 * kBinHz, kRate, 4096);
    batch.insert (batch.end(), newest.begin(), newest.end());

    EXPECT_TRUE (engine.feed (batch));
    EXPECT_EQ (engine.sinceHop, 0);
    EXPECT_NEAR (db (engine.power[341]), 0.0f, 0.01f);
    EXPECT_LT (db (engine.power[43]), -90.0f);

    const auto after = engine.power;
    engine.feed ({});
    EXPECT_EQ (engine.power, after) << "no samples, no transform";
}

TEST (SpectrumEngine, QuietBandsBesideALoudBassKeepTheirLevel)
{
    // A full-scale bass sine and white noise about 83 dB below it per bin: every band above the bass
    // must read the noise, which a sum of powers in single precision would lose in rounding.
    Engine engine;
    // Equal rise and fall times, so that the points settle on the mean of the noise.
    const SpectrumEngine::Feel even { 50.0f, 300.0f, 300.0f, 0.0f, 1.0f / 12.0f };
    constexpr float noiseAmplitude = 3.0e-3f;
    const auto frames = 120;
    // 120 frames are 2 s, several times the 300 ms of the points, so they have settled by the end.
    auto signal = test::sine (40.0, kRate, 800 * frames);
    const auto hiss = test::noise (800 * frames, noiseAmplitude, 3);
    for (size_t i = 0; i < signal.size(); ++i)
        signal[i] += hiss[i];
    for (int f = 0; f < frames; ++f)
    {
        engine.push (signal.data() + f * 800, 800);
        engine.advance (kFrame, kRate, even);
    }

    const auto sumSquares =
        std::inner_product (engine.window.begin(), engine.window.end(), engine.window.begin(), 0.0f);
    // A value spread evenly over -a .. a has the variance a * a / 3, here 3e-6. Times the sum of
    // the squared window and the squared gain, this is the mean power of the noise in a bin.
    const auto perBin = noiseAmplitude * noiseAmplitude / 3.0f * sumSquares * engine.windowGain * engine.windowGain;
    for (size_t i = 0; i < engine.points.size(); ++i)
    {
        // High points cover many bins, about 25 in a twelfth of an octave at 5 kHz, so the scatter
        // of the noise averages out enough for a tolerance of 1.5 dB.
        if (engine.centreHz (i) > 5000.0f && engine.centreHz (i) < 20000.0f)
        {
            ASSERT_NEAR (engine.points[i], db (perBin), 1.5f) << engine.centreHz (i) << " Hz";
        }
    }
}

TEST (SpectrumEngine, LearnsTheRhythmOfLargeBlocks)
{
    // Blocks every 0.3 s: the first gap fades the trace a little, later gaps no longer do.
    Engine engine;
    // 14400 samples last 0.3 s at 48 kHz. Each round below takes as long: one frame with the block
    // and 29 without input.
    const auto block = test::sine (1000.0, kRate, 14400);
    constexpr float dt = 0.01f;
    std::vector<float> lowestFade;
    for (int b = 0; b < 4; ++b)
    {
        engine.feed (block, kFlat, dt);
        EXPECT_FALSE (engine.stale);
        // The first block has no arrival before it, so there is no gap to learn yet.
        if (b > 0)
        {
            EXPECT_NEAR (engine.gapMax, 0.29f, 0.005f) << "the gap between arrivals is learned";
        }
        auto lowest = 1.0f;
        for (int f = 0; f < 29; ++f)
        {
            engine.advance (dt, kRate, kFlat);
            lowest = std::min (lowest, engine.fade);
        }
        lowestFade.push_back (lowest);
    }
    EXPECT_LT (lowestFade[0], 1.0f) << "the first gap is longer than the 0.12 s limit";
    EXPECT_GT (lowestFade[0], 0.0f) << "but the block comes back before the fade ends";
    for (int b = 1; b < 4; ++b)
        EXPECT_EQ (lowestFade[static_cast<size_t> (b)], 1.0f) << "a limit of 0.4 s bridges the 0.3 s gaps";
}

TEST (SpectrumEngine, NarrowPointsInterpolateBetweenBins)
{
    // Two thousand points over the audio band: the lowest are far narrower than a bin.
    SpectrumEngine engine;
    engine.setPoints (2000, 20.0f, 20000.0f);
    const auto signal = test::sine (12 * kBinHz, kRate, 4096);
    engine.push (signal.data(), 4096);
    engine.advance (kFrame, kRate, kInstant);

    // A point near 20 Hz is only 0.07 Hz wide, against 11.7 Hz for a bin. These 400 points end at
    // about 80 Hz, below bin 7.
    for (size_t i = 0; i < 400; ++i)
    {
        const auto c = engine.lowHz * std::pow (1000.0f, (static_cast<float> (i) + 0.5f) / 2000.0f);
        const auto p = c / kBinHz;
        const auto k = static_cast<size_t> (p);
        // Linear in power, not in decibels. Point 0 is at 20.03 Hz, which is bin position 1.71, so
        // it takes power[1] plus 0.71 of the step to power[2].
        const auto expected = engine.power[k] + (p - static_cast<float> (k)) * (engine.power[k + 1] - engine.power[k]);
        ASSERT_NEAR (engine.points[i], db (expected), 0.05f) << c << " Hz";
    }
}

TEST (SpectrumEngine, RefinePeakAboveNyquistSearchesTheLastBinOnly)
{
    Engine engine;
    engine.settle (1000.0, 0.2f);
    // Both limits lie above 24 kHz, so the search narrows to bin 2047 and still returns a valid
    // peak instead of reading past the end.
    const auto [hz, level] = engine.refinePeak (30000.0f, 40000.0f, kRate, false);
    EXPECT_NEAR (hz / kBinHz, 2047.0f, 0.5f);
    EXPECT_LT (level, -100.0f) << "the loud 1 kHz bin lies outside the search";

    // The range from -50 to 0 Hz is raised to bin 1, which leaves out the constant part in bin 0.
    // The spectrum is the same as before; the rate only sets the width of a bin.
    const auto [lowHz, lowLevel] = engine.refinePeak (-50.0f, 0.0f, 500.0f, false);
    EXPECT_NEAR (lowHz / (1000.0f / 4096.0f), 1.0f, 0.5f) << "rates below 1 kHz count as 1 kHz; bin 1";
    EXPECT_NEAR (lowLevel, 10.0f * std::log10 (engine.power[1]), 3.0f);
}

TEST (SpectrumEngine, ResetReturnsToWaiting)
{
    Engine engine;
    engine.settle (1000.0, 0.3f);
    const auto pos = engine.writePos;
    engine.reset();
    EXPECT_TRUE (engine.stale);
    EXPECT_EQ (engine.fade, 0.0f);
    EXPECT_FALSE (engine.hasSpectrum);
    // The write position may stay where it is, because a ring full of zeros looks the same from
    // any place.
    EXPECT_EQ (engine.writePos, pos);
    for (auto level : engine.points)
        ASSERT_EQ (level, SpectrumEngine::floorDb);
    for (auto s : engine.history)
        ASSERT_EQ (s, 0.0f);
    // With no input since the reset, the engine keeps waiting and has nothing to repaint.
    EXPECT_FALSE (engine.advance (kFrame, kRate, kFlat));
}

TEST (SpectrumEngine, AdvanceAllocatesNothing)
{
    Engine engine;
    const auto signal = test::noise (800 * 30, 0.5f);
    // The first frames run before the counter starts, and the vectors copied here are not counted
    // either. The counted loop calls push() on the existing signal for that reason.
    for (int f = 0; f < 3; ++f)
        engine.feed (std::vector<float> (signal.begin() + f * 800, signal.begin() + (f + 1) * 800));

    test::AllocationCounter counter;
    for (int f = 3; f < 30; ++f)
    {
        engine.push (signal.data() + f * 800, 800);
        engine.advance (kFrame, kRate, kFlat);
    }
    // One second without input takes the engine through the stale state and the whole fade, so
    // those paths are counted too.
    for (int f = 0; f < 60; ++f)
        engine.advance (kFrame, kRate, kFlat);
    EXPECT_EQ (counter.count(), 0);
}

TEST (SpectrumEngine, NoPointsNoWork)
{
    // The plain engine, without the points Engine sets. 4096 samples would be enough for a
    // transform, so it is the missing points that stop it.
    SpectrumEngine engine;
    const auto signal = test::sine (1000.0, kRate, 4096);
    engine.push (signal.data(), 4096);
    EXPECT_FALSE (engine.advance (kFrame, kRate, kFlat));
    EXPECT_FALSE (engine.hasSpectrum);
}

} // namespace
} // namespace tovan
