/*
 * Reads a VST3 module's own description of itself by loading its shared library directly.
 * readVst3Factory finds the binary, opens it, calls its entry function, copies the factory and
 * class details into plain values, then releases the factory, calls the exit function and closes
 * the library. That order matters, because the factory's code lives inside the module. The
 * returned strings and ids are copies, so they stay valid after the library is closed.
 */
#include "Vst3Factory.h"

#include "HostError.h"

#include <pluginterfaces/base/ipluginbase.h>

namespace tovan::host
{
namespace
{
#if defined(__x86_64__)
// Names the folder under Contents that matches the architecture this host is compiled for.
constexpr const char* kArchitecture = "x86_64-linux";
#elif defined(__aarch64__)
constexpr const char* kArchitecture = "aarch64-linux";
#elif defined(__i386__)
constexpr const char* kArchitecture = "i386-linux";
#else
constexpr const char* kArchitecture = "unknown-linux";
#endif

using GetFactoryFunction = Steinberg::IPluginFactory* (*)();
using ModuleEntryFunction = bool (*) (void*);
using ModuleExitFunction = bool (*)();

// Size is deduced from the array, so strnlen stops at the field's end even when the text fills it
// and leaves no terminator.
template <size_t Size>
juce::String fromFixed (const Steinberg::char8 (&text)[Size])
{
    return juce::String (juce::CharPointer_UTF8 (text), juce::CharPointer_UTF8 (text + strnlen (text, Size))).trim();
}

/** Releases a factory interface when it leaves scope. */
struct Released
{
    void operator() (Steinberg::FUnknown* object) const
    {
        if (object != nullptr)
            object->release();
    }
};

// Owns one reference to an interface and gives it back through release(); it never adds one
// itself.
template <typename Interface>
using InterfacePtr = std::unique_ptr<Interface, Released>;

// Prefers the fuller PClassInfo2 and falls back to PClassInfo, which leaves vendor, version, SDK
// version and subcategories empty. If both calls fail, the entry keeps its default values but is
// still returned, so positions in the class list match the factory's indices.
Vst3ClassInfo readClass (Steinberg::IPluginFactory& factory, Steinberg::IPluginFactory2* factory2, int index)
{
    Vst3ClassInfo result;
    if (factory2 != nullptr)
    {
        Steinberg::PClassInfo2 info {};
        if (factory2->getClassInfo2 (index, &info) == Steinberg::kResultOk)
        {
            std::memcpy (result.classId.data(), info.cid, result.classId.size());
            result.category = fromFixed (info.category);
            result.name = fromFixed (info.name);
            result.vendor = fromFixed (info.vendor);
            result.version = fromFixed (info.version);
            result.sdkVersion = fromFixed (info.sdkVersion);
            result.subCategories = fromFixed (info.subCategories);
            return result;
        }
    }

    Steinberg::PClassInfo info {};
    if (factory.getClassInfo (index, &info) == Steinberg::kResultOk)
    {
        std::memcpy (result.classId.data(), info.cid, result.classId.size());
        result.category = fromFixed (info.category);
        result.name = fromFixed (info.name);
    }
    return result;
}

Vst3FactoryInfo readFactory (Steinberg::IPluginFactory& factory)
{
    Vst3FactoryInfo result;
    Steinberg::PFactoryInfo info {};
    if (factory.getFactoryInfo (&info) == Steinberg::kResultOk)
    {
        result.vendor = fromFixed (info.vendor);
        result.url = fromFixed (info.url);
        result.email = fromFixed (info.email);
    }

    // A successful queryInterface hands over a new reference, which factory2 takes and releases on
    // return. A factory without this interface leaves factory2 null, and readClass then uses the
    // basic call.
    void* queried = nullptr;
    InterfacePtr<Steinberg::IPluginFactory2> factory2;
    if (factory.queryInterface (Steinberg::IPluginFactory2_iid, &queried) == Steinberg::kResultOk)
        factory2.reset (static_cast<Steinberg::IPluginFactory2*> (queried));

    for (int i = 0; i < factory.countClasses(); ++i)
        result.classes.push_back (readClass (factory, factory2.get(), i));
    return result;
}
} // namespace

juce::String Vst3ClassInfo::classIdHex() const
{
    // A group size of 0 puts no spaces between bytes, so 16 bytes give 32 digits; the byte 0x0a
    // becomes "0A".
    return juce::String::toHexString (classId.data(), static_cast<int> (classId.size()), 0).toUpperCase();
}

// Returns the first class whose category matches exactly, or nullptr. The pointer refers into
// classes, so it is valid only while this object lives and the vector is unchanged.
const Vst3ClassInfo* Vst3FactoryInfo::findClass (const juce::String& category) const
{
    for (const auto& c : classes)
        if (c.category == category)
            return &c;
    return nullptr;
}

juce::File moduleBinaryOf (const juce::File& bundle)
{
    // On x86-64, Echo.vst3 leads to Echo.vst3/Contents/x86_64-linux/Echo.so. The binary must carry
    // the bundle's name.
    return bundle.getChildFile ("Contents")
        .getChildFile (kArchitecture)
        .getChildFile (bundle.getFileNameWithoutExtension() + ".so");
}

Vst3FactoryInfo readVst3Factory (const juce::File& bundle)
{
    const auto binary = moduleBinaryOf (bundle);
    // Closes the module when it goes out of scope, on the throwing paths too, so nothing obtained
    // from it may be used after this function.
    juce::DynamicLibrary library;
    if (!binary.existsAsFile() || !library.open (binary.getFullPathName()))
        throw HostError ("cannot open the VST3 module " + binary.getFullPathName());

    auto getFactory = reinterpret_cast<GetFactoryFunction> (library.getFunction ("GetPluginFactory"));
    if (getFactory == nullptr)
        throw HostError ("no GetPluginFactory in " + binary.getFullPathName());

    // A Linux VST3 module must be entered before its factory is asked for and left afterwards.
    auto enter = reinterpret_cast<ModuleEntryFunction> (library.getFunction ("ModuleEntry"));
    auto leave = reinterpret_cast<ModuleExitFunction> (library.getFunction ("ModuleExit"));
    // A module without ModuleEntry is accepted; one whose entry function returns false is not.
    if (enter != nullptr && !enter (library.getNativeHandle()))
        throw HostError ("the VST3 module refused to start: " + binary.getFullPathName());

    // Declared outside the inner block so that it outlives the factory it is filled from.
    Vst3FactoryInfo result;
    {
        // The block releases the factory before leave() runs; releasing it later would call into a
        // module that has already shut down.
        InterfacePtr<Steinberg::IPluginFactory> factory (getFactory());
        if (factory != nullptr)
            result = readFactory (*factory);
    }
    if (leave != nullptr)
        leave();
    // Tested after leave() so that the module is exited on this path as well. A null factory also
    // ends here, since it leaves the list empty.
    if (result.classes.empty())
        throw HostError ("the VST3 module has no classes: " + binary.getFullPathName());
    return result;
}
} // namespace tovan::host
