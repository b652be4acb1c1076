#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace tovan
{

/** The dry-path delay: a power-of-two ring per channel whose delay can jump or crossfade.
    Audio thread, and prepareToPlay while no block runs. */
struct LookaheadDelay
{
    juce::AudioBuffer<float> ring;
    int size = 1;
    int writePos = 0;
    int delay = 0;
    int fromDelay = 0;
    int fadeRemaining = 0;
    int fadeLength = 0;
    int pendingDelay = -1;

    void prepare (int numChannels, int maxDelay);
    void jumpTo (int newDelay) noexcept;
};

} // namespace tovan
