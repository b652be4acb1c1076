#pragma once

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
        const auto rate = (float)sampleRate;
        const auto g = std::tan (3.14159265358979f * std::min (frequency, 0.49f * rate) / rate);
        G = g / (1.0f + g);
    }

    float process (float c) noexcept
    {
        const auto v = (c - state) * G;
        const auto lp = v + state;
        state = lp + v;
        return 2.0f * lp - c;
    }
};

} // namespace vorlan::dsp
