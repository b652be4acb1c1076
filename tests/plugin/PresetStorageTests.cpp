/*
 * Checks what PresetManager keeps on disk: preset files, the user default and the list of
 * favourites, together with the entries it builds from them. Each test works in a temporary home,
 * either letting the manager write and then reading the files, or planting files and asking for a
 * rescan. The tests also pin down the exact format, such as attribute order, line endings and key
 * prefixes, so a change there shows up as a failure. Saving, renaming and deleting are followed
 * through to the current name, the index and the favourites, which have to stay in step with the
 * files.
 */
#include "plugin/PresetFile.h"
#include "plugin/PresetManager.h"
#include "support/PresetTestProduct.h"

#include <gtest/gtest.h>

#include <memory>

namespace tovan::test
{
namespace
{
// Joins the attributes in document order, so comparing the string checks their order as well as
// their values.
juce::String rootAttributes (const juce::XmlElement& document)
{
    juce::StringArray pairs;
    for (int i = 0; i < document.getNumAttributes(); ++i)
        pairs.add (document.getAttributeName (i) + "=" + document.getAttributeValue (i));
    return pairs.joinIntoString (" ");
}

class PresetStorage : public ::testing::Test
{
protected:
    // Has to come before product, which looks for its files in this home while it is being built.
    ScopedTempHome home;
    std::unique_ptr<PresetTestProduct> product = std::make_unique<PresetTestProduct>();
    PresetManager& presets = product->presets;

    juce::File pluginFolder() const { return home.pluginFolder (PresetTestProduct::shortName); }
    juce::File presetFolder() const { return pluginFolder().getChildFile ("Presets"); }

    // Expects the file name with its extension, so that tests can plant odd ones. It does not
    // rescan: several files can be written first, and the caller must call rescan before looking
    // at the entries.
    void writePresetFile (const juce::String& fileName, const juce::String& content)
    {
        presetFolder().createDirectory();
        presetFolder().getChildFile (fileName).replaceWithText (content);
    }

    // Keeps the order of the list, so the result shows the sorting too.
    juce::String userNames() const
    {
        juce::StringArray names;
        for (const auto& e : presets.entries)
            if (!e.isFactory)
                names.add (e.name);
        return names.joinIntoString (",");
    }

    // The flag tells a user preset from a factory preset of the same name; -1 means there is none.
    int indexOf (const juce::String& name, bool factory) const
    {
        for (int i = 0; i < (int)presets.entries.size(); ++i)
            if (presets.entries[(size_t)i].name == name && presets.entries[(size_t)i].isFactory == factory)
                return i;
        return -1;
    }
};

TEST_F (PresetStorage, FoldersFollowTheDocumentsFolderAndShortName)
{
    EXPECT_EQ (presets.getPluginDirectory(), pluginFolder());
    EXPECT_EQ (presets.getUserDirectory(), pluginFolder().getChildFile ("Presets"));
    EXPECT_EQ (presets.getUserDefaultFile(), pluginFolder().getChildFile ("Default.tovanpreset"));
    EXPECT_EQ (presets.getFavouritesFile(), pluginFolder().getChildFile ("Favourites.txt"));

    const auto root = home.home().getChildFile ("elsewhere");
    // The product's short name is still added below a root set by hand, here giving
    // elsewhere/Probe.
    presets.setUserRoot (root);
    EXPECT_EQ (presets.getPluginDirectory(), root.getChildFile ("Probe"));
}

TEST_F (PresetStorage, WithoutPresetFolderOnlyFactoryPresetsAreListed)
{
    ASSERT_EQ (presets.entries.size(), 3u);
    EXPECT_EQ (presets.entries[0].name, "Loud");
    EXPECT_TRUE (presets.entries[1].isFactory);
    EXPECT_EQ (presets.entries[1].factoryIndex, 1);
    // A new instance is on the default, which is not an entry and so has no index.
    EXPECT_EQ (presets.currentIndex, -1);
    EXPECT_EQ (presets.getCurrentName(), "Default");
}

TEST_F (PresetStorage, SavedPresetFileHoldsTheSnapshotAndRootAttributesInOrder)
{
    product->turn ("gain", 7.5f);
    // The spaces around the name are to be trimmed before it becomes a file name.
    ASSERT_TRUE (presets.saveUserPreset ("  Bright Lead ", "Edge for solos."));

    const auto file = presetFolder().getChildFile ("Bright Lead.tovanpreset");
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_TRUE (file.loadFileAsString().startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));

    const auto document = juce::parseXML (file);
    ASSERT_NE (document, nullptr);
    // The description sits between the format version and savedBy, and is given exactly as passed
    // in.
    EXPECT_EQ (rootAttributes (*document), "plugin=Probe formatVersion=1 description=Edge for solos. savedBy=1.0.12");
    juce::StringArray ids;
    for (auto* child : document->getChildIterator())
    {
        EXPECT_TRUE (child->hasTagName ("PARAM"));
        ids.add (child->getStringAttribute ("id"));
    }
    // Parameters are written in this order, and bypass is not among them.
    EXPECT_EQ (ids, juce::StringArray ({ "gain", "shape", "invert", "count" }));
    EXPECT_FLOAT_EQ ((float)document->getChildByAttribute ("id", "gain")->getDoubleAttribute ("value"), 7.5f);

    EXPECT_EQ (presets.getCurrentName(), "Bright Lead");
    // The save has also rescanned, so the new file is already an entry and is the current one.
    ASSERT_GE (presets.currentIndex, 0);
    EXPECT_EQ (presets.entries[(size_t)presets.currentIndex].name, "Bright Lead");
    EXPECT_EQ (presets.entries[(size_t)presets.currentIndex].category, "User");
    EXPECT_EQ (presets.entries[(size_t)presets.currentIndex].description, "Edge for solos.");

    // No temporary file is left beside it.
    EXPECT_EQ (presetFolder().getNumberOfChildFiles (juce::File::findFiles, "*"), 1);
}

TEST_F (PresetStorage, EmptyDescriptionIsLeftOutAndDefaultNeverHasOne)
{
    ASSERT_TRUE (presets.saveUserPreset ("Plain", {}));
    // The word must not appear anywhere in the file, so even an empty attribute would fail.
    EXPECT_FALSE (presetFolder().getChildFile ("Plain.tovanpreset").loadFileAsString().contains ("description"));

    ASSERT_TRUE (presets.saveCurrentAsDefault());
    const auto file = pluginFolder().getChildFile ("Default.tovanpreset");
    const auto document = juce::parseXML (file);
    ASSERT_NE (document, nullptr);
    EXPECT_TRUE (document->hasTagName ("SNAPSHOT"));
    EXPECT_EQ (rootAttributes (*document), "plugin=Probe formatVersion=1 savedBy=1.0.12");
    // The default leaves out bypass just as named presets do.
    EXPECT_FALSE (file.loadFileAsString().contains ("bypass"));
}

TEST_F (PresetStorage, SaveNamesAreMadeLegalAndBlankOrReservedNamesAreRefused)
{
    struct Case
    {
        juce::String name;
        bool saved;
        juce::String fileName;
    };
    // The slash and the colon are removed, not replaced. Blank and reserved names are judged after
    // trimming and without regard to case, as " default " shows. "Initial" is accepted because a
    // reserved word must match the whole name.
    const Case cases[] {
        { "Lead/Left: Two", true, "LeadLeft Two" },
        { "   ", false, {} },
        { "", false, {} },
        { "Init", false, {} },
        { "Default", false, {} },
        { " default ", false, {} },
        { "Initial", true, "Initial" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Counted again for each case, since earlier accepted names have already added files.
        const auto namesBefore = presetFolder().getNumberOfChildFiles (juce::File::findFiles, "*");
        EXPECT_EQ (presets.saveUserPreset (c.name, {}), c.saved);
        if (c.saved)
        {
            EXPECT_TRUE (presetFolder().getChildFile (c.fileName + ".tovanpreset").existsAsFile());
            EXPECT_EQ (presets.getCurrentName(), c.fileName);
        }
        else
        {
            EXPECT_EQ (presetFolder().getNumberOfChildFiles (juce::File::findFiles, "*"), namesBefore);
        }
    }
}

TEST_F (PresetStorage, RescanSortsWithoutCaseAndSkipsOtherFilesAndFolders)
{
    const juce::String valid = "<SNAPSHOT description=\"d\"><PARAM id=\"gain\" value=\"1\"/></SNAPSHOT>";
    // Sorting by character code would put Beta and Zed before alpha. The extension in capitals
    // must be accepted too.
    writePresetFile ("Zed.tovanpreset", valid);
    writePresetFile ("alpha.tovanpreset", valid);
    writePresetFile ("Beta.TOVANPRESET", valid);
    writePresetFile ("notes.txt", "hello");
    // Nothing is left as a name once the extension is removed, so this one is skipped.
    writePresetFile (".tovanpreset", valid);
    // The scan must not go down into folders, nor take a folder for a preset because its name ends
    // in the extension.
    presetFolder().getChildFile ("Sub").createDirectory();
    presetFolder().getChildFile ("Sub").getChildFile ("Deep.tovanpreset").replaceWithText (valid);
    presetFolder().getChildFile ("Folder.tovanpreset").createDirectory();

    presets.rescan();
    EXPECT_EQ (userNames(), "alpha,Beta,Zed");
    // The first user preset follows the three factory ones, so entry 3 is "alpha". A factoryIndex
    // of -1 marks an entry without a factory preset behind it.
    EXPECT_EQ (presets.entries[3].description, "d");
    EXPECT_EQ (presets.entries[3].factoryIndex, -1);
}

TEST_F (PresetStorage, UserPresetSharingAFactoryNameListsLastAndBecomesCurrentByName)
{
    writePresetFile ("Loud.tovanpreset", "<SNAPSHOT><PARAM id=\"gain\" value=\"3\"/></SNAPSHOT>");
    presets.rescan();
    // Writing the name into the state is enough to move currentIndex, with no load or rescan in
    // between. Where both kinds share a name, looking it up gives the user's entry, 3, and not the
    // factory's 0.
    product->apvts.state.setProperty ("presetName", "Loud", nullptr);
    EXPECT_EQ (presets.currentIndex, 3);
    presets.rescan();

    ASSERT_EQ (presets.entries.size(), 4u);
    EXPECT_EQ (presets.entries[3].name, "Loud");
    EXPECT_EQ (presets.currentIndex, 3);
}

TEST_F (PresetStorage, MalformedFilesAreListedWithoutDescription)
{
    juce::MemoryOutputStream huge;
    huge << "<SNAPSHOT description=\"big\">";
    // Runs until the size is past the limit, not just at it. The XML is well formed and has a
    // description, so the size alone keeps that description out.
    while ((juce::int64)huge.getDataSize() <= presetfile::maxFileBytes)
        huge << "<PARAM id=\"gain\" value=\"1\"/>";
    huge << "</SNAPSHOT>";

    writePresetFile ("Empty.tovanpreset", "");
    writePresetFile ("Garbage.tovanpreset", "not xml at all <<<");
    writePresetFile ("Huge.tovanpreset", huge.toString());
    // A value that is not a number spoils the whole file, so its description is dropped although
    // it could be parsed.
    writePresetFile ("NotANumber.tovanpreset",
                     "<SNAPSHOT description=\"n\"><PARAM id=\"gain\" value=\"nan\"/></SNAPSHOT>");
    // The name of the root element does not matter, so this description is kept.
    writePresetFile ("OtherRoot.tovanpreset",
                     "<PRESET description=\"other\"><PARAM id=\"gain\" value=\"2\"/></PRESET>");
    presets.rescan();

    // Files that cannot be used still appear in the list, so they can be seen, renamed or deleted;
    // just their description stays empty.
    EXPECT_EQ (userNames(), "Empty,Garbage,Huge,NotANumber,OtherRoot");
    for (const auto& e : presets.entries)
    {
        if (!e.isFactory)
        {
            EXPECT_EQ (e.description, e.name == "OtherRoot" ? "other" : "") << e.name;
        }
    }
}

//==================================================================================================
TEST_F (PresetStorage, FavouritesFileUsesCrLfLinesAndReadsBackAnyLineEnding)
{
    presets.setFavourite (0, true);
    presets.setFavourite (2, true);

    const auto file = pluginFolder().getChildFile ("Favourites.txt");
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    // A key is F: and the name for a factory preset; the user presets further down use U:. The
    // last line ends in CR LF as well.
    EXPECT_EQ (bytes.toString(), "F:Loud\r\nF:Bypassed\r\n");

    // Passing nullptr keeps the mixed line endings as written, where the default argument would
    // turn them all into CR LF. The text also holds an empty line, a line of spaces and a last
    // line without an ending.
    file.replaceWithText ("F:Square Wide\n\n   \r\nF:Loud\r\nU:Gone", false, false, nullptr);
    presets.loadFavourites();
    // The file's order is kept, and so is "U:Gone", although no such preset exists.
    EXPECT_EQ (presets.getFavourites(), juce::StringArray ({ "F:Square Wide", "F:Loud", "U:Gone" }));
    EXPECT_TRUE (presets.isFavourite (1));
    EXPECT_FALSE (presets.isFavourite (2));
    // Indices outside the list are simply not favourites, and the key for one is empty.
    EXPECT_FALSE (presets.isFavourite (-1));
    EXPECT_FALSE (presets.isFavourite (99));
    EXPECT_EQ (presets.favouriteKey (99), juce::String());
}

TEST_F (PresetStorage, StarringTwiceWritesOnceAndUnstarringRemovesEveryCopy)
{
    presets.setFavourite (1, true);
    const auto file = presets.getFavouritesFile();
    const auto firstWrite = file.getLastModificationTime();
    // Set back by a minute, so that a second write would show even where file times are coarse.
    // The time is then read back, in case the file system rounds it.
    file.setLastModificationTime (firstWrite - juce::RelativeTime::seconds (60));
    const auto marked = file.getLastModificationTime();

    presets.setFavourite (1, true);
    EXPECT_EQ (file.getLastModificationTime(), marked);

    // Written behind the manager's back. That "F:Loud" survives the next call shows the file is
    // read again before it is changed, and both copies of the other key must go.
    file.replaceWithText ("F:Square Wide\r\nF:Loud\r\nF:Square Wide\r\n");
    presets.setFavourite (1, false);
    EXPECT_EQ (presets.getFavourites(), juce::StringArray ({ "F:Loud" }));
}

TEST_F (PresetStorage, FavouritesSetInTwoInstancesBothSurvive)
{
    // Built before the first star, so its own list starts out empty. Each change therefore has to
    // begin from the file, or the second instance would wipe out the first one's "F:Loud".
    PresetTestProduct other;
    presets.setFavourite (0, true);
    other.presets.setFavourite (1, true);
    presets.setFavourite (2, true);

    PresetTestProduct third;
    // Keys are added at the end, so the order follows the calls across both instances.
    EXPECT_EQ (third.presets.getFavourites(), juce::StringArray ({ "F:Loud", "F:Square Wide", "F:Bypassed" }));
}

//==================================================================================================
TEST_F (PresetStorage, RenameMovesTheFileFavouriteAndCurrentName)
{
    ASSERT_TRUE (presets.saveUserPreset ("Old", "kept"));
    ASSERT_TRUE (presets.saveUserPreset ("Other", {}));
    // Taken after both saves, because each save can move the entries.
    auto oldIndex = indexOf ("Old", false);
    presets.setFavourite (oldIndex, true);
    // Makes "Old" current again, since saving "Other" had moved on from it. The rename then has a
    // current name to carry along.
    presets.load (oldIndex);

    // Refused in turn: a name in use, the name it already has, a blank one, a reserved one, a
    // factory preset and an index outside the list. None of them may touch the file.
    EXPECT_FALSE (presets.renameUserPreset (oldIndex, "Other"));
    EXPECT_FALSE (presets.renameUserPreset (oldIndex, "Old"));
    EXPECT_FALSE (presets.renameUserPreset (oldIndex, "  "));
    EXPECT_FALSE (presets.renameUserPreset (oldIndex, "Init"));
    EXPECT_FALSE (presets.renameUserPreset (0, "Factory Rename"));
    EXPECT_FALSE (presets.renameUserPreset (99, "Nowhere"));
    EXPECT_TRUE (presetFolder().getChildFile ("Old.tovanpreset").existsAsFile());

    // The new name goes through the same clean-up as a save, so the colon disappears.
    ASSERT_TRUE (presets.renameUserPreset (oldIndex, "New:Name"));
    EXPECT_FALSE (presetFolder().getChildFile ("Old.tovanpreset").exists());
    EXPECT_TRUE (presetFolder().getChildFile ("NewName.tovanpreset").existsAsFile());
    EXPECT_EQ (presets.getCurrentName(), "NewName");
    ASSERT_GE (presets.currentIndex, 0);
    EXPECT_EQ (presets.entries[(size_t)presets.currentIndex].name, "NewName");
    EXPECT_EQ (presets.entries[(size_t)presets.currentIndex].description, "kept");
    // The star moves to the new key, leaving nothing behind under the old name.
    EXPECT_EQ (presets.getFavourites(), juce::StringArray ({ "U:NewName" }));
}

TEST_F (PresetStorage, DeleteMovesToTheTrashEvenWithoutATrashFolder)
{
    // This is the trash location of a Linux desktop. A fresh home does not have it, so deleting
    // has to create the folder first.
    const auto trash = home.home().getChildFile (".local/share/Trash/files");
    ASSERT_FALSE (trash.exists());

    ASSERT_TRUE (presets.saveUserPreset ("Doomed", {}));
    const auto index = indexOf ("Doomed", false);
    presets.setFavourite (index, true);
    // A second favourite shows that deleting removes one key and leaves the others.
    presets.setFavourite (0, true);

    // Factory presets have no file to delete, and -1 is no entry.
    EXPECT_FALSE (presets.deleteUserPreset (0));
    EXPECT_FALSE (presets.deleteUserPreset (-1));
    ASSERT_TRUE (presets.deleteUserPreset (index));

    EXPECT_FALSE (presetFolder().getChildFile ("Doomed.tovanpreset").exists());
    EXPECT_TRUE (trash.getChildFile ("Doomed.tovanpreset").existsAsFile());
    EXPECT_EQ (presets.getFavourites(), juce::StringArray ({ "F:Loud" }));
    EXPECT_EQ (indexOf ("Doomed", false), -1);
    // The sound in use keeps its name although the entry is gone, so there is a name without an
    // index.
    EXPECT_EQ (presets.getCurrentName(), "Doomed");
    EXPECT_EQ (presets.currentIndex, -1);
}

TEST_F (PresetStorage, UserDefaultIsWrittenAndClearedToTheTrash)
{
    // Clearing when there is no default counts as success, since the result is the one asked for.
    EXPECT_TRUE (presets.clearUserDefault());
    EXPECT_FALSE (presets.hasUserDefault());

    ASSERT_TRUE (presets.saveCurrentAsDefault());
    EXPECT_TRUE (presets.hasUserDefault());

    EXPECT_TRUE (presets.clearUserDefault());
    EXPECT_FALSE (presets.hasUserDefault());
    // Clearing moves the file to the trash, as deleting a preset does.
    EXPECT_TRUE (home.home().getChildFile (".local/share/Trash/files/Default.tovanpreset").existsAsFile());
}

TEST_F (PresetStorage, SaveOverAnExistingPresetReplacesIt)
{
    product->turn ("gain", 1.0f);
    ASSERT_TRUE (presets.saveUserPreset ("Same", {}));
    product->turn ("gain", -2.0f);
    // No question is asked and no second name is made up: the file is replaced, so one entry
    // remains and it holds the later gain of -2.
    ASSERT_TRUE (presets.saveUserPreset ("Same", "second"));

    EXPECT_EQ (userNames(), "Same");
    const auto document = juce::parseXML (presetFolder().getChildFile ("Same.tovanpreset"));
    ASSERT_NE (document, nullptr);
    EXPECT_FLOAT_EQ ((float)document->getChildByAttribute ("id", "gain")->getDoubleAttribute ("value"), -2.0f);
}

} // namespace
} // namespace tovan::test
