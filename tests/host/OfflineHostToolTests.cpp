/*
 * Runs the offline host tool with real argument lists and judges it from outside: by its exit
 * code, the lines it prints and the files it leaves. Successful runs cover the parameter listing,
 * rendering a generated signal, rendering a WAV file and the help text. Failing runs must exit
 * with a non-zero code and leave the output folder as it was. Tests that write files work in a
 * TemporaryFolder of their own and count its files afterwards to catch leftovers.
 */
#include "HostTestSupport.h"
#include "WavFiles.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

namespace tovan::host::test
{
namespace
{
juce::String bundlePath() { return builtBundle().getFullPathName(); }

/** Writes a short 16-bit WAV test file with the given channel count and rate. */
void writeTestWav (const juce::File& file, int channels, double sampleRate, int samples)
{
    // The samples are a quarter-scale sine, the same in every channel, and start at zero.
    juce::AudioBuffer<float> buffer (channels, samples);
    for (int channel = 0; channel < channels; ++channel)
        for (int i = 0; i < samples; ++i)
            buffer.setSample (channel, i, 0.25f * std::sin (0.05f * static_cast<float> (i)));

    juce::WavAudioFormat wav;
    // The writer takes over the released stream. It is destroyed when this function returns, which
    // completes the WAV header, so the file is ready to read only after the call.
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (
        file.createOutputStream().release(), sampleRate, static_cast<unsigned int> (channels), 16, {}, 0));
    // A failed ASSERT leaves only this helper: the calling test is marked as failed but carries
    // on.
    ASSERT_NE (writer, nullptr);
    writer->writeFromAudioSampleBuffer (buffer, 0, samples);
}

TEST (OfflineHostTool, InfoListsTheClassAndEveryParameter)
{
    const auto run = runOfflineHostTool ({ "--info", "--bundle", bundlePath() }, false);
    ASSERT_EQ (run.exitCode, 0) << run.output;

    const auto lines = run.lines();
    EXPECT_EQ (lines[0], "Kalden Dezerador");
    // StringArray::contains compares whole lines, so each text must fill its line, either as it
    // stands or indented by two spaces.
    for (const char* expected :
         { "vendor:         Norvane Engineering", "version:        1.0.12", "category:       Fx|Fx|Modulation",
           "uid:            ABCDEF019182FAEB54766E6154766F72", "sdk:            VST 3.8.0", "Parameters (16):" })
        EXPECT_TRUE (lines.contains ("  " + juce::String (expected)) || lines.contains (expected)) << expected;

    // indexOf gives -1 when the line is absent, so the assertion below must stop the test before
    // the value is used as an offset.
    const int header = lines.indexOf ("Parameters (16):");
    ASSERT_GE (header, 0);
    // The heading is followed by one more line and then 16 rows, with nothing after them.
    // Parameter n is therefore at header + 2 + n, and the last one, 15, is the last line of the
    // output.
    ASSERT_EQ (lines.size(), header + 2 + 16);
    // A sample of the table that includes its first and last rows. The index is both the row's
    // position and the number expected in its first column.
    const struct
    {
        int index;
        const char* id;
        const char* name;
        const char* defaultText;
    } rows[] = { { 0, "mode", "Mode", "Chorus" },
                 { 7, "centre", "Center", "800 Hz" },
                 { 12, "output", "Output", "0.0 dB" },
                 { 14, "monocheck", "Mono Check", "Off" },
                 { 15, "bypass", "Bypass", "Off" } };
    for (const auto& row : rows)
    {
        const auto line = lines[header + 2 + row.index];
        // Splitting at white space would break "Mono Check" into two fields, so its space becomes
        // an underscore here and is turned back when the name is compared. Runs of padding spaces
        // yield empty tokens, which are removed.
        auto fields = juce::StringArray::fromTokens (line.replace ("Mono Check", "Mono_Check"), true);
        fields.removeEmptyStrings();
        ASSERT_GE (fields.size(), 4) << line;
        EXPECT_EQ (fields[0], juce::String (row.index)) << line;
        EXPECT_EQ (fields[1], row.id) << line;
        EXPECT_EQ (fields[2].replace ("_", " "), row.name) << line;
        // Default texts can contain a space, as "800 Hz" does, so they are looked up in the whole
        // line instead of in one field. The two leading spaces tie the match to the start of a
        // column: "10.0 dB" would not pass for "0.0 dB".
        EXPECT_TRUE (line.contains ("  " + juce::String (row.defaultText))) << line;
    }
    EXPECT_TRUE (lines[header + 2 + 15].endsWith ("(host bypass)"));
}

TEST (OfflineHostTool, RendersASignalToAWavFileOfTheRightLength)
{
    const TemporaryFolder folder;
    const auto out = folder.file ("chord.wav");
    // Half a second at 44100 Hz is 22050 samples, which is 220 blocks of 100 and 50 left over. A
    // render rounded to whole blocks would fail the length check below.
    const auto run = runOfflineHostTool ({ "--bundle", bundlePath(), "--signal", "chord", "--seconds", "0.5", "--rate",
                                           "44100", "--block", "100", "--set", "mode=Flanger", "--set", "mix=50",
                                           "--out", out.getFullPathName() },
                                         false);
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_TRUE (run.output.contains (out.getFullPathName()));

    const auto audio = readWav (out);
    EXPECT_EQ (audio.sampleRate, 44100.0);
    EXPECT_EQ (audio.samples.getNumChannels(), 2);
    EXPECT_EQ (audio.samples.getNumSamples(), 22050);
    EXPECT_TRUE (std::isfinite (peakOf (audio.samples)));
    // A file of the right length could still be silent; this rules that out.
    EXPECT_GT (peakOf (audio.samples), 0.01f);
    EXPECT_EQ (folder.numberOfFiles(), 1) << "no temporary file may be left behind";
}

TEST (OfflineHostTool, RendersAMonoFileToStereoAtTheFilesRate)
{
    const TemporaryFolder folder;
    const auto in = folder.file ("mono.wav");
    const auto out = folder.file ("wet.wav");
    writeTestWav (in, 1, 22050.0, 3000);

    // No --rate is given, so the 22050 Hz expected below can only come from the input file.
    const auto run = runOfflineHostTool (
        { "--bundle", bundlePath(), "--in", in.getFullPathName(), "--out", out.getFullPathName(), "--set", "mix=0%" },
        false);
    ASSERT_EQ (run.exitCode, 0) << run.output;
    const auto audio = readWav (out);
    EXPECT_EQ (audio.sampleRate, 22050.0);
    EXPECT_EQ (audio.samples.getNumChannels(), 2);
    EXPECT_EQ (audio.samples.getNumSamples(), 3000);
    EXPECT_TRUE (std::isfinite (peakOf (audio.samples)));
}

// One command line that must fail. The first member labels the case in the test log, and the last
// is a text the error message has to contain, so that the user can tell which input was refused.
struct FailureCase
{
    const char* what;
    juce::StringArray arguments;
    const char* messagePart;
};

TEST (OfflineHostTool, BadInputFailsWithOneLineAndLeavesNoOutput)
{
    const TemporaryFolder folder;
    const auto out = folder.file ("out.wav").getFullPathName();
    // The file exists and has the right extension, so only reading it as audio can fail.
    const auto garbage = folder.file ("garbage.wav");
    garbage.replaceWithText ("this is not audio");
    // A valid file at 48 kHz: the case that asks for 44100 has nothing wrong but the rate.
    const auto stereo = folder.file ("stereo.wav");
    writeTestWav (stereo, 2, 48000.0, 1000);
    const auto quad = folder.file ("quad.wav");
    writeTestWav (quad, 4, 48000.0, 1000);
    const auto missingBundle = folder.file ("Missing.vst3").getFullPathName();
    const auto emptyBundle = folder.file ("Empty.vst3");
    // An existing folder with nothing in it, as opposed to the bundle path above, which does not
    // exist.
    emptyBundle.createDirectory();

    // Most cases name the same output path. They can share it because none of them may create the
    // file.
    const FailureCase cases[] = {
        { "unknown parameter id",
          { "--bundle", bundlePath(), "--signal", "sine", "--set", "colour=red", "--out", out },
          "colour" },
        { "missing bundle", { "--bundle", missingBundle, "--signal", "sine", "--out", out }, "Missing.vst3" },
        { "bundle without a plug-in", { "--bundle", emptyBundle.getFullPathName(), "--info" }, "Empty.vst3" },
        { "unknown id with --info", { "--bundle", bundlePath(), "--info", "--set", "colour=red" }, "colour" },
        { "output is a folder",
          { "--bundle", bundlePath(), "--signal", "sine", "--out", emptyBundle.getFullPathName() },
          "folder" },
        { "unreadable WAV",
          { "--bundle", bundlePath(), "--in", garbage.getFullPathName(), "--out", out },
          "garbage.wav" },
        { "missing WAV",
          { "--bundle", bundlePath(), "--in", folder.file ("none.wav").getFullPathName(), "--out", out },
          "none.wav" },
        { "unknown option", { "--bundle", bundlePath(), "--signal", "sine", "--out", out, "--loud" }, "--loud" },
        { "option without value", { "--bundle", bundlePath(), "--signal", "sine", "--out" }, "--out" },
        { "unknown signal", { "--bundle", bundlePath(), "--signal", "square", "--out", out }, "square" },
        { "no source", { "--bundle", bundlePath(), "--out", out }, "--in" },
        { "choice typo",
          { "--bundle", bundlePath(), "--signal", "sine", "--set", "mode=Flangr", "--out", out },
          "Flangr" },
        { "number without digits",
          { "--bundle", bundlePath(), "--signal", "sine", "--set", "mix=half", "--out", out },
          "half" },
        { "rate other than the file's",
          { "--bundle", bundlePath(), "--in", stereo.getFullPathName(), "--rate", "44100", "--out", out },
          "44100" },
        { "four channels", { "--bundle", bundlePath(), "--in", quad.getFullPathName(), "--out", out }, "4-channel" },
        { "bad block size", { "--bundle", bundlePath(), "--signal", "sine", "--block", "0", "--out", out }, "--block" },
        { "missing output folder",
          { "--bundle", bundlePath(), "--signal", "sine", "--out", folder.file ("no/such/out.wav").getFullPathName() },
          "no" },
    };

    // Counted after the input files are made, so a difference later comes from the tool.
    const int filesBefore = folder.numberOfFiles();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto run = runOfflineHostTool (c.arguments, true);
        EXPECT_NE (run.exitCode, 0);
        // This has to hold before the first line is read below. Being an ASSERT, it ends the whole
        // test, while the EXPECT checks let the remaining cases run.
        ASSERT_EQ (run.lines().size(), 1) << run.output;
        EXPECT_TRUE (run.lines()[0].startsWith ("kalden-host: ")) << run.output;
        EXPECT_TRUE (run.output.contains (c.messagePart)) << run.output;
        EXPECT_EQ (folder.numberOfFiles(), filesBefore) << run.output;
    }
}

TEST (OfflineHostTool, AFailedRenderLeavesAnExistingOutputUntouched)
{
    const TemporaryFolder folder;
    const auto out = folder.file ("keep.wav");
    // Plain text stands in for an earlier render, so a string comparison reveals any overwriting.
    // The run then fails because of the unknown parameter id.
    out.replaceWithText ("earlier render");
    const auto run = runOfflineHostTool (
        { "--bundle", bundlePath(), "--signal", "sine", "--set", "nothing=1", "--out", out.getFullPathName() }, true);
    EXPECT_NE (run.exitCode, 0);
    EXPECT_EQ (out.loadFileAsString(), "earlier render");
    EXPECT_EQ (folder.numberOfFiles(), 1);
}

TEST (OfflineHostTool, HelpNamesEveryOption)
{
    // Help must work by itself: no bundle is named, and the exit code is still 0.
    const auto run = runOfflineHostTool ({ "--help" }, false);
    ASSERT_EQ (run.exitCode, 0);
    for (const char* option :
         { "--info", "--bundle", "--in", "--out", "--set", "--rate", "--block", "--signal", "--seconds", "--help" })
        EXPECT_TRUE (run.output.contains (option)) << option;
}
} // namespace
} // namespace tovan::host::test
