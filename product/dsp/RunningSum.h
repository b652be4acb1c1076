#pragma once

#include "product/dsp/Pair.h"

#include <algorithm>
#include <cstdint>

namespace vorlan::dsp
{

/** The sums a sample loop builds by adding the same increment to a double again and again (the LFO's
    phase, the drift's position), worked out without each add waiting for the one before.

    All doubles in one binade [2^e, 2^(e+1)) are multiples of the same step u, so adding inc to any of
    them rounds inc to the same multiple d of u, as long as the sum stays in the binade and inc does not
    lie exactly halfway between two multiples (where rounding to even would alternate). There the sums
    are first + d, first + 2d, ... exactly, and a loop over them vectorises. */
struct RunningSum
{
    /** Writes the sums that follow first (a sum already made) into sums, as repeated adds of inc would
        make them, for as many steps (at most count) as stay in first's binade and below limit; returns
        how many. Returns 0 where the shortcut does not hold, and the caller then adds one by one. */
    static int sameBinade (double first, double inc, double limit, int count, double* sums) noexcept
    {
        constexpr std::uint64_t kExponentBits = 0x7ff0000000000000ull;
        constexpr std::uint64_t kMantissaBits = 52;
        const auto exponent = bitsOf (first) & kExponentBits;
        // Positive normal numbers well above the smallest only, and a positive increment.
        if (!(first > 0.0 && inc > 0.0) || exponent <= (kMantissaBits + 1) << kMantissaBits || count <= 0)
            return 0;
        const auto top = realOf (exponent + (1ull << kMantissaBits));
        const auto u = realOf (exponent - (kMantissaBits << kMantissaBits));
        const auto end = std::min (top, limit);
        const auto second = first + inc;
        if (!(second < end))
            return 0;
        const auto d = second - first;
        const auto off = inc - d;
        if (off == 0.5 * u || off == -0.5 * u)
            return 0;

        auto n = (int)std::min ((double)count, (end - first) / d);
        while (n > 0 && !(first + (double)n * d < end))
            --n;
        for (int k = 0; k < n; ++k)
            sums[k] = first + (double)(k + 1) * d;
        return n;
    }
};

} // namespace vorlan::dsp
