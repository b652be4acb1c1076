#pragma once

#include "plugin/TovanProcessor.h"

#include <atomic>
#include <vector>

namespace tovan::test
{

/** A product with the simplest effect that shows the road at work: the input delayed by a settable
    latency and scaled by effectGain. It reports its latency like a real product (in prepareEffect
    and every processEffect), clears its delay on a fresh start, lets tests choose the latency its
    parameters imply and records which hooks the road called. The road's members are visible here.
*/
class TestProduct : public TovanProcessor
{
public:
    explicit TestProduct (Options options = { false, true });

    // Set by tests between blocks.
    std::atomic<int> latency { 0 };
    std::atomic<int> impliedLatency { -1 };
    float effectGain = 1.0f;
    /** When true, fillPhaseMatchedDry supplies phaseDryValue on every channel. */
    bool supplyPhaseDry = false;
    float phaseDryValue = 0.0f;

    // What the road did.
    int prepareCalls = 0, processCalls = 0, bypassedCalls = 0, resetCalls = 0;
    int freshStartsSeen = 0, continuousResumesSeen = 0;
    bool lastFreshStart = false, lastResumeContinuous = false;
    int lastSidechainChannels = 0;
    float lastSidechainFirst[2] {};
    float largestInputSeen = 0.0f;

    void prepareEffect (double sampleRate, int maximumBlockSize) override;
    void processEffect (juce::AudioBuffer<float>& main, const juce::AudioBuffer<float>* sidechain) override;
    void resetEffect() override;
    bool fillPhaseMatchedDry (juce::AudioBuffer<float>& out, int numChannels, int numSamples) override;
    void processBypassed (juce::AudioBuffer<float>& main) override;
    int latencyForCurrentParameters() const override { return impliedLatency.load(); }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }

    /** Sets "bypass" the way host automation does: on the parameter, without listener calls. */
    void setBypass (bool on);

    using TovanProcessor::declickLength;
    using TovanProcessor::deltaGain;
    using TovanProcessor::dryBuffer;
    using TovanProcessor::dryDelay;
    using TovanProcessor::dryFadeLength;
    using TovanProcessor::effectLatency;
    using TovanProcessor::freshStart;
    using TovanProcessor::latencyFadeLength;
    using TovanProcessor::latencyFadeRemaining;
    using TovanProcessor::latencyTracking;
    using TovanProcessor::loudnessMatch;
    using TovanProcessor::muteSamples;
    using TovanProcessor::postFadeMute;
    using TovanProcessor::snapNextBlock;
    using TovanProcessor::wetGain;

private:
    static constexpr int ringSize = 131072;
    std::vector<float> ring[2];
    int writePos = 0;

    void clearRing();
};

/** A host play head whose position the test moves; the transport plays unless told otherwise. */
struct FakePlayHead : juce::AudioPlayHead
{
    juce::int64 position = 0;
    bool playing = true;

    juce::Optional<PositionInfo> getPosition() const override;
};

/** Streams a long stereo input through a processor in blocks and collects the output, sample positions
    lining up with the input. With a play head attached, its position follows the stream. */
class Stream
{
public:
    Stream (juce::AudioProcessor& processor, const std::vector<float>& left, const std::vector<float>& right);
    Stream (juce::AudioProcessor& target, const std::vector<float>& signal)
        : Stream (target, signal, signal)
    {
    }

    /** Processes the next numSamples input samples in blocks of blockSize. */
    void run (int numSamples, int blockSize);

    int position() const noexcept { return consumed; }

    /** When set, the play head's position is hostOffset plus the stream position at every block. */
    FakePlayHead* playHead = nullptr;
    juce::int64 hostOffset = 0;

    std::vector<float> in[2], out[2];

private:
    juce::AudioProcessor& processor;
    int consumed = 0;
};

} // namespace tovan::test
