/*
 * Turns the command line into a HostOptions, or throws a UsageError whose text tells the user what
 * to change. Parsing has two stages: readOption handles one option at a time, pulling its value
 * from the shared ArgumentReader and checking that value alone, and checkConsistency then judges
 * the combination. Because the second stage waits for the whole list, options may come in any
 * order. Numbers pass through parseNumber and parseInRange, so the stored values are finite and
 * within their limits.
 */
#include "CommandLine.h"

#include "HostError.h"

#include <cmath>
#include <cstdlib>

namespace tovan::host
{
namespace
{
constexpr double kMinRate = 8000.0;
constexpr double kMaxRate = 384000.0;
constexpr int kMaxBlock = 65536;
constexpr double kMaxSeconds = 600.0;

/** Walks the argument list; every option that takes a value fetches it through `valueFor`. */
class ArgumentReader
{
public:
    // Keeps a reference to the list, which must outlive the reader.
    explicit ArgumentReader (const juce::StringArray& argumentsToRead)
        : arguments (argumentsToRead)
    {
    }

    bool atEnd() const { return position >= arguments.size(); }
    // Does no end check of its own; callers test atEnd() first.
    juce::String next() { return arguments[position++]; }

    juce::String valueFor (const juce::String& option)
    {
        // A following option counts as a missing value, so "--out --info" is reported instead of
        // writing to a file called "--info". A single dash passes, which lets a negative number
        // reach the range check and get its clearer message.
        if (atEnd() || arguments[position].startsWith ("--"))
            throw UsageError (option + " needs a value");
        return next();
    }

private:
    const juce::StringArray& arguments;
    int position = 0;
};

double parseNumber (const juce::String& option, const juce::String& text)
{
    // Held in a local because strtod's end pointer points into this string and is compared with it
    // below.
    const auto utf8 = text.toStdString();
    char* end = nullptr;
    const double value = std::strtod (utf8.c_str(), &end);
    // The end pointer must reach the last character, so "48k" is refused although strtod reads 48
    // from it. strtod also accepts "inf" and "nan", which the finite check turns away; a NaN would
    // otherwise pass both range comparisons.
    if (utf8.empty() || end != utf8.c_str() + utf8.size() || !std::isfinite (value))
        throw UsageError (option + " takes a number, not \"" + text + "\"");
    return value;
}

double parseInRange (const juce::String& option, const juce::String& text, double low, double high)
{
    const double value = parseNumber (option, text);
    // Both limits are themselves allowed.
    if (value < low || value > high)
        throw UsageError (option + " must lie between " + juce::String (low) + " and " + juce::String (high) +
                          ", not " + text);
    return value;
}

int parseBlockSize (const juce::String& text)
{
    // The range check comes before the cast, so the value is known to fit an int.
    const double value = parseInRange ("--block", text, 1.0, kMaxBlock);
    // Judges the value and not its spelling: "5.12e2" is accepted as 512, while "512.5" is
    // refused.
    if (value != std::floor (value))
        throw UsageError ("--block takes a whole number of samples, not " + text);
    return static_cast<int> (value);
}

Signal parseSignal (const juce::String& text)
{
    // The match is exact and case-sensitive, so "Sine" ends in the error.
    if (text == "sine")
        return Signal::sine;
    if (text == "chord")
        return Signal::chord;
    if (text == "noise")
        return Signal::noise;
    if (text == "impulse")
        return Signal::impulse;
    throw UsageError ("--signal takes sine, chord, noise or impulse, not \"" + text + "\"");
}

ParameterSetting parseSetting (const juce::String& text)
{
    const int equals = text.indexOfChar ('=');
    // Covers both a missing sign (-1) and an empty id (0). The first sign splits the text, so
    // "a=b=c" gives the id "a" and the value "b=c"; an empty value is let through.
    if (equals <= 0)
        throw UsageError ("--set takes id=value, not \"" + text + "\"");
    return { text.substring (0, equals).trim(), text.substring (equals + 1).trim() };
}

juce::File parseFile (const juce::String& option, const juce::String& text)
{
    // An empty name would resolve to the working directory itself and then count as a file that
    // was given.
    if (text.isEmpty())
        throw UsageError (option + " needs a file name");
    // Relative names start from the working directory; getChildFile takes an absolute path as it
    // stands.
    return juce::File::getCurrentWorkingDirectory().getChildFile (text);
}

// Takes the value, if the option has one, from the same reader, so the caller's next read lands on
// the following option. A repeated option overwrites the earlier value, except --set, which adds
// to the list in order.
void readOption (HostOptions& options, const juce::String& option, ArgumentReader& reader)
{
    if (option == "--help" || option == "-h")
        options.help = true;
    else if (option == "--info")
        options.info = true;
    else if (option == "--bundle")
        options.bundle = parseFile (option, reader.valueFor (option));
    else if (option == "--in")
        options.input = parseFile (option, reader.valueFor (option));
    else if (option == "--out")
        options.output = parseFile (option, reader.valueFor (option));
    else if (option == "--signal")
        options.signal = parseSignal (reader.valueFor (option));
    else if (option == "--set")
        options.settings.push_back (parseSetting (reader.valueFor (option)));
    else if (option == "--block")
        options.blockSize = parseBlockSize (reader.valueFor (option));
    else if (option == "--rate")
    {
        options.sampleRate = parseInRange (option, reader.valueFor (option), kMinRate, kMaxRate);
        // Records that the rate was asked for, which the number alone cannot show when it equals
        // the default.
        options.sampleRateGiven = true;
    }
    else if (option == "--seconds")
    {
        options.seconds = parseInRange (option, reader.valueFor (option), 0.001, kMaxSeconds);
        options.secondsGiven = true;
    }
    else
        throw UsageError ("unknown option \"" + option + "\" (see --help)");
}

void checkConsistency (const HostOptions& options)
{
    // Help needs no other option, so nothing else is required of the line.
    if (options.help)
        return;
    // A default-constructed File stands for an option that was not given, here and for the input
    // below.
    if (options.bundle == juce::File())
        throw UsageError ("--bundle is required (the path of the .vst3 bundle)");
    if (!options.info && !options.rendersAudio())
        throw UsageError ("nothing to do: give --info, or --out with --in or --signal");

    const bool hasInput = options.input != juce::File();
    // Equal flags mean either both sources or neither, and both cases are wrong: exactly one must
    // be present.
    if (options.rendersAudio() && hasInput == options.signal.has_value())
        throw UsageError ("--out needs exactly one source: --in FILE or --signal NAME");
    if (!options.rendersAudio() && (hasInput || options.signal.has_value()))
        throw UsageError ("--in and --signal need --out");
    // This is why secondsGiven exists: the length alone would not tell a default from a request.
    if (options.secondsGiven && !options.signal.has_value())
        throw UsageError ("--seconds applies to --signal only");
    // Compares the resolved paths, so a relative and an absolute spelling of one file are caught,
    // but two links to it are not.
    if (hasInput && options.input == options.output)
        throw UsageError ("--out must differ from --in");
}
} // namespace

HostOptions parseCommandLine (const juce::StringArray& arguments)
{
    HostOptions options;
    ArgumentReader reader (arguments);
    // The option name is taken before readOption runs, leaving the reader at its value.
    while (!reader.atEnd())
        readOption (options, reader.next(), reader);
    checkConsistency (options);
    return options;
}

juce::String usageText()
{
    // The raw literal keeps quotes and line breaks as typed. Nothing ties it to the parser, so a
    // change to an option in readOption needs the matching edit here.
    return R"(Usage: kalden-host --bundle PATH [--info] [--in FILE | --signal NAME] [--out FILE] [options]

Loads a VST3 bundle through JUCE's VST3 hosting and renders audio through it offline.

  --bundle PATH     the .vst3 bundle to load (required)
  --info            print the plug-in's class info and parameters (index, id, name, default)
  --in FILE         WAV file to process (mono or stereo; rendered at the file's own rate)
  --signal NAME     generate the input instead: sine (440 Hz), chord, noise or impulse
  --seconds S       length of the generated signal (default 2)
  --out FILE        WAV file to write (32-bit float, the plug-in's output channels, as long
                    as the input, latency compensated)
  --set ID=VALUE    set a parameter before rendering; VALUE is its text ("12 ms", "1.2k",
                    "Flanger", "50%"); repeatable; ids as --info lists them
  --rate HZ         sample rate for --signal (default 48000); with --in it must match the file
  --block N         block size in samples (default 512)
  --help            print this text

Errors print one line on stderr and exit non-zero; the output file is then left untouched.
)";
}
} // namespace tovan::host
