/*
 * Renders through the built plug-in with direct calls and compares sample buffers, without going
 * through the command line or WAV files. The tests load an instance, set its parameters, choose
 * the layout for the input's channel count and then render, in that order. The last test checks
 * the generated signals that serve as input for the others.
 */
#include "HostTestSupport.h"
#include "OfflineRender.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

namespace tovan::host::test
{
namespace
{
constexpr double kRate = 44100.0;

/** Sets a parameter the way the offline host does: by id, from the parameter's own text. */
void set (juce::AudioPluginInstance& plugin, const juce::String& id, const juce::String& text)
{
    // The text is first turned into the normalised 0 to 1 value that setValueNotifyingHost
    // expects.
    auto& parameter = parameterWithId (plugin, id);
    parameter.setValueNotifyingHost (ParameterLookup::valueForText (parameter, id, text));
}

// Returns the largest absolute difference between two channels, which may belong to the same
// buffer. Only the shorter length is compared, so surplus samples go unnoticed and lengths need
// their own check; with no samples the result is 0.
float largestDifference (const juce::AudioBuffer<float>& a, int channelA, const juce::AudioBuffer<float>& b,
                         int channelB)
{
    float largest = 0.0f;
    for (int i = 0; i < std::min (a.getNumSamples(), b.getNumSamples()); ++i)
        largest = std::max (largest, std::abs (a.getSample (channelA, i) - b.getSample (channelB, i)));
    return largest;
}

TEST (OfflineRender, KeepsTheLengthForEveryBlockSize)
{
    const auto input = generateSignal (Signal::noise, kRate, 0.05);
    // The input is 2205 samples long: blocks of 100 leave 5 over, and a block of 4096 is larger
    // than the whole input.
    for (int blockSize : { 1, 64, 100, 512, 4096 })
    {
        // A new instance for each size keeps one render's internal state out of the next.
        auto plugin = loadBuiltPlugin (kRate, blockSize);
        chooseLayoutFor (*plugin.instance, 2);
        const auto output = renderOffline (*plugin.instance, input, kRate, blockSize);
        EXPECT_EQ (output.getNumChannels(), 2) << "block " << blockSize;
        EXPECT_EQ (output.getNumSamples(), input.getNumSamples()) << "block " << blockSize;
        EXPECT_TRUE (std::isfinite (peakOf (output))) << "block " << blockSize;
    }
}

TEST (OfflineRender, ADryMixGivesBackTheInputAlignedAndAtItsGainFromTheFirstSample)
{
    // Fully dry, the output is the input at the output gain. Whatever latency the mode reports
    // (Through-Zero has some), the host's compensation must put it back in place, and the gain
    // set before rendering must hold from the very first sample rather than glide in.
    const float gain = juce::Decibels::decibelsToGain (-6.0f);
    for (const char* mode : { "Chorus", "Flanger", "Phaser", "Through-Zero" })
        for (auto signal : { Signal::impulse, Signal::noise })
        {
            SCOPED_TRACE (mode);
            // Not const, because the same buffer is scaled after the render and becomes the
            // expected output.
            auto input = generateSignal (signal, kRate, 0.1);
            auto plugin = loadBuiltPlugin (kRate, 256);
            set (*plugin.instance, "mode", mode);
            set (*plugin.instance, "mix", "0%");
            set (*plugin.instance, "output", "-6 dB");
            chooseLayoutFor (*plugin.instance, 2);
            const auto output = renderOffline (*plugin.instance, input, kRate, 256);
            // This must follow the render. Applied earlier, the gain would reach the plug-in's
            // input too and cancel out of the comparison, hiding a missing alignment of levels.
            input.applyGain (gain);
            for (int channel = 0; channel < 2; ++channel)
                EXPECT_LT (largestDifference (output, channel, input, channel), 1.0e-4f) << "channel " << channel;
        }
}

TEST (OfflineRender, SettingsReachTheProcessorBeforeRendering)
{
    auto plugin = loadBuiltPlugin (kRate, 512);
    set (*plugin.instance, "mode", "Flanger");
    set (*plugin.instance, "delay", "3 ms");
    chooseLayoutFor (*plugin.instance, 2);
    // The audio is discarded; what counts is what the instance holds afterwards.
    renderOffline (*plugin.instance, generateSignal (Signal::sine, kRate, 0.02), kRate, 512);
    // Stored values are in the parameter's own units, not 0 to 1: Flanger reads back as 1 and 3 ms
    // as 3.
    EXPECT_FLOAT_EQ (storedParameterValue (*plugin.instance, "mode"), 1.0f);
    EXPECT_NEAR (storedParameterValue (*plugin.instance, "delay"), 3.0f, 1.0e-4f);
}

TEST (OfflineRender, AMonoInputComesOutStereo)
{
    const auto stereo = generateSignal (Signal::sine, kRate, 0.05);
    juce::AudioBuffer<float> mono (1, stereo.getNumSamples());
    mono.copyFrom (0, 0, stereo, 0, 0, stereo.getNumSamples());

    auto plugin = loadBuiltPlugin (kRate, 512);
    set (*plugin.instance, "mix", "0%");
    chooseLayoutFor (*plugin.instance, 1);
    // The input bus must already be mono before rendering starts.
    EXPECT_EQ (plugin.instance->getMainBusNumInputChannels(), 1);
    const auto output = renderOffline (*plugin.instance, mono, kRate, 512);
    EXPECT_EQ (output.getNumChannels(), 2);
    EXPECT_EQ (output.getNumSamples(), mono.getNumSamples());
    EXPECT_TRUE (std::isfinite (peakOf (output)));
    // Fully dry, both sides carry the mono input.
    for (int channel = 0; channel < 2; ++channel)
        EXPECT_LT (largestDifference (output, channel, mono, 0), 1.0e-4f) << "channel " << channel;
}

TEST (OfflineRender, RefusesInputsWithMoreThanTwoChannels)
{
    auto plugin = loadBuiltPlugin (kRate, 512);
    // The refusal comes from choosing the layout, before any audio is processed.
    EXPECT_THROW (chooseLayoutFor (*plugin.instance, 4), std::runtime_error);
}

TEST (TestSignals, HaveTheRequestedLengthAndSensibleLevels)
{
    for (auto signal : { Signal::sine, Signal::chord, Signal::noise, Signal::impulse })
    {
        const auto buffer = generateSignal (signal, 48000.0, 0.5);
        EXPECT_EQ (buffer.getNumChannels(), 2);
        EXPECT_EQ (buffer.getNumSamples(), 24000);
        EXPECT_LE (peakOf (buffer), 1.0f);
        // Rules out silence. The bound is zero because an impulse has little energy: one
        // full-scale sample in 24000 gives an RMS of only about 0.0065.
        EXPECT_GT (buffer.getRMSLevel (0, 0, 24000), 0.0f);
        // Both channels must be identical.
        EXPECT_EQ (largestDifference (buffer, 0, buffer, 1), 0.0f);
        // Every signal starts without a step, except the impulse, which is nothing but one.
        EXPECT_EQ (buffer.getSample (0, 0), signal == Signal::impulse ? 1.0f : 0.0f);
    }
}
} // namespace
} // namespace tovan::host::test
