#include "product/dsp/AllpassStage.h"

namespace vorlan::dsp
{

VORLAN_WIDE_VECTORS void AllpassStage::coefficientsFor (const float* cutoffs, int count, double sampleRate, float* G,
                                                        float* twoG, float* inputGain, float* stateGain) noexcept
{
    const auto rate = (float)sampleRate;
    for (int k = 0; k < count; ++k)
    {
        const auto turns = 0.5 * (double)std::min (cutoffs[k], 0.49f * rate) / (double)rate;
        const auto angle = fastmath::sinCosTwoPi (turns);
        const auto scale = 1.0 / (angle.sin + angle.cos);
        G[k] = (float)(angle.sin * scale);
        twoG[k] = (float)(2.0 * angle.sin * scale);
        inputGain[k] = (float)((angle.sin - angle.cos) * scale);
        stateGain[k] = (float)(2.0 * angle.cos * scale);
    }
}

} // namespace vorlan::dsp
