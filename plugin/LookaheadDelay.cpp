#include "plugin/LookaheadDelay.h"

namespace tovan
{

void LookaheadDelay::prepare (int numChannels, int maxDelay)
{
    size = (int)juce::nextPowerOfTwo (maxDelay + 1);

    if (ring.getNumSamples() != size || ring.getNumChannels() != numChannels)
        ring.setSize (numChannels, size);

    ring.clear();
    writePos = 0;
    fadeRemaining = fadeLength = 0;
    pendingDelay = -1;
}

void LookaheadDelay::jumpTo (int newDelay) noexcept
{
    delay = juce::jmin (newDelay, size - 1);
    fadeRemaining = fadeLength = 0;
    pendingDelay = -1;
}

} // namespace tovan
