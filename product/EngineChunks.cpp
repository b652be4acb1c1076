// The chunked loops: the sample loop's computation reordered so that most of it runs as loops over the
// samples of a chunk, which the compiler vectorises, with the two channels side by side. Per chunk:
// the control values of every sample (EngineControls.cpp), the LFO phases and the drift, each
// channel's taps, the two channels' lines, stages, limiters and mix, then the mono check, the output
// fade and the history frames. What moves within a chunk (a glide, a fade, the drift) is an input per
// sample, and every value comes from the same formula as in the sample loop (EngineFormulas.h), so
// both give the same samples bit for bit.

#include "product/EngineFormulas.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace vorlan
{
using namespace engine;

namespace
{
/** Whether a feedback path writes each input unchanged in this chunk: its feedback holds at 0, so each
    write is the input plus 0 times a finite limited sample, which is the input itself except for an
    input of -0 (which plus +0 gives +0). */
template <typename Controls>
bool feedsNothingBack (const Controls& k, const float* const* inputs, int count) noexcept
{
    if (!(k.feedback.holding && k.feedback.held == 0.0f))
        return false;
    auto negativeZeros = 0;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < count; ++i)
            negativeZeros += inputs[c][i] == 0.0f && std::signbit (inputs[c][i]) ? 1 : 0;
    return negativeZeros == 0;
}

/** Calls frame (i) for each sample i below count that writes a history frame. Frames lie hundreds of
    samples apart, so the flags are looked at eight at a time and most chunks call nothing. The flags
    hold a whole chunk (a multiple of eight), so eight can always be read, beyond count too: those
    only cost a look. */
template <typename Frame>
void forEachFrame (const bool (&history)[VorlanProcessor::chunkSize], int count, Frame&& frame) noexcept
{
    static_assert (VorlanProcessor::chunkSize % 8 == 0);
    for (int start = 0; start < count; start += 8)
    {
        const auto length = std::min (8, count - start);
        std::uint64_t flags = 0;
        std::memcpy (&flags, history + start, sizeof flags);
        if (flags == 0)
            continue;
        for (int i = start; i < start + length; ++i)
            if (history[i])
                frame (i);
    }
}

/** The drift of a channel where none acts. */
constexpr float kNoDrift[VorlanProcessor::chunkSize] {};

/** The LFO phases of a channel over a chunk: channel 0's own, or channel 1's offset by the spread
    (worked out into offset). A separate pass, so that the sines after it vectorise. */
template <typename Controls>
const double* channelPhases (int channel, int count, const Controls& k, double* offset) noexcept
{
    if (channel == 0)
        return k.phase;
    for (int i = 0; i < count; ++i)
        offset[i] = k.phase[i] + k.spreadTurns[i];
    return offset;
}
} // namespace

void VorlanProcessor::renderChunked (juce::AudioBuffer<float>& main, const BlockPlan& plan, bool feedback)
{
    renderChunkedChosen<true> (main, plan, feedback);
}

// The delay modes' chunks are mostly loops over samples, which wider vectors shorten; the phaser waits
// on its per-sample feedback chain and gains nothing from them.
VORLAN_WIDE_VECTORS void VorlanProcessor::renderChunkedWide (juce::AudioBuffer<float>& main, const BlockPlan& plan,
                                                             bool feedback)
{
    renderChunkedChosen<false> (main, plan, feedback);
}

template <bool WithPhaser>
void VorlanProcessor::renderChunkedChosen (juce::AudioBuffer<float>& main, const BlockPlan& plan, bool feedback)
{
    visitModeAndCount<WithPhaser> (processedMode, processedVoices, processedStages,
                                   [&] (auto mode, auto count)
                                   {
                                       constexpr auto m = decltype (mode)::value;
                                       constexpr auto n = decltype (count)::value;
                                       if (feedback)
                                           renderChunkedBlock<m, n, true> (main, plan);
                                       else
                                           renderChunkedBlock<m, n, false> (main, plan);
                                   });
}

template <Mode M, int Count, bool Feedback>
void VorlanProcessor::renderChunkedBlock (juce::AudioBuffer<float>& main, const BlockPlan& plan)
{
    float* channelData[2] = { nullptr, nullptr };
    for (int c = 0; c < plan.channels; ++c)
        channelData[c] = main.getWritePointer (c);
    constexpr auto path = infoOf (M).path;
    if constexpr (path != Path::throughZero)
        feedThroughZeroLines (channelData, plan);

    ChunkControls k;

    // Count is the voice count of the delay-line modes and the stage count of the phaser.
    constexpr auto frameVoices = path == Path::delayLine ? Count : 1;
    // What the history frames show: each voice's tap in ms, the swept frequency or the sweep.
    float values[2][maxVoices][chunkSize];
    // A mono block runs its channel in both lanes; the second lane's output goes here.
    float secondLane[chunkSize];
    float rampedInputs[2][chunkSize];

    for (int start = 0; start < plan.numSamples; start += chunkSize)
    {
        const auto count = std::min (chunkSize, plan.numSamples - start);
        markHistoryFrames (k.history, count);
        if (!k.still)
        {
            if (k.stillButRate)
                stepIncrements (count, k);
            else
                stepControls (count, plan, Feedback, k);
            k.still = k.stillButRate && k.increment.holding;
        }
        stepPhases (count, k);
        stepDrift (count, plan, k);

        float* lanes[2] = { channelData[0] + start, secondLane };
        if (plan.channels == 2)
            lanes[1] = channelData[1] + start;
        else
            std::copy (lanes[0], lanes[0] + count, secondLane);
        // What goes into the lines: the input, ramped after a fresh start.
        const float* inputs[2] = { lanes[0], lanes[1] };
        if (k.ramping)
            for (int c = 0; c < 2; ++c)
            {
                for (int i = 0; i < count; ++i)
                    rampedInputs[c][i] = lanes[c][i] * k.ramp[i];
                inputs[c] = rampedInputs[c];
            }

        if constexpr (path == Path::allpassCascade)
        {
            chunkPhaserPair<Count, Feedback> (lanes, inputs, count, k, plan, values);
        }
        else
        {
            for (int c = 0; c < 2; ++c)
                chunkTaps<M, Count> (c, count, k, plan, values[c]);
            if constexpr (path == Path::throughZero)
                chunkThroughZeroPair (lanes, inputs, count, k, plan, values);
            else
                chunkDelayPair<Count, Feedback> (lanes, inputs, count, k, plan, values);
        }

        finishChunk (channelData, start, count, plan, k, frameVoices, values);
    }

    if constexpr (!Feedback)
        if (plan.numSamples > 0)
            settleFeedbackSamples (plan.channels);
}

void VorlanProcessor::finishChunk (float* const* channelData, int start, int count, const BlockPlan& plan,
                                   const ChunkControls& k, int frameVoices,
                                   const float (*values)[maxVoices][chunkSize]) noexcept
{
    if (k.monoChecking)
    {
        auto* left = channelData[0] + start;
        auto* right = channelData[1] + start;
        for (int i = 0; i < count; ++i)
        {
            const auto mono = k.mono[i];
            const auto centre = (left[i] + right[i]) * 0.5f;
            const auto l = left[i] + (centre - left[i]) * mono;
            const auto r = right[i] + (centre - right[i]) * mono;
            left[i] = mono > 0.0f ? l : left[i];
            right[i] = mono > 0.0f ? r : right[i];
        }
    }
    if (k.fading)
        for (int c = 0; c < plan.channels; ++c)
            for (int i = 0; i < count; ++i)
            {
                const auto gain = k.outputGain[i];
                auto& sample = channelData[c][start + i];
                sample = gain < 1.0f ? sample * gain : sample;
            }

    forEachFrame (k.history, count,
                  [&] (int i)
                  {
                      for (int c = 0; c < plan.channels; ++c)
                          for (int l = 0; l < frameVoices; ++l)
                              blockFrame.value[c][l] = values[c][l][i];
                      modulationHistory.push (blockFrame);
                  });
}

template <Mode M, int Voices>
void VorlanProcessor::chunkTaps (int channel, int count, const ChunkControls& k, const BlockPlan& plan,
                                 float (*taps)[chunkSize]) noexcept
{
    // The tap of each voice in ms (the through-zero sweep's), as the sample loop computes it, in simple
    // loops over the samples that the compiler can vectorise. Only further voices need the cosine.
    const auto* driftOf = k.drifting ? k.drift[channel] : kNoDrift;
    double offsetPhases[chunkSize], sines[chunkSize], cosines[chunkSize];
    const auto* phases = channelPhases (channel, count, k, offsetPhases);
    for (int i = 0; i < count; ++i)
    {
        const auto lfo = lfoAt<M, Voices> (phases[i]);
        sines[i] = lfo.sin;
        if constexpr (needsCosine<M, Voices>)
            cosines[i] = lfo.cos;
    }
    if constexpr (infoOf (M).path == Path::throughZero)
    {
        for (int i = 0; i < count; ++i)
            taps[0][i] = throughZeroSweepMs (driftOf[i], (float)sines[i], k.throughZeroDepth[i]);
    }
    else
    {
        for (int l = 0; l < Voices; ++l)
        {
            const auto turnCos = plan.voiceCos[l], turnSin = plan.voiceSin[l];
            for (int i = 0; i < count; ++i)
            {
                // The first voice sits at the channel's own phase (its turn is exactly 1 and 0).
                const auto s = l == 0 ? sines[i] : sines[i] * turnCos + cosines[i] * turnSin;
                taps[l][i] = tapMs<M> ((float)(0.5 + 0.5 * s), k.delayMs[i], k.depth[i]) * driftMultiplier (driftOf[i]);
            }
        }
    }
}

template <int Voices, bool Feedback>
void VorlanProcessor::chunkDelayPair (float* const* lanes, const float* const* inputs, int count,
                                      const ChunkControls& k, const BlockPlan& plan,
                                      const float (*taps)[maxVoices][chunkSize]) noexcept
{
    auto limiter = dsp::FeedbackLimiterPair::of (limiters[0], limiters[1]);
    auto fed = dsp::pairOf (feedbackSample[0], feedbackSample[1]);

    float wet[2][chunkSize];
    if constexpr (!Feedback)
    {
        // Nothing returns to the lines, so the chunk goes in first and every read looks back from
        // where the write position stood after its own sample.
        for (int c = 0; c < 2; ++c)
        {
            auto& line = lines[(size_t)c];
            const auto first = line.writePos;
            line.writeBlock (inputs[c], count);
            float sums[chunkSize] {}, delays[chunkSize];
            static_assert (chunkSize <= Line::maxBlockRead);
            for (int l = 0; l < Voices; ++l)
            {
                for (int i = 0; i < count; ++i)
                    delays[i] = taps[c][l][i] * plan.samplesPerMs;
                line.addReadsBefore (first, delays, count, sums);
            }
            for (int i = 0; i < count; ++i)
                wet[c][i] = normaliseVoices<Voices> (sums[i], plan.voiceNorm);
        }
        limiter.followBlock (wet[0], wet[1], count);
        if (count > 0)
            fed = dsp::pairOf (wet[0][count - 1], wet[1][count - 1]);
    }
    else
    {
        float delays[2][maxVoices][chunkSize];
        for (int c = 0; c < 2; ++c)
            for (int l = 0; l < Voices; ++l)
                for (int i = 0; i < count; ++i)
                    delays[c][l][i] = taps[c][l][i] * plan.samplesPerMs;
        const FeedbackLoop loop { { &lines[0], &lines[1] }, &limiter, &fed };
        runFeedbackChunk<Voices> (loop, inputs, delays, count, k.feedback.values, plan.voiceNorm, wet);
    }
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < count; ++i)
            lanes[c][i] = (lanes[c][i] * k.dry[i] + wet[c][i] * k.wet[i]) * k.outGain[i];
    limiter.storeTo (limiters[0], limiters[1]);
    feedbackSample[0] = fed[0];
    feedbackSample[1] = fed[1];
}

template <int Stages, bool Feedback>
void VorlanProcessor::chunkPhaserPair (float* const* lanes, const float* const* inputs, int count,
                                       const ChunkControls& k, const BlockPlan& plan,
                                       float (*frequencies)[maxVoices][chunkSize]) noexcept
{
    // As phaserChannel. The swept frequency is worked out where the tangents are refreshed (every 8th
    // sample; chunks hold a multiple of 8, so the same samples as in the sample loop) or a frame is
    // written, and the stage coefficients of each refresh ahead of the loop that runs the stages.
    static_assert (chunkSize % 8 == 0);
    constexpr auto refreshes = chunkSize / 8;
    const auto used = (count + 7) / 8;
    // The refresh points' sines of both lanes in one vectorised pass, their octaves, the powers of two
    // of those in another, then the frequencies; then the frames' own.
    double refreshPhases[2 * refreshes], sines[2 * refreshes];
    float octaves[2 * refreshes], powers[2 * refreshes];
    // Only the refresh points' and the frames' phases are needed: channel 1's offset by the spread just
    // there, as channelPhases offsets them.
    const auto phaseAt = [&k] (int c, int i) { return c == 0 ? k.phase[i] : k.phase[i] + k.spreadTurns[i]; };
    for (int c = 0; c < 2; ++c)
    {
        if (c < plan.channels)
            lines[(size_t)c].writeBlock (inputs[c], count);
        for (int r = 0; r < used; ++r)
            refreshPhases[c * used + r] = phaseAt (c, r * 8);
    }
    // The phaser's LFO is its sine alone (lfoAt takes no cosine for it).
    static_assert (!needsCosine<Mode::phaser, Stages>);
    dsp::fastmath::sinTwoPiOfEach (2 * used, refreshPhases, sines);
    for (int c = 0; c < 2; ++c)
    {
        const auto* driftOf = k.drifting ? k.drift[c] : kNoDrift;
        for (int r = 0; r < used; ++r)
            octaves[c * used + r] = phaserOctaves (driftOf[r * 8], k.depth[r * 8], (float)sines[c * used + r]);
    }
    dsp::fastmath::exp2OfEach (2 * used, octaves, powers);
    for (int c = 0; c < 2; ++c)
    {
        for (int r = 0; r < used; ++r)
            frequencies[c][0][r * 8] = phaserHzOf (powers[c * used + r], k.centreHz[r * 8], plan.highestPhaserHz);
        const auto* driftOf = k.drifting ? k.drift[c] : kNoDrift;
        forEachFrame (k.history, count,
                      [&] (int i)
                      {
                          if ((i & 7) != 0)
                              frequencies[c][0][i] = sweptPhaserHz (
                                  driftOf[i], k.depth[i], (float)lfoAt<Mode::phaser, Stages> (phaseAt (c, i)).sin,
                                  k.centreHz[i], plan.highestPhaserHz);
                      });
    }

    // Every refresh's cutoffs of every stage and lane in one pass, then into pairs.
    constexpr auto slots = refreshes * Stages * 2;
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
            const auto s = (r * Stages + j) * 2;
            coefficients[r][j] =
                dsp::AllpassPair::ofAdjacent (cutoffs + s, G + s, twoG + s, inputGain + s, stateGain + s);
        }
        cascades[r].setGains (coefficients[r]);
    }

    // The inputs as pairs made beforehand, so that the loop from sample to sample only loads them; what
    // it gives is mixed with the dry signal after it. The feedback and its carried gain are worked out
    // in the loop, beside the chain from sample to sample, and so is what the fed signal adds at the
    // input and the output before the limiter's gain joins it.
    dsp::FloatPair inputPairs[chunkSize], outputs[chunkSize];
    dsp::pairsOf (inputs[0], inputs[1], count, inputPairs);

    dsp::FloatPair states[Stages];
    for (int j = 0; j < Stages; ++j)
        states[j] = dsp::pairOf (allpass[0][(size_t)j].state, allpass[1][(size_t)j].state);
    auto limiter = dsp::FeedbackLimiterPair::of (limiters[0], limiters[1]);
    // The limiter's state in locals, so that it stays in registers along the chain from sample to sample.
    auto power = limiter.power, level = limiter.level;
    dsp::limiterGain::RowPair gainRows;
    // What is fed back, kept apart as the signal and the limiter's gain (their product, feedbackSample, is
    // worked out once at the end).
    auto signal = dsp::pairOf (feedbackSignal[0], feedbackSignal[1]);
    auto gain = dsp::pairOf (feedbackGain[0], feedbackGain[1]);
    const auto stateOf = [&states] (int j) -> dsp::FloatPair& { return states[j]; };
    for (int r = 0; r < used; ++r)
    {
        const auto* stages = coefficients[r];
        const auto& cascade = cascades[r];
        const auto end = std::min (count, r * 8 + 8);
        for (int i = r * 8; i < end; ++i)
        {
            const auto feedback = dsp::pairOf (k.feedback[i], k.feedback[i]);
            const auto y =
                cascade.template process<Feedback> (inputPairs[i], cascade.fedAtInput (feedback, signal, gain),
                                                    cascade.fedAtOutput (feedback, signal, gain), stages, stateOf);
            limiter.follow (y, power, level);
            gain = Feedback ? dsp::limiterGain::following (level, gainRows) : dsp::FloatPair {} + 1.0f;
            signal = y;
            outputs[i] = y;
        }
    }
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < count; ++i)
            lanes[c][i] = (lanes[c][i] * k.dry[i] + outputs[i][c] * k.wet[i]) * k.outGain[i];

    for (int j = 0; j < Stages; ++j)
        for (int c = 0; c < 2; ++c)
        {
            auto& stage = allpass[(size_t)c][(size_t)j];
            stage.state = states[j][c];
            if (used > 0)
                coefficients[used - 1][j].storeTo (stage, c);
        }
    limiter.power = power;
    limiter.level = level;
    limiter.storeTo (limiters[0], limiters[1]);
    const auto fed = signal * gain;
    feedbackSample[0] = fed[0];
    feedbackSample[1] = fed[1];
    feedbackSignal[0] = signal[0];
    feedbackSignal[1] = signal[1];
    feedbackGain[0] = gain[0];
    feedbackGain[1] = gain[1];
}

void VorlanProcessor::chunkThroughZeroPair (float* const* lanes, const float* const* inputs, int count,
                                            const ChunkControls& k, const BlockPlan& plan,
                                            float (*sweeps)[maxVoices][chunkSize]) noexcept
{
    // As throughZeroModeChannel and ThroughZeroChannel::process. The reference lines take no feedback,
    // so each takes the whole chunk and is read back in one pass.
    auto& left = throughZeroChannels[0];
    auto& right = throughZeroChannels[1];
    const auto referenceDelay = left.referenceDelay;
    const auto whole = (int)referenceDelay;
    float reference[2][chunkSize], delays[2][maxVoices][chunkSize], wet[2][chunkSize];
    for (int c = 0; c < 2; ++c)
    {
        lines[(size_t)c].writeBlock (inputs[c], count);
        auto& line = throughZeroChannels[(size_t)c].reference;
        const auto first = line.writePos;
        line.writeBlock (inputs[c], count);
        line.readsWholeBefore (first, whole, count, reference[c]);
        for (int i = 0; i < count; ++i)
            delays[c][0][i] = sweeps[c][0][i] * plan.samplesPerMs + referenceDelay;
    }

    auto limiter = dsp::FeedbackLimiterPair::of (left.limiter, right.limiter);
    auto fed = dsp::pairOf (left.feedbackState, right.feedbackState);
    if (feedsNothingBack (k, inputs, count))
    {
        // Each write is the input plus 0: the input itself, so the swept lines take the whole chunk as
        // the reference lines do. The limiter only follows; of its output only the last sample is
        // kept, for the feedback to come.
        for (int c = 0; c < 2; ++c)
        {
            auto& line = throughZeroChannels[(size_t)c].swept;
            const auto first = line.writePos;
            line.writeBlock (inputs[c], count);
            line.readsBefore (first, delays[c][0], count, wet[c]);
        }
        limiter.followBlock (wet[0], wet[1], count);
        const auto last = dsp::pairOf (wet[0][count - 1], wet[1][count - 1]);
        fed = last * dsp::limiterGain::of (limiter.level);
    }
    else
    {
        const FeedbackLoop loop { { &left.swept, &right.swept }, &limiter, &fed };
        runFeedbackChunk<0> (loop, inputs, delays, count, k.feedback.values, 1.0f, wet);
    }
    limiter.storeTo (left.limiter, right.limiter);
    left.feedbackState = fed[0];
    right.feedbackState = fed[1];

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < count; ++i)
        {
            lanes[c][i] = (k.dry[i] * reference[c][i] - k.wet[i] * wet[c][i]) * k.outGain[i];
            sweeps[c][0][i] += kCentreTapMs;
        }
}

template <int Voices>
void VorlanProcessor::runFeedbackChunk (const FeedbackLoop& loop, const float* const* x,
                                        const float (*delays)[maxVoices][chunkSize], int count, const float* feedback,
                                        float norm, float (*wet)[chunkSize]) noexcept
{
    // Sample by sample, each line is written (input plus the last limited output times the feedback)
    // and then read. A read at least k samples back never reaches the samples written after it, so
    // the chunk goes in runs of k samples: write the run's first sample, read the whole run, run the
    // limiter through it, then write the rest of the run, each pass over the samples.
    // Voices is 0 for the single plain read of the through-zero flanger.
    // The run is the whole samples of the shortest read as the line clamps it (a NaN reads at 1), found
    // as the least whole part, which vectorises where a least float would not.
    constexpr auto reads = Voices == 0 ? 1 : Voices;
    const auto longest = (float)(loop.lines[0]->size - 4);
    auto runLength = (int)longest;
    for (int c = 0; c < 2; ++c)
        for (int l = 0; l < reads; ++l)
            for (int i = 0; i < count; ++i)
            {
                const auto d = delays[c][l][i];
                const auto clamped = d >= 1.0f ? (d < longest ? d : longest) : 1.0f;
                runLength = std::min (runLength, (int)clamped);
            }

    // Local copies: the stores of the levels could otherwise be the limiter's own, which would keep
    // its state in memory from sample to sample.
    auto limiter = *loop.limiter;
    auto fed = *loop.fed;
    for (int start = 0; start < count;)
    {
        const auto run = std::min (runLength, count - start);
        float limited[2][chunkSize];
        int first[2];
        for (int c = 0; c < 2; ++c)
        {
            auto& line = *loop.lines[c];
            first[c] = line.writePos;
            line.write (x[c][start] + fed[c] * feedback[start]);
            auto* y = wet[c] + start;
            if constexpr (Voices == 0)
            {
                line.readsBefore (first[c], delays[c][0] + start, run, y);
            }
            else
            {
                float sums[chunkSize] {};
                for (int l = 0; l < Voices; ++l)
                    line.addReadsBefore (first[c], delays[c][l] + start, run, sums);
                for (int i = 0; i < run; ++i)
                    y[i] = normaliseVoices<Voices> (sums[i], norm);
            }
        }

        float levels[2][chunkSize];
        if (!limiter.processBlock (wet[0] + start, wet[1] + start, run, limited[0], limited[1], levels[0], levels[1]))
            for (int c = 0; c < 2; ++c)
                dsp::limiterGain::applyBlock (levels[c], wet[c] + start, run, limited[c]);
        for (int c = 0; c < 2; ++c)
            loop.lines[c]->writeBlockSum (x[c] + start + 1, limited[c], feedback + start + 1, run - 1);
        fed = dsp::pairOf (limited[0][run - 1], limited[1][run - 1]);
        start += run;
    }
    *loop.limiter = limiter;
    *loop.fed = fed;
}

} // namespace vorlan
