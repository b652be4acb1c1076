// The control values of the chunked loops: for each sample of a chunk, what the sample loop steps to
// for it (smoothers, the feedback ramp, the fades, the input ramp, the mix law, the LFO phase and the
// drift), each control stepped over the whole chunk in turn. The controls are independent of each
// other, so the order in which they step does not change any value. A control that stands still
// keeps the values it was filled with, so a block in which nothing moves costs next to nothing here.
//
// The loops step copies of the engine's state in locals and store them back after the chunk: the
// compiler cannot tell the stores of the values from the state's own, and would otherwise keep the
// state in memory from sample to sample.

#include "product/EngineFormulas.h"
#include "product/dsp/RunningSum.h"

#include <algorithm>

namespace vorlan
{
using namespace engine;

namespace
{
/** The smoothers that move in a chunk, each stepped through the chunk into its values. A chunk adds
    each of the engine's smoothers at most once, so all of them fit; one more would be a fault, which
    is not written past the end. */
class MovingSmoothers
{
public:
    void add (dsp::Smoother& smoother, float* values) noexcept
    {
        jassert (size < capacity);
        if (size == capacity)
            return;
        smoothers[size] = &smoother;
        destinations[size] = values;
        ++size;
    }

    void step (int count) noexcept
    {
        for (int j = 0; j < size; ++j)
            smoothers[j]->stepInto (destinations[j], count);
    }

private:
    static constexpr int capacity = VorlanProcessor::smootherCount;
    dsp::Smoother* smoothers[capacity] {};
    float* destinations[capacity] {};
    int size = 0;
};

/** A smoothed logarithm's exponential for every sample of a chunk, the cache then holding the last (as
    the sample loop's cache keeps it). */
template <typename Cache>
void exponentialsInto (int count, Cache& cache, const float* logs, float* values) noexcept
{
    dsp::fastmath::expOfEach (count, logs, values);
    cache.source = logs[count - 1];
    cache.result = values[count - 1];
}

/** The mix law's gains for every sample of a chunk, in a loop that wider vectors shorten. */
VORLAN_WIDE_VECTORS void mixLawOver (int count, const float* w, const float* b, float* dry, float* wet) noexcept
{
    for (int i = 0; i < count; ++i)
    {
        const auto gains = mixLaw (w[i], b[i]);
        dry[i] = gains.dry;
        wet[i] = gains.wet;
    }
}

// Whether any of the values lies above or below a limit, counted in loops the compiler vectorises.
bool anyAbove (const float* values, int count, float limit) noexcept
{
    auto above = 0;
    for (int i = 0; i < count; ++i)
        above += values[i] > limit ? 1 : 0;
    return above > 0;
}

bool anyBelow (const float* values, int count, float limit) noexcept
{
    auto below = 0;
    for (int i = 0; i < count; ++i)
        below += values[i] < limit ? 1 : 0;
    return below > 0;
}
} // namespace

// Compiled for wide vectors too: the glides, the increments' divisions and the gains are loops over
// the samples of a chunk.
VORLAN_WIDE_VECTORS void VorlanProcessor::stepControls (int count, const BlockPlan& plan, bool feedback,
                                                        ChunkControls& k) noexcept
{
    // Still smoothers hold their value; the moving ones are stepped together, then what is made of
    // their values is worked out.
    MovingSmoothers moving;
    const auto linear = [&moving] (Smoother& smoother, PerSample<float>& out)
    {
        if (smoother.isSettled())
            out.hold (smoother.value());
        else
            moving.add (smoother, out.moving());
    };
    const auto moves = [&moving] (Smoother& smoother, float* values)
    {
        if (smoother.isSettled())
            return false;
        moving.add (smoother, values);
        return true;
    };

    linear (depthSmoother, k.depth);
    linear (throughZeroDepthSmoother, k.throughZeroDepth);
    linear (driftSmoother, k.driftAmount);
    linear (monoSmoother, k.mono);
    float delayLogs[chunkSize], outputLogs[chunkSize], centreLogs[chunkSize], spreads[chunkSize];
    const auto delayMoves = moves (delaySmoother, delayLogs);
    const auto outputMoves = moves (outputSmoother, outputLogs);
    const auto centreMoves = moves (centreSmoother, centreLogs);
    const auto spreadMoves = moves (spreadSmoother, spreads);
    MixLawInputs mix;
    mix.moving = !wetSmoother.isSettled() || !blendSmoother.isSettled();
    if (mix.moving)
    {
        moving.add (wetSmoother, mix.w);
        moving.add (blendSmoother, mix.b);
    }
    moving.step (count);

    // A smoothed logarithm's exponential: once where it stands still (as the sample loop's cache keeps
    // it), else for every sample, the cache then holding the last.
    const auto exponentialOf =
        [&] (bool moved, Smoother& smoother, CachedExp& cache, const float* logs, PerSample<float>& out)
    {
        if (moved)
            exponentialsInto (count, cache, logs, out.moving());
        else
            out.hold (cache (smoother.value()));
    };
    exponentialOf (delayMoves, delaySmoother, delayExp, delayLogs, k.delayMs);
    exponentialOf (outputMoves, outputSmoother, outputExp, outputLogs, k.outGain);
    exponentialOf (centreMoves, centreSmoother, centreExp, centreLogs, k.centreHz);
    stepIncrements (count, k);

    const auto voices = (float)processedVoices;
    if (spreadMoves)
    {
        auto* turns = k.spreadTurns.moving();
        for (int i = 0; i < count; ++i)
            turns[i] = (double)(spreads[i] / voices);
    }
    else
    {
        k.spreadTurns.hold ((double)(spreadSmoother.value() / voices));
    }

    stepGains (count, plan, feedback, mix, k);

    const auto mono = k.mono.holding ? k.mono[0] > 0.0f : anyAbove (k.mono.values, count, 0.0f);
    k.monoChecking = plan.channels == 2 && mono;

    k.stillButRate = !mix.moving && k.spreadTurns.holding && k.depth.holding && k.delayMs.holding &&
                     k.centreHz.holding && k.throughZeroDepth.holding && k.feedback.holding && k.dry.holding &&
                     k.wet.holding && k.outGain.holding && k.mono.holding && k.outputGain.holding && k.ramp.holding &&
                     k.driftAmount.holding;
}

// Compiled for wide vectors too: the exponentials and the divisions are loops over the samples.
VORLAN_WIDE_VECTORS void VorlanProcessor::stepIncrements (int count, ChunkControls& k) noexcept
{
    // The LFO's increment from its gliding rate, once where the rate stands still.
    if (rateSmoother.isSettled())
    {
        k.increment.hold ((double)rateExp (rateSmoother.value()) / engineRate);
        return;
    }
    float rateHz[chunkSize];
    rateSmoother.stepInto (k.rateLog, count);
    exponentialsInto (count, rateExp, k.rateLog, rateHz);
    auto* increments = k.increment.moving();
    for (int i = 0; i < count; ++i)
        increments[i] = (double)rateHz[i] / engineRate;
}

void VorlanProcessor::stepGains (int count, const BlockPlan& plan, bool feedback, const MixLawInputs& mix,
                                 ChunkControls& k) noexcept
{
    // The fades, the input ramp, the feedback ramp and the mix law, and the gains they make.
    const auto fadesStill =
        configFade == (plan.configDiffers ? 0.0f : 1.0f) && outputFade == (plan.outputFadeDown ? 0.0f : 1.0f);
    float configGains[chunkSize];
    if (fadesStill)
    {
        std::fill (configGains, configGains + count, smoothstep (configFade));
        k.outputGain.hold (smoothstep (outputFade));
    }
    else
    {
        auto* outputGains = k.outputGain.moving();
        auto config = configFade, output = outputFade;
        for (int i = 0; i < count; ++i)
        {
            config = moveFade (config, plan.configDiffers, fadeStep);
            output = moveFade (output, plan.outputFadeDown, fadeStep);
            configGains[i] = smoothstep (config);
            outputGains[i] = smoothstep (output);
        }
        configFade = config;
        outputFade = output;
    }

    if (inputRamp >= 1.0f)
    {
        k.ramp.hold (1.0f);
    }
    else
    {
        auto* ramps = k.ramp.moving();
        auto ramp = inputRamp;
        for (int i = 0; i < count; ++i)
        {
            ramps[i] = ramp;
            if (ramp < 1.0f)
                ramp = std::min (1.0f, ramp + inputRampStep);
        }
        inputRamp = ramp;
    }

    if (fadesStill && !feedbackRamp.isSmoothing())
    {
        k.feedback.hold (feedback ? feedbackRamp.getTargetValue() * configGains[0] : 0.0f);
    }
    else
    {
        auto* feedbacks = k.feedback.moving();
        auto ramp = feedbackRamp;
        for (int i = 0; i < count; ++i)
            feedbacks[i] = (feedback ? ramp.getNextValue() : 0.0f) * configGains[i];
        feedbackRamp = ramp;
    }

    // The mix law once where it stands still, else for every sample in a loop the compiler vectorises;
    // the sample loop's cache then holds the last sample's gains.
    float wetGains[chunkSize];
    auto wetHeld = false;
    if (!mix.moving)
    {
        updateMixLaw (wetSmoother.value(), blendSmoother.value());
        k.dry.hold (mixDry);
        wetHeld = fadesStill;
        if (wetHeld)
            k.wet.hold (mixWet * configGains[0]);
        else
            std::fill (wetGains, wetGains + count, mixWet);
    }
    else
    {
        auto* dry = k.dry.moving();
        mixLawOver (count, mix.w, mix.b, dry, wetGains);
        mixSourceWet = mix.w[count - 1];
        mixSourceBlend = mix.b[count - 1];
        mixDry = dry[count - 1];
        mixWet = wetGains[count - 1];
    }
    if (!wetHeld)
    {
        auto* wet = k.wet.moving();
        for (int i = 0; i < count; ++i)
            wet[i] = wetGains[i] * configGains[i];
    }

    k.ramping = !k.ramp.holding;
    k.fading = k.outputGain.holding ? k.outputGain[0] < 1.0f : anyBelow (k.outputGain.values, count, 1.0f);
}

void VorlanProcessor::stepPhases (int count, ChunkControls& k) noexcept
{
    // One add at a time where the rate glides or the tempo lock corrects; where the increment holds,
    // the stretches between binades of the phase (and its wrap) all at once.
    auto phase = lfoPhase, error = phaseError;
    for (int i = 0; i < count;)
    {
        phase = advancePhase (phase, k.increment[i], error, phaseLockCoefficient);
        k.phase[i++] = phase;

        if (k.increment.holding && error == 0.0)
        {
            const auto steps = dsp::RunningSum::sameBinade (phase, k.increment.held, 1.0, count - i, k.phase + i);
            if (steps > 0)
            {
                i += steps;
                phase = k.phase[i - 1];
            }
        }
    }
    lfoPhase = phase;
    phaseError = error;
}

void VorlanProcessor::stepDrift (int count, const BlockPlan& plan, ChunkControls& k) noexcept
{
    // At 0 the generators stand still and give 0 (the chunked loops then read zeros).
    k.drifting = k.driftAmount.holding ? k.driftAmount[0] > 0.0f : anyAbove (k.driftAmount.values, count, 0.0f);
    if (!k.drifting)
        return;
    if (plan.channels == 2)
    {
        dsp::DriftGenerator::processPair (drift[0], drift[1], k.driftAmount.values, count, k.drift[0], k.drift[1]);
        return;
    }
    // A mono block runs its channel in both lanes: a twin of the left generator drives the second, and
    // the right channel's generator stays where it is.
    auto twin = drift[0];
    dsp::DriftGenerator::processPair (drift[0], twin, k.driftAmount.values, count, k.drift[0], k.drift[1]);
}

} // namespace vorlan
