#pragma once

#include "plugin/AudioMemoryBuffer.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace tovan
{

/** The dry-path delay: a power-of-two ring per channel whose delay either jumps (when nobody can hear
    the dry copy) or moves with a raised-cosine crossfade, with one further change queued behind a
    running crossfade.

    Audio thread, and prepareToPlay while no block runs. Only `prepare` allocates: the ring lies in
    audio memory (plugin/AudioMemory.h), since it is written on every block, page after page.
*/
struct LookaheadDelay
{
    AudioMemoryBuffer ring;
    int size = 1;
    int writePos = 0;
    /** The current delay; during a crossfade, the delay being faded in. */
    int delay = 0;
    /** The delay being faded out by the running crossfade. */
    int fromDelay = 0;
    int fadeRemaining = 0;
    int fadeLength = 0;
    /** The delay queued behind the running crossfade, -1 for none. */
    int pendingDelay = -1;
    bool ringClear = false;

    /** Sizes the ring to the smallest power of two above maxDelay and clears it. */
    void prepare (int numChannels, int maxDelay);

    /** Clears the ring (unless it is known to be clear) and restarts writing at 0. */
    void clear() noexcept;

    /** Moves to newDelay at once, dropping any crossfade and queued change. */
    void jumpTo (int newDelay) noexcept;

    /** Crossfades to newDelay over fadeSamples; during a running crossfade the change is queued, and a
        request for the delay being faded in cancels the queued one. */
    void crossfadeTo (int newDelay, int fadeSamples) noexcept;

    bool isFading() const noexcept { return fadeRemaining > 0; }

    /** Writes numSamples of the first numChannels channels of input into the ring and reads the
        delayed samples into the same channels of output. The write comes before the read, so a delay
        of 0 passes the input through. input and output must not share channels. */
    void process (const juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& output, int numChannels,
                  int numSamples) noexcept;

private:
    void processSteady (const juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& output, int numChannels,
                        int start, int count) noexcept;
    void processFading (const juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& output, int numChannels,
                        int start, int count) noexcept;
    void advanceFade() noexcept;
    /** Copies count samples into the ring from position on, wrapping at its end. */
    void copyIntoRing (float* line, int position, const float* source, int count) const noexcept;
    /** Copies count samples out of the ring from position on, wrapping at its end. */
    void copyOutOfRing (const float* line, int position, float* destination, int count) const noexcept;
};

} // namespace tovan
