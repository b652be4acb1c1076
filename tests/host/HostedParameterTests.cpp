/*
 * Checks the parameters a host sees on the built bundle: their order, ids, names, step counts and
 * the conversion between text and value. Each test gets its own freshly loaded instance from the
 * fixture, so values set in one cannot leak into another. The expected list comes from a table
 * shared with other tests, while step counts and text cases stand beside the tests that use them.
 * No audio is prepared or processed here.
 */
#include "HostTestSupport.h"
#include "support/ExpectedParameters.h"

#include <gtest/gtest.h>

namespace tovan::host::test
{
namespace
{
using tovan::test::kExpectedParameters;

class HostedParameters : public ::testing::Test
{
protected:
    LoadedPlugin plugin = loadBuiltPlugin();
    // Bound to the instance that the member above owns. Members initialise in declaration order,
    // so this must stay below plugin.
    juce::AudioPluginInstance& instance = *plugin.instance;
};

TEST_F (HostedParameters, AppearInOrderWithTheirIdsNamesAndDefaultTexts)
{
    const auto& parameters = instance.getParameters();
    // An assertion rather than an expectation, because the loop below indexes the expected table
    // by the plug-in's count and would run past its end if the plug-in had more.
    ASSERT_EQ (parameters.size(), static_cast<int> (std::size (kExpectedParameters)));

    const ParameterLookup lookup (instance);
    for (int i = 0; i < parameters.size(); ++i)
    {
        const auto& expected = kExpectedParameters[i];
        auto* parameter = parameters[i];
        SCOPED_TRACE (expected.id);
        // The VST3 id is derived from the string id, so finding it by id proves the id itself.
        EXPECT_EQ (lookup.find (expected.id), parameter);
        EXPECT_EQ (lookup.idOf (*parameter), expected.id);
        EXPECT_EQ (parameter->getName (1024), expected.name);
        EXPECT_EQ (parameter->getText (parameter->getDefaultValue(), 1024), expected.defaultText);
        // On a new instance the current value must already be the default; the check before it
        // only formats the default value.
        EXPECT_EQ (parameter->getCurrentValueAsText(), expected.defaultText);
    }
}

TEST_F (HostedParameters, BypassIsLastAndFlaggedForTheHost)
{
    auto* bypass = instance.getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    EXPECT_EQ (bypass, instance.getParameters().getLast());
    // Compares addresses: the bypass the host is given and the parameter found by id must be one
    // and the same object.
    EXPECT_EQ (bypass, &parameterWithId (instance, "bypass"));
    EXPECT_EQ (bypass->getNumSteps(), 2);
}

TEST_F (HostedParameters, SteppedParametersReportTheirSteps)
{
    const struct
    {
        const char* id;
        int steps;
    } cases[] = { { "mode", 5 }, { "sync", 2 }, { "note", 19 }, { "stages", 5 }, { "voices", 4 }, { "monocheck", 2 } };

    for (const auto& c : cases)
    {
        auto& parameter = parameterWithId (instance, c.id);
        EXPECT_TRUE (parameter.isDiscrete()) << c.id;
        EXPECT_EQ (parameter.getNumSteps(), c.steps) << c.id;
    }
    // The continuous counterpart, so that a plug-in reporting everything as stepped would not
    // pass.
    EXPECT_FALSE (parameterWithId (instance, "mix").isDiscrete());
}

TEST_F (HostedParameters, TextsRoundTripThroughThePlugin)
{
    // Each text is turned into a normalised value and back, so the expected text shows both
    // parsing and formatting. Out-of-range input lands on the nearest limit: "20000" for centre
    // gives 8.00 kHz and "0.1" for delay gives 0.30 ms. Units count too: "1.5 s" ends at 40.0 ms,
    // where ignoring the unit would give 1.50 ms. Output shows one decimal, so "0.04" reads 0.0
    // dB.
    const struct
    {
        const char* id;
        const char* text;
        const char* expected;
    } cases[] = {
        { "rate", "1.2", "1.20 Hz" },
        { "rate", "10 Hz", "10.0 Hz" },
        { "rate", "0.001", "0.01 Hz" },
        { "centre", "1.2k", "1.20 kHz" },
        { "centre", "20000", "8.00 kHz" },
        { "centre", "250 Hz", "250 Hz" },
        { "delay", "7", "7.00 ms" },
        { "delay", "1.5 s", "40.0 ms" },
        { "delay", "0.1", "0.30 ms" },
        { "mix", "75%", "75%" },
        { "feedback", "-50", "-50%" },
        { "depth", "150", "100%" },
        { "output", "+3", "+3.0 dB" },
        { "output", "-1.5 dB", "-1.5 dB" },
        { "output", "0.04", "0.0 dB" },
        { "mode", "Flanger", "Flanger" },
        { "mode", "Through-Zero", "Through-Zero" },
        { "note", "1/4T", "1/4T" },
        { "stages", "12", "12" },
        { "voices", "3", "3" },
        { "sync", "On", "On" },
    };

    for (const auto& c : cases)
    {
        auto& parameter = parameterWithId (instance, c.id);
        EXPECT_EQ (parameter.getText (parameter.getValueForText (c.text), 1024), c.expected)
            << c.id << " from \"" << c.text << "\"";
    }
}

TEST_F (HostedParameters, StrictTextsRejectTyposInsteadOfPickingAnotherStep)
{
    auto& mode = parameterWithId (instance, "mode");
    // Matching ignores case but not spelling: "phaser" finds Phaser, while "Flangr" below throws
    // instead of settling on Flanger.
    EXPECT_EQ (mode.getText (ParameterLookup::valueForText (mode, "mode", "phaser"), 1024), "Phaser");
    EXPECT_THROW (ParameterLookup::valueForText (mode, "mode", "Flangr"), std::runtime_error);
    EXPECT_THROW (ParameterLookup::valueForText (parameterWithId (instance, "mix"), "mix", "half"), std::runtime_error);
    EXPECT_EQ (ParameterLookup::stepTexts (parameterWithId (instance, "stages")),
               juce::StringArray ({ "2", "4", "6", "8", "12" }));
}
} // namespace
} // namespace tovan::host::test
