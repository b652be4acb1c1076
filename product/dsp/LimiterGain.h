#pragma once

#include "product/dsp/FastMath.h"
#include "product/dsp/Pair.h"

#include <cstdint>
#include <cstring>

namespace vorlan::dsp
{

/** The feedback limiter's gain tanh(a) / a for a = sqrt (2 level), from a float level, without a
    square root, an exponential or a division, so that loud feedback costs what quiet feedback does.

    The level's float bits pick a row of polynomials: row 0 for levels below 0.125 holds the Taylor
    series in the level itself (fastmath::tanhRatioSeriesOfTwice, bit for bit); each further row covers
    a quarter of an octave of level, from 0.125 up to kHighestLevel, with a degree-9 polynomial in the
    position t within it (1 .. 2, made exactly from the low 21 bits of the mantissa). The rows are
    fitted at Chebyshev points in long double when the library loads; each is within 2e-13 of the exact
    ratio, far below a float's rounding step, so the gain as a float is the exact formula's except where
    that lies within 2e-13 of halfway between two floats. Levels at or above kHighestLevel, infinity and
    NaN take the exact formula (fastmath::tanhRatioOfSquare). */
namespace limiterGain
{
constexpr int kCoefficients = 10;
// Octaves above 0.125 (2^-3) the rows cover, four rows each: levels up to 2^16.
constexpr int kOctaves = 19;
constexpr int kRows = 1 + 4 * kOctaves;
constexpr float kSeriesLimit = 0.125f;
constexpr float kHighestLevel = 65536.0f;

/** Row k's coefficients, lowest power first; row 0 with the odd ones negated, so that every row is
    evaluated as the sum of c[k] x^k. */
struct Table
{
    alignas (64) double rows[kRows][kCoefficients];
};
extern const Table table;

// A float's bits shifted down by 21 count quarter octaves; 0.125 is the first row after row 0.
constexpr std::int32_t kRowShift = 21;
constexpr std::int32_t kSeriesLimitQuarters = 0x3e000000 >> kRowShift;
constexpr std::uint32_t kPositionBits = (1u << kRowShift) - 1u;
constexpr std::uint32_t kOneBits = 0x3f800000u;

/** The row of a level: 0 below 0.125, kRows or more beyond the table (infinity, NaN, negative). */
[[gnu::always_inline]] inline int rowOf (float level) noexcept
{
    std::uint32_t bits;
    std::memcpy (&bits, &level, sizeof bits);
    const auto quarters = (std::int32_t) (bits >> kRowShift) - kSeriesLimitQuarters + 1;
    return quarters < 0 ? 0 : quarters;
}

/** The polynomial's argument: the level itself in row 0, its position within the quarter octave else
    (the mantissa's bits below the quarter, as the mantissa of a number from 1 to 2). */
[[gnu::always_inline]] inline double argumentOf (float level, int row) noexcept
{
    std::uint32_t bits;
    std::memcpy (&bits, &level, sizeof bits);
    const auto within = ((bits & kPositionBits) << 2) | kOneBits;
    float oneToTwo;
    std::memcpy (&oneToTwo, &within, sizeof oneToTwo);
    return row == 0 ? (double)level : (double)oneToTwo;
}

/** argumentOf for two levels, in vector operations; inSeries is all ones in the lanes of row 0. */
[[gnu::always_inline]] inline DoublePair argumentsOf (FloatPair level, Int64Pair inSeries) noexcept
{
    const auto bits = (IntPair)level;
    const auto within = ((bits & (std::int32_t)kPositionBits) << 2) | (std::int32_t)kOneBits;
    return inSeries ? toDouble (level) : toDouble ((FloatPair)within);
}

[[gnu::always_inline]] inline DoublePair argumentsOf (FloatPair level, int firstRow, int secondRow) noexcept
{
    return argumentsOf (level, Int64Pair { firstRow == 0 ? -1 : 0, secondRow == 0 ? -1 : 0 });
}

/** The sum of c[k] x^k in Estrin's scheme, grouped as fastmath::tanhRatioSeriesOfTwice groups it: the
    x^8 term joins the first pair of terms, which are ready as early as it is, while x^4 times the middle
    pair still runs, so the sum is ready one operation after the last product (six steps from x, where
    adding the x^8 term last takes seven). The feedback limiter waits for it on every sample. */
template <typename Real, typename Coefficients>
[[gnu::always_inline]] inline void polynomialInto (const Coefficients& c, const Real& x, Real& sum) noexcept
{
    const auto x2 = x * x;
    const auto x4 = x2 * x2;
    const auto x8 = x4 * x4;
    sum = (((c[0] + x * c[1]) + x2 * (c[2] + x * c[3])) + x8 * (c[8] + x * c[9])) +
          x4 * ((c[4] + x * c[5]) + x2 * (c[6] + x * c[7]));
}

/** polynomialInto as a value, for scalars and pairs. Vectors of four doubles take polynomialInto
    instead: passed by value they would need wide registers on every processor. */
template <typename Real, typename Coefficients>
[[gnu::always_inline]] inline Real polynomial (const Coefficients& c, Real x) noexcept
{
    Real sum;
    polynomialInto (c, x, sum);
    return sum;
}

/** The gain for one level. */
[[gnu::always_inline]] inline float of (float level) noexcept
{
    const auto row = rowOf (level);
    if (row >= kRows)
        return (float)fastmath::tanhRatioOfSquare (2.0 * (double)level);
    return (float)polynomial (table.rows[row], argumentOf (level, row));
}

/** y[i] times the gain of levels[i], for count samples (out may be y). Where four samples in turn fall
    in the same row (the level of a limiter moves slowly, so they mostly do), they take that row's
    coefficients once and work out the four gains in one vector of doubles (one operation each where
    vectors are wide enough, two where they are not); the others go one by one. */
inline void applyBlock (const float* levels, const float* y, int count, float* out) noexcept
{
    int i = 0;
    for (; i + 4 <= count; i += 4)
    {
        FloatQuad level, input;
        std::memcpy (&level, levels + i, sizeof level);
        std::memcpy (&input, y + i, sizeof input);
        const auto bits = (IntQuad)level;
        const auto quarters = (IntQuad)((UIntQuad)bits >> kRowShift) - (kSeriesLimitQuarters - 1);
        const auto rows = quarters < 0 ? IntQuad {} : quarters;
        const auto row = rows[0];
        if (row < kRows && rows[1] == row && rows[2] == row && rows[3] == row)
        {
            // Each coefficient loaded straight into all four lanes (adding it to a vector of zeros would
            // cost an addition and a shuffle apiece).
            DoubleQuad c[kCoefficients] {};
            for (int k = 0; k < kCoefficients; ++k)
            {
                const auto coefficient = table.rows[row][k];
                c[k] = DoubleQuad { coefficient, coefficient, coefficient, coefficient };
            }
            const auto within = ((bits & (std::int32_t)kPositionBits) << 2) | (std::int32_t)kOneBits;
            const auto x = __builtin_convertvector(row == 0 ? level : (FloatQuad)within, DoubleQuad);
            DoubleQuad gains;
            polynomialInto (c, x, gains);
            const FloatQuad result = input * __builtin_convertvector(gains, FloatQuad);
            std::memcpy (out + i, &result, sizeof result);
        }
        else
        {
            for (int j = i; j < i + 4; ++j)
                out[j] = y[j] * of (levels[j]);
        }
    }
    for (; i < count; ++i)
        out[i] = y[i] * of (levels[i]);
}

/** The rows two levels fall in; what a chain of gains from sample to sample expects next. With them,
    their coefficients side by side and which lanes take the series, made once when the rows change
    rather than gathered from the table on every sample. */
struct RowPair
{
    int rows[2] { -1, -1 };
    DoublePair coefficients[kCoefficients] {};
    Int64Pair inSeries {};

    /** Expects the rows given (both within the table). */
    void expect (int first, int second) noexcept
    {
        rows[0] = first;
        rows[1] = second;
        for (int k = 0; k < kCoefficients; ++k)
            coefficients[k] = DoublePair { table.rows[first][k], table.rows[second][k] };
        inSeries = Int64Pair { first == 0 ? -1 : 0, second == 0 ? -1 : 0 };
    }
};

/** The rows of two levels, as rowOf gives them, in vector operations. */
[[gnu::always_inline]] inline IntPair rowsOf (FloatPair level) noexcept
{
    const auto quarters = (IntPair)((UIntPair)level >> kRowShift) - (kSeriesLimitQuarters - 1);
    return quarters < 0 ? IntPair {} : quarters;
}

/** The gains for two levels in the rows given (both within the table), each lane as of computes it. */
[[gnu::always_inline]] inline FloatPair inRows (FloatPair level, int firstRow, int secondRow) noexcept
{
    const auto* first = table.rows[firstRow];
    const auto* second = table.rows[secondRow];
    DoublePair c[kCoefficients];
    for (int k = 0; k < kCoefficients; ++k)
        c[k] = DoublePair { first[k], second[k] };
    return toFloat (polynomial (c, argumentsOf (level, firstRow, secondRow)));
}

/** The gains for two levels, each lane as of computes it. */
[[gnu::always_inline]] inline FloatPair of (FloatPair level) noexcept
{
    if (allOf (level < kSeriesLimit))
        return toFloat (fastmath::tanhRatioSeriesOfTwice (toDouble (level)));
    const auto first = rowOf (level[0]), second = rowOf (level[1]);
    if (first >= kRows || second >= kRows)
        return pairOf (of (level[0]), of (level[1]));
    return inRows (level, first, second);
}

/** of for a level that follows the one before it, given the rows that one fell in (updated here).
    Quiet levels (row 0) take the series with its coefficients whole from memory. Louder ones take the
    coefficients of the rows expected, paired when they last changed: the level of a limiter moves
    slowly, so its rows rarely change from one sample to the next, and the coefficients do not wait for
    the level. Only a change of row (a branch the processor predicts) takes the longer way. */
[[gnu::always_inline]] inline FloatPair following (FloatPair level, RowPair& expected) noexcept
{
    if (allOf (level < kSeriesLimit))
        return toFloat (fastmath::tanhRatioSeriesOfTwice (toDouble (level)));
    const auto rows = rowsOf (level);
    if (__builtin_expect (anyOf (rows != IntPair { expected.rows[0], expected.rows[1], 0, 0 }), 0))
    {
        // Beyond the table no row is expected, so the next level looks again.
        if (rows[0] < kRows && rows[1] < kRows)
            expected.expect (rows[0], rows[1]);
        else
            expected.rows[0] = expected.rows[1] = -1;
        return of (level);
    }
    return toFloat (polynomial (expected.coefficients, argumentsOf (level, expected.inSeries)));
}
} // namespace limiterGain

} // namespace vorlan::dsp
