/*
 * Turns a VST3 bundle on disk into a live plug-in instance. loadVst3Plugin checks the bundle's
 * layout, has JUCE scan it for descriptions, creates an instance from the first one and then runs
 * the message loop briefly before handing it back. Each step that fails throws HostError, so a
 * returned LoadedPlugin holds a non-null instance.
 */
#include "PluginLoader.h"

#include "HostError.h"
#include "Vst3Factory.h"

namespace tovan::host
{
namespace
{
juce::PluginDescription findDescription (juce::AudioPluginFormat& format, const juce::File& bundle)
{
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, bundle.getFullPathName());
    if (found.isEmpty())
        throw HostError ("no VST3 plug-in could be loaded from " + bundle.getFullPathName());
    // Returned by value because the array deletes its descriptions when this function ends.
    return *found.getFirst();
}
} // namespace

juce::AudioPluginFormat* findVst3Format (juce::AudioPluginFormatManager& formats)
{
    for (auto* format : formats.getFormats())
        if (format->getName() == "VST3")
            return format;
    return nullptr;
}

LoadedPlugin loadVst3Plugin (const juce::File& bundle, double sampleRate, int blockSize)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (!bundle.isDirectory())
        throw HostError ("no VST3 bundle at " + bundle.getFullPathName());
    // Checked before JUCE scans, so a bundle built only for another architecture gets its own
    // message.
    if (!moduleBinaryOf (bundle).existsAsFile())
        throw HostError ("the bundle holds no plug-in for this machine: " + moduleBinaryOf (bundle).getFullPathName());

    juce::AudioPluginFormatManager formats;
    formats.addDefaultFormats();
    // The manager owns this format, so the pointer must not outlive formats.
    auto* vst3 = findVst3Format (formats);
    if (vst3 == nullptr)
        throw HostError ("this build has no VST3 hosting");

    LoadedPlugin loaded;
    loaded.description = findDescription (*vst3, bundle);
    juce::String error;
    loaded.instance = formats.createPluginInstance (loaded.description, sampleRate, blockSize, error);
    if (loaded.instance == nullptr)
        throw HostError ("cannot create " + loaded.description.name + ": " +
                         (error.isNotEmpty() ? error : juce::String ("unknown reason")));
    pumpMessages();
    return loaded;
}

void pumpMessages (int milliseconds)
{
    JUCE_ASSERT_MESSAGE_THREAD
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}
} // namespace tovan::host
