/*
 * Checks how the analyzer turns a pointer position into a spectrum peak, first on hand-made curves
 * and then through a live view. The first tests hand curves to the static pickPeakIndex, which
 * needs no component and no audio, so each rule is tried with exact levels. The fixture tests push
 * a sine into the post fifo, run frames and then ask the analyzer for a peak, a hold peak or the
 * hover readout. Feeding has to come first there, since without a transform no peak is reported.
 */
#include "tests/gui/meters/AnalyzerTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tovan
{
namespace
{
// An 800 px view over the default axis: 400 points, about 80 px per octave, so a radius of 0.4
// octave reaches 16 points and a peak must stand out within 20 points either side.
const juce::Rectangle<float> kBounds (0.0f, 0.0f, 800.0f, 300.0f);
constexpr float kRadius = 0.4f;

std::vector<float> flat (float level = -60.0f) { return std::vector<float> (400, level); }

/** The x of the pointer over display point i. */
float over (int i) { return 2.0f * static_cast<float> (i) + 1.0f; }

// A locked index of -1 means that no peak is held, so the scores alone decide. The pointer goes in
// as pixels, which takes the mapping through bounds and axis into the test as well.
std::optional<int> pick (const std::vector<float>& curve, int pointer, int locked = -1)
{
    return SpectrumAnalyzer::pickPeakIndex (curve, kBounds, FrequencyAxis {}, over (pointer), kRadius, locked);
}

TEST (SpectrumPeakPicking, PicksAPeakAboveAFlatFloor)
{
    auto curve = flat();
    curve[100] = -50.0f;
    EXPECT_EQ (pick (curve, 108), 100);
    EXPECT_EQ (pick (curve, 92), 100);
    EXPECT_EQ (pick (curve, 130), std::nullopt) << "30 points away lies outside the radius";
    EXPECT_EQ (pick (flat(), 100), std::nullopt) << "a flat curve has no peak";

    // A broad peak is picked at its top.
    for (int i = 90; i <= 110; ++i)
        curve[static_cast<size_t> (i)] = -40.0f - std::abs (static_cast<float> (i - 103));
    EXPECT_EQ (pick (curve, 96), 103);
}

TEST (SpectrumPeakPicking, TheNearerOfTwoEqualPeaksWins)
{
    // With equal levels only the distance decides: in the first case 202 is 2 points from the
    // pointer and 195 is 5. The second case mirrors this to the left.
    struct Case
    {
        int first, second, pointer, expected;
    };
    for (const auto& c : { Case { 202, 195, 200, 202 }, Case { 198, 205, 200, 198 },
                           Case { 195, 205, 200, 195 } /* equal scores: the first wins */ })
    {
        auto curve = flat();
        curve[static_cast<size_t> (c.first)] = -50.0f;
        curve[static_cast<size_t> (c.second)] = -50.0f;
        EXPECT_EQ (pick (curve, c.pointer), c.expected) << c.first << " and " << c.second;
    }
}

TEST (SpectrumPeakPicking, ALockedPeakHoldsUntilANewOneScoresThreeDecibelsMore)
{
    // Both peaks lie two points from the pointer, so their scores differ by their levels.
    struct Case
    {
        float newLevel;
        int locked, expected;
    };
    // The lock gives way at exactly 3 dB: -47.1 against -50 leads by 2.9 and stays at 100, -47.0
    // leads by 3.0 and moves to 104. With the lock at 110 no peak lies within 108 to 112, so a
    // lead of 1 dB is enough.
    for (const auto& c : { Case { -47.1f, 100, 100 }, Case { -47.0f, 100, 104 }, Case { -47.1f, -1, 104 },
                           Case { -49.0f, 101, 100 } /* the lock reaches two points either side */,
                           Case { -49.0f, 110, 104 } /* a lock with no peak near it is no lock */ })
    {
        auto curve = flat();
        curve[100] = -50.0f;
        curve[104] = c.newLevel;
        EXPECT_EQ (pick (curve, 102, c.locked), c.expected) << c.newLevel << " dB, locked " << c.locked;
    }
}

TEST (SpectrumPeakPicking, WeakAndLowPeaksAreNeverPicked)
{
    // The first two cases bracket the 3 dB of prominence: -57.1 over -60 is 2.9 and fails, -57 is
    // 3.0 and passes. In the last two the peaks stand 17 and 18 dB out, so just the height above
    // the bottom edge decides.
    struct Case
    {
        float floor, peak;
        bool picked;
    };
    // The bottom edge is at -84 dB, 3.33 px per dB: within 4 px of it means below -82.8 dB.
    for (const auto& c : { Case { -60.0f, -57.1f, false }, Case { -60.0f, -57.0f, true },
                           Case { -100.0f, -83.0f, false }, Case { -100.0f, -82.0f, true } })
    {
        auto curve = flat (c.floor);
        curve[200] = c.peak;
        EXPECT_EQ (pick (curve, 200).has_value(), c.picked) << c.peak << " over " << c.floor;
    }

    // Prominence counts against the lowest point within half an octave, not only the neighbours.
    auto shelf = flat (-60.0f);
    for (int i = 190; i <= 215; ++i)
        shelf[static_cast<size_t> (i)] = -52.0f;
    shelf[200] = -50.0f;
    EXPECT_EQ (pick (shelf, 200), 200) << "8 dB above the floor 10 points away";
    // std::max keeps point 200 at -50 while the floor around it rises to -52. The shelf now runs
    // 50 points either way, past the 20 that count, so the -60 floor is out of reach.
    for (int i = 150; i <= 250; ++i)
        shelf[static_cast<size_t> (i)] = std::max (shelf[static_cast<size_t> (i)], -52.0f);
    EXPECT_EQ (pick (shelf, 200), std::nullopt) << "only 2 dB above everything within reach";
}

TEST (SpectrumPeakPicking, PlateausQualifyAndTheNearestPointWins)
{
    // Every point of this plateau has a neighbour of equal level, so a strict greater-than test on
    // both sides would find no peak.
    auto curve = flat();
    for (int i = 198; i <= 202; ++i)
        curve[static_cast<size_t> (i)] = -50.0f;
    EXPECT_EQ (pick (curve, 200), 200);
    EXPECT_EQ (pick (curve, 210), 202);
    EXPECT_EQ (pick (curve, 190), 198);
}

TEST (SpectrumPeakPicking, StaysOnTheCurveAndNeedsAView)
{
    // Points 1 and 398 are one step from the ends of a curve indexed 0 to 399, so neither is
    // picked even with the pointer on it and 20 dB of prominence.
    auto curve = flat();
    curve[1] = -40.0f;
    curve[398] = -40.0f;
    EXPECT_EQ (pick (curve, 1), std::nullopt) << "candidates keep two points from the ends";
    EXPECT_EQ (pick (curve, 398), std::nullopt);

    EXPECT_EQ (pick (std::vector<float> (7, -60.0f), 3), std::nullopt) << "fewer than 8 points";
    // Empty bounds give no pixels to map, and NaN compares false with everything, so both must end
    // in nullopt rather than in an arbitrary index.
    EXPECT_EQ (SpectrumAnalyzer::pickPeakIndex (curve, {}, FrequencyAxis {}, 10.0f, kRadius, -1), std::nullopt);
    EXPECT_EQ (SpectrumAnalyzer::pickPeakIndex (curve, kBounds, FrequencyAxis {}, std::nanf (""), kRadius, -1),
               std::nullopt);
}

TEST (SpectrumPeakPicking, FormatsFrequencies)
{
    struct Case
    {
        float hz;
        const char* text;
    };
    // The format is chosen before rounding: 99.96 is below 100 and keeps its one decimal as 100.0,
    // and 999.6 stays in Hz as 1000.
    for (const auto& c : { Case { 63.5f, "63.5 Hz" }, Case { 99.96f, "100.0 Hz" }, Case { 440.0f, "440 Hz" },
                           Case { 440.5f, "441 Hz" }, Case { 999.6f, "1000 Hz" }, Case { 2500.0f, "2.50 kHz" },
                           Case { 9999.0f, "10.00 kHz" }, Case { 12500.0f, "12.5 kHz" } })
        EXPECT_EQ (SpectrumAnalyzer::formatHz (c.hz), c.text) << c.hz;
}

//==================================================================================================
// Through a view fed with a sine

class SpectrumHoverTest : public ::testing::Test
{
protected:
    // The size matches kBounds, so positions computed from kBounds hold in the view too. Change
    // both together.
    SpectrumHoverTest() { analyzer.setSize (800, 300); }

    void feed (float amplitude, int frames) { test::feedSine (analyzer, *fifos.post, sineHz, frames, amplitude); }

    float pointerAtSine() const { return FrequencyAxis {}.xForHz (sineHz, kBounds); }

    test::ScopedAnalyzerSettings settings;
    // Declared before the analyzer, which receives raw pointers to both fifos: members are
    // destroyed in reverse order, so the analyzer goes first.
    test::AnalyzerFifos fifos;
    test::DrivenAnalyzer analyzer { fifos.pre.get(), fifos.post.get() };
    const double sineHz = 1234.0;
};

TEST_F (SpectrumHoverTest, FindsTheSineWithItsLevelFromTheBins)
{
    feed (0.5f, 40);
    const auto peak = analyzer.findPeakNear (pointerAtSine() + 10.0f, kRadius);
    ASSERT_TRUE (peak.has_value());
    // The tolerance is 2 percent of 48000 / 4096 = 11.72 Hz, about 0.23 Hz. The sine sits at 105.3
    // such steps, so the nearest bin alone would be about 3.5 Hz off and fail.
    EXPECT_NEAR (peak->hz, sineHz, 0.02 * 48000.0 / 4096.0);
    EXPECT_NEAR (peak->db, -6.02f, 0.1f) << "the bins' level, without the display tilt";
    EXPECT_NEAR (peak->position.x, pointerAtSine(), 0.01f);

    const auto& curve = analyzer.postTrace().engine.points;
    const auto index =
        SpectrumAnalyzer::pickPeakIndex (curve, kBounds, analyzer.shownAxis(), pointerAtSine() + 10.0f, kRadius, -1);
    ASSERT_TRUE (index.has_value());
    EXPECT_EQ (peak->position.y, analyzer.shownAxis().yForDb (curve[static_cast<size_t> (*index)], kBounds))
        << "the height comes from the drawn curve";

    const auto held = analyzer.findHoldPeakNear (pointerAtSine(), kRadius);
    ASSERT_TRUE (held.has_value());
    EXPECT_NEAR (held->hz, sineHz, 0.5);

    // No frame runs after the switch, so the setting has to act on the very next query.
    AnalyzerSettings::setView (AnalyzerSettings::View::off);
    EXPECT_FALSE (analyzer.findPeakNear (pointerAtSine(), kRadius).has_value()) << "no trace shown";
}

TEST_F (SpectrumHoverTest, NoSpectrumNoPeak)
{
    auto curve = flat();
    curve[200] = -20.0f;
    // Point 200 stands 40 dB above the floor and passes the search itself; the refusal comes from
    // the refinement, as nothing has been fed yet.
    EXPECT_FALSE (analyzer.pickPeak (curve, false, over (200), kRadius, -1).has_value())
        << "a trace without a transform refines to 0 Hz";

    SpectrumAnalyzer withoutFifos (nullptr, nullptr);
    withoutFifos.setSize (800, 300);
    EXPECT_FALSE (withoutFifos.pickPeak (curve, false, over (200), kRadius, -1).has_value());
    EXPECT_FALSE (withoutFifos.findHoldPeakNear (over (200), kRadius).has_value());
}

TEST_F (SpectrumHoverTest, ReadoutKeepsItsPeakAndMovesInWholeDecibels)
{
    const auto gain = [] (float db) { return 0.5f * std::pow (10.0f, db / 20.0f); };
    feed (gain (0.0f), 40);
    analyzer.setHoverX (pointerAtSine() - 6.0f);
    ASSERT_TRUE (analyzer.getHoverPeak().has_value()) << "the first hover position picks at once";
    const auto first = *analyzer.getHoverPeak();
    EXPECT_NEAR (first.hz, sineHz, 0.5);

    // The pointer moves 10 px and the level rises by 0.5 dB. The comparisons are exact because the
    // readout must keep its stored numbers, not just land close to them.
    analyzer.setHoverX (pointerAtSine() + 4.0f);
    feed (gain (0.5f), 30);
    ASSERT_TRUE (analyzer.getHoverPeak().has_value());
    EXPECT_EQ (analyzer.getHoverPeak()->hz, first.hz) << "the same peak keeps its frequency";
    EXPECT_EQ (analyzer.getHoverPeak()->db, first.db) << "and its level while it moves less than 1 dB";

    feed (gain (2.0f), 30);
    EXPECT_NEAR (analyzer.getHoverPeak()->db, first.db + 2.0f, 0.1f);
    EXPECT_GT (analyzer.getHoldAlpha(), 0.99f) << "the hold line shows while hovering";

    analyzer.setHoverX (std::nullopt);
    EXPECT_FALSE (analyzer.getHoverPeak().has_value());
}

TEST_F (SpectrumHoverTest, AFadedTraceClearsTheReadout)
{
    feed (0.5f, 40);
    analyzer.setHoverX (pointerAtSine());
    ASSERT_TRUE (analyzer.getHoverPeak().has_value());
    // These frames run without new samples. The pointer stays where it is, so the readout goes
    // only because the fade reaches 0.
    analyzer.frames (30);
    EXPECT_TRUE (analyzer.getHoverPeak().has_value()) << "the trace is still fading";
    analyzer.frames (30);
    EXPECT_EQ (analyzer.postTrace().engine.fade, 0.0f);
    EXPECT_FALSE (analyzer.getHoverPeak().has_value());
}

} // namespace
} // namespace tovan
