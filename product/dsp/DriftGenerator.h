#pragma once

#include <cstdint>

namespace vorlan::dsp
{

/** Slow random modulation in -1..1: white noise from a fixed-seed xorshift32 drawn at 1 kHz, two
    one-pole 0.5 Hz low-passes, a gain that brings the result to about full scale, a clamp, and a
    linear interpolation between the 1 kHz points. The seed is fixed per channel, so every instance
    at the same sample rate drifts identically. */
class DriftGenerator
{
public:
    static constexpr std::uint32_t seedLeft = 0x9e3779b9u;
    static constexpr std::uint32_t seedRight = 0x3c6ef372u;

    void prepare (double sampleRate, std::uint32_t newSeed) noexcept;
    void reset() noexcept;

    /** One sample of drift scaled by amount; at amount 0 the generator stands still and gives 0. */
    float process (float amount) noexcept
    {
        if (!(amount > 0.0f))
            return 0.0f;

        position += step;
        while (position >= 1.0)
            drawNext();
        return (previous + (next - previous) * (float)position) * amount;
    }

    float coefficient = 0.0f;
    float gain = 1.0f;
    float low1 = 0.0f, low2 = 0.0f, previous = 0.0f, next = 0.0f;
    double step = 1.0;
    double position = 1.0;
    std::uint32_t state = 1, seed = 1;

private:
    void drawNext() noexcept;
};

} // namespace vorlan::dsp
