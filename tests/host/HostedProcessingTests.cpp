/*
 * Runs audio and state through the built bundle as a host would, covering signal level, reported
 * latency, channel layouts and state restore. Tests load their own instances, and those that
 * process audio follow the order prepareToPlay, processBlock, releaseResources. Parameter changes
 * made on the host's side need a processed block before the processor holds them, and latency
 * changes need the message loop to run before they can be read. That is why silent blocks and
 * message pumping come before several of the checks.
 */
#include "HostTestSupport.h"
#include "OfflineRender.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tovan::host::test
{
namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 512;

float rmsOf (const juce::AudioBuffer<float>& buffer, int channel)
{
    return buffer.getRMSLevel (channel, 0, buffer.getNumSamples());
}

// Starts from the current layout and replaces only the first bus in each direction, so any further
// buses keep their channels. Both directions must have at least one bus. One channel becomes mono
// and two become stereo.
juce::AudioPluginInstance::BusesLayout layoutOf (juce::AudioPluginInstance& plugin, int in, int out)
{
    auto layout = plugin.getBusesLayout();
    layout.inputBuses.getReference (0) = juce::AudioChannelSet::canonicalChannelSet (in);
    layout.outputBuses.getReference (0) = juce::AudioChannelSet::canonicalChannelSet (out);
    return layout;
}

TEST (HostedProcessing, OneBlockComesOutFiniteAndCarriesTheSignal)
{
    auto plugin = loadBuiltPlugin (kRate, kBlock);
    auto& instance = *plugin.instance;
    instance.prepareToPlay (kRate, kBlock);
    pumpMessages();
    EXPECT_GE (instance.getLatencySamples(), 0);

    // The length is in seconds: 512 / 48000 is about 10.7 ms, which is exactly one block.
    auto block = generateSignal (Signal::sine, kRate, kBlock / kRate);
    // Copied because processBlock overwrites the buffer in place, and the untouched input is
    // needed for the ratio below.
    const auto input = block;
    juce::MidiBuffer midi;
    instance.processBlock (block, midi);
    instance.releaseResources();

    // peakOf gives NaN if any sample is not finite, so this one check covers both channels before
    // their levels are compared.
    ASSERT_TRUE (std::isfinite (peakOf (block)));
    for (int channel = 0; channel < 2; ++channel)
    {
        // Whatever the mode does to it, a 50% mix of a sine keeps it within a few dB.
        const float ratio = rmsOf (block, channel) / rmsOf (input, channel);
        // The bounds 0.25 and 4 are about 12 dB down and up, wide enough for a mode's own level
        // changes but not for silence or runaway gain.
        EXPECT_GT (ratio, 0.25f) << "channel " << channel;
        EXPECT_LT (ratio, 4.0f) << "channel " << channel;
    }
}

TEST (HostedProcessing, TheHostLearnsTheLatencyOfEachMode)
{
    // 8 ms for the modes that look ahead, nothing for the others; the wrapper reports a change
    // asynchronously, so the message loop runs before each reading.
    const struct
    {
        const char* mode;
        double rate;
        // In samples, so it depends on the rate: 0.008 * 48000 = 384, while 0.008 * 44100 = 352.8
        // is reported as 353.
        int latency;
    } cases[] = { { "Chorus", 48000.0, 0 },
                  { "Vibrato", 48000.0, 384 },
                  { "Through-Zero", 48000.0, 384 },
                  { "Through-Zero", 44100.0, 353 },
                  { "Phaser", 44100.0, 0 } };

    for (const auto& c : cases)
    {
        // A new instance for each case, so a latency reported for one mode cannot be mistaken for
        // the next one's.
        auto plugin = loadBuiltPlugin (c.rate, kBlock);
        auto& mode = parameterWithId (*plugin.instance, "mode");
        mode.setValueNotifyingHost (mode.getValueForText (c.mode));
        plugin.instance->prepareToPlay (c.rate, kBlock);
        juce::AudioBuffer<float> silence (2, kBlock);
        silence.clear();
        juce::MidiBuffer midi;
        // Silence is enough here: the blocks are processed to carry the mode change to the
        // processor, not for their output.
        for (int i = 0; i < 4; ++i)
            plugin.instance->processBlock (silence, midi);
        // The result is not checked, because on a timeout the expectation below fails and shows
        // the latency actually reported.
        pumpMessagesUntil ([&] { return plugin.instance->getLatencySamples() == c.latency; });
        EXPECT_EQ (plugin.instance->getLatencySamples(), c.latency) << c.mode << " at " << c.rate;
        plugin.instance->releaseResources();
    }
}

TEST (HostedProcessing, AcceptsStereoAndMonoInputsButNeverNarrowsStereoToMono)
{
    const struct
    {
        int in, out;
        bool accepted;
    } cases[] = { { 2, 2, true }, { 1, 2, true }, { 1, 1, true }, { 2, 1, false } };

    // One instance goes through all the layouts in turn, so each accepted change starts from the
    // layout the case before it left.
    auto plugin = loadBuiltPlugin();
    auto& instance = *plugin.instance;
    for (const auto& c : cases)
    {
        const auto layout = layoutOf (instance, c.in, c.out);
        EXPECT_EQ (instance.checkBusesLayoutSupported (layout), c.accepted) << c.in << " -> " << c.out;
        // The answer to the query and the attempt to apply the layout must agree, for the refused
        // stereo to mono case as well.
        EXPECT_EQ (instance.setBusesLayout (layout), c.accepted) << c.in << " -> " << c.out;
        if (c.accepted)
        {
            EXPECT_EQ (instance.getBusesLayout(), layout) << c.in << " -> " << c.out;
        }
    }
}

TEST (HostedProcessing, StateRestoresEveryParameterOnAFreshInstance)
{
    const struct
    {
        const char* id;
        const char* text;
    } settings[] = { { "mode", "Phaser" }, { "rate", "2.5 Hz" },  { "sync", "On" },     { "note", "1/8D" },
                     { "depth", "80%" },   { "feedback", "-40" }, { "delay", "3 ms" },  { "centre", "2k" },
                     { "stages", "8" },    { "voices", "4" },     { "spread", "10" },   { "mix", "65" },
                     { "output", "-6" },   { "drift", "30" },     { "monocheck", "On" } };

    auto source = loadBuiltPlugin (kRate, kBlock);
    for (const auto& s : settings)
    {
        auto& parameter = parameterWithId (*source.instance, s.id);
        parameter.setValueNotifyingHost (parameter.getValueForText (s.text));
    }
    // A host's parameter changes reach the processor with the next block.
    source.instance->prepareToPlay (kRate, kBlock);
    juce::AudioBuffer<float> silence (2, kBlock);
    silence.clear();
    juce::MidiBuffer midi;
    source.instance->processBlock (silence, midi);
    source.instance->releaseResources();
    // Proves the changes reached the processor before its state is saved; otherwise the restore
    // would only be compared with defaults. The stored value is in the parameter's own units, 65
    // and not 0.65.
    ASSERT_FLOAT_EQ (storedParameterValue (*source.instance, "mix"), 65.0f);
    juce::MemoryBlock state;
    source.instance->getStateInformation (state);

    auto restored = loadBuiltPlugin (kRate, kBlock);
    restored.instance->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    pumpMessages();
    for (const auto& s : settings)
    {
        auto& parameter = parameterWithId (*restored.instance, s.id);
        // The short input texts are not what the parameter displays, so the expected text is
        // passed through the same conversion: "2k" for centre is compared as "2.00 kHz".
        EXPECT_EQ (parameter.getCurrentValueAsText(), parameter.getText (parameter.getValueForText (s.text), 1024))
            << s.id;
        // The processor itself holds the value, not only the host's cache of it.
        const float stored = storedParameterValue (*restored.instance, s.id);
        // A value missing from the state comes back as NaN; checking for it separately tells a
        // missing entry from a wrong one.
        EXPECT_FALSE (std::isnan (stored)) << s.id;
        EXPECT_FLOAT_EQ (stored, storedParameterValue (*source.instance, s.id)) << s.id;
    }
}
} // namespace
} // namespace tovan::host::test
