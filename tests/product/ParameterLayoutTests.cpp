/*
 * Pins the parameter list that hosts see: order, ids, names, default texts and version hints
 * against a shared table of expected values, then how typed text becomes a parameter value. Each
 * test builds its own processor and reads it without preparing it.
 */
#include "product/VorlanProcessor.h"
#include "support/ExpectedParameters.h"

#include <gtest/gtest.h>

#include <memory>

namespace vorlan
{
namespace
{
TEST (ParameterLayout, SixteenParametersInOrderWithTheirDefaults)
{
    const auto& expected = tovan::test::kExpectedParameters;

    auto processor = std::make_unique<VorlanProcessor>();
    const auto& parameters = processor->getParameters();
    // The sizes must match before the loop, which indexes expected by the processor's own count.
    ASSERT_EQ (parameters.size(), (int)std::size (expected));

    for (int i = 0; i < parameters.size(); ++i)
    {
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (parameters[i]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->paramID, expected[i].id);
        EXPECT_EQ (p->getName (100), expected[i].name);
        EXPECT_EQ (p->getText (p->getDefaultValue(), 100), expected[i].defaultText) << p->paramID;
        EXPECT_EQ (p->getVersionHint(), 1);
    }

    EXPECT_EQ (processor->getBypassParameter(), parameters.getLast());
    EXPECT_TRUE (parameters[9]->isDiscrete()) << "voices is stepped for hosts";
    EXPECT_FLOAT_EQ (processor->currentRateHz.load(), 0.6f);
}

TEST (ParameterLayout, RangesAndParsers)
{
    auto processor = std::make_unique<VorlanProcessor>();
    auto& apvts = processor->apvts;

    struct Case
    {
        const juce::String& id;
        const char* text;
        float real;
    };
    // Text is read with its unit and then held to the range: 1.5 s is 1500 ms and ends at the 40
    // ms limit, and -200% ends at -95.
    const Case cases[] = {
        { ids::rate, "20 Hz", 10.0f },  { ids::rate, "0.001", 0.01f },    { ids::delay, "1.5 s", 40.0f },
        { ids::delay, "0.3 ms", 0.3f }, { ids::centre, "1.2k", 1200.0f }, { ids::feedback, "-200%", -95.0f },
        { ids::output, "+6 dB", 6.0f }, { ids::mix, "75", 75.0f },
    };

    for (const auto& c : cases)
    {
        auto* p = apvts.getParameter (c.id);
        // The tolerance allows for the round trip through the normalised value: for 1200 Hz it is
        // about 0.12 Hz.
        EXPECT_NEAR (p->convertFrom0to1 (p->getValueForText (c.text)), c.real, std::abs (c.real) * 1e-4f + 1e-5f)
            << c.id << " " << c.text;
    }

    auto* mode = apvts.getParameter (ids::mode);
    EXPECT_EQ (mode->getText (mode->getValueForText ("Through-Zero"), 100), "Through-Zero");
}
} // namespace
} // namespace vorlan
