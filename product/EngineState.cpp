// The engine's state as numbers, for the checks that nothing lingers as a denormal.

#include "product/VorlanProcessor.h"

#include <cmath>

namespace vorlan
{
namespace
{
using Visit = std::function<void (const char*, double, int)>;

// The class is taken from the value in its own type, before the widening to double could hide it:
// 1e-40f is subnormal as a float, but the double made from it is a normal number. So Real has to
// stay the member's own type, and the visitor should judge by the int (an FP_ class such as
// FP_SUBNORMAL), not by classifying the double again.
template <typename Real>
void see (const Visit& visit, const char* name, Real value)
{
    visit (name, (double)value, std::fpclassify (value));
}

// The names carry no owner, so the smoothers all report the same eight; a visitor can tell them
// apart only by the order of the calls.
void seeSmoother (const Visit& visit, const dsp::Smoother& s)
{
    see (visit, "smoother.coefficient", s.coefficient);
    see (visit, "smoother.target", s.target);
    see (visit, "smoother.stage1", s.stage1);
    see (visit, "smoother.stage2", s.stage2);
    see (visit, "smoother.distance1", s.distance1);
    see (visit, "smoother.distance2", s.distance2);
    see (visit, "smoother.anchor1", s.anchor1);
    see (visit, "smoother.anchor2", s.anchor2);
}

void seeLimiter (const Visit& visit, const dsp::FeedbackLimiter& l)
{
    see (visit, "limiter.attack", l.attack);
    see (visit, "limiter.release", l.release);
    see (visit, "limiter.smooth", l.smooth);
    see (visit, "limiter.power", l.power);
    see (visit, "limiter.level", l.level);
}

void seeDrift (const Visit& visit, const dsp::DriftGenerator& d)
{
    see (visit, "drift.coefficient", d.coefficient);
    see (visit, "drift.gain", d.gain);
    see (visit, "drift.low1", d.low1);
    see (visit, "drift.low2", d.low2);
    see (visit, "drift.previous", d.previous);
    see (visit, "drift.next", d.next);
    see (visit, "drift.step", d.step);
    see (visit, "drift.position", d.position);
    see (visit, "drift.origin", d.origin);
}
} // namespace

// Only reads, so no smoother, ramp or drift moves on. Apart from currentRateHz the members are
// plain and render changes many of them, so this must not run while a block is being rendered.
void VorlanProcessor::visitEngineState (const Visit& visit) const
{
    see (visit, "engineRate", engineRate);
    see (visit, "lfoPhase", lfoPhase);
    see (visit, "phaseError", phaseError);
    see (visit, "phaseLockCoefficient", phaseLockCoefficient);
    see (visit, "inputRamp", inputRamp);
    see (visit, "inputRampStep", inputRampStep);
    see (visit, "configFade", configFade);
    see (visit, "fadeStep", fadeStep);
    see (visit, "outputFade", outputFade);
    see (visit, "feedbackRamp.current", feedbackRamp.getCurrentValue());
    see (visit, "feedbackRamp.target", feedbackRamp.getTargetValue());
    // An atomic can't be copied into see, so it is loaded first; relaxed is enough, as no other
    // value depends on it.
    see (visit, "currentRateHz", currentRateHz.load (std::memory_order_relaxed));

    // The eleven smoothers that renderBlock steps. The list is kept by hand, so a new one has to
    // be added here to be seen.
    for (const auto* s :
         { &depthSmoother, &delaySmoother, &rateSmoother, &spreadSmoother, &driftSmoother, &centreSmoother,
           &monoSmoother, &wetSmoother, &outputSmoother, &throughZeroDepthSmoother, &blendSmoother })
        seeSmoother (visit, *s);

    // Both channels, even when a block has only one.
    for (int c = 0; c < 2; ++c)
    {
        seeDrift (visit, drift[(size_t)c]);
        seeLimiter (visit, limiters[(size_t)c]);
        // Seen beside its two factors because a product can be subnormal when they are not: in
        // float, 2e-38 * 0.5 gives 1e-38, below the smallest normal value of about 1.18e-38.
        see (visit, "feedbackSample", feedbackSample[c]);
        see (visit, "feedbackSignal", feedbackSignal[c]);
        see (visit, "feedbackGain", feedbackGain[c]);
        // The whole array, whatever the stage count: with 4 stages phaserChannel retunes only the
        // first four, and the others keep older values.
        for (const auto& stage : allpass[(size_t)c])
        {
            see (visit, "allpass.sampleRate", stage.sampleRate);
            see (visit, "allpass.cutoff", stage.cutoff);
            see (visit, "allpass.G", stage.G);
            see (visit, "allpass.state", stage.state);
        }
        const auto& tz = throughZeroChannels[(size_t)c];
        see (visit, "throughZero.referenceDelay", tz.referenceDelay);
        see (visit, "throughZero.feedbackState", tz.feedbackState);
        seeLimiter (visit, tz.limiter);
        for (const auto value : blockFrame.value[c])
            see (visit, "blockFrame.value", value);
    }

    for (const auto* cache : { &rateExp, &delayExp, &centreExp, &outputExp })
    {
        see (visit, "cachedExp.source", cache->source);
        see (visit, "cachedExp.result", cache->result);
    }
    // updateMixLaw recomputes the gains only when a source changes, so a subnormal gain would stay
    // for as long as the controls rest.
    see (visit, "mixSourceWet", mixSourceWet);
    see (visit, "mixSourceBlend", mixSourceBlend);
    see (visit, "mixDry", mixDry);
    see (visit, "mixWet", mixWet);
}

} // namespace vorlan
