/*
 * Checks the rules that turn one wheel step into a parameter's next value. A rule is a callable
 * that takes the current value, a direction and a fine flag and returns the new value in the
 * parameter's own unit. The first tests build rules directly: an even grid, a ladder of time steps
 * and a list of entries. The last one lets wheel::defaultFor pick a rule for parameters that
 * differ in type, range and shown text, and runs it through the same kind of step table.
 */
#include "gui/Wheel.h"
#include "plugin/Format.h"
#include "plugin/Params.h"

#include <gtest/gtest.h>

#include <memory>

namespace tovan
{
namespace
{
constexpr int up = 1, down = -1;

// One call of a rule and its result. Both from and expected are plain values, not normalised ones.
struct StepCase
{
    const char* what;
    float from;
    int direction;
    bool fine;
    float expected;
};

void expectSteps (const wheel::Rule& rule, std::initializer_list<StepCase> cases)
{
    // An empty rule cannot be called, so the helper stops here. ASSERT leaves just this function;
    // the calling test carries on.
    ASSERT_TRUE (rule);
    // The tolerance grows with the expected value but never drops below 1e-5: a result of 1600 may
    // be off by 0.016, one of 0.06 by 0.00001.
    for (const auto& c : cases)
        EXPECT_NEAR (rule (c.from, c.direction, c.fine), c.expected, 1.0e-5f * std::max (1.0f, c.expected))
            << c.what << ": from " << c.from;
}

TEST (WheelRule, LinearLandsOnTheGridFirst)
{
    // A step goes to the next multiple in its direction instead of adding the step size: 2.4
    // upwards gives 3, not 3.4. Fine uses a grid five times as dense, so 3.05 downwards lands on
    // 3.0, the multiple of 0.2 below it.
    expectSteps (wheel::linear (1.0f), { { "between multiples, up", 2.4f, up, false, 3.0f },
                                         { "between multiples, down", 2.4f, down, false, 2.0f },
                                         { "on a multiple, up", 3.0f, up, false, 4.0f },
                                         { "on a multiple, down", 3.0f, down, false, 2.0f },
                                         { "zero counts as downwards", 3.0f, 0, false, 2.0f },
                                         { "float noise below a multiple", 2.9999999f, up, false, 4.0f },
                                         { "negative values", -2.4f, up, false, -2.0f },
                                         { "fine is a fifth", 3.0f, up, true, 3.2f },
                                         { "fine between multiples", 3.05f, down, true, 3.0f } });
    expectSteps (wheel::linear (5.0f),
                 { { "percent step", 42.0f, up, false, 45.0f }, { "percent fine", 42.0f, up, true, 43.0f } });
}

TEST (WheelRule, TimeLadder)
{
    // The step size depends on the range the value lies in, and the value then moves to the next
    // multiple of that step: 12.3 goes to 13 and 31 to 32. A value on a bound takes the step of
    // the range it moves into, so 500 goes up by 50 but down by 20. Fine divides the step by five:
    // 12.3 on a grid of 0.2 gives 12.4.
    expectSteps (wheel::time(), { { "1 ms steps", 12.3f, up, false, 13.0f },
                                  { "1 ms steps again", 13.0f, up, false, 14.0f },
                                  { "1 ms steps down", 13.0f, down, false, 12.0f },
                                  { "20 ms steps below 500", 480.0f, up, false, 500.0f },
                                  { "on the bound, the larger step upwards", 500.0f, up, false, 550.0f },
                                  { "on the bound, the smaller step downwards", 500.0f, down, false, 480.0f },
                                  { "hundredths below 0.1 ms", 0.05f, up, false, 0.06f },
                                  { "tenths below 1 ms", 0.5f, up, false, 0.6f },
                                  { "half ms below 5 ms", 2.2f, up, false, 2.5f },
                                  { "2 ms below 50", 31.0f, up, false, 32.0f },
                                  { "5 ms below 100", 62.0f, up, false, 65.0f },
                                  { "10 ms below 200", 150.0f, down, false, 140.0f },
                                  { "100 ms below 2 s", 1500.0f, up, false, 1600.0f },
                                  { "200 ms below 5 s", 3000.0f, up, false, 3200.0f },
                                  { "500 ms from 5 s", 6000.0f, up, false, 6500.0f },
                                  { "fine is a fifth of the rung", 12.3f, up, true, 12.4f },
                                  { "fine on the 50 ms rung", 600.0f, down, true, 590.0f } });
}

TEST (WheelRule, ListMovesToTheNeighbouringEntry)
{
    // Entries are compared by value, not by their place in the braces. A value between two entries
    // goes to the nearer one in the direction of travel, and both ends hold instead of wrapping
    // round.
    const auto rule = wheel::list ({ 8.0f, 1.0f, 4.0f, 2.0f }); // any order
    expectSteps (rule, { { "next", 2.0f, up, false, 4.0f },
                         { "previous", 4.0f, down, false, 2.0f },
                         { "between entries, up", 5.0f, up, false, 8.0f },
                         { "between entries, down", 5.0f, down, false, 4.0f },
                         { "stays on the last", 8.0f, up, false, 8.0f },
                         { "stays on the first", 1.0f, down, false, 1.0f },
                         { "within the tolerance of an entry", 4.003f, up, false, 8.0f },
                         { "fine is ignored", 2.0f, up, true, 4.0f } });
}

TEST (WheelRule, RatioList)
{
    using V = std::vector<float>;
    // The upper limit is itself an entry, so the wheel can reach it: 30 follows 24 directly, and 5
    // follows 4. A limit already in the series, such as 20 or 24, is not added twice, and one
    // below 1 leaves itself as the sole entry.
    EXPECT_EQ (wheel::ratioList (20.0f), (V { 1, 2, 3, 4, 6, 8, 10, 12, 14, 16, 18, 20 }));
    EXPECT_EQ (wheel::ratioList (30.0f), (V { 1, 2, 3, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 30 }));
    EXPECT_EQ (wheel::ratioList (24.0f), (V { 1, 2, 3, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24 }));
    EXPECT_EQ (wheel::ratioList (5.0f), (V { 1, 2, 3, 4, 5 }));
    EXPECT_EQ (wheel::ratioList (0.5f), (V { 0.5f }));
}

//==================================================================================================
// Parameters of every kind, as the product's factories and JUCE make them.
using Factory = std::unique_ptr<juce::RangedAudioParameter> (*)();

std::unique_ptr<juce::RangedAudioParameter> decibels60()
{
    return params::decibels ("gain", "Gain", -30.0f, 30.0f, 0.0f, 0.0f);
}
std::unique_ptr<juce::RangedAudioParameter> decibels10()
{
    // A span of 10 dB against the 60 dB above. The unit is the same, so the range alone has to
    // select the finer step.
    return params::decibels ("trim", "Trim", -5.0f, 5.0f, 0.0f, 0.0f);
}
std::unique_ptr<juce::RangedAudioParameter> milliseconds()
{
    return params::timeMs ("delay", "Delay", 1.0f, 1000.0f, 10.0f);
}
std::unique_ptr<juce::RangedAudioParameter> secondsShownAsSeconds()
{
    // The middle is the geometric mean, sqrt(1000 * 2000) = 1414 ms. The text therefore says
    // seconds while the value is held in milliseconds.
    return params::timeMs ("long", "Long", 1000.0f, 2000.0f, 1000.0f); // mid text "1.41 s"
}
std::unique_ptr<juce::RangedAudioParameter> heldInSeconds()
{
    // The reverse case: the value runs from 0 to 1 in seconds, and the text function multiplies by
    // 1000 to show milliseconds. The middle value 0.5 reads as 500 ms.
    return std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID { "attack", 1 }, "Attack", juce::NormalisableRange<float> (0.0f, 1.0f), 0.1f,
        juce::AudioParameterFloatAttributes().withStringFromValueFunction ([] (float seconds, int)
                                                                           { return format::ms (seconds * 1000.0f); }));
}
std::unique_ptr<juce::RangedAudioParameter> ratio (float end)
{
    return std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID { "ratio", 1 }, "Ratio", juce::NormalisableRange<float> (1.0f, end), 2.0f,
        juce::AudioParameterFloatAttributes().withStringFromValueFunction ([] (float v, int)
                                                                           { return format::ratio (v); }));
}
std::unique_ptr<juce::RangedAudioParameter> ratio20() { return ratio (20.0f); }
std::unique_ptr<juce::RangedAudioParameter> ratio30() { return ratio (30.0f); }
std::unique_ptr<juce::RangedAudioParameter> percent100() { return params::percent ("mix", "Mix", 0.0f, 100.0f, 50.0f); }
std::unique_ptr<juce::RangedAudioParameter> percent40()
{
    return params::percent ("spread", "Spread", 0.0f, 40.0f, 20.0f);
}
std::unique_ptr<juce::RangedAudioParameter> frequency()
{
    return params::frequency ("rate", "Rate", 0.05f, 20.0f, 1.0f);
}
std::unique_ptr<juce::RangedAudioParameter> plainFloat()
{
    return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "amount", 1 }, "Amount", 0.0f, 1.0f, 0.5f);
}
std::unique_ptr<juce::RangedAudioParameter> choice()
{
    // The plain value of a choice is its index, here 0 to 2.
    return std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { "mode", 1 }, "Mode",
                                                         juce::StringArray { "Chorus", "Flanger", "Phaser" }, 0);
}
std::unique_ptr<juce::RangedAudioParameter> integer()
{
    return std::make_unique<params::IntParam> (juce::ParameterID { "stages", 1 }, "Stages", 2, 12, 4);
}
std::unique_ptr<juce::RangedAudioParameter> toggle()
{
    return std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "sync", 1 }, "Sync", false);
}

// The braces in the table keep the arrays behind the step lists alive as long as the table itself.
// A DefaultCase copied out of it would not take them along.
struct DefaultCase
{
    const char* what;
    Factory make;
    std::initializer_list<StepCase> steps; // empty: the parameter has no rule
};

TEST (WheelRule, DefaultForChoosesByTypeThenMidText)
{
    // Choice, integer and switch are recognised by type, the others by the unit in their text at
    // the middle of the range. In the seconds form the ladder works on milliseconds: 0.0123 s is
    // 12.3 ms, steps to 13 ms and returns 0.013. Likewise 0.5 s goes to 550 ms, or 0.55.
    const DefaultCase cases[] = {
        { "dB over 60 dB: whole dB",
          decibels60,
          { { "up", -3.0f, up, false, -2.0f }, { "fine", -3.0f, up, true, -2.8f } } },
        { "dB over 10 dB: half dB",
          decibels10,
          { { "up", 1.0f, up, false, 1.5f }, { "fine", 1.0f, down, true, 0.9f } } },
        { "ms: the ladder",
          milliseconds,
          { { "12.3 up", 12.3f, up, false, 13.0f }, { "480 up", 480.0f, up, false, 500.0f } } },
        { "shown in s, held in ms: the ladder", secondsShownAsSeconds, { { "1500 up", 1500.0f, up, false, 1600.0f } } },
        { "held in s, shown in ms: the seconds form",
          heldInSeconds,
          { { "0.0123 up", 0.0123f, up, false, 0.013f }, { "0.5 up", 0.5f, up, false, 0.55f } } },
        { "ratio to 20",
          ratio20,
          { { "4 up", 4.0f, up, false, 6.0f },
            { "18 up", 18.0f, up, false, 20.0f },
            { "stays at 20", 20.0f, up, false, 20.0f } } },
        { "ratio to 30", ratio30, { { "24 up", 24.0f, up, false, 30.0f }, { "30 down", 30.0f, down, false, 24.0f } } },
        { "percent over 100: 5",
          percent100,
          { { "up", 50.0f, up, false, 55.0f }, { "fine", 50.0f, up, true, 51.0f } } },
        { "percent over 40: 1", percent40, { { "up", 20.0f, up, false, 21.0f }, { "fine", 20.0f, up, true, 20.2f } } },
        { "Hz: no rule", frequency, {} },
        { "no unit: no rule", plainFloat, {} },
        { "choice: one entry", choice, { { "up", 1.0f, up, false, 2.0f }, { "down", 1.0f, down, false, 0.0f } } },
        { "integer: one", integer, { { "up", 4.0f, up, false, 5.0f } } },
        { "switch: the other state",
          toggle,
          { { "on upwards", 0.0f, up, false, 1.0f }, { "off downwards", 1.0f, down, false, 0.0f } } },
    };

    for (const auto& c : cases)
    {
        // expectSteps reports failures from its own lines, so the trace is what names the
        // parameter concerned.
        SCOPED_TRACE (c.what);
        const auto parameter = c.make();
        const auto rule = wheel::defaultFor (*parameter);
        // No steps means that defaultFor must return an empty rule. The message prints the middle
        // text, since that is what the choice was based on.
        if (c.steps.size() == 0)
            EXPECT_FALSE (rule) << "mid text: " << parameter->getText (0.5f, 32);
        else
            expectSteps (rule, c.steps);
    }
}

} // namespace
} // namespace tovan
