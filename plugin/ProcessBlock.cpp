#include "plugin/TovanProcessor.h"

#include "plugin/SampleLimit.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace tovan
{
namespace
{
/** A block that comes more than this long after the previous one follows a gap in the stream. */
constexpr juce::uint32 kGapMs = 250;
/** A reset this soon after the last block interrupts a running stream: declick and resume. */
constexpr juce::uint32 kResumeWindowMs = 100;
constexpr double kContinuityTolerance = 0.1;
constexpr double kContinuitySlackSeconds = 0.15;
/** Samples after a ramp-in fresh start during which the product's latency changes are covered. */
constexpr int kLatencyWindow = 65536;
constexpr int kPhaseDryBlendSamples = 256;
constexpr int kPhaseDryCounterLimit = 1 << 30;

/** The monotonic clock in milliseconds, wrapping at 2^32 like juce::Time::getMillisecondCounter, which
    also writes a counter of JUCE's that every thread shares: after a fork in the host the audio thread
    would fault on that page. This one only reads the clock. */
juce::uint32 millisecondCounter() noexcept
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return (juce::uint32)std::chrono::duration_cast<std::chrono::milliseconds> (now).count();
}

juce::uint32 millisecondsSince (juce::uint32 then) noexcept { return millisecondCounter() - then; }

/** Whether any of the samples is NaN, infinite or beyond kSampleLimit. The magnitudes' bit patterns
    order like the magnitudes, and those of NaN and infinities lie above that of any finite float, so
    one integer comparison per sample finds them all; the compiler vectorises the loop. */
bool anyOutsideLimit (const float* x, int numSamples) noexcept
{
    constexpr std::int32_t kMagnitudeMask = 0x7fffffff;
    std::int32_t limitBits;
    std::memcpy (&limitBits, &kSampleLimit, sizeof (limitBits));

    std::int32_t outside = 0;
    for (int i = 0; i < numSamples; ++i)
    {
        std::int32_t bits;
        std::memcpy (&bits, x + i, sizeof (bits));
        outside |= (bits & kMagnitudeMask) > limitBits ? 1 : 0;
    }
    return outside != 0;
}

/** NaN and infinities become 0, absurd magnitudes are limited, so the product never sees them. The
    channels below firstUnchecked are known to be clean. */
void sanitise (juce::AudioBuffer<float>& buffer, int numSamples, int firstUnchecked = 0) noexcept
{
    for (int c = firstUnchecked; c < buffer.getNumChannels(); ++c)
    {
        // Reading is cheaper than rewriting, and nearly every block is clean.
        if (!anyOutsideLimit (buffer.getReadPointer (c), numSamples))
            continue;

        auto* x = buffer.getWritePointer (c);
        for (int i = 0; i < numSamples; ++i)
            x[i] = limitedSample (x[i]);
    }
}
} // namespace

void TovanProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    const auto numSamples = buffer.getNumSamples();
    const auto bypassed = bypassParameter->get();
    const auto wetTarget = bypassed ? 0.0f : 1.0f;

    if (resetRequested.exchange (false))
        startFreshAfterReset();

    const auto hostPosition = readHostPosition();
    startFreshAfterGap (hostPosition, bypassed);

    for (auto c = getTotalNumInputChannels(); c < juce::jmin (getTotalNumOutputChannels(), buffer.getNumChannels());
         ++c)
        buffer.clear (c, 0, numSamples);

    const auto mainChannels =
        juce::jmin (getBusCount (false) > 0 ? getChannelCountOfBus (false, 0) : 0, buffer.getNumChannels());
    juce::AudioBuffer<float> main (buffer.getArrayOfWritePointers(), mainChannels, numSamples);
    juce::AudioBuffer<float> sidechain;
    const auto hasSidechain = takeSidechainView (buffer, sidechain);
    const auto dryChannels = juce::jmin (dryBuffer.getNumChannels(), mainChannels);

    widenMonoInput (main, sidechain, hasSidechain);
    growDryBuffers (numSamples);
    // The input meter's pass tells whether its channels need sanitising; they seldom do, and then are
    // measured again.
    auto input = LevelMeterSource::measure (main, numSamples);
    if (input.allWithin (kSampleLimit))
    {
        sanitise (main, numSamples, input.channels);
    }
    else
    {
        sanitise (main, numSamples);
        input = LevelMeterSource::measure (main, numSamples);
    }
    if (hasSidechain)
        sanitise (sidechain, numSamples);

    inputLevels.add (input);
    preAnalyzer.push (main);

    const auto impliedLatency = latencyForCurrentParameters();
    if (snapNextBlock && bypassed && impliedLatency >= 0)
        dryDelay.jumpTo (juce::jmin (impliedLatency, maxDryDelay, dryDelay.size - 1));
    dryDelay.process (main, dryBuffer, dryChannels, numSamples);

    setWetTarget (wetTarget);

    if (!wetGain.isSmoothing() && wetGain.getTargetValue() == 0.0f)
        runFullBypass (main, dryChannels, impliedLatency);
    else
        runEffect (main, hasSidechain ? &sidechain : nullptr, dryChannels, wetTarget);

    applyDelta (main, dryChannels);
    applyDeclick (main, dryChannels);
    finishBlock (main, dryChannels, hostPosition);

    outputLevels.addBlock (main, numSamples);
    postAnalyzer.push (main);
}

void TovanProcessor::startFreshAfterReset()
{
    resetDryDelay();
    resetEffect();
    freshStart = true;
    muteSamples = 0;
    latencyTracking = false;
    latencyFadeRemaining = 0;
    snapNextBlock = true;

    // A reset in the middle of a running stream (a host's loop jump, say) leaves a step to declick.
    const auto interruptsStream = lastBlockMs != 0 && millisecondsSince (lastBlockMs) < kResumeWindowMs;
    declickPending = interruptsStream;
    resumeContinuous = interruptsStream;
}

juce::int64 TovanProcessor::readHostPosition() const
{
    if (auto* head = getPlayHead())
        if (const auto position = head->getPosition())
            if (position->getIsPlaying())
                if (const auto samples = position->getTimeInSamples())
                    return *samples;

    return -1;
}

void TovanProcessor::startFreshAfterGap (juce::int64 hostPosition, bool bypassed)
{
    if (lastBlockMs == 0)
        return;

    const auto elapsedMs = millisecondsSince (lastBlockMs);
    if (elapsedMs <= kGapMs)
        return;

    // An offline render delivers blocks as slowly as it likes: a block that continues the host
    // timeline there is the same stream, not a gap.
    if (isNonRealtime() && hostPosition >= 0 && hostPosition == expectedHostPosition)
        return;

    auto continuous = false;
    if (hostPosition >= 0 && expectedHostPosition >= 0)
    {
        const auto elapsed = elapsedMs * 0.001 * preparedSampleRate;
        const auto moved = (double)(hostPosition - expectedHostPosition);
        continuous =
            std::abs (moved - elapsed) <= kContinuityTolerance * elapsed + kContinuitySlackSeconds * preparedSampleRate;
    }

    resetDryDelay();
    resetEffect();
    freshStart = true;
    resumeContinuous = continuous;
    muteSamples = 0;
    latencyTracking = false;
    latencyFadeRemaining = 0;
    snapNextBlock = !continuous;

    // The host skipped us while its transport ran on: ramp the processed signal in again.
    if (continuous && !bypassed)
        wetGain.setCurrentAndTargetValue (0.0f);
}

bool TovanProcessor::takeSidechainView (juce::AudioBuffer<float>& buffer, juce::AudioBuffer<float>& sidechain) const
{
    if (getBusCount (true) < 2 || !getBus (true, 1)->isEnabled())
        return false;

    const auto channels = getChannelCountOfBus (true, 1);
    const auto first = getChannelIndexInProcessBlockBuffer (true, 1, 0);
    if (channels <= 0 || first + channels > buffer.getNumChannels())
        return false;

    sidechain.setDataToReferTo (buffer.getArrayOfWritePointers() + first, channels, buffer.getNumSamples());
    return true;
}

void TovanProcessor::widenMonoInput (juce::AudioBuffer<float>& main, juce::AudioBuffer<float>& sidechain,
                                     bool hasSidechain)
{
    const auto monoInput = getBusCount (true) > 0 && getChannelCountOfBus (true, 0) == 1;
    if (!monoInput || main.getNumChannels() != 2)
        return;

    const auto numSamples = main.getNumSamples();

    // Main output channel 1 can share its process-buffer channel with the sidechain's first input,
    // so the sidechain moves to a copy before that channel is overwritten.
    if (hasSidechain)
    {
        const auto channels = sidechain.getNumChannels();
        if (sidechainScratch.getNumChannels() < juce::jmax (2, channels) ||
            sidechainScratch.getNumSamples() < numSamples)
            sidechainScratch.setSize (juce::jmax (2, channels, sidechainScratch.getNumChannels()),
                                      juce::jmax (numSamples, sidechainScratch.getNumSamples()));

        for (int c = 0; c < channels; ++c)
            sidechainScratch.copyFrom (c, 0, sidechain, c, 0, numSamples);

        sidechain.setDataToReferTo (sidechainScratch.getArrayOfWritePointers(), channels, numSamples);
    }

    main.copyFrom (1, 0, main, 0, 0, numSamples);
}

void TovanProcessor::growDryBuffers (int numSamples)
{
    // The only allocation of the road: a host block longer than it announced.
    if (numSamples <= dryBuffer.getNumSamples())
        return;

    dryBuffer.setSize (dryBuffer.getNumChannels(), numSamples);
    phaseDryBuffer.setSize (phaseDryBuffer.getNumChannels(), numSamples);
}

void TovanProcessor::setWetTarget (float target)
{
    if (snapNextBlock)
    {
        snapNextBlock = false;
        wetGain.setCurrentAndTargetValue (target);
    }
    else
    {
        wetGain.setTargetValue (target);
    }
}

void TovanProcessor::runFullBypass (juce::AudioBuffer<float>& main, int dryChannels, int impliedLatency)
{
    followImpliedLatencyWhileBypassed (impliedLatency);

    if (main.getNumSamples() > 0)
        for (int c = 0; c < dryChannels; ++c)
            main.copyFrom (c, 0, dryBuffer, c, 0, main.getNumSamples());

    processBypassed (main);

    // Leaving bypass is always a ramp-in fresh start.
    freshStart = true;
    latencyTracking = false;
    latencyFadeRemaining = 0;
}

void TovanProcessor::runEffect (juce::AudioBuffer<float>& main, const juce::AudioBuffer<float>* sidechain,
                                int dryChannels, float target)
{
    const auto numSamples = main.getNumSamples();

    // The product refills from cleared state: its first effectLatency samples are not yet signal.
    const auto rampInFreshStart = wetGain.isSmoothing() && freshStart;
    if (rampInFreshStart)
    {
        muteSamples = effectLatency;
        latencyTracking = true;
        samplesSinceLatencyChange = 0;
        latencyFadeRemaining = 0;
    }

    const auto wasFresh = freshStart;
    const auto oldLatency = effectLatency;
    processEffect (main, sidechain);

    if (effectLatency != oldLatency)
        coverLatencyChange (rampInFreshStart);

    freshStart = false;
    resumeContinuous = false;
    if (wasFresh)
    {
        phaseDryCounter = 0;
        phaseDryStart = muteSamples;
    }

    blendPhaseMatchedDry (dryChannels, numSamples);
    loudnessMatch.process (dryBuffer, main, dryChannels, numSamples, levelMatchEnabled.load());
    mixProcessedAndDry (main, dryChannels, target);

    if (latencyTracking)
    {
        samplesSinceLatencyChange = juce::jmin (samplesSinceLatencyChange + numSamples, kLatencyWindow);
        if (samplesSinceLatencyChange == kLatencyWindow && latencyFadeRemaining == 0)
            latencyTracking = false;
    }
}

void TovanProcessor::coverLatencyChange (bool rampInFreshStart)
{
    if (rampInFreshStart)
    {
        muteSamples = effectLatency;
        return;
    }

    // Only the part of the new latency that the product has not yet refilled needs covering.
    const auto remaining = effectLatency - samplesSinceLatencyChange;
    if (!latencyTracking || remaining <= 0)
        return;

    if (latencyFadeRemaining > 0)
    {
        postFadeMute = juce::jmax (postFadeMute, remaining - latencyFadeRemaining);
    }
    else if (wetGain.getCurrentValue() > 0.0f)
    {
        const auto longest = juce::jmax (1, dryFadeLength / 4);
        const auto shortest = juce::jmin (32, longest);
        const auto fade = remaining < shortest ? shortest : juce::jmin (longest, remaining);
        latencyFadeRemaining = latencyFadeLength = fade;
        fadeStartGain = wetGain.getCurrentValue();
        postFadeMute = juce::jmax (0, remaining - fade);
    }
    else
    {
        muteSamples = juce::jmax (muteSamples, remaining);
    }
}

void TovanProcessor::blendPhaseMatchedDry (int dryChannels, int numSamples)
{
    if (fillPhaseMatchedDry (phaseDryBuffer, dryChannels, numSamples) && numSamples > 0)
    {
        for (int c = 0; c < dryChannels; ++c)
        {
            auto* dry = dryBuffer.getWritePointer (c);
            const auto* matched = phaseDryBuffer.getReadPointer (c);

            for (int i = 0; i < numSamples; ++i)
            {
                const auto k = (juce::int64)phaseDryCounter - phaseDryStart + i;
                const auto w = k <= 0 ? 0.0f : juce::jmin (1.0f, (float)k / (float)kPhaseDryBlendSamples);
                dry[i] += (matched[i] - dry[i]) * w;
            }
        }
    }

    phaseDryCounter = (int)juce::jmin ((juce::int64)phaseDryCounter + numSamples, (juce::int64)kPhaseDryCounterLimit);
}

void TovanProcessor::mixProcessedAndDry (juce::AudioBuffer<float>& main, int dryChannels, float target)
{
    const auto numSamples = main.getNumSamples();
    if (numSamples <= 0 || (!wetGain.isSmoothing() && latencyFadeRemaining <= 0))
        return;

    for (int i = 0; i < numSamples; ++i)
    {
        auto g = 0.0f;

        if (latencyFadeRemaining > 0)
        {
            const auto left = --latencyFadeRemaining;
            g = fadeStartGain * 0.5f *
                (1.0f + std::cos (juce::MathConstants<float>::pi * (float)(latencyFadeLength - left) /
                                  (float)latencyFadeLength));

            // Faded out: mute while the product refills, then ramp in anew.
            if (left == 0)
            {
                g = 0.0f;
                muteSamples = postFadeMute;
                wetGain.setCurrentAndTargetValue (0.0f);
                wetGain.setTargetValue (target);
            }
        }
        else if (muteSamples > 0)
        {
            --muteSamples;
        }
        else
        {
            g = wetGain.getNextValue();
        }

        for (int c = 0; c < dryChannels; ++c)
        {
            auto* out = main.getWritePointer (c);
            out[i] = out[i] * g + dryBuffer.getSample (c, i) * (1.0f - g);
        }
    }
}

void TovanProcessor::applyDelta (juce::AudioBuffer<float>& main, int dryChannels)
{
    deltaGain.setTargetValue (deltaListen.load() ? 1.0f : 0.0f);

    const auto numSamples = main.getNumSamples();
    if (numSamples <= 0 || (!deltaGain.isSmoothing() && deltaGain.getTargetValue() <= 0.0f))
        return;

    if (!deltaGain.isSmoothing())
    {
        const auto d = deltaGain.getTargetValue();
        for (int c = 0; c < dryChannels; ++c)
        {
            auto* out = main.getWritePointer (c);
            const auto* dry = dryBuffer.getReadPointer (c);
            for (int i = 0; i < numSamples; ++i)
                out[i] -= dry[i] * d;
        }
        return;
    }

    for (int i = 0; i < numSamples; ++i)
    {
        const auto d = deltaGain.getNextValue();
        for (int c = 0; c < dryChannels; ++c)
        {
            auto* out = main.getWritePointer (c);
            out[i] -= dryBuffer.getSample (c, i) * d;
        }
    }
}

void TovanProcessor::applyDeclick (juce::AudioBuffer<float>& main, int dryChannels)
{
    const auto numSamples = main.getNumSamples();
    const auto channels = juce::jmin (2, dryChannels);
    if (numSamples <= 0)
        return;

    if (declickPending)
    {
        for (int c = 0; c < channels; ++c)
            declickOffset[c] = lastOutput[c] - main.getSample (c, 0);
        declickPosition = 0;
        declickPending = false;
    }

    if (declickPosition >= declickLength)
        return;

    // The step between the blocks fades out with a half cosine, over as many blocks as it takes.
    const auto end = juce::jmin (declickPosition + numSamples, declickLength);
    for (int c = 0; c < channels; ++c)
    {
        auto* out = main.getWritePointer (c);
        for (int j = declickPosition; j < end; ++j)
            out[j - declickPosition] +=
                declickOffset[c] * 0.5f *
                (1.0f + std::cos (juce::MathConstants<float>::pi * (float)j / (float)declickLength));
    }
    declickPosition = end;
}

void TovanProcessor::finishBlock (const juce::AudioBuffer<float>& main, int dryChannels, juce::int64 hostPosition)
{
    const auto numSamples = main.getNumSamples();

    if (numSamples > 0)
    {
        for (int c = 0; c < juce::jmin (2, dryChannels); ++c)
            lastOutput[c] = main.getSample (c, numSamples - 1);

        // 0 means that no block has run yet.
        const auto now = millisecondCounter();
        lastBlockMs = now == 0 ? 1 : now;
    }

    expectedHostPosition = hostPosition >= 0 ? hostPosition + numSamples : -1;
}

} // namespace tovan
