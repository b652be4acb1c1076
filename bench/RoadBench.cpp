// The framework's per-block road alone: the processor base around an effect that leaves the signal
// as it is, 48 kHz stereo, block 512, over the same noise as the mode benchmarks. "deltaFlipping"
// switches delta listening every block, so that its gain ramps all the time. "road/copyOnly"
// is the cost of refilling the block from the noise, which every other run here includes too.
// Run: build/bench/tovan_bench --benchmark_filter=road/

#include "plugin/TovanProcessor.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
constexpr double kRoadRate = 48000.0;
constexpr int kRoadBlock = 512;
constexpr int kRoadBlocksPerIteration = 16;

/** The smallest product: no parameters of its own, an effect that changes nothing, a fixed latency. */
class IdentityProduct : public tovan::TovanProcessor
{
public:
    explicit IdentityProduct (int fixedLatency)
        : TovanProcessor ({}, "Identity", {}, { false, false })
        , latency (fixedLatency)
    {
    }

    void prepareEffect (double, int) override { setEffectLatency (latency); }
    void processEffect (juce::AudioBuffer<float>&, const juce::AudioBuffer<float>*) override
    {
        setEffectLatency (latency);
    }
    int latencyForCurrentParameters() const override { return latency; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }

private:
    const int latency;
};

juce::AudioBuffer<float> roadNoise()
{
    juce::AudioBuffer<float> noise (2, kRoadBlock * kRoadBlocksPerIteration);
    juce::Random random (7);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < noise.getNumSamples(); ++i)
            noise.setSample (c, i, random.nextFloat() * 0.5f - 0.25f);
    return noise;
}

void countRoadFrames (benchmark::State& state)
{
    state.counters["frame"] =
        benchmark::Counter ((double)kRoadBlock * kRoadBlocksPerIteration,
                            benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

enum class RoadCase
{
    steady,
    delta,
    deltaFlipping,
    bypassed
};

void road (benchmark::State& state, RoadCase roadCase, int latency)
{
    auto processor = std::make_unique<IdentityProduct> (latency);
    processor->prepareToPlay (kRoadRate, kRoadBlock);
    processor->deltaListen.store (roadCase == RoadCase::delta);
    if (roadCase == RoadCase::bypassed)
        processor->bypassParameter->setValueNotifyingHost (1.0f);

    const auto noise = roadNoise();
    juce::AudioBuffer<float> block (2, kRoadBlock);
    juce::MidiBuffer midi;

    // Past every ramp the road starts with, so that the runs measure the steady state.
    for (int b = 0; b < 64; ++b)
    {
        for (int c = 0; c < 2; ++c)
            block.copyFrom (c, 0, noise, c, (b % kRoadBlocksPerIteration) * kRoadBlock, kRoadBlock);
        processor->processBlock (block, midi);
    }

    for (auto _ : state)
        for (int b = 0; b < kRoadBlocksPerIteration; ++b)
        {
            for (int c = 0; c < 2; ++c)
                block.copyFrom (c, 0, noise, c, b * kRoadBlock, kRoadBlock);
            if (roadCase == RoadCase::deltaFlipping)
                processor->deltaListen.store ((b & 1) != 0);
            processor->processBlock (block, midi);
            benchmark::DoNotOptimize (block.getReadPointer (0));
        }

    countRoadFrames (state);
}

void copyOnly (benchmark::State& state)
{
    const auto noise = roadNoise();
    juce::AudioBuffer<float> block (2, kRoadBlock);

    for (auto _ : state)
        for (int b = 0; b < kRoadBlocksPerIteration; ++b)
        {
            for (int c = 0; c < 2; ++c)
                block.copyFrom (c, 0, noise, c, b * kRoadBlock, kRoadBlock);
            benchmark::DoNotOptimize (block.getReadPointer (0));
            benchmark::ClobberMemory();
        }

    countRoadFrames (state);
}

void roadSteady (benchmark::State& state) { road (state, RoadCase::steady, 0); }
void roadSteadyLatency (benchmark::State& state) { road (state, RoadCase::steady, 384); }
void roadDelta (benchmark::State& state) { road (state, RoadCase::delta, 384); }
void roadDeltaFlipping (benchmark::State& state) { road (state, RoadCase::deltaFlipping, 384); }
void roadBypassed (benchmark::State& state) { road (state, RoadCase::bypassed, 384); }
} // namespace

BENCHMARK (copyOnly)->Name ("road/copyOnly")->Unit (benchmark::kMicrosecond);
BENCHMARK (roadSteady)->Name ("road/steady")->Unit (benchmark::kMicrosecond);
BENCHMARK (roadSteadyLatency)->Name ("road/steadyLatency384")->Unit (benchmark::kMicrosecond);
BENCHMARK (roadDelta)->Name ("road/delta")->Unit (benchmark::kMicrosecond);
BENCHMARK (roadDeltaFlipping)->Name ("road/deltaFlipping")->Unit (benchmark::kMicrosecond);
BENCHMARK (roadBypassed)->Name ("road/bypassed")->Unit (benchmark::kMicrosecond);
