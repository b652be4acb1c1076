#pragma once

#include "ParameterLookup.h"
#include "PluginLoader.h"

#include <juce_core/juce_core.h>

namespace tovan::host
{
/** The text `--info` prints: the plug-in's class info as JUCE's hosting and the module's own
    factory report it, its supported main bus layouts, and its parameter list (index, id, name,
    default text). Call before the plug-in is prepared: bus layouts can only be asked then. */
juce::String describePlugin (const juce::File& bundle, LoadedPlugin& plugin, const ParameterLookup& lookup);
} // namespace tovan::host
