/*
 * Plays the host for a processor: the constructor prepares it, run() loops on a second thread, and
 * stop() ends the loop before releasing the processor. The two threads share only the atomic flags
 * and block count, besides the processor itself.
 */
#include "support/AudioThread.h"

#include "support/StateTestProduct.h"

#include <chrono>
#include <cmath>

namespace tovan::test
{

AudioThread::AudioThread (juce::AudioProcessor& processorToRun, int samplesPerBlock,
                          std::function<void (int)> runBeforeBlock)
    : processor (processorToRun)
    , blockSize (samplesPerBlock)
    , beforeBlock (std::move (runBeforeBlock))
{
    processor.setPlayConfigDetails (2, 2, 48000.0, blockSize);
    processor.prepareToPlay (48000.0, blockSize);
    // Started last, so that run() finds the processor prepared.
    thread = std::thread ([this] { run(); });
}

AudioThread::~AudioThread() { stop(); }

void AudioThread::stop()
{
    // Makes a second stop harmless, as when the destructor follows an explicit one.
    if (!thread.joinable())
        return;
    keepRunning = false;
    thread.join();
    processor.releaseResources();
}

void AudioThread::waitForBlocks (int count) const
{
    const auto target = blocks() + count;
    // Generous for a sanitizer build on a busy machine; the wait ends as soon as the blocks are in.
    for (int waited = 0; waited < 60000 && blocks() < target && thread.joinable(); waited += 2)
        pumpMessages (2);
}

void AudioThread::run()
{
    // processBlock uses one buffer for input and output, so it needs the larger channel count.
    const auto channels = juce::jmax (2, processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels());
    juce::AudioBuffer<float> buffer (channels, blockSize);
    juce::MidiBuffer midi;
    juce::Random noise (0x7e57);

    for (int block = 0; keepRunning.load(); ++block)
    {
        if (beforeBlock)
            beforeBlock (block);

        // Refilled each time because the last block's output overwrote it; samples lie within
        // ±0.25.
        for (int channel = 0; channel < channels; ++channel)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (channel, i, 0.25f * (2.0f * noise.nextFloat() - 1.0f));

        processor.processBlock (buffer, midi);

        for (int channel = 0; channel < channels; ++channel)
            for (int i = 0; i < blockSize; ++i)
                if (!std::isfinite (buffer.getSample (channel, i)))
                    finite = false;

        ++processed;
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
}

} // namespace tovan::test
