#include "HostTestSupport.h"

#include <gtest/gtest.h>

namespace tovan::host::test
{
namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 256;

/** A legal value away from the default: an end of the range for stepped parameters, a point
    inside it for continuous ones (so a conversion through real units is exercised). */
float awayFromDefault (const juce::AudioProcessorParameter& parameter)
{
    const auto low = parameter.getDefaultValue() >= 0.5f;
    if (parameter.isDiscrete() || parameter.isBoolean())
        return low ? 0.0f : 1.0f;
    return low ? 0.17f : 0.83f;
}

void runOneBlock (juce::AudioPluginInstance& instance)
{
    instance.prepareToPlay (kRate, kBlock);
    juce::AudioBuffer<float> silence (2, kBlock);
    silence.clear();
    juce::MidiBuffer midi;
    instance.processBlock (silence, midi);
    instance.releaseResources();
}

// A plug-in that ignores its restored state passes every validator; only a host that loads the
// saved state into a new instance sees it.
TEST (HostedState, EveryParameterBypassIncludedSurvivesSaveAndLoad)
{
    auto source = loadBuiltPlugin (kRate, kBlock);
    for (auto* parameter : source.instance->getParameters())
    {
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (awayFromDefault (*parameter));
        parameter->endChangeGesture();
    }
    runOneBlock (*source.instance);
    juce::MemoryBlock state;
    source.instance->getStateInformation (state);

    auto restored = loadBuiltPlugin (kRate, kBlock);
    restored.instance->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    pumpMessages();

    const auto& expected = source.instance->getParameters();
    const auto& actual = restored.instance->getParameters();
    ASSERT_EQ (actual.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
    {
        SCOPED_TRACE (expected[i]->getName (64).toStdString());
        EXPECT_NEAR (actual[i]->getValue(), expected[i]->getValue(), 1.0e-6);
        EXPECT_NE (actual[i]->getValue(), actual[i]->getDefaultValue());
    }
}

} // namespace
} // namespace tovan::host::test
