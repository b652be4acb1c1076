/*
 * Keeps one lazily created properties file for the process and maps the skin to and from a single
 * string key in it. Both skin accessors go through settingsFile, which builds the holder on first
 * use. Since reload deletes that holder, a reference to the file must not be kept across it.
 */
#include "gui/UserSettings.h"

namespace tovan
{
namespace
{
constexpr auto skinKey = "skin";
constexpr auto darkValue = "dark";
constexpr auto lightValue = "instrument";

/** Owns the file so that JUCE's shutdown saves and deletes it while JUCE is still alive. */
struct SettingsHolder : public juce::DeletedAtShutdown
{
    SettingsHolder()
        : file (UserSettings::options())
    {
    }
    ~SettingsHolder() override
    {
        // Clearing the pointer, at JUCE's shutdown as well as in reload, makes the next
        // settingsFile call build a fresh holder instead of returning a deleted one.
        if (instance == this)
            instance = nullptr;
    }

    juce::PropertiesFile file;
    static inline SettingsHolder* instance = nullptr;
};
} // namespace

juce::PropertiesFile::Options UserSettings::options()
{
    juce::PropertiesFile::Options o;
    o.applicationName = "settings";
    o.filenameSuffix = ".xml";
    o.folderName = "Norvane Engineering";
    o.osxLibrarySubFolder = "Application Support";
    o.storageFormat = juce::PropertiesFile::storeAsXML;
    o.commonToAllUsers = false;
    o.ignoreCaseOfKeyNames = false;
    return o;
}

juce::PropertiesFile& UserSettings::settingsFile()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (SettingsHolder::instance == nullptr)
        SettingsHolder::instance = new SettingsHolder();
    return SettingsHolder::instance->file;
}

void UserSettings::reload()
{
    JUCE_ASSERT_MESSAGE_THREAD
    delete SettingsHolder::instance;
}

Skin UserSettings::getSkin() { return settingsFile().getValue (skinKey) == darkValue ? Skin::dark : Skin::light; }

void UserSettings::setSkin (Skin skin)
{
    auto& file = settingsFile();
    file.setValue (skinKey, skin == Skin::dark ? darkValue : lightValue);
    (void)file.saveIfNeeded();
}

} // namespace tovan
