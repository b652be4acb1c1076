/*
 * Delays audio by whole samples through a ring per channel, and moves to another delay by blending
 * two read positions. `process` cuts a block into steady runs, copied in bulk, and fading runs,
 * worked sample by sample; both write at `writePos` and move it on. `prepare` has to come first,
 * because positions wrap with the mask size - 1, which needs a power of two.
 */
#include "plugin/LookaheadDelay.h"

#include <algorithm>
#include <cmath>

namespace tovan
{

void LookaheadDelay::prepare (int numChannels, int maxDelay)
{
    // The + 1 makes room for the sample just written: a maxDelay of 480 gives 481 and so 512
    // slots, and 0 gives one slot.
    const auto newSize = (int)juce::nextPowerOfTwo (juce::jmax (0, maxDelay) + 1);

    if (newSize != size || ring.getNumSamples() != newSize || ring.getNumChannels() != numChannels)
    {
        ring.setSize (numChannels, newSize);
        ringClear = false;
    }

    size = newSize;
    clear();
    fadeRemaining = fadeLength = 0;
    pendingDelay = -1;
}

void LookaheadDelay::clear() noexcept
{
    // `ringClear` holds until `process` next writes samples, so repeated clears skip the memory
    // writes.
    if (!ringClear)
        ring.clear();

    ringClear = true;
    writePos = 0;
}

void LookaheadDelay::jumpTo (int newDelay) noexcept
{
    // Only the upper end is limited, so newDelay must not be negative; -1 also marks an empty
    // queue.
    delay = juce::jmin (newDelay, size - 1);
    fadeRemaining = fadeLength = 0;
    pendingDelay = -1;
}

void LookaheadDelay::crossfadeTo (int newDelay, int fadeSamples) noexcept
{
    newDelay = juce::jmin (newDelay, size - 1);

    if (isFading())
    {
        // The latest request replaces the queued one, and its fadeSamples goes unused. While 0
        // fades to 100, a request for 200 is queued, one for 300 replaces it and one for 100
        // empties the queue.
        pendingDelay = newDelay == delay ? -1 : newDelay;
        return;
    }

    if (newDelay == delay)
        return;

    if (fadeSamples > 0)
    {
        fromDelay = delay;
        delay = newDelay;
        fadeRemaining = fadeLength = fadeSamples;
    }
    else
    {
        delay = size > 0 ? newDelay : 0;
        pendingDelay = -1;
    }
}

void LookaheadDelay::process (const juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& output, int numChannels,
                              int numSamples) noexcept
{
    numChannels = juce::jmin (numChannels, ring.getNumChannels(), input.getNumChannels(), output.getNumChannels());
    if (numChannels > 0 && numSamples > 0)
        ringClear = false;

    // A queued change starts the moment the running fade ends, so the block is cut into runs of
    // fading and steady samples.
    int done = 0;
    while (done < numSamples)
    {
        if (isFading())
        {
            // With 100 fade samples left in a block of 256, this run takes 100; the remaining 156
            // go to a queued fade or to the steady path.
            const auto count = juce::jmin (numSamples - done, fadeRemaining);
            processFading (input, output, numChannels, done, count);
            done += count;
        }
        else
        {
            processSteady (input, output, numChannels, done, numSamples - done);
            done = numSamples;
        }
    }
}

void LookaheadDelay::processSteady (const juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& output,
                                    int numChannels, int start, int count) noexcept
{
    // Each sample is written before the delayed one is read. A run no longer than size - delay never
    // reads a slot that the same run writes over, so the run can be written whole and then read whole.
    const auto longestRun = juce::jmax (1, size - delay);

    for (int done = 0; done < count;)
    {
        const auto run = juce::jmin (count - done, longestRun);
        // The mask also wraps a negative difference: size 512, writePos 10 and delay 480 give
        // -470, which becomes slot 42.
        const auto readPos = (writePos - delay) & (size - 1);

        for (int c = 0; c < numChannels; ++c)
        {
            auto* line = ring.getWritePointer (c);
            copyIntoRing (line, writePos, input.getReadPointer (c, start + done), run);
            copyOutOfRing (line, readPos, output.getWritePointer (c, start + done), run);
        }

        writePos = (writePos + run) & (size - 1);
        done += run;
    }
}

void LookaheadDelay::copyIntoRing (float* line, int position, const float* source, int count) const noexcept
{
    const auto first = juce::jmin (count, size - position);
    std::copy (source, source + first, line + position);
    std::copy (source + first, source + count, line);
}

void LookaheadDelay::copyOutOfRing (const float* line, int position, float* destination, int count) const noexcept
{
    const auto first = juce::jmin (count, size - position);
    std::copy (line + position, line + position + first, destination);
    std::copy (line, line + (count - first), destination + first);
}

void LookaheadDelay::processFading (const juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& output,
                                    int numChannels, int start, int count) noexcept
{
    const auto mask = size - 1;

    // With a fadeLength of 4, g runs through 0, 0.15, 0.5 and 0.85, and the sample after that uses
    // the new delay alone.
    for (int i = 0; i < count; ++i)
    {
        // Starts at 0 (all old delay) and reaches almost 1 on the last faded sample.
        const auto g =
            0.5f - 0.5f * std::cos (juce::MathConstants<float>::pi * (1.0f - (float)fadeRemaining / (float)fadeLength));

        for (int c = 0; c < numChannels; ++c)
        {
            auto* line = ring.getWritePointer (c);
            line[writePos] = input.getSample (c, start + i);
            const auto newer = line[(writePos - delay) & mask];
            const auto older = line[(writePos - fromDelay) & mask];
            output.setSample (c, start + i, older + (newer - older) * g);
        }

        advanceFade();
        writePos = (writePos + 1) & mask;
    }
}

void LookaheadDelay::advanceFade() noexcept
{
    if (--fadeRemaining == 0 && pendingDelay >= 0)
    {
        // The next fade starts at g = 0, wholly on the delay just reached, so the two join without
        // a step. It reuses the finished fade's length.
        fromDelay = delay;
        delay = pendingDelay;
        pendingDelay = -1;
        fadeRemaining = fadeLength;
    }
}

} // namespace tovan
