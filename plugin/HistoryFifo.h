#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace tovan
{

/** The levels of a dynamics processor over time, on their way from the audio thread to a history
    display: one frame per 1/120 s of audio (the display's time labels assume that rate).

    Capacity: 4096 slots, so up to 4095 frames wait: two display frames' worth of the reader's
    per-frame limit (2048), or 34 s of history. A display that stalls for that long loses nothing;
    beyond it the writer drops the frames that do not fit. It never waits and never overwrites
    unread frames.

    Threads: single producer (the audio thread, push), single consumer (the message thread, through
    `fifo`'s read calls on `frames`). The storage is allocated once, at construction. */
struct HistoryFifo
{
    struct Frame
    {
        float inputDb = -120.0f;
        float outputDb = -120.0f;
        /** Gain change in dB: negative values are reduction. */
        float gainDb = 0.0f;
        float detectorDb = -120.0f;
    };

    static constexpr int capacity = 4096;

    juce::AbstractFifo fifo { capacity };
    std::vector<Frame> frames = std::vector<Frame> ((size_t)capacity);

    /** Audio thread: appends one frame; false when the FIFO is full and the frame was dropped. */
    bool push (const Frame& frame) noexcept
    {
        int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
        fifo.prepareToWrite (1, start1, size1, start2, size2);
        if (size1 + size2 == 0)
            return false;
        frames[(size_t)(size1 > 0 ? start1 : start2)] = frame;
        fifo.finishedWrite (1);
        return true;
    }
};

} // namespace tovan
