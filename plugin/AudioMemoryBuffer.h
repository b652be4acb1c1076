#pragma once

#include "plugin/AudioMemory.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace tovan
{

/** An audio buffer whose samples lie in audio memory (plugin/AudioMemory.h), for the buffers the audio
    thread writes on every block: used as any juce::AudioBuffer<float>, sized with its own setSize.

    setSize allocates, unless the samples fit in what the buffer holds already: at prepare time, or on
    the audio thread only where a host breaks its word (a block longer than it announced). */
class AudioMemoryBuffer : public juce::AudioBuffer<float>
{
public:
    AudioMemoryBuffer() = default;
    AudioMemoryBuffer (const AudioMemoryBuffer&) = delete;
    AudioMemoryBuffer& operator= (const AudioMemoryBuffer&) = delete;

    /** Gives the buffer this many channels of this many samples: zeros where new memory was needed,
        otherwise whatever the memory holds (as juce::AudioBuffer::setSize without keeping the content). */
    void setSize (int channelCount, int sampleCount);

private:
    AudioVector<float> storage;
};

} // namespace tovan
