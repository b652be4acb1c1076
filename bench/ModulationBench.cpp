// Our whole processor (the framework road included, loudness match off) in each mode beside
// JUCE's own chorus and phaser at matching settings, over the same noise, 48 kHz stereo, block 512.
// Run: build/bench/tovan_bench   (prints ns per stereo frame and our/peer ratios)

#include "product/VorlanProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <map>
#include <memory>

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 512;
constexpr int kBlocksPerIteration = 16;
constexpr int kRepetitions = 10;

juce::AudioBuffer<float> noiseBlocks()
{
    juce::AudioBuffer<float> noise (2, kBlock * kBlocksPerIteration);
    juce::Random random (42);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < noise.getNumSamples(); ++i)
            noise.setSample (c, i, random.nextFloat() * 0.5f - 0.25f);
    return noise;
}

void setRealValue (juce::AudioProcessorValueTreeState& apvts, const juce::String& id, float value)
{
    auto* p = apvts.getParameter (id);
    p->setValueNotifyingHost (p->convertTo0to1 (value));
}

void countFrames (benchmark::State& state)
{
    state.counters["frame"] =
        benchmark::Counter ((double)kBlock * kBlocksPerIteration,
                            benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void ours (benchmark::State& state, int mode, int voices, int stagesIndex)
{
    auto processor = std::make_unique<vorlan::VorlanProcessor>();
    auto& apvts = processor->apvts;
    setRealValue (apvts, vorlan::ids::mode, (float)mode);
    setRealValue (apvts, vorlan::ids::voices, (float)voices);
    setRealValue (apvts, vorlan::ids::stages, (float)stagesIndex);
    setRealValue (apvts, vorlan::ids::feedback, mode == vorlan::VorlanProcessor::chorus ? 0.0f : 30.0f);
    processor->prepareToPlay (kRate, kBlock);

    const auto noise = noiseBlocks();
    juce::AudioBuffer<float> block (2, kBlock);
    juce::MidiBuffer midi;

    for (auto _ : state)
        for (int b = 0; b < kBlocksPerIteration; ++b)
        {
            for (int c = 0; c < 2; ++c)
                block.copyFrom (c, 0, noise, c, b * kBlock, kBlock);
            processor->processBlock (block, midi);
            benchmark::DoNotOptimize (block.getReadPointer (0));
        }

    countFrames (state);
}

template <typename Effect>
void peer (benchmark::State& state, int instances, std::function<void (Effect&)> configure)
{
    std::vector<std::unique_ptr<Effect>> effects;
    for (int i = 0; i < instances; ++i)
    {
        effects.push_back (std::make_unique<Effect>());
        configure (*effects.back());
        effects.back()->prepare ({ kRate, (juce::uint32)kBlock, 2 });
    }

    const auto noise = noiseBlocks();
    juce::AudioBuffer<float> block (2, kBlock);

    for (auto _ : state)
        for (int b = 0; b < kBlocksPerIteration; ++b)
        {
            for (int c = 0; c < 2; ++c)
                block.copyFrom (c, 0, noise, c, b * kBlock, kBlock);
            juce::dsp::AudioBlock<float> audio (block);
            juce::dsp::ProcessContextReplacing<float> context (audio);
            for (auto& effect : effects)
                effect->process (context);
            benchmark::DoNotOptimize (block.getReadPointer (0));
        }

    countFrames (state);
}

void configureChorus (juce::dsp::Chorus<float>& chorus)
{
    chorus.setRate (0.6f);
    chorus.setDepth (0.5f);
    chorus.setCentreDelay (12.0f);
    chorus.setFeedback (0.0f);
    chorus.setMix (0.5f);
}

void configureFlanger (juce::dsp::Chorus<float>& chorus)
{
    configureChorus (chorus);
    chorus.setCentreDelay (2.0f);
    chorus.setFeedback (0.3f);
}

void configurePhaser (juce::dsp::Phaser<float>& phaser)
{
    phaser.setRate (0.6f);
    phaser.setDepth (0.5f);
    phaser.setCentreFrequency (800.0f);
    phaser.setFeedback (0.3f);
    phaser.setMix (0.5f);
}

using Chorus = juce::dsp::Chorus<float>;
using Phaser = juce::dsp::Phaser<float>;
using VP = vorlan::VorlanProcessor;

struct Pair
{
    const char* name;
    std::function<void (benchmark::State&)> ours, peer;
    double target;
};

std::vector<Pair> pairs()
{
    return {
        { "Chorus4", [] (auto& s) { ours (s, VP::chorus, 4, 1); },
          [] (auto& s) { peer<Chorus> (s, 4, configureChorus); }, 0.5 },
        { "Chorus1", [] (auto& s) { ours (s, VP::chorus, 1, 1); },
          [] (auto& s) { peer<Chorus> (s, 1, configureChorus); }, 1.0 },
        { "Flanger", [] (auto& s) { ours (s, VP::flanger, 2, 1); },
          [] (auto& s) { peer<Chorus> (s, 1, configureFlanger); }, 1.0 },
        { "Vibrato", [] (auto& s) { ours (s, VP::vibrato, 2, 1); },
          [] (auto& s) { peer<Chorus> (s, 1, configureChorus); }, 1.0 },
        { "ThroughZero", [] (auto& s) { ours (s, VP::throughZero, 2, 1); },
          [] (auto& s) { peer<Chorus> (s, 1, configureFlanger); }, 1.0 },
        { "Phaser6", [] (auto& s) { ours (s, VP::phaser, 2, 2); },
          [] (auto& s) { peer<Phaser> (s, 1, configurePhaser); }, 0.5 },
        { "Phaser12", [] (auto& s) { ours (s, VP::phaser, 2, 4); },
          [] (auto& s) { peer<Phaser> (s, 1, configurePhaser); }, 0.8 },
    };
}

/** Keeps each benchmark's best time per frame over its repetitions (short runs, of which the least
    disturbed by the rest of the machine counts) so that the ratios can be printed after the table. */
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns (const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns (runs);
        for (const auto& run : runs)
            if (run.run_type == Run::RT_Iteration)
            {
                const auto ns = run.GetAdjustedRealTime() * 1e9 / (double)(kBlock * kBlocksPerIteration) /
                                benchmark::GetTimeUnitMultiplier (run.time_unit);
                const auto name = run.run_name.function_name;
                const auto known = nsPerFrame.find (name);
                nsPerFrame[name] = known == nsPerFrame.end() ? ns : std::min (known->second, ns);
            }
    }

    std::map<std::string, double> nsPerFrame;
};
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    // Repetitions of all the benchmarks are shuffled together, so a slow spell of the machine falls on
    // ours and the peers alike rather than on one of them.
    std::vector<char*> arguments (argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    arguments.insert (arguments.begin() + 1, interleave.data());
    auto count = (int)arguments.size();
    benchmark::Initialize (&count, arguments.data());

    const auto list = pairs();
    for (const auto& pair : list)
    {
        benchmark::RegisterBenchmark ((std::string ("ours/") + pair.name).c_str(), pair.ours)
            ->Unit (benchmark::kMicrosecond)
            ->Repetitions (kRepetitions)
            ->MinTime (0.1);
        benchmark::RegisterBenchmark ((std::string ("peer/") + pair.name).c_str(), pair.peer)
            ->Unit (benchmark::kMicrosecond)
            ->Repetitions (kRepetitions)
            ->MinTime (0.1);
    }

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);

    std::printf ("\n%-12s %12s %12s %8s %8s\n", "mode", "ours ns/fr", "peer ns/fr", "ratio", "target");
    for (const auto& pair : list)
    {
        const auto o = reporter.nsPerFrame[std::string ("ours/") + pair.name];
        const auto p = reporter.nsPerFrame[std::string ("peer/") + pair.name];
        if (o > 0.0 && p > 0.0)
            std::printf ("%-12s %12.1f %12.1f %8.2f %8.2f %s\n", pair.name, o, p, o / p, pair.target,
                         o / p <= pair.target ? "" : "(above target)");
    }
    benchmark::Shutdown();
    return 0;
}
