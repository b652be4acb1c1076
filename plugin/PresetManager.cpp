/*
 * Keeps one list of factory and user presets in step with the files on disk, and stores the user's
 * presets, stars and default settings there. Each change of a preset file ends in a rescan, which
 * rebuilds `entries`, finds the current preset again by name and then tells the listeners. The
 * name in the parameter tree's state is the lasting record of what is current, and `currentIndex`
 * is derived from it. Stars are stored as keys made from names, so they don't depend on list
 * positions, and the list is read again from disk before each edit.
 */
#include "plugin/PresetManager.h"

#include "plugin/ParameterSnapshot.h"
#include "plugin/PresetFile.h"
#include "plugin/StateIds.h"

#include <algorithm>

namespace tovan
{
namespace
{
const juce::String presetExtension { ".tovanpreset" };
const juce::String makerFolder { "Norvane Engineering" };
const juce::String reservedDefault { "Default" };
const juce::String reservedInit { "Init" };

/** The file name without its preset extension; empty for a file named only ".tovanpreset". */
juce::String presetNameOf (const juce::File& file)
{
    // Cuts by length, so it holds for any letter case of the extension but only for names that end
    // in it: "Warm.tovanpreset" has 16 characters, loses 12 and leaves "Warm". The folder scan
    // tests the ending first for that reason.
    return file.getFileName().dropLastCharacters (presetExtension.length());
}

juce::Array<juce::File> listUserPresetFiles (const juce::File& folder)
{
    juce::Array<juce::File> files;
    if (!folder.isDirectory())
        return files;

    // JUCE's wildcard follows the file system's case rule; the extension is matched without case.
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*"))
        if (file.getFileName().endsWithIgnoreCase (presetExtension) && presetNameOf (file).isNotEmpty())
            files.add (file);

    // A folder scan promises no order; sorting by path without regard to case gives the list the
    // same order on each rescan.
    std::stable_sort (files.begin(), files.end(),
                      [] (const juce::File& a, const juce::File& b)
                      { return a.getFullPathName().compareIgnoreCase (b.getFullPathName()) < 0; });
    return files;
}

juce::String readDescription (const juce::File& file)
{
    // An unreadable file gives an invalid tree, whose missing property reads as an empty string,
    // so a damaged preset is still listed, just without a description.
    return presetfile::read (file).getProperty (presetfile::description).toString();
}
} // namespace

/** "Default" and "Init" name the reserved loads; a user preset of either name could never be
    told apart from them. */
bool PresetManager::isReservedName (const juce::String& name)
{
    return name.equalsIgnoreCase (reservedDefault) || name.equalsIgnoreCase (reservedInit);
}

PresetManager::PresetManager (juce::AudioProcessorValueTreeState& state, juce::String productShortName,
                              std::vector<FactoryPreset> presets)
    : apvts (state)
    , shortName (std::move (productShortName))
    , factoryPresets (std::move (presets))
{
    rescan();
    loadFavourites();

    if (hasUserDefault())
    {
        applyUserDefault();

        // The parameter tree copies changed values into its state on a timer, through the undo
        // manager; flushing first keeps that copy from becoming an undo step after the history is
        // cleared (Undo would then reset the user default to plain defaults).
        apvts.copyState();
        if (apvts.undoManager != nullptr)
            apvts.undoManager->clearUndoHistory();
    }

    // Attached last, so the constructor's own changes to the state don't call back into this
    // object. The listener is removed in the destructor, so the parameter tree must outlive the
    // manager.
    apvts.state.addListener (this);
}

PresetManager::~PresetManager() { apvts.state.removeListener (this); }

//==================================================================================================
juce::File PresetManager::getPluginDirectory() const
{
    // A root that was set replaces both the documents folder and the maker's folder: with root R
    // the files lie in R/shortName.
    const auto base =
        userRoot != juce::File()
            ? userRoot
            : juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile (makerFolder);
    return base.getChildFile (shortName);
}

juce::File PresetManager::getUserDirectory() const { return getPluginDirectory().getChildFile ("Presets"); }

juce::File PresetManager::getUserDefaultFile() const
{
    // Lies beside the "Presets" folder, not in it, so the scan for user presets never lists the
    // default as an entry.
    return getPluginDirectory().getChildFile (reservedDefault + presetExtension);
}

juce::File PresetManager::getFavouritesFile() const { return getPluginDirectory().getChildFile ("Favourites.txt"); }

void PresetManager::setUserRoot (const juce::File& root)
{
    userRoot = root;
    rescan();
    loadFavourites();
}

//==================================================================================================
void PresetManager::rescan()
{
    // The index counts only while its entry still bears the current name. The key must be taken
    // from the old list, before the rebuild clears it; it keeps a factory preset current when a
    // user preset shares its name.
    const auto keepCurrent = juce::isPositiveAndBelow (currentIndex, (int)entries.size()) &&
                             entries[(size_t)currentIndex].name == getCurrentName();
    rescanPreferring (keepCurrent ? favouriteKey (currentIndex) : juce::String());
}

void PresetManager::rescanPreferring (const juce::String& preferredKey)
{
    // The order matters: the index is resolved against the new list, and both must be in place
    // before the announcement, because listeners may be called synchronously and read them.
    rebuildEntries();
    referenceValid = false;
    currentIndex = resolveCurrentIndex (preferredKey);
    announceListChange();
}

void PresetManager::announceListChange()
{
    if (juce::MessageManager::existsAndIsLockedByCurrentThread())
        sendSynchronousChangeMessage();
    else
        sendChangeMessage();
}

// Factory presets come first, so their entry index equals their factoryIndex. With three factory
// presets and two files, the user entries get indices 3 and 4 and a factoryIndex of -1.
void PresetManager::rebuildEntries()
{
    entries.clear();

    for (size_t i = 0; i < factoryPresets.size(); ++i)
    {
        const auto& preset = factoryPresets[i];
        entries.push_back ({ preset.name, preset.category, true, (int)i, {}, preset.description });
    }

    for (const auto& file : listUserPresetFiles (getUserDirectory()))
        entries.push_back ({ presetNameOf (file), "User", false, -1, file, readDescription (file) });
}

/** The entry that stands for the current name: the preferred one (the entry that was current, or
    the one just saved) when it is still listed, else the last entry of that name. */
int PresetManager::resolveCurrentIndex (const juce::String& preferredKey) const
{
    const auto name = getCurrentName();
    // The reserved loads have no entry of their own, so no index stands for them.
    if (isReservedName (name))
        return -1;

    if (preferredKey.isNotEmpty())
        for (int i = 0; i < (int)entries.size(); ++i)
            if (favouriteKey (i) == preferredKey)
                return i;

    // Searching from the end makes a user preset win over a factory preset of the same name: with
    // "Warm" at 1 and at 5, the result is 5.
    for (int i = (int)entries.size(); --i >= 0;)
        if (entries[(size_t)i].name == name)
            return i;

    return -1;
}

//==================================================================================================
void PresetManager::loadFavourites()
{
    juce::StringArray lines;
    const auto file = getFavouritesFile();
    if (file.existsAsFile() && file.getSize() <= presetfile::maxFileBytes)
        lines.addLines (file.loadFileAsString());

    // The old list is dropped even when the file is missing or too large, which leaves no stars.
    // Blank lines are skipped, but the others are kept untrimmed because keys are compared
    // exactly.
    favourites.clear();
    for (const auto& line : lines)
        if (line.trim().isNotEmpty())
            favourites.add (line);
}

void PresetManager::saveFavourites() const
{
    if (!getPluginDirectory().createDirectory().wasOk())
        return;

    // An empty list writes a single line break, which loads as a blank line and so as no
    // favourites. A failed write isn't reported to the caller.
    getFavouritesFile().replaceWithText (favourites.joinIntoString ("\n") + "\n", false, false, "\r\n");
}

juce::String PresetManager::favouriteKey (int entry) const
{
    if (!juce::isPositiveAndBelow (entry, (int)entries.size()))
        return {};

    const auto& e = entries[(size_t)entry];
    // The prefix keeps the stars of a factory and a user preset of the same name apart: "F:Warm"
    // and "U:Warm".
    return (e.isFactory ? "F:" : "U:") + e.name;
}

bool PresetManager::isFavourite (int entry) const
{
    return juce::isPositiveAndBelow (entry, (int)entries.size()) && favourites.contains (favouriteKey (entry));
}

void PresetManager::setFavourite (int entry, bool favourite)
{
    if (!juce::isPositiveAndBelow (entry, (int)entries.size()))
        return;

    // Other instances write the same file: start from what it holds now so their stars survive.
    const auto before = favourites;
    loadFavourites();

    if (isFavourite (entry) == favourite)
    {
        // The file may already hold the wanted state because another instance wrote it. Nothing
        // needs saving then, but listeners must still hear of any stars that the reload brought in
        // or took away.
        if (favourites != before)
            announceListChange();
        return;
    }

    if (favourite)
        favourites.add (favouriteKey (entry));
    else
        favourites.removeString (favouriteKey (entry));

    saveFavourites();
    announceListChange();
}

//==================================================================================================
bool PresetManager::hasUserDefault() const { return getUserDefaultFile().existsAsFile(); }

void PresetManager::applyUserDefault() { ParameterSnapshot::apply (apvts, targetWithUserDefault()); }

bool PresetManager::saveCurrentAsDefault()
{
    // The document is first written to a hidden file beside its target, so the folder has to exist
    // beforehand.
    if (!getPluginDirectory().createDirectory().wasOk())
        return false;

    if (!saveSnapshotFile (getUserDefaultFile(), {}))
        return false;

    referenceValid = false;
    return true;
}

bool PresetManager::clearUserDefault()
{
    referenceValid = false;
    // Also true when there was no user default to clear.
    return presetfile::moveToTrash (getUserDefaultFile());
}

bool PresetManager::saveSnapshotFile (const juce::File& target, const juce::String& text)
{
    auto snapshot = ParameterSnapshot::capture (apvts);
    snapshot.setProperty (presetfile::plugin, shortName, nullptr);
    snapshot.setProperty (presetfile::formatVersion, 1, nullptr);
    if (text.isNotEmpty())
        snapshot.setProperty (presetfile::description, text, nullptr);
    snapshot.setProperty (stateIds::savedBy, TOVAN_PLUGIN_VERSION, nullptr);

    const auto document = snapshot.createXml();
    return document != nullptr && presetfile::writeAtomically (*document, target);
}

//==================================================================================================
bool PresetManager::saveUserPreset (const juce::String& name, const juce::String& text)
{
    const auto legal = presetfile::legalName (name);
    // Tested on the cleaned name, since trimming can turn " default " into a reserved name.
    if (legal.isEmpty() || isReservedName (legal))
        return false;

    const auto folder = getUserDirectory();
    if (!folder.createDirectory().wasOk())
        return false;

    // A preset file that already has this name is replaced. The current name changes only after
    // the write succeeds, so a failed save leaves it alone.
    if (!saveSnapshotFile (folder.getChildFile (legal + presetExtension), text))
        return false;

    setPresetName (legal);
    // The name has to be set first, as the rescan resolves the index from it; the key then picks
    // the saved user entry.
    rescanPreferring ("U:" + legal);
    return true;
}

bool PresetManager::deleteUserPreset (int entry)
{
    if (!juce::isPositiveAndBelow (entry, (int)entries.size()) || entries[(size_t)entry].isFactory)
        return false;

    // Taken now, because the rescan below rebuilds the entries and the index may then mean another
    // preset.
    const auto key = favouriteKey (entry);
    const auto moved = presetfile::moveToTrash (entries[(size_t)entry].file);

    if (moved)
    {
        // Reloading before the edit keeps stars that other instances have saved. The star goes
        // only when the file did, so a failed move keeps it.
        loadFavourites();
        if (favourites.contains (key))
        {
            favourites.removeString (key);
            saveFavourites();
        }
    }

    // Runs after a failed move too, so the list shows what is on disk. If the current preset was
    // deleted, its name stays and may now resolve to a factory preset of that name, or to -1.
    rescan();
    return moved;
}

bool PresetManager::renameUserPreset (int entry, const juce::String& newName)
{
    if (!juce::isPositiveAndBelow (entry, (int)entries.size()) || entries[(size_t)entry].isFactory)
        return false;

    const auto legal = presetfile::legalName (newName);
    if (legal.isEmpty() || isReservedName (legal))
        return false;

    const auto old = entries[(size_t)entry];
    const auto target = old.file.getSiblingFile (legal + presetExtension);
    // An existing target is never overwritten, so renaming a preset to the name it already has
    // returns false as well.
    if (target.exists() || !old.file.moveFileTo (target))
        return false;

    loadFavourites();
    const auto favouriteIndex = favourites.indexOf ("U:" + old.name);
    if (favouriteIndex >= 0)
    {
        // Replaces the key in place, so the star keeps its position in the file.
        favourites.set (favouriteIndex, "U:" + legal);
        saveFavourites();
    }

    // A factory preset of the same name may be the current one; only the renamed entry moves the name.
    if (getCurrentName() == old.name && (currentIndex == entry || currentIndex < 0))
    {
        setPresetName (legal);
        rescanPreferring ("U:" + legal);
    }
    else
    {
        // The current preset is another one, so its name stays and the plain rescan finds it again
        // by its own key.
        rescan();
    }

    return true;
}

//==================================================================================================
void PresetManager::setPresetName (const juce::String& name)
{
    // setProperty calls the listener back before it returns. Without this flag the callback would
    // treat the write as a restored state and resolve the name against a list that isn't rescanned
    // yet.
    const juce::ScopedValueSetter<bool> writing (writingPresetName, true);
    // No undo manager is passed, so a change of name is not an undo step of its own.
    apvts.state.setProperty (stateIds::presetName, name, nullptr);
}

/** A restored plug-in state brings back only the name: find the entry that stands for it again, so
    that stepping and reverting start from the right place. */
void PresetManager::valueTreeRedirected (juce::ValueTree&) { currentNameRestored(); }

void PresetManager::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // The listener also hears changes in child trees, so both the tree and the property are
    // checked.
    if (!writingPresetName && tree == apvts.state && property == stateIds::presetName)
        currentNameRestored();
}

void PresetManager::currentNameRestored()
{
    // A restored name doesn't say which kind of preset it meant, so no key is given and the last
    // entry of that name is taken.
    currentIndex = resolveCurrentIndex ({});
    referenceValid = false;
    // `entries` is untouched here, so indices held by listeners stay valid and an asynchronous
    // message is enough.
    sendChangeMessage();
}

} // namespace tovan
