#include "product/dsp/FastMath.h"

#include <cmath>

namespace vorlan::dsp::fastmath
{
namespace
{
/** How far expOfEach's values may lie from the first for its series. */
constexpr double kCloseDistance = 1.0 / 64.0;

/** exp (d) for |d| <= kCloseDistance, by its Taylor polynomial of degree 5 (error below 2e-14). */
[[gnu::always_inline]] inline double expOfClose (double d) noexcept
{
    const auto d2 = d * d;
    return (1.0 + d) + d2 * ((1.0 / 2.0 + d * (1.0 / 6.0)) + d2 * (1.0 / 24.0 + d * (1.0 / 120.0)));
}

// A double rounds to float by its 29 lowest mantissa bits; halfway between two floats they read 2^28.
// expOf lies within 1.1e-14 of the exact exponential (its polynomial's truncation and roundings), the
// series' result within 3.2e-14 (that error in the first's exponential, the series' own truncation of
// 2.1e-14 and the roundings), so the two within 4.3e-14, at most 390 steps of a double, of each other:
// further than that from halfway, both round to the same float. The guard leaves more than twice that.
constexpr std::uint64_t kBelowFloatBits = (1ull << 29) - 1;
constexpr std::int64_t kHalfway = 1ll << 28;
constexpr std::int64_t kGuard = 1024;
} // namespace

VORLAN_WIDE_VECTORS void sinTwoPiOfEach (int count, const double* turns, double* sines) noexcept
{
    for (int i = 0; i < count; ++i)
        sines[i] = sinTwoPi (turns[i]);
}

VORLAN_WIDE_VECTORS void exp2OfEach (int count, const float* octaves, float* powers) noexcept
{
    for (int i = 0; i < count; ++i)
        powers[i] = exp2Of (octaves[i]);
}

VORLAN_WIDE_VECTORS void expOfEach (int count, const float* logs, float* values) noexcept
{
    if (count <= 0)
        return;
    // One pass that counts the values too far from the first or too near a tie (in 64 bits, as wide as
    // the doubles they come from, so that the count needs no narrowing).
    const auto first = (double)logs[0];
    const auto base = exp (first);
    std::int64_t unsure = 0;
    for (int i = 0; i < count; ++i)
    {
        const auto d = (double)logs[i] - first;
        const auto y = base * expOfClose (d);
        const auto fromHalfway = (std::int64_t) (bitsOf (y) & kBelowFloatBits) - kHalfway;
        const auto near = (fromHalfway < kGuard) & (fromHalfway > -kGuard);
        unsure += near | !(std::abs (d) <= kCloseDistance) ? 1 : 0;
        values[i] = (float)y;
    }
    if (unsure > 0)
        for (int i = 0; i < count; ++i)
            values[i] = expOf (logs[i]);
}

} // namespace vorlan::dsp::fastmath
