#pragma once

// What the engine's sample loop and its chunked loops share: the constants and formulas of the
// signal paths, so that both compute every value the same way, and the choice of the loop's
// instantiation for the block's mode and voice or stage count.

#include "product/VorlanProcessor.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace vorlan::engine
{
// The vibrato sweeps around this delay; it is the latency the latency modes report.
constexpr float kVibratoCentreMs = 8.0f;
// Sweep of a voice at full depth: chorus upwards from the delay, vibrato around its centre.
constexpr float kSweepMs = 6.0f;
// The flanger sweeps down from the set delay to this.
constexpr float kFlangerFloorMs = 0.1f;
// Drift lengthens or shortens the delay-mode taps by up to 12 %, moves the phaser by up to 0.6
// octave and the through-zero sweep by 15 % of its range.
constexpr float kDriftDelayShare = 0.12f;
constexpr float kDriftPhaserOctaves = 0.6f;
constexpr float kDriftThroughZeroShare = 0.15f;
constexpr float kPhaserDepthOctaves = 3.0f;
constexpr float kThroughZeroRangeMs = 8.0f;
constexpr float kLowestPhaserHz = 20.0f;

inline float smoothstep (float x) noexcept { return x * x * (3.0f - 2.0f * x); }

/** One sample of the LFO's phase: the increment, then a share of the tempo lock's error (all of an
    error too small to share out), then the wrap into 0..1. */
inline double advancePhase (double phase, double increment, double& error, double lockCoefficient) noexcept
{
    phase += increment;
    if (error != 0.0)
    {
        const auto d = std::abs (error) < 1e-9 ? error : error * lockCoefficient;
        phase += d;
        error -= d;
    }
    if (phase >= 1.0)
        phase -= 1.0;
    else if (phase < 0.0)
        phase += 1.0;
    return phase;
}

inline float moveFade (float fade, bool down, float step) noexcept
{
    return std::clamp (down ? fade - step : fade + step, 0.0f, 1.0f);
}

/** The dry and wet gains of the mix law for the wet share w and the blend b towards Phaser's linear
    law: equal power outside Phaser (cos and sin of w pi / 2), linear in Phaser, blended while
    switching between them. The sine and cosine are taken in double and rounded to float. */
struct MixGains
{
    float dry, wet;
};
[[gnu::always_inline]] inline MixGains mixLaw (float w, float b) noexcept
{
    const auto turn = dsp::fastmath::sinCosTwoPi ((double)w * 0.25);
    const auto cosine = (float)turn.cos;
    const auto sine = (float)turn.sin;
    return { cosine + b * ((1.0f - w) - cosine), sine + b * (w - sine) };
}

// The sum of the voices over sqrt (voices): the division by 1 or by 2 (4 voices) is exact as a product.
template <int Voices, typename Value>
[[gnu::always_inline]] inline Value normaliseVoices (Value sum, float norm) noexcept
{
    if constexpr (Voices == 1)
        return sum;
    else if constexpr (Voices == 4)
        return sum * 0.5f;
    else
        return sum / norm;
}

/** A delay-mode voice's tap in ms for its LFO value (0..1), before drift. */
template <int ModeNumber>
[[gnu::always_inline]] inline float tapMs (float value, float delayMs, float depth) noexcept
{
    if constexpr (ModeNumber == VorlanProcessor::chorus)
        return delayMs + value * kSweepMs * depth;
    else if constexpr (ModeNumber == VorlanProcessor::flanger)
        return (1.0f - value * depth) * (delayMs - kFlangerFloorMs) + kFlangerFloorMs;
    else
        return kVibratoCentreMs + (value - 0.5f) * kSweepMs * depth;
}

/** How drift scales a delay-mode tap. */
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

/** The through-zero sweep in ms for the LFO's sine s. */
[[gnu::always_inline]] inline float throughZeroSweepMs (float drift, float s, float depthMs) noexcept
{
    return std::clamp ((kDriftThroughZeroShare * drift + s) * depthMs, -kThroughZeroRangeMs, kThroughZeroRangeMs);
}

/** What goes back into the line or cascade: y limited when there is feedback; without it the limiter
    only follows y, so that feedback switched on later starts from the right state. */
template <bool Feedback, typename Limiter, typename Value>
[[gnu::always_inline]] inline Value feedbackOf (Limiter& limiter, Value y) noexcept
{
    if constexpr (Feedback)
        return limiter.process (y);
    limiter.follow (y);
    return y;
}

/** Whether a mode's loop needs the cosine of the LFO as well as its sine: only further chorus voices,
    turned on from the first, do (Count is the voice count of the delay modes, the stage count of the
    phaser). */
template <int ModeNumber, int Count>
constexpr bool needsCosine =
    ModeNumber != VorlanProcessor::phaser&& ModeNumber != VorlanProcessor::throughZero&& Count > 1;

/** The LFO's sine (and where needed its cosine) at a phase in turns. */
template <int ModeNumber, int Count>
[[gnu::always_inline]] inline dsp::fastmath::SinCos lfoAt (double phase) noexcept
{
    if constexpr (needsCosine<ModeNumber, Count>)
        return dsp::fastmath::sinCosTwoPi (phase);
    else
        return { dsp::fastmath::sinTwoPi (phase), 0.0 };
}

/** Calls visit with Mode and the one of Counts that count is, or else with Last, each as a type. */
template <int Mode, int Last, int... Counts, typename Visit>
void visitCount (int count, Visit&& visit)
{
    using Chosen = std::integral_constant<int, Mode>;
    if (!((count == Counts && (visit (Chosen(), std::integral_constant<int, Counts>()), true)) || ...))
        visit (Chosen(), std::integral_constant<int, Last>());
}

/** Calls visit with the mode and its voice count (delay modes) or stage count (Phaser) as types, so
    that the loops are compiled for exactly that. WithPhaser false leaves the phaser out. */
template <bool WithPhaser, typename Visit>
void visitModeAndCount (int mode, int voices, int stages, Visit&& visit)
{
    switch (mode)
    {
    case VorlanProcessor::chorus:
        return visitCount<VorlanProcessor::chorus, 4, 1, 2, 3> (voices, visit);
    case VorlanProcessor::flanger:
        return visitCount<VorlanProcessor::flanger, 1> (1, visit);
    case VorlanProcessor::vibrato:
        return visitCount<VorlanProcessor::vibrato, 1> (1, visit);
    case VorlanProcessor::phaser:
        if constexpr (WithPhaser)
            visitCount<VorlanProcessor::phaser, 12, 2, 4, 6, 8> (stages, visit);
        return;
    default:
        return visitCount<VorlanProcessor::throughZero, 1> (1, visit);
    }
}
} // namespace vorlan::engine
