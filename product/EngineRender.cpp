// Which loop runs a block, and the sample loop: LFO, smoothers, fades and mix law, then each
// channel's signal path of the processed mode, the mono check and the output fade, sample by sample.
// The loop is instantiated once per mode, so nothing inside it branches on the mode. It is the
// reference for the chunked loops (EngineChunks.cpp), which compute the same in another order.

#include "product/EngineFormulas.h"

#include <algorithm>
#include <cmath>

namespace vorlan
{
using namespace engine;

void VorlanProcessor::render (juce::AudioBuffer<float>& main, const BlockPlan& plan)
{
    // Whether any feedback reaches the lines in this block (the through-zero path runs its loop always).
    const auto processed = processedMode;
    const auto path = infoOf (processed).path;
    const auto feedback =
        path == Path::throughZero || feedbackRamp.isSmoothing() || feedbackRamp.getTargetValue() != 0.0f;
    if (chunkBlocks && plan.numChannels > 0)
    {
        if (path == Path::allpassCascade)
            return renderChunked (main, plan, feedback);
        return renderChunkedWide (main, plan, feedback);
    }

    visitModeAndCount<true> (processed, processedVoices, processedStages,
                             [&] (auto mode, auto count) {
                                 renderChoosing<decltype (mode)::value, decltype (count)::value> (main, plan, feedback);
                             });
}

template <Mode M, int Count>
void VorlanProcessor::renderChoosing (juce::AudioBuffer<float>& main, const BlockPlan& plan, bool feedback)
{
    if (feedback)
        renderBlock<M, Count, true> (main, plan);
    else
        renderBlock<M, Count, false> (main, plan);
}

template <Mode M, int Count, bool Feedback>
void VorlanProcessor::renderBlock (juce::AudioBuffer<float>& main, const BlockPlan& plan)
{
    float* channelData[2] = { nullptr, nullptr };
    for (int c = 0; c < plan.channels; ++c)
        channelData[c] = main.getWritePointer (c);

    if constexpr (infoOf (M).path != Path::throughZero)
        if (plan.numChannels > 0)
            feedThroughZeroLines (channelData, plan);

    const auto voices = (float)processedVoices;
    for (int i = 0; i < plan.numSamples; ++i)
    {
        SampleValues v {};
        v.index = i;
        v.history = stepHistoryCounter();

        lfoPhase = advancePhase (lfoPhase, (double)rateExp (rateSmoother.step()) / engineRate, phaseError,
                                 phaseLockCoefficient);

        const auto w = wetSmoother.step();
        const auto b = blendSmoother.step();
        v.depth = depthSmoother.step();
        v.feedback = Feedback ? feedbackRamp.getNextValue() : 0.0f;
        v.delayMs = delayExp (delaySmoother.step());
        v.outGain = outputExp (outputSmoother.step());
        v.throughZeroDepth = throughZeroDepthSmoother.step();
        const auto spread = spreadSmoother.step();
        const auto driftAmount = driftSmoother.step();
        const auto mono = monoSmoother.step();
        v.centreHz = centreExp (centreSmoother.step());

        configFade = moveFade (configFade, plan.configDiffers, fadeStep);
        outputFade = moveFade (outputFade, plan.outputFadeDown, fadeStep);

        const auto ramp = inputRamp;
        if (ramp < 1.0f)
            inputRamp = std::min (1.0f, ramp + inputRampStep);

        if (plan.numChannels > 0)
        {
            updateMixLaw (w, b);
            const auto configGain = smoothstep (configFade);
            const auto outputGain = smoothstep (outputFade);
            v.dry = mixDry;
            v.wet = mixWet * configGain;
            v.feedback *= configGain;

            for (int c = 0; c < plan.channels; ++c)
            {
                const auto x = channelData[c][i];
                const auto phase = lfoPhase + (c == 1 ? (double)(spread / voices) : 0.0);
                Tap tap { x, x * ramp, drift[(size_t)c].process (driftAmount), lfoAt<M, Count> (phase) };
                channelData[c][i] = processChannel<M, Count, Feedback> (c, tap, v, plan);
            }

            if (plan.channels == 2)
            {
                if (mono > 0.0f)
                {
                    const auto centre = (channelData[0][i] + channelData[1][i]) * 0.5f;
                    channelData[0][i] += (centre - channelData[0][i]) * mono;
                    channelData[1][i] += (centre - channelData[1][i]) * mono;
                }
            }
            if (outputGain < 1.0f)
                for (int c = 0; c < plan.channels; ++c)
                    channelData[c][i] *= outputGain;
        }

        if (v.history)
            modulationHistory.push (blockFrame);
    }

    if constexpr (!Feedback)
        if (plan.numSamples > 0 && plan.numChannels > 0)
            settleFeedbackSamples (plan.channels);
}

void VorlanProcessor::updateMixLaw (float w, float b) noexcept
{
    if (w != mixSourceWet || b != mixSourceBlend)
    {
        mixSourceWet = w;
        mixSourceBlend = b;
        const auto gains = mixLaw (w, b);
        mixDry = gains.dry;
        mixWet = gains.wet;
    }
}

void VorlanProcessor::feedThroughZeroLines (float* const* channelData, const BlockPlan& plan) noexcept
{
    // The through-zero reference lines keep the recent input while another mode runs, so a switch to it
    // has no start-up gap (the swept lines copy them then). Nothing reads them meanwhile, so the whole
    // block goes in before it is processed, with the input ramp the sample loop applies.
    for (int c = 0; c < plan.channels; ++c)
    {
        auto& tz = throughZeroChannels[(size_t)c];
        const auto* x = channelData[c];
        if (inputRamp >= 1.0f)
        {
            tz.feedBlock (x, plan.numSamples);
        }
        else
        {
            auto ramp = inputRamp;
            for (int i = 0; i < plan.numSamples; ++i)
            {
                tz.feed (x[i] * ramp);
                if (ramp < 1.0f)
                    ramp = std::min (1.0f, ramp + inputRampStep);
            }
        }
        tz.feedbackState = 0.0f;
        tz.limiter.reset();
    }
}

void VorlanProcessor::settleFeedbackSamples (int channels) noexcept
{
    // Without feedback the limiters only followed their input; the last sample gets the gain now, so
    // the next block starts from the value a limited sample would have had.
    for (int c = 0; c < channels; ++c)
    {
        const auto& limiter = limiters[(size_t)c];
        feedbackSignal[c] = feedbackSample[c];
        feedbackGain[c] = limiter.level != 0.0f ? limiter.gain() : 1.0f;
        feedbackSample[c] *= feedbackGain[c];
    }
}

template <Mode M, int Count, bool Feedback>
float VorlanProcessor::processChannel (int channel, const Tap& tap, const SampleValues& v,
                                       const BlockPlan& plan) noexcept
{
    constexpr auto path = infoOf (M).path;
    if constexpr (path == Path::throughZero)
        return throughZeroModeChannel (channel, tap, v, plan);
    else if constexpr (path == Path::allpassCascade)
        return phaserChannel<Count, Feedback> (channel, tap, v, plan);
    else
        return delayModeChannel<M, Count, Feedback> (channel, tap, v, plan);
}

template <Mode M, int Voices, bool Feedback>
float VorlanProcessor::delayModeChannel (int channel, const Tap& tap, const SampleValues& v,
                                         const BlockPlan& plan) noexcept
{
    auto& line = lines[(size_t)channel];
    line.write (Feedback ? tap.xin + feedbackSample[channel] * v.feedback : tap.xin);

    const auto driftMul = driftMultiplier (tap.drift);
    auto sum = 0.0f;
    for (int l = 0; l < Voices; ++l)
    {
        // sin (2 pi (l / voices + phase)) by turning the channel's phase on by the voice's offset.
        const auto s = l == 0 ? tap.lfo.sin : tap.lfo.sin * plan.voiceCos[l] + tap.lfo.cos * plan.voiceSin[l];
        const auto ms = tapMs<M> ((float)(0.5 + 0.5 * s), v.delayMs, v.depth) * driftMul;
        sum += line.read (ms * plan.samplesPerMs);
        if (v.history)
            blockFrame.value[channel][l] = ms;
    }
    const auto y = normaliseVoices<Voices> (sum, plan.voiceNorm);

    feedbackSample[channel] = feedbackOf<Feedback> (limiters[(size_t)channel], y);
    return (tap.x * v.dry + y * v.wet) * v.outGain;
}

template <int Stages, bool Feedback>
float VorlanProcessor::phaserChannel (int channel, const Tap& tap, const SampleValues& v,
                                      const BlockPlan& plan) noexcept
{
    lines[(size_t)channel].write (tap.xin);

    auto& stages = allpass[(size_t)channel];
    const auto refresh = (v.index & 7) == 0;

    // The swept frequency is needed only where the tangents are refreshed or a frame is written.
    if (refresh || v.history)
    {
        const auto s = (float)tap.lfo.sin;
        const auto f = sweptPhaserHz (tap.drift, v.depth, s, v.centreHz, plan.highestPhaserHz);
        if (refresh)
            for (int j = 0; j < Stages; ++j)
                stages[(size_t)j].setCutoff (plan.stageMultipliers[j] * f);
        if (v.history)
            blockFrame.value[channel][0] = f;
    }

    dsp::AllpassCascade<float, Stages> cascade;
    cascade.setGains (stages.data());
    const auto signal = feedbackSignal[channel], gain = feedbackGain[channel];
    const auto y = cascade.template process<Feedback> (tap.xin, cascade.fedAtInput (v.feedback, signal, gain),
                                                       cascade.fedAtOutput (v.feedback, signal, gain), stages.data(),
                                                       [&stages] (int j) -> float& { return stages[(size_t)j].state; });

    auto& limiter = limiters[(size_t)channel];
    if constexpr (Feedback)
    {
        feedbackGain[channel] = limiter.followGain (y);
    }
    else
    {
        limiter.follow (y);
        feedbackGain[channel] = 1.0f;
    }
    feedbackSignal[channel] = y;
    feedbackSample[channel] = y * feedbackGain[channel];
    return (tap.x * v.dry + y * v.wet) * v.outGain;
}

float VorlanProcessor::throughZeroModeChannel (int channel, const Tap& tap, const SampleValues& v,
                                               const BlockPlan& plan) noexcept
{
    lines[(size_t)channel].write (tap.xin);

    const auto s = (float)tap.lfo.sin;
    const auto sweep = throughZeroSweepMs (tap.drift, s, v.throughZeroDepth);
    auto& tz = throughZeroChannels[(size_t)channel];
    const auto y = tz.process (tap.xin, sweep * plan.samplesPerMs + tz.referenceDelay, v.feedback, v.dry, v.wet);
    if (v.history)
        blockFrame.value[channel][0] = sweep + kCentreTapMs;
    return y * v.outGain;
}

} // namespace vorlan
