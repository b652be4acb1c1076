/*
 * Builds the text that describes a loaded plug-in: a block of labelled class lines, then a table
 * of parameters. Most class lines come from the description JUCE filled in, while the class ids
 * and SDK version are read from the bundle's factory, with a shorter fallback when that fails. The
 * table takes its ids from the caller's lookup, so they are in the form `--set` accepts.
 */
#include "PluginInfo.h"

#include "HostError.h"
#include "Vst3Factory.h"

namespace tovan::host
{
namespace
{
// Counts the colon. Padding never cuts a label, so one of 16 characters or more with its colon
// would touch its value; "controller uid:" has 15 and leaves one space.
constexpr int kLabelWidth = 16;

juce::String line (const juce::String& label, const juce::String& value)
{
    return "  " + (label + ":").paddedRight (' ', kLabelWidth) + value + "\n";
}

juce::String channelName (int channels)
{
    return channels == 1 ? "mono" : channels == 2 ? "stereo" : juce::String (channels) + " channels";
}

juce::String supportedLayouts (juce::AudioPluginInstance& plugin)
{
    // The loop below replaces bus 0 on both sides, so each side must have one.
    if (plugin.getBusCount (true) == 0 || plugin.getBusCount (false) == 0)
        return "none";

    juce::StringArray layouts;
    for (int in = 1; in <= 2; ++in)
        for (int out = 1; out <= 2; ++out)
        {
            // A fresh copy for each of the four pairs: only the main buses are replaced, and other
            // buses keep their current layout.
            auto layout = plugin.getBusesLayout();
            layout.inputBuses.getReference (0) = juce::AudioChannelSet::canonicalChannelSet (in);
            layout.outputBuses.getReference (0) = juce::AudioChannelSet::canonicalChannelSet (out);
            if (plugin.checkBusesLayoutSupported (layout))
                layouts.add (channelName (in) + " -> " + channelName (out));
        }
    // Worded differently from the early "none", which means that a side has no bus at all; here
    // buses exist but accept none of the four pairs.
    return layouts.isEmpty() ? "none of mono or stereo" : layouts.joinIntoString (", ");
}

/** The class ids and SDK version as the module's own factory states them; JUCE's hash of the
    class id when the factory cannot be read directly. */
juce::String factoryLines (const juce::File& bundle, const juce::PluginDescription& description)
{
    try
    {
        // Only a `HostError` leads to the fallback below; other exceptions pass on to the caller.
        // A class the factory does not list just leaves its lines out.
        const auto factory = readVst3Factory (bundle);
        juce::String text;
        if (const auto* component = factory.findClass ("Audio Module Class"))
        {
            text << line ("uid", component->classIdHex());
            text << line ("sdk", component->sdkVersion);
        }
        if (const auto* controller = factory.findClass ("Component Controller Class"))
            text << line ("controller uid", controller->classIdHex());
        return text;
    }
    catch (const HostError&)
    {
        // Always eight digits, so an id of 0x1a2b prints as 00001A2B. This form has no SDK or
        // controller line.
        return line ("uid", juce::String::toHexString (description.uniqueId).paddedLeft ('0', 8).toUpperCase());
    }
}

juce::String classLines (const juce::File& bundle, LoadedPlugin& plugin)
{
    const auto& description = plugin.description;
    juce::String text;
    text << description.name << "\n";
    text << line ("vendor", description.manufacturerName);
    text << line ("version", description.version);
    text << line ("category", description.category);
    text << factoryLines (bundle, description);
    text << line ("buses", supportedLayouts (*plugin.instance));
    return text;
}

juce::String parameterLines (juce::AudioPluginInstance& instance, const ParameterLookup& lookup)
{
    const auto& parameters = instance.getParameters();
    juce::StringArray ids, names;
    // Starting widths are the lengths of the headings "id" and "name", so the columns fit their
    // headings even when all entries are shorter or there are no parameters. The first pass widens
    // them to the longest entry, which is why rows are written in a second pass.
    int idWidth = 2, nameWidth = 4;
    for (auto* parameter : parameters)
    {
        ids.add (lookup.idOf (*parameter));
        names.add (parameter->getName (1024));
        idWidth = std::max (idWidth, ids.strings.getLast().length());
        nameWidth = std::max (nameWidth, names.strings.getLast().length());
    }

    juce::String text;
    text << "Parameters (" << parameters.size() << "):\n";
    // The two extra characters are the gap between columns. "index" is five wide, matching the
    // padding of the row numbers below.
    text << "  index  " << juce::String ("id").paddedRight (' ', idWidth + 2)
         << juce::String ("name").paddedRight (' ', nameWidth + 2) << "default\n";
    for (int i = 0; i < parameters.size(); ++i)
    {
        // Rows follow the plug-in's parameter order, which `ids` and `names` share. The last
        // column is the default as the plug-in words it, so values set earlier on the command line
        // do not show here.
        auto* parameter = parameters[i];
        text << "  " << juce::String (i).paddedLeft (' ', 5) << "  " << ids[i].paddedRight (' ', idWidth + 2)
             << names[i].paddedRight (' ', nameWidth + 2) << parameter->getText (parameter->getDefaultValue(), 1024);
        // A plug-in without a bypass parameter gives nullptr, which matches no row.
        if (parameter == instance.getBypassParameter())
            text << "  (host bypass)";
        text << "\n";
    }
    return text;
}
} // namespace

juce::String describePlugin (const juce::File& bundle, LoadedPlugin& plugin, const ParameterLookup& lookup)
{
    return classLines (bundle, plugin) + parameterLines (*plugin.instance, lookup);
}
} // namespace tovan::host
