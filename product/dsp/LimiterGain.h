#pragma once

#include "product/dsp/FastMath.h"
#include "product/dsp/Pair.h"

#include <cstdint>
#include <cstring>

namespace vorlan::dsp
{

/** The feedback limiter's gain tanh(a) / a for a = sqrt (2 level), from a float level, without a
    square root, an exponential or a division, so that loud feedback costs what quiet feedback does.

    Levels below 0.125 take the Taylor series in the level itself (fastmath::tanhRatioSeriesOfTwice, bit
    for bit). Above it the level's float bits pick a row of the table: each row covers an eighth of an
    octave of level, from 0.125 up to kHighestLevel, with a degree-6 polynomial in the position t within
    it (1 .. 2, made exactly from the low 20 bits of the mantissa). Rows of that width keep the degree
    low, which shortens the chain a feedback loop waits on from one sample's level to its gain, and
    still wide enough that a level, which moves slowly, stays in one for about a hundred samples: a
    change of row costs a mispredicted branch, so narrower rows with a still lower degree cost more than
    they save. The rows are fitted at Chebyshev points in long double when the library loads; each is
    within 1e-11 of the exact ratio, far below a float's rounding step (6e-8), so the gain as a float is
    the exact formula's except where that lies within 1e-11 of halfway between two floats (about one
    level in 100000), and there one rounding step from it. Levels at or above kHighestLevel, infinity
    and NaN take the exact formula (fastmath::tanhRatioOfSquare). */
namespace limiterGain
{
constexpr int kCoefficients = 7;
constexpr int kSeriesCoefficients = 10;
constexpr int kRowsPerOctave = 8;
// Octaves above 0.125 (2^-3) the rows cover: levels up to 2^16.
constexpr int kOctaves = 19;
// Row 0 stands for the series and holds no polynomial.
constexpr int kRows = 1 + kRowsPerOctave * kOctaves;
constexpr float kSeriesLimit = 0.125f;
constexpr float kHighestLevel = 65536.0f;

/** Each row's coefficients, lowest power first, on a row of a cache line of its own; and the series'
    with its odd ones negated, so that every polynomial is evaluated as the sum of c[k] x^k. */
struct Table
{
    alignas (64) double rows[kRows][8];
    alignas (64) double series[kSeriesCoefficients];
};
extern const Table table;

// A float's bits shifted down by 20 count eighths of an octave; 0.125 is the first row after row 0.
constexpr std::int32_t kRowShift = 20;
constexpr std::int32_t kSeriesLimitRows = 0x3e000000 >> kRowShift;
constexpr std::uint32_t kPositionBits = (1u << kRowShift) - 1u;
constexpr std::uint32_t kOneBits = 0x3f800000u;
constexpr std::uint64_t kDoubleOneBits = 0x3ff0000000000000u;
// Shifts the position bits from the top of a float's mantissa to the top of a double's.
constexpr int kFloatToDoubleMantissa = 52 - 23;

/** The row of a level: 0 below 0.125, kRows or more beyond the table (infinity, NaN, negative). */
[[gnu::always_inline]] inline int rowOf (float level) noexcept
{
    std::uint32_t bits;
    std::memcpy (&bits, &level, sizeof bits);
    const auto rows = (std::int32_t) (bits >> kRowShift) - kSeriesLimitRows + 1;
    return rows < 0 ? 0 : rows;
}

/** The polynomial's argument for a level beyond the series: its position within the row (the mantissa's
    bits below the row, as the mantissa of a number from 1 to 2). */
[[gnu::always_inline]] inline float positionOf (float level) noexcept
{
    std::uint32_t bits;
    std::memcpy (&bits, &level, sizeof bits);
    const auto within = ((bits & kPositionBits) << (23 - kRowShift)) | kOneBits;
    float oneToTwo;
    std::memcpy (&oneToTwo, &within, sizeof oneToTwo);
    return oneToTwo;
}

/** positionOf for two levels, made straight as doubles from the bits (the same numbers, each exact):
    four single-cycle integer operations where a conversion would take longer on the chain from a
    level to its gain. */
[[gnu::always_inline]] inline DoublePair positionsOf (FloatPair level) noexcept
{
    const auto masked = (UIntPair)level & kPositionBits;
#if defined(__SSE2__)
    const auto wide = (UInt64Pair)_mm_unpacklo_epi32 ((__m128i)masked, _mm_setzero_si128());
#else
    const auto wide = UInt64Pair { masked[0], masked[1] };
#endif
    return realOf ((wide << (kFloatToDoubleMantissa + 23 - kRowShift)) | kDoubleOneBits);
}

/** The sum of c[k] x^k for the degree-6 rows, grouped so that it is ready five steps after x: the
    limiter's chain from sample to sample waits for it. */
template <typename Real, typename Coefficients>
[[gnu::always_inline]] inline void polynomialInto (const Coefficients& c, const Real& x, Real& sum) noexcept
{
    const auto x2 = x * x;
    const auto x4 = x2 * x2;
    sum = ((c[0] + x * c[1]) + x2 * (c[2] + x * c[3])) + x4 * ((c[4] + x * c[5]) + x2 * c[6]);
}

/** The series (table.series, or its pairs) at x, as fastmath::tanhRatioSeriesOfTwice groups it, so that
    either gives the same bits. */
template <typename Real, typename Coefficients>
[[gnu::always_inline]] inline void seriesInto (const Coefficients& c, const Real& x, Real& sum) noexcept
{
    const auto x2 = x * x;
    const auto x4 = x2 * x2;
    const auto x8 = x4 * x4;
    sum = (((c[0] + x * c[1]) + x2 * (c[2] + x * c[3])) + x8 * (c[8] + x * c[9])) +
          x4 * ((c[4] + x * c[5]) + x2 * (c[6] + x * c[7]));
}

/** The gain for one level. */
[[gnu::always_inline]] inline float of (float level) noexcept
{
    const auto row = rowOf (level);
    if (row == 0)
        return (float)fastmath::tanhRatioSeriesOfTwice ((double)level);
    if (row >= kRows)
        return (float)fastmath::tanhRatioOfSquare (2.0 * (double)level);
    double sum;
    polynomialInto (table.rows[row], (double)positionOf (level), sum);
    return (float)sum;
}

/** Each coefficient loaded straight into all four lanes (adding it to a vector of zeros would cost an
    addition and a shuffle apiece). */
template <int Count>
[[gnu::always_inline]] inline void broadcast (const double* coefficients, DoubleQuad* quads) noexcept
{
    for (int k = 0; k < Count; ++k)
        quads[k] = DoubleQuad { coefficients[k], coefficients[k], coefficients[k], coefficients[k] };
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
        const auto fromLimit = (IntQuad)((UIntQuad)bits >> kRowShift) - (kSeriesLimitRows - 1);
        const auto rows = fromLimit < 0 ? IntQuad {} : fromLimit;
        const auto row = rows[0];
        if (row < kRows && rows[1] == row && rows[2] == row && rows[3] == row)
        {
            // Room for either polynomial's coefficients.
            DoubleQuad c[kSeriesCoefficients] {};
            DoubleQuad gains;
            if (row == 0)
            {
                broadcast<kSeriesCoefficients> (table.series, c);
                seriesInto (c, __builtin_convertvector(level, DoubleQuad), gains);
            }
            else
            {
                broadcast<kCoefficients> (table.rows[row], c);
                const auto within = ((bits & (std::int32_t)kPositionBits) << (23 - kRowShift)) | (std::int32_t)kOneBits;
                polynomialInto (c, __builtin_convertvector((FloatQuad)within, DoubleQuad), gains);
            }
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
    their coefficients side by side (a lane in the series takes row 1's, whose result it drops) and
    which lanes take the series, made once when the rows change rather than gathered from the table on
    every sample. */
struct RowPair
{
    int rows[2] { -1, -1 };
    DoublePair coefficients[kCoefficients] {};
    Int64Pair inSeries {};
    bool anyInSeries = false;

    /** Expects the rows given (both within the table). */
    void expect (int first, int second) noexcept
    {
        rows[0] = first;
        rows[1] = second;
        const auto* a = table.rows[first == 0 ? 1 : first];
        const auto* b = table.rows[second == 0 ? 1 : second];
        for (int k = 0; k < kCoefficients; ++k)
            coefficients[k] = DoublePair { a[k], b[k] };
        inSeries = Int64Pair { first == 0 ? -1 : 0, second == 0 ? -1 : 0 };
        anyInSeries = first == 0 || second == 0;
    }

    /** The gains for two levels in the rows expected, each lane as of computes it. */
    [[gnu::always_inline]] FloatPair gains (FloatPair level) const noexcept
    {
        DoublePair sum;
        polynomialInto (coefficients, positionsOf (level), sum);
        // One lane quiet beside a loud one: the series for it as well, taken where it applies.
        if (anyInSeries)
            sum = inSeries ? fastmath::tanhRatioSeriesOfTwice (toDouble (level)) : sum;
        return toFloat (sum);
    }
};

/** The rows of two levels, as rowOf gives them, in vector operations. */
[[gnu::always_inline]] inline IntPair rowsOf (FloatPair level) noexcept
{
    const auto fromLimit = (IntPair)((UIntPair)level >> kRowShift) - (kSeriesLimitRows - 1);
    return fromLimit < 0 ? IntPair {} : fromLimit;
}

/** The gains for two levels, each lane as of computes it. */
[[gnu::always_inline]] inline FloatPair of (FloatPair level) noexcept
{
    if (allOf (level < kSeriesLimit))
        return toFloat (fastmath::tanhRatioSeriesOfTwice (toDouble (level)));
    const auto first = rowOf (level[0]), second = rowOf (level[1]);
    if (first >= kRows || second >= kRows)
        return pairOf (of (level[0]), of (level[1]));
    RowPair rows;
    rows.expect (first, second);
    return rows.gains (level);
}

/** of for a level that follows the one before it, given the rows that one fell in (updated here).
    Quiet levels take the series with its coefficients whole from memory. Louder ones take the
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
        if (rows[0] >= kRows || rows[1] >= kRows)
        {
            expected.rows[0] = expected.rows[1] = -1;
            return of (level);
        }
        expected.expect (rows[0], rows[1]);
    }
    return expected.gains (level);
}
} // namespace limiterGain

} // namespace vorlan::dsp
