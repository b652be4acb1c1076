// The spectrum analyzer's cost per display frame for a view 800 px wide (400 points) at 48 kHz and
// 60 frames per second, so 800 new samples per trace and frame: one transform per trace per frame.
// "spectrum/advanceTwoTraces" feeds and advances the two engines of a pre and post view;
// "spectrum/mapTwoTraces" is the same without transforms (frames between hops); "spectrum/viewFrame"
// is a whole frame of the view, reading both FIFOs, with the audio side's two pushes counted in.
// One iteration is one frame; the budget is 0.3 ms for two traces. "spectrum/fifoPush" is the audio
// thread's side alone: one stereo block of 512 samples mixed, limited and written into a FIFO.
// Run: taskset -c 3 build/bench/tovan_bench --benchmark_filter=spectrum/

#include "gui/meters/AnalyzerSettings.h"
#include "gui/meters/SpectrumAnalyzer.h"

#include <benchmark/benchmark.h>

#include <array>
#include <memory>

namespace
{
using tovan::SpectrumEngine;

constexpr float kSpectrumRate = 48000.0f;
constexpr int kViewWidth = 800;
constexpr int kPoints = kViewWidth / 2;
constexpr int kSamplesPerFrame = 800;
constexpr float kFrameSeconds = 1.0f / 60.0f;
constexpr int kNoiseFrames = 64;

std::vector<float> spectrumNoise()
{
    std::vector<float> noise (kSamplesPerFrame * kNoiseFrames);
    juce::Random random (5);
    for (auto& x : noise)
        x = random.nextFloat() * 0.5f - 0.25f;
    return noise;
}

void advanceTwoTraces (benchmark::State& state, int samplesPerFrame)
{
    const auto noise = spectrumNoise();
    std::array<std::unique_ptr<SpectrumEngine>, 2> traces { std::make_unique<SpectrumEngine>(),
                                                            std::make_unique<SpectrumEngine>() };
    const auto feel = tovan::AnalyzerSettings::feel();
    for (auto& engine : traces)
    {
        engine->setPoints (kPoints, 20.0f, 20000.0f);
        engine->push (noise.data(), SpectrumEngine::fftSize);
        engine->advance (kFrameSeconds, kSpectrumRate, feel);
    }

    int frame = 0;
    for (auto _ : state)
    {
        const auto* block = noise.data() + (frame++ % kNoiseFrames) * kSamplesPerFrame;
        for (auto& engine : traces)
        {
            engine->push (block, samplesPerFrame);
            benchmark::DoNotOptimize (engine->advance (kFrameSeconds, kSpectrumRate, feel));
        }
    }
}

void advanceWithTransforms (benchmark::State& state) { advanceTwoTraces (state, kSamplesPerFrame); }
// 100 samples a frame keep the engines flowing but below the hop, so only the mapping runs.
void advanceWithoutTransforms (benchmark::State& state) { advanceTwoTraces (state, 100); }

/** A view driven frame by frame, as the display clock would. */
struct BenchView : tovan::SpectrumAnalyzer
{
    using tovan::SpectrumAnalyzer::runFrame;
    using tovan::SpectrumAnalyzer::SpectrumAnalyzer;
};

void viewFrame (benchmark::State& state)
{
    tovan::AnalyzerSettings::reset();
    const auto noise = spectrumNoise();
    auto pre = std::make_unique<tovan::AnalyzerFifo>();
    auto post = std::make_unique<tovan::AnalyzerFifo>();
    BenchView view (pre.get(), post.get());
    view.setSize (kViewWidth, 300);
    juce::AudioBuffer<float> block (2, kSamplesPerFrame);

    int frame = 0;
    for (auto _ : state)
    {
        for (int c = 0; c < 2; ++c)
            block.copyFrom (c, 0, noise.data() + (frame % kNoiseFrames) * kSamplesPerFrame, kSamplesPerFrame);
        pre->push (block);
        post->push (block);
        ++frame;
        view.runFrame (kFrameSeconds);
    }
}

void fifoPush (benchmark::State& state)
{
    constexpr int blockSize = 512;
    const auto noise = spectrumNoise();
    auto fifo = std::make_unique<tovan::AnalyzerFifo>();
    fifo->active = true;
    juce::AudioBuffer<float> block (2, blockSize);
    for (int c = 0; c < 2; ++c)
        block.copyFrom (c, 0, noise.data() + c * blockSize, blockSize);

    for (auto _ : state)
    {
        fifo->push (block);
        fifo->fifo.finishedRead (fifo->fifo.getNumReady());
        benchmark::ClobberMemory();
    }
}
} // namespace

BENCHMARK (advanceWithTransforms)->Name ("spectrum/advanceTwoTraces")->Unit (benchmark::kMicrosecond);
BENCHMARK (advanceWithoutTransforms)->Name ("spectrum/mapTwoTraces")->Unit (benchmark::kMicrosecond);
BENCHMARK (viewFrame)->Name ("spectrum/viewFrame")->Unit (benchmark::kMicrosecond);
BENCHMARK (fifoPush)->Name ("spectrum/fifoPush")->Unit (benchmark::kNanosecond);
