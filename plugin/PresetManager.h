#pragma once

#include "plugin/FactoryPreset.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <vector>

namespace tovan
{

/** The preset model: the product's factory presets, the user's preset files, favourites, the user
    default, loading, stepping, the modified test and the browser's rows.

    Message thread only; it takes no lock. Listeners hear about every change of the list or of the
    current preset through change messages (a change of the list or the favourites synchronously, so
    that no listener holds an index into `entries` past the call that changed it), and the boolean
    results are the only failure report.
    The current preset's name lives in the parameter tree's state ("presetName"), so it travels with
    the host project; `currentIndex` follows it.
*/
class PresetManager : public juce::ChangeBroadcaster, private juce::ValueTree::Listener
{
public:
    struct Entry
    {
        juce::String name;
        juce::String category;
        bool isFactory = false;
        int factoryIndex = -1;
        juce::File file;
        juce::String description;
    };

    struct BrowserRow
    {
        bool isHeader = false;
        juce::String text;
        int entryIndex = -1;
    };

    PresetManager (juce::AudioProcessorValueTreeState& state, juce::String productShortName,
                   std::vector<FactoryPreset> presets);
    ~PresetManager() override;

    const std::vector<FactoryPreset>& getFactoryPresets() const noexcept { return factoryPresets; }
    const juce::String& getShortName() const noexcept { return shortName; }

    //==============================================================================================
    // Storage (plugin/PresetManager.cpp)
    void rescan();
    juce::File getPluginDirectory() const;
    juce::File getUserDirectory() const;
    juce::File getUserDefaultFile() const;
    juce::File getFavouritesFile() const;
    void setUserRoot (const juce::File& root);

    void loadFavourites();
    void saveFavourites() const;
    juce::String favouriteKey (int entry) const;
    bool isFavourite (int entry) const;
    void setFavourite (int entry, bool favourite);
    const juce::StringArray& getFavourites() const noexcept { return favourites; }

    bool hasUserDefault() const;
    void applyUserDefault();
    bool saveCurrentAsDefault();
    bool clearUserDefault();

    /** True for the names of the reserved loads ("Default", "Init", in any letter case), which no
        user preset may take. */
    static bool isReservedName (const juce::String& name);
    bool saveUserPreset (const juce::String& name, const juce::String& description);
    bool deleteUserPreset (int entry);
    bool renameUserPreset (int entry, const juce::String& newName);

    //==============================================================================================
    // Loading, modification and browsing (plugin/PresetBrowse.cpp)
    /** Loads an entry as one undo step; false (and nothing changes) for an index out of range or a
        user file that cannot be read. */
    bool load (int entry);
    void loadDefault();
    void loadInit();
    void step (int delta);
    void setCurrent (int index, const juce::String& name);
    juce::String getCurrentName() const;
    bool findReference (const juce::String& name);
    bool isModified();
    void revert();

    static juce::String displayCategory (const Entry& entry);
    std::vector<BrowserRow> browse (const juce::String& query) const;
    std::vector<int> search (const juce::String& query) const;

    /** Read directly by the browser and the header. */
    std::vector<Entry> entries;
    int currentIndex = -1;

private:
    void rebuildEntries();
    /** Tells the listeners that the list or its favourites changed: at once on the message thread,
        where a listener (the browser) keeps indices into `entries` that must not outlive them until
        an asynchronous message arrives; elsewhere through the usual asynchronous message. */
    void announceListChange();
    int resolveCurrentIndex (const juce::String& preferredKey) const;
    void rescanPreferring (const juce::String& preferredKey);
    void setPresetName (const juce::String& name);
    bool saveSnapshotFile (const juce::File& target, const juce::String& description);
    void applyWholeSet (juce::ValueTree target, bool withMix, const juce::String& transactionName);
    void loadReserved (const juce::String& name, bool withUserDefault);
    juce::ValueTree defaultsSnapshot() const;
    juce::ValueTree targetWithUserDefault() const;
    bool enterReference (int entry);
    int findEntryForName (const juce::String& name) const;
    void currentNameRestored();

    void valueTreeRedirected (juce::ValueTree& tree) override;
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

    juce::AudioProcessorValueTreeState& apvts;
    juce::String shortName;
    juce::String referenceName;
    bool referenceValid = false;
    std::map<juce::String, float> referenceValues;
    std::vector<FactoryPreset> factoryPresets;
    juce::StringArray favourites;
    juce::File userRoot;
    bool writingPresetName = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetManager)
};

} // namespace tovan
