#pragma once

#include <cstdint>

namespace vorlan::dsp
{

/** The two channels of a stereo path side by side in one register. Each lane does exactly the
    arithmetic the scalar code does for its channel (the same operations in the same order, each
    rounded alike), so a loop over pairs gives the scalar results bit for bit at about half the
    instructions, and the two channels' feedback chains run together instead of one after the other. */
using FloatPair = float __attribute__ ((vector_size (8)));
using DoublePair = double __attribute__ ((vector_size (16)));
using IntPair = std::int32_t __attribute__ ((vector_size (8)));
using Int64Pair = std::int64_t __attribute__ ((vector_size (16)));

[[gnu::always_inline]] inline FloatPair pairOf (float left, float right) noexcept { return FloatPair { left, right }; }

[[gnu::always_inline]] inline DoublePair toDouble (FloatPair x) noexcept
{
    return __builtin_convertvector(x, DoublePair);
}

[[gnu::always_inline]] inline FloatPair toFloat (DoublePair x) noexcept
{
    return __builtin_convertvector(x, FloatPair);
}

/** Conversions towards zero and back, as the casts (std::int64_t) x and (double) q do on scalars. */
[[gnu::always_inline]] inline std::int64_t truncate (double x) noexcept { return (std::int64_t)x; }
[[gnu::always_inline]] inline Int64Pair truncate (DoublePair x) noexcept
{
    return __builtin_convertvector(x, Int64Pair);
}
[[gnu::always_inline]] inline double toReal (std::int64_t q) noexcept { return (double)q; }
[[gnu::always_inline]] inline DoublePair toReal (Int64Pair q) noexcept
{
    return __builtin_convertvector(q, DoublePair);
}

/** Whether every lane of a comparison holds. */
[[gnu::always_inline]] inline bool allOf (Int64Pair mask) noexcept { return (mask[0] & mask[1]) != 0; }

} // namespace vorlan::dsp
