/*
 * Pins the strings drawn on the screen's plot, from the reference, rate and depth chips to axis
 * values, times ago and grid labels, along with the step between time marks. The tests hand plain
 * settings, axes or numbers to the text functions and compare the results exactly. Many inputs sit
 * on a rounding or unit boundary, so a change of decimals shows up there first.
 */
#include "product/ScreenText.h"

#include <gtest/gtest.h>

namespace vorlan
{
namespace
{
using namespace screen;

// U+2212, built from its code point so that the string does not depend on the source file's
// encoding.
const juce::String minus = juce::String::charToString (0x2212);

Settings settingsIn (Mode mode)
{
    Settings s;
    s.mode = mode;
    return s;
}

TEST (ScreenText, TheReferenceChipNamesWhatTheLineStandsFor)
{
    auto chorus = settingsIn (Mode::chorus);
    chorus.delayMs = 12.5f;
    auto flanger = settingsIn (Mode::flanger);
    flanger.delayMs = 2.0f;
    auto highCentre = settingsIn (Mode::phaser);
    highCentre.centreHz = 1500.0f;
    auto lowCentre = settingsIn (Mode::phaser);
    lowCentre.centreHz = 800.0f;

    struct Case
    {
        Settings s;
        const char* expected;
    };
    const Case cases[] = {
        { chorus, "DELAY 12.5 ms" },
        { flanger, "DELAY 2.0 ms" },
        { highCentre, "CENTER 1.50 kHz" },
        { lowCentre, "CENTER 800 Hz" },
        { settingsIn (Mode::vibrato), "LATENCY 8.0 ms" },
        { settingsIn (Mode::throughZero), "ZERO 8.0 ms" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (referenceText (c.s), c.expected);
}

TEST (ScreenText, RateShowsTheFreeRateOrTheTempoDivision)
{
    struct Case
    {
        float rateHz;
        bool sync;
        int note;
        const char* expected;
    };
    // With sync on, the 2.3 Hz is ignored and the note index picks the division. Free rates have
    // two decimals below 10 and one from there: 9.994 gives 9.99, 10 gives 10.0.
    const Case cases[] = {
        { 0.6f, false, 0, "RATE 0.60 Hz" },  { 10.0f, false, 0, "RATE 10.0 Hz" }, { 9.994f, false, 0, "RATE 9.99 Hz" },
        { 0.01f, false, 0, "RATE 0.01 Hz" }, { 2.3f, true, 11, "RATE 1/4" },      { 2.3f, true, 18, "RATE 2/1" },
        { 2.3f, true, 0, "RATE 1/64" },
    };
    for (const auto& c : cases)
    {
        Settings s;
        s.rateHz = c.rateHz;
        s.sync = c.sync;
        s.note = c.note;
        EXPECT_EQ (rateText (s), c.expected);
    }
}

TEST (ScreenText, DepthIsAWholePercentage)
{
    struct Case
    {
        float depth;
        const char* expected;
    };
    // 12.5 must give 13: a half rounds up, where rounding to even would give 12.
    for (const auto& c : { Case { 50.0f, "DEPTH 50 %" }, Case { 33.33f, "DEPTH 33 %" }, Case { 12.5f, "DEPTH 13 %" },
                           Case { 0.0f, "DEPTH 0 %" }, Case { 100.0f, "DEPTH 100 %" } })
    {
        Settings s;
        s.depth = c.depth;
        EXPECT_EQ (depthText (s), c.expected);
    }
}

TEST (ScreenText, ValuesCarryTheAxisUnit)
{
    const Axis ms { false, 10.5f, 16.5f, 1.5f };
    const Axis hz { true, 20.0f, 20000.0f, 0.0f };
    EXPECT_EQ (valueText (ms, 12.5f), "12.5 ms");
    // 9.5 lies below the axis's lower end of 10.5 and is still written as it is, not clamped.
    EXPECT_EQ (valueText (ms, 9.5f), "9.50 ms");
    EXPECT_EQ (valueText (ms, 9.996f), "10.00 ms") << "two decimals below 10, however it rounds";
    EXPECT_EQ (valueText (ms, 14.04f), "14.0 ms");
    EXPECT_EQ (valueText (hz, 1500.0f), "1.50 kHz");
    EXPECT_EQ (valueText (hz, 12345.0f), "12.3 kHz");
    EXPECT_EQ (valueText (hz, 432.6f), "433 Hz");
}

TEST (ScreenText, TimesAgoUseTheTypographicMinus)
{
    EXPECT_EQ (secondsText (0.0f, 0.2f), "0");
    // Anything this close to zero counts as now and gets neither sign nor unit.
    EXPECT_EQ (secondsText (0.0009f, 0.1f), "0");
    EXPECT_EQ (secondsText (0.2f, 0.2f), minus + "0.2 s");
    EXPECT_EQ (secondsText (0.4f, 0.2f), minus + "0.4 s");
    EXPECT_EQ (secondsText (5.0f, 5.0f), minus + "5 s");
    EXPECT_EQ (secondsText (2.5f, 1.0f), minus + "3 s") << "whole seconds round half away from zero";
    EXPECT_FALSE (secondsText (1.0f, 0.5f).containsChar ('-'));
}

TEST (ScreenText, GridLabelsAreIntegersWhereTheValueIsOne)
{
    EXPECT_EQ (gridLabel (12.0f), "12");
    // The 0.004 stands for the error a computed grid value may carry.
    EXPECT_EQ (gridLabel (12.004f), "12");
    EXPECT_EQ (gridLabel (13.5f), "13.5");
    EXPECT_EQ (gridLabel (0.5f), "0.5");
    EXPECT_EQ (gridLabel (1.5f), "1.5");
}

TEST (ScreenText, TheTimeStepSplitsTheWindowIntoAtMostFourAndAHalfSteps)
{
    struct Case
    {
        float window, step;
    };
    // The smallest step of 0.1, 0.2, 0.5, 1, 2 or 5 that fits at most 4.5 times: 0.45 / 0.1 is
    // just 4.5 and passes, 0.5 / 0.1 is 5 and moves on to 0.2.
    const Case cases[] = { { 0.45f, 0.1f },        { 0.5f, 0.2f }, { 0.9f, 0.2f }, { 1.0f, 0.5f }, { 2.25f, 0.5f },
                           { 10.0f / 3.0f, 1.0f }, { 4.5f, 1.0f }, { 9.0f, 2.0f }, { 10.0f, 5.0f } };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (timeStep (c.window), c.step) << c.window;
}

} // namespace
} // namespace vorlan
