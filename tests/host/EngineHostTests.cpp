/*
 * Drives the built plug-in through JUCE's VST3 hosting and checks what a host gets from it: the
 * reported latency, the tail length and the processed audio. The tests change parameters by their
 * display text with set, then call runSilence so that the change is delivered before anything is
 * read back. Each plug-in instance is prepared before its first block and released after its last.
 * The mode numbers in the latency test are positions in modeNames, so the order of that list
 * matters.
 */
#include "HostTestSupport.h"
#include "product/Modes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>

namespace tovan::host::test
{
namespace
{
constexpr int kBlock = 512;
const char* const modeNames[] = { "Chorus", "Flanger", "Phaser", "Vibrato", "Through-Zero" };
static_assert ((int)std::size (modeNames) == vorlan::modeCount, "a new mode needs its name and latency here");

void set (juce::AudioPluginInstance& plugin, const juce::String& id, const juce::String& text)
{
    auto& parameter = parameterWithId (plugin, id);
    parameter.setValueNotifyingHost (ParameterLookup::valueForText (parameter, id, text));
}

/** Runs silent blocks (a host's parameter changes reach the plug-in with the next block, and a mode
    change fades over before it is adopted), then runs the message loop for a moment. */
void runSilence (juce::AudioPluginInstance& plugin, int blocks)
{
    juce::AudioBuffer<float> block (2, kBlock);
    juce::MidiBuffer midi;
    for (int b = 0; b < blocks; ++b)
    {
        block.clear();
        plugin.processBlock (block, midi);
    }
    pumpMessages (50);
}

TEST (EngineHosted, TheHostSeesTheLatencyOfEachModeAtEachRate)
{
    struct Case
    {
        double rate;
        int latencyModeSamples;
    };
    // The figures fit 8 ms rounded to the nearest sample: 44100 * 0.008 = 352.8 gives 353, and
    // 88200 * 0.008 = 705.6 gives 706.
    const Case cases[] = { { 44100.0, 353 }, { 48000.0, 384 }, { 88200.0, 706 }, { 96000.0, 768 } };
    for (const auto& c : cases)
    {
        auto plugin = loadBuiltPlugin (c.rate, kBlock);
        auto& instance = *plugin.instance;
        instance.prepareToPlay (c.rate, kBlock);
        pumpMessages();
        EXPECT_EQ (instance.getLatencySamples(), 0) << "Chorus at " << c.rate;

        // Through each mode and back, so every kind of switch is reported.
        for (int mode : { 3, 0, 4, 1, 3, 4, 2 })
        {
            set (instance, "mode", modeNames[mode]);
            runSilence (instance, 8);
            // Starting from Chorus at 48 kHz, the expected values run 384, 0, 384, 0, 384, 384, 0.
            // The step from 3 to 4 covers a switch that must keep the latency.
            const auto expected = mode == 3 || mode == 4 ? c.latencyModeSamples : 0;
            // The wait's result is not used: after a timeout the comparison below fails and prints
            // the latency that was seen.
            pumpMessagesUntil ([&] { return instance.getLatencySamples() == expected; });
            EXPECT_EQ (instance.getLatencySamples(), expected) << modeNames[mode] << " at " << c.rate;
        }
        instance.releaseResources();
    }
}

TEST (EngineHosted, TheHostSeesTheTail)
{
    constexpr double rate = 48000.0;
    struct Case
    {
        const char* mode;
        const char* feedback;
        double seconds;
    };
    // Each time is a whole number of samples at 48 kHz (0.046 s is 2208), so the half-sample
    // tolerance below singles out that count.
    const Case cases[] = { { "Chorus", "90", 0.046 }, { "Flanger", "50", 0.298 }, { "Through-Zero", "95", 2.926 } };

    auto plugin = loadBuiltPlugin (rate, kBlock);
    auto& instance = *plugin.instance;
    instance.prepareToPlay (rate, kBlock);
    set (instance, "delay", "12 ms");
    for (const auto& c : cases)
    {
        set (instance, "mode", c.mode);
        set (instance, "feedback", c.feedback);
        runSilence (instance, 1);
        // Through VST3 the tail travels in whole samples.
        EXPECT_NEAR (instance.getTailLengthSeconds(), c.seconds, 0.5 / rate) << c.mode;
    }
    instance.releaseResources();
}

TEST (EngineHosted, EveryModeChangesASineAndStaysFinite)
{
    constexpr double rate = 48000.0;
    juce::AudioBuffer<float> input (2, 24000);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < input.getNumSamples(); ++i)
            input.setSample (c, i, 0.25f * (float)std::sin (juce::MathConstants<double>::twoPi * 1000.0 * i / rate));
    for (const auto* mode : modeNames)
    {
        auto plugin = loadBuiltPlugin (rate, kBlock);
        auto& instance = *plugin.instance;
        set (instance, "mode", mode);
        instance.prepareToPlay (rate, kBlock);
        runSilence (instance, 1);

        auto output = input;
        juce::MidiBuffer midi;
        // Only whole blocks are processed: 24000 samples hold 46 of them, and the last 448 samples
        // stay equal to the input, which adds nothing to the largest change.
        for (int start = 0; start + kBlock <= output.getNumSamples(); start += kBlock)
        {
            // The view refers to output's own memory, so processBlock overwrites the copied sine
            // in place.
            juce::AudioBuffer<float> view (output.getArrayOfWritePointers(), output.getNumChannels(), start, kBlock);
            instance.processBlock (view, midi);
        }
        instance.releaseResources();

        ASSERT_TRUE (std::isfinite (peakOf (output))) << mode;
        float largestChange = 0.0f;
        for (int i = 0; i < output.getNumSamples(); ++i)
            largestChange = std::max (largestChange, std::abs (output.getSample (0, i) - input.getSample (0, i)));
        EXPECT_GT (largestChange, 0.05f * peakOf (input)) << mode;
        // The output is measured over blocks 20 to 39, after any start-up and within the 46
        // processed blocks. The input sine is steady, so its level may be taken from the
        // beginning.
        EXPECT_GT (output.getRMSLevel (0, kBlock * 20, kBlock * 20), 0.1f * input.getRMSLevel (0, 0, kBlock * 20))
            << mode << ": the signal comes through";
    }
}
} // namespace
} // namespace tovan::host::test
