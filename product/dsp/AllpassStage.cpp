#include "product/dsp/AllpassStage.h"

namespace vorlan::dsp
{
namespace
{
/** tan (t) for |t| <= pi / 4, as the ratio of the Taylor polynomials of the sine (degree 15) and the
    cosine (degree 16), each within 1e-16 of the exact value there, evaluated in short independent
    chains. */
[[gnu::always_inline]] inline double tangentWithinEighthTurn (double t) noexcept
{
    const auto t2 = t * t;
    const auto t4 = t2 * t2;
    const auto t8 = t4 * t4;
    const auto sine =
        t *
        (((1.0 - t2 * (1.0 / 6.0)) + t4 * (1.0 / 120.0 - t2 * (1.0 / 5040.0))) +
         t8 * ((1.0 / 362880.0 - t2 * (1.0 / 39916800.0)) + t4 * (1.0 / 6227020800.0 - t2 * (1.0 / 1307674368000.0))));
    const auto cosine = ((1.0 - t2 * 0.5) + t4 * (1.0 / 24.0 - t2 * (1.0 / 720.0))) +
                        t8 * ((1.0 / 40320.0 - t2 * (1.0 / 3628800.0)) +
                              t4 * (1.0 / 479001600.0 - t2 * (1.0 / 87178291200.0)) + t8 * (1.0 / 20922789888000.0));
    return sine / cosine;
}
} // namespace

VORLAN_WIDE_VECTORS void AllpassStage::coefficientsFor (const float* cutoffs, int count, double sampleRate, float* G,
                                                        float* twoG, float* inputGain, float* stateGain) noexcept
{
    // With the angle a = pi f / rate (0 .. 0.49 pi) turned back by an eighth of a turn, t = a - pi / 4,
    // sin a = (sin t + cos t) / sqrt 2 and cos a = (cos t - sin t) / sqrt 2, so every coefficient is
    // a sum of 1 and T = tan t: G = sin a / (sin a + cos a) = (1 + T) / 2, 2G - 1 = T and
    // 2 (1 - G) = 1 - T. One tangent over a range where its polynomials need no reduction, and one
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
