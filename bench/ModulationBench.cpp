// Our whole processor (the framework road included, loudness match off) in each mode beside JUCE's
// own chorus and phaser at matching settings, over the same noise, 48 kHz stereo, block 512, in every
// case of the table (input level, drift, a control automated every block, feedback).
// Run: build/bench/tovan_bench   (prints the tables of our/peer ratios and of ns per stereo frame)
//      build/bench/tovan_bench --benchmark_filter=/loud-mix   (one row)

#include "ModulationCases.h"
#include "product/VorlanProcessor.h"

#include <memory>

namespace
{
using namespace bench;

void setRealValue (juce::AudioProcessorValueTreeState& apvts, const juce::String& id, float value)
{
    auto* p = apvts.getParameter (id);
    p->setValueNotifyingHost (p->convertTo0to1 (value));
}

/** Moves the automated control the way a host's automation reaches the processor: a new parameter
    value before the block. */
void automate (juce::AudioProcessorValueTreeState& apvts, Automated automated, int block)
{
    switch (automated)
    {
    case Automated::mix:
        return setRealValue (apvts, vorlan::ids::mix, automatedMixPercent (block));
    case Automated::depth:
        return setRealValue (apvts, vorlan::ids::depth, automatedDepthPercent (block));
    case Automated::rate:
        return setRealValue (apvts, vorlan::ids::rate, automatedRateHz (block));
    case Automated::none:
        return;
    }
}

void ours (benchmark::State& state, const Case& c, const Mode& m)
{
    auto processor = std::make_unique<vorlan::VorlanProcessor>();
    auto& apvts = processor->apvts;
    setRealValue (apvts, vorlan::ids::mode, vorlan::valueOf (m.mode));
    setRealValue (apvts, vorlan::ids::voices, (float)m.voices);
    setRealValue (apvts, vorlan::ids::stages, (float)vorlan::formulas::stagesIndexOf (m.stages));
    setRealValue (apvts, vorlan::ids::feedback, feedbackPercentOf (c, m));
    setRealValue (apvts, vorlan::ids::drift, c.driftPercent);
    processor->prepareToPlay (kRate, kBlock);

    const auto noise = noiseFor (c);
    juce::AudioBuffer<float> block (2, kBlock);
    juce::MidiBuffer midi;
    int blockCount = 0;
    const auto processOne = [&] (int b)
    {
        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom (ch, 0, noise, ch, b * kBlock, kBlock);
        automate (apvts, c.automated, blockCount++);
        processor->processBlock (block, midi);
        benchmark::DoNotOptimize (block.getReadPointer (0));
    };

    timeBlocks (state, processOne);
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    return runTables (argc, argv, ours, "In process");
}
