#include "plugin/TovanProcessor.h"

namespace tovan
{

void TovanProcessor::setEffectLatency (int samples)
{
    if (samples == effectLatency)
    {
        // Preparing always leaves the host with the product's latency, even an unchanged one.
        if (preparing.load())
            reportLatencyToHost (samples);
        return;
    }

    effectLatency = samples;
    const auto delay = juce::jlimit (0, maxDryDelay, samples);

    // Moving a delay that somebody hears needs a crossfade; an unheard one may jump.
    if (preparing.load())
        dryDelay.jumpTo (delay);
    else if (dryPathAudible() || (latencyTracking && samples > samplesSinceLatencyChange))
        crossfadeDryDelayTo (delay);
    else
        dryDelay.jumpTo (delay);

    reportLatencyToHost (samples);
}

bool TovanProcessor::dryPathAudible() const
{
    return wetGain.isSmoothing() || wetGain.getTargetValue() < 1.0f || muteSamples > 0 || latencyFadeRemaining > 0 ||
           deltaGain.isSmoothing() || deltaGain.getTargetValue() > 0.0f || deltaListen.load();
}

void TovanProcessor::resetDryDelay()
{
    dryDelay.clear();
    dryDelay.jumpTo (juce::jmin (juce::jmax (effectLatency, 0), dryDelay.size - 1, maxDryDelay));
}

void TovanProcessor::crossfadeDryDelayTo (int samples) { dryDelay.crossfadeTo (samples, dryFadeLength); }

void TovanProcessor::followImpliedLatencyWhileBypassed (int impliedLatency)
{
    if (impliedLatency < 0)
        return;

    const auto delay = juce::jmin (impliedLatency, maxDryDelay);
    const auto settled = dryDelay.pendingDelay >= 0 ? delay == dryDelay.pendingDelay : delay == dryDelay.delay;
    if (!settled)
        crossfadeDryDelayTo (delay);

    // The bypassed output now lags by the implied latency, so the host must compensate that.
    reportLatencyToHost (impliedLatency);
}

void TovanProcessor::reportLatencyToHost (int samples)
{
    // Where JUCE's copy may be read, it is the one the host has: a host may have been told otherwise
    // since (a prepare then tells it again). The audio thread compares with what it asked for last.
    const auto owner = preparing.load() || ownsMessageThreadState();
    if (samples == (owner ? getLatencySamples() : latencyForHost.load()))
    {
        if (owner)
            latencyForHost.store (samples); // a hand-over still on its way is older than this
        return;
    }

    // A latency that the product reports only for the moment, while its parameters already imply
    // another one, would make the host shift the track twice.
    if (!preparing.load())
    {
        const auto implied = latencyForCurrentParameters();
        if (implied >= 0 && implied != samples)
            return;
    }

    publishLatency (samples);
}

// JUCE keeps the host's latency in a plain int, which its wrappers read on the message thread: only
// the message thread writes it, or a prepare, while no block runs. The audio thread leaves the new
// latency for the message thread, which it wakes once per change (the post takes JUCE's message queue
// lock for a moment, as JUCE's wrappers took it on every latency change the audio thread made).
void TovanProcessor::publishLatency (int samples)
{
    latencyForHost.store (samples);
    if (preparing.load() || ownsMessageThreadState())
        setLatencySamples (samples);
    else
        triggerAsyncUpdate();
}

void TovanProcessor::publishPendingLatency()
{
    if (const auto samples = latencyForHost.load(); samples != getLatencySamples())
        setLatencySamples (samples);
}

} // namespace tovan
