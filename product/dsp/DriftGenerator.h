#pragma once

#include <algorithm>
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

        ++stepsSinceOrigin;
        position = positionAt (stepsSinceOrigin);
        if (position >= 1.0)
        {
            while (position >= 1.0)
                drawNext();
            origin = position;
            stepsSinceOrigin = 0;
        }
        return valueAt (position, amount);
    }

    /** process for each of count amounts in turn, for two generators side by side. Where every amount
        drifts, the samples between two draws are worked out in one loop the compiler vectorises (the
        position is the origin plus a multiple of the step, not a running sum), and only the samples
        that draw go one by one. */
    static void processPair (DriftGenerator& first, DriftGenerator& second, const float* amounts, int count,
                             float* firstValues, float* secondValues) noexcept;

    float coefficient = 0.0f;
    float gain = 1.0f;
    float low1 = 0.0f, low2 = 0.0f, previous = 0.0f, next = 0.0f;
    double step = 1.0;
    double stepsPerDraw = 1.0;
    /** The position of the latest sample: the origin (where the latest draw left it) plus
        stepsSinceOrigin steps. */
    double position = 1.0;
    double origin = 1.0;
    int stepsSinceOrigin = 0;
    std::uint32_t state = 1, seed = 1;

private:
    void drawNext() noexcept;

    [[gnu::always_inline]] double positionAt (int steps) const noexcept { return origin + (double)steps * step; }
    [[gnu::always_inline]] float valueAt (double at, float amount) const noexcept
    {
        return (previous + (next - previous) * (float)at) * amount;
    }

    /** How many of the next samples (at most limit) come before the next draw. */
    int samplesBeforeDraw (int limit) const noexcept
    {
        const auto ahead = (1.0 - origin) * stepsPerDraw - (double)stepsSinceOrigin - 1.0;
        auto n = (int)std::clamp (ahead, 0.0, (double)limit);
        while (n > 0 && positionAt (stepsSinceOrigin + n) >= 1.0)
            --n;
        while (n < limit && positionAt (stepsSinceOrigin + n + 1) < 1.0)
            ++n;
        return n;
    }

    /** process for count amounts that all drift. */
    void processDrifting (const float* amounts, int count, float* values) noexcept;
    /** processDrifting for two generators that stand at the same position. */
    static void processDriftingTogether (DriftGenerator& first, DriftGenerator& second, const float* amounts, int count,
                                         float* firstValues, float* secondValues) noexcept;
};

} // namespace vorlan::dsp
