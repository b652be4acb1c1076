#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <utility>
#include <vector>

namespace tovan::host
{
/** The test signals the offline host can generate in place of an input file. */
enum class Signal
{
    sine,
    chord,
    noise,
    impulse
};

/** One `--set id=value`: the value is the parameter's own text, parsed by the plug-in. */
struct ParameterSetting
{
    juce::String id;
    juce::String text;
};

/** Everything the command line asks for, checked for consistency but not yet for existence. */
struct HostOptions
{
    bool help = false;
    bool info = false;
    juce::File bundle;
    juce::File input;
    juce::File output;
    std::optional<Signal> signal;
    double seconds = 2.0;
    bool secondsGiven = false;
    double sampleRate = 48000.0;
    bool sampleRateGiven = false;
    int blockSize = 512;
    std::vector<ParameterSetting> settings;

    bool rendersAudio() const { return output != juce::File(); }
};

/** Parses the arguments after the program name; throws UsageError for anything it cannot take. */
HostOptions parseCommandLine (const juce::StringArray& arguments);

/** The text `--help` prints. */
juce::String usageText();
} // namespace tovan::host
