// Block-level control of the modulation engine: preparation, reset, mode switching behind fades,
// latency, fresh starts, the LFO rate (free or locked to the host) and the smoother targets.

#include "product/VorlanProcessor.h"

#include "plugin/Params.h"
#include "plugin/Rounding.h"

#include <algorithm>
#include <cmath>

namespace vorlan
{
namespace
{
// The latency modes delay the whole signal by this much and report it.
constexpr double kLatencySeconds = 0.008;
constexpr double kSwitchFadeSeconds = 0.015;
constexpr double kInputRampSeconds = 0.01;
constexpr double kFeedbackRampSeconds = 0.05;
constexpr double kPhaseLockSeconds = 0.04;
constexpr double kHistoryFramesPerSecond = 240.0;
// The phaser's sweep stays below this share of the sample rate.
constexpr double kHighestPhaserShare = 0.45;
constexpr double kDefaultTempo = 120.0;
constexpr double kSlowestTempo = 20.0;
constexpr double kSlowestRateHz = 0.001;
// The longest tap of any delay mode: the chorus at 40 ms plus 6 ms of depth, lengthened by the
// largest drift (+12 %).
constexpr double kLongestTapSeconds = (0.040 + 0.006) * 1.12;
// ln(10) / 20: the natural logarithm of the gain of one dB.
constexpr float kNepersPerDb = 0.1151292473077774f;

// Times become sample counts by rounding half to even.

struct SmootherTime
{
    VorlanProcessor::Smoother* smoother;
    double seconds;
};
} // namespace

int VorlanProcessor::stageCount (int stagesIndex) noexcept
{
    static constexpr int counts[] = { 2, 4, 6, 8, 12 };
    return counts[std::clamp (stagesIndex, 0, 4)];
}

int VorlanProcessor::latencyOfMode (int mode) const noexcept
{
    return isLatencyMode (mode) ? tovan::roundHalfToEven (kLatencySeconds * engineRate) : 0;
}

int VorlanProcessor::latencyForCurrentParameters() const { return latencyOfMode (modeParam->getIndex()); }

double VorlanProcessor::getTailLengthSeconds() const
{
    // The time for the feedback to decay by 80 dB, plus the longest tap, at most 10 s.
    constexpr double kDecayDb = 80.0;
    constexpr double kShortTail = 0.046;
    constexpr double kLongestTail = 10.0;

    const auto mode = modeParam->getIndex();
    const auto feedback = (mode == chorus || mode == vibrato) ? 0.0 : std::abs (feedbackParam->get()) / 100.0;
    if (feedback < 0.01)
        return kShortTail;

    double period = 0.0;
    if (mode == flanger)
        period = (delayParam->get() + 6.0) * 0.001;
    else if (mode == throughZero)
        period = 0.016;
    else
        period = stageCount (stagesParam->getIndex()) /
                 (juce::MathConstants<double>::pi *
                  std::max (centreParam->get() * std::exp2 (-3.0f * depthParam->get() / 100.0f), 20.0f));

    const auto dbPerPass = std::max (20.0 * std::log10 (feedback), -120.0);
    return std::min (period * std::ceil (-kDecayDb / dbPerPass) + kShortTail, kLongestTail);
}

void VorlanProcessor::prepareEffect (double newSampleRate, int)
{
    engineRate = newSampleRate;

    // Room for the longest tap plus a chunk written ahead of its reads.
    const auto lineSize = Line::sizeFor ((int)std::ceil (kLongestTapSeconds * newSampleRate) + chunkSize);
    for (int c = 0; c < 2; ++c)
    {
        lines[(size_t)c].prepare (lineSize);
        for (auto& stage : allpass[(size_t)c])
            stage.prepare (newSampleRate);
        limiters[(size_t)c].prepare (newSampleRate);
        throughZeroChannels[(size_t)c].prepare (newSampleRate);
        drift[(size_t)c].prepare (newSampleRate,
                                  c == 0 ? dsp::DriftGenerator::seedLeft : dsp::DriftGenerator::seedRight);
    }
    clearFeedback();

    feedbackRamp.reset ((int)std::floor (kFeedbackRampSeconds * newSampleRate));
    feedbackRamp.setCurrentAndTargetValue (feedbackRamp.getTargetValue());

    const SmootherTime times[] = {
        { &depthSmoother, 0.015 },  { &delaySmoother, 0.040 },
        { &rateSmoother, 0.015 },   { &spreadSmoother, 0.060 },
        { &driftSmoother, 0.025 },  { &centreSmoother, 0.020 },
        { &monoSmoother, 0.003 },   { &wetSmoother, 0.012 },
        { &outputSmoother, 0.012 }, { &throughZeroDepthSmoother, 0.025 },
        { &blendSmoother, 0.012 },
    };
    for (const auto& t : times)
        t.smoother->setTimeConstant (t.seconds, newSampleRate);
    phaseLockCoefficient = 1.0 - std::exp (-1.0 / (kPhaseLockSeconds * newSampleRate));
    phaseError = 0.0;
    delaySmoother.snap (std::log (delayParam->get()));

    started = false;
    inputRamp = 1.0f;
    inputRampStep = (float)(1.0 / (kInputRampSeconds * newSampleRate));
    fadeStep = (float)(1.0 / (kSwitchFadeSeconds * newSampleRate));
    outputFade = 1.0f;

    setEffectLatency (latencyOfMode (modeParam->getIndex()));

    historyInterval = std::max (1, tovan::roundHalfToEven (newSampleRate / kHistoryFramesPerSecond));
    historyCounter = 0;
}

void VorlanProcessor::resetEffect()
{
    for (int c = 0; c < 2; ++c)
    {
        lines[(size_t)c].reset();
        throughZeroChannels[(size_t)c].reset();
        drift[(size_t)c].reset();
    }
    clearAllpassStates();
    clearFeedback();

    started = false;
    lfoPhase = 0.0;
    phaseError = 0.0;
    inputRamp = 1.0f;
}

void VorlanProcessor::clearFeedback() noexcept
{
    for (int c = 0; c < 2; ++c)
    {
        feedbackSample[c] = feedbackSignal[c] = 0.0f;
        feedbackGain[c] = 1.0f;
        limiters[(size_t)c].reset();
    }
}

void VorlanProcessor::clearAllpassStates() noexcept
{
    for (auto& channel : allpass)
        for (auto& stage : channel)
            stage.reset();
}

double VorlanProcessor::blockRateHz (bool fresh)
{
    if (!syncParam->get())
        return rateParam->get();

    double bpm = kDefaultTempo;
    std::optional<double> ppq;
    bool playing = false;
    if (auto* host = getPlayHead())
    {
        if (const auto position = host->getPosition())
        {
            if (const auto tempo = position->getBpm())
                bpm = *tempo;
            if (const auto quarters = position->getPpqPosition())
                ppq = *quarters;
            playing = position->getIsPlaying();
        }
    }

    const auto& divisions = tovan::notes::divisions();
    const auto beats = divisions[(size_t)std::clamp (noteParam->getIndex(), 0, tovan::notes::numDivisions - 1)].beats;
    const auto rateHz = 1000.0 / (beats * 60000.0 / std::max (bpm, kSlowestTempo));

    if (playing && ppq.has_value())
    {
        auto e = *ppq / beats - lfoPhase;
        e = e - std::floor (e + 0.5);
        if (fresh)
        {
            lfoPhase += e;
            phaseError = 0.0;
        }
        else
        {
            phaseError = e;
        }
        lfoPhase = lfoPhase - std::floor (lfoPhase);
    }
    return rateHz;
}

void VorlanProcessor::setSmootherTargets (int mode, double rateHz, bool fresh)
{
    const auto depth = depthParam->get() / 100.0f;
    const auto delayMs = delayParam->get();
    const struct
    {
        Smoother& smoother;
        float target;
    } targets[] = {
        { depthSmoother, depth },
        { delaySmoother, std::log (delayMs) },
        { rateSmoother, (float)std::log (std::max (rateHz, kSlowestRateHz)) },
        { spreadSmoother, spreadParam->get() / 100.0f * 0.5f },
        { driftSmoother, driftParam->get() / 100.0f },
        { centreSmoother, std::log (centreParam->get()) },
        { monoSmoother, monoCheckParam->get() ? 1.0f : 0.0f },
        { wetSmoother, mode == vibrato ? 1.0f : mixParam->get() / 100.0f },
        { outputSmoother, kNepersPerDb * outputParam->get() },
        { throughZeroDepthSmoother, std::min (delayMs, 8.0f) * depth },
        { blendSmoother, mode == phaser ? 1.0f : 0.0f },
    };
    for (const auto& t : targets)
    {
        if (fresh)
            t.smoother.snap (t.target);
        else
            t.smoother.target = t.target;
    }

    const auto feedback = (mode == chorus || mode == vibrato) ? 0.0f : feedbackParam->get() / 100.0f;
    if (fresh)
        feedbackRamp.setCurrentAndTargetValue (feedback);
    else
        feedbackRamp.setTargetValue (feedback);
}

void VorlanProcessor::processEffect (juce::AudioBuffer<float>& main, const juce::AudioBuffer<float>*)
{
    const auto fresh = freshStart;
    const auto requested = std::clamp (modeParam->getIndex(), 0, 4);
    const auto voicesValue = voicesParam->get();
    const auto voicesRequested = requested == chorus ? voicesValue : 1;
    const auto stagesRequested = stageCount (stagesParam->getIndex());

    // Switching: a change crosses a fade of the wet signal, or of the whole output when the latency
    // mode changes (or between the two latency modes), and is adopted only at a block boundary.
    auto current = processedMode;
    const auto crossesLatency = [] (int a, int b)
    { return isLatencyMode (a) != isLatencyMode (b) || (a != b && isLatencyMode (a) && isLatencyMode (b)); };
    const auto fullFade = current >= 0 && crossesLatency (requested, current);
    const auto adopt =
        current < 0 || fresh ||
        (fullFade ? outputFade <= 0.0f : ((requested == throughZero && current == throughZero) || configFade <= 0.0f));
    if (adopt)
    {
        if (current >= 0 && stagesRequested != processedStages)
        {
            clearAllpassStates();
            if (current == phaser)
                clearFeedback();
        }
        processedMode = requested;
        processedVoices = voicesRequested;
        processedStages = stagesRequested;
    }
    if (fresh)
        configFade = outputFade = 1.0f;

    current = processedMode;
    BlockPlan plan;
    plan.configDiffers = current != requested || (current == chorus && processedVoices != voicesValue) ||
                         (current == phaser && processedStages != stagesRequested);
    plan.outputFadeDown = crossesLatency (requested, current);

    setEffectLatency (latencyOfMode (current));

    if (fresh && (started || resumeContinuous))
    {
        resetEffect();
        inputRamp = 0.0f;
    }
    started = true;

    if (activeMode != current && activeMode >= 0)
    {
        if (current == phaser)
        {
            clearAllpassStates();
            clearFeedback();
        }
        else if (current != throughZero && (activeMode == phaser || activeMode == throughZero))
        {
            clearFeedback();
        }
    }
    // The swept lines were not fed while another mode ran; they start from the recent input.
    if (current == throughZero && activeMode != throughZero)
        for (auto& channel : throughZeroChannels)
            channel.startFromReference();
    activeMode = current;

    const auto rateHz = blockRateHz (fresh);
    currentRateHz.store ((float)rateHz, std::memory_order_relaxed);
    setSmootherTargets (current, rateHz, fresh);

    // A mode adopted behind a full fade starts from silence: its mix law takes its own values at once,
    // so Vibrato never glides in with undelayed dry signal and no mode swells on the way in.
    if (adopt && fullFade)
    {
        wetSmoother.snap (wetSmoother.target);
        blendSmoother.snap (blendSmoother.target);
    }

    const auto n = processedStages;
    for (int j = 0; j < n; ++j)
        plan.stageMultipliers[j] = std::exp2 (0.12f * ((float)j - (float)(n - 1) * 0.5f));

    blockFrame = {};
    blockFrame.mode = current;
    plan.numSamples = main.getNumSamples();
    plan.numChannels = main.getNumChannels();
    plan.channels = std::min (plan.numChannels, 2);
    blockFrame.voices = current == chorus ? processedVoices : 1;
    blockFrame.channels = plan.channels;
    plan.samplesPerMs = (float)(0.001 * engineRate);
    plan.highestPhaserHz = (float)(kHighestPhaserShare * engineRate);
    plan.voiceNorm = std::sqrt ((float)blockFrame.voices);
    for (int l = 0; l < blockFrame.voices; ++l)
    {
        const auto turn = dsp::fastmath::sinCosTwoPi ((double)l / blockFrame.voices);
        plan.voiceSin[l] = turn.sin;
        plan.voiceCos[l] = turn.cos;
    }

    render (main, plan);
}

} // namespace vorlan
