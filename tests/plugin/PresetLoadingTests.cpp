/*
 * Drives PresetManager through PresetTestProduct and checks what loading a preset does to
 * parameters, undo history, the current entry and the modified flag. Each test gets its own
 * temporary home, and the files written there are what the manager scans, reads and lists. Most
 * expectations compare one string of four values, whose plain defaults read "0 1 0 2". The list
 * starts with three factory presets at 0 to 2, so user presets begin at 3. Further product
 * instances built within a test share the same home, which is how saved files reach a second
 * instance.
 */
#include "plugin/PresetManager.h"
#include "support/PresetTestProduct.h"

#include <gtest/gtest.h>

#include <memory>

namespace tovan::test
{
namespace
{
class PresetLoading : public ::testing::Test
{
protected:
    // Declared before product, so the temporary home exists while the product is built and
    // outlives it. The reference below needs product to exist already, so the order of these three
    // members matters.
    ScopedTempHome home;
    std::unique_ptr<PresetTestProduct> product = std::make_unique<PresetTestProduct>();
    PresetManager& presets = product->presets;

    juce::File presetFolder() const
    {
        return home.pluginFolder (PresetTestProduct::shortName).getChildFile ("Presets");
    }

    // Takes the name without its extension and rescans at the end. New files can shift the
    // entries, so look up an index again after calling this.
    void writePresetFile (const juce::String& name, const juce::String& content)
    {
        presetFolder().createDirectory();
        presetFolder().getChildFile (name + ".tovanpreset").replaceWithText (content);
        presets.rescan();
    }

    // A user preset may share its name with a factory preset, so the flag is needed to pick one.
    // Returns -1 when nothing matches.
    int indexOf (const juce::String& name, bool factory) const
    {
        for (int i = 0; i < (int)presets.entries.size(); ++i)
            if (presets.entries[(size_t)i].name == name && presets.entries[(size_t)i].isFactory == factory)
                return i;
        return -1;
    }

    // Counts undoable transactions, not single parameter changes.
    int undoSteps() const { return product->undoManager.getUndoDescriptions().size(); }

    // Joins gain, shape, invert and count in that order. Bypass is left out, and the tests that
    // care about it read it separately.
    juce::String values()
    {
        return juce::String (product->real ("gain")) + " " + juce::String (product->real ("shape")) + " " +
               juce::String (product->real ("invert")) + " " + juce::String (product->real ("count"));
    }
};

//==================================================================================================
TEST_F (PresetLoading, UserDefaultStartsANewInstanceWithoutAnUndoStep)
{
    product->turn ("gain", 5.0f);
    product->turn ("shape", 2.0f);
    ASSERT_TRUE (presets.saveCurrentAsDefault());

    // This instance is built after the save, in the same home, so it finds the default file while
    // starting up.
    PresetTestProduct fresh;
    EXPECT_EQ (fresh.real ("gain"), 5.0f);
    EXPECT_EQ (fresh.real ("shape"), 2.0f);
    EXPECT_EQ (fresh.presets.getCurrentName(), "Default");
    // The default is not an entry in the list, so it has a name but no index.
    EXPECT_EQ (fresh.presets.currentIndex, -1);
    EXPECT_FALSE (fresh.presets.isModified());
    EXPECT_FALSE (fresh.undoManager.canUndo());

    // The parameter tree copies values into its state on a 10 Hz timer; that must not become a step.
    pumpMessages (250);
    // 250 ms leaves room for two ticks of that timer.
    EXPECT_FALSE (fresh.undoManager.canUndo());
    EXPECT_EQ (fresh.real ("gain"), 5.0f);
}

TEST_F (PresetLoading, ADamagedUserDefaultLeavesPlainDefaults)
{
    home.pluginFolder (PresetTestProduct::shortName).createDirectory();
    // The root element is not closed and the value is infinite, so nothing in this file may reach
    // the parameters.
    presets.getUserDefaultFile().replaceWithText ("<SNAPSHOT><PARAM id=\"gain\" value=\"inf\"/>");

    PresetTestProduct fresh;
    EXPECT_EQ (fresh.real ("gain"), 0.0f);
    EXPECT_EQ (fresh.real ("shape"), 1.0f);
    EXPECT_FALSE (fresh.undoManager.canUndo());
}

TEST_F (PresetLoading, ALoadIsOneUndoStepThatWritesEachChangedParameterOnce)
{
    product->turn ("gain", 3.0f);
    product->turn ("shape", 2.0f);
    // Closes the step holding the two turns, so that the load cannot merge with them and the count
    // below is a fixed starting point.
    product->undoManager.beginNewTransaction();
    const auto stepsBefore = undoSteps();

    // Created after the turns, so it sees the changes made by the load and not the set-up.
    ParameterChangeCounter counter (*product);
    ASSERT_TRUE (presets.load (indexOf ("Square Wide", true)));

    // "shape" already holds the preset's value: a reset to defaults first would have moved it away
    // and back, which the audio thread could hear.
    const auto shapeIndex = product->parameter ("shape").getParameterIndex();
    EXPECT_EQ (counter.changes.count (shapeIndex), 0u);
    // Gain goes straight from 3 to its default 0, since the preset does not keep the old value,
    // and count goes from 2 to 8.
    EXPECT_EQ (counter.changes[product->parameter ("gain").getParameterIndex()], 1);
    EXPECT_EQ (counter.changes[product->parameter ("count").getParameterIndex()], 1);
    EXPECT_EQ (values(), "0 2 0 8");

    // The delayed copy into the parameter tree must join the load's step and not add a second one.
    pumpMessages (250);
    EXPECT_EQ (undoSteps(), stepsBefore + 1);

    // One undo brings back gain and count together; shape was 2 before the load as well.
    product->undoManager.undo();
    EXPECT_EQ (values(), "3 2 0 2");
    product->undoManager.redo();
    EXPECT_EQ (values(), "0 2 0 8");
}

TEST_F (PresetLoading, PartialPresetsResetTheRestAndNeverTouchBypass)
{
    product->turn ("gain", -7.0f);
    product->turn ("count", 5.0f);
    product->turn ("bypass", 1.0f);

    struct Case
    {
        juce::String name;
        juce::String expected;
    };
    // Each load starts from what the one before left behind. After "Square Wide" the count is 8,
    // yet "Bypassed" must show 2 again, so values a preset does not set return to their defaults.
    const Case cases[] { { "Loud", "6 1 0 2" }, { "Square Wide", "0 2 0 8" }, { "Bypassed", "0 1 1 2" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (presets.load (indexOf (c.name, true)));
        EXPECT_EQ (values(), c.expected);
        EXPECT_EQ (product->real ("bypass"), 1.0f);
        EXPECT_EQ (presets.getCurrentName(), c.name);
        EXPECT_EQ (presets.currentIndex, indexOf (c.name, true));
        EXPECT_FALSE (presets.isModified());
    }

    // An index just outside the list at either end is refused and the current preset stays as it
    // was.
    EXPECT_FALSE (presets.load (-1));
    EXPECT_FALSE (presets.load ((int)presets.entries.size()));
    EXPECT_EQ (presets.getCurrentName(), "Bypassed");
}

TEST_F (PresetLoading, SaveRescanAndLoadRoundTrip)
{
    // The four values differ from the defaults 0, 1, 0 and 2, so a value lost on the way to the
    // file or back would show.
    product->turn ("gain", 4.5f);
    product->turn ("shape", 0.0f);
    product->turn ("invert", 1.0f);
    product->turn ("count", 7.0f);
    ASSERT_TRUE (presets.saveUserPreset ("Round Trip", {}));

    presets.loadInit();
    EXPECT_EQ (values(), "0 1 0 2");
    EXPECT_EQ (presets.getCurrentName(), "Init");

    // Built after the save, so its list already holds the new file. The fixture's indexOf searches
    // the other manager, hence the separate search here.
    PresetTestProduct other;
    const auto index = [&other]
    {
        for (int i = 0; i < (int)other.presets.entries.size(); ++i)
            if (other.presets.entries[(size_t)i].name == "Round Trip")
                return i;
        return -1;
    }();
    ASSERT_GE (index, 0);
    ASSERT_TRUE (other.presets.load (index));
    EXPECT_EQ (other.real ("gain"), 4.5f);
    EXPECT_EQ (other.real ("shape"), 0.0f);
    EXPECT_EQ (other.real ("invert"), 1.0f);
    EXPECT_EQ (other.real ("count"), 7.0f);
    EXPECT_FALSE (other.presets.isModified());
}

TEST_F (PresetLoading, UnreadableUserPresetsLoadNothingAndStayOutOfTheCurrentSlot)
{
    // Well-formed XML that has grown to at least 2 << 20 bytes, 2 MiB, so its size is what gets it
    // refused.
    juce::MemoryOutputStream huge;
    huge << "<SNAPSHOT>";
    while (huge.getDataSize() < (size_t)(2 << 20))
        huge << "<PARAM id=\"gain\" value=\"9\"/>";
    huge << "</SNAPSHOT>";

    // "NotANumber" also holds a valid count of 8. The file is refused as a whole, so that 8 must
    // not be applied either.
    const std::pair<const char*, juce::String> files[] {
        { "Empty", "" },
        { "Garbage", "%%% not xml" },
        { "Truncated", "<SNAPSHOT><PARAM id=\"gain\" value=\"9\"/>" },
        { "NotANumber", "<SNAPSHOT><PARAM id=\"gain\" value=\"nan\"/><PARAM id=\"count\" value=\"8\"/></SNAPSHOT>" },
        { "Text", "<SNAPSHOT><PARAM id=\"gain\" value=\"loud\"/></SNAPSHOT>" },
        { "Huge", huge.toString() },
    };

    // Loading "Loud" and then moving count to 4 gives a state that neither the defaults nor the
    // preset would produce. A reset, or a reload of "Loud", would put count back to 2 and be
    // noticed.
    ASSERT_TRUE (presets.load (indexOf ("Loud", true)));
    product->turn ("count", 4.0f);
    const auto stepsBefore = undoSteps();

    for (const auto& [name, content] : files)
    {
        SCOPED_TRACE (name);
        writePresetFile (name, content);
        // Looked up afresh on each pass, because every file written changes the sorted list.
        const auto index = indexOf (name, false);
        ASSERT_GE (index, 0);

        EXPECT_FALSE (presets.load (index));
        EXPECT_EQ (values(), "6 1 0 4");
        EXPECT_EQ (presets.getCurrentName(), "Loud");
        EXPECT_EQ (presets.currentIndex, indexOf ("Loud", true));
        EXPECT_EQ (undoSteps(), stepsBefore);
    }
}

TEST_F (PresetLoading, AnyRootElementWithParamChildrenLoads)
{
    // The second gain wins over the first, the unknown id is passed over and bypass is ignored.
    // The preset must then compare as unmodified, so the comparison has to treat the repeated id
    // just as the load does.
    writePresetFile ("Foreign", "<PRESET><PARAM id=\"gain\" value=\"2\"/><PARAM id=\"bypass\" value=\"1\"/>"
                                "<PARAM id=\"elsewhere\" value=\"1\"/><PARAM id=\"gain\" value=\"-3\"/></PRESET>");
    ASSERT_TRUE (presets.load (indexOf ("Foreign", false)));
    EXPECT_EQ (values(), "-3 1 0 2");
    EXPECT_EQ (product->real ("bypass"), 0.0f);
    EXPECT_FALSE (presets.isModified());
}

//==================================================================================================
TEST_F (PresetLoading, ModifiedOnlyBeyondHalfAThousandthOfTheRange)
{
    presets.loadInit();
    EXPECT_EQ (presets.getCurrentName(), "Init");
    EXPECT_EQ (presets.currentIndex, -1);
    EXPECT_FALSE (presets.isModified());

    auto& gain = product->parameter ("gain");
    // Offsets are added to the normalised default, so 4.0e-4 means 0.04 percent of the range. The
    // limit lies at 5.0e-4, between the cases 4.9e-4 and 7.0e-4.
    const auto base = gain.getDefaultValue();
    struct Case
    {
        float offset;
        bool modified;
    };
    // Each offset starts from the same base, so the cases do not add up. The last one puts gain
    // back, which leaves shape as the sole cause of the change checked after the loop.
    for (const auto& c : { Case { 4.0e-4f, false }, Case { 7.0e-4f, true }, Case { -4.9e-4f, false },
                           Case { -0.01f, true }, Case { 0.0f, false } })
    {
        SCOPED_TRACE (c.offset);
        gain.setValueNotifyingHost (base + c.offset);
        EXPECT_EQ (presets.isModified(), c.modified);
    }

    product->turn ("shape", 0.0f);
    EXPECT_TRUE (presets.isModified());
}

TEST_F (PresetLoading, DefaultLoadsTheUserDefaultOrPlainDefaults)
{
    product->turn ("gain", 2.0f);
    // No default file exists yet, so this gives the plain defaults under the name "Default".
    presets.loadDefault();
    EXPECT_EQ (values(), "0 1 0 2");
    EXPECT_EQ (presets.getCurrentName(), "Default");
    EXPECT_FALSE (presets.isModified());

    product->turn ("count", 6.0f);
    ASSERT_TRUE (presets.saveCurrentAsDefault());
    // Saving makes the present values the ones to compare with, without a load.
    EXPECT_FALSE (presets.isModified());
    presets.loadInit();
    presets.loadDefault();
    EXPECT_EQ (values(), "0 1 0 6");
    EXPECT_EQ (presets.currentIndex, -1);

    // 2 is the plain default for count, but the reference is now the saved 6, so this counts as a
    // change.
    product->turn ("count", 2.0f);
    EXPECT_TRUE (presets.isModified());
    presets.revert();
    EXPECT_EQ (values(), "0 1 0 6");

    // Clearing leaves the parameters alone but changes what they are compared with: count is still
    // 6 and the plain default is 2.
    ASSERT_TRUE (presets.clearUserDefault());
    EXPECT_TRUE (presets.isModified());
}

TEST_F (PresetLoading, StepWrapsAroundTheList)
{
    struct Case
    {
        int from;
        int delta;
        int expected;
    };
    // With three entries, 0 + 4 wraps to 1 and 0 - 7 wraps to 2, so a negative remainder has to be
    // brought back into range. Having no current entry is a case of its own: stepping back gives
    // the last entry, where plain arithmetic on -1 - 1 = -2 would give 1.
    const Case cases[] { { -1, 1, 0 }, { -1, -1, 2 }, { -1, 0, 2 }, { 2, 1, 0 },
                         { 0, -1, 2 }, { 1, 1, 2 },   { 0, 4, 1 },  { 0, -7, 2 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.from) + " " + juce::String (c.delta));
        // Init has no entry, which sets currentIndex to -1 for the cases that start there.
        if (c.from < 0)
            presets.loadInit();
        else
            presets.load (c.from);

        presets.step (c.delta);
        EXPECT_EQ (presets.currentIndex, c.expected);
        EXPECT_EQ (presets.getCurrentName(), presets.entries[(size_t)c.expected].name);
    }
}

TEST_F (PresetLoading, StepMovesPastFilesThatCannotBeRead)
{
    writePresetFile ("Broken", "not a preset");
    writePresetFile ("Fine", "<SNAPSHOT><PARAM id=\"gain\" value=\"1\"/></SNAPSHOT>");
    // The list is now Loud, Square Wide, Bypassed, Broken, Fine, at 0 to 4.
    ASSERT_EQ (indexOf ("Broken", false), 3);

    presets.load (2);
    // Entry 3 cannot be read, so the step carries on in its own direction to 4. The step back
    // passes 3 again and ends at 2.
    presets.step (1);
    EXPECT_EQ (presets.getCurrentName(), "Fine");
    presets.step (-1);
    EXPECT_EQ (presets.getCurrentName(), "Bypassed");

    // Emptied without a rescan, so the list still names the file and the failure shows up at the
    // load. From 2 the step tries 3 and 4, then wraps to 0.
    presets.getUserDirectory().getChildFile ("Fine.tovanpreset").replaceWithText ("");
    presets.step (1);
    EXPECT_EQ (presets.getCurrentName(), "Loud");
}

TEST_F (PresetLoading, RevertUsesTheCurrentEntryWhenNamesClash)
{
    // Both presets are called "Loud", but the user's sets gain to 3 and the factory's to 6, so the
    // gain after a revert tells which one was used.
    writePresetFile ("Loud", "<SNAPSHOT><PARAM id=\"gain\" value=\"3\"/></SNAPSHOT>");
    const auto user = indexOf ("Loud", false);
    const auto factory = indexOf ("Loud", true);

    ASSERT_TRUE (presets.load (user));
    EXPECT_FALSE (presets.isModified());
    product->turn ("gain", 10.0f);
    EXPECT_TRUE (presets.isModified());
    presets.revert();
    EXPECT_EQ (product->real ("gain"), 3.0f);
    EXPECT_EQ (presets.currentIndex, user);

    // The factory preset of the same name stays current across a rescan (the browser rescans).
    ASSERT_TRUE (presets.load (factory));
    presets.rescan();
    EXPECT_EQ (presets.currentIndex, factory);
    EXPECT_FALSE (presets.isModified());
    product->turn ("gain", 10.0f);
    presets.revert();
    EXPECT_EQ (product->real ("gain"), 6.0f);
    EXPECT_EQ (presets.currentIndex, factory);
}

TEST_F (PresetLoading, RevertOfADeletedPresetLoadsTheDefault)
{
    product->turn ("gain", 8.0f);
    ASSERT_TRUE (presets.saveUserPreset ("Short Lived", {}));
    ASSERT_TRUE (presets.deleteUserPreset (indexOf ("Short Lived", false)));
    // The name outlives the file and the values still match it, so deleting does not mark the
    // sound as modified.
    EXPECT_EQ (presets.getCurrentName(), "Short Lived");
    EXPECT_FALSE (presets.isModified());

    // There is no entry left to go back to and no user default in this home, so gain falls to its
    // plain 0 and not to the saved 8.
    presets.revert();
    EXPECT_EQ (presets.getCurrentName(), "Default");
    EXPECT_EQ (product->real ("gain"), 0.0f);
}

TEST_F (PresetLoading, RestoredStateFindsItsEntryAgain)
{
    ASSERT_TRUE (presets.load (1));
    juce::MemoryBlock state;
    product->getStateInformation (state);

    PresetTestProduct other;
    // Starts on a different entry, so that index 1 afterwards must come from the restored state.
    other.presets.load (2);
    other.setStateInformation (state.getData(), (int)state.getSize());
    EXPECT_EQ (other.presets.getCurrentName(), "Square Wide");
    EXPECT_EQ (other.presets.currentIndex, 1);
    EXPECT_FALSE (other.presets.isModified());

    // Stepping goes on from the restored entry, not from the one loaded before.
    other.presets.step (1);
    EXPECT_EQ (other.presets.currentIndex, 2);
}

TEST_F (PresetLoading, LoadsTellListenersThroughChangeMessages)
{
    struct Counter : juce::ChangeListener
    {
        int calls = 0;
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++calls; }
    } counter;

    presets.addChangeListener (&counter);
    presets.load (0);
    // Change messages are asynchronous and pending ones merge into one. Dispatching here delivers
    // them at once, so each load accounts for exactly one call.
    presets.dispatchPendingMessages();
    EXPECT_EQ (counter.calls, 1);

    presets.loadInit();
    presets.dispatchPendingMessages();
    EXPECT_EQ (counter.calls, 2);
    // The counter is a local object and the manager outlives it, so it has to be taken off the
    // list before the test ends.
    presets.removeChangeListener (&counter);
}

//==================================================================================================
TEST_F (PresetLoading, SearchMatchesEveryWordInNameCategoryAndDescription)
{
    struct Case
    {
        juce::String query;
        std::vector<int> hits;
    };
    // Words may match in different fields and in either case, while a quoted phrase must appear in
    // its own order. "Loud" and its category "Basics" contain no e, so entry 0 is found there by
    // its description. "factory" finds nothing because that heading is a display name, as the last
    // test shows. A blank query gives no hits.
    const Case cases[] {
        { "square", { 1 } },        { "SHAPES eight", { 1 } },   { "\"six decibels\"", { 0 } },
        { "\"decibels six\"", {} }, { "factory", {} },           { "   ", {} },
        { "e", { 0, 1, 2 } },       { "basics loud up", { 0 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.query);
        EXPECT_EQ (presets.search (c.query), c.hits);
    }
}

// Writes headers as [text] and presets as text#index, so one string shows the order, the grouping
// and the entry each row points to.
juce::String describe (const std::vector<PresetManager::BrowserRow>& rows)
{
    juce::StringArray parts;
    for (const auto& row : rows)
        parts.add (row.isHeader ? "[" + row.text + "]" : row.text + "#" + juce::String (row.entryIndex));
    return parts.joinIntoString (", ");
}

TEST_F (PresetLoading, BrowseGroupsFavouritesThenCategoriesOrListsHits)
{
    writePresetFile ("Mine", "<SNAPSHOT description=\"a user sound\"/>");
    EXPECT_EQ (describe (presets.browse ({})),
               "[Basics], Loud#0, [Shapes], Square Wide#1, [Factory], Bypassed#2, [User], Mine#3");

    // Entry 3 is starred before entry 1, yet the rows below come in list order. A favourite is
    // shown a second time under its own category.
    presets.setFavourite (3, true);
    presets.setFavourite (1, true);
    EXPECT_EQ (describe (presets.browse (" ")), "[Favourites], Square Wide#1, Mine#3, [Basics], Loud#0, [Shapes], "
                                                "Square Wide#1, [Factory], Bypassed#2, [User], Mine#3");

    // A search drops the categories for one header with the number of hits, and favourites come
    // before the rest. The header says preset or presets to suit the number.
    EXPECT_EQ (describe (presets.browse ("e")), "[4 presets], Square Wide#1, Mine#3, Loud#0, Bypassed#2");
    EXPECT_EQ (describe (presets.browse ("user")), "[1 preset], Mine#3");
    EXPECT_EQ (describe (presets.browse ("nothing like it")), "[No presets match]");

    // Categories as displayed: entry 2 is grouped under "Factory" although a search for that word
    // does not find it.
    EXPECT_EQ (PresetManager::displayCategory (presets.entries[2]), "Factory");
    EXPECT_EQ (PresetManager::displayCategory (presets.entries[3]), "User");
}

} // namespace
} // namespace tovan::test
