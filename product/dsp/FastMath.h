#pragma once

#include "product/dsp/Pair.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace vorlan::dsp
{

/** Inline replacements for the libm calls of the sample loop, evaluated in double so that once the
    result is rounded to float it is the value the library functions give (or one rounding step from
    it). No tables, no calls: the loop stays free of function calls the compiler cannot see into. */
namespace fastmath
{

template <typename Real>
struct SinCosOf
{
    Real sin, cos;
};
using SinCos = SinCosOf<double>;

template <typename Real, typename Bits>
struct PartOfTurn
{
    Real angle; ///< radians from the nearest whole part
    Bits index; ///< that part's number, in the low bits
};

/** x turns reduced exactly to the nearest whole number of 1/partsPerTurn turns and the angle left
    over, in radians. Real is double or DoublePair. */
template <int partsPerTurn, typename Real>
[[gnu::always_inline]] inline auto partOfTurn (Real x) noexcept
{
    constexpr double kTwoPi = 6.283185307179586;
    // Adding 1.5 x 2^52 rounds to a whole number of parts, which then also sits in the low bits.
    constexpr double kRoundingShift = 6755399441055744.0;
    const Real shifted = x * static_cast<double> (partsPerTurn) + kRoundingShift;
    const auto index = bitsOf (shifted);
    const auto angle = (x - (shifted - kRoundingShift) * (1.0 / partsPerTurn)) * kTwoPi;
    return PartOfTurn<decltype (angle), decltype (index)> { angle, index };
}

/** sin and cos of 2 pi x for |x| < 2^48. The argument is reduced exactly to a quarter turn and an
    eighth of a turn around it, where Taylor polynomials of degree 11 and 12 err by less than 1e-11,
    far below a float's rounding step; they are evaluated in short independent chains. Real is double
    or DoublePair (two angles at once, each lane as the scalar form computes it). */
template <typename Real>
[[gnu::always_inline]] inline SinCosOf<Real> sinCosTwoPi (Real x) noexcept
{
    const auto [t, quarter] = partOfTurn<4> (x);
    const auto t2 = t * t;
    const auto t4 = t2 * t2;
    const auto t8 = t4 * t4;

    const auto s = t * ((1.0 - t2 * (1.0 / 6.0)) + t4 * (1.0 / 120.0 - t2 * (1.0 / 5040.0)) +
                        t8 * (1.0 / 362880.0 - t2 * (1.0 / 39916800.0)));
    const auto c = (1.0 - t2 * 0.5) + t4 * (1.0 / 24.0 - t2 * (1.0 / 720.0)) +
                   t8 * ((1.0 / 40320.0 - t2 * (1.0 / 3628800.0)) + t4 * (1.0 / 479001600.0));

    // The quadrant picks and negates by bit operations rather than branches or comparisons, so loops
    // over samples are vectorised.
    const auto odd = -(quarter & 1u);
    const auto sBits = bitsOf (s), cBits = bitsOf (c);
    const auto sine = (cBits & odd) | (sBits & ~odd);
    const auto cosine = (sBits & odd) | (cBits & ~odd);
    return { realOf (sine ^ ((quarter & 2u) << 62)), realOf (cosine ^ (((quarter + 1u) & 2u) << 62)) };
}

/** sin of 2 pi x for |x| < 2^48, for where the cosine is not needed: the argument is reduced exactly to
    half turns and the Taylor polynomial of degree 17 taken over the half turn around it (error below
    1e-13, far below a float's rounding step), in u = t^2 by Estrin's scheme; an odd half turn flips the
    sign. About half the work of sinCosTwoPi. Real is double or DoublePair. */
template <typename Real>
[[gnu::always_inline]] inline Real sinTwoPi (Real x) noexcept
{
    const auto [t, half] = partOfTurn<2> (x);
    const auto u = t * t;
    const auto u2 = u * u;
    const auto u4 = u2 * u2;
    const auto u8 = u4 * u4;
    const auto s =
        t *
        ((((1.0 - u * (1.0 / 6.0)) + u2 * (1.0 / 120.0 - u * (1.0 / 5040.0))) +
          u4 * ((1.0 / 362880.0 - u * (1.0 / 39916800.0)) + u2 * (1.0 / 6227020800.0 - u * (1.0 / 1307674368000.0)))) +
         u8 * (1.0 / 355687428096000.0));
    return realOf (bitsOf (s) ^ ((half & 1u) << 63));
}

/** The degree-11 Taylor polynomial of exp(r), for |r| <= ln2 / 2 (relative error below 1e-14 there),
    in short independent chains. Real is double or DoublePair. */
template <typename Real>
[[gnu::always_inline]] inline Real expNearZero (Real r) noexcept
{
    const auto r2 = r * r;
    const auto r4 = r2 * r2;
    const auto r8 = r4 * r4;
    return ((1.0 + r) + r2 * (1.0 / 2.0 + r * (1.0 / 6.0))) +
           r4 * ((1.0 / 24.0 + r * (1.0 / 120.0)) + r2 * (1.0 / 720.0 + r * (1.0 / 5040.0))) +
           r8 * ((1.0 / 40320.0 + r * (1.0 / 362880.0)) + r2 * (1.0 / 3628800.0 + r * (1.0 / 39916800.0)));
}

/** 2^k for the whole number k that a value shifted by kRoundingShift holds in its low bits (two's
    complement), put straight into the exponent bits. */
template <typename Real>
[[gnu::always_inline]] inline Real powerOfTwoShifted (Real shifted) noexcept
{
    return realOf ((bitsOf (shifted) + 1023u) << 52);
}

/** exp(x) for |x| < 700: x = k ln2 + r with k the nearest whole number to x / ln2 (taken by the same
    rounding shift as sinCosTwoPi, so loops over samples vectorise) and |r| <= ln2 / 2, expNearZero of r
    and the power of two put straight into the exponent bits. Rounded to float, it is the correctly
    rounded exponential except within 1e-14 of a tie, which the C library's expf does not always
    manage. Real is double or DoublePair. */
template <typename Real>
[[gnu::always_inline]] inline Real exp (Real x) noexcept
{
    constexpr double kLog2e = 1.4426950408889634;
    constexpr double kLn2High = 0.6931471803691238;
    constexpr double kLn2Low = 1.9082149292705877e-10;
    constexpr double kRoundingShift = 6755399441055744.0;
    const Real shifted = x * kLog2e + kRoundingShift;
    const auto k = shifted - kRoundingShift;
    const auto r = (x - k * kLn2High) - k * kLn2Low;
    return expNearZero (r) * powerOfTwoShifted (shifted);
}

/** 2^x for |x| < 1000: x = k + f with k the nearest whole number (the rounding shift again) and
    |f| <= 1/2, both exact, then expNearZero of f ln2 times 2^k. Rounded to float, it is the correctly
    rounded power except within 1e-14 of a tie. Real is double or DoublePair. */
template <typename Real>
[[gnu::always_inline]] inline Real exp2 (Real x) noexcept
{
    constexpr double kLn2 = 0.6931471805599453;
    constexpr double kRoundingShift = 6755399441055744.0;
    const Real shifted = x + kRoundingShift;
    const auto f = x - (shifted - kRoundingShift);
    return expNearZero (f * kLn2) * powerOfTwoShifted (shifted);
}

/** The engine's exponential of a float (a smoothed logarithm): exp in double, rounded to float. */
[[gnu::always_inline]] inline float expOf (float x) noexcept { return (float)exp ((double)x); }

/** The engine's power of two of a float (octaves): exp2 in double, rounded to float. */
[[gnu::always_inline]] inline float exp2Of (float x) noexcept { return (float)exp2 ((double)x); }

/** sinTwoPi of each of count values, in a loop that wider vectors shorten. */
void sinTwoPiOfEach (int count, const double* turns, double* sines) noexcept;

/** exp2Of of each of count values, in a loop that wider vectors shorten. */
void exp2OfEach (int count, const float* octaves, float* powers) noexcept;

/** expOf of each of count values, bit for bit, with less work where they lie close together (a
    smoothed logarithm gliding through a chunk): exp of the first in double times a short series in
    each one's distance from it. Where that might round to another float than expOf (too near a tie
    between two floats to tell) or the values lie too far apart, expOf itself gives them. */
void expOfEach (int count, const float* logs, float* values) noexcept;

/** The Taylor series of tanh(a) / a in u = a^2, for 0 <= u < 0.25 (a below 0.5), where it converges
    fast (ratio about u / 2.47 per term) and needs no square root. Estrin's scheme: four short chains
    instead of one of ten steps. Real is double or DoublePair. */
template <typename Real>
[[gnu::always_inline]] inline Real tanhRatioSeries (Real u) noexcept
{
    // The coefficients as Real, so that pairs take them whole from memory instead of spreading each
    // scalar across the lanes on every call.
    constexpr auto k = [] (double c) { return Real {} + c; };
    const auto u2 = u * u;
    const auto u4 = u2 * u2;
    const auto u8 = u4 * u4;
    return (((k (1.0) - u * k (1.0 / 3.0)) + u2 * (k (2.0 / 15.0) - u * k (17.0 / 315.0))) +
            u8 * (k (6404582.0 / 10854718875.0) - u * k (443861162.0 / 1856156927625.0))) +
           u4 * ((k (62.0 / 2835.0) - u * k (1382.0 / 155925.0)) +
                 u2 * (k (21844.0 / 6081075.0) - u * k (929569.0 / 638512875.0)));
}

/** tanhRatioSeries (2 x level), bit for bit, without the doubling: each coefficient takes the power of
    two its term would have had, and scaling by powers of two is exact, so every partial result is the
    original's times a power of two and the sum is the same. One operation less on the feedback
    limiter's chain from sample to sample. */
/** The coefficients of tanhRatioSeriesOfTwice, each in both lanes of a pair. */
alignas (16) inline const DoublePair tanhSeriesOfTwicePairs[10] = {
    DoublePair {} + 1.0,
    DoublePair {} + 2.0 / 3.0,
    DoublePair {} + 4.0 * 2.0 / 15.0,
    DoublePair {} + 8.0 * 17.0 / 315.0,
    DoublePair {} + 16.0 * 62.0 / 2835.0,
    DoublePair {} + 32.0 * 1382.0 / 155925.0,
    DoublePair {} + 64.0 * 21844.0 / 6081075.0,
    DoublePair {} + 128.0 * 929569.0 / 638512875.0,
    DoublePair {} + 256.0 * 6404582.0 / 10854718875.0,
    DoublePair {} + 512.0 * 443861162.0 / 1856156927625.0,
};

template <typename Real>
[[gnu::always_inline]] inline Real tanhRatioSeriesOfTwice (Real level) noexcept
{
    if constexpr (sizeof (Real) == sizeof (DoublePair))
    {
        // Whole pairs from memory: left to itself the compiler loads each coefficient as a scalar
        // and spreads it across the lanes on every sample.
        const auto* c = tanhSeriesOfTwicePairs;
        asm("" : "+r"(c));
        const auto l = level;
        const auto l2 = l * l;
        const auto l4 = l2 * l2;
        const auto l8 = l4 * l4;
        return (((c[0] - l * c[1]) + l2 * (c[2] - l * c[3])) + l8 * (c[8] - l * c[9])) +
               l4 * ((c[4] - l * c[5]) + l2 * (c[6] - l * c[7]));
    }
    constexpr auto k = [] (double c) { return Real {} + c; };
    const auto l = level;
    const auto l2 = l * l;
    const auto l4 = l2 * l2;
    const auto l8 = l4 * l4;
    return (((k (1.0) - l * k (2.0 / 3.0)) + l2 * (k (4.0 * 2.0 / 15.0) - l * k (8.0 * 17.0 / 315.0))) +
            l8 * (k (256.0 * 6404582.0 / 10854718875.0) - l * k (512.0 * 443861162.0 / 1856156927625.0))) +
           l4 * ((k (16.0 * 62.0 / 2835.0) - l * k (32.0 * 1382.0 / 155925.0)) +
                 l2 * (k (64.0 * 21844.0 / 6081075.0) - l * k (128.0 * 929569.0 / 638512875.0)));
}

/** tanh(a) / a for a = sqrt(u), u >= 0 (NaN gives NaN, infinity gives 0): the series below a = 0.5,
    where it has no cancellation, the exponential above. */
inline double tanhRatioOfSquare (double u) noexcept
{
    if (u < 0.25)
        return tanhRatioSeries (u);

    const auto a = std::sqrt (u);
    if (!(a < 20.0))
        return 1.0 / a; // tanh(a) is 1 in double here; NaN stays NaN
    const auto e = exp (-2.0 * a);
    return (1.0 - e) / ((1.0 + e) * a);
}

} // namespace fastmath
} // namespace vorlan::dsp
