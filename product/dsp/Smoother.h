#pragma once

#include <algorithm>
#include <cmath>

namespace vorlan::dsp
{

/** Two cascaded one-pole low-passes with a snap to the target: the glide of every continuous engine
    parameter. The engine smooths logarithms (delay, rate, centre, gain), so the glide is exponential.

    Setting target starts a glide towards it from the present values. The glide is kept as the two
    stages' distances from the target and computed in closed form from an anchor: after n steps of
    coefficient c (a = 1 - c) the distances are
        e1(n) = a^n e1(0),    e2(n) = a^n e2(0) + n c a^n e1(0),
    which is what the two one-poles give step by step, without a chain from one sample to the next, so
    a glide over a chunk is one loop the compiler vectorises. The anchor moves on every `period` steps
    and whenever the target changes. From rest the distances only shrink, so such a glide never passes
    the target; once both values stand on the target, or both distances are below kSnapDistance, they
    snap to 0 and the value lands exactly on the target.

    step and stepInto give the same values bit for bit for the same sequence of steps. */
class Smoother
{
public:
    /** Steps from one anchor to the next. */
    static constexpr int period = 64;

    explicit Smoother (float start = 1.0f) noexcept { snap (start); }

    /** The one-pole coefficient of a time constant, and the powers of the glide, computed in double. */
    void setTimeConstant (double seconds, double sampleRate) noexcept
    {
        const auto c = 1.0 - std::exp (-1.0 / (seconds * sampleRate));
        coefficient = (float)c;
        for (int n = 0; n <= period; ++n)
        {
            const auto power = std::pow (1.0 - c, (double)n);
            decay[n] = (float)power;
            carry[n] = (float)((double)n * c * power);
        }
    }

    void snap (float value) noexcept
    {
        target = anchoredTarget = stage1 = stage2 = value;
        anchor1 = anchor2 = distance1 = distance2 = 0.0f;
        steps = 0;
    }

    bool isSettled() const noexcept { return stage1 == target && stage2 == target; }
    float value() const noexcept { return stage2; }

    /** One sample; returns the smoothed value. */
    [[gnu::always_inline]] float step() noexcept
    {
        if (isSettled())
            return stage2;
        moveAnchor();
        ++steps;
        const auto e1 = firstDistanceAt (steps);
        const auto e2 = secondDistanceAt (steps);
        if (landed (e1, e2))
            snap (target);
        else
            store (e1, e2);
        return stage2;
    }

    /** step for count samples in turn, each value into values[i]. */
    void stepInto (float* values, int count) noexcept
    {
        for (int i = 0; i < count;)
        {
            if (isSettled())
            {
                std::fill (values + i, values + count, stage2);
                return;
            }
            moveAnchor();
            const auto run = std::min (count - i, period - steps);
            glide (values + i, run);
            i += run;
        }
    }

    /** The one-pole coefficient, for display and checks. */
    float coefficient = 0.0f;

    float target = 1.0f;
    float stage1 = 1.0f, stage2 = 1.0f;
    // The glide's state, read by the checks that nothing lingers as a denormal.
    float distance1 = 0.0f, distance2 = 0.0f;
    float anchor1 = 0.0f, anchor2 = 0.0f;
    float anchoredTarget = 1.0f;

private:
    // Distances below this snap to 0: far below what any control resolves.
    static constexpr float kSnapDistance = 1e-7f;

    [[gnu::always_inline]] float firstDistanceAt (int n) const noexcept { return anchor1 * decay[n]; }
    [[gnu::always_inline]] float secondDistanceAt (int n) const noexcept
    {
        return anchor2 * decay[n] + anchor1 * carry[n];
    }
    /** Whether the glide has arrived: both values stand on the target, or both distances are too small
        to matter. Without short cuts, so that a loop over samples vectorises. */
    [[gnu::always_inline]] static bool landedAt (float t, float e1, float e2) noexcept
    {
        const auto negligible = (std::abs (e1) < kSnapDistance) & (std::abs (e2) < kSnapDistance);
        const auto standing = (t + e1 == t) & (t + e2 == t);
        return negligible | standing;
    }
    [[gnu::always_inline]] bool landed (float e1, float e2) const noexcept { return landedAt (target, e1, e2); }

    /** The anchor moves on after a period of steps, and to the present values when the target changed. */
    void moveAnchor() noexcept
    {
        if (target != anchoredTarget)
        {
            anchoredTarget = target;
            distance1 = stage1 - target;
            distance2 = stage2 - target;
            steps = period;
        }
        if (steps == period)
        {
            anchor1 = distance1;
            anchor2 = distance2;
            steps = 0;
        }
    }

    void store (float e1, float e2) noexcept
    {
        distance1 = e1;
        distance2 = e2;
        stage1 = target + e1;
        stage2 = target + e2;
    }

    /** The next run steps (within one period) into values. The state is read into locals first: the
        stores to values could otherwise be the state's own, and the loop would not vectorise. */
    void glide (float* values, int run) noexcept
    {
        const auto t = target, a1 = anchor1, a2 = anchor2;
        const auto* decays = decay + steps + 1;
        const auto* carries = carry + steps + 1;
        auto arrivals = 0;
        for (int j = 0; j < run; ++j)
        {
            const auto e1 = a1 * decays[j];
            const auto e2 = a2 * decays[j] + a1 * carries[j];
            values[j] = t + e2;
            arrivals += landedAt (t, e1, e2) ? 1 : 0;
        }
        if (arrivals == 0)
        {
            steps += run;
            store (firstDistanceAt (steps), secondDistanceAt (steps));
            return;
        }
        // The first step that lands snaps; the values from it on are the target.
        int j = 0;
        while (!landed (firstDistanceAt (steps + 1 + j), secondDistanceAt (steps + 1 + j)))
            ++j;
        std::fill (values + j, values + run, t);
        snap (t);
    }

    int steps = 0;
    float decay[period + 1] {};
    float carry[period + 1] {};
};

} // namespace vorlan::dsp
