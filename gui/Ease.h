#pragma once

#include <cmath>

namespace tovan
{

/** A value that glides toward its target on display frames: each step moves it by
    (target - current) x (1 - exp(-dt / tau)) and lands it on the target once it is within 1e-4.
    Animated widgets hold one per animated amount and repaint only while one moves. */
struct Ease
{
    float current = 0.0f;
    float target = 0.0f;
    float tauMs = 50.0f;

    /** Steps by dt seconds; returns true when the value moved. */
    bool step (double dtSeconds)
    {
        if (current == target)
            return false;
        const auto amount = 1.0 - std::exp (-1000.0 * dtSeconds / static_cast<double> (tauMs));
        current += static_cast<float> ((static_cast<double> (target) - current) * amount);
        if (std::abs (target - current) < 1.0e-4f)
            current = target;
        return true;
    }

    /** Jumps to a value with no animation. */
    void snapTo (float value) { current = target = value; }

    bool moving() const { return current != target; }
};

} // namespace tovan
