/*
 * Checks the header bar against a real preset model: layout, preset browser, undo and A/B keys,
 * save and rename prompts, and the settings menu. Tests act as the user would, by calling onClick,
 * toggle, mouseDown or a menu item's action, and then read the result from the model or the
 * header. Much of the header reacts through the message loop, so a pump usually stands between an
 * action and its check. Several tests destroy the header while a callback is still held, to show
 * that late calls do nothing.
 */
#include "gui/HeaderBar.h"
#include "gui/Help.h"
#include "gui/compat/StringBounds.h"
#include "gui/onyx/Palette.h"
#include "tests/gui/HeaderTestSupport.h"

#include <gtest/gtest.h>

namespace tovan
{
namespace
{
using test::mouseEventAt;

/** Why the prompt tests skip without a display: a prompt is a juce::AlertWindow, which JUCE sizes
    from the display's metrics even when it is not on a window of its own. */
constexpr const char* noDisplayForPrompts = "no display: the prompt is an alert window, which needs one";

/** The header of this product at its design size, in a window-like parent of the editor's size. */
class Header : public test::PresetGuiFixture
{
protected:
    Header() { place (*header); }

    // The window stands in for the editor: the browser and the prompts become children of the
    // header's parent, so without it neither could open.
    void place (HeaderBar& bar)
    {
        window.setSize (820, 620);
        window.addAndMakeVisible (bar);
        bar.setBounds (0, 0, 820, 52);
    }

    // Lists the top level alone, unlike find and ticked, which also search the submenus.
    static juce::StringArray texts (const juce::PopupMenu& menu)
    {
        juce::StringArray result;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            result.add (it.getItem().text);
        return result;
    }

    // The result points into the menu, so the caller must keep the menu in a variable for as long
    // as the item is used. It is null when no text matches.
    static juce::PopupMenu::Item* find (const juce::PopupMenu& menu, const juce::String& text)
    {
        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
            if (it.getItem().text == text)
                return &it.getItem();
        return nullptr;
    }

    static juce::StringArray ticked (const juce::PopupMenu& menu)
    {
        juce::StringArray result;
        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
            if (it.getItem().isTicked)
                result.add (it.getItem().text);
        return result;
    }

    /** Answers the open prompt: the text, then the result of its buttons (1 confirms, 0 cancels). */
    void answer (const juce::String& text, int result)
    {
        auto* prompt = header->getPrompt();
        // A failed assertion leaves this helper but not the calling test, which goes on with its
        // next line.
        ASSERT_NE (prompt, nullptr);
        prompt->getTextEditor ("text")->setText (text, false);
        // The result is delivered through the message loop, hence the pump. The prompt may be gone
        // after it, so callers fetch a new pointer.
        prompt->exitModalState (result);
        test::pumpMessages (30);
    }

    juce::File userPreset (const juce::String& name) const
    {
        return product.presets.getUserDirectory().getChildFile (name + ".tovanpreset");
    }

    // Declared before the header, so the header is destroyed first and leaves its parent in order.
    juce::Component window;
    // Held by pointer so that tests can destroy it early. The settings menu shows this product
    // name as "Dezerador".
    std::unique_ptr<HeaderBar> header = std::make_unique<HeaderBar> (product, "Vorlan");
};

//==================================================================================================
TEST_F (Header, LayoutOfTheOnyxHeaderAt820)
{
    EXPECT_EQ (header->getBrandArea(), juce::Rectangle<int> (12, 8, 300, 34));

    struct Case
    {
        juce::Component* item;
        juce::Rectangle<int> bounds;
    };
    // The keys on the right count back from the edge: settings ends at 808, 12 short of 820. The
    // preset group from prev to save spans 245 to 575 and is centred in the header. The chips are
    // 28 high against 34 for the keys, so they start 3 lower to share the same middle.
    const Case cases[] = {
        { &header->prevButton, { 245, 8, 28, 34 } }, { &header->presetField, { 277, 8, 238, 34 } },
        { &header->nextButton, { 519, 8, 28, 34 } }, { &header->saveButton, { 547, 8, 28, 34 } },
        { &header->undoButton, { 596, 8, 28, 34 } }, { &header->redoButton, { 626, 8, 28, 34 } },
        { &header->chipA, { 670, 11, 30, 28 } },     { &header->chipB, { 704, 11, 30, 28 } },
        { &header->copyButton, { 738, 8, 28, 34 } }, { &header->settingsButton, { 778, 8, 30, 34 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.item->getBounds(), c.bounds) << c.item->getTitle();
}

TEST_F (Header, OtherSkinsWidenTheChipsAndChangeTheBrand)
{
    {
        test::ScopedSkin light { Skin::light };
        header->setBounds (26, 14, 768, 52);
        // Called explicitly, because setBounds lays out again just when the size changes, and a
        // change of skin alone would go unnoticed.
        header->resized();
        EXPECT_EQ (header->getBrandArea(), juce::Rectangle<int> (12, 8, 330, 34));
        EXPECT_EQ (header->settingsButton.getBounds(), juce::Rectangle<int> (726, 8, 30, 34));
        EXPECT_EQ (header->chipB.getBounds(), juce::Rectangle<int> (642, 11, 40, 28));
        EXPECT_EQ (header->chipA.getBounds(), juce::Rectangle<int> (598, 11, 40, 28));
        EXPECT_EQ (header->undoButton.getX(), 524);
        // Centred in 768, the 330 wide group would start at 219 and end at 549, over the undo key
        // at 524. It is moved to end at 516, which leaves a gap of 8.
        EXPECT_EQ (header->prevButton.getX(), 186) << "moved left to clear the undo key";
    }
    {
        test::ScopedSkin dark { Skin::dark };
        header->setBounds (0, 0, 820, 52);
        header->resized();
        EXPECT_EQ (header->getBrandArea().getWidth(), 200);
    }
    header->setBounds (0, 0, 40, 10);
    EXPECT_GE (header->undoButton.getWidth(), 0) << "a tiny header squeezes, never inverts";
}

TEST_F (Header, BrowserOpensUnderThePresetFieldAndStaysInsideItsParent)
{
    struct Case
    {
        int parentWidth, parentHeight;
        juce::Rectangle<int> expected;
    };
    // The browser starts 6 pixels below the field, which ends at 42. At 400 wide it is centred in
    // the 820 window; a parent of 300 leaves 8 on each side, so 284. The height stays at 430 in
    // both the 620 and the 1200 window, so it does not grow with the room.
    const Case cases[] = {
        { 820, 620, { 210, 48, 400, 430 } }, // this product
        { 300, 620, { 8, 48, 284, 430 } },   // a narrow parent
        { 820, 302, { 210, 48, 400, 220 } }, // only 250 pixels below the header
        { 820, 1200, { 210, 48, 400, 430 } },
    };
    for (const auto& c : cases)
    {
        // Resizes the parent alone; the header keeps its 820 pixels even when the window is
        // narrower.
        window.setSize (c.parentWidth, c.parentHeight);
        header->showPresetBrowser ({});
        ASSERT_NE (header->getBrowser(), nullptr);
        EXPECT_EQ (header->getBrowser()->getBounds(), c.expected) << c.parentWidth << " x " << c.parentHeight;
        EXPECT_EQ (header->getBrowser()->getParentComponent(), &window);
        EXPECT_EQ (&header->getBrowser()->getAnchor(), &header->presetField);

        // Closes at once, without a pump, so the next case starts with no browser open.
        header->presetField.mouseDown (mouseEventAt (header->presetField, { 5.0f, 5.0f }));
        EXPECT_EQ (header->getBrowser(), nullptr) << "the field toggles it";
    }

    window.removeChildComponent (header.get());
    header->showPresetBrowser ({});
    EXPECT_EQ (header->getBrowser(), nullptr) << "nothing without a parent";
}

TEST_F (Header, BrowserTakesTheInitialSearchAndClosesOnItsOwnRequestLater)
{
    header->showPresetBrowser ("square");
    auto* browser = header->getBrowser();
    ASSERT_NE (browser, nullptr);
    EXPECT_EQ (browser->getQuery(), "square");
    EXPECT_EQ (browser->getRows().size(), 2u);

    // Posts a request instead of deleting the browser from within its own call. The raw pointer is
    // valid until the pump and must not be used after it.
    browser->close();
    EXPECT_EQ (header->getBrowser(), browser) << "not inside its own handler";
    test::pumpMessages (20);
    EXPECT_EQ (header->getBrowser(), nullptr);

    header->showPresetBrowser ({});
    // The first browser asks to close, then the field closes it and opens a second one before that
    // request is handled. The request must recognise that its browser is gone and not close the
    // new one.
    const juce::Component::SafePointer<PresetBrowser> first (header->getBrowser());
    first->close();
    header->presetField.mouseDown (mouseEventAt (header->presetField, { 5.0f, 5.0f })); // closes at once
    header->presetField.mouseDown (mouseEventAt (header->presetField, { 5.0f, 5.0f })); // opens anew
    test::pumpMessages (20);
    EXPECT_NE (header->getBrowser(), nullptr) << "a late close request leaves a newer browser alone";

    // A copy, since the browser's own handler is destroyed together with the header.
    auto requestClose = header->getBrowser()->onClose;
    header.reset();
    requestClose();
    test::pumpMessages (20); // nothing left to close: nothing happens
}

TEST_F (Header, LongPresetNamesEndInAnEllipsis)
{
    const auto font = Theme::font (14.0f, Weight::medium);
    const juce::String name ("A preset name far too long for the field in the header");
    for (const auto width : { 60, 120, 200 })
    {
        const auto shown = HeaderBar::PresetField::fittedName (name, font, width);
        ASSERT_TRUE (shown.endsWith ("...")) << width;
        const auto start = shown.dropLastCharacters (3);
        EXPECT_TRUE (name.startsWith (start.trimEnd()));
        EXPECT_LE (compat::stringWidth (font, shown), width);
        // One more character must overflow the width; without this check a far too short name
        // would pass as well.
        const auto longer = name.substring (0, start.length() + 1) + "...";
        EXPECT_GT (compat::stringWidth (font, longer), width) << "the longest start that fits";
    }
    EXPECT_EQ (HeaderBar::PresetField::fittedName ("Loud", font, 200), "Loud");
    // Here the result may be wider than the field, which is why so small a width is not in the
    // loop above.
    EXPECT_EQ (HeaderBar::PresetField::fittedName (name, font, 1), "A...") << "one character is the least";
}

//==================================================================================================
TEST_F (Header, KeysFollowThePresetModelUndoAndTheABMemory)
{
    EXPECT_EQ (header->presetField.text, "Default");
    EXPECT_FALSE (header->undoButton.hasEnabledLook());

    product.turn ("gain", 5.0f);
    // Gives the header time to hear of the change before the looks of its keys are read.
    test::pumpMessages (30);
    EXPECT_TRUE (header->undoButton.hasEnabledLook());
    EXPECT_FALSE (header->redoButton.hasEnabledLook());

    header->undoButton.onClick();
    test::pumpMessages (30);
    EXPECT_EQ (product.real ("gain"), 0.0f);
    EXPECT_TRUE (header->redoButton.hasEnabledLook());
    header->redoButton.onClick();
    // No pump is needed for the value itself: redo changes the parameter during the call.
    EXPECT_EQ (product.real ("gain"), 5.0f);

    header->nextButton.onClick();
    test::pumpMessages (30);
    EXPECT_EQ (header->presetField.text, "Loud");
    header->prevButton.onClick();
    // The first step goes from "Loud" back to "Default", the second from there round to the end of
    // the list.
    header->prevButton.onClick();
    test::pumpMessages (30);
    EXPECT_EQ (header->presetField.text, "Square Wide") << "stepping wraps, as the model does";
}

TEST_F (Header, ChipsShowTheActiveSlotWhateverTheirOwnToggle)
{
    EXPECT_TRUE (header->chipA.isOn());
    EXPECT_FALSE (header->chipB.isOn());

    // A plain toggle button would switch itself off here. The chip must go on showing the active
    // slot, which is still 0.
    header->chipA.toggle(); // A while A is active
    EXPECT_TRUE (header->chipA.isOn());
    EXPECT_EQ (product.abCompare.activeSlot.load(), 0);

    product.turn ("gain", 3.0f);
    header->chipB.toggle();
    EXPECT_EQ (product.abCompare.activeSlot.load(), 1);
    EXPECT_FALSE (header->chipA.isOn());
    EXPECT_TRUE (header->chipB.isOn());

    product.turn ("gain", -2.0f);
    // Slot A held 3 and B now holds -2. After the copy, going back to A must give -2; a copy in
    // the wrong direction, or none, would give 3.
    header->copyButton.onClick();
    header->chipA.toggle();
    EXPECT_EQ (product.real ("gain"), -2.0f) << "B was copied to A";
    EXPECT_EQ (nearestHelp (&header->chipB), "A/B: switch between two settings to compare them");
}

TEST_F (Header, EditMarkFollowsTheModelFourTimesASecond)
{
    ASSERT_TRUE (product.presets.load (entryNamed ("Loud")));
    test::pumpMessages (30);
    EXPECT_FALSE (header->presetField.modified);
    product.turn ("gain", 1.0f);
    // The mark is polled about every 250 ms, so 400 ms covers at least one full interval.
    test::pumpMessages (400);
    EXPECT_TRUE (header->presetField.modified);
}

//==================================================================================================
TEST_F (Header, SavePromptSavesTheEnteredName)
{
    if (!test::prepareDisplay())
        GTEST_SKIP() << noDisplayForPrompts;
    header->showSaveDialog();
    auto* prompt = header->getPrompt();
    ASSERT_NE (prompt, nullptr);
    EXPECT_EQ (prompt->getName(), "Save preset");
    // The prompt lives inside the editor's window, not on the desktop.
    EXPECT_EQ (prompt->getParentComponent(), &window);
    EXPECT_EQ (prompt->getTextEditorContents ("text"), "Default") << "prefilled with the current name";

    // The blanks around the name are trimmed before it becomes a file name and the current name.
    answer ("  Bright Room  ", 1);
    EXPECT_TRUE (userPreset ("Bright Room").existsAsFile());
    EXPECT_EQ (product.presets.getCurrentName(), "Bright Room");
    EXPECT_EQ (header->getPrompt(), nullptr);
}

TEST_F (Header, PromptWithBlankTextOrCancelDoesNothing)
{
    if (!test::prepareDisplay())
        GTEST_SKIP() << noDisplayForPrompts;
    // Blank text is confirmed and a usable name is cancelled, so each of the two conditions is
    // tried by itself.
    for (const auto& [text, result] : { std::pair { juce::String ("   "), 1 }, std::pair { juce::String ("Kept"), 0 } })
    {
        header->showSaveDialog();
        answer (text, result);
        EXPECT_EQ (header->getPrompt(), nullptr) << "closed";
        // The user folder need not exist before the first save, so its files are counted just when
        // it does.
        EXPECT_FALSE (product.presets.getUserDirectory().exists() &&
                      product.presets.getUserDirectory().getNumberOfChildFiles (juce::File::findFiles) > 0);
        EXPECT_EQ (product.presets.getCurrentName(), "Default");
    }

    header->showSaveDialog();
    header->getPrompt()->triggerButtonClick ("Cancel");
    test::pumpMessages (30);
    EXPECT_EQ (header->getPrompt(), nullptr) << "the Cancel button answers 0";
}

TEST_F (Header, RefusedNamesAskAgainWithTheNameKeptAndAReason)
{
    if (!test::prepareDisplay())
        GTEST_SKIP() << noDisplayForPrompts;
    // Starts from "Init", so the final check can tell that no refused name became current.
    product.presets.loadInit();
    header->refresh();

    struct Case
    {
        juce::String name;
        juce::String reasonStart;
    };
    // "default" in lower case is refused too, so the reserved names ignore case. Of "///" nothing
    // usable remains.
    const Case cases[] = {
        { "Init", "\"Init\" is reserved" },
        { "default", "\"default\" is reserved" },
        { "///", "A preset name needs letters or digits" },
    };
    for (const auto& c : cases)
    {
        header->showSaveDialog();
        answer (c.name, 1);
        // Fetched anew, because answering closed the first prompt and the refusal opened another.
        auto* again = header->getPrompt();
        ASSERT_NE (again, nullptr) << c.name;
        EXPECT_EQ (again->getTextEditorContents ("text"), c.name);
        // JUCE keeps the message private; it shows in the accessible description after the title.
        const auto message = again->getDescription().fromFirstOccurrenceOf ("Save preset. ", false, false);
        EXPECT_TRUE (message.startsWith (c.reasonStart)) << message;
        EXPECT_EQ (message.indexOfChar ('\n'), -1) << "one line";
        // Cancels the repeated prompt, so the next name starts with none open.
        answer ({}, 0);
    }
    EXPECT_EQ (product.presets.getCurrentName(), "Init");
}

TEST_F (Header, SavingUnderAFactoryNameShadowsTheFactoryPreset)
{
    if (!test::prepareDisplay())
        GTEST_SKIP() << noDisplayForPrompts;
    ASSERT_TRUE (product.presets.load (entryNamed ("Loud")));
    header->refresh();
    product.turn ("gain", -5.0f);

    header->showSaveDialog();
    EXPECT_EQ (header->getPrompt()->getTextEditorContents ("text"), "Loud");
    answer ("Loud", 1); // one Return away

    ASSERT_TRUE (userPreset ("Loud").existsAsFile());
    const auto current = product.presets.currentIndex;
    // Guards the cast below: an index of -1 would turn into a huge unsigned position.
    ASSERT_GE (current, 0);
    // Two entries are now called "Loud", so the name alone cannot tell which one is current.
    EXPECT_FALSE (product.presets.entries[(size_t)current].isFactory) << "the user entry is the current one";
    EXPECT_FALSE (product.presets.isModified());

    product.turn ("gain", 2.0f);
    EXPECT_TRUE (product.presets.isModified());
    // Must bring back -5, the value saved by the user, and not the one of the factory preset with
    // the same name.
    product.presets.revert();
    EXPECT_EQ (product.real ("gain"), -5.0f) << "Revert follows the user entry";
}

TEST_F (Header, RenameFromTheBrowserUsesItsOwnPrompt)
{
    if (!test::prepareDisplay())
        GTEST_SKIP() << noDisplayForPrompts;
    ASSERT_TRUE (product.presets.saveUserPreset ("Mine", {}));
    header->showPresetBrowser ({});
    // Starts the rename as the browser's own menu would, with the entry to work on.
    header->getBrowser()->performAction (PresetBrowser::renamePreset, entryNamed ("Mine"));
    auto* prompt = header->getPrompt();
    ASSERT_NE (prompt, nullptr);
    EXPECT_EQ (prompt->getName(), "Rename preset");
    EXPECT_EQ (prompt->getTextEditorContents ("text"), "Mine");

    answer ("Theirs", 1);
    // Both checks are needed: a copy under the new name would pass the first and leave the old
    // file behind.
    EXPECT_TRUE (userPreset ("Theirs").existsAsFile());
    EXPECT_FALSE (userPreset ("Mine").existsAsFile());
    EXPECT_EQ (header->getBrowser(), nullptr) << "renaming closed the browser";
}

TEST_F (Header, LateResultsAfterTheHeaderIsGoneDoNothing)
{
    if (!test::prepareDisplay())
        GTEST_SKIP() << noDisplayForPrompts;
    header->showSaveDialog();
    // Becomes null when the window is deleted, where a raw pointer would be left dangling.
    const juce::Component::SafePointer<juce::AlertWindow> prompt (header->getPrompt());
    // The menu is a value with its own actions, so it outlives the header that built it.
    auto menu = header->settingsMenu();
    // Moves the gain away from its default of 0, otherwise a default preset loaded by mistake
    // would not show.
    product.turn ("gain", 8.0f);
    auto scaled = 0;
    header->onScale = [&scaled] (float) { ++scaled; };

    header.reset();
    EXPECT_EQ (prompt.getComponent(), nullptr) << "the prompt went with the header";
    test::pumpMessages (30);

    // Run directly on the kept menu; each action has to notice that its header is gone.
    find (menu, "150%")->action();
    find (menu, "Load Default preset")->action();
    EXPECT_EQ (scaled, 0);
    EXPECT_EQ (product.real ("gain"), 8.0f) << "the default did not load";
}

//==================================================================================================
TEST_F (Header, SettingsMenuTicksTheSizeWithinTwoPercent)
{
    for (const auto& [scale, expected] :
         { std::pair { 1.24f, juce::StringArray ("125%") }, std::pair { 1.26f, juce::StringArray() },
           std::pair { 1.22f, juce::StringArray() }, std::pair { 0.75f, juce::StringArray ("75%") },
           std::pair { 2.0f, juce::StringArray ("200%") } })
    {
        // Set before the menu is built, since the ticks are decided at that moment.
        product.setUiScale (scale);
        const auto menu = header->settingsMenu();
        auto* sizes = find (menu, "Interface size");
        ASSERT_NE (sizes, nullptr);
        EXPECT_EQ (ticked (*sizes->subMenu), expected) << scale;
    }

    float chosen = 0.0f;
    header->onScale = [&chosen] (float scale) { chosen = scale; };
    const auto menu = header->settingsMenu();
    // The item passes on a factor, not a percentage: "175%" calls onScale with 1.75.
    find (menu, "175%")->action();
    EXPECT_FLOAT_EQ (chosen, 1.75f);
}

TEST_F (Header, SettingsMenuOffersTheSkinOnlyWhenItIsNotLocked)
{
    Theme::lockedSkin() = Skin::onyx;
    EXPECT_EQ (texts (header->settingsMenu()),
               juce::StringArray ("Dezerador  v1.0.12", "Interface size", "Load Default preset"));

    // With the lock cleared, the menu gains the "Skin" entry between the size and the default
    // preset.
    Theme::lockedSkin().reset();
    const test::ScopedSkin dark { Skin::dark };
    const auto menu = header->settingsMenu();
    EXPECT_EQ (texts (menu), juce::StringArray ("Dezerador  v1.0.12", "Interface size", "Skin", "Load Default preset"));
    EXPECT_EQ (texts (*find (menu, "Skin")->subMenu), juce::StringArray ("Instrument (light)", "Studio (dark)"));
    EXPECT_TRUE (find (menu, "Studio (dark)")->isTicked);

    // Starts with a skin the menu does not offer, so light can come from the callback alone.
    Skin chosen = Skin::onyx;
    header->onSkin = [&chosen] (Skin skin) { chosen = skin; };
    find (menu, "Instrument (light)")->action();
    EXPECT_EQ (chosen, Skin::light);
}

TEST_F (Header, ProductEntriesJoinBeforeTheDefaultAndCanAllBeChosen)
{
    Theme::lockedSkin() = Skin::onyx;
    auto value = juce::ValueTree ("STATE");
    // Called while the menu is being built, which puts both product entries after the size and
    // before the default preset. The tree is captured by reference and must outlive the handler's
    // use.
    header->onSettingsMenu = [&value] (juce::PopupMenu& menu)
    {
        onyx::addFinishMenu (menu, value, {});
        menu.addItem ("Product entry", [] {});
    };
    const auto menu = header->settingsMenu();
    EXPECT_EQ (texts (menu), juce::StringArray ("Dezerador  v1.0.12", "Interface size", "Colour", "Product entry",
                                                "Load Default preset"));

    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
    {
        const auto& item = it.getItem();
        // Headings, separators and the parents of submenus cannot be chosen, so their id does not
        // matter.
        if (item.isSectionHeader || item.isSeparator || item.subMenu != nullptr)
            continue;
        EXPECT_NE (item.itemID, 0) << item.text << ": JUCE only triggers items whose id is not 0";
    }

    // Away from the default first, so that the reset to 0 proves the action ran.
    product.turn ("gain", 8.0f);
    find (menu, "Load Default preset")->action();
    EXPECT_EQ (product.real ("gain"), 0.0f);
}

TEST_F (Header, UnknownProductNamesAreShownUnchanged)
{
    Theme::lockedSkin() = Skin::onyx;
    // Needs no parent or bounds, because building the menu does not depend on the layout. The
    // version still comes from the product.
    HeaderBar other (product, "Probe");
    EXPECT_EQ (texts (other.settingsMenu())[0], "Probe  v1.0.12");
}

} // namespace
} // namespace tovan
