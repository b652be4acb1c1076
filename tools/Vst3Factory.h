#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <vector>

namespace tovan::host
{
/** One class as a VST3 module's factory describes it (PClassInfo2 fields). */
struct Vst3ClassInfo
{
    std::array<std::uint8_t, 16> classId {};
    juce::String category; // "Audio Module Class", "Component Controller Class", ...
    juce::String name;
    juce::String vendor;
    juce::String version;
    juce::String sdkVersion;
    juce::String subCategories; // "Fx|Modulation" and the like; empty for classes without them

    /** The class id as 32 upper-case hex digits, as VST3 hosts print it. */
    juce::String classIdHex() const;
};

/** What a VST3 module's factory says about itself and its classes, read straight through the
    module's GetPluginFactory, not through JUCE's hosting layer. */
struct Vst3FactoryInfo
{
    juce::String vendor;
    juce::String url;
    juce::String email;
    std::vector<Vst3ClassInfo> classes;

    const Vst3ClassInfo* findClass (const juce::String& category) const;
};

/** The shared library inside a bundle: Contents/<arch>-linux/<bundle name>.so. */
juce::File moduleBinaryOf (const juce::File& bundle);

/** Opens the bundle's module, enters it, reads its factory and leaves it again. Throws HostError
    when the module cannot be opened or has no factory. */
Vst3FactoryInfo readVst3Factory (const juce::File& bundle);
} // namespace tovan::host
