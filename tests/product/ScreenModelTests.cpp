/*
 * Pins down the arithmetic that turns a mode's settings into a plot: the stretch of delays or
 * frequencies a sweep covers, the axis and time window fitted to it, and the mapping between
 * values and pixels. The functions build on one another: band gives the bare sweep, reach widens
 * it by drift, fitAxis picks an axis that holds the reach, and axisStillFits decides whether that
 * axis may stay. Most tests are tables of settings with hand-worked results, while one walks a
 * grid of settings and checks properties instead. The last test takes its settings from a live
 * processor rather than from settingsOf.
 */
#include "product/ModeText.h"
#include "product/ScreenModel.h"
#include "product/ScreenSettingsOf.h"
#include "product/VorlanProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vorlan
{
namespace
{
using namespace screen;

using test::settingsOf;

// Arguments left out of settingsOf stand for a delay of 12 ms, no drift and a centre of 800 Hz;
// the expected numbers here and in the later tables depend on those defaults.
TEST (ScreenModel, BandsFollowEachModesSweep)
{
    struct Case
    {
        const char* what;
        Settings s;
        // Milliseconds in the delay modes, hertz in the Phaser.
        float lo, hi;
    };
    // Chorus rises from the delay by 6 ms at full depth, so 50 % ends at 12 + 3 = 15. Flanger
    // falls from the delay towards 0.1 ms: 2 - 0.5 x 1.9 = 1.05. Phaser moves 3 octaves and
    // Vibrato 3 ms to either side at full depth, Vibrato around 8 ms. Through-Zero also swings
    // around 8 ms, by the depth's share of the delay with the delay counted up to 8 ms: 20 ms at
    // 100 % gives 8 either side, 4 ms at 50 % gives 2.
    const Case cases[] = {
        { "Chorus, 12 ms at 50 %", settingsOf (Mode::chorus, 50.0f), 12.0f, 15.0f },
        { "Flanger, 2 ms at 50 %", settingsOf (Mode::flanger, 50.0f, 2.0f), 1.05f, 2.0f },
        { "Flanger, 2 ms at 100 %", settingsOf (Mode::flanger, 100.0f, 2.0f), 0.1f, 2.0f },
        { "Phaser, 800 Hz at 50 %", settingsOf (Mode::phaser, 50.0f), 800.0f / std::exp2 (1.5f),
          800.0f * std::exp2 (1.5f) },
        { "Phaser held within 20 Hz to 20 kHz", settingsOf (Mode::phaser, 100.0f, 12.0f, 0.0f, 8000.0f), 1000.0f,
          20000.0f },
        { "Vibrato at 50 %", settingsOf (Mode::vibrato, 50.0f), 6.5f, 9.5f },
        { "Through-Zero, 20 ms at 100 %", settingsOf (Mode::throughZero, 100.0f, 20.0f), 0.0f, 16.0f },
        { "Through-Zero, 4 ms at 50 %", settingsOf (Mode::throughZero, 50.0f, 4.0f), 6.0f, 10.0f },
        { "Chorus at depth 0 is one line", settingsOf (Mode::chorus, 0.0f), 12.0f, 12.0f },
    };
    for (const auto& c : cases)
    {
        const auto b = band (c.s);
        EXPECT_NEAR (b.lo, c.lo, 1e-3f) << c.what;
        EXPECT_NEAR (b.hi, c.hi, 1e-3f) << c.what;
    }
}

TEST (ScreenModel, ReachWidensTheBandByDrift)
{
    // Through-Zero at 50 %: the sweep of 4 ms either side of the tap widened by 15 % of it.
    const auto tz = reach (settingsOf (Mode::throughZero, 50.0f, 20.0f, 100.0f));
    EXPECT_NEAR (tz.lo, 3.4f, 1e-5f);
    EXPECT_NEAR (tz.hi, 12.6f, 1e-5f);
    // At full depth drift would carry it to -1.2 and 17.2 ms, but the engine holds the sweep within
    // 0 to 16 ms, and so do the traces.
    const auto tzFull = reach (settingsOf (Mode::throughZero, 100.0f, 20.0f, 100.0f));
    EXPECT_FLOAT_EQ (tzFull.lo, 0.0f);
    EXPECT_FLOAT_EQ (tzFull.hi, 16.0f);

    // Here drift scales the delay at each end and not the width of the sweep as in Through-Zero,
    // so the two ends move by different amounts: 6 % of 12 is 0.72 ms down, 6 % of 15 is 0.9 ms
    // up.
    const auto chorusWide = reach (settingsOf (Mode::chorus, 50.0f, 12.0f, 50.0f)); // w = 0.06
    EXPECT_NEAR (chorusWide.lo, 12.0f * 0.94f, 1e-4f);
    EXPECT_NEAR (chorusWide.hi, 15.0f * 1.06f, 1e-4f);

    // Without drift the reach is the bare band. Clear space around the traces is the business of
    // the axis fitting and must not creep in here.
    const auto still = reach (settingsOf (Mode::chorus, 50.0f));
    EXPECT_FLOAT_EQ (still.lo, 12.0f);
    EXPECT_FLOAT_EQ (still.hi, 15.0f);
}

TEST (ScreenModel, AnchorAndSweepEdgeByMode)
{
    struct Case
    {
        Mode mode;
        // The anchor is the end of the sweep that depth leaves in place (Chorus, Flanger) or its
        // middle (the other modes). The edge is the end that moves with depth: the lower one in
        // the Flanger, the upper one elsewhere.
        float anchor, edge;
    };
    // Delay 12 ms, depth 50 %, centre 800 Hz.
    const Case cases[] = {
        { Mode::chorus, 12.0f, 15.0f },
        { Mode::flanger, 12.0f, 0.5f * 11.9f + 0.1f },
        { Mode::phaser, 800.0f, 800.0f * std::exp2 (1.5f) },
        { Mode::vibrato, 8.0f, 9.5f },
        { Mode::throughZero, 8.0f, 12.0f },
    };
    for (const auto& c : cases)
    {
        const auto s = settingsOf (c.mode, 50.0f);
        EXPECT_FLOAT_EQ (anchor (s), c.anchor) << c.mode;
        EXPECT_NEAR (sweepEdge (s), c.edge, 1e-3f) << c.mode;
    }
}

TEST (ScreenModel, FittedAxes)
{
    struct Case
    {
        const char* what;
        Settings s;
        Axis axis;
    };
    // The first case worked through: the reach of 12 to 15 ms is 3 ms wide and needs 1.6 x 3 = 4.8
    // ms, so a 4 ms span is too small and 6 ms is taken. Its tick is 6 / 4 = 1.5, and a bottom of
    // 7 ticks = 10.5 leaves 1.5 ms clear at both ends.
    const Case cases[] = {
        { "the defaults: Chorus, 12 ms, 50 %", settingsOf (Mode::chorus, 50.0f), { false, 10.5f, 16.5f, 1.5f } },
        { "Vibrato at 50 %", settingsOf (Mode::vibrato, 50.0f), { false, 4.5f, 10.5f, 1.5f } },
        { "Flanger, 2 ms at 50 %", settingsOf (Mode::flanger, 50.0f, 2.0f), { false, 0.5f, 2.5f, 0.5f } },
        { "Flanger, 2 ms at 100 %: down to 0.1 ms, on an axis from 0 that needs no room below",
          settingsOf (Mode::flanger, 100.0f, 2.0f),
          { false, 0.0f, 4.0f, 1.0f } },
        { "Flanger, 12 ms at 91 %", settingsOf (Mode::flanger, 91.0f), { false, 0.0f, 20.0f, 5.0f } },
        { "Flanger, 12 ms at 100 %", settingsOf (Mode::flanger, 100.0f), { false, 0.0f, 20.0f, 5.0f } },
        { "Chorus at its shortest delay", settingsOf (Mode::chorus, 50.0f, 0.3f), { false, 0.0f, 4.0f, 1.0f } },
        { "Through-Zero, 20 ms, 100 %, drift 100 %: held to 0 to 16 ms",
          settingsOf (Mode::throughZero, 100.0f, 20.0f, 100.0f),
          { false, 0.0f, 20.0f, 5.0f } },
        { "Flanger at 40 ms and full depth: only the widest span holds it",
          settingsOf (Mode::flanger, 100.0f, 40.0f),
          { false, 0.0f, 80.0f, 20.0f } },
        { "Phaser: always 20 Hz to 20 kHz",
          settingsOf (Mode::phaser, 80.0f, 12.0f, 40.0f, 3000.0f),
          { true, 20.0f, 20000.0f, 0.0f } },
        { "Chorus at 40 ms and full depth", settingsOf (Mode::chorus, 100.0f, 40.0f), { false, 36.0f, 48.0f, 3.0f } },
    };
    for (const auto& c : cases)
    {
        const auto a = fitAxis (c.s);
        EXPECT_EQ (a.log, c.axis.log) << c.what;
        EXPECT_FLOAT_EQ (a.lo, c.axis.lo) << c.what;
        EXPECT_FLOAT_EQ (a.hi, c.axis.hi) << c.what;
        EXPECT_FLOAT_EQ (a.tick, c.axis.tick) << c.what;
        // The logarithmic axis carries a tick of 0, so the rule of four ticks to a span holds for
        // linear axes only.
        if (!a.log)
        {
            EXPECT_FLOAT_EQ (a.hi - a.lo, 4.0f * a.tick) << c.what;
        }
    }
}

/** Whether a span of the axis ladder holds a reach at some offset on its quarter grid: from 0 ms
    with a sixteenth of the span clear above it, or higher with room for 1.6 times the reach and a
    sixteenth clear at either end. */
bool someOffsetHolds (float span, Span r)
{
    const auto tick = span / 4.0f, margin = span / 16.0f;
    // On an axis from 0 the 1.6 rule is waived: 0.1 to 2 ms would need 3.04 ms of room, yet it
    // would be accepted on any span whose top margin clears 2 ms.
    if (r.lo >= 0.0f && r.hi <= span - margin)
        return true;
    if (1.6f * (r.hi - r.lo) > span)
        return false;
    // Offset 0 was settled above, so the search starts one tick up. It can stop at r.hi, because
    // an offset beyond that lies above r.lo as well. For 12 to 15 ms on a 6 ms span, 9 fails at
    // the top (15 > 14.625) and 10.5 is the first to pass (12 >= 10.875 and 15 <= 16.125).
    for (float offset = tick; offset <= r.hi; offset += tick)
        if (r.lo >= offset + margin && r.hi <= offset + span - margin)
            return true;
    return false;
}

// The depth step of 12.5 is exact in binary, so the loop does land on 100 and full depth is
// covered. Together the loops try 4 x 9 x 8 x 3 = 864 settings.
TEST (ScreenModel, EveryLinearAxisIsTheNarrowestThatHoldsItsReach)
{
    // Over the whole parameter space: a fitted axis holds the traces, the axis it fits is one it
    // keeps (no refit on the next frame), and no narrower span of the ladder would have held them,
    // so 0 to 80 ms stands only where nothing smaller does.
    for (const auto mode : { Mode::chorus, Mode::flanger, Mode::vibrato, Mode::throughZero })
        for (float depth = 0.0f; depth <= 100.0f; depth += 12.5f)
            for (float delay : { 0.3f, 1.0f, 2.0f, 5.0f, 12.0f, 20.0f, 25.0f, 40.0f })
                for (float drift : { 0.0f, 50.0f, 100.0f })
                {
                    const auto s = settingsOf (mode, depth, delay, drift);
                    const auto a = fitAxis (s);
                    const auto r = reach (s);
                    const auto what = ::testing::Message() << mode << " " << depth << " " << delay << " " << drift;
                    EXPECT_GE (r.lo, a.lo) << what;
                    EXPECT_LE (r.hi, a.hi) << what;
                    EXPECT_TRUE (axisStillFits (a, s)) << what;
                    EXPECT_GE (a.lo, 0.0f) << what;
                    // Only strictly narrower spans count as counterexamples. The check compares
                    // fitAxis with a separate statement of its rules, so a change to the margin or
                    // to the factor 1.6 has to be made in someOffsetHolds too.
                    for (const auto span : axisSpans)
                        if (span < a.hi - a.lo)
                        {
                            EXPECT_FALSE (someOffsetHolds (span, r)) << what << " fits " << span << " ms";
                        }
                }
}

TEST (ScreenModel, AxisStaysWhileTheSweepGrowsWithinItAndRefitsWhenItLeavesOrShrinks)
{
    const Axis defaults { false, 10.5f, 16.5f, 1.5f };
    struct Case
    {
        const char* what;
        Settings s;
        bool fits;
    };
    // Keeping an axis asks for less than fitting one. At 70 % the sweep is 12 to 16.2 ms, which
    // leaves 0.3 ms clear where a fresh fit wants 0.375, and still the axis stays. Shrinking has
    // slack too: the limit is 30 % of 6 = 1.8 ms, which 1.6 x 0.9 = 1.44 misses and 1.6 x 1.2 =
    // 1.92 meets.
    const Case cases[] = {
        { "the sweep it was fitted for", settingsOf (Mode::chorus, 50.0f), true },
        { "grown within the axis", settingsOf (Mode::chorus, 70.0f), true },
        { "grown past the top", settingsOf (Mode::chorus, 80.0f), false },
        { "moved below the bottom", settingsOf (Mode::chorus, 50.0f, 10.0f), false },
        { "shrunk to 0.9 ms: 1.6 x 0.9 is below 30 % of the 6 ms span", settingsOf (Mode::chorus, 15.0f), false },
        { "shrunk to 1.2 ms: 1.6 x 1.2 still reaches 30 %", settingsOf (Mode::chorus, 20.0f), true },
        { "Phaser on a linear axis", settingsOf (Mode::phaser, 50.0f), false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (axisStillFits (defaults, c.s), c.fits) << c.what;

    // The narrowest span (tick 0.5) is kept however small the sweep becomes.
    const Axis narrow { false, 0.5f, 2.5f, 0.5f };
    // The sweep is 1 % of 1.9 ms, or 0.019 ms, far under the 30 % limit. With no narrower span to
    // move to, applying the limit here would call for a refit at every check.
    EXPECT_TRUE (axisStillFits (narrow, settingsOf (Mode::flanger, 1.0f, 2.0f)));

    const Axis logAxis { true, 20.0f, 20000.0f, 0.0f };
    EXPECT_TRUE (axisStillFits (logAxis, settingsOf (Mode::phaser, 100.0f, 12.0f, 100.0f, 8000.0f)));
    EXPECT_FALSE (axisStillFits (logAxis, settingsOf (Mode::chorus, 50.0f)));
}

TEST (ScreenModel, DepthForEdgeInvertsTheSweepEdgeAndStaysWithinRange)
{
    for (const auto mode : { Mode::chorus, Mode::flanger, Mode::phaser, Mode::vibrato, Mode::throughZero })
        for (float depth : { 0.0f, 10.0f, 33.0f, 50.0f, 90.0f, 100.0f })
        {
            // The round trip works only where the edge is not held at a limit. The Phaser
            // qualifies here because 800 Hz at full depth reaches 6400 Hz, well below 20 kHz.
            auto s = settingsOf (mode, depth, mode == Mode::flanger ? 5.0f : 12.0f);
            EXPECT_NEAR (depthForEdge (s, sweepEdge (s)), depth, 1e-2f) << mode << " at " << depth;
        }

    struct Case
    {
        const char* what;
        Settings s;
        float value, percent;
    };
    // The result stays within 0 to 100 whatever value comes in. 14 ms gives (14 - 12) / 6, a
    // third. Through-Zero at a delay of 0 has no sweep width to divide by, yet a value above the 8
    // ms middle must give 100 and not an infinity. NaN needs care of its own, since comparisons
    // with it are false and a clamp may let it through.
    const Case cases[] = {
        { "Chorus at 12 ms: 14 ms is a third", settingsOf (Mode::chorus, 50.0f), 14.0f, 100.0f / 3.0f },
        { "Chorus far above", settingsOf (Mode::chorus, 50.0f), 40.0f, 100.0f },
        { "Chorus below its delay", settingsOf (Mode::chorus, 50.0f), 3.0f, 0.0f },
        { "Flanger: lower is deeper", settingsOf (Mode::flanger, 50.0f, 2.0f), 0.1f, 100.0f },
        { "Flanger above its delay", settingsOf (Mode::flanger, 50.0f, 2.0f), 3.0f, 0.0f },
        { "Flanger below its floor", settingsOf (Mode::flanger, 50.0f, 2.0f), -5.0f, 100.0f },
        { "Phaser below 1 Hz", settingsOf (Mode::phaser, 50.0f), -10.0f, 0.0f },
        { "Phaser far above", settingsOf (Mode::phaser, 50.0f), 1.0e6f, 100.0f },
        { "Vibrato below its centre", settingsOf (Mode::vibrato, 50.0f), 2.0f, 0.0f },
        { "Through-Zero at a tiny delay", settingsOf (Mode::throughZero, 50.0f, 0.0f), 9.0f, 100.0f },
        { "Chorus at a NaN", settingsOf (Mode::chorus, 50.0f), std::numeric_limits<float>::quiet_NaN(), 0.0f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (depthForEdge (c.s, c.value), c.percent, 1e-3f) << c.what;
}

TEST (ScreenModel, TheFreeSweepEdgeIsWhereTheDepthPutsTheEdgeBeforeThePhasersBandIsHeld)
{
    struct Case
    {
        float centreHz, depth, heldDepth;
    };
    // The band held at 20 kHz stands for a smaller depth than the one set: 8 kHz at 80 % reaches
    // 42.2 kHz, and 20 kHz is what 44.1 % gives.
    const Case held[] = { { 5000.0f, 100.0f, 66.7f }, { 8000.0f, 80.0f, 44.1f }, { 1700.0f, 100.0f, 100.0f } };
    for (const auto& c : held)
    {
        const auto s = settingsOf (Mode::phaser, c.depth, 12.0f, 0.0f, c.centreHz);
        // Neighbouring floats near 42 kHz are about 0.004 Hz apart, so this tolerance allows only
        // two or three steps of rounding.
        EXPECT_NEAR (freeSweepEdge (s), c.centreHz * std::exp2 (3.0f * c.depth / 100.0f), 1e-2f) << c.centreHz;
        EXPECT_NEAR (depthForEdge (s, freeSweepEdge (s)), c.depth, 1e-3f) << c.centreHz;
        // At 5 kHz the held edge gives log2 (20000 / 5000) / 3 = 2 / 3 of full depth although 100
        // % is set. Code that turns an edge back into a depth without changing the setting has to
        // start from freeSweepEdge.
        EXPECT_NEAR (depthForEdge (s, sweepEdge (s)), c.heldDepth, 0.05f) << c.centreHz;
    }
    for (const auto mode : { Mode::chorus, Mode::flanger, Mode::vibrato, Mode::throughZero })
    {
        const auto s = settingsOf (mode, 70.0f, 5.0f);
        // The delay modes have no such hold, so the two edges must agree exactly, not just
        // closely.
        EXPECT_EQ (freeSweepEdge (s), sweepEdge (s)) << mode;
    }
}

TEST (ScreenModel, WindowsShowTwoCycles)
{
    struct Case
    {
        float rate, window;
    };
    // The window is 2 / rate seconds, held within 0.5 to 10: 0.01 Hz would ask for 200 s and gets
    // 10, 10 Hz would ask for 0.2 s and gets 0.5. A rate of zero, below zero or NaN has no usable
    // period and gets the longest window.
    for (const auto& c :
         { Case { 0.01f, 10.0f }, Case { 10.0f, 0.5f }, Case { 0.6f, 10.0f / 3.0f }, Case { 0.0f, 10.0f },
           Case { -3.0f, 10.0f }, Case { 1.0f, 2.0f }, Case { std::numeric_limits<float>::quiet_NaN(), 10.0f } })
        EXPECT_FLOAT_EQ (windowFor (c.rate), c.window) << c.rate;

    // A window is kept while it shows 1.4 to 3 cycles, both ends included, so small changes of
    // rate do not rescale the time axis. Just outside, 0.91 Hz gives 3.03 cycles and 0.41 Hz gives
    // 1.37.
    EXPECT_TRUE (windowStillFits (10.0f / 3.0f, 0.6f));
    EXPECT_TRUE (windowStillFits (10.0f / 3.0f, 0.9f)); // exactly 3 cycles
    EXPECT_FALSE (windowStillFits (10.0f / 3.0f, 0.91f));
    EXPECT_TRUE (windowStillFits (10.0f / 3.0f, 0.42f)); // exactly 1.4 cycles
    EXPECT_FALSE (windowStillFits (10.0f / 3.0f, 0.41f));
}

TEST (ScreenModel, ValuesAndPlotPositionsMapBothWays)
{
    const Axis linear { false, 10.5f, 16.5f, 1.5f };
    const Axis logAxis { true, 20.0f, 20000.0f, 0.0f };
    constexpr float h = 300.0f; // grid from y = 22 (top) to y = 270 (bottom)
    EXPECT_FLOAT_EQ (yFor (linear, h, 16.5f), 22.0f);
    EXPECT_FLOAT_EQ (yFor (linear, h, 10.5f), 270.0f);
    EXPECT_FLOAT_EQ (yFor (linear, h, 13.5f), 146.0f);
    // 4.5 ms lies one whole 6 ms span under the axis, hence one grid height of 248 px under its
    // bottom line: 270 + 248.
    EXPECT_FLOAT_EQ (yFor (linear, h, 4.5f), 518.0f) << "not clamped";
    EXPECT_FLOAT_EQ (yFor (logAxis, h, 20000.0f), 22.0f);
    EXPECT_FLOAT_EQ (yFor (logAxis, h, 20.0f), 270.0f);
    EXPECT_NEAR (yFor (logAxis, h, 632.4555f), 146.0f, 1e-3f) << "the geometric middle";
    EXPECT_FLOAT_EQ (yFor (logAxis, h, 0.0f), yFor (logAxis, h, 1.0f)) << "values below 1 Hz sit at 1 Hz";

    // Positions outside the grid have to survive the trip as well, so neither direction may clamp
    // to the axis. On the logarithmic axis y = 310 is about 6.6 Hz, still above the 1 Hz floor of
    // yFor; past roughly y = 378 the floor would break the round trip.
    for (float y : { -18.0f, 0.0f, 22.0f, 100.0f, 270.0f, 310.0f })
    {
        EXPECT_NEAR (yFor (linear, h, valueFor (linear, h, y)), y, 1e-3f);
        EXPECT_NEAR (yFor (logAxis, h, valueFor (logAxis, h, y)), y, 1e-2f);
    }

    // A plot too short for its grid margins still maps finitely.
    EXPECT_TRUE (std::isfinite (valueFor (linear, 52.0f, 10.0f)));
    // The grid margins take 22 px above and 30 px below, so a height of 52 leaves a grid of 0 px
    // and a height of 0 a negative one. Neither may reach the caller as an infinity or a NaN.
    EXPECT_TRUE (std::isfinite (valueFor (linear, 0.0f, 10.0f)));

    // Time: now at W - 16, the window's length ago at x = 44.
    EXPECT_FLOAT_EQ (xForSecondsAgo (500.0f, 10.0f, 0.0f), 484.0f);
    EXPECT_FLOAT_EQ (xForSecondsAgo (500.0f, 10.0f, 10.0f), 44.0f);
    EXPECT_FLOAT_EQ (xForSecondsAgo (500.0f, 10.0f, 5.0f), 264.0f);
}

TEST (ScreenModel, SettingsDifferFieldByFieldAndANanAlwaysDiffers)
{
    const Settings base;
    EXPECT_FALSE (differ (base, base));
    // Every change starts again from base, so each field has to be noticed by itself and not
    // through one changed earlier.
    auto s = base;
    s.note = 3;
    EXPECT_TRUE (differ (base, s));
    s = base;
    s.sync = true;
    EXPECT_TRUE (differ (base, s));
    s = base;
    s.centreHz = 801.0f;
    EXPECT_TRUE (differ (base, s));
    s = base;
    s.rateHz = std::numeric_limits<float>::quiet_NaN();
    // The same object is passed twice on purpose: a comparison of the fields by value reports a
    // NaN as different from itself, while one by address or by bytes would not.
    EXPECT_TRUE (differ (s, s));
}

TEST (ScreenModel, ReadsTheParametersAndThePublishedRateWhileSynced)
{
    VorlanProcessor processor;
    // Built once and read several times below: read() must pick up the processor's present values,
    // not those at construction. The processor is declared first so that it outlives the object
    // reading from it.
    const Sources sources (processor);
    const auto set = [&processor] (const juce::String& id, float value)
    {
        auto* p = processor.apvts.getParameter (id);
        // setValueNotifyingHost takes a normalised 0 to 1 value, so plain units are converted
        // first. The trip through that range can round, which is why values set this way are
        // compared with a tolerance.
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    };

    auto s = sources.read();
    EXPECT_EQ (s.mode, Mode::chorus);
    EXPECT_EQ (s.voices, 2);
    EXPECT_EQ (s.note, 17);
    EXPECT_FALSE (s.sync);
    EXPECT_FLOAT_EQ (s.rateHz, 0.6f);
    EXPECT_FLOAT_EQ (s.depth, 50.0f);
    EXPECT_FLOAT_EQ (s.delayMs, 12.0f);
    EXPECT_FLOAT_EQ (s.centreHz, 800.0f);
    EXPECT_FLOAT_EQ (s.drift, 0.0f);

    set ("voices", 4.0f);
    set ("rate", 2.5f);
    set ("drift", 30.0f);
    // Stands in for the engine, as no audio is processed here. It differs from the rate
    // parameter's 2.5 so that each read shows which of the two sources was used.
    processor.currentRateHz.store (1.75f);
    s = sources.read();
    EXPECT_EQ (s.voices, 4);
    EXPECT_NEAR (s.rateHz, 2.5f, 1e-4f) << "free-running: the rate parameter";
    EXPECT_NEAR (s.drift, 30.0f, 1e-4f);

    set ("sync", 1.0f);
    // The enum's number is used as the parameter's value, so the order of the modes and the order
    // of the parameter's choices must match.
    set ("mode", (float)Mode::flanger);
    s = sources.read();
    EXPECT_TRUE (s.sync);
    EXPECT_FLOAT_EQ (s.rateHz, 1.75f) << "synced: the rate the engine derived from the tempo";
    EXPECT_EQ (s.mode, Mode::flanger);
    // The voices parameter was set to 4 above and not touched since; the 1 comes from the mode.
    EXPECT_EQ (s.voices, 1) << "one voice outside the Chorus";
}

} // namespace
} // namespace vorlan
