#pragma once

#include "plugin/WideVectors.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

/** On functions that run the chunked loops: compiled for wide vectors as well (plugin/WideVectors.h),
    with everything they call compiled into them, so that the callees take the copy's instructions too. */
#define VORLAN_WIDE_VECTORS TOVAN_WIDE_VECTORS __attribute__ ((flatten))

namespace vorlan::dsp
{

/** The two channels of a stereo path side by side in one register. Each lane does exactly the
    arithmetic the scalar code does for its channel (the same operations in the same order, each
    rounded alike), so a loop over pairs gives the scalar results bit for bit at about half the
    instructions, and the two channels' feedback chains run together instead of one after the other. */
/** Float pairs fill a whole 16-byte register (the upper two lanes stay 0): the compiler keeps those in
    registers far better than 8-byte vectors. */
using FloatPair = float __attribute__ ((vector_size (16)));
using DoublePair = double __attribute__ ((vector_size (16)));
using IntPair = std::int32_t __attribute__ ((vector_size (16)));
using UIntPair = std::uint32_t __attribute__ ((vector_size (16)));
using Int64Pair = std::int64_t __attribute__ ((vector_size (16)));
using UInt64Pair = std::uint64_t __attribute__ ((vector_size (16)));

/** Four samples of one channel side by side, for block forms (the same registers as the pairs, with all
    four lanes in use). Each lane does exactly the scalar operations. */
using FloatQuad = float __attribute__ ((vector_size (16)));
using IntQuad = std::int32_t __attribute__ ((vector_size (16)));
using UIntQuad = std::uint32_t __attribute__ ((vector_size (16)));
/** The same four lanes in double; conversions to and from it round as scalar casts do. */
using DoubleQuad = double __attribute__ ((vector_size (32)));

[[gnu::always_inline]] inline FloatPair pairOf (float left, float right) noexcept
{
    return FloatPair { left, right, 0.0f, 0.0f };
}

/** pairOf (left[i], right[i]) for count samples: four at a time from two loads, interleaved and split
    into pairs by shuffles, where building each pair from two scalar loads would take twice as many
    instructions. */
inline void pairsOf (const float* left, const float* right, int count, FloatPair* pairs) noexcept
{
    int i = 0;
#if defined(__SSE2__)
    const auto zero = _mm_setzero_ps();
    for (; i + 4 <= count; i += 4)
    {
        const auto l = _mm_loadu_ps (left + i), r = _mm_loadu_ps (right + i);
        const auto first = _mm_unpacklo_ps (l, r), second = _mm_unpackhi_ps (l, r);
        pairs[i] = (FloatPair)_mm_movelh_ps (first, zero);
        pairs[i + 1] = (FloatPair)_mm_movehl_ps (zero, first);
        pairs[i + 2] = (FloatPair)_mm_movelh_ps (second, zero);
        pairs[i + 3] = (FloatPair)_mm_movehl_ps (zero, second);
    }
#endif
    for (; i < count; ++i)
        pairs[i] = pairOf (left[i], right[i]);
}

/** The two lanes in double and back, each converted as a scalar cast converts it. */
[[gnu::always_inline]] inline DoublePair toDouble (FloatPair x) noexcept
{
#if defined(__SSE2__)
    return (DoublePair)_mm_cvtps_pd ((__m128)x);
#else
    return DoublePair { (double)x[0], (double)x[1] };
#endif
}

[[gnu::always_inline]] inline FloatPair toFloat (DoublePair x) noexcept
{
#if defined(__SSE2__)
    return (FloatPair)_mm_cvtpd_ps ((__m128d)x);
#else
    return FloatPair { (float)x[0], (float)x[1], 0.0f, 0.0f };
#endif
}

/** The bits of a double, or of each lane, and back. */
[[gnu::always_inline]] inline std::uint64_t bitsOf (double x) noexcept
{
    std::uint64_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    return bits;
}
[[gnu::always_inline]] inline UInt64Pair bitsOf (DoublePair x) noexcept { return (UInt64Pair)x; }
[[gnu::always_inline]] inline double realOf (std::uint64_t bits) noexcept
{
    double x;
    std::memcpy (&x, &bits, sizeof x);
    return x;
}
[[gnu::always_inline]] inline DoublePair realOf (UInt64Pair bits) noexcept { return (DoublePair)bits; }

/** Whether any lane of a comparison holds (the two lanes in use). */
[[gnu::always_inline]] inline bool anyOf (IntPair mask) noexcept
{
#if defined(__SSE2__)
    return (_mm_movemask_ps ((__m128)mask) & 3) != 0;
#else
    return (mask[0] | mask[1]) != 0;
#endif
}

/** Whether both lanes in use of a comparison hold. */
[[gnu::always_inline]] inline bool allOf (IntPair mask) noexcept
{
#if defined(__SSE2__)
    return (_mm_movemask_ps ((__m128)mask) & 3) == 3;
#else
    return (mask[0] & mask[1]) != 0;
#endif
}

/** Whether every lane of a comparison holds. */
[[gnu::always_inline]] inline bool allOf (Int64Pair mask) noexcept
{
#if defined(__SSE2__)
    return _mm_movemask_pd ((__m128d)mask) == 3;
#else
    return (mask[0] & mask[1]) != 0;
#endif
}

} // namespace vorlan::dsp
