#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

namespace tovan
{

/** Matches the loudness of the processed signal to the dry signal. Audio thread; `gainDb` is the
    readout for the editor. */
struct LoudnessMatch
{
    double gain = 1.0;
    std::atomic<float> gainDb { 0.0f };

    void prepare (double sampleRate) noexcept;
};

} // namespace tovan
