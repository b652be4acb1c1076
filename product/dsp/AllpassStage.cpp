#include "product/dsp/AllpassStage.h"

namespace vorlan::dsp
{
namespace
{
/** tan (t) for |t| <= pi / 4: t P (t^2) / Q (t^2), the convergent of Lambert's continued fraction
    t / (1 - t^2 / (3 - t^2 / (5 - ... t^2 / 17))), whose error there is below 1e-18, far below a
    double's rounding step. Its coefficients are whole numbers, exact in double; each polynomial is
    evaluated in short independent chains. */
[[gnu::always_inline]] inline double tangentWithinEighthTurn (double t) noexcept
{
    const auto u = t * t;
    const auto u2 = u * u;
    const auto numerator = (34459425.0 - 4729725.0 * u) + u2 * ((135135.0 - 990.0 * u) + u2);
    const auto denominator = (34459425.0 - 16216200.0 * u) + u2 * ((945945.0 - 13860.0 * u) + 45.0 * u2);
    return t * numerator / denominator;
}
} // namespace

VORLAN_WIDE_VECTORS void AllpassStage::coefficientsFor (const float* cutoffs, int count, double sampleRate, float* G,
                                                        float* twoG, float* inputGain, float* stateGain) noexcept
{
    // With the angle a = pi f / rate (0 .. 0.49 pi) turned back by an eighth of a turn, t = a - pi / 4,
    // sin a = (sin t + cos t) / sqrt 2 and cos a = (cos t - sin t) / sqrt 2, so every coefficient is
    // a sum of 1 and T = tan t: G = sin a / (sin a + cos a) = (1 + T) / 2, 2G - 1 = T and
    // 2 (1 - G) = 1 - T. One tangent over a range where it needs no reduction, and one
    // division, instead of a sine, a cosine and two divisions.
    constexpr double kPi = 3.141592653589793;
    constexpr double kEighthTurn = 0.7853981633974483;
    const auto rate = (float)sampleRate;
    const auto radiansPerHz = kPi / (double)rate;
    for (int k = 0; k < count; ++k)
    {
        const auto t = (double)std::min (cutoffs[k], 0.49f * rate) * radiansPerHz - kEighthTurn;
        const auto T = tangentWithinEighthTurn (t);
        G[k] = (float)(0.5 + 0.5 * T);
        twoG[k] = (float)(1.0 + T);
        inputGain[k] = (float)T;
        stateGain[k] = (float)(1.0 - T);
    }
}

} // namespace vorlan::dsp
