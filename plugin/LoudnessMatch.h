#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

namespace tovan
{

/** Makes the processed signal as loud as the dry one: both are K-weighted (ITU-R BS.1770), their
    mean squares compared over the last up to 30 blocks of 100 ms, and the processed signal's gain
    glides (1.5 s time constant) to the difference, within +-24 dB.

    Audio thread only, except `gainDb`, which the editor reads on the message thread.
*/
struct LoudnessMatch
{
    /** The BS.1770 shelf and high-pass stages for up to two channels, transposed direct form II. */
    struct KWeighting
    {
        double shelfB0 = 1.0, shelfB1 = 0.0, shelfB2 = 0.0, shelfA1 = 0.0, shelfA2 = 0.0;
        double highB0 = 1.0, highB1 = 0.0, highB2 = 0.0, highA1 = 0.0, highA2 = 0.0;
        double shelfState[2][2] {};
        double highState[2][2] {};

        /** Sets the coefficients for a sample rate and clears the states. */
        void setSampleRate (double sampleRate) noexcept;
        void clearStates() noexcept;
        double process (int channel, double x) noexcept;
    };

    static constexpr int ringLength = 30;
    static constexpr int minimumBlocks = 5;
    static constexpr double maxCorrectionDb = 24.0;
    /** The absolute gate of BS.1770 (-70 LUFS) as a mean square. */
    static constexpr double gateMeanSquare = 1.1724653045822981e-7;

    KWeighting dryWeighting, wetWeighting;
    int blockLength = 4800;
    int blockCounter = 0;
    double blockSums[2] {};
    double dryRing[ringLength] {};
    double wetRing[ringLength] {};
    int ringIndex = 0;
    int ringFilled = 0;
    bool wasEnabled = false;
    double gain = 1.0;
    double target = 1.0;
    double coefficient = 1e-5;
    std::atomic<float> gainDb { 0.0f };

    /** Computes the coefficients for the sample rate and starts from unity gain with empty windows. */
    void prepare (double sampleRate) noexcept;

    /** Measures both signals, updates the gain and applies it to the first two wet channels in place.
        When not enabled, glides back to unity and measures nothing. */
    void process (const juce::AudioBuffer<float>& dry, juce::AudioBuffer<float>& wet, int numChannels, int numSamples,
                  bool enabled) noexcept;

private:
    void clearMeasurement() noexcept;
    void finishBlock() noexcept;
    void processEnabled (const juce::AudioBuffer<float>& dry, juce::AudioBuffer<float>& wet, int channels,
                         int numSamples) noexcept;
    void processDisabled (juce::AudioBuffer<float>& wet, int channels, int numSamples) noexcept;
};

} // namespace tovan
