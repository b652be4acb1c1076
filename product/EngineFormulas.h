#pragma once

// What the engine's sample loop and its chunked loops share: the modes' formulas (ModeFormulas.h)
// and the loops' own, so that both compute every value the same way, and the choice of the loop's
// instantiation for the block's mode and voice or stage count.

#include "product/ModeFormulas.h"
#include "product/VorlanProcessor.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <type_traits>
#include <utility>

namespace vorlan::engine
{
using namespace formulas;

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

/** Whether a mode's loop needs the cosine of the LFO as well as its sine: only further voices of a
    delay line, turned on from the first, do (Count is the voice count of the delay-line modes, the
    stage count of the phaser). */
template <Mode M, int Count>
constexpr bool needsCosine = infoOf (M).path == Path::delayLine&& Count > 1;

/** The LFO's sine (and where needed its cosine) at a phase in turns. */
template <Mode M, int Count>
[[gnu::always_inline]] inline dsp::fastmath::SinCos lfoAt (double phase) noexcept
{
    if constexpr (needsCosine<M, Count>)
        return dsp::fastmath::sinCosTwoPi (phase);
    else
        return { dsp::fastmath::sinTwoPi (phase), 0.0 };
}

namespace detail
{
/** Calls visit with M and the one of Counts that count is, or else with the last of them, each as a
    type. */
template <Mode M, const auto& Counts, std::size_t... I, typename Visit>
void visitCount (int count, Visit&& visit, std::index_sequence<I...>)
{
    constexpr auto last = sizeof...(I);
    using Chosen = std::integral_constant<Mode, M>;
    if (!((count == Counts[I] && (visit (Chosen(), std::integral_constant<int, Counts[I]>()), true)) || ...))
        visit (Chosen(), std::integral_constant<int, Counts[last]>());
}

inline constexpr int voiceCounts[] = { 1, 2, 3, 4 };
static_assert (std::size (voiceCounts) == maxVoices);

/** Calls visit with M and its count as types: its voice count where it has voices, its stage count
    where it has stages, else 1. */
template <Mode M, typename Visit>
void visitCountOf (int voices, int stages, Visit&& visit)
{
    constexpr auto& controls = infoOf (M).controls;
    if constexpr (controls.voices)
        visitCount<M, voiceCounts> (voices, visit, std::make_index_sequence<std::size (voiceCounts) - 1>());
    else if constexpr (controls.stages)
        visitCount<M, stageCounts> (stages, visit, std::make_index_sequence<std::size (stageCounts) - 1>());
    else
        visit (std::integral_constant<Mode, M>(), std::integral_constant<int, 1>());
}

template <bool WithPhaser, typename Visit, std::size_t... I>
void visitModeAndCount (Mode mode, int voices, int stages, Visit&& visit, std::index_sequence<I...>)
{
    const auto visitIf = [&] (auto chosen)
    {
        constexpr auto m = decltype (chosen)::value;
        if constexpr (WithPhaser || infoOf (m).path != Path::allpassCascade)
            if (mode == m)
                visitCountOf<m> (voices, stages, visit);
    };
    (visitIf (std::integral_constant<Mode, (Mode)I>()), ...);
}
} // namespace detail

/** Calls visit with the mode and its voice count (delay-line modes with voices) or stage count
    (Phaser) as types, so that the loops are compiled for exactly that; every mode of the table is
    compiled. WithPhaser false leaves out the modes of the all-pass cascade. */
template <bool WithPhaser, typename Visit>
void visitModeAndCount (Mode mode, int voices, int stages, Visit&& visit)
{
    detail::visitModeAndCount<WithPhaser> (mode, voices, stages, visit, std::make_index_sequence<modeCount>());
}
} // namespace vorlan::engine
