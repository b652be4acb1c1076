/*
 * Checks the onyx dropdown without a window: how it splits a text into value and unit, which keys
 * it takes, how an attachment binds it to a choice parameter, and what it paints. The dropdown
 * works through functions set from outside; KeyRig backs some of them with a plain int,
 * ChoiceAttachment backs them with a parameter. The tests call keyPressed or run a menu item's
 * action directly, then read the parameter, the gesture counts and the undo steps. The paint tests
 * subtract a snapshot without text from one with text, so that the glass cancels out.
 */
#include "gui/Help.h"
#include "gui/onyx/Attachments.h"
#include "gui/onyx/GlassDropdown.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/onyx/ControlTestSupport.h"

#include <gtest/gtest.h>

namespace tovan::onyx
{
namespace
{
using test::key;
using Key = juce::KeyPress;

// The part before the first space must be digits, with a decimal point allowed. A sign, a slash, a
// letter or a leading space keeps the whole text as the value, and so does a number with no space
// after it. Later spaces stay in the unit: "4 voices wide" gives "4" and "voices wide".
TEST (GlassDropdownSplit, OnlyAPlainNumberBeforeTheFirstSpaceSplits)
{
    struct Case
    {
        const char* text;
        const char* value;
        const char* unit;
    };
    const Case cases[] = {
        { "12 ms", "12", "ms" },
        { "12.5 Hz", "12.5", "Hz" },
        { "1/4 note", "1/4 note", "" },
        { "-3 dB", "-3 dB", "" },
        { " 12 ms", " 12 ms", "" },
        { "Off", "Off", "" },
        { "Chorus", "Chorus", "" },
        { "12", "12", "" },
        { "4 voices wide", "4", "voices wide" },
        { "2x Stages", "2x Stages", "" },
        { "", "", "" },
    };
    for (const auto& c : cases)
    {
        const auto split = GlassDropdown::splitValueAndUnit (c.text);
        EXPECT_EQ (split.value, juce::String (c.value)) << c.text;
        EXPECT_EQ (split.unit, juce::String (c.unit)) << c.text;
    }
}

/** A dropdown over four choices kept in a plain int, recording what the arrow keys select. */
struct KeyRig
{
    KeyRig()
    {
        // The functions capture `this`, so a rig has to stay where it was built.
        dropdown.index = [this] { return current; };
        dropdown.count = [] { return 4; };
        dropdown.select = [this] (int i)
        {
            // `selected` shows that select was called and with what; `current` makes the next
            // index() answer with the new choice, as a bound parameter would.
            selected = i;
            current = i;
        };
    }

    GlassDropdown dropdown;
    int current = 0;
    // Valid choices are 0 to 3, so -1 can only mean that select has not been called.
    int selected = -1;
};

// Up and left go one back, down and right one forward. At either end the key is still consumed but
// select is not called, so holding an arrow neither wraps round nor writes the same choice again.
// Keys the dropdown has no use for return false.
TEST (GlassDropdownKeys, ArrowsStepWithoutWrapping)
{
    struct Case
    {
        int start, code;
        bool consumed;
        int selected; // -1: select not called
    };
    const Case cases[] = {
        { 0, Key::upKey, true, -1 },    { 0, Key::leftKey, true, -1 },   { 0, Key::downKey, true, 1 },
        { 0, Key::rightKey, true, 1 },  { 3, Key::downKey, true, -1 },   { 3, Key::rightKey, true, -1 },
        { 3, Key::upKey, true, 2 },     { 2, Key::leftKey, true, 1 },    { 1, 'a', false, -1 },
        { 1, Key::homeKey, false, -1 }, { 1, Key::returnKey, true, -1 }, // no buildMenu: consumed, nothing opens
    };
    for (const auto& c : cases)
    {
        // A fresh rig per case, so that `selected` starts at -1 and an earlier case cannot supply
        // the expected value.
        KeyRig rig;
        rig.current = c.start;
        EXPECT_EQ (rig.dropdown.keyPressed (key (c.code)), c.consumed) << c.start << " " << c.code;
        EXPECT_EQ (rig.selected, c.selected) << c.start << " " << c.code;
    }
    // dismissAllActiveMenus returns true when it found a menu to dismiss, so false proves that the
    // Return case opened none.
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus()) << "no menu was opened";
}

// Returning false leaves the key to the parent components, which JUCE asks next. The dropdown
// needs `index`, `count` and `select` together to step, so taking away any one of the three must
// make it refuse the key rather than call an empty std::function, which would throw.
TEST (GlassDropdownKeys, DisabledOrUnboundDropdownsLeaveKeysAlone)
{
    KeyRig disabled;
    disabled.dropdown.setEnabled (false);
    for (const auto code : { Key::downKey, Key::upKey, Key::returnKey })
        EXPECT_FALSE (disabled.dropdown.keyPressed (key (code)));
    EXPECT_EQ (disabled.selected, -1);

    for (int missing = 0; missing < 3; ++missing)
    {
        KeyRig unbound;
        if (missing == 0)
            unbound.dropdown.index = nullptr;
        else if (missing == 1)
            unbound.dropdown.count = nullptr;
        else
            unbound.dropdown.select = nullptr;
        EXPECT_FALSE (unbound.dropdown.keyPressed (key (Key::downKey))) << missing;
        EXPECT_EQ (unbound.selected, -1);
    }
}

//==================================================================================================
/** A dropdown bound to the four-way "shape" choice (Sine, Triangle, Square, Saw; default Triangle). */
struct ChoiceRig
{
    explicit ChoiceRig (const juce::StringArray& helps = {})
        : parameters ("shape")
        , choice (dynamic_cast<juce::AudioParameterChoice&> (parameters.parameter))
        , attachment (dropdown, choice, &parameters.product.undoManager, helps)
    {
        dropdown.setSize (120, 24);
    }

    // The order matters: `choice` refers into `parameters`, and `attachment` uses both the
    // parameter and the dropdown. Being last, it is built once they exist and destroyed before
    // they go.
    test::ParameterRig parameters;
    juce::AudioParameterChoice& choice;
    GlassDropdown dropdown;
    ChoiceAttachment attachment;
};

// The dropdown keeps no copy of the choice: after an outside change to index 3 its text and its
// accessibility value both read "Saw". The update runs one way, from parameter to dropdown; a
// write back would show up as a counted change.
TEST (ChoiceAttachment, ShowsTheParameterAndNamesTheDropdown)
{
    ChoiceRig rig;
    EXPECT_EQ (rig.dropdown.text(), "Triangle");
    EXPECT_EQ (rig.dropdown.index(), 1);
    EXPECT_EQ (rig.dropdown.count(), 4);
    EXPECT_EQ (rig.dropdown.getTitle(), "Shape");

    rig.parameters.setFromOutside (3.0f);
    EXPECT_EQ (rig.dropdown.text(), "Saw");
    EXPECT_EQ (rig.choice.getIndex(), 3);
    EXPECT_EQ (rig.parameters.gestures.changes, 0) << "a parameter change does not write back";

    auto handler = rig.dropdown.createAccessibilityHandler();
    EXPECT_EQ (handler->getRole(), juce::AccessibilityRole::comboBox);
    ASSERT_NE (handler->getValueInterface(), nullptr);
    EXPECT_TRUE (handler->getValueInterface()->isReadOnly());
    EXPECT_EQ (handler->getValueInterface()->getCurrentValueAsString(), "Saw");
}

TEST (ChoiceAttachment, EveryUserActionIsOneUndoStep)
{
    struct Case
    {
        const char* action;
        std::function<void (ChoiceRig&)> perform;
        int expectedIndex;
    };
    // Runs an item's action as a pick would, without opening a window. The iterator stands before
    // the first item until next() is called, so item 3 takes four calls, hence `<=`.
    const auto itemAction = [] (ChoiceRig& rig, int item)
    {
        juce::PopupMenu menu;
        rig.dropdown.buildMenu (menu);
        juce::PopupMenu::MenuItemIterator it (menu);
        for (int i = 0; i <= item; ++i)
            it.next();
        it.getItem().action();
    };
    // The parameter starts at Triangle, index 1, so down leads to 2 and left to 0.
    const Case cases[] = {
        { "down key", [] (ChoiceRig& rig) { rig.dropdown.keyPressed (test::key (Key::downKey)); }, 2 },
        { "left key", [] (ChoiceRig& rig) { rig.dropdown.keyPressed (test::key (Key::leftKey)); }, 0 },
        { "menu item", [itemAction] (ChoiceRig& rig) { itemAction (rig, 3); }, 3 },
        { "select", [] (ChoiceRig& rig) { rig.dropdown.select (0); }, 0 },
    };
    for (const auto& c : cases)
    {
        ChoiceRig rig;
        c.perform (rig);
        EXPECT_EQ (rig.choice.getIndex(), c.expectedIndex) << c.action;
        // One begin and one end per action let a host record it as a single edit, and one undo
        // step takes it back whole.
        EXPECT_EQ (rig.parameters.gestures.begins, 1) << c.action;
        EXPECT_EQ (rig.parameters.gestures.ends, 1) << c.action;
        EXPECT_EQ (rig.parameters.undoSteps(), 1) << c.action;
        EXPECT_EQ (rig.dropdown.text(), rig.choice.choices[c.expectedIndex]) << c.action;
    }
}

TEST (ChoiceAttachment, MenuListsEveryChoiceWithTheCurrentOneTicked)
{
    ChoiceRig rig;
    juce::PopupMenu menu;
    rig.dropdown.buildMenu (menu);

    juce::StringArray names;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        names.add (item.text);
        EXPECT_NE (item.itemID, 0) << "the menu triggers only items with a non-zero id";
        EXPECT_TRUE (item.isEnabled);
        // Compares the tick with the name for each item, so a missing tick fails as well as a
        // second one.
        EXPECT_EQ (item.isTicked, item.text == "Triangle") << item.text;
        EXPECT_NE (item.action, nullptr);
    }
    EXPECT_EQ (names, juce::StringArray ({ "Sine", "Triangle", "Square", "Saw" }));
}

// The menu holds its own copies of the items and their actions and here outlives both dropdown and
// attachment, as an open menu can when an editor closes. The actions must notice this: the index
// stays at the default 1 and no gesture begins.
TEST (ChoiceAttachment, AMenuItemChosenAfterTheDropdownHasGoneDoesNothing)
{
    test::ParameterRig parameters ("shape");
    auto& choice = dynamic_cast<juce::AudioParameterChoice&> (parameters.parameter);
    juce::PopupMenu menu;
    {
        GlassDropdown dropdown;
        ChoiceAttachment attachment (dropdown, choice, &parameters.product.undoManager, {});
        dropdown.buildMenu (menu);
    }
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        it.getItem().action();
    EXPECT_EQ (choice.getIndex(), 1);
    EXPECT_EQ (parameters.gestures.begins, 0);
}

TEST (ChoiceAttachment, AttachmentTakesItsFunctionsBackWhenItGoes)
{
    test::ParameterRig parameters ("shape");
    auto& choice = dynamic_cast<juce::AudioParameterChoice&> (parameters.parameter);
    GlassDropdown dropdown;
    juce::PopupMenu menu;
    {
        ChoiceAttachment attachment (dropdown, choice, nullptr, {});
        dropdown.buildMenu (menu);
    }
    // A std::function counts as true while it holds something, so this fails if even one of the
    // five was left behind pointing at the destroyed attachment.
    EXPECT_FALSE (dropdown.text || dropdown.index || dropdown.count || dropdown.select || dropdown.buildMenu);
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        it.getItem().action(); // the dropdown lives on, its attachment does not
    EXPECT_EQ (choice.getIndex(), 1);
    // With its functions gone the dropdown behaves as an unbound one and leaves the key alone.
    EXPECT_FALSE (dropdown.keyPressed (test::key (Key::downKey)));
}

TEST (ChoiceAttachment, HelpFollowsTheChoiceWhereALineIsGiven)
{
    // Three lines for four choices, so that index 3 has none.
    ChoiceRig rig ({ "Sine help", "Triangle help", "Square help" });
    EXPECT_EQ (nearestHelp (&rig.dropdown), "Triangle help");
    EXPECT_EQ (rig.dropdown.getDescription(), "Triangle help");

    rig.parameters.setFromOutside (2.0f);
    EXPECT_EQ (nearestHelp (&rig.dropdown), "Square help");

    rig.parameters.setFromOutside (3.0f); // no line for Saw: the last help stays
    EXPECT_EQ (nearestHelp (&rig.dropdown), "Square help");

    ChoiceRig without;
    EXPECT_EQ (nearestHelp (&without.dropdown), "");
}

//==================================================================================================
// Painting

/** The summed brightness the dropdown's texts and chevron add to its glass. */
double inkAboveGlass (bool enabled, bool hovered)
{
    const test::ScopedSkin skin (Skin::onyx);
    GlassDropdown dropdown;
    dropdown.setSize (140, 26);
    // The enabled and hover states are set before the first snapshot, so what they do to the glass
    // is in both pictures and drops out. The sum then holds what setting `text` changed.
    dropdown.setEnabled (enabled);
    dropdown.hover = hovered;
    const auto glassOnly = dropdown.createComponentSnapshot (dropdown.getLocalBounds(), true, 1.0f);
    dropdown.text = [] { return "12.5 Hz"; };
    const auto withText = dropdown.createComponentSnapshot (dropdown.getLocalBounds(), true, 1.0f);

    double sum = 0.0;
    for (int y = 0; y < glassOnly.getHeight(); ++y)
        for (int x = 0; x < glassOnly.getWidth(); ++x)
            sum += withText.getPixelAt (x, y).getBrightness() - glassOnly.getPixelAt (x, y).getBrightness();
    return sum;
}

TEST (GlassDropdownPaint, DisabledTextsFadeToFortyPercent)
{
    const auto resting = inkAboveGlass (true, false);
    const auto hovered = inkAboveGlass (true, true);
    const auto disabled = inkAboveGlass (false, true);
    // Stops the test if hardly any text was drawn. Since hovered must exceed resting, the division
    // below has a sound denominator too.
    ASSERT_GT (resting, 10.0);
    EXPECT_GT (hovered, resting);
    // Both pictures have hover set, so the ratio shows the effect of disabling alone; 0.32 to 0.48
    // passes.
    EXPECT_NEAR (disabled / hovered, 0.4, 0.08) << "the glass stays, the texts fade";
}

TEST (GlassDropdownPaint, AValueTooLongForTheGlassStopsShortOfTheChevron)
{
    const test::ScopedSkin skin (Skin::onyx);
    GlassDropdown dropdown;
    dropdown.setSize (104, 30);
    const auto glassOnly = dropdown.createComponentSnapshot (dropdown.getLocalBounds(), true, 2.0f);
    // One value too long for the glass and one that fits, held to the same limit.
    for (const auto* value : { "Through-Zero", "Chorus" })
    {
        SCOPED_TRACE (value);
        dropdown.text = [value] { return juce::String (value); };
        const auto withText = dropdown.createComponentSnapshot (dropdown.getLocalBounds(), true, 2.0f);
        // The chevron's box begins 7.2 + 8.8 px in from the glass's right edge; only text differs.
        const auto chevronLeft = 2 * (104 - 1 - 7 - 9);
        int rightmostInk = 0;
        for (int y = 0; y < withText.getHeight(); ++y)
            for (int x = 0; x < withText.getWidth(); ++x)
                if (std::abs (withText.getPixelAt (x, y).getBrightness() -
                              glassOnly.getPixelAt (x, y).getBrightness()) > 0.05f)
                    rightmostInk = std::max (rightmostInk, x);
        // The lower limit makes sure that text was drawn at all; without ink the upper limit would
        // hold by itself.
        EXPECT_GT (rightmostInk, 40);
        EXPECT_LT (rightmostInk, chevronLeft);
    }
}

} // namespace
} // namespace tovan::onyx
