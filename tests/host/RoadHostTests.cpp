#include "HostTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace tovan::host::test
{
namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 256;
constexpr int kVibratoLatency = 384; // 8 ms at 48 kHz
constexpr int kBypassRamp = 1440;    // 30 ms at 48 kHz

/** Streams reproducible noise through the hosted plug-in block by block and keeps input and output
    of channel 0, sample positions lining up. */
struct HostedStream
{
    explicit HostedStream (juce::AudioPluginInstance& plugin)
        : instance (plugin)
    {
    }

    juce::AudioPluginInstance& instance;
    juce::Random random { 7 };
    std::vector<float> in, out;

    void run (int blocks)
    {
        juce::AudioBuffer<float> block (2, kBlock);
        juce::MidiBuffer midi;
        for (int b = 0; b < blocks; ++b)
        {
            for (int i = 0; i < kBlock; ++i)
            {
                const auto x = 0.5f * (2.0f * random.nextFloat() - 1.0f);
                block.setSample (0, i, x);
                block.setSample (1, i, x);
                in.push_back (x);
            }
            instance.processBlock (block, midi);
            out.insert (out.end(), block.getReadPointer (0), block.getReadPointer (0) + kBlock);
        }
    }

    int position() const { return (int)in.size(); }
    float dry (int i, int latency) const { return i >= latency ? in[(size_t)(i - latency)] : 0.0f; }
};

struct HostedVibrato : ::testing::Test
{
    LoadedPlugin plugin = loadBuiltPlugin (kRate, kBlock);
    juce::AudioPluginInstance& instance = *plugin.instance;
    HostedStream stream { instance };

    void SetUp() override
    {
        auto& mode = parameterWithId (instance, "mode");
        mode.setValueNotifyingHost (mode.getValueForText ("Vibrato"));
        instance.prepareToPlay (kRate, kBlock);
        // The plug-in reports the mode's latency from its message thread, which a busy machine may
        // reach later than the first pass of the loop.
        pumpMessagesUntil ([this] { return instance.getLatencySamples() == kVibratoLatency; });
    }

    void TearDown() override { instance.releaseResources(); }

    void setBypass (bool on)
    {
        ASSERT_NE (instance.getBypassParameter(), nullptr);
        instance.getBypassParameter()->setValueNotifyingHost (on ? 1.0f : 0.0f);
    }
};

TEST_F (HostedVibrato, HostSeesTheLatencyOfTheMode) { EXPECT_EQ (instance.getLatencySamples(), kVibratoLatency); }

TEST_F (HostedVibrato, BypassEndsInTheInputDelayedByTheReportedLatency)
{
    stream.run (40);
    setBypass (true);
    const auto engaged = stream.position();
    stream.run (20);

    // The ramp starts with the first block that sees the change; after it the output is the
    // latency-aligned input, bit for bit.
    for (int i = engaged + kBypassRamp; i < stream.position(); ++i)
        ASSERT_EQ (stream.out[(size_t)i], stream.dry (i, kVibratoLatency)) << "sample " << i;

    auto differs = false;
    for (int i = engaged - 2 * kBlock; i < engaged; ++i)
        differs = differs || stream.out[(size_t)i] != stream.dry (i, kVibratoLatency);
    EXPECT_TRUE (differs) << "before bypass the vibrato is heard";
}

TEST_F (HostedVibrato, ReleasingBypassPlaysTheLatencyOfDryFirst)
{
    setBypass (true);
    stream.run (20);
    setBypass (false);
    const auto released = stream.position();
    stream.run (20);

    for (int i = released; i < released + kVibratoLatency; ++i)
        ASSERT_EQ (stream.out[(size_t)i], stream.dry (i, kVibratoLatency)) << "pure dry, sample " << i;

    auto differs = false;
    for (int i = released + kVibratoLatency + kBypassRamp; i < stream.position(); ++i)
        differs = differs || stream.out[(size_t)i] != stream.dry (i, kVibratoLatency);
    EXPECT_TRUE (differs) << "after the ramp the vibrato is heard again";
}
} // namespace
} // namespace tovan::host::test
