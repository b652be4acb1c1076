#pragma once

#include "product/dsp/FastMath.h"
#include "product/dsp/Pair.h"

#include <algorithm>
#include <cmath>

namespace vorlan::dsp
{

/** A first-order all-pass in topology-preserving (trapezoidal) form: unity gain, 180 degrees of phase
    shift at its cutoff. The cutoff stays below 0.49 x the sample rate so the tangent stays finite. */
struct AllpassStage
{
    double sampleRate = 44100.0;
    float cutoff = 1000.0f;
    float G = 0.0f;
    float twoG = 0.0f, inputGain = -1.0f, stateGain = 2.0f;
    float state = 0.0f;

    void prepare (double newSampleRate) noexcept
    {
        sampleRate = newSampleRate;
        state = 0.0f;
        setCutoff (cutoff);
    }

    void reset() noexcept { state = 0.0f; }

    void setCutoff (float frequency) noexcept
    {
        cutoff = frequency;
        coefficientsFor (&frequency, 1, sampleRate, &G, &twoG, &inputGain, &stateGain);
    }

    /** The coefficients setCutoff gives for each of count cutoffs, in a loop the compiler vectorises:
        G = g / (1 + g) for g = tan (pi f / rate), worked out in double (from the tangent of the angle
        less an eighth of a turn) and rounded to float. */
    static void coefficientsFor (const float* cutoffs, int count, double sampleRate, float* G, float* twoG,
                                 float* inputGain, float* stateGain) noexcept;

    /** One sample. Written as out = (2G - 1) c + 2 (1 - G) state, so the path from one stage's input
        to the next stage's is a single multiply and add; the state update runs beside it. */
    float process (float c) noexcept
    {
        const auto out = inputGain * c + stateGain * state;
        state += twoG * (c - state);
        return out;
    }
};

/** One all-pass stage's coefficients for both channels (each lane as AllpassStage computes them); the
    states are kept by the caller so that a loop can switch coefficients without copying them. */
struct AllpassPair
{
    FloatPair cutoff, G, twoG, inputGain, stateGain;

    /** The coefficients of two lanes that lie side by side in each array (as coefficientsFor gives them
        for the two channels of a stage), each pair loaded whole. */
    static AllpassPair ofAdjacent (const float* cutoff, const float* G, const float* twoG, const float* inputGain,
                                   const float* stateGain) noexcept
    {
        return { adjacent (cutoff), adjacent (G), adjacent (twoG), adjacent (inputGain), adjacent (stateGain) };
    }

    /** Hands one lane's coefficients back to the channel's stage. */
    void storeTo (AllpassStage& stage, int lane) const noexcept
    {
        stage.cutoff = cutoff[lane];
        stage.G = G[lane];
        stage.twoG = twoG[lane];
        stage.inputGain = inputGain[lane];
        stage.stateGain = stateGain[lane];
    }

private:
    [[gnu::always_inline]] static FloatPair adjacent (const float* lanes) noexcept
    {
#if defined(__SSE2__)
        // One load of both floats, the upper lanes cleared.
        return (FloatPair)_mm_castsi128_ps (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (lanes)));
#else
        return pairOf (lanes[0], lanes[1]);
#endif
    }
};

/** A cascade of all-pass stages (AllpassStage or AllpassPair, with states of type Real) worked out so
    that its input reaches its output through a single gain. Each stage gives inputGain c + stateGain
    state, so the output is the product of the input gains times the input, plus each state times its
    own gain to the output (its stateGain times the input gains of the stages after it), summed in a
    tree. A feedback path from the output back to the input is then one multiply and add long instead
    of one per stage, and the states reach the output in a few steps instead of one per stage: those
    two paths are what bound a phaser with feedback. One channel (float) and both at once (FloatPair)
    run the same operations, so either gives the same samples. */
template <typename Real, int Stages>
struct AllpassCascade
{
    /** Up to this many stages the states are stepped stage after stage; beyond it, with feedback, the
        path from the input through every stage would lengthen the feedback path of the next sample but
        one. Without feedback nothing runs from one sample's output to the next, so any number of
        stages goes in turn, with the fewest operations. */
    static constexpr int kStagesInTurn = 6;

    /** through[j]: the input's gain on its way to stage j; through[Stages]: to the output. */
    Real through[Stages + 1];
    /** toOutput[j]: the gain of stage j's state on its way to the output. */
    Real toOutput[Stages];

    template <typename Stage>
    [[gnu::always_inline]] void setGains (const Stage* stages) noexcept
    {
        through[0] = Real {} + 1.0f;
        for (int j = 0; j < Stages; ++j)
            through[j + 1] = through[j] * stages[j].inputGain;
        auto after = Real {} + 1.0f;
        for (int j = Stages - 1; j >= 0; --j)
        {
            toOutput[j] = stages[j].stateGain * after;
            after = after * stages[j].inputGain;
        }
    }

    /** The feedback gain carried through the stages to the output. It does not depend on what is fed
        back, so it is worked out beside the path from one sample's output to the next. */
    [[gnu::always_inline]] Real carried (Real feedback) const noexcept { return through[Stages] * feedback; }

    /** What is fed back, the limiter's gain times the signal it limits, adds at the input: the signal
        times the feedback, then times the gain. The gain comes last, so the rest is ready while the
        limiter still works it out on the chain from one sample's output to the next. */
    [[gnu::always_inline]] static Real fedAtInput (Real feedback, Real signal, Real gain) noexcept
    {
        return (signal * feedback) * gain;
    }

    /** What is fed back adds at the output: carried (feedback) times the signal, then times the gain. */
    [[gnu::always_inline]] Real fedAtOutput (Real feedback, Real signal, Real gain) const noexcept
    {
        return (carried (feedback) * signal) * gain;
    }

    /** One sample: the output for the input x plus what is fed back, given as what that adds at the input
        (atInput) and at the output (atOutput), each stage's state stepped on by the input it receives. */
    template <bool Feedback, typename Stage, typename StateOf>
    [[gnu::always_inline]] Real process (Real x, Real atInput, Real atOutput, const Stage* stages,
                                         StateOf&& stateOf) const noexcept
    {
        Real weighted[Stages];
        for (int j = 0; j < Stages; ++j)
            weighted[j] = toOutput[j] * stateOf (j);
        const auto direct = through[Stages] * x + treeSum<0, Stages> (weighted);
        const auto y = Feedback ? direct + atOutput : direct;

        const auto u = Feedback ? x + atInput : x;
        if constexpr (!Feedback || Stages <= kStagesInTurn)
        {
            // The stages in turn, each from the input it receives: the fewest operations.
            auto c = u;
            for (int j = 0; j < Stages; ++j)
            {
                const auto out = stages[j].inputGain * c + stages[j].stateGain * stateOf (j);
                stateOf (j) += stages[j].twoG * (c - stateOf (j));
                c = out;
            }
        }
        else
        {
            // Each stage's input as the input's gain on its way there plus what the states ahead of it
            // give, so that the path from u to the last stage stays short however many stages there are.
            Real rests[Stages];
            auto rest = stages[0].stateGain * stateOf (0);
            for (int j = 1; j < Stages; ++j)
            {
                rests[j] = rest;
                rest = stages[j].inputGain * rest + stages[j].stateGain * stateOf (j);
            }
            stateOf (0) += stages[0].twoG * (u - stateOf (0));
            for (int j = 1; j < Stages; ++j)
                stateOf (j) += stages[j].twoG * ((through[j] * u + rests[j]) - stateOf (j));
        }
        return y;
    }

private:
    /** values[First] + ... + values[First + Count - 1], in halves. */
    template <int First, int Count>
    [[gnu::always_inline]] static Real treeSum (const Real* values) noexcept
    {
        if constexpr (Count == 1)
            return values[First];
        else
            return treeSum<First, Count / 2> (values) + treeSum<First + Count / 2, Count - Count / 2> (values);
    }
};

} // namespace vorlan::dsp
