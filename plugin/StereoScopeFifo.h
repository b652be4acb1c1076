#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace tovan
{

/** Left and right sample pairs on their way from the audio thread to a vectorscope.

    Capacity: 32768 pairs, two display frames' worth of the reader's per-frame limit (16384), or
    about 0.68 s at 48 kHz and 0.17 s at 192 kHz: a display that stalls for that long loses nothing.
    Beyond it the writer drops the pairs that do not fit; it never waits and never overwrites
    unread pairs.

    Threads: single producer (the audio thread, push), single consumer (the message thread, through
    `fifo`'s read calls on `pairs`). The storage is allocated once, at construction. */
struct StereoScopeFifo
{
    struct Pair
    {
        float left = 0.0f;
        float right = 0.0f;
    };

    static constexpr int capacity = 32768;

    juce::AbstractFifo fifo { capacity };
    std::vector<Pair> pairs = std::vector<Pair> ((size_t)capacity);

    /** Audio thread: appends up to numSamples pairs (right may be null for a mono stream, which
        then stands on both sides); returns how many fitted. */
    int push (const float* left, const float* right, int numSamples) noexcept
    {
        int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
        fifo.prepareToWrite (numSamples, start1, size1, start2, size2);
        copy (left, right, 0, start1, size1);
        copy (left, right, size1, start2, size2);
        fifo.finishedWrite (size1 + size2);
        return size1 + size2;
    }

private:
    void copy (const float* left, const float* right, int from, int start, int count) noexcept
    {
        for (int i = 0; i < count; ++i)
        {
            const auto l = left[from + i];
            pairs[(size_t)(start + i)] = { l, right != nullptr ? right[from + i] : l };
        }
    }
};

} // namespace tovan
