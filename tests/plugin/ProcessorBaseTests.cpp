/*
 * Checks what the common processor base gives a plugin: accepted bus layouts, the bypass
 * parameter, fixed answers to the host, the lengths set by preparation, and audio blocks that do
 * not allocate. A probe derives from the base, adds one parameter and an effect that leaves the
 * audio alone, and opens inner state to the tests. Tests build their own probes, so no processor
 * state passes between them. A last test proves that the allocation counter notices buffer growth,
 * without which a count of zero would mean nothing.
 */
#include "plugin/TovanProcessor.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <memory>

namespace tovan
{
namespace
{
/** The base around an identity effect, with its inner state visible to the tests. */
class BaseProbe : public TovanProcessor
{
public:
    explicit BaseProbe (Options options)
        : TovanProcessor (layout(), "Probe", {}, options)
    {
    }

    // Static because the constructor calls it while building the arguments for the base, before
    // there is an object to call it on. The base adds its bypass parameter after this list, which
    // is why a later test finds two parameters with bypass last.
    static juce::AudioProcessorValueTreeState::ParameterLayout layout()
    {
        juce::AudioProcessorValueTreeState::ParameterLayout l;
        l.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "gain", 1 }, "Gain", 0.0f, 1.0f, 1.0f));
        return l;
    }

    void prepareEffect (double, int) override { ++prepareCalls; }
    void processEffect (juce::AudioBuffer<float>&, const juce::AudioBuffer<float>*) override {}
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }

    using TovanProcessor::declickLength;
    using TovanProcessor::deltaGain;
    using TovanProcessor::dryBuffer;
    using TovanProcessor::dryDelay;
    using TovanProcessor::dryFadeLength;
    using TovanProcessor::freshStart;
    using TovanProcessor::wetGain;
    int prepareCalls = 0;
};

using Set = juce::AudioChannelSet;

// An omitted sidechain gives a layout with one input bus, whereas a disabled set still adds a
// second input bus with no channels. The two reach the layout check as different cases.
juce::AudioProcessor::BusesLayout layoutOf (Set in, Set out, std::optional<Set> sidechain = {})
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (in);
    layout.outputBuses.add (out);
    if (sidechain)
        layout.inputBuses.add (*sidechain);
    return layout;
}

TEST (ProcessorBase, BusLayoutRules)
{
    struct Case
    {
        // Feeds the second option, so the same mono to stereo layout can be tried with the
        // permission on and off; it is refused when off.
        bool monoInput;
        juce::AudioProcessor::BusesLayout layout;
        bool accepted;
    };
    const Case cases[] = {
        { true, layoutOf (Set::stereo(), Set::stereo()), true },
        { true, layoutOf (Set::mono(), Set::mono()), true },
        { true, layoutOf (Set::mono(), Set::stereo()), true },
        { false, layoutOf (Set::mono(), Set::stereo()), false },
        { true, layoutOf (Set::stereo(), Set::mono()), false },
        { true, layoutOf (Set::quadraphonic(), Set::quadraphonic()), false },
        { true, layoutOf (Set::stereo(), Set::stereo(), Set::disabled()), true },
        { true, layoutOf (Set::stereo(), Set::stereo(), Set::mono()), true },
        { true, layoutOf (Set::stereo(), Set::stereo(), Set::createLCR()), false },
    };

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        auto probe = std::make_unique<BaseProbe> (TovanProcessor::Options { true, cases[i].monoInput });
        EXPECT_EQ (probe->isBusesLayoutSupported (cases[i].layout), cases[i].accepted) << "case " << i;
    }
}

TEST (ProcessorBase, BusesAndCommonBypass)
{
    auto probe = std::make_unique<BaseProbe> (TovanProcessor::Options { true, false });
    ASSERT_EQ (probe->getBusCount (true), 2);
    EXPECT_EQ (probe->getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (probe->getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (probe->getBus (true, 1)->getName(), "Sidechain");
    EXPECT_FALSE (probe->getBus (true, 1)->isEnabled());

    const auto& parameters = probe->getParameters();
    ASSERT_EQ (parameters.size(), 2);
    auto* bypass = dynamic_cast<juce::AudioParameterBool*> (parameters.getLast());
    // Stops the test on a failed cast, since the lines below read through the pointer.
    ASSERT_NE (bypass, nullptr);
    EXPECT_EQ (bypass->paramID, "bypass");
    EXPECT_EQ (bypass->getName (100), "Bypass");
    EXPECT_EQ (probe->getBypassParameter(), bypass);
    EXPECT_EQ (probe->apvts.state.getType().toString(), "TOVAN_STATE");
}

TEST (ProcessorBase, HostStubs)
{
    auto probe = std::make_unique<BaseProbe> (TovanProcessor::Options {});
    EXPECT_EQ (probe->getName(), "Kalden Dezerador");
    EXPECT_EQ (probe->getNumPrograms(), 1);
    EXPECT_EQ (probe->getCurrentProgram(), 0);
    EXPECT_EQ (probe->getProgramName (0), "Default");
    EXPECT_EQ (probe->getProgramName (5), "Default");
    EXPECT_FALSE (probe->acceptsMidi());
    EXPECT_FALSE (probe->producesMidi());
    EXPECT_FALSE (probe->isMidiEffect());
    EXPECT_TRUE (probe->hasEditor());
    EXPECT_EQ (probe->getTailLengthSeconds(), 0.0);
    EXPECT_EQ (probe->getBusCount (true), 1) << "no sidechain unless asked for";
}

TEST (ProcessorBase, PrepareSetsRampsAndLengths)
{
    struct Case
    {
        double rate;
        bool bypassed;
        // In samples at the given rate: 10 ms for the dry fade and 7 ms, rounded to the nearest
        // sample, for the declick. At 44100 Hz the latter is 308.7, hence 309; truncation would
        // give 308.
        int dryFade, declick;
    };
    const Case cases[] = { { 44100.0, false, 441, 309 }, { 48000.0, true, 480, 336 }, { 96000.0, false, 960, 672 } };

    for (const auto& c : cases)
    {
        auto probe = std::make_unique<BaseProbe> (TovanProcessor::Options {});
        // Has to come before preparation, which takes the wet share straight from the parameter: 0
        // when bypassed, 1 otherwise.
        probe->bypassParameter->setValueNotifyingHost (c.bypassed ? 1.0f : 0.0f);
        probe->prepareToPlay (c.rate, 256);

        EXPECT_EQ (probe->prepareCalls, 1);
        EXPECT_EQ (probe->dryFadeLength, c.dryFade);
        EXPECT_EQ (probe->declickLength, c.declick);
        EXPECT_FALSE (probe->wetGain.isSmoothing()) << "prepare sets the wet share without a ramp";
        EXPECT_EQ (probe->wetGain.getCurrentValue(), c.bypassed ? 0.0f : 1.0f);
        EXPECT_EQ (probe->deltaGain.getCurrentValue(), 0.0f);
        EXPECT_EQ (probe->dryBuffer.getNumChannels(), 2);
        EXPECT_GE (probe->dryBuffer.getNumSamples(), 256);
        EXPECT_EQ (probe->dryDelay.size, 131072);
        EXPECT_TRUE (probe->freshStart);
    }
}

TEST (ProcessorBase, ResetOnlyRaisesAFlag)
{
    auto probe = std::make_unique<BaseProbe> (TovanProcessor::Options {});
    probe->prepareToPlay (48000.0, 64);
    probe->reset();
    probe->reset();
    // The single call comes from prepareToPlay, so two resets in a row have not prepared the
    // effect again.
    EXPECT_EQ (probe->prepareCalls, 1);
}

TEST (ProcessorBase, BlocksWithinThePreparedSizeDoNotAllocate)
{
    auto probe = std::make_unique<BaseProbe> (TovanProcessor::Options { false, true });
    probe->prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    buffer.clear();
    // One block runs before counting starts, so anything set up on first use is not held against
    // the later blocks.
    probe->processBlock (buffer, midi);

    for (int size : { 512, 1, 100 })
    {
        juce::AudioBuffer<float> block (2, size);
        block.clear();
        // Created after the block's own buffer, whose allocation would otherwise be counted.
        test::AllocationCounter counter;
        probe->processBlock (block, midi);
        EXPECT_EQ (counter.count(), 0) << "block of " << size;
    }
}
} // namespace
} // namespace tovan

namespace tovan::test
{
namespace
{
TEST (AllocationCounter, SeesBufferGrowthThroughTheCAllocator)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizer's runtime owns malloc, so the counter there sees operator new alone";
#endif
    juce::AudioBuffer<float> buffer (2, 16);
    AllocationCounter counter;
    // Going from 16 to 4096 samples per channel cannot fit in the old memory, so the buffer has to
    // allocate while the counter watches.
    buffer.setSize (2, 4096);
    EXPECT_GT (counter.count(), 0) << "JUCE buffers allocate with malloc; the counter must see it";
}
} // namespace
} // namespace tovan::test
