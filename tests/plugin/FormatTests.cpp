/*
 * Checks the conversion between parameter values and the texts shown or typed for them, in both
 * directions. Tables of function pointer, input and expected result run through one loop per test,
 * so a new case is one more row. Formatting picks decimals and unit by thresholds, parsing accepts
 * loose input, and choice texts are matched against a list of names.
 */
#include "plugin/Format.h"
#include "plugin/Params.h"

#include <gtest/gtest.h>

namespace tovan
{
namespace
{
// One formatter call; the function pointer takes a single float, so formatters with more arguments
// need a wrapper.
struct TextCase
{
    juce::String (*format) (float);
    float value;
    const char* expected;
};

// Fix the sign argument of format::db, so that it fits the one-argument pointer in TextCase.
juce::String dbWithSign (float v) { return format::db (v, true); }
juce::String dbWithoutSign (float v) { return format::db (v, false); }

TEST (Format, ValueTextsFollowTheirThresholds)
{
    // The unrounded value picks the decimals and the unit: 9.999 is below 10 and keeps two
    // decimals as "10.00 Hz", and 999.6 stays "1000 Hz" instead of becoming kHz. For dB the
    // rounded value decides the sign, so neither 0.04 nor -0.04 shows one.
    const TextCase cases[] = {
        { format::hz, 0.6f, "0.60 Hz" },     { format::hz, 9.999f, "10.00 Hz" },   { format::hz, 12.0f, "12.0 Hz" },
        { format::hz, 99.96f, "100.0 Hz" },  { format::hz, 800.0f, "800 Hz" },     { format::hz, 999.6f, "1000 Hz" },
        { format::hz, 1500.0f, "1.50 kHz" }, { format::hz, 9999.6f, "10.00 kHz" }, { format::hz, 12000.0f, "12.0 kHz" },
        { format::ms, 0.3f, "0.30 ms" },     { format::ms, 12.0f, "12.0 ms" },     { format::ms, 250.0f, "250 ms" },
        { format::ms, 999.6f, "1000 ms" },   { format::ms, 1500.0f, "1.50 s" },    { format::percent, 50.0f, "50%" },
        { format::percent, -95.0f, "-95%" }, { dbWithSign, 3.0f, "+3.0 dB" },      { dbWithoutSign, 3.0f, "3.0 dB" },
        { dbWithSign, -1.5f, "-1.5 dB" },    { dbWithSign, -0.04f, "0.0 dB" },     { dbWithSign, 0.04f, "0.0 dB" },
        { format::ratio, 4.0f, "4 : 1" },    { format::ratio, 2.5f, "2.5 : 1" },   { format::ratio, 1.96f, "2 : 1" },
        { format::ratio, 12.4f, "12 : 1" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.format (c.value), juce::String (c.expected)) << "value " << c.value;

    // Kept out of the table because its text is not ASCII: juce::String needs the UTF-8 wrapper to
    // read it correctly.
    EXPECT_EQ (format::ratio (99.5f), juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x9e : 1")));
}

struct ParseCase
{
    float (*parse) (const juce::String&);
    const char* text;
    float expected;
};

TEST (Format, ParsersAreLenient)
{
    // A comma works as a decimal point, and text without a number gives 0. The unit scales the
    // result: "1.2k" is 1200 Hz and "1.5 s" is 1500 ms, while a bare "7" is taken as ms.
    const ParseCase cases[] = {
        { format::parseNumber, " 1,5 ", 1.5f },  { format::parseNumber, "50%", 50.0f },
        { format::parseNumber, "-3 dB", -3.0f }, { format::parseNumber, "abc", 0.0f },
        { format::parseHz, "440 Hz", 440.0f },   { format::parseHz, "1.2k", 1200.0f },
        { format::parseHz, "2 kHz", 2000.0f },   { format::parseMs, "20 ms", 20.0f },
        { format::parseMs, "1.5 s", 1500.0f },   { format::parseMs, "7", 7.0f },
        { format::parseRatio, "4:1", 4.0f },     { format::parseRatio, "INF", 1000000.0f },
    };

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (c.parse (c.text), c.expected) << "text |" << c.text << "|";
}
TEST (Format, ChoiceTextsNameAChoiceWithoutRegardToCaseAndBlanks)
{
    const auto notes = notes::names();
    struct Case
    {
        const char* text;
        const char* names; // nullptr: names no choice
    };
    // Blanks may stand anywhere and case is ignored, but the whole name must match: "4" and
    // "1/4DD" name nothing, though each shares characters with a real name.
    const Case cases[] = {
        { "1/4D", "1/4D" }, { "1/4d", "1/4D" }, { "1/4 D", "1/4D" },  { " 1 / 4 t ", "1/4T" }, { "1/4", "1/4" },
        { "2/1", "2/1" },   { "1/3", nullptr }, { "4", nullptr },     { "quarter", nullptr },  { "0.60 Hz", nullptr },
        { "", nullptr },    { "   ", nullptr }, { "1/4DD", nullptr }, { "1/64", "1/64" },
    };
    for (const auto& c : cases)
    {
        // Adds the text to the failure message, as the checks below print just the indices.
        SCOPED_TRACE (c.text);
        const auto index = format::choiceIndex (notes, c.text);
        if (c.names == nullptr)
            EXPECT_EQ (index, -1);
        else
            EXPECT_EQ (index, notes.indexOf (c.names));
    }

    // Both entries are equal once case is ignored, so the result shows which rule won: "AB" skips
    // the loose match at 0 for the exact one at 1.
    const juce::StringArray clash { "ab", "AB" };
    EXPECT_EQ (format::choiceIndex (clash, "AB"), 1) << "an exact match first";
    EXPECT_EQ (format::choiceIndex (clash, "a B"), 0) << "else the first loose one";
}

} // namespace
} // namespace tovan
