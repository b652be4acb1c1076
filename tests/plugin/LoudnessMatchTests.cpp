/*
 * Checks the matcher that measures the loudness of a dry and a wet signal and scales the wet one
 * to the dry one's level. MatchRun feeds noise at two chosen scales, so the level difference, and
 * with it the expected gain, is known in advance. The gain glides with a time constant of 1.5 s,
 * so tests feed several seconds before checking a settled value. Internal fields such as target
 * and gain are read directly where the outcome has to be exact.
 */
#include "plugin/LoudnessMatch.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace tovan
{
namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 512;

/** Feeds seconds of a noise dry signal and the same noise scaled by wetScale through the matcher, and
    returns the wet output's last block. */
struct MatchRun
{
    LoudnessMatch match;
    juce::AudioBuffer<float> dry { 2, kBlock }, wet { 2, kBlock };
    // Four seconds of noise, repeated by feed for longer runs.
    std::vector<float> signal = test::noise ((int)kRate * 4, 0.5f, 7);
    // Kept between calls, so a second feed continues the noise where the first one stopped.
    size_t position = 0;

    MatchRun() { match.prepare (kRate); }

    void feed (double seconds, float dryScale, float wetScale, bool enabled, int channels = 2)
    {
        const auto total = (int)std::lround (seconds * kRate);
        for (int done = 0; done < total; done += kBlock)
        {
            const auto n = std::min (kBlock, total - done);
            for (int i = 0; i < n; ++i, position = (position + 1) % signal.size())
                for (int c = 0; c < 2; ++c)
                {
                    dry.setSample (c, i, signal[position] * dryScale);
                    wet.setSample (c, i, signal[position] * wetScale);
                }
            // Scales wet in place, so after feed the buffer holds the last block with the gain
            // applied.
            match.process (dry, wet, channels, n, enabled);
        }
    }
};

TEST (LoudnessMatch, KWeightingAt48kHzIsTheStandardsFilter)
{
    LoudnessMatch::KWeighting k;
    k.setSampleRate (48000.0);
    EXPECT_NEAR (k.shelfB0, 1.53512486, 1e-8);
    EXPECT_NEAR (k.shelfB1, -2.69169619, 1e-8);
    EXPECT_NEAR (k.shelfB2, 1.19839281, 1e-8);
    EXPECT_NEAR (k.shelfA1, -1.69065929, 1e-8);
    EXPECT_NEAR (k.shelfA2, 0.73248077, 1e-8);
    EXPECT_EQ (k.highB0, 1.0);
    EXPECT_EQ (k.highB1, -2.0);
    EXPECT_EQ (k.highB2, 1.0);
    EXPECT_NEAR (k.highA1, -1.99004745, 1e-8);
    EXPECT_NEAR (k.highA2, 0.99007225, 1e-8);

    LoudnessMatch match;
    match.prepare (44100.0);
    // A measuring block is 0.1 s, here 4410 samples.
    EXPECT_EQ (match.blockLength, 4410);
    // 66150 samples are 1.5 s at 44.1 kHz: each sample closes this fraction of the gap to the
    // target.
    EXPECT_NEAR (match.coefficient, 1.0 - std::exp (-1.0 / 66150.0), 1e-15);
}

TEST (LoudnessMatch, KWeightingLiftsHighsAndCutsLows)
{
    LoudnessMatch::KWeighting k;
    k.setSampleRate (48000.0);
    auto gainAt = [&k] (double hz)
    {
        // The filter has memory, so the tail of the previous tone would leak into this
        // measurement.
        k.clearStates();
        const auto s = test::sine (hz, 48000.0, 48000);
        std::vector<float> out (s.size());
        for (size_t i = 0; i < s.size(); ++i)
            out[i] = (float)k.process (0, s[i]);
        return test::rmsDb (out, 24000) - test::rmsDb (s, 24000);
    };
    EXPECT_NEAR (gainAt (1000.0), 0.7, 0.2);
    EXPECT_NEAR (gainAt (10000.0), 4.0, 0.2);
    EXPECT_LT (gainAt (20.0), -10.0);
}

TEST (LoudnessMatch, GainConvergesToTheLevelDifferenceWithinTheClamp)
{
    struct Case
    {
        float wetScale;
        double expectedDb;
    };
    // Half the level needs 20 log10(2) = 6.0206 dB. Scales of 0.01 and 100 would need 40 dB up or
    // down and stop at the 24 dB limit.
    const Case cases[] = { { 1.0f, 0.0 }, { 0.5f, 6.0206 }, { 2.0f, -6.0206 }, { 0.01f, 24.0 }, { 100.0f, -24.0 } };

    for (const auto& c : cases)
    {
        auto run = std::make_unique<MatchRun>();
        run->feed (0.49, 1.0f, c.wetScale, true);
        EXPECT_EQ (run->match.gainDb.load(), 0.0f) << "nothing moves before 0.5 s of measurement";

        // About eight time constants, which leaves roughly 0.03% of the way to go, well inside the
        // tolerance of 0.1 dB.
        run->feed (12.0, 1.0f, c.wetScale, true);
        EXPECT_NEAR (run->match.gainDb.load(), c.expectedDb, 0.1) << "wet scale " << c.wetScale;
        if (std::abs (c.expectedDb) == 24.0)
        {
            // The limit is checked on the target, because the gain itself merely approaches it.
            EXPECT_EQ (run->match.target, std::pow (10.0, c.expectedDb / 20.0)) << "clamped exactly";
        }
        EXPECT_LE (std::abs (run->match.gainDb.load()), 24.0f);

        // The applied gain is what the readout says.
        EXPECT_NEAR (run->wet.getSample (0, 100),
                     run->dry.getSample (0, 100) * c.wetScale * std::pow (10.0f, run->match.gainDb.load() / 20.0f),
                     1e-4f);
    }
}

TEST (LoudnessMatch, ASilentSideNeverMovesTheGain)
{
    // Silent dry, silent wet, and a dry signal 100 dB down that counts as silence although it
    // isn't zero.
    for (const auto& scales : { std::pair { 0.0f, 1.0f }, std::pair { 1.0f, 0.0f }, std::pair { 1e-5f, 1.0f } })
    {
        auto run = std::make_unique<MatchRun>();
        run->feed (4.0, scales.first, scales.second, true);
        EXPECT_EQ (run->match.gain, 1.0) << scales.first << " / " << scales.second;
        EXPECT_EQ (run->match.gainDb.load(), 0.0f);
    }
}

TEST (LoudnessMatch, SwitchingOffSettlesAtExactlyZeroAndOnAgainMeasuresAfresh)
{
    auto run = std::make_unique<MatchRun>();
    run->feed (8.0, 1.0f, 0.5f, true);
    ASSERT_GT (run->match.gainDb.load(), 5.9f);

    // One time constant after switching off, about 37% of the way back to unity is left.
    run->feed (1.5, 1.0f, 0.5f, false);
    const auto halfWay = run->match.gainDb.load();
    EXPECT_GT (halfWay, 1.0f);
    EXPECT_LT (halfWay, 3.0f) << "a 1.5 s glide";

    run->feed (20.0, 1.0f, 0.5f, false);
    EXPECT_EQ (run->match.gainDb.load(), 0.0f);
    // After these 21.5 s a plain exponential glide would still be slightly off 1.0, so exact
    // equality requires the gain to snap to unity at the end.
    EXPECT_EQ (run->match.gain, 1.0);
    EXPECT_EQ (run->wet.getSample (1, 10), run->dry.getSample (1, 10) * 0.5f) << "unity leaves the samples alone";

    // Feeds exactly one measuring block of 4800 samples. A higher count would mean blocks from
    // before the pause were kept, and one block is too little to move the target.
    run->feed (0.1, 1.0f, 0.5f, true);
    EXPECT_EQ (run->match.ringFilled, 1) << "a new enable starts an empty window";
    EXPECT_EQ (run->match.target, 1.0);
}

TEST (LoudnessMatch, MonoBusWeighsAndScalesChannelZeroOnly)
{
    auto run = std::make_unique<MatchRun>();
    run->feed (6.0, 1.0f, 0.5f, true, 1);
    EXPECT_GT (run->match.gainDb.load(), 5.5f);
    // Channel 1 was filled but not handed over, so it must still be the plain scaled dry signal.
    EXPECT_EQ (run->wet.getSample (1, 10), run->dry.getSample (1, 10) * 0.5f);
    EXPECT_NE (run->wet.getSample (0, 10), run->dry.getSample (0, 10) * 0.5f);
}

TEST (LoudnessMatch, NoChannelsStillGlidesButChangesNoSample)
{
    auto run = std::make_unique<MatchRun>();
    run->feed (8.0, 1.0f, 0.5f, true);
    const auto before = run->match.gain;
    // Switched off and without channels: the gain must keep falling towards unity although there
    // is no sample to apply it to.
    run->feed (0.5, 1.0f, 0.5f, false, 0);
    EXPECT_LT (run->match.gain, before);
    EXPECT_EQ (run->wet.getSample (0, 10), run->dry.getSample (0, 10) * 0.5f);
}
} // namespace
} // namespace tovan
