#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <thread>

namespace tovan::test
{

/** A host's audio thread in a test: the processor is prepared here (48 kHz, stereo), then a thread
    of its own calls processBlock on blocks of noise, one block about every millisecond so that the
    message thread gets its turns, until this stops or goes (which releases the processor). Before
    each block it runs `beforeBlock` with the block's number, as a host plays back automation there.

    Threads: construct, stop and destroy on the message thread; the counters may be read anywhere. */
class AudioThread
{
public:
    explicit AudioThread (juce::AudioProcessor& processor, int blockSize = 256,
                          std::function<void (int block)> beforeBlock = {});
    ~AudioThread();
    AudioThread (const AudioThread&) = delete;
    AudioThread& operator= (const AudioThread&) = delete;

    void stop();

    int blocks() const noexcept { return processed.load(); }
    /** Whether every output sample so far was finite. */
    bool outputWasFinite() const noexcept { return finite.load(); }
    /** Waits (running the message loop) until at least count more blocks than now have been processed. */
    void waitForBlocks (int count) const;

private:
    void run();

    juce::AudioProcessor& processor;
    const int blockSize;
    const std::function<void (int)> beforeBlock;
    std::atomic<bool> keepRunning { true };
    std::atomic<int> processed { 0 };
    std::atomic<bool> finite { true };
    std::thread thread;
};

} // namespace tovan::test
