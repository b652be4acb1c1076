#pragma once

#include <cmath>

namespace vorlan::dsp
{

/** Two cascaded one-pole low-passes with a snap to the target: the glide of every continuous engine
    parameter. The engine smooths logarithms (delay, rate, centre, gain), so the glide is exponential.

    In float the stages can stop short of the target: once a step is below half an ulp of the value
    neither stage moves any more (a 6 -> 12 ms delay change would settle at 11.995 ms). When a step
    leaves both stages where they were, each creeps one ulp on towards its target instead, so the glide
    stays continuous and still lands exactly on the target. */
struct Smoother
{
    float coefficient = 0.0f;
    float target = 1.0f;
    float stage1 = 1.0f;
    float stage2 = 1.0f;

    /** The one-pole coefficient of a time constant, computed in double. */
    void setTimeConstant (double seconds, double sampleRate)
    {
        coefficient = (float)(1.0 - std::exp (-1.0 / (seconds * sampleRate)));
    }

    void snap (float value) noexcept { target = stage1 = stage2 = value; }
    bool isSettled() const noexcept { return stage1 == target && stage2 == target; }
    float value() const noexcept { return stage2; }

    /** One sample; returns the smoothed value. */
    [[gnu::always_inline]] float step() noexcept
    {
        if (isSettled())
            return stage2;

        auto s1 = stage1 + (target - stage1) * coefficient;
        auto s2 = stage2 + (s1 - stage2) * coefficient;
        if (s1 == stage1 && s2 == stage2)
        {
            s1 = std::nextafter (s1, target);
            s2 = std::nextafter (s2, s1);
        }
        stage1 = s1;
        stage2 = s2;

        if (std::abs (target - stage2) < 1e-7f && std::abs (target - stage1) < 1e-7f)
            stage1 = stage2 = target;
        return stage2;
    }
};

} // namespace vorlan::dsp
