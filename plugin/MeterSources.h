#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>

namespace tovan
{

/** Per-channel level accumulators that the audio thread adds to and the GUI takes.

    Thread contract: one writer (the audio thread) adds blocks; readers on the message thread take
    each accumulator by exchanging it with 0, so every sample is counted by exactly one read. A
    reader treats a non-zero sampleCount or peak as new data (the writer raises the peak before it
    adds the count, so a read in between sees the peak alone) and mirrors channel 0 when
    numChannels < 2.
*/
struct LevelMeterSource
{
    std::atomic<float> peak[2] {};
    std::atomic<float> sumSquares[2] {};
    std::atomic<int> sampleCount[2] {};
    std::atomic<int> numChannels { 2 };

    /** What one block adds: the peak and sum of squares of the first numSamples samples of up to two
        channels, and the largest magnitude among those samples as its bit pattern (a NaN's lies above
        every other), so that the road can tell from the same pass whether they need sanitising. */
    struct BlockMeasure
    {
        float peak[2] {};
        float sumSquares[2] {};
        std::int32_t largestMagnitudeBits = 0;
        int channels = 0;
        int numSamples = 0;

        /** Whether every measured sample is a number of magnitude at most limit. */
        bool allWithin (float limit) const noexcept;
    };

    static BlockMeasure measure (const juce::AudioBuffer<float>& buffer, int numSamples) noexcept;

    /** Adds a measured block. Audio thread. */
    void add (const BlockMeasure& block) noexcept;

    /** Adds the first numSamples samples of up to two channels. Audio thread. */
    void addBlock (const juce::AudioBuffer<float>& buffer, int numSamples) noexcept
    {
        add (measure (buffer, numSamples));
    }
};

/** A single-producer single-consumer FIFO of the mono mix of a stream, for a spectrum view.

    The audio thread pushes only while a consumer holds `active`; samples that do not fit are
    dropped, so the producer never waits and never overwrites unread samples. It holds only numbers
    within kSampleLimit: a NaN or an infinity in the mix goes in as 0, a larger magnitude as the limit.
*/
struct AnalyzerFifo
{
    static constexpr int capacity = 32768;

    juce::AbstractFifo fifo { capacity };
    float samples[capacity] {};
    std::atomic<bool> active { false };
    std::atomic<double> sampleRate { 44100.0 };

    /** Pushes the mono mix of the first two channels of the whole buffer, limited. Audio thread. */
    void push (const juce::AudioBuffer<float>& buffer) noexcept;
};

} // namespace tovan
