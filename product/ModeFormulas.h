#pragma once

// The modes' formulas and their constants: where each mode's taps, sweeps and centre lie. The
// engine's loops and block control, the editor's plates and the screen's model and texts all take
// them from here, so that what the screen draws and the controls allow is what the engine does.
// Nothing here needs JUCE.

#include "product/Modes.h"
#include "product/dsp/FastMath.h"

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <utility>

namespace vorlan::formulas
{
/** The fixed centre tap: Vibrato sweeps around it and Through-Zero's reference sits on it, and both
    delay the whole signal by it (the latency they report). */
constexpr float kCentreTapMs = 8.0f;
/** Sweep of a voice at full depth: Chorus upwards from the delay, Vibrato around the centre tap. */
constexpr float kSweepMs = 6.0f;
/** The Flanger sweeps down from the set delay to this. */
constexpr float kFlangerFloorMs = 0.1f;
/** Drift lengthens or shortens the delay-line taps by up to 12 %, moves the phaser by up to 0.6
    octave and the through-zero sweep by 15 % of its range. */
constexpr float kDriftDelayShare = 0.12f;
constexpr float kDriftPhaserOctaves = 0.6f;
constexpr float kDriftThroughZeroShare = 0.15f;
/** The phaser sweeps up to this many octaves either side of its centre, never below kLowestPhaserHz. */
constexpr float kPhaserDepthOctaves = 3.0f;
constexpr float kLowestPhaserHz = 20.0f;
/** The through-zero sweep reaches this far either side of the reference; in Through-Zero the Delay
    control, which sets the sweep, stops here. */
constexpr float kThroughZeroRangeMs = 8.0f;

/** The all-pass stage counts the "stages" parameter chooses from, in its order, and the most voices. */
inline constexpr int stageCounts[] = { 2, 4, 6, 8, 12 };
inline constexpr int stageChoices = (int)std::size (stageCounts);
inline constexpr int maxStages = *std::max_element (std::begin (stageCounts), std::end (stageCounts));
inline constexpr int maxVoices = 4;

/** The stage count of a "stages" index (held to its choices). */
constexpr int stageCountAt (int index) noexcept { return stageCounts[std::clamp (index, 0, stageChoices - 1)]; }

/** The "stages" index of a stage count, or -1 when it is none of the choices. */
constexpr int stagesIndexOf (int count) noexcept
{
    for (int i = 0; i < stageChoices; ++i)
        if (stageCounts[i] == count)
            return i;
    return -1;
}

/** A time in ms as seconds (correctly rounded, so 8 ms is the double nearest to 0.008). */
constexpr double secondsOf (float ms) noexcept { return (double)ms / 1000.0; }

/** The latency a mode reports, in seconds. */
constexpr double latencySecondsOf (Mode mode) noexcept
{
    switch (infoOf (mode).latency)
    {
    case Latency::none:
        return 0.0;
    case Latency::centreTap:
        return secondsOf (kCentreTapMs);
    }
    return 0.0;
}

/** Through-Zero's reference delay, and its swept tap's longest reach. */
constexpr double kThroughZeroReferenceSeconds = secondsOf (kCentreTapMs);
constexpr double kThroughZeroLongestSweepSeconds = secondsOf (kCentreTapMs + kThroughZeroRangeMs);

template <Mode>
constexpr bool noFormulaFor = false;

/** A delay-line voice's tap in ms for its LFO value (0..1), before drift. */
template <Mode M>
[[gnu::always_inline]] inline float tapMs (float value, float delayMs, float depth) noexcept
{
    static_assert (infoOf (M).path == Path::delayLine, "only the delay-line modes have taps");
    if constexpr (M == Mode::chorus)
        return delayMs + value * kSweepMs * depth;
    else if constexpr (M == Mode::flanger)
        return (1.0f - value * depth) * (delayMs - kFlangerFloorMs) + kFlangerFloorMs;
    else if constexpr (M == Mode::vibrato)
        return kCentreTapMs + (value - 0.5f) * kSweepMs * depth;
    else
        static_assert (noFormulaFor<M>, "a delay-line mode needs its tap's formula here");
}

/** How drift scales a delay-line tap. */
[[gnu::always_inline]] inline float driftMultiplier (float drift) noexcept { return 1.0f + kDriftDelayShare * drift; }

/** The phaser's sweep for the LFO's sine s, in octaves from its centre. */
[[gnu::always_inline]] inline float phaserOctaves (float drift, float depth, float s) noexcept
{
    return kDriftPhaserOctaves * drift + kPhaserDepthOctaves * depth * s;
}

/** The phaser's swept frequency for the power of two of its octaves, kept within its range. */
[[gnu::always_inline]] inline float phaserHzOf (float power, float centreHz, float highestHz) noexcept
{
    const auto f = power * centreHz;
    return f < kLowestPhaserHz ? kLowestPhaserHz : std::min (f, highestHz);
}

/** The phaser's swept frequency for the LFO's sine s, kept within its range. */
[[gnu::always_inline]] inline float sweptPhaserHz (float drift, float depth, float s, float centreHz,
                                                   float highestHz) noexcept
{
    return phaserHzOf (dsp::fastmath::exp2Of (phaserOctaves (drift, depth, s)), centreHz, highestHz);
}

/** How far the through-zero sweep reaches either side of the reference at a delay and depth (0..1). */
inline float throughZeroDepthMs (float delayMs, float depth) noexcept
{
    return std::min (delayMs, kThroughZeroRangeMs) * depth;
}

/** The through-zero sweep in ms for the LFO's sine s. */
[[gnu::always_inline]] inline float throughZeroSweepMs (float drift, float s, float depthMs) noexcept
{
    return std::clamp ((kDriftThroughZeroShare * drift + s) * depthMs, -kThroughZeroRangeMs, kThroughZeroRangeMs);
}

namespace detail
{
/** The longest tap of a mode over the delays from shortest to longest, at any depth and LFO value,
    with drift at its most (or at none); 0 for a mode without taps. Each tap's formula is linear in
    the value, the depth and the delay, so its longest lies at an end of each. */
template <Mode M>
float longestTapMs (float shortestDelayMs, float longestDelayMs, bool drift) noexcept
{
    if constexpr (infoOf (M).path != Path::delayLine)
    {
        return 0.0f;
    }
    else
    {
        auto longest = 0.0f;
        for (const auto delayMs : { shortestDelayMs, longestDelayMs })
            for (const auto value : { 0.0f, 1.0f })
                for (const auto depth : { 0.0f, 1.0f })
                    longest = std::max (longest, tapMs<M> (value, delayMs, depth));
        return longest * driftMultiplier (drift ? 1.0f : 0.0f);
    }
}

template <std::size_t... I>
float longestTapMs (float shortestDelayMs, float longestDelayMs, bool drift, std::index_sequence<I...>) noexcept
{
    auto longest = 0.0f;
    ((longest = std::max (longest, longestTapMs<(Mode)I> (shortestDelayMs, longestDelayMs, drift))), ...);
    return longest;
}
} // namespace detail

/** The longest tap any delay-line mode reads, in ms, for the Delay parameter's range: with the drift
    at its most, what the delay lines must hold; without, the longest pass through one. */
inline float longestTapMs (float shortestDelayMs, float longestDelayMs, bool drift) noexcept
{
    return detail::longestTapMs (shortestDelayMs, longestDelayMs, drift, std::make_index_sequence<modeCount>());
}
} // namespace vorlan::formulas
