/*
 * Drives a PresetBrowser against a real preset model and checks its rows, highlight, hover, keys,
 * menu, scrolling and closing. The fixture's open() builds the browser and turns each of its
 * callbacks into a line in requests, so a test can check both which requests came and in what
 * order. Input is handed straight to the handlers of the search box, list, keys and browser, with
 * no real mouse or keyboard. Model changes also send messages that arrive later, so tests pump the
 * message queue where they want those delivered, and leave it alone where the rows must already be
 * right.
 */
#include "gui/Help.h"
#include "gui/PresetBrowser.h"
#include "tests/gui/HeaderTestSupport.h"

#include <gtest/gtest.h>

namespace tovan
{
namespace
{
using test::mouseEventAt;

/** A browser of 400 x 430 (its size under the header of this product) in a window-like parent,
    anchored on a stand-in preset field, with its requests counted. */
class Browser : public test::PresetGuiFixture
{
protected:
    // The browser will cover x 210 to 610 and y 48 to 478. The anchor ends at y 42 and elsewhere
    // starts at y 500, so neither lies under it.
    Browser()
    {
        top.setSize (820, 620);
        top.addAndMakeVisible (anchor);
        top.addAndMakeVisible (elsewhere);
        anchor.setBounds (277, 8, 238, 34);
        elsewhere.setBounds (20, 500, 100, 40);
    }

    // Builds a new browser and replaces the one before, if any. The highlight is chosen on
    // opening, so a test that checks it must load its preset first. The callbacks only record: a
    // "close" request leaves the browser alive and usable, which several tests rely on.
    PresetBrowser& open()
    {
        browser = std::make_unique<PresetBrowser> (product, anchor);
        browser->onClose = [this] { requests.add ("close"); };
        browser->onSave = [this] { requests.add ("save"); };
        browser->onRename = [this] (int entry) { requests.add ("rename " + juce::String (entry)); };
        browser->onRevealFolder = [this] (const juce::File& folder)
        { requests.add ("reveal " + folder.getFileName()); };
        browser->setBounds (210, 48, 400, 430);
        top.addAndMakeVisible (*browser);
        return *browser;
    }

    // Marks headers with "# ", so that one comparison of string lists covers the order, the text
    // and the kind of every row.
    juce::StringArray rowTexts() const
    {
        juce::StringArray texts;
        for (const auto& row : browser->getRows())
            texts.add ((row.isHeader ? "# " : "") + row.text);
        return texts;
    }

    // Keys go in through the search box, so the tests also cover how it passes on the ones that
    // steer the list.
    void press (int keyCode) { browser->searchBox.keyPressed (juce::KeyPress (keyCode)); }

    // The row is given by its index, so only x decides what is hit: the name or the star.
    void clickRow (int row, float x)
    {
        browser->list.getModel()->listBoxItemClicked (row, mouseEventAt (browser->list, { x, 14.0f }));
    }

    // Builds the menu anew on each call, so the texts reflect the model at that moment. Separators
    // appear as "---".
    juce::StringArray menuTexts()
    {
        juce::StringArray texts;
        const auto menu = browser->actionsMenu();
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            texts.add (it.getItem().isSeparator ? juce::String ("---") : it.getItem().text);
        return texts;
    }

    juce::Component top, anchor, elsewhere;
    // Declared after the components, so it is destroyed before the anchor it was built with and
    // the parent that holds it.
    std::unique_ptr<PresetBrowser> browser;
    juce::StringArray requests;
};

//==================================================================================================
TEST_F (Browser, GroupsFavouritesAndCategoriesAndListsSearchResults)
{
    // The description holds the word "square" and the name does not, so the search below finds
    // this preset by its description alone.
    ASSERT_TRUE (product.presets.saveUserPreset ("Mine", "wide and square"));
    product.presets.setFavourite (entryNamed ("Square Wide"), true);
    open();

    // Without a query a favourite is listed twice, under Favourites and again in its category.
    // Search results below list it once.
    EXPECT_EQ (rowTexts(), juce::StringArray ({ "# Favourites", "Square Wide", "# Basics", "Loud", "# Shapes",
                                                "Square Wide", "# Factory", "Bypassed", "# User", "Mine" }));

    browser->setQuery ("square");
    EXPECT_EQ (rowTexts(), juce::StringArray ({ "# 2 presets", "Square Wide", "Mine" }))
        << "favourites first; the description matches too";

    browser->setQuery ("nothing like it");
    // A search without a match still gives one header row, so the list is not empty although there
    // is nothing to highlight.
    EXPECT_EQ (rowTexts(), juce::StringArray ({ "# No presets match" }));
    EXPECT_EQ (browser->getHighlight(), -1);

    const auto before = product.presets.getCurrentName();
    press (juce::KeyPress::returnKey);
    EXPECT_EQ (requests, juce::StringArray ({ "close" })) << "Return only closes";
    EXPECT_EQ (product.presets.getCurrentName(), before);
}

TEST_F (Browser, OpensOnTheLoadedPresetOrElseTheFirstRow)
{
    ASSERT_TRUE (product.presets.load (entryNamed ("Bypassed")));
    open();
    EXPECT_EQ (browser->getHighlight(), entryNamed ("Bypassed"));
    // Destroyed so that the next open() has to choose its highlight afresh.
    browser.reset();

    product.presets.loadInit();
    open();
    EXPECT_EQ (browser->getHighlight(), entryNamed ("Loud")) << "no entry for Init: the first preset row";
}

TEST_F (Browser, HighlightRepairsItselfWhenItsRowGoes)
{
    ASSERT_TRUE (product.presets.load (entryNamed ("Loud")));
    open();
    browser->setQuery ("square");
    EXPECT_EQ (browser->getHighlight(), entryNamed ("Square Wide")) << "the loaded preset is not listed: first row";

    // Bypassed is loaded while the query hides it, and is listed again once the query is cleared.
    // The highlight still does not jump to it, because the loaded preset is looked for only when
    // the highlighted entry has no row left.
    ASSERT_TRUE (product.presets.load (entryNamed ("Bypassed")));
    browser->setQuery ({});
    EXPECT_EQ (browser->getHighlight(), entryNamed ("Square Wide")) << "kept while some row shows it";
}

TEST_F (Browser, ArrowAndPageKeysMoveTheHighlightWithoutWrapping)
{
    // The numbers are padded to two digits, so the order by name is also the order by number.
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE (product.presets.saveUserPreset ("User " + juce::String (i).paddedLeft ('0', 2), {}));
    product.presets.loadInit();
    open();
    browser->setQuery ("user"); // one header, then User 00 .. User 09
    ASSERT_EQ (browser->getRows().size(), 11u);
    // Turns a position among the presets into an entry index; the 1 skips the single header row.
    const auto entryAt = [this] (int position) { return browser->getRows()[(size_t)position + 1].entryIndex; };

    struct Case
    {
        int start;
        int key;
        int expected;
    };
    // A page is 8 presets: 9 - 8 = 1 and 0 + 8 = 8. Moves that would leave the list stop at its
    // ends, so 2 - 8 gives 0 and 5 + 8 gives 9.
    const Case cases[] = {
        { 4, juce::KeyPress::downKey, 5 },     { 4, juce::KeyPress::upKey, 3 },
        { 9, juce::KeyPress::downKey, 9 },     { 0, juce::KeyPress::upKey, 0 },
        { 2, juce::KeyPress::pageUpKey, 0 },   { 9, juce::KeyPress::pageUpKey, 1 },
        { 0, juce::KeyPress::pageDownKey, 8 }, { 5, juce::KeyPress::pageDownKey, 9 },
    };
    for (const auto& c : cases)
    {
        // A move far past the top stops at the first preset, which gives every case the same
        // origin to count its start from.
        browser->moveHighlight (-100);
        browser->moveHighlight (c.start);
        ASSERT_EQ (browser->getHighlight(), entryAt (c.start));
        press (c.key);
        EXPECT_EQ (browser->getHighlight(), entryAt (c.expected)) << "from " << c.start << ", key " << c.key;
    }

    browser->setQuery ("no such preset");
    browser->moveHighlight (1);
    EXPECT_EQ (browser->getHighlight(), -1) << "nothing to move over";
}

TEST_F (Browser, DownPassesAFavouriteListedTwice)
{
    product.presets.setFavourite (entryNamed ("Loud"), true);
    product.presets.loadInit();
    open();
    // Favourites: Loud; Basics: Loud; Shapes: Square Wide; Factory: Bypassed.
    browser->moveHighlight (-100);
    ASSERT_EQ (browser->getHighlight(), entryNamed ("Loud"));
    // The rows are 0 Favourites, 1 Loud, 2 Basics, 3 Loud, 4 Shapes, 5 Square Wide. This press
    // goes from row 1 to row 3, which is the same entry, so the highlight must remember its row as
    // well. With the entry alone, each Down would start from row 1 again and never get past row 3.
    press (juce::KeyPress::downKey);
    EXPECT_EQ (browser->getHighlight(), entryNamed ("Loud")) << "the same entry in its category";
    press (juce::KeyPress::downKey);
    EXPECT_EQ (browser->getHighlight(), entryNamed ("Square Wide")) << "and on past it";
    // Three presses from row 5 lead to row 3, then to row 1, and the last one stays there because
    // only a header lies above.
    press (juce::KeyPress::upKey);
    press (juce::KeyPress::upKey);
    press (juce::KeyPress::upKey);
    EXPECT_EQ (browser->rowOfEntry (browser->getHighlight()), 1);
}

TEST_F (Browser, ReturnLoadsTheHighlightAndEscapeOnlyCloses)
{
    product.presets.loadInit();
    open();
    ASSERT_EQ (browser->getHighlight(), entryNamed ("Loud"));
    press (juce::KeyPress::downKey);
    // Escape comes after the highlight has moved to Square Wide, so Init still being current shows
    // that neither the move nor Escape loads anything.
    press (juce::KeyPress::escapeKey);
    EXPECT_EQ (product.presets.getCurrentName(), "Init");
    // The browser is still there because the close callback only records, and its highlight is
    // where Down left it.
    press (juce::KeyPress::returnKey);
    EXPECT_EQ (product.presets.getCurrentName(), "Square Wide");
    EXPECT_EQ (requests, juce::StringArray ({ "close", "close" }));

    // The third argument is the text character; a text editor inserts that and not the key code.
    browser->searchBox.keyPressed (juce::KeyPress ('q', {}, 'q'));
    EXPECT_EQ (browser->getQuery(), "q") << "other keys type";
}

//==================================================================================================
TEST_F (Browser, ClickOnANameLoadsAndOnTheStarOnlyStars)
{
    open();
    const auto width = browser->list.getVisibleRowWidth();
    const auto star = PresetBrowser::starCentre (width, PresetBrowser::rowHeight);
    ASSERT_FLOAT_EQ (star.x, static_cast<float> (width - 24));

    struct Case
    {
        float x;
        bool loads;
        const char* where;
    };
    // The points on both sides of the zone's edge matter most: width - 40 still loads, while
    // star.x - 7, which is width - 31, already stars.
    const Case cases[] = {
        { 20.0f, true, "the name" },
        { static_cast<float> (width - 40), true, "between name and star" },
        { star.x - 7.0f, false, "the star's left point" },
        { star.x, false, "the star's centre" },
        { static_cast<float> (width - 2), false, "the row's right edge" },
    };
    for (const auto& c : cases)
    {
        // Each case starts from Init with no star on Loud, so that a load or a star left by the
        // case before cannot pass for its result.
        product.presets.loadInit();
        product.presets.setFavourite (entryNamed ("Loud"), false);
        test::pumpMessages (5);
        // The row is looked up for every case, because a star adds or removes a Favourites group
        // and so moves the rows below it.
        clickRow (browser->rowOfEntry (entryNamed ("Loud")), c.x);
        // This and the next check use opposite conditions: a click does exactly one of the two,
        // load or star.
        EXPECT_EQ (product.presets.getCurrentName() == "Loud", c.loads) << c.where;
        EXPECT_EQ (product.presets.isFavourite (entryNamed ("Loud")), !c.loads) << c.where;
        EXPECT_EQ (browser->getHighlight(), entryNamed ("Loud")) << c.where;
    }
    EXPECT_TRUE (requests.isEmpty()) << "clicks leave the browser open";

    product.presets.loadInit();
    const auto header = 0;
    ASSERT_TRUE (browser->getRows()[header].isHeader);
    clickRow (header, 20.0f);
    EXPECT_EQ (product.presets.getCurrentName(), "Init") << "a header does nothing";
}

TEST_F (Browser, TheStarsClickZoneCoversEveryDrawnPixelOfTheStar)
{
    open();
    const auto width = browser->list.getVisibleRowWidth();
    const auto row = browser->rowOfEntry (entryNamed ("Bypassed"));
    // The highlighted row has a tinted background, which would count as ink and hide where the
    // star begins.
    ASSERT_NE (browser->getHighlight(), entryNamed ("Bypassed")) << "no tinted box in the way";
    // Both scales are tried because antialiasing puts the outermost inked pixel at a different
    // logical position in each.
    for (const auto scale : { 1.0f, 2.0f })
    {
        const auto image = test::paintImage (
            width, PresetBrowser::rowHeight,
            [&] (juce::Graphics& g)
            {
                g.reduceClipRegion (width - 44, 0, 44, PresetBrowser::rowHeight); // the star only
                browser->list.getModel()->paintListBoxItem (row, g, width, PresetBrowser::rowHeight, false);
            },
            scale);
        const auto ink = test::inkBounds (image, 8);
        ASSERT_FALSE (ink.isEmpty());
        // Converts device pixels back to the logical units that inStarZone takes.
        const auto left = static_cast<float> (ink.getX()) / scale;
        EXPECT_TRUE (PresetBrowser::inStarZone (left, width)) << "leftmost ink at " << left << " scale " << scale;
        // A click zone of only 30 px would therefore miss the star's left point, which is why the
        // zone has to be wider.
        EXPECT_LT (left, static_cast<float> (width - 30)) << "the star reaches left of the rightmost 30 px";
    }
    EXPECT_FALSE (PresetBrowser::inStarZone (static_cast<float> (width - 48), width)) << "the name area loads";
}

TEST_F (Browser, HoverFollowsTheMouseOverPresetRowsOnly)
{
    open();
    // Lets the list take in its row count first, since positions are turned into rows with it.
    browser->list.updateContent();
    const auto move = [this] (int row)
    {
        // Aims 10 px below the row's top edge; the list is not scrolled, so the row index times
        // the height is its position.
        const auto y = row * PresetBrowser::rowHeight + 10;
        browser->mouseMove (mouseEventAt (browser->list, { 30.0f, static_cast<float> (y) }));
    };
    move (browser->rowOfEntry (entryNamed ("Square Wide")));
    EXPECT_EQ (browser->getHover(), entryNamed ("Square Wide"));
    EXPECT_EQ (browser->previewEntry(), entryNamed ("Square Wide"));
    move (0);
    EXPECT_EQ (browser->getHover(), -1) << "a header";
    move (browser->rowOfEntry (entryNamed ("Loud")));
    browser->mouseMove (mouseEventAt (elsewhere, { 5.0f, 5.0f }));
    EXPECT_EQ (browser->getHover(), entryNamed ("Loud")) << "moves elsewhere are not the list's";
    // Leaving the list clears the hover, and the preview falls back from the hovered entry to the
    // highlighted one.
    browser->mouseExit (mouseEventAt (browser->list, { 5.0f, 5.0f }));
    EXPECT_EQ (browser->getHover(), -1);
    EXPECT_EQ (browser->previewEntry(), browser->getHighlight());
}

//==================================================================================================
TEST_F (Browser, RevertKeyIsEnabledOnlyAfterAChangeOnceTheListRebuilds)
{
    ASSERT_TRUE (product.presets.load (entryNamed ("Loud")));
    open();
    EXPECT_FALSE (browser->revertKey.enabled);
    EXPECT_EQ (browser->revertKey.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));

    // Moving a parameter does not refresh the key. Its enabled state and cursor are brought up to
    // date when the list rebuilds.
    product.turn ("gain", -3.0f);
    EXPECT_FALSE (browser->revertKey.enabled) << "not while parameters move";
    browser->rebuild();
    EXPECT_TRUE (browser->revertKey.enabled);
    EXPECT_EQ (browser->revertKey.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));

    browser->revertKey.mouseUp (mouseEventAt (browser->revertKey, { 5.0f, 5.0f }));
    // 6 is the gain that the Loud preset holds, so Revert has put back the loaded values and not
    // the plain default of 0.
    EXPECT_EQ (product.real ("gain"), 6.0f);
    test::pumpMessages (20); // the model's change message rebuilds the list
    EXPECT_FALSE (browser->revertKey.enabled);
    EXPECT_TRUE (requests.isEmpty()) << "Revert leaves the browser open";
}

TEST_F (Browser, KeysLoadDefaultAndInitAndSaveClosesFirst)
{
    product.turn ("gain", 4.0f);
    ASSERT_TRUE (product.presets.saveCurrentAsDefault());
    open();
    const auto click = [] (PresetBrowser::Key& key) { key.mouseUp (mouseEventAt (key, { 3.0f, 3.0f })); };

    // Moves the gain away from the saved 4, so that the next check can pass only if the key really
    // loads the default.
    product.turn ("gain", -9.0f);
    click (browser->defaultKey);
    EXPECT_EQ (product.real ("gain"), 4.0f);
    EXPECT_EQ (product.presets.getCurrentName(), "Default");

    click (browser->initKey);
    EXPECT_EQ (product.real ("gain"), 0.0f);
    EXPECT_EQ (product.presets.getCurrentName(), "Init");
    EXPECT_TRUE (requests.isEmpty());

    click (browser->saveKey);
    // The order counts: the browser asks to be closed before it asks for the save.
    EXPECT_EQ (requests, juce::StringArray ({ "close", "save" }));

    requests.clear();
    // x = -5 lies left of the key, so the mouse was let go outside it and the press is dropped.
    browser->saveKey.mouseUp (mouseEventAt (browser->saveKey, { -5.0f, 3.0f }));
    EXPECT_TRUE (requests.isEmpty()) << "a release outside the key";
}

//==================================================================================================
TEST_F (Browser, MoreMenuOffersWhatTheCurrentPresetAllows)
{
    open();
    product.presets.loadInit();
    EXPECT_EQ (menuTexts(), juce::StringArray ({ "Use current settings as Default", "Show presets folder" }))
        << "with Init loaded it starts with the default";

    ASSERT_TRUE (product.presets.load (entryNamed ("Loud")));
    EXPECT_EQ (menuTexts(), juce::StringArray ({ "Add \"Loud\" to favourites", "---", "Use current settings as Default",
                                                 "Show presets folder" }));

    // From here on a user default exists, which is what adds "Reset Default to Init" to the menu.
    ASSERT_TRUE (product.presets.saveCurrentAsDefault());
    ASSERT_TRUE (product.presets.load (entryNamed ("Loud")));
    product.presets.setFavourite (entryNamed ("Loud"), true);
    EXPECT_EQ (menuTexts(),
               juce::StringArray ({ "Remove \"Loud\" from favourites", "---", "Use current settings as Default",
                                    "Reset Default to Init", "Show presets folder" }));

    // Saving also makes Mine the current preset, so the menu names it. As a user preset it gets
    // the rename and delete items, which Loud, a factory preset, did not.
    ASSERT_TRUE (product.presets.saveUserPreset ("Mine", {}));
    EXPECT_EQ (menuTexts(),
               juce::StringArray ({ "Add \"Mine\" to favourites", "Rename \"Mine\"...",
                                    "Delete \"Mine\" (to Recycle Bin)", "---", "Use current settings as Default",
                                    "Reset Default to Init", "Show presets folder" }));

    // A popup menu returns 0 when it is dismissed, so an item with that ID could never be told
    // from no choice. The IDs follow the order of the items shown.
    std::vector<int> ids;
    const auto menu = browser->actionsMenu();
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (!it.getItem().isSeparator)
            ids.push_back (it.getItem().itemID);
    EXPECT_EQ (ids, (std::vector<int> { 1, 2, 3, 4, 5, 6 })) << "every item can be chosen";
}

TEST_F (Browser, MoreMenuActionsWorkOnTheEntryTheMenuWasOpenedFor)
{
    ASSERT_TRUE (product.presets.saveUserPreset ("Mine", {}));
    const auto mine = entryNamed ("Mine");
    open();

    browser->performAction (PresetBrowser::flipFavourite, mine);
    EXPECT_TRUE (product.presets.isFavourite (mine));

    // The action renames nothing by itself: it asks to close and then hands the entry's index to
    // the rename callback.
    browser->performAction (PresetBrowser::renamePreset, mine);
    EXPECT_EQ (requests, juce::StringArray ("close", "rename " + juce::String (mine)));

    // 7 differs from the plain default of 0, so the gain read after the reset shows which of the
    // two Default loads.
    product.turn ("gain", 7.0f);
    browser->performAction (PresetBrowser::useAsDefault, mine);
    EXPECT_TRUE (product.presets.hasUserDefault());
    EXPECT_EQ (product.presets.getCurrentName(), "Default");
    EXPECT_FALSE (product.presets.isModified());

    browser->performAction (PresetBrowser::resetDefault, mine);
    EXPECT_FALSE (product.presets.hasUserDefault());
    product.presets.loadDefault();
    EXPECT_EQ (product.real ("gain"), 0.0f) << "Default now loads the plain defaults";

    const auto folder = product.presets.getUserDirectory();
    browser->performAction (PresetBrowser::deletePreset, mine);
    EXPECT_EQ (entryNamed ("Mine"), -1);

    // Removes the folder so that the action has to create it before asking to reveal it. It gets
    // -1 because showing the folder concerns no entry.
    folder.deleteRecursively();
    requests.clear();
    browser->performAction (PresetBrowser::showFolder, -1);
    EXPECT_TRUE (folder.isDirectory()) << "made when missing";
    EXPECT_EQ (requests, juce::StringArray (juce::String ("reveal ") + folder.getFileName()));
}

//==================================================================================================
// Every change of the list reaches the rows in the call that makes it: a row painted before the
// model's message arrives (a menu closing over the list) must not name an entry that is gone or moved.

/** Whether the rows are the ones the model gives now, each naming an entry that exists. */
::testing::AssertionResult rowsFollowTheModel (const PresetBrowser& browser, const PresetManager& model)
{
    // Asks the model afresh with the browser's current query, so the comparison also holds while a
    // search is active.
    const auto expected = model.browse (browser.getQuery());
    const auto& rows = browser.getRows();
    // Checked first, since the loop uses one index for both lists.
    if (rows.size() != expected.size())
        return ::testing::AssertionFailure() << rows.size() << " rows where the model has " << expected.size();
    for (size_t i = 0; i < rows.size(); ++i)
    {
        const auto& row = rows[i];
        if (row.isHeader != expected[i].isHeader || row.text != expected[i].text ||
            row.entryIndex != expected[i].entryIndex)
            return ::testing::AssertionFailure()
                   << "row " << i << " is \"" << row.text << "\" #" << row.entryIndex << ", the model's \""
                   << expected[i].text << "\" #" << expected[i].entryIndex;
        // Rows that agree with the model could still hold an index past the end of its entries,
        // and painting them would read beyond the vector.
        if (!row.isHeader && !juce::isPositiveAndBelow (row.entryIndex, (int)model.entries.size()))
            return ::testing::AssertionFailure()
                   << "row " << i << " names entry " << row.entryIndex << " of " << model.entries.size();
    }
    return ::testing::AssertionSuccess();
}

TEST_F (Browser, RowsFollowEveryChangeOfTheListBeforeAnyMessageArrives)
{
    struct Case
    {
        const char* what;
        std::function<void()> change;
    };
    // The changes look entries up by name when they run, since indexes shift. Deleting Mine moves
    // Zed down by one, so a row that kept its old index would point past the last entry.
    const Case cases[] = {
        { "delete from the More... menu",
          [this] { browser->performAction (PresetBrowser::deletePreset, entryNamed ("Zed")); } },
        { "delete an earlier entry",
          [this] { browser->performAction (PresetBrowser::deletePreset, entryNamed ("Mine")); } },
        { "rename", [this] { ASSERT_TRUE (product.presets.renameUserPreset (entryNamed ("Zed"), "Abc")); } },
        { "a save that shadows a factory preset",
          [this] { ASSERT_TRUE (product.presets.saveUserPreset ("Loud", {})); } },
        { "a star clicked",
          [this]
          {
              const auto width = static_cast<float> (browser->list.getVisibleRowWidth());
              clickRow (browser->rowOfEntry (entryNamed ("Zed")), width - 24.0f);
          } },
        { "favourite from the More... menu",
          [this] { browser->performAction (PresetBrowser::flipFavourite, entryNamed ("Mine")); } },
        { "use as default", [this] { browser->performAction (PresetBrowser::useAsDefault, entryNamed ("Zed")); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_TRUE (product.presets.saveUserPreset ("Mine", {}));
        ASSERT_TRUE (product.presets.saveUserPreset ("Zed", {})); // the last entry, so its row outlives it
        product.presets.setFavourite (entryNamed ("Loud"), true);
        // Delivers the messages of the setup, here and again after opening, so that none is left
        // to refresh the rows in place of the change under test.
        test::pumpMessages (5);
        open();
        test::pumpMessages (5);

        // An ASSERT_TRUE that fails inside a change leaves only that lambda, so the checks below
        // run all the same.
        c.change();
        EXPECT_TRUE (rowsFollowTheModel (*browser, product.presets));
        // Painted before any message is pumped, as a menu closing over the list repaints it; the
        // sanitizer build checks that no row reads a freed entry.
        const auto image = browser->createComponentSnapshot (browser->getLocalBounds(), true, 1.0f);
        EXPECT_FALSE (test::inkBounds (image).isEmpty());

        // The browser goes first. Then the files are deleted and the model reads them again, so
        // the next case starts with no user presets, no favourites and no user default.
        browser.reset();
        test::pumpMessages (5);
        product.presets.getUserDirectory().deleteRecursively();
        product.presets.getFavouritesFile().deleteFile();
        product.presets.getUserDefaultFile().deleteFile();
        product.presets.loadInit();
        product.presets.rescan();
        product.presets.loadFavourites();
        test::pumpMessages (5);
    }
}

TEST_F (Browser, APaintedRowWhoseEntryIsGoneDrawsNothing)
{
    ASSERT_TRUE (product.presets.saveUserPreset ("Mine", {}));
    open();
    const auto row = browser->rowOfEntry (entryNamed ("Mine"));
    // Makes sure the row exists while the entry does; otherwise an empty picture would prove
    // nothing.
    ASSERT_GE (row, 0);
    // The model loses the entry behind the browser's back (no message at all).
    product.presets.entries.pop_back();
    const auto width = browser->list.getVisibleRowWidth();
    const auto image = test::paintImage (
        width, PresetBrowser::rowHeight,
        [&] (juce::Graphics& g)
        { browser->list.getModel()->paintListBoxItem (row, g, width, PresetBrowser::rowHeight, false); });
    EXPECT_TRUE (test::inkBounds (image).isEmpty());
    // Brings the entries back in line with the preset still on disk.
    product.presets.rescan();
}

//==================================================================================================
TEST_F (Browser, OpensScrolledOnlyAsFarAsTheHighlightedRowNeeds)
{
    // Twenty more presets make the list longer than the browser can show at once.
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE (product.presets.saveUserPreset ("User " + juce::String (i).paddedLeft ('0', 2), {}));
    const auto viewTop = [this] { return browser->list.getViewport()->getViewPositionY(); };
    const auto visible = [this] { return browser->list.getViewport()->getMaximumVisibleHeight(); };

    // "Default" names no entry: the first preset row is highlighted, and it shows as the list opens.
    product.presets.loadDefault();
    open();
    ASSERT_EQ (browser->rowOfEntry (browser->getHighlight()), 1);
    // Checked before and after the messages are pumped, as a late layout or update could still
    // scroll the header out of view.
    EXPECT_EQ (viewTop(), 0) << "the first header shows";
    test::pumpMessages (5);
    EXPECT_EQ (viewTop(), 0);
    browser.reset();

    // A preset further down than the list reaches: its row's bottom meets the list's bottom.
    ASSERT_TRUE (product.presets.load (entryNamed ("User 15")));
    open();
    test::pumpMessages (5);
    const auto row = browser->rowOfEntry (entryNamed ("User 15"));
    ASSERT_GT ((row + 1) * PresetBrowser::rowHeight, visible()) << "the row lies below the first page";
    // The smallest scroll that shows the whole row: the row's bottom edge less the height of the
    // view.
    EXPECT_EQ (viewTop(), (row + 1) * PresetBrowser::rowHeight - visible());

    // A row that already shows does not scroll the list.
    const auto before = viewTop();
    // Up moves to the row just above the lowest one in view, so it is already visible and nothing
    // needs to scroll.
    press (juce::KeyPress::upKey);
    EXPECT_EQ (viewTop(), before);
    browser->rebuild();
    EXPECT_EQ (viewTop(), before);
}

//==================================================================================================
TEST_F (Browser, ClosesOnAClickElsewhereInItsWindowOnly)
{
    open();
    juce::Component otherWindow, child;
    // A component inside the browser stands for any of its descendants: the click test must accept
    // these too, not just the browser itself.
    browser->addAndMakeVisible (child);

    struct Case
    {
        juce::Component* clicked;
        bool closes;
        const char* what;
    };
    // otherWindow has no parent and so is its own top level, which is how a click in it is told
    // from one in the browser's window.
    const Case cases[] = {
        { &elsewhere, true, "elsewhere in the window" },    { &top, true, "the window itself" },
        { &anchor, false, "the anchor toggles by itself" }, { browser.get(), false, "the browser" },
        { &browser->searchBox, false, "the search field" }, { &child, false, "inside the browser" },
        { &otherWindow, false, "another window" },
    };
    for (const auto& c : cases)
    {
        requests.clear();
        // Calls the browser's handler directly with an event that belongs to another component, as
        // a mouse listener would receive it.
        browser->mouseDown (mouseEventAt (*c.clicked, { 1.0f, 1.0f }));
        EXPECT_EQ (requests.contains ("close"), c.closes) << c.what;
    }
}

} // namespace
} // namespace tovan
