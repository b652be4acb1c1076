#include "OfflineRender.h"

#include "HostError.h"
#include "PluginLoader.h"

namespace tovan::host
{
namespace
{
juce::AudioChannelSet channelSetFor (int channels) { return juce::AudioChannelSet::canonicalChannelSet (channels); }

bool tryLayout (juce::AudioPluginInstance& plugin, int inputChannels, int outputChannels)
{
    auto layout = plugin.getBusesLayout();
    for (auto& bus : layout.inputBuses)
        bus = juce::AudioChannelSet::disabled();
    for (auto& bus : layout.outputBuses)
        bus = juce::AudioChannelSet::disabled();
    if (layout.inputBuses.isEmpty() || layout.outputBuses.isEmpty())
        return false;
    layout.inputBuses.getReference (0) = channelSetFor (inputChannels);
    layout.outputBuses.getReference (0) = channelSetFor (outputChannels);
    return plugin.setBusesLayout (layout);
}

/** Runs the plug-in over `length` samples of `source` starting at `start` (zeros past its end)
    and appends the main output to `destination` from `writeAt`, skipping the first `skip`. */
class BlockRunner
{
public:
    BlockRunner (juce::AudioPluginInstance& pluginToRun, int blockSize)
        : plugin (pluginToRun)
        , inputChannels (plugin.getMainBusNumInputChannels())
        , outputChannels (plugin.getMainBusNumOutputChannels())
        , block (std::max (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels()), blockSize)
    {
    }

    int numOutputChannels() const { return outputChannels; }

    /** Processes one block whose input is `source` from `start` (silence where it runs out) and
        returns the block for its output channels to be read. */
    const juce::AudioBuffer<float>& process (const juce::AudioBuffer<float>* source, int start, int length)
    {
        block.setSize (block.getNumChannels(), length, false, false, true);
        block.clear();
        if (source != nullptr)
        {
            const int available = juce::jlimit (0, length, source->getNumSamples() - start);
            for (int channel = 0; channel < inputChannels && available > 0; ++channel)
                block.copyFrom (channel, 0, *source, std::min (channel, source->getNumChannels() - 1), start,
                                available);
        }
        plugin.processBlock (block, midi);
        return block;
    }

private:
    juce::AudioPluginInstance& plugin;
    const int inputChannels;
    const int outputChannels;
    juce::AudioBuffer<float> block;
    juce::MidiBuffer midi;
};

void copyOutput (const juce::AudioBuffer<float>& block, int channels, int blockStart, int skip,
                 juce::AudioBuffer<float>& output)
{
    // Block sample i lands at output sample blockStart + i - skip, when that lies inside the output.
    const int first = std::max (0, skip - blockStart);
    const int last = std::min (block.getNumSamples(), output.getNumSamples() + skip - blockStart);
    for (int channel = 0; channel < channels && first < last; ++channel)
        output.copyFrom (channel, blockStart + first - skip, block, channel, first, last - first);
}
} // namespace

void chooseLayoutFor (juce::AudioPluginInstance& plugin, int inputChannels)
{
    if (tryLayout (plugin, inputChannels, 2) || tryLayout (plugin, inputChannels, inputChannels))
        return;
    throw HostError ("the plug-in takes no " + juce::String (inputChannels) + "-channel input");
}

juce::AudioBuffer<float> renderOffline (juce::AudioPluginInstance& plugin, const juce::AudioBuffer<float>& input,
                                        double sampleRate, int blockSize)
{
    plugin.setNonRealtime (true);
    plugin.prepareToPlay (sampleRate, blockSize);

    BlockRunner runner (plugin, blockSize);
    runner.process (nullptr, 0, blockSize);

    // Preparing again makes the processor start from the values it now holds, and has JUCE's
    // hosting ask the processor for its latency at once instead of waiting for the report that
    // the plug-in posts from its own message thread.
    plugin.releaseResources();
    plugin.prepareToPlay (sampleRate, blockSize);
    pumpMessages();

    const int latency = plugin.getLatencySamples();
    const int length = input.getNumSamples();
    juce::AudioBuffer<float> output (runner.numOutputChannels(), length);
    output.clear();
    for (int start = 0; start < length + latency; start += blockSize)
    {
        const int samples = std::min (blockSize, length + latency - start);
        copyOutput (runner.process (&input, start, samples), runner.numOutputChannels(), start, latency, output);
    }

    plugin.releaseResources();
    return output;
}
} // namespace tovan::host
