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

// The sum of the voices over sqrt (voices): the division by 1 or by 2 (4 voices) is exact as a product.
template <int Voices, typename Value>
Value normaliseVoices (Value sum, float norm) noexcept
{
    if constexpr (Voices == 1)
        return sum;
    else if constexpr (Voices == 4)
        return sum * 0.5f;
    else
        return sum / norm;
}

float moveFade (float fade, bool down, float step) noexcept
{
    return std::clamp (down ? fade - step : fade + step, 0.0f, 1.0f);
}

/** A delay-mode voice's tap in ms for its LFO value (0..1), before drift. */
template <int ModeNumber>
float tapMs (float value, float delayMs, float depth) noexcept
{
    if constexpr (ModeNumber == VorlanProcessor::chorus)
        return delayMs + value * kSweepMs * depth;
    else if constexpr (ModeNumber == VorlanProcessor::flanger)
        return (1.0f - value * depth) * (delayMs - kFlangerFloorMs) + kFlangerFloorMs;
    else
        return kVibratoCentreMs + (value - 0.5f) * kSweepMs * depth;
}

/** The phaser's swept frequency for a sweep of octaves around centreHz, kept within its range. */
float sweptPhaserHz (float octaves, float centreHz, float highestHz) noexcept
{
    const auto f = std::exp2 (octaves) * centreHz;
    return f < kLowestPhaserHz ? kLowestPhaserHz : std::min (f, highestHz);
}

/** What goes back into the line or cascade: y limited when there is feedback; without it the limiter
    only follows y, so that feedback switched on later starts from the right state. */
template <bool Feedback, typename Limiter, typename Value>
Value feedbackOf (Limiter& limiter, Value y) noexcept
{
    if constexpr (Feedback)
        return limiter.process (y);
    limiter.follow (y);
    return y;
}
} // namespace

void VorlanProcessor::render (juce::AudioBuffer<float>& main, const BlockPlan& plan)
{
    // Whether any feedback reaches the lines in this block, and whether the controls stand still.
    const auto feedback =
        processedMode == throughZero || feedbackRamp.isSmoothing() || feedbackRamp.getTargetValue() != 0.0f;
    const auto steady = isSteady (plan);
    if (steady && chunkSteadyBlocks && driftSmoother.value() == 0.0f && plan.numChannels > 0)
    {
        if (processedMode == phaser)
            return renderSteady (main, plan, feedback);
        return renderSteadyWide (main, plan, feedback);
    }

    withModeAndCount<false> (
        [&] (auto mode, auto count)
        { renderChoosing<decltype (mode)::value, decltype (count)::value> (main, plan, feedback, steady); });
}

void VorlanProcessor::renderSteady (juce::AudioBuffer<float>& main, const BlockPlan& plan, bool feedback)
{
    renderSteadyChosen<false> (main, plan, feedback);
}

// The delay modes' chunks are mostly loops over samples, which wider vectors shorten; the phaser waits
// on its per-sample feedback chain and gains nothing from them.
VORLAN_WIDE_VECTORS void VorlanProcessor::renderSteadyWide (juce::AudioBuffer<float>& main, const BlockPlan& plan,
                                                            bool feedback)
{
    renderSteadyChosen<true> (main, plan, feedback);
}

template <bool WithoutPhaser>
void VorlanProcessor::renderSteadyChosen (juce::AudioBuffer<float>& main, const BlockPlan& plan, bool feedback)
{
    withModeAndCount<WithoutPhaser> (
        [&] (auto mode, auto count)
        {
            constexpr auto m = decltype (mode)::value;
            constexpr auto n = decltype (count)::value;
            if (feedback)
                renderSteadyBlock<m, n, true> (main, plan);
            else
                renderSteadyBlock<m, n, false> (main, plan);
        });
}

namespace
{
/** Calls visit with Mode and the one of Counts that count is, or else with Last, each as a type. */
template <int Mode, int Last, int... Counts, typename Visit>
void visitCount (int count, Visit&& visit)
{
    using Chosen = std::integral_constant<int, Mode>;
    if (!((count == Counts && (visit (Chosen(), std::integral_constant<int, Counts>()), true)) || ...))
        visit (Chosen(), std::integral_constant<int, Last>());
}
} // namespace

template <bool WithoutPhaser, typename Visit>
void VorlanProcessor::withModeAndCount (Visit&& visit)
{
    // Chosen once per block: the mode and the voice or stage count, so the loops are compiled for
    // exactly that.
    switch (processedMode)
    {
    case chorus:
        return visitCount<chorus, 4, 1, 2, 3> (processedVoices, visit);
    case flanger:
        return visitCount<flanger, 1> (1, visit);
    case vibrato:
        return visitCount<vibrato, 1> (1, visit);
    case phaser:
        if constexpr (!WithoutPhaser)
            visitCount<phaser, 12, 2, 4, 6, 8> (processedStages, visit);
        return;
    default:
        return visitCount<throughZero, 1> (1, visit);
    }
}

bool VorlanProcessor::isSteady (const BlockPlan& plan) const noexcept
{
    // Nothing glides, fades or locks in this block: every per-sample control value is the same from
    // the first sample to the last, so it is computed once.
    const Smoother* smoothers[] = {
        &depthSmoother, &delaySmoother, &rateSmoother,   &spreadSmoother,           &driftSmoother, &centreSmoother,
        &monoSmoother,  &wetSmoother,   &outputSmoother, &throughZeroDepthSmoother, &blendSmoother
    };
    for (const auto* smoother : smoothers)
        if (!smoother->isSettled())
            return false;
    return !feedbackRamp.isSmoothing() && phaseError == 0.0 && inputRamp >= 1.0f &&
           configFade == (plan.configDiffers ? 0.0f : 1.0f) && outputFade == (plan.outputFadeDown ? 0.0f : 1.0f);
}

template <int ModeNumber, int Count>
void VorlanProcessor::renderChoosing (juce::AudioBuffer<float>& main, const BlockPlan& plan, bool feedback, bool steady)
{
    if (feedback)
        steady ? renderBlock<ModeNumber, Count, true, true> (main, plan)
               : renderBlock<ModeNumber, Count, true, false> (main, plan);
    else
        steady ? renderBlock<ModeNumber, Count, false, true> (main, plan)
               : renderBlock<ModeNumber, Count, false, false> (main, plan);
}

template <int ModeNumber, int Count, bool Feedback, bool Steady>
void VorlanProcessor::renderBlock (juce::AudioBuffer<float>& main, const BlockPlan& plan)
{
    float* channelData[2] = { nullptr, nullptr };
    for (int c = 0; c < plan.channels; ++c)
        channelData[c] = main.getWritePointer (c);

    if constexpr (ModeNumber != throughZero)
        if (plan.numChannels > 0)
            feedThroughZeroLines (channelData, plan);

    const auto voices = (float)processedVoices;

    // The control values of a steady block, taken as the first sample would take them.
    SampleValues steadyValues {};
    float steadySpread = 0.0f, steadyDrift = 0.0f, steadyMono = 0.0f, steadyOutputGain = 1.0f;
    double steadyIncrement = 0.0;
    if constexpr (Steady)
    {
        steadyIncrement = (double)rateExp (rateSmoother.value()) / engineRate;
        steadyValues.depth = depthSmoother.value();
        steadyValues.delayMs = delayExp (delaySmoother.value());
        steadyValues.outGain = outputExp (outputSmoother.value());
        steadyValues.throughZeroDepth = throughZeroDepthSmoother.value();
        steadyValues.centreHz = centreExp (centreSmoother.value());
        steadySpread = spreadSmoother.value();
        steadyDrift = driftSmoother.value();
        steadyMono = monoSmoother.value();
        updateMixLaw (wetSmoother.value(), blendSmoother.value());
        const auto configGain = smoothstep (configFade);
        steadyOutputGain = smoothstep (outputFade);
        steadyValues.dry = mixDry;
        steadyValues.wet = mixWet * configGain;
        steadyValues.feedback = Feedback ? feedbackRamp.getTargetValue() * configGain : 0.0f;
    }

    for (int i = 0; i < plan.numSamples; ++i)
    {
        auto v = steadyValues;
        v.index = i;
        v.history = stepHistoryCounter();
        auto spread = steadySpread, driftAmount = steadyDrift, mono = steadyMono, outputGain = steadyOutputGain;
        auto ramp = 1.0f;

        if constexpr (Steady)
        {
            lfoPhase += steadyIncrement;
        }
        else
        {
            lfoPhase += (double)rateExp (rateSmoother.step()) / engineRate;
            if (phaseError != 0.0)
            {
                const auto d = std::abs (phaseError) < 1e-9 ? phaseError : phaseError * phaseLockCoefficient;
                lfoPhase += d;
                phaseError -= d;
            }
        }
        if (lfoPhase >= 1.0)
            lfoPhase -= 1.0;
        else if (lfoPhase < 0.0)
            lfoPhase += 1.0;

        if constexpr (!Steady)
        {
            const auto w = wetSmoother.step();
            const auto b = blendSmoother.step();
            v.depth = depthSmoother.step();
            v.feedback = Feedback ? feedbackRamp.getNextValue() : 0.0f;
            v.delayMs = delayExp (delaySmoother.step());
            v.outGain = outputExp (outputSmoother.step());
            v.throughZeroDepth = throughZeroDepthSmoother.step();
            spread = spreadSmoother.step();
            driftAmount = driftSmoother.step();
            mono = monoSmoother.step();
            v.centreHz = centreExp (centreSmoother.step());

            configFade = moveFade (configFade, plan.configDiffers, fadeStep);
            outputFade = moveFade (outputFade, plan.outputFadeDown, fadeStep);

            ramp = inputRamp;
            if (ramp < 1.0f)
                inputRamp = std::min (1.0f, ramp + inputRampStep);

            if (plan.numChannels > 0)
            {
                updateMixLaw (w, b);
                const auto configGain = smoothstep (configFade);
                outputGain = smoothstep (outputFade);
                v.dry = mixDry;
                v.wet = mixWet * configGain;
                v.feedback *= configGain;
            }
        }

        if (plan.numChannels > 0)
        {
            for (int c = 0; c < plan.channels; ++c)
            {
                const auto x = channelData[c][i];
                const auto phase = lfoPhase + (c == 1 ? (double)(spread / voices) : 0.0);
                Tap tap { x, x * ramp, drift[(size_t)c].process (driftAmount), dsp::fastmath::sinCosTwoPi (phase) };
                channelData[c][i] = processChannel<ModeNumber, Count, Feedback> (c, tap, v, plan);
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

template <int ModeNumber, int Voices, bool Feedback>
void VorlanProcessor::renderSteadyBlock (juce::AudioBuffer<float>& main, const BlockPlan& plan)
{
    // The same computation as the sample loop for a steady block without drift, reordered: per chunk,
    // the LFO phases first, then each channel's taps, then the two channels' lines, stages and mix side
    // by side, then the mono check, the output fade and the history frames.
    float* channelData[2] = { nullptr, nullptr };
    for (int c = 0; c < plan.channels; ++c)
        channelData[c] = main.getWritePointer (c);
    if constexpr (ModeNumber != throughZero)
        feedThroughZeroLines (channelData, plan);

    SampleValues v {};
    v.throughZeroDepth = throughZeroDepthSmoother.value();
    v.centreHz = centreExp (centreSmoother.value());
    const auto increment = (double)rateExp (rateSmoother.value()) / engineRate;
    v.depth = depthSmoother.value();
    v.delayMs = delayExp (delaySmoother.value());
    v.outGain = outputExp (outputSmoother.value());
    updateMixLaw (wetSmoother.value(), blendSmoother.value());
    const auto configGain = smoothstep (configFade);
    const auto outputGain = smoothstep (outputFade);
    const auto mono = monoSmoother.value();
    const auto spreadTurns = (double)(spreadSmoother.value() / (float)processedVoices);
    v.dry = mixDry;
    v.wet = mixWet * configGain;
    v.feedback = Feedback ? feedbackRamp.getTargetValue() * configGain : 0.0f;

    // Count is the voice count of the delay modes and the stage count of the phaser.
    constexpr auto frameVoices = ModeNumber == phaser || ModeNumber == throughZero ? 1 : Voices;
    double phases[2][steadyChunk];
    bool history[steadyChunk];
    float taps[2][maxVoices][steadyChunk];
    // A mono block runs its channel in both lanes; the second lane's output goes here.
    float secondLane[steadyChunk];

    for (int start = 0; start < plan.numSamples; start += steadyChunk)
    {
        const auto count = std::min (steadyChunk, plan.numSamples - start);
        markHistoryFrames (history, count);
        for (int i = 0; i < count; ++i)
        {
            lfoPhase += increment;
            if (lfoPhase >= 1.0)
                lfoPhase -= 1.0;
            else if (lfoPhase < 0.0)
                lfoPhase += 1.0;
            phases[0][i] = lfoPhase;
        }
        for (int i = 0; i < count; ++i)
            phases[1][i] = phases[0][i] + spreadTurns;

        float* lanes[2] = { channelData[0] + start, secondLane };
        if (plan.channels == 2)
            lanes[1] = channelData[1] + start;
        else
            std::copy (lanes[0], lanes[0] + count, secondLane);

        if constexpr (ModeNumber == phaser)
        {
            steadyPhaserPair<Voices, Feedback> (lanes, count, v, plan, phases, history, taps);
        }
        else
        {
            for (int c = 0; c < 2; ++c)
                steadyTaps<ModeNumber, Voices> (count, v, plan, phases[c], taps[c]);
            if constexpr (ModeNumber == throughZero)
                steadyThroughZeroPair (lanes, count, v, plan, taps);
            else
                steadyDelayPair<Voices, Feedback> (lanes, count, v, plan, taps);
        }

        if (plan.channels == 2 && mono > 0.0f)
        {
            auto* left = channelData[0] + start;
            auto* right = channelData[1] + start;
            for (int i = 0; i < count; ++i)
            {
                const auto centre = (left[i] + right[i]) * 0.5f;
                left[i] += (centre - left[i]) * mono;
                right[i] += (centre - right[i]) * mono;
            }
        }
        if (outputGain < 1.0f)
            for (int c = 0; c < plan.channels; ++c)
                for (int i = 0; i < count; ++i)
                    channelData[c][start + i] *= outputGain;

        for (int i = 0; i < count; ++i)
        {
            if (!history[i])
                continue;
            for (int c = 0; c < plan.channels; ++c)
                for (int l = 0; l < frameVoices; ++l)
                    blockFrame.value[c][l] = taps[c][l][i];
            modulationHistory.push (blockFrame);
        }
    }

    if constexpr (!Feedback)
        if (plan.numSamples > 0)
            settleFeedbackSamples (plan.channels);
}

template <int ModeNumber, int Voices>
void VorlanProcessor::steadyTaps (int count, const SampleValues& v, const BlockPlan& plan, const double* phases,
                                  float (*taps)[steadyChunk]) noexcept
{
    // The tap of each voice in ms (the through-zero sweep's in samples), as the sample loop computes it
    // (drift is 0 here), in simple loops over the samples that the compiler can vectorise.
    // Only further voices need the cosine; without it the compiler drops its polynomial.
    double sines[steadyChunk], cosines[steadyChunk];
    for (int i = 0; i < count; ++i)
    {
        const auto lfo = dsp::fastmath::sinCosTwoPi (phases[i]);
        sines[i] = lfo.sin;
        if constexpr (Voices > 1)
            cosines[i] = lfo.cos;
    }
    if constexpr (ModeNumber == throughZero)
    {
        for (int i = 0; i < count; ++i)
            taps[0][i] = std::clamp ((float)sines[i] * v.throughZeroDepth, -kThroughZeroRangeMs, kThroughZeroRangeMs);
        return;
    }
    for (int l = 0; l < Voices; ++l)
    {
        const auto turnCos = plan.voiceCos[l], turnSin = plan.voiceSin[l];
        for (int i = 0; i < count; ++i)
        {
            // The first voice sits at the channel's own phase (its turn is exactly 1 and 0).
            const auto s = l == 0 ? sines[i] : sines[i] * turnCos + cosines[i] * turnSin;
            taps[l][i] = tapMs<ModeNumber> ((float)(0.5 + 0.5 * s), v.delayMs, v.depth);
        }
    }
}

template <int Voices, bool Feedback>
void VorlanProcessor::steadyDelayPair (float* const* lanes, int count, const SampleValues& v, const BlockPlan& plan,
                                       const float (*taps)[maxVoices][steadyChunk]) noexcept
{
    auto limiter = dsp::FeedbackLimiterPair::of (limiters[0], limiters[1]);
    auto fed = dsp::pairOf (feedbackSample[0], feedbackSample[1]);

    if constexpr (!Feedback)
    {
        // Nothing returns to the lines, so the chunk goes in first and every read looks back from
        // where the write position stood after its own sample.
        float wet[2][steadyChunk];
        for (int c = 0; c < 2; ++c)
        {
            auto& line = lines[(size_t)c];
            const auto first = line.writePos;
            line.writeBlock (lanes[c], count);
            float sums[steadyChunk] {}, delays[steadyChunk];
            static_assert (steadyChunk <= Line::maxBlockRead);
            for (int l = 0; l < Voices; ++l)
            {
                for (int i = 0; i < count; ++i)
                    delays[i] = taps[c][l][i] * plan.samplesPerMs;
                line.addReadsBefore (first, delays, count, sums);
            }
            for (int i = 0; i < count; ++i)
                wet[c][i] = normaliseVoices<Voices> (sums[i], plan.voiceNorm);
        }
        for (int i = 0; i < count; ++i)
            limiter.follow (dsp::pairOf (wet[0][i], wet[1][i]));
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < count; ++i)
                lanes[c][i] = (lanes[c][i] * v.dry + wet[c][i] * v.wet) * v.outGain;
        if (count > 0)
            fed = dsp::pairOf (wet[0][count - 1], wet[1][count - 1]);
    }
    else
    {
        float delays[2][maxVoices][steadyChunk], wet[2][steadyChunk];
        for (int c = 0; c < 2; ++c)
            for (int l = 0; l < Voices; ++l)
                for (int i = 0; i < count; ++i)
                    delays[c][l][i] = taps[c][l][i] * plan.samplesPerMs;
        const FeedbackLoop loop { { &lines[0], &lines[1] }, &limiter, &fed };
        runFeedbackChunk<Voices> (loop, lanes, delays, count, v.feedback, plan.voiceNorm, wet);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < count; ++i)
                lanes[c][i] = (lanes[c][i] * v.dry + wet[c][i] * v.wet) * v.outGain;
    }
    limiter.storeTo (limiters[0], limiters[1]);
    feedbackSample[0] = fed[0];
    feedbackSample[1] = fed[1];
}

template <int Stages, bool Feedback>
void VorlanProcessor::steadyPhaserPair (float* const* lanes, int count, const SampleValues& v, const BlockPlan& plan,
                                        const double (*phases)[steadyChunk], const bool* history,
                                        float (*frequencies)[maxVoices][steadyChunk]) noexcept
{
    // As phaserChannel. The swept frequency is worked out where the tangents are refreshed (every 8th
    // sample; chunks hold a multiple of 8, so the same samples as in the sample loop) or a frame is
    // written, and the stage coefficients of each refresh ahead of the loop that runs the stages.
    static_assert (steadyChunk % 8 == 0);
    constexpr auto refreshes = steadyChunk / 8;
    const auto sweptFrequency = [&] (float s)
    { return sweptPhaserHz (kPhaserDepthOctaves * v.depth * s, v.centreHz, plan.highestPhaserHz); };
    for (int c = 0; c < 2; ++c)
    {
        if (c < plan.channels)
            lines[(size_t)c].writeBlock (lanes[c], count);
        // The refresh points' sines in one vectorised pass, then the frames' own.
        double sines[refreshes];
        const auto used = (count + 7) / 8;
        for (int r = 0; r < used; ++r)
            sines[r] = dsp::fastmath::sinCosTwoPi (phases[c][r * 8]).sin;
        for (int r = 0; r < used; ++r)
            frequencies[c][0][r * 8] = sweptFrequency ((float)sines[r]);
        for (int i = 0; i < count; ++i)
            if ((i & 7) != 0 && history[i])
                frequencies[c][0][i] = sweptFrequency ((float)dsp::fastmath::sinCosTwoPi (phases[c][i]).sin);
    }

    // Every refresh's cutoffs of every stage and lane in one pass, then into pairs.
    constexpr auto slots = refreshes * Stages * 2;
    const auto used = (count + 7) / 8;
    float cutoffs[slots], G[slots], twoG[slots], inputGain[slots], stateGain[slots];
    for (int r = 0; r < used; ++r)
        for (int j = 0; j < Stages; ++j)
            for (int c = 0; c < 2; ++c)
                cutoffs[(r * Stages + j) * 2 + c] = plan.stageMultipliers[j] * frequencies[c][0][r * 8];
    AllpassStage::coefficientsFor (cutoffs, used * Stages * 2, allpass[0][0].sampleRate, G, twoG, inputGain, stateGain);
    dsp::AllpassPair coefficients[refreshes][Stages];
    dsp::AllpassCascade<dsp::FloatPair, Stages> cascades[refreshes];
    for (int r = 0; r < used; ++r)
    {
        for (int j = 0; j < Stages; ++j)
        {
            const auto k = (r * Stages + j) * 2;
            coefficients[r][j] = { dsp::pairOf (cutoffs[k], cutoffs[k + 1]), dsp::pairOf (G[k], G[k + 1]),
                                   dsp::pairOf (twoG[k], twoG[k + 1]), dsp::pairOf (inputGain[k], inputGain[k + 1]),
                                   dsp::pairOf (stateGain[k], stateGain[k + 1]) };
        }
        cascades[r].setGains (coefficients[r], dsp::pairOf (v.feedback, v.feedback));
    }

    dsp::FloatPair states[Stages];
    for (int j = 0; j < Stages; ++j)
        states[j] = dsp::pairOf (allpass[0][(size_t)j].state, allpass[1][(size_t)j].state);
    auto limiter = dsp::FeedbackLimiterPair::of (limiters[0], limiters[1]);
    auto fed = dsp::pairOf (feedbackSample[0], feedbackSample[1]);
    const auto dry = dsp::pairOf (v.dry, v.dry);
    const auto wet = dsp::pairOf (v.wet, v.wet), outGain = dsp::pairOf (v.outGain, v.outGain);
    const auto stateOf = [&states] (int j) -> dsp::FloatPair& { return states[j]; };
    for (int r = 0; r < used; ++r)
    {
        const auto* stages = coefficients[r];
        const auto& cascade = cascades[r];
        const auto end = std::min (count, r * 8 + 8);
        for (int i = r * 8; i < end; ++i)
        {
            const auto x = dsp::pairOf (lanes[0][i], lanes[1][i]);
            const auto y = cascade.template process<Feedback> (x, fed, stages, stateOf);
            fed = feedbackOf<Feedback> (limiter, y);
            const auto out = (x * dry + y * wet) * outGain;
            lanes[0][i] = out[0];
            lanes[1][i] = out[1];
        }
    }

    for (int j = 0; j < Stages; ++j)
        for (int c = 0; c < 2; ++c)
        {
            auto& stage = allpass[(size_t)c][(size_t)j];
            stage.state = states[j][c];
            if (used > 0)
                coefficients[used - 1][j].storeTo (stage, c);
        }
    limiter.storeTo (limiters[0], limiters[1]);
    feedbackSample[0] = fed[0];
    feedbackSample[1] = fed[1];
}

void VorlanProcessor::steadyThroughZeroPair (float* const* lanes, int count, const SampleValues& v,
                                             const BlockPlan& plan, float (*sweeps)[maxVoices][steadyChunk]) noexcept
{
    // As throughZeroModeChannel and ThroughZeroChannel::process. The reference lines take no feedback,
    // so each takes the whole chunk and is read back in one pass.
    auto& left = throughZeroChannels[0];
    auto& right = throughZeroChannels[1];
    const auto referenceDelay = left.referenceDelay;
    const auto whole = (int)referenceDelay;
    float reference[2][steadyChunk], delays[2][maxVoices][steadyChunk], wet[2][steadyChunk];
    for (int c = 0; c < 2; ++c)
    {
        lines[(size_t)c].writeBlock (lanes[c], count);
        auto& line = throughZeroChannels[(size_t)c].reference;
        const auto first = line.writePos;
        line.writeBlock (lanes[c], count);
        line.readsWholeBefore (first, whole, count, reference[c]);
        for (int i = 0; i < count; ++i)
            delays[c][0][i] = sweeps[c][0][i] * plan.samplesPerMs + referenceDelay;
    }

    auto limiter = dsp::FeedbackLimiterPair::of (left.limiter, right.limiter);
    auto fed = dsp::pairOf (left.feedbackState, right.feedbackState);
    const FeedbackLoop loop { { &left.swept, &right.swept }, &limiter, &fed };
    runFeedbackChunk<0> (loop, lanes, delays, count, v.feedback, 1.0f, wet);
    limiter.storeTo (left.limiter, right.limiter);
    left.feedbackState = fed[0];
    right.feedbackState = fed[1];

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < count; ++i)
        {
            lanes[c][i] = (v.dry * reference[c][i] - v.wet * wet[c][i]) * v.outGain;
            sweeps[c][0][i] += kVibratoCentreMs;
        }
}

template <int Voices>
void VorlanProcessor::runFeedbackChunk (const FeedbackLoop& loop, const float* const* x,
                                        const float (*delays)[maxVoices][steadyChunk], int count, float feedback,
                                        float norm, float (*wet)[steadyChunk]) noexcept
{
    // Sample by sample, each line is written (input plus the last limited output times the feedback)
    // and then read. A read at least k samples back never reaches the samples written after it, so
    // the chunk goes in runs of k samples: write the run's first sample, read the whole run, follow
    // the limiter through it, limit it, then write the rest of the run, each pass over the samples.
    // Voices is 0 for the single plain read of the through-zero flanger.
    constexpr auto reads = Voices == 0 ? 1 : Voices;
    const auto longest = (float)(loop.lines[0]->size - 4);
    auto shortest = longest;
    for (int c = 0; c < 2; ++c)
        for (int l = 0; l < reads; ++l)
            for (int i = 0; i < count; ++i)
            {
                const auto d = delays[c][l][i];
                shortest = d >= 1.0f ? std::min (shortest, d) : 1.0f;
            }
    const auto runLength = std::max (1, (int)shortest);

    // Local copies: the stores of the levels could otherwise be the limiter's own, which would keep
    // its state in memory from sample to sample.
    auto limiter = *loop.limiter;
    auto fed = *loop.fed;
    for (int start = 0; start < count;)
    {
        const auto run = std::min (runLength, count - start);
        float limited[2][steadyChunk];
        int first[2];
        for (int c = 0; c < 2; ++c)
        {
            auto& line = *loop.lines[c];
            first[c] = line.writePos;
            line.write (x[c][start] + fed[c] * feedback);
            auto* y = wet[c] + start;
            if constexpr (Voices == 0)
            {
                line.readsBefore (first[c], delays[c][0] + start, run, y);
            }
            else
            {
                float sums[steadyChunk] {};
                for (int l = 0; l < Voices; ++l)
                    line.addReadsBefore (first[c], delays[c][l] + start, run, sums);
                for (int i = 0; i < run; ++i)
                    y[i] = normaliseVoices<Voices> (sums[i], norm);
            }
        }

        float levels[2][steadyChunk];
        limiter.followBlock (wet[0] + start, wet[1] + start, run, levels[0], levels[1]);

        for (int c = 0; c < 2; ++c)
        {
            dsp::FeedbackLimiter::limitBlock (levels[c], wet[c] + start, run, limited[c]);
            float in[steadyChunk];
            for (int i = 1; i < run; ++i)
                in[i - 1] = x[c][start + i] + limited[c][i - 1] * feedback;
            loop.lines[c]->writeBlock (in, run - 1);
        }
        fed = dsp::pairOf (limited[0][run - 1], limited[1][run - 1]);
        start += run;
    }
    *loop.limiter = limiter;
    *loop.fed = fed;
}

void VorlanProcessor::updateMixLaw (float w, float b) noexcept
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
}

void VorlanProcessor::feedThroughZeroLines (float* const* channelData, const BlockPlan& plan) noexcept
{
    // The through-zero lines keep the recent input while another mode runs, so a switch to it has no
    // start-up gap. Nothing reads them meanwhile, so the whole block goes in before it is processed,
    // with the input ramp the sample loop applies.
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
        if (limiter.level != 0.0f)
            feedbackSample[c] *= limiter.gain();
    }
}

template <int ModeNumber, int Count, bool Feedback>
float VorlanProcessor::processChannel (int channel, const Tap& tap, const SampleValues& v,
                                       const BlockPlan& plan) noexcept
{
    if constexpr (ModeNumber == throughZero)
    {
        return throughZeroModeChannel (channel, tap, v, plan);
    }
    else
    {
        if constexpr (ModeNumber == phaser)
            return phaserChannel<Count, Feedback> (channel, tap, v, plan);
        else
            return delayModeChannel<ModeNumber, Count, Feedback> (channel, tap, v, plan);
    }
}

template <int ModeNumber, int Voices, bool Feedback>
float VorlanProcessor::delayModeChannel (int channel, const Tap& tap, const SampleValues& v,
                                         const BlockPlan& plan) noexcept
{
    auto& line = lines[(size_t)channel];
    line.write (Feedback ? tap.xin + feedbackSample[channel] * v.feedback : tap.xin);

    const auto driftMul = 1.0f + kDriftDelayShare * tap.drift;
    auto sum = 0.0f;
    for (int l = 0; l < Voices; ++l)
    {
        // sin (2 pi (l / voices + phase)) by turning the channel's phase on by the voice's offset.
        const auto s = l == 0 ? tap.lfo.sin : tap.lfo.sin * plan.voiceCos[l] + tap.lfo.cos * plan.voiceSin[l];
        const auto ms = tapMs<ModeNumber> ((float)(0.5 + 0.5 * s), v.delayMs, v.depth) * driftMul;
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
        const auto f = sweptPhaserHz (kDriftPhaserOctaves * tap.drift + kPhaserDepthOctaves * v.depth * s, v.centreHz,
                                      plan.highestPhaserHz);
        if (refresh)
            for (int j = 0; j < Stages; ++j)
                stages[(size_t)j].setCutoff (plan.stageMultipliers[j] * f);
        if (v.history)
            blockFrame.value[channel][0] = f;
    }

    dsp::AllpassCascade<float, Stages> cascade;
    cascade.setGains (stages.data(), v.feedback);
    const auto y = cascade.template process<Feedback> (tap.xin, feedbackSample[channel], stages.data(),
                                                       [&stages] (int j) -> float& { return stages[(size_t)j].state; });

    feedbackSample[channel] = feedbackOf<Feedback> (limiters[(size_t)channel], y);
    return (tap.x * v.dry + y * v.wet) * v.outGain;
}

float VorlanProcessor::throughZeroModeChannel (int channel, const Tap& tap, const SampleValues& v,
                                               const BlockPlan& plan) noexcept
{
    lines[(size_t)channel].write (tap.xin);

    const auto s = (float)tap.lfo.sin;
    const auto sweep = std::clamp ((kDriftThroughZeroShare * tap.drift + s) * v.throughZeroDepth, -kThroughZeroRangeMs,
                                   kThroughZeroRangeMs);
    auto& tz = throughZeroChannels[(size_t)channel];
    const auto y = tz.process (tap.xin, sweep * plan.samplesPerMs + tz.referenceDelay, v.feedback, v.dry, v.wet);
    if (v.history)
        blockFrame.value[channel][0] = sweep + kVibratoCentreMs;
    return y * v.outGain;
}

} // namespace vorlan
