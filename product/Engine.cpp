// Block-level control of the modulation engine: preparation, reset, mode switching behind fades,
// latency, fresh starts, the LFO rate (free or locked to the host) and the smoother targets.

#include "product/VorlanProcessor.h"

#include "plugin/Params.h"
#include "plugin/Rounding.h"
#include "product/ModeFormulas.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>

namespace vorlan
{
using namespace formulas;

namespace
{
constexpr double kSwitchFadeSeconds = 0.015;
constexpr double kInputRampSeconds = 0.01;
constexpr double kFeedbackRampSeconds = 0.05;
constexpr double kPhaseLockSeconds = 0.04;
constexpr double kHistoryFramesPerSecond = 240.0;
// The phaser's sweep stays below this share of the sample rate.
constexpr double kHighestPhaserShare = 0.45;
constexpr double kDefaultTempo = 120.0;
// Floor for the host's tempo in blockRateHz, so a tempo of zero or below never reaches the
// division there.
constexpr double kSlowestTempo = 20.0;
// Floor for the rate before its logarithm is taken, since the logarithm of 0 is minus infinity.
constexpr double kSlowestRateHz = 0.001;
// ln(10) / 20: the natural logarithm of the gain of one dB.
constexpr float kNepersPerDb = 0.1151292473077774f;

// Times become sample counts by rounding half to even.

struct SmootherTime
{
    VorlanProcessor::Smoother* smoother;
    double seconds;
};
} // namespace

int VorlanProcessor::latencyOfMode (Mode mode) const noexcept
{
    // Needs engineRate, so prepareEffect sets that first. Half to even means 100.5 samples become
    // 100 and 101.5 become 102.
    return tovan::roundHalfToEven (latencySecondsOf (mode) * engineRate);
}

// Answers for the mode the parameter asks for. While a switch waits for its fade, the latency set
// in processEffect is still that of the mode being processed, so the two can differ.
int VorlanProcessor::latencyForCurrentParameters() const { return latencyOfMode (modeAt (modeParam->getIndex())); }

double VorlanProcessor::getTailLengthSeconds() const
{
    // The time for the feedback to decay by 80 dB, plus the longest tap (drift aside), at most 10 s.
    constexpr double kDecayDb = 80.0;
    constexpr double kLongestTail = 10.0;
    const auto& delays = delayParam->range;
    const auto shortTail = secondsOf (longestTapMs (delays.start, delays.end, false));

    const auto& mode = infoOf (modeAt (modeParam->getIndex()));
    // The magnitude counts, as negative feedback rings just as long. Below 1 % the repeats are
    // ignored, which also keeps 0 away from the logarithm below.
    const auto feedback = mode.controls.feedback ? std::abs (feedbackParam->get()) / 100.0 : 0.0;
    if (feedback < 0.01)
        return shortTail;

    // One pass through the mode's feedback loop.
    double period = 0.0;
    switch (mode.path)
    {
    case Path::delayLine:
        period = (delayParam->get() + (double)kSweepMs) * 0.001;
        break;
    case Path::throughZero:
        period = kThroughZeroLongestSweepSeconds;
        break;
    case Path::allpassCascade:
        // The cascade delays more with more stages and lower frequencies, so the lowest point of
        // the sweep is taken: 4 stages at 100 Hz give 4 / (pi * 100), about 12.7 ms.
        period = stageCountAt (stagesParam->getIndex()) /
                 (juce::MathConstants<double>::pi *
                  std::max (centreParam->get() * std::exp2 (-kPhaserDepthOctaves * depthParam->get() / 100.0f),
                            kLowestPhaserHz));
        break;
    }

    // At 50 % feedback a pass loses about 6.02 dB, so 80 dB take ceil (13.3) = 14 passes; with a
    // period of 20 ms that is 0.28 s on top of the longest tap.
    const auto dbPerPass = std::max (20.0 * std::log10 (feedback), -120.0);
    return std::min (period * std::ceil (-kDecayDb / dbPerPass) + shortTail, kLongestTail);
}

void VorlanProcessor::prepareEffect (double newSampleRate, int)
{
    engineRate = newSampleRate;

    // Room for the longest tap any mode reads over the Delay parameter's range, the drift at its most,
    // plus a chunk written ahead of its reads.
    const auto& delays = delayParam->range;
    const auto longestTap = secondsOf (longestTapMs (delays.start, delays.end, true));
    const auto lineSize = Line::sizeFor ((int)std::ceil (longestTap * newSampleRate) + chunkSize);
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

    // The ramp's length is cut down to whole samples, not rounded: 50 ms are 2400 samples at 48
    // kHz, and 1102 rather than 1102.5 at 22.05 kHz.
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
    static_assert (std::size (times) == smootherCount, "every smoother gets its time here, and is counted");
    for (const auto& t : times)
        t.smoother->setTimeConstant (t.seconds, newSampleRate);
    // One-pole coefficient with a time constant of 40 ms, about 0.00052 per sample at 48 kHz.
    phaseLockCoefficient = 1.0 - std::exp (-1.0 / (kPhaseLockSeconds * newSampleRate));
    phaseError = 0.0;
    delaySmoother.snap (std::log (delayParam->get()));

    // Tells processEffect that no audio has run since preparation, so its first fresh start skips
    // the reset and the input ramp unless resumeContinuous asks for them.
    started = false;
    inputRamp = 1.0f;
    inputRampStep = (float)(1.0 / (kInputRampSeconds * newSampleRate));
    fadeStep = (float)(1.0 / (kSwitchFadeSeconds * newSampleRate));
    outputFade = 1.0f;

    setEffectLatency (latencyOfMode (modeAt (modeParam->getIndex())));

    // 200 samples at 48 kHz, and 184 at 44.1 kHz (from 183.75). The lower bound keeps the interval
    // at one sample or more.
    historyInterval = std::max (1, tovan::roundHalfToEven (newSampleRate / kHistoryFramesPerSecond));
    historyCounter = 0;
}

// Clears the signal memory and puts the LFO back at phase 0, leaving the smoothers, the fades and
// the chosen mode as they are. processEffect calls it on a fresh start, before the host's position
// is applied to the phase.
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
        // The phaser carries its feedback as a signal and a limiter gain, with feedbackSample as
        // their product. All three are set together so that they agree: 0 times a gain of 1 is 0.
        feedbackSample[c] = feedbackSignal[c] = 0.0f;
        feedbackGain[c] = 1.0f;
        limiters[(size_t)c].reset();
    }
}

void VorlanProcessor::enterPath (Path path, bool fromAnother) noexcept
{
    // What a signal path keeps from before it was left is not its own any more when it comes back.
    switch (path)
    {
    case Path::delayLine:
        // The cascade's or the through-zero line's feedback is not the delay line's.
        if (fromAnother)
            clearFeedback();
        return;
    case Path::allpassCascade:
        if (fromAnother)
        {
            clearAllpassStates();
            clearFeedback();
        }
        return;
    case Path::throughZero:
        // The swept lines were not fed while another mode ran; they start from the recent input.
        for (auto& channel : throughZeroChannels)
            channel.startFromReference();
        return;
    }
}

void VorlanProcessor::clearAllpassStates() noexcept
{
    for (auto& channel : allpass)
        for (auto& stage : channel)
            stage.reset();
}

// Returns the LFO rate for the block and, when locked to a playing host, also corrects the phase:
// lfoPhase moves at once on a fresh start, otherwise the distance is left in phaseError. With sync
// off it returns before touching either.
double VorlanProcessor::blockRateHz (bool fresh)
{
    if (!syncParam->get())
        return rateParam->get();

    // These values stand for whatever the host leaves out. With no position or while stopped, the
    // LFO keeps the note's rate but is not pulled to the song's beat.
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
    // A note of one beat at 120 bpm lasts 500 ms, which gives 2 Hz; half a beat gives 4 Hz.
    const auto rateHz = 1000.0 / (beats * 60000.0 / std::max (bpm, kSlowestTempo));

    if (playing && ppq.has_value())
    {
        auto e = *ppq / beats - lfoPhase;
        // Takes the shortest way round, from minus half a turn to plus half a turn. At quarter
        // 5.25 with a one-beat note and a phase of 0.5, the raw distance 4.75 becomes -0.25.
        e = e - std::floor (e + 0.5);
        if (fresh)
        {
            lfoPhase += e;
            phaseError = 0.0;
        }
        else
        {
            // Mid-stream the distance is only recorded, because a jump of the phase would jump the
            // taps or the swept frequency.
            phaseError = e;
        }
        // Brings the phase back into one turn after the correction: -0.15 becomes 0.85.
        lfoPhase = lfoPhase - std::floor (lfoPhase);
    }
    return rateHz;
}

void VorlanProcessor::setSmootherTargets (Mode mode, double rateHz, bool fresh)
{
    const auto& info = infoOf (mode);
    const auto depth = depthParam->get() / 100.0f;
    const auto delayMs = delayParam->get();
    // Delay, rate and centre glide as logarithms, so equal steps are equal ratios; the output is
    // the logarithm of its gain, so 6 dB is about 0.69, a factor of about 2. Full spread is half
    // an LFO turn between the channels. A mode without a mix control is fully wet.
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
        { wetSmoother, info.controls.mix ? mixParam->get() / 100.0f : 1.0f },
        { outputSmoother, kNepersPerDb * outputParam->get() },
        { throughZeroDepthSmoother, throughZeroDepthMs (delayMs, depth) },
        { blendSmoother, info.mixLaw == MixLaw::linear ? 1.0f : 0.0f },
    };
    for (const auto& t : targets)
    {
        if (fresh)
            t.smoother.snap (t.target);
        else
            t.smoother.target = t.target;
    }

    // Keeps the sign of the parameter. A mode without feedback aims for 0, so the ramp cannot hold
    // on to the last mode's amount.
    const auto feedback = info.controls.feedback ? feedbackParam->get() / 100.0f : 0.0f;
    if (fresh)
        feedbackRamp.setCurrentAndTargetValue (feedback);
    else
        feedbackRamp.setTargetValue (feedback);
}

// Settles which mode, voices and stages this block runs, then restarts or enters the signal path
// if needed, sets the rate and smoother targets, and fills the plan for render. The steps build on
// each other: the reset must come before the phase is locked, and the targets before they are
// snapped.
void VorlanProcessor::processEffect (juce::AudioBuffer<float>& main, const juce::AudioBuffer<float>*)
{
    const auto fresh = freshStart;
    const auto requested = modeAt (modeParam->getIndex());
    const auto& wanted = infoOf (requested);
    const auto voicesValue = voicesParam->get();
    const auto voicesRequested = wanted.controls.voices ? voicesValue : 1;
    const auto stagesRequested = stageCountAt (stagesParam->getIndex());

    // Switching: a change crosses a fade of the wet signal, or of the whole output when the latency
    // mode changes (or between two latency modes), and is adopted only at a block boundary.
    const auto before = modeChosen ? std::optional<Mode> (processedMode) : std::nullopt;
    const auto reportsLatency = [] (Mode m) { return infoOf (m).latency != Latency::none; };
    const auto crossesLatency = [&reportsLatency] (Mode a, Mode b)
    { return reportsLatency (a) != reportsLatency (b) || (a != b && reportsLatency (a) && reportsLatency (b)); };
    const auto fullFade = before.has_value() && crossesLatency (requested, *before);
    // With nothing run before or on a fresh start there is no sound to fade, so the request is
    // taken at once. Otherwise the fade in charge must have reached 0, except for voice or stage
    // changes within a mode marked atOnce.
    const auto adopt =
        !before.has_value() || fresh ||
        (fullFade ? outputFade <= 0.0f
                  : ((requested == *before && wanted.adoption == Adoption::atOnce) || configFade <= 0.0f));
    if (adopt)
    {
        // Filter states built up with another stage count do not suit the new cascade. The
        // feedback goes too only if the phaser was running, as in other modes it belongs to their
        // own lines.
        if (before.has_value() && stagesRequested != processedStages)
        {
            clearAllpassStates();
            if (infoOf (*before).path == Path::allpassCascade)
                clearFeedback();
        }
        processedMode = requested;
        processedVoices = voicesRequested;
        processedStages = stagesRequested;
    }
    if (fresh)
        configFade = outputFade = 1.0f;

    const auto current = processedMode;
    const auto& processed = infoOf (current);
    BlockPlan plan;
    // Worked out after adoption, so it is true only while a change still waits for its fade.
    plan.configDiffers = current != requested || (processed.controls.voices && processedVoices != voicesValue) ||
                         (processed.controls.stages && processedStages != stagesRequested);
    plan.outputFadeDown = crossesLatency (requested, current);

    setEffectLatency (latencyOfMode (current));

    if (fresh && (started || resumeContinuous))
    {
        resetEffect();
        // Must follow resetEffect, which sets the ramp to 1. The input then rises from silence
        // into the emptied lines.
        inputRamp = 0.0f;
    }
    started = true;

    // activeMode still names the preceding block's mode here, so this must be read before it is
    // overwritten. With no earlier mode the comparison below is always unequal, and the path is
    // entered with fromAnother false.
    const auto pathBefore = modeChosen ? std::optional<Path> (infoOf (activeMode).path) : std::nullopt;
    if (pathBefore != processed.path)
        enterPath (processed.path, pathBefore.has_value());
    activeMode = current;
    modeChosen = true;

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
    // Spreads the stages evenly in octaves around the swept frequency: 4 stages get -0.18, -0.06,
    // 0.06 and 0.18 octaves, factors of about 0.88 to 1.13 whose product is 1.
    for (int j = 0; j < n; ++j)
        plan.stageMultipliers[j] = std::exp2 (0.12f * ((float)j - (float)(n - 1) * 0.5f));

    blockFrame = {};
    blockFrame.mode = indexOf (current);
    plan.numSamples = main.getNumSamples();
    plan.numChannels = main.getNumChannels();
    plan.channels = std::min (plan.numChannels, 2);
    blockFrame.voices = processed.controls.voices ? processedVoices : 1;
    blockFrame.channels = plan.channels;
    plan.samplesPerMs = (float)(0.001 * engineRate);
    plan.highestPhaserHz = (float)(kHighestPhaserShare * engineRate);
    // Voices add up roughly in power, so their sum is scaled by the root of their count: 2 for 4
    // voices.
    plan.voiceNorm = std::sqrt ((float)blockFrame.voices);
    for (int l = 0; l < blockFrame.voices; ++l)
    {
        // Voices sit evenly round the LFO turn, 4 of them at 0, 0.25, 0.5 and 0.75. With these
        // pairs chunkTaps gets each voice's sine from the channel's sine and cosine by the
        // angle-sum formula, without a further sine per sample.
        const auto turn = dsp::fastmath::sinCosTwoPi ((double)l / blockFrame.voices);
        plan.voiceSin[l] = turn.sin;
        plan.voiceCos[l] = turn.cos;
    }

    render (main, plan);
}

} // namespace vorlan
