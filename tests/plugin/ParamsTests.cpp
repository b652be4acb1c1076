/*
 * Checks the parameter factories, the logarithmic range and the table of note divisions through
 * the values and texts a host would get. Texts are parsed to a normalised 0 to 1 value, so the
 * tests convert that back through the parameter's range before comparing. The division tests tie
 * each name to its place in the table, since names and lengths are looked up by the same index.
 */
#include "plugin/Params.h"

#include <gtest/gtest.h>

namespace tovan
{
namespace
{
TEST (Params, LogRangeMapsBothWaysAndClamps)
{
    const auto range = params::logRange (0.01f, 10.0f);
    EXPECT_NEAR (range.convertFrom0to1 (0.0f), 0.01f, 1e-7f);
    EXPECT_NEAR (range.convertFrom0to1 (1.0f), 10.0f, 1e-5f);
    // Halfway along a logarithmic range lies the geometric mean: sqrt (0.01 * 10) = 0.316, not
    // 5.005.
    EXPECT_NEAR (range.convertFrom0to1 (0.5f), std::sqrt (0.1f), 1e-5f);
    // The position is the log of the ratio to the minimum over the log of the whole span: 0.6 /
    // 0.01 = 60 and 10 / 0.01 = 1000, giving about 0.593.
    EXPECT_NEAR (range.convertTo0to1 (0.6f), std::log (60.0f) / std::log (1000.0f), 1e-6f);
    EXPECT_EQ (range.convertTo0to1 (100.0f), 1.0f);
    EXPECT_EQ (range.convertTo0to1 (0.0f), 0.0f);
    EXPECT_EQ (range.snapToLegalValue (20.0f), 10.0f);
}

// Hosts reach parameters through the base class, where JUCE makes the text functions public.
std::unique_ptr<juce::RangedAudioParameter> ranged (std::unique_ptr<juce::AudioParameterFloat> p) { return p; }

TEST (Params, FactoriesAttachTextsAndParsers)
{
    auto rate = ranged (params::frequency ("rate", "Rate", 0.01f, 10.0f, 0.6f));
    EXPECT_EQ (rate->getCurrentValueAsText(), "0.60 Hz");
    EXPECT_EQ (rate->paramID, "rate");
    EXPECT_EQ (rate->getVersionHint(), 1);
    // The k suffix makes this 1200 Hz, far above the 10 Hz maximum.
    EXPECT_NEAR (rate->convertFrom0to1 (rate->getValueForText ("1.2k")), 10.0f, 1e-4f) << "parsed values clamp";

    auto delay = ranged (params::timeMs ("delay", "Delay", 0.3f, 40.0f, 12.0f));
    EXPECT_EQ (delay->getCurrentValueAsText(), "12.0 ms");
    EXPECT_NEAR (delay->convertFrom0to1 (delay->getValueForText ("0.02 s")), 20.0f, 1e-3f);

    auto gain = ranged (params::decibels ("output", "Output", -24.0f, 24.0f, 0.0f, 0.0f));
    EXPECT_EQ (gain->getCurrentValueAsText(), "0.0 dB");
    // A positive gain carries a plus sign, while the zero above has none.
    EXPECT_EQ (gain->getText (gain->convertTo0to1 (3.0f), 0), "+3.0 dB");

    auto mix = ranged (params::percent ("mix", "Mix", 0.0f, 100.0f, 50.0f));
    EXPECT_EQ (mix->getCurrentValueAsText(), "50%");
    EXPECT_FLOAT_EQ (mix->convertFrom0to1 (mix->getValueForText ("75 %")), 75.0f);
    EXPECT_TRUE (mix->label.isEmpty());
}

TEST (Params, IntParamReportsItselfDiscrete)
{
    params::IntParam voices ({ "voices", 1 }, "Voices", 1, 4, 2);
    const juce::AudioProcessorParameter& asHostSeesIt = voices;
    EXPECT_TRUE (asHostSeesIt.isDiscrete());
    // Both ends count as steps: 1, 2, 3 and 4.
    EXPECT_EQ (asHostSeesIt.getNumSteps(), 4);
    EXPECT_EQ (voices.get(), 2);
}

TEST (Notes, NineteenDivisionsInOrder)
{
    const auto names = notes::names();
    ASSERT_EQ (names.size(), 19);
    EXPECT_EQ (names[0], "1/64");
    EXPECT_EQ (names[17], "1/1");
    EXPECT_EQ (names[18], "2/1");

    const auto& table = notes::divisions();
    for (int i = 0; i < notes::numDivisions; ++i)
        EXPECT_EQ (names[i], table[(size_t)i].name);
    // Entries 1 and 4 share the plain length of 0.125 beats, giving about 0.083 and 0.1875. Entry
    // 15 is two thirds of 4 beats.
    EXPECT_DOUBLE_EQ (table[1].beats, 0.125 * 2.0 / 3.0) << "a triplet is two thirds of the plain division";
    EXPECT_DOUBLE_EQ (table[4].beats, 0.125 * 1.5) << "a dotted division is one and a half of it";
    EXPECT_DOUBLE_EQ (table[15].beats, 8.0 / 3.0);
}
} // namespace
} // namespace tovan
