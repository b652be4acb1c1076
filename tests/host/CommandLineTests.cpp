/*
 * Feeds command lines to `parseCommandLine` and checks either the options that come back or the
 * `UsageError` it throws. The accepting tests cover explicit values, defaults and the way a
 * setting is cut into id and text. One table holds the refusals, one broken rule to a row. Nothing
 * here opens a bundle or an audio file, so the paths are only text.
 */
#include "CommandLine.h"
#include "HostError.h"

#include <gtest/gtest.h>

namespace tovan::host
{
namespace
{
// Cuts at each space, so keep single spaces between words: two in a row would give an empty
// argument.
juce::StringArray split (const char* text) { return juce::StringArray::fromTokens (text, " ", "\""); }

TEST (CommandLine, TakesEveryOptionTheReadmeShows)
{
    // The first literal ends in a space. Without it the joined text would read
    // `mode=Flanger--set`.
    const auto options = parseCommandLine (split ("--bundle /b.vst3 --in in.wav --out out.wav --set mode=Flanger "
                                                  "--set feedback=60 --set mix=50% --block 256"));
    EXPECT_EQ (options.bundle.getFullPathName(), "/b.vst3");
    EXPECT_EQ (options.input.getFileName(), "in.wav");
    EXPECT_EQ (options.output.getFileName(), "out.wav");
    // The input was given as a bare `in.wav`, so the parser itself has to make the path absolute.
    EXPECT_TRUE (juce::File::isAbsolutePath (options.input.getFullPathName()));
    // ASSERT rather than EXPECT: a shorter list must end the test before it is indexed below.
    ASSERT_EQ (options.settings.size(), 3u);
    EXPECT_EQ (options.settings[0].id, "mode");
    EXPECT_EQ (options.settings[0].text, "Flanger");
    EXPECT_EQ (options.settings[2].text, "50%");
    EXPECT_EQ (options.blockSize, 256);
    // No `--rate` was given, so 48000 is the default, and `sampleRateGiven` tells it from a
    // requested 48000.
    EXPECT_EQ (options.sampleRate, 48000.0);
    EXPECT_FALSE (options.sampleRateGiven);
}

TEST (CommandLine, KeepsTheWholeValueAfterTheFirstEquals)
{
    // Passed as a list because `split` would break `note = 1/4T` into three arguments. The cut
    // falls at the first equals sign and the spaces around it go; `x==1` therefore leaves `=1`.
    const auto options =
        parseCommandLine ({ "--bundle", "/b.vst3", "--info", "--set", "note = 1/4T", "--set", "x==1" });
    EXPECT_EQ (options.settings[0].id, "note");
    EXPECT_EQ (options.settings[0].text, "1/4T");
    EXPECT_EQ (options.settings[1].text, "=1");
}

TEST (CommandLine, GeneratedSignalsTakeRateAndLength)
{
    const auto options =
        parseCommandLine (split ("--bundle /b.vst3 --signal impulse --seconds 0.25 --rate 96000 --out o.wav"));
    ASSERT_TRUE (options.signal.has_value());
    EXPECT_EQ (*options.signal, Signal::impulse);
    // 0.25 has an exact binary form, so comparing doubles for equality holds.
    EXPECT_EQ (options.seconds, 0.25);
    EXPECT_EQ (options.sampleRate, 96000.0);
}

TEST (CommandLine, RefusesWhatItCannotDo)
{
    const char* cases[] = {
        "--info",                                                 // no bundle
        "--bundle /b.vst3",                                       // nothing to do
        "--bundle /b.vst3 --out o.wav",                           // no source
        "--bundle /b.vst3 --in i.wav --signal sine --out o.wav",  // two sources
        "--bundle /b.vst3 --in i.wav",                            // no output
        "--bundle /b.vst3 --in i.wav --out i.wav",                // would overwrite its input
        "--bundle /b.vst3 --in i.wav --seconds 2 --out o.wav",    // length of a file
        "--bundle /b.vst3 --signal saw --out o.wav",              // unknown signal
        "--bundle /b.vst3 --signal sine --rate 48k --out o.wav",  // not a number
        "--bundle /b.vst3 --signal sine --rate 100 --out o.wav",  // below any audio rate
        "--bundle /b.vst3 --signal sine --block 2.5 --out o.wav", // fractional block
        "--bundle /b.vst3 --signal sine --block -1 --out o.wav",  // negative block
        "--bundle /b.vst3 --signal sine --seconds 0 --out o.wav", // empty signal
        "--bundle /b.vst3 --signal sine --set mix --out o.wav",   // no equals sign
        "--bundle /b.vst3 --signal sine --set =5 --out o.wav",    // no id
        "--bundle /b.vst3 --signal sine --out",                   // missing value
        "--bundle /b.vst3 --signal --out o.wav",                  // value is the next option
        "--bundle /b.vst3 --info extra",                          // stray argument
    };
    // EXPECT lets the remaining rows run after a failure, and the streamed text names the row that
    // failed. An exception of an unrelated type fails too.
    for (const char* c : cases)
        EXPECT_THROW (parseCommandLine (split (c)), UsageError) << c;
}

TEST (CommandLine, HelpNeedsNothingElse)
{
    EXPECT_TRUE (parseCommandLine ({ "--help" }).help);
    EXPECT_TRUE (parseCommandLine ({ "-h" }).help);
}
} // namespace
} // namespace tovan::host
