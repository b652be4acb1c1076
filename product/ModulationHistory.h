#pragma once

#include "product/ModeFormulas.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>

namespace vorlan
{

/** The stream by which the engine shows the screen what each voice did, 240 frames a second.

    Threads: single producer (the audio thread calls push), single consumer (the message thread calls
    pull). juce::AbstractFifo publishes the positions atomically; a frame is copied in before its write
    is committed and copied out before its read is released, so the frames need no lock. The writer
    never waits: a full FIFO (4095 unread frames) drops the new frame. */
class ModulationHistory
{
public:
    /** One frame; the defaults make an empty frame. */
    struct Frame
    {
        static constexpr int mostChannels = 2;
        static constexpr int mostVoices = formulas::maxVoices;

        /** By channel then voice, what the mode's signal path shows (see Path in Modes.h): a voice's
            tap in ms, the swept all-pass frequency in Hz (voice 0), or the through-zero sweep plus the
            centre tap in ms (voice 0). */
        float value[mostChannels][mostVoices] {};
        int mode = -1;
        int voices = 0;
        int channels = 0;
    };

    static constexpr int capacity = 4096;

    /** Audio thread: writes one frame, or drops it when the FIFO is full. Returns whether it was kept. */
    bool push (const Frame& frame) noexcept
    {
        int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
        fifo.prepareToWrite (1, start1, size1, start2, size2);
        const auto written = size1 + size2;
        if (size1 > 0)
            frames[(size_t)start1] = frame;
        else if (size2 > 0)
            frames[(size_t)start2] = frame;
        fifo.finishedWrite (written);
        return written > 0;
    }

    /** Message thread: hands every readable frame, oldest first, to take (a callable taking a const
        Frame&), frees them and returns how many there were.

        One reader at a time: a second reader that arrives while a pull runs (a second screen on the
        same processor, or a pull from inside take) gets nothing, rather than releasing the same frames
        a second time, which would move the read position past the write position. */
    template <typename Callable>
    int pull (Callable&& take)
    {
        if (reading.exchange (true, std::memory_order_acquire))
            return 0;
        const ReadingGuard guard { reading };

        int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
        fifo.prepareToRead (capacity, start1, size1, start2, size2);
        for (int i = 0; i < size1; ++i)
            take (frames[(size_t)(start1 + i)]);
        for (int i = 0; i < size2; ++i)
            take (frames[(size_t)(start2 + i)]);
        fifo.finishedRead (size1 + size2);
        return size1 + size2;
    }

    juce::AbstractFifo fifo { capacity };
    std::array<Frame, capacity> frames {};

private:
    struct ReadingGuard
    {
        std::atomic<bool>& flag;
        ~ReadingGuard() { flag.store (false, std::memory_order_release); }
    };

    std::atomic<bool> reading { false };
};

static_assert (sizeof (ModulationHistory::Frame) == 44, "the frame is a 44-byte plain record");

} // namespace vorlan
