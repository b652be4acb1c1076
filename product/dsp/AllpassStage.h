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
        G = g / (1 + g) for g = tan (pi f / rate), from the sine and cosine of the angle in double. */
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

    [[gnu::always_inline]] FloatPair process (FloatPair c, FloatPair& state) const noexcept
    {
        const auto out = inputGain * c + stateGain * state;
        state += twoG * (c - state);
        return out;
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
};

} // namespace vorlan::dsp
