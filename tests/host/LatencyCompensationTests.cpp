/*
 * Checks that renderOffline takes a plug-in's reported latency back out, using a fake processor
 * whose delay is known exactly. The processor passes stereo samples through a ring buffer and
 * reports that same delay to the host, so a correctly aligned render equals its input. The test
 * repeats this for several latencies and block sizes, with a new processor each time.
 */
#include "HostTestSupport.h"
#include "OfflineRender.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

namespace tovan::host::test
{
namespace
{
/** A stand-in plug-in that delays its stereo input by a fixed latency and reports it, as an
    effect with look-ahead does: the renderer must take the delay back out. */
class DelayingPlugin : public juce::AudioPluginInstance
{
public:
    explicit DelayingPlugin (int latencyToReport)
        : AudioPluginInstance (BusesProperties()
                                   .withInput ("In", juce::AudioChannelSet::stereo())
                                   .withOutput ("Out", juce::AudioChannelSet::stereo()))
        , latency (latencyToReport)
    {
    }

    void prepareToPlay (double, int) override
    {
        // One slot more than the latency: the slot after the write position then holds the sample
        // written that many steps earlier. Clearing makes the output silent until the first input
        // sample comes round.
        ring.setSize (2, latency + 1);
        ring.clear();
        position = 0;
        setLatencySamples (latency);
    }

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            for (int channel = 0; channel < 2; ++channel)
            {
                // The write must come before the read, because with latency 0 the ring has a
                // single slot and both use it. With latency 2 there are three slots: writing slot
                // 0 reads slot 1, filled two samples ago.
                ring.setSample (channel, position, buffer.getSample (channel, i));
                buffer.setSample (channel, i, ring.getSample (channel, (position + 1) % ring.getNumSamples()));
            }
            position = (position + 1) % ring.getNumSamples();
        }
    }

    void releaseResources() override {}
    void fillInPluginDescription (juce::PluginDescription& description) const override { description.name = getName(); }
    const juce::String getName() const override { return "Delaying"; }
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return "Default"; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

private:
    const int latency;
    juce::AudioBuffer<float> ring;
    int position = 0;
};

TEST (LatencyCompensation, TheRenderIsAlignedWithItsInputWhateverTheLatency)
{
    const auto input = generateSignal (Signal::noise, 48000.0, 0.05);
    // The input is 0.05 s at 48 kHz, 2400 samples, so with latency 3000 the first real output
    // appears only after the whole input has gone in.
    for (int latency : { 0, 1, 100, 700, 3000 })
        for (int blockSize : { 64, 512 })
        {
            SCOPED_TRACE ("latency " + juce::String (latency) + ", block " + juce::String (blockSize));
            DelayingPlugin plugin (latency);
            const auto output = renderOffline (plugin, input, 48000.0, blockSize);
            ASSERT_EQ (output.getNumSamples(), input.getNumSamples());
            float largest = 0.0f;
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < input.getNumSamples(); ++i)
                    largest =
                        std::max (largest, std::abs (output.getSample (channel, i) - input.getSample (channel, i)));
            // The plug-in only copies samples, so the match needs no tolerance.
            EXPECT_EQ (largest, 0.0f);
        }
}
} // namespace
} // namespace tovan::host::test
