#pragma once

#include "product/dsp/FastMath.h"
#include "product/dsp/LimiterGain.h"
#include "product/dsp/Pair.h"

#include <cmath>

namespace vorlan::dsp
{

/** The soft amplitude limiter in every feedback path: a power follower (0.3 ms attack, 4 ms release,
    then 1 ms smoothing) estimates the amplitude a of a sine of that power, and the sample is scaled by
    tanh(a) / a, so a steady feedback signal comes back with an amplitude below 1 at any setting. */
struct FeedbackLimiter
{
    /** The gains of one step of the follower, taken apart so that a sample reaches the next level in
        few operations. The power steps to p kept + y^2 taken, by attack or by release, whichever
        step is larger (with attack above release, that is attack exactly when y^2 is above p); the
        level to l levelKept + p' smooth. */
    struct Steps
    {
        float powerKept[2] { 1.0f, 1.0f };
        float powerTaken[2] {};
        float levelKept = 1.0f;
        float levelTaken = 0.0f;

        static Steps of (float attack, float release, float smooth) noexcept
        {
            return { { 1.0f - attack, 1.0f - release }, { attack, release }, 1.0f - smooth, smooth };
        }

        /** One step of power p and level l towards the square y2, for one channel or a pair. The
            larger of the steps by attack and by release is taken without a comparison on the chain
            from sample to sample (a NaN falls to the second operand, the step by release). */
        template <typename Real>
        [[gnu::always_inline]] void step (Real y2, Real& p, Real& l) const noexcept
        {
            const auto byAttack = p * powerKept[0] + y2 * powerTaken[0];
            const auto byRelease = p * powerKept[1] + y2 * powerTaken[1];
            p = byAttack > byRelease ? byAttack : byRelease;
            l = l * levelKept + p * levelTaken;
        }
    };

    float attack = 1.0f;
    float release = 1.0f;
    float smooth = 1.0f;
    Steps steps;
    float power = 0.0f;
    float level = 0.0f;

    void prepare (double sampleRate) noexcept
    {
        attack = onePole (0.0003, sampleRate);
        release = onePole (0.004, sampleRate);
        smooth = onePole (0.001, sampleRate);
        steps = Steps::of (attack, release, smooth);
        reset();
    }

    void reset() noexcept { power = level = 0.0f; }

    /** Follows the power of y without computing the gain: what process does to the state. */
    void follow (float y) noexcept
    {
        if (y == 0.0f && power == 0.0f && level == 0.0f)
            return;

        steps.step (y * y, power, level);
        if (level < 1e-12f)
            power = level = 0.0f;
    }

    /** The gain the present state applies: tanh(a) / a for a = sqrt(2 x level). */
    float gain() const noexcept { return limiterGain::of (level); }

    /** The gain for y once the state has followed it; exactly 1 for a clear state. */
    float followGain (float y) noexcept
    {
        follow (y);
        return level == 0.0f ? 1.0f : gain();
    }

    /** y scaled by the gain once the state has followed it; a clear state passes y untouched. */
    float process (float y) noexcept { return y * followGain (y); }

private:
    static float onePole (double seconds, double sampleRate) noexcept
    {
        return (float)(1.0 - std::exp (-1.0 / (seconds * sampleRate)));
    }
};

/** The limiters of the two channels stepped together, each lane exactly as FeedbackLimiter steps its
    channel. A clear lane needs no shortcut: following zero leaves it clear, and its gain is exactly 1. */
struct FeedbackLimiterPair
{
    FloatPair power, level;
    FeedbackLimiter::Steps steps;

    static FeedbackLimiterPair of (const FeedbackLimiter& left, const FeedbackLimiter& right) noexcept
    {
        return { pairOf (left.power, right.power), pairOf (left.level, right.level), left.steps };
    }

    void storeTo (FeedbackLimiter& left, FeedbackLimiter& right) const noexcept
    {
        left.power = power[0];
        left.level = level[0];
        right.power = power[1];
        right.level = level[1];
    }

    [[gnu::always_inline]] void follow (FloatPair y) noexcept { follow (y, power, level); }

    /** follow on a state held elsewhere (in locals of a loop, which then stay in registers). */
    [[gnu::always_inline]] void follow (FloatPair y, FloatPair& p, FloatPair& l) const noexcept
    {
        steps.step (y * y, p, l);
        // A branch (rarely taken once a signal flows) rather than a selection, which would put the
        // comparison on the chain from one sample's state to the next.
        const auto clear = l < 1e-12f;
        if (anyOf (clear))
        {
            const FloatPair zero {};
            p = clear ? zero : p;
            l = clear ? zero : l;
        }
    }

    /** process through count samples of both lanes, noting the level after each, as far as the gains go
        in the series (levels below 0.125): those need not wait for each other, so they are worked out
        beside the follower's chain from sample to sample rather than after it. Returns false when a
        level left the series; the caller then limits the block with limiterGain::applyBlock from the
        levels. Kept out of line: inlined into a large loop the compiler tends to keep the state in
        memory, which puts a store and a load on the chain. */
    [[gnu::noinline]] bool processBlock (const float* left, const float* right, int count, float* leftOut,
                                         float* rightOut, float* leftLevels, float* rightLevels) noexcept
    {
        // A copy whose rates the stores below cannot touch, so they stay in registers.
        const auto rates = *this;
        auto p = power, l = level;
        auto quiet = true;
        for (int i = 0; i < count; ++i)
        {
            const auto y = pairOf (left[i], right[i]);
            rates.follow (y, p, l);
            leftLevels[i] = l[0];
            rightLevels[i] = l[1];
            if (allOf (l < limiterGain::kSeriesLimit))
            {
                const auto out = y * toFloat (fastmath::tanhRatioSeriesOfTwice (toDouble (l)));
                leftOut[i] = out[0];
                rightOut[i] = out[1];
            }
            else
            {
                quiet = false;
            }
        }
        power = p;
        level = l;
        return quiet;
    }

    /** follow through count samples of both lanes. */
    [[gnu::always_inline]] void followBlock (const float* left, const float* right, int count) noexcept
    {
        const auto rates = *this;
        auto p = power, l = level;
        for (int i = 0; i < count; ++i)
            rates.follow (pairOf (left[i], right[i]), p, l);
        power = p;
        level = l;
    }

    [[gnu::always_inline]] FloatPair gain() const noexcept { return limiterGain::of (level); }

    [[gnu::always_inline]] FloatPair process (FloatPair y) noexcept
    {
        follow (y);
        return y * gain();
    }
};

} // namespace vorlan::dsp
