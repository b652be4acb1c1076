// The per-sample side of the modulation engine: LFO, smoothers, fades and mix law, then each
// channel's signal path of the processed mode, the mono check and the output fade. The loop is
// instantiated once per mode, so nothing inside it branches on the mode.

#include "product/VorlanProcessor.h"

#include <algorithm>
#include <cmath>

namespace vorlan
{
namespace
{
constexpr double kTwoPi = 6.283185307179586;
constexpr float kHalfPi = 1.5707963267948966f;

// The vibrato sweeps around this delay; it is the latency the latency modes report.
constexpr float kVibratoCentreMs = 8.0f;
// Sweep of a voice at full depth: chorus upwards from the delay, vibrato around its centre.
constexpr float kSweepMs = 6.0f;
// The flanger sweeps down from the set delay to this.
constexpr float kFlangerFloorMs = 0.1f;
// Drift lengthens or shortens the delay-mode taps by up to 12 %, moves the phaser by up to 0.6
// octave and the through-zero sweep by 15 % of its range.
constexpr float kDriftDelayShare = 0.12f;
constexpr float kDriftPhaserOctaves = 0.6f;
constexpr float kDriftThroughZeroShare = 0.15f;
constexpr float kPhaserDepthOctaves = 3.0f;
constexpr float kThroughZeroRangeMs = 8.0f;
constexpr float kLowestPhaserHz = 20.0f;

float smoothstep (float x) noexcept { return x * x * (3.0f - 2.0f * x); }

float moveFade (float fade, bool down, float step) noexcept
{
    return std::clamp (down ? fade - step : fade + step, 0.0f, 1.0f);
}
} // namespace

void VorlanProcessor::render (juce::AudioBuffer<float>& main, const BlockPlan& plan)
{
    switch (processedMode)
    {
    case chorus:
        renderBlock<chorus> (main, plan);
        break;
    case flanger:
        renderBlock<flanger> (main, plan);
        break;
    case phaser:
        renderBlock<phaser> (main, plan);
        break;
    case vibrato:
        renderBlock<vibrato> (main, plan);
        break;
    default:
        renderBlock<throughZero> (main, plan);
        break;
    }
}

template <int ModeNumber>
void VorlanProcessor::renderBlock (juce::AudioBuffer<float>& main, const BlockPlan& plan)
{
    float* channelData[2] = { nullptr, nullptr };
    for (int c = 0; c < plan.channels; ++c)
        channelData[c] = main.getWritePointer (c);

    const auto voices = (float)processedVoices;

    for (int i = 0; i < plan.numSamples; ++i)
    {
        SampleValues v {};
        v.index = i;
        v.history = stepHistoryCounter();

        lfoPhase += (double)rateExp (rateSmoother.step()) / engineRate;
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

        const auto w = wetSmoother.step();
        const auto b = blendSmoother.step();
        v.depth = depthSmoother.step();
        v.feedback = feedbackRamp.getNextValue();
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
            // Equal power outside Phaser, linear in Phaser, blended while switching between them.
            if (w != mixSourceWet || b != mixSourceBlend)
            {
                mixSourceWet = w;
                mixSourceBlend = b;
                const auto cosine = std::cos (w * kHalfPi);
                const auto sine = std::sin (w * kHalfPi);
                mixDry = cosine + b * ((1.0f - w) - cosine);
                mixWet = sine + b * (w - sine);
            }
            const auto configGain = smoothstep (configFade);
            const auto outputGain = smoothstep (outputFade);
            v.dry = mixDry;
            v.wet = mixWet * configGain;
            v.feedback *= configGain;

            for (int c = 0; c < plan.channels; ++c)
            {
                const auto x = channelData[c][i];
                Tap tap { x, x * ramp, drift[(size_t)c].process (driftAmount),
                          lfoPhase + (c == 1 ? (double)(spread / voices) : 0.0) };
                channelData[c][i] = processChannel<ModeNumber> (c, tap, v, plan);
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
}

template <int ModeNumber>
float VorlanProcessor::processChannel (int channel, const Tap& tap, const SampleValues& v,
                                       const BlockPlan& plan) noexcept
{
    if constexpr (ModeNumber == throughZero)
    {
        return throughZeroModeChannel (channel, tap, v, plan);
    }
    else
    {
        // The through-zero lines keep the recent input, so a switch to it has no start-up gap.
        throughZeroChannels[(size_t)channel].feed (tap.xin);
        if constexpr (ModeNumber == phaser)
            return phaserChannel (channel, tap, v, plan);
        else
            return delayModeChannel (ModeNumber, channel, tap, v, plan);
    }
}

float VorlanProcessor::delayModeChannel (int mode, int channel, const Tap& tap, const SampleValues& v,
                                         const BlockPlan& plan) noexcept
{
    auto& line = lines[(size_t)channel];
    line.write (tap.xin + feedbackSample[channel] * v.feedback);

    const auto numVoices = mode == chorus ? processedVoices : 1;
    const auto driftMul = 1.0f + kDriftDelayShare * tap.drift;
    auto sum = 0.0f;
    for (int l = 0; l < numVoices; ++l)
    {
        const auto lfo = (float)(0.5 + 0.5 * std::sin (kTwoPi * ((double)l / numVoices + tap.phase)));
        float ms;
        if (mode == chorus)
            ms = v.delayMs + lfo * kSweepMs * v.depth;
        else if (mode == flanger)
            ms = (1.0f - lfo * v.depth) * (v.delayMs - kFlangerFloorMs) + kFlangerFloorMs;
        else
            ms = kVibratoCentreMs + (lfo - 0.5f) * kSweepMs * v.depth;
        ms *= driftMul;
        sum += line.read (ms * plan.samplesPerMs);
        if (v.history)
            blockFrame.value[channel][l] = ms;
    }
    const auto y = sum / plan.voiceNorm;

    feedbackSample[channel] = limiters[(size_t)channel].process (y);
    return (tap.x * v.dry + y * v.wet) * v.outGain;
}

float VorlanProcessor::phaserChannel (int channel, const Tap& tap, const SampleValues& v,
                                      const BlockPlan& plan) noexcept
{
    lines[(size_t)channel].write (tap.xin);

    auto& stages = allpass[(size_t)channel];
    const auto numStages = processedStages;
    const auto refresh = (v.index & 7) == 0;

    // The swept frequency is needed only where the tangents are refreshed or a frame is written.
    if (refresh || v.history)
    {
        const auto s = (float)std::sin (kTwoPi * tap.phase);
        auto f = std::exp2 (kDriftPhaserOctaves * tap.drift + kPhaserDepthOctaves * v.depth * s) * v.centreHz;
        f = f < kLowestPhaserHz ? kLowestPhaserHz : std::min (f, plan.highestPhaserHz);
        if (refresh)
            for (int j = 0; j < numStages; ++j)
                stages[(size_t)j].setCutoff (plan.stageMultipliers[j] * f);
        if (v.history)
            blockFrame.value[channel][0] = f;
    }

    auto c = tap.xin + feedbackSample[channel] * v.feedback;
    for (int j = 0; j < numStages; ++j)
        c = stages[(size_t)j].process (c);

    feedbackSample[channel] = limiters[(size_t)channel].process (c);
    return (tap.x * v.dry + c * v.wet) * v.outGain;
}

float VorlanProcessor::throughZeroModeChannel (int channel, const Tap& tap, const SampleValues& v,
                                               const BlockPlan& plan) noexcept
{
    lines[(size_t)channel].write (tap.xin);

    const auto s = (float)std::sin (kTwoPi * tap.phase);
    const auto sweep = std::clamp ((kDriftThroughZeroShare * tap.drift + s) * v.throughZeroDepth, -kThroughZeroRangeMs,
                                   kThroughZeroRangeMs);
    auto& tz = throughZeroChannels[(size_t)channel];
    const auto y = tz.process (tap.xin, sweep * plan.samplesPerMs + tz.referenceDelay, v.feedback, v.dry, v.wet);
    if (v.history)
        blockFrame.value[channel][0] = sweep + kVibratoCentreMs;
    return y * v.outGain;
}

} // namespace vorlan
