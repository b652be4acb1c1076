/*
 * Turns one command line into an exit code. The source audio is read or generated first, because
 * its rate decides how the plug-in is loaded; settings are then applied, and info and rendering
 * follow as asked. Each step signals failure by throwing, and `runOfflineHost` is the one place
 * that turns exceptions into a line on stderr and a code.
 */
#include "OfflineHost.h"

#include "CommandLine.h"
#include "HostError.h"
#include "OfflineRender.h"
#include "ParameterLookup.h"
#include "PluginInfo.h"
#include "PluginLoader.h"
#include "TestSignals.h"
#include "WavFiles.h"

#include <iostream>
#include <optional>

namespace tovan::host
{
namespace
{
// Kept apart from the general failure code, so that a calling script can tell a bad command line
// from a run that failed.
constexpr int kUsageFailure = 2;
constexpr int kFailure = 1;

/** The audio to render: the input file, or the generated signal at the chosen rate. */
WavAudio loadSource (const HostOptions& options)
{
    if (options.signal.has_value())
        return { generateSignal (*options.signal, options.sampleRate, options.seconds), options.sampleRate };

    auto audio = readWav (options.input);
    // Only a rate the user gave can conflict. A 44100 Hz file passes without `--rate`, although
    // the default in the options is 48000, and the file's own rate is then used.
    if (options.sampleRateGiven && audio.sampleRate != options.sampleRate)
        throw HostError (options.input.getFileName() + " is at " + juce::String (audio.sampleRate) + " Hz, not " +
                         juce::String (options.sampleRate) + " Hz (the host does not resample: leave out --rate)");
    return audio;
}

void applySettings (const HostOptions& options, const ParameterLookup& lookup)
{
    for (const auto& setting : options.settings)
    {
        // Settings are applied in command-line order, so an id given twice ends at its last value.
        // A bad entry throws and leaves the ones before it applied.
        auto* parameter = lookup.find (setting.id);
        if (parameter == nullptr)
            throw HostError ("unknown parameter id \"" + setting.id + "\" (--info lists them)");
        parameter->setValueNotifyingHost (ParameterLookup::valueForText (*parameter, setting.id, setting.text));
    }
}

void render (const HostOptions& options, const WavAudio& source, LoadedPlugin& plugin)
{
    // The layout has to be settled before `renderOffline`, which prepares the plug-in and sizes
    // its buffers from the main bus widths.
    chooseLayoutFor (*plugin.instance, source.samples.getNumChannels());

    const WavAudio rendered { renderOffline (*plugin.instance, source.samples, source.sampleRate, options.blockSize),
                              source.sampleRate };
    writeWavAtomically (options.output, rendered);
    std::cout << "Wrote " << options.output.getFullPathName() << " (" << rendered.samples.getNumChannels() << " ch, "
              << rendered.sampleRate << " Hz, " << rendered.samples.getNumSamples() << " samples)" << std::endl;
}

void run (const HostOptions& options)
{
    // Files come first: a bad input or output place fails before the plug-in is loaded, and an
    // input file sets the rate the plug-in runs at.
    std::optional<WavAudio> source;
    if (options.rendersAudio())
    {
        checkOutputPlace (options.output);
        source = loadSource (options);
    }
    // Without audio to render, as with `--info` alone, the plug-in still needs a rate to load at,
    // so the option or its default of 48000 serves.
    const double sampleRate = source.has_value() ? source->sampleRate : options.sampleRate;

    auto plugin = loadVst3Plugin (options.bundle, sampleRate, options.blockSize);
    // The lookup keeps a reference to the instance. Declared after the plug-in, it is destroyed
    // before it.
    const ParameterLookup lookup (*plugin.instance);
    applySettings (options, lookup);
    // Printed before rendering, because choosing a render layout changes the buses that the info
    // reports.
    if (options.info)
        std::cout << describePlugin (options.bundle, plugin, lookup) << std::flush;
    if (source.has_value())
        render (options, *source, plugin);
}

juce::StringArray argumentsOf (int argc, char** argv)
{
    juce::StringArray arguments;
    // Index 0 is the program name.
    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String (juce::CharPointer_UTF8 (argv[i])));
    return arguments;
}

void reportFailure (const std::exception& error)
{
    // A message may hold line breaks, for instance from a quoted argument. Each CR or LF becomes
    // one space, which keeps the report on a single line.
    std::cerr << "kalden-host: "
              << juce::String (juce::CharPointer_UTF8 (error.what())).replaceCharacters ("\r\n", "  ") << std::endl;
}
} // namespace

int runOfflineHost (int argc, char** argv)
{
    try
    {
        const auto options = parseCommandLine (argumentsOf (argc, argv));
        if (options.help)
        {
            std::cout << usageText();
            return 0;
        }
        run (options);
        return 0;
    }
    catch (const UsageError& error)
    {
        // This handler has to stand before the general one: `UsageError` is also a
        // `std::exception`, and would otherwise return 1 instead of 2.
        reportFailure (error);
        return kUsageFailure;
    }
    catch (const std::exception& error)
    {
        reportFailure (error);
        return kFailure;
    }
}
} // namespace tovan::host
