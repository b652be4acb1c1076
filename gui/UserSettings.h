#pragma once

#include "gui/Theme.h"

#include <juce_data_structures/juce_data_structures.h>

namespace tovan
{

/** The per-user settings file shared by every plug-in of the framework ("Norvane Engineering/
    settings.xml" in the user's application-data folder). It holds the user's skin choice.

    Threads: message thread only. The file object is made on first use and lives until JUCE shuts
    down. */
class UserSettings
{
public:
    /** The stored choice: Skin::dark when "skin" is exactly "dark", otherwise Skin::light. */
    static Skin getSkin();
    /** Stores "dark" for Skin::dark and "instrument" for any other skin, and saves at once. A failed
        save is ignored: the choice then holds until the process ends. */
    static void setSkin (Skin skin);

    /** The settings file itself, made on first use. */
    static juce::PropertiesFile& settingsFile();
    static juce::PropertiesFile::Options options();

    /** Drops the file object so that the next use reads the file again (as a new process would). */
    static void reload();
};

} // namespace tovan
