#include "plugin/TovanProcessor.h"

namespace tovan
{

void TovanProcessor::setEffectLatency (int samples)
{
    effectLatency = samples;
    if (preparing.load())
    {
        dryDelay.jumpTo (juce::jlimit (0, 65536, samples));
        setLatencySamples (samples);
    }
}

bool TovanProcessor::dryPathAudible() const { return true; }

void TovanProcessor::resetDryDelay() {}

} // namespace tovan
