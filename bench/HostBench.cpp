// The cases of tovan_bench through the built bundle: the plug-in loaded with JUCE's VST3 hosting as a
// host loads it, its parameters set and automated through the hosted parameters (so through the VST3
// parameter queue), blocks processed through the wrapper; beside the same JUCE peers in this program.
// Run: build/bench/tovan_host_bench   (the same tables as tovan_bench, for what a host pays)

#include "ModulationCases.h"
#include "ParameterLookup.h"
#include "PluginLoader.h"

#include <memory>

namespace
{
using namespace bench;
using tovan::host::ParameterLookup;

juce::File builtBundle() { return juce::File (TOVAN_BENCH_BUNDLE); }

/** The normalised value the plug-in parses from a value text, as a host's text entry gets it. */
float valueOf (juce::AudioPluginInstance& plugin, const juce::String& id, const juce::String& text)
{
    auto* parameter = ParameterLookup (plugin).find (id);
    if (parameter == nullptr)
        throw std::runtime_error ("the bundle has no parameter " + id.toStdString());
    return ParameterLookup::valueForText (*parameter, id, text);
}

void setText (juce::AudioPluginInstance& plugin, const juce::String& id, const juce::String& text)
{
    ParameterLookup (plugin).find (id)->setValueNotifyingHost (valueOf (plugin, id, text));
}

/** The hosted parameter a case automates and its normalised values over one period of the
    automation, worked out before the timed blocks. */
struct Automation
{
    juce::AudioProcessorParameter* parameter = nullptr;
    std::vector<float> values;

    float at (int block) const { return values[(size_t)(block % (int)values.size())]; }
};

Automation automationOf (juce::AudioPluginInstance& plugin, Automated automated)
{
    const auto choose = [&] (const char* id, float (*realAt) (int))
    {
        Automation a { ParameterLookup (plugin).find (id), {} };
        for (int b = 0; b < kAutomationPeriodBlocks; ++b)
            a.values.push_back (valueOf (plugin, id, juce::String (realAt (b), 4)));
        return a;
    };
    switch (automated)
    {
    case Automated::mix:
        return choose ("mix", automatedMixPercent);
    case Automated::depth:
        return choose ("depth", automatedDepthPercent);
    case Automated::rate:
        return choose ("rate", automatedRateHz);
    case Automated::none:
        break;
    }
    return {};
}

void ours (benchmark::State& state, const Case& c, const Mode& m)
{
    auto loaded = tovan::host::loadVst3Plugin (builtBundle(), kRate, kBlock);
    auto& plugin = *loaded.instance;
    // The parameters' own texts: the mode's name and the stage count.
    setText (plugin, "mode", vorlan::infoOf (m.mode).name);
    setText (plugin, "voices", juce::String (m.voices));
    setText (plugin, "stages", juce::String (m.stages));
    setText (plugin, "feedback", juce::String (feedbackPercentOf (c, m)));
    setText (plugin, "drift", juce::String (c.driftPercent));
    plugin.prepareToPlay (kRate, kBlock);

    const auto automation = automationOf (plugin, c.automated);
    const auto noise = noiseFor (c);
    juce::AudioBuffer<float> block (2, kBlock);
    juce::MidiBuffer midi;
    int blockCount = 0;
    const auto processOne = [&] (int b)
    {
        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom (ch, 0, noise, ch, b * kBlock, kBlock);
        if (automation.parameter != nullptr)
            automation.parameter->setValueNotifyingHost (automation.at (blockCount));
        ++blockCount;
        plugin.processBlock (block, midi);
        benchmark::DoNotOptimize (block.getReadPointer (0));
    };

    timeBlocks (state, processOne);
    plugin.releaseResources();
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    return runTables (argc, argv, ours, "Through the built bundle in JUCE's VST3 hosting");
}
