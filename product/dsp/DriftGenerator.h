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

    /** process for each of count amounts in turn, for two generators side by side (their positions
        stay in registers between draws, and their two chains from sample to sample run together). */
    static void processPair (DriftGenerator& first, DriftGenerator& second, const float* amounts, int count,
                             float* firstValues, float* secondValues) noexcept
    {
        auto a = first.position, b = second.position;
        for (int i = 0; i < count; ++i)
        {
            const auto amount = amounts[i];
            if (!(amount > 0.0f))
            {
                firstValues[i] = secondValues[i] = 0.0f;
                continue;
            }
            a += first.step;
            b += second.step;
            if (a >= 1.0)
                a = first.drawFrom (a);
            if (b >= 1.0)
                b = second.drawFrom (b);
            firstValues[i] = (first.previous + (first.next - first.previous) * (float)a) * amount;
            secondValues[i] = (second.previous + (second.next - second.previous) * (float)b) * amount;
        }
        first.position = a;
        second.position = b;
    }

    float coefficient = 0.0f;
    float gain = 1.0f;
    float low1 = 0.0f, low2 = 0.0f, previous = 0.0f, next = 0.0f;
    double step = 1.0;
    double position = 1.0;
    std::uint32_t state = 1, seed = 1;

private:
    void drawNext() noexcept;

    /** The draws that bring a position of 1 or more back below 1; returns the new position. */
    double drawFrom (double at) noexcept
    {
        position = at;
        while (position >= 1.0)
            drawNext();
        return position;
    }
};

} // namespace vorlan::dsp
