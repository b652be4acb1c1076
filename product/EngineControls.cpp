// The control values of the chunked loops: for each sample of a chunk, what the sample loop steps to
// for it (smoothers, the feedback ramp, the fades, the input ramp, the mix law, the LFO phase and the
// drift), each control stepped over the whole chunk in turn. The controls are independent of each
// other, so the order in which they step does not change any value.

#include "product/EngineFormulas.h"

#include <algorithm>

namespace vorlan
{
using namespace engine;

namespace
{
/** The smoother's value at each of count samples, as step gives them; a settled one keeps its value. */
void stepSmoother (dsp::Smoother& smoother, int count, float* values) noexcept
{
    if (smoother.isSettled())
    {
        std::fill (values, values + count, smoother.value());
        return;
    }
    for (int i = 0; i < count; ++i)
        values[i] = smoother.step();
}

bool anyAbove (const float* values, int count, float limit) noexcept
{
    auto any = false;
    for (int i = 0; i < count; ++i)
        any |= values[i] > limit;
    return any;
}

bool anyBelow (const float* values, int count, float limit) noexcept
{
    auto any = false;
    for (int i = 0; i < count; ++i)
        any |= values[i] < limit;
    return any;
}
} // namespace

void VorlanProcessor::holdSteadyControls (const BlockPlan& plan, bool feedback, ChunkControls& k) noexcept
{
    // A steady block: every value as the sample loop takes it on its first sample, for every sample.
    updateMixLaw (wetSmoother.value(), blendSmoother.value());
    const auto configGain = smoothstep (configFade);
    const auto outputGain = smoothstep (outputFade);
    const auto fill = [] (float* values, float value) { std::fill (values, values + chunkSize, value); };
    fill (k.depth, depthSmoother.value());
    fill (k.delayMs, delayExp (delaySmoother.value()));
    fill (k.centreHz, centreExp (centreSmoother.value()));
    fill (k.throughZeroDepth, throughZeroDepthSmoother.value());
    fill (k.feedback, feedback ? feedbackRamp.getTargetValue() * configGain : 0.0f);
    fill (k.dry, mixDry);
    fill (k.wet, mixWet * configGain);
    fill (k.outGain, outputExp (outputSmoother.value()));
    fill (k.mono, monoSmoother.value());
    fill (k.outputGain, outputGain);
    fill (k.ramp, 1.0f);
    fill (k.driftAmount, driftSmoother.value());
    std::fill (k.increment, k.increment + chunkSize, (double)rateExp (rateSmoother.value()) / engineRate);
    std::fill (k.spreadTurns, k.spreadTurns + chunkSize, (double)(spreadSmoother.value() / (float)processedVoices));
    k.ramping = false;
    k.monoChecking = plan.channels == 2 && monoSmoother.value() > 0.0f;
    k.fading = outputGain < 1.0f;
}

void VorlanProcessor::stepMovingControls (int count, const BlockPlan& plan, bool feedback, ChunkControls& k) noexcept
{
    float rateLog[chunkSize], delayLog[chunkSize], outputLog[chunkSize], centreLog[chunkSize], spread[chunkSize],
        w[chunkSize], b[chunkSize], configGain[chunkSize];
    const auto mixStill = wetSmoother.isSettled() && blendSmoother.isSettled();
    stepSmoother (rateSmoother, count, rateLog);
    stepSmoother (wetSmoother, count, w);
    stepSmoother (blendSmoother, count, b);
    stepSmoother (depthSmoother, count, k.depth);
    stepSmoother (delaySmoother, count, delayLog);
    stepSmoother (outputSmoother, count, outputLog);
    stepSmoother (throughZeroDepthSmoother, count, k.throughZeroDepth);
    stepSmoother (spreadSmoother, count, spread);
    stepSmoother (driftSmoother, count, k.driftAmount);
    stepSmoother (monoSmoother, count, k.mono);
    stepSmoother (centreSmoother, count, centreLog);

    // The exponentials, computed again only where the logarithm moved.
    for (int i = 0; i < count; ++i)
    {
        k.increment[i] = (double)rateExp (rateLog[i]) / engineRate;
        k.delayMs[i] = delayExp (delayLog[i]);
        k.outGain[i] = outputExp (outputLog[i]);
        k.centreHz[i] = centreExp (centreLog[i]);
    }
    const auto voices = (float)processedVoices;
    for (int i = 0; i < count; ++i)
        k.spreadTurns[i] = (double)(spread[i] / voices);

    for (int i = 0; i < count; ++i)
    {
        configFade = moveFade (configFade, plan.configDiffers, fadeStep);
        outputFade = moveFade (outputFade, plan.outputFadeDown, fadeStep);
        configGain[i] = smoothstep (configFade);
        k.outputGain[i] = smoothstep (outputFade);
        const auto ramp = inputRamp;
        if (ramp < 1.0f)
            inputRamp = std::min (1.0f, ramp + inputRampStep);
        k.ramp[i] = ramp;
    }
    for (int i = 0; i < count; ++i)
        k.feedback[i] = (feedback ? feedbackRamp.getNextValue() : 0.0f) * configGain[i];

    // The mix law once for a chunk where it stands still, else for every sample in a loop the compiler
    // vectorises; the sample loop's cache then holds the last sample's gains.
    if (mixStill)
    {
        updateMixLaw (w[0], b[0]);
        std::fill (k.dry, k.dry + count, mixDry);
        std::fill (k.wet, k.wet + count, mixWet);
    }
    else
    {
        for (int i = 0; i < count; ++i)
        {
            const auto gains = mixLaw (w[i], b[i]);
            k.dry[i] = gains.dry;
            k.wet[i] = gains.wet;
        }
        mixSourceWet = w[count - 1];
        mixSourceBlend = b[count - 1];
        mixDry = k.dry[count - 1];
        mixWet = k.wet[count - 1];
    }
    for (int i = 0; i < count; ++i)
        k.wet[i] *= configGain[i];

    k.ramping = anyBelow (k.ramp, count, 1.0f);
    k.monoChecking = plan.channels == 2 && anyAbove (k.mono, count, 0.0f);
    k.fading = anyBelow (k.outputGain, count, 1.0f);
}

void VorlanProcessor::stepPhases (int count, ChunkControls& k) noexcept
{
    for (int i = 0; i < count; ++i)
    {
        lfoPhase += k.increment[i];
        if (phaseError != 0.0)
        {
            const auto d = std::abs (phaseError) < 1e-9 ? phaseError : phaseError * phaseLockCoefficient;
            lfoPhase += d;
            phaseError -= d;
        }
        if (lfoPhase >= 1.0)
            lfoPhase -= 1.0;
        else if (lfoPhase < 0.0)
            lfoPhase += 1.0;
        k.phase[i] = lfoPhase;
    }
}

void VorlanProcessor::stepDrift (int count, const BlockPlan& plan, ChunkControls& k) noexcept
{
    // At 0 the generators stand still and give 0 (the chunked loops then read zeros).
    k.drifting = anyAbove (k.driftAmount, count, 0.0f);
    if (!k.drifting)
        return;
    for (int c = 0; c < plan.channels; ++c)
        for (int i = 0; i < count; ++i)
            k.drift[c][i] = drift[(size_t)c].process (k.driftAmount[i]);
    // A mono block runs its channel in both lanes; the right channel's generator stays where it is.
    if (plan.channels == 1)
        std::copy (k.drift[0], k.drift[0] + count, k.drift[1]);
}

} // namespace vorlan
