#include "product/dsp/LimiterGain.h"

#include <cmath>

namespace vorlan::dsp::limiterGain
{
namespace
{
/** tanh(a) / a for a = sqrt (2 level), in long double. */
long double exactGain (long double level)
{
    const auto a = std::sqrt (2.0L * level);
    return a == 0.0L ? 1.0L : std::tanh (a) / a;
}

/** The polynomial in t (1 .. 2) through the gain at the Chebyshev points of part q of the
    kRowsPerOctave parts of the octave from octave to 2 octave, as coefficients of t^k. */
void fitRow (long double octave, int q, double* coefficients)
{
    constexpr int n = kCoefficients;
    const auto pi = 3.14159265358979323846264338327950288L;
    const auto levelAt = [octave, q] (long double t)
    { return octave * (1.0L + (q + t - 1.0L) / (long double)kRowsPerOctave); };

    // Chebyshev coefficients in y = 2t - 3 (-1 .. 1).
    long double chebyshev[n] {};
    for (int k = 0; k < n; ++k)
    {
        const auto angle = pi * (k + 0.5L) / n;
        const auto value = exactGain (levelAt (1.5L + 0.5L * std::cos (angle)));
        for (int j = 0; j < n; ++j)
            chebyshev[j] += value * std::cos (j * angle) * 2.0L / n;
    }
    chebyshev[0] *= 0.5L;

    // The Chebyshev polynomials' own coefficients in y, by T(j) = 2 y T(j - 1) - T(j - 2), summed.
    long double t[n][n] {};
    t[0][0] = 1.0L;
    t[1][1] = 1.0L;
    for (int j = 2; j < n; ++j)
        for (int k = 0; k < n; ++k)
            t[j][k] = (k > 0 ? 2.0L * t[j - 1][k - 1] : 0.0L) - t[j - 2][k];
    long double inY[n] {};
    for (int k = 0; k < n; ++k)
        for (int j = 0; j < n; ++j)
            inY[k] += chebyshev[j] * t[j][k];

    // y^k = (2t - 3)^k, expanded by the binomial theorem.
    long double binomial[n][n] {};
    long double inT[n] {};
    for (int k = 0; k < n; ++k)
    {
        binomial[k][0] = 1.0L;
        for (int j = 1; j <= k; ++j)
            binomial[k][j] = binomial[k - 1][j - 1] + (j < k ? binomial[k - 1][j] : 0.0L);
        for (int j = 0; j <= k; ++j)
            inT[j] += inY[k] * binomial[k][j] * std::pow (2.0L, j) * std::pow (-3.0L, k - j);
    }
    for (int k = 0; k < n; ++k)
        coefficients[k] = (double)inT[k];
}

Table fit()
{
    Table fitted {};
    // The series in the level, its odd terms negated.
    for (int k = 0; k < kSeriesCoefficients; ++k)
        fitted.series[k] = (k % 2 == 0 ? 1.0 : -1.0) * fastmath::tanhSeriesOfTwicePairs[k][0];

    for (int row = 1; row < kRows; ++row)
    {
        const auto part = row - 1;
        fitRow (std::ldexp (1.0L, part / kRowsPerOctave - 3), part % kRowsPerOctave, fitted.rows[row]);
    }
    return fitted;
}
} // namespace

const Table table = fit();

} // namespace vorlan::dsp::limiterGain
