#pragma once

#include "product/VorlanProcessor.h"
#include "support/Signals.h"

#include <functional>
#include <memory>
#include <vector>

namespace vorlan
{

/** Read access to the engine's inner state for the tests. */
struct EngineInspector
{
    static int processedMode (const VorlanProcessor& p) { return p.modeChosen ? indexOf (p.processedMode) : -1; }
    static int processedStages (const VorlanProcessor& p) { return p.processedStages; }
    static int effectLatency (const VorlanProcessor& p) { return p.effectLatency; }
    static double lfoPhase (const VorlanProcessor& p) { return p.lfoPhase; }
    static double phaseError (const VorlanProcessor& p) { return p.phaseError; }
    static float configFade (const VorlanProcessor& p) { return p.configFade; }
    static float outputFade (const VorlanProcessor& p) { return p.outputFade; }
    static int historyInterval (const VorlanProcessor& p) { return p.historyInterval; }
    static const VorlanProcessor::Line& line (const VorlanProcessor& p, int c) { return p.lines[(size_t)c]; }
    static const VorlanProcessor::Smoother& delaySmoother (const VorlanProcessor& p) { return p.delaySmoother; }
    static void useSampleLoopOnly (VorlanProcessor& p) { p.chunkBlocks = false; }
    static const VorlanProcessor::AllpassStage& stage (const VorlanProcessor& p, int c, int j)
    {
        return p.allpass[(size_t)c][(size_t)j];
    }
};

namespace test
{
using namespace tovan::test;

/** True in the build with the address sanitizer, where long soaks run for fewer seconds. */
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

/** A processor with helpers to set parameters in real units and run stereo signals through the
    whole road in blocks. */
class Engine
{
public:
    explicit Engine (double sampleRate = 48000.0)
        : rate (sampleRate)
    {
    }

    Engine& set (const juce::String& id, float realValue)
    {
        auto* p = processor->apvts.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (realValue));
        return *this;
    }

    /** Drift off and static modulation unless a test asks otherwise. */
    Engine& prepare (int maximumBlockSize = 512)
    {
        processor->prepareToPlay (rate, maximumBlockSize);
        return *this;
    }

    /** Runs left and right through processBlock in blocks of blockSize; beforeBlock sees the sample
        index of each block's start. */
    juce::AudioBuffer<float> run (const std::vector<float>& left, const std::vector<float>& right, int blockSize,
                                  const std::function<void (int)>& beforeBlock = {})
    {
        const auto total = (int)left.size();
        juce::AudioBuffer<float> out (2, total);
        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;
        for (int start = 0; start < total; start += blockSize)
        {
            const auto n = std::min (blockSize, total - start);
            if (beforeBlock)
                beforeBlock (start);
            block.setSize (2, n, false, false, true);
            for (int i = 0; i < n; ++i)
            {
                block.setSample (0, i, left[(size_t)(start + i)]);
                block.setSample (1, i, right[(size_t)(start + i)]);
            }
            processor->processBlock (block, midi);
            for (int c = 0; c < 2; ++c)
                out.copyFrom (c, start, block, c, 0, n);
        }
        return out;
    }

    juce::AudioBuffer<float> run (const std::vector<float>& signal, int blockSize,
                                  const std::function<void (int)>& beforeBlock = {})
    {
        return run (signal, signal, blockSize, beforeBlock);
    }

    double rate;
    std::unique_ptr<VorlanProcessor> processor = std::make_unique<VorlanProcessor>();
};

/** Every frame waiting in the history, oldest first. */
inline std::vector<ModulationHistory::Frame> pullAll (ModulationHistory& history)
{
    std::vector<ModulationHistory::Frame> frames;
    history.pull ([&] (const ModulationHistory::Frame& f) { frames.push_back (f); });
    return frames;
}

/** Level in dB of a sine's response: rms of out over rms of in, both over begin..end. */
inline double gainDb (const std::vector<float>& in, const std::vector<float>& out, int begin, int end = -1)
{
    return 20.0 * std::log10 (rms (out, begin, end) / rms (in, begin, end));
}

/** The delay of a pilot sine of frequency f in out, in ms, measured by I/Q demodulation over one period
    centred on every hop-th sample; the delay must stay below one period. */
inline std::vector<double> pilotDelayMs (const std::vector<float>& out, double f, double sampleRate, int hop, int begin)
{
    const auto period = (int)std::lround (sampleRate / f);
    const auto omega = juce::MathConstants<double>::twoPi * f / sampleRate;
    std::vector<double> delays;
    for (int centre = begin + period; centre + period / 2 < (int)out.size(); centre += hop)
    {
        double inPhase = 0.0, quadrature = 0.0;
        for (int k = centre - period / 2; k < centre - period / 2 + period; ++k)
        {
            inPhase += out[(size_t)k] * std::sin (omega * k);
            quadrature += out[(size_t)k] * std::cos (omega * k);
        }
        auto lag = std::atan2 (-quadrature, inPhase);
        if (lag < 0.0)
            lag += juce::MathConstants<double>::twoPi;
        delays.push_back (lag / omega / sampleRate * 1000.0);
    }
    return delays;
}

} // namespace test
} // namespace vorlan
