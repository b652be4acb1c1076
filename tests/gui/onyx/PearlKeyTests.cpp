/*
 * Drives a clickable icon key and a four-step dB range switch directly through their mouse, key
 * and accessibility entry points. Callbacks write into local counters, flags or vectors that the
 * checks read back, so a test sees both whether an event was consumed and what it caused. The
 * switch gets its current value from `range` and reports a choice through `onChange`; RangeRig
 * wires both, answering with a fixed value, so a reported choice doesn't feed back into the next
 * step.
 */
#include "gui/Help.h"
#include "gui/onyx/PearlKey.h"
#include "gui/onyx/RangeSwitch.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/onyx/ControlTestSupport.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <vector>

namespace tovan::onyx
{
namespace
{
using test::key;
using test::pressAt;
using Key = juce::KeyPress;

TEST (PearlKey, ClicksAndReturnPress)
{
    PearlKey keyControl (plusIcon(), "Add");
    keyControl.setSize (30, 24);
    int clicks = 0;
    keyControl.onClick = [&clicks] { ++clicks; };

    // The click counts on mouse down, with no mouse up sent. Together with the return key that
    // makes two; space and 'a' must come back unconsumed and leave the count alone.
    keyControl.mouseDown (pressAt (keyControl, { 10.0f, 10.0f }));
    EXPECT_TRUE (keyControl.keyPressed (key (Key::returnKey)));
    EXPECT_FALSE (keyControl.keyPressed (key (Key::spaceKey)));
    EXPECT_FALSE (keyControl.keyPressed (key ('a')));
    EXPECT_EQ (clicks, 2);
    EXPECT_EQ (keyControl.getTitle(), "Add");
    EXPECT_TRUE (keyControl.getWantsKeyboardFocus());
    EXPECT_FALSE (keyControl.getMouseClickGrabsKeyboardFocus());

    keyControl.setEnabled (false);
    keyControl.mouseDown (pressAt (keyControl, { 10.0f, 10.0f }));
    EXPECT_FALSE (keyControl.keyPressed (key (Key::returnKey)));
    EXPECT_EQ (clicks, 2);

    PearlKey bare (minusIcon(), "Remove"); // no onClick: a click is harmless
    bare.mouseDown (pressAt (bare, { 1.0f, 1.0f }));
    EXPECT_TRUE (bare.keyPressed (key (Key::returnKey)));
}

TEST (PearlKey, AccessibilityIsAButtonOrAToggle)
{
    PearlKey plain (plusIcon(), "Add");
    auto handler = plain.createAccessibilityHandler();
    EXPECT_EQ (handler->getRole(), juce::AccessibilityRole::button);
    EXPECT_FALSE (handler->getCurrentState().isCheckable());
    EXPECT_FALSE (handler->getCurrentState().isFocusable()) << "no state flags at all";
    EXPECT_EQ (handler->getValueInterface(), nullptr);

    bool on = false;
    PearlKey toggle (plusIcon(), "Hold");
    // Setting `isOn` is what makes the key a toggle for accessibility. The handler asks it at each
    // query, so the same handler reports unchecked, then checked once the press has run `onClick`
    // and flipped `on`.
    toggle.isOn = [&on] { return on; };
    toggle.onClick = [&on] { on = !on; };
    handler = toggle.createAccessibilityHandler();
    EXPECT_EQ (handler->getRole(), juce::AccessibilityRole::toggleButton);
    EXPECT_TRUE (handler->getCurrentState().isCheckable());
    EXPECT_FALSE (handler->getCurrentState().isChecked());
    handler->getActions().invoke (juce::AccessibilityActionType::press);
    EXPECT_TRUE (on);
    EXPECT_TRUE (handler->getCurrentState().isChecked());
}

TEST (PearlKey, IconsOnTheTwentyFourUnitGrid)
{
    // Both icons run from 5 to 19 across, centred on 12 in the grid of 24. The minus is a bare
    // horizontal line, hence a height of zero.
    EXPECT_EQ (plusIcon().getBounds(), juce::Rectangle<float> (5.0f, 5.0f, 14.0f, 14.0f));
    EXPECT_EQ (minusIcon().getBounds(), juce::Rectangle<float> (5.0f, 12.0f, 14.0f, 0.0f));

    PearlKey keyControl (plusIcon(), "Add");
    keyControl.setIcon (minusIcon());
    EXPECT_EQ (keyControl.getIcon().getBounds(), minusIcon().getBounds());
}

//==================================================================================================
/** A range switch whose provider answers `current` (unset when empty), recording onChange. */
struct RangeRig
{
    // `onChange` captures `this`, so a rig must stay where it was built: a copy would still record
    // into the first one's `chosen`.
    explicit RangeRig (std::optional<float> current)
    {
        if (current)
            rangeSwitch.range = [value = *current] { return value; };
        rangeSwitch.onChange = [this] (float r) { chosen.push_back (r); };
        rangeSwitch.setSize (44, 20);
    }

    GrRangeSwitch rangeSwitch;
    std::vector<float> chosen;
};

TEST (GrRangeSwitch, NearestRangeWithTiesToTheSmaller)
{
    struct Case
    {
        std::optional<float> provided;
        int index;
    };
    // Indices 0 to 3 stand for 6, 12, 24 and 48 dB. 9 lies 3 from both 6 and 12 and goes to 6,
    // while 9.01 already goes to 12; 18 and 36 are the other ties. Values beyond the ends take the
    // nearest end. NaN has no nearest range and gets 12 dB, like an unset provider.
    const Case cases[] = { { std::nullopt, 1 },
                           { 9.0f, 0 },
                           { 18.0f, 1 },
                           { 36.0f, 2 },
                           { 100.0f, 3 },
                           { 0.0f, 0 },
                           { -50.0f, 0 },
                           { 12.0f, 1 },
                           { 35.9f, 2 },
                           { 36.1f, 3 },
                           { 48.0f, 3 },
                           { 9.01f, 1 },
                           { std::numeric_limits<float>::quiet_NaN(), 1 } };
    for (const auto& c : cases)
        EXPECT_EQ (RangeRig (c.provided).rangeSwitch.currentIndex(), c.index) << c.provided.value_or (-1.0f);
}

TEST (GrRangeSwitch, KeysStepAndWrap)
{
    struct Case
    {
        float current;
        int code;
        float chosen;
    };
    const Case cases[] = {
        { 48.0f, Key::upKey, 6.0f },   { 48.0f, Key::rightKey, 6.0f }, { 6.0f, Key::downKey, 48.0f },
        { 6.0f, Key::leftKey, 48.0f }, { 12.0f, Key::upKey, 24.0f },   { 24.0f, Key::downKey, 12.0f }
    };
    for (const auto& c : cases)
    {
        RangeRig rig (c.current);
        EXPECT_TRUE (rig.rangeSwitch.keyPressed (key (c.code)));
        EXPECT_EQ (rig.chosen, std::vector<float> ({ c.chosen })) << c.current << " " << c.code;
    }

    RangeRig rig (12.0f);
    EXPECT_FALSE (rig.rangeSwitch.keyPressed (key ('x')));
    EXPECT_TRUE (rig.chosen.empty());

    RangeRig silent (12.0f);
    silent.rangeSwitch.onChange = nullptr;
    EXPECT_TRUE (silent.rangeSwitch.keyPressed (key (Key::upKey))) << "consumed even without onChange";
}

TEST (GrRangeSwitch, StepWrapsForAnyDelta)
{
    struct Case
    {
        int delta;
        float chosen; // from 12 dB
    };
    // The result is index (1 + delta) modulo 4, negatives wrapped upwards: -5 gives -4, hence
    // index 0 and 6 dB; 1001 gives 1002, hence index 2 and 24 dB. Adding 1 to the largest int
    // would overflow a plain int sum, which is why both limits are tried. A delta of 0 still
    // reports the current range.
    const Case cases[] = { { 0, 12.0f },
                           { 1, 24.0f },
                           { 2, 48.0f },
                           { 3, 6.0f },
                           { 4, 12.0f },
                           { -1, 6.0f },
                           { -2, 48.0f },
                           { -5, 6.0f },
                           { -9, 6.0f },
                           { 7, 6.0f },
                           { 1001, 24.0f },
                           { std::numeric_limits<int>::max(), 6.0f },
                           { std::numeric_limits<int>::min(), 12.0f } };
    for (const auto& c : cases)
    {
        RangeRig rig (12.0f);
        rig.rangeSwitch.step (c.delta);
        EXPECT_EQ (rig.chosen, std::vector<float> ({ c.chosen })) << c.delta;
    }
}

TEST (GrRangeSwitch, MenuOfFourRangesWithTheCurrentTicked)
{
    RangeRig rig (std::nullopt);
    auto menu = rig.rangeSwitch.createMenu();
    // The iterator stands before the first item, so next() has to run before getItem(); the first
    // step gives the header.
    juce::PopupMenu::MenuItemIterator it (menu);
    ASSERT_TRUE (it.next());
    EXPECT_TRUE (it.getItem().isSectionHeader);
    EXPECT_EQ (it.getItem().text, "GR range");

    juce::StringArray texts;
    std::vector<std::function<void()>> actions;
    while (it.next())
    {
        const auto& item = it.getItem();
        texts.add (item.text);
        EXPECT_NE (item.itemID, 0);
        EXPECT_TRUE (item.isEnabled);
        EXPECT_EQ (item.isTicked, item.text == "12 dB") << "an unset range is 12";
        actions.push_back (item.action);
    }
    EXPECT_EQ (texts, juce::StringArray ({ "6 dB", "12 dB", "24 dB", "48 dB" }));
    actions[3]();
    EXPECT_EQ (rig.chosen, std::vector<float> ({ 48.0f }));

    // The action is copied out and run after its switch is destroyed, as can happen with a menu
    // shown asynchronously. It must notice that the switch has gone instead of calling through a
    // dangling pointer. The first next() passes the header, the second stops at 6 dB.
    std::function<void()> late;
    {
        RangeRig gone (24.0f);
        auto lateMenu = gone.rangeSwitch.createMenu();
        juce::PopupMenu::MenuItemIterator lateIt (lateMenu);
        lateIt.next();
        lateIt.next();
        late = lateIt.getItem().action;
    }
    late(); // the switch is gone: nothing happens
}

TEST (GrRangeSwitch, TitleHelpAndAccessibility)
{
    RangeRig rig (24.0f);
    EXPECT_EQ (rig.rangeSwitch.getTitle(), "Gain reduction range");
    EXPECT_EQ (nearestHelp (&rig.rangeSwitch),
               "GR range: how many dB the gain reduction lane shows. Click to choose 6 / 12 / 24 / 48 dB");
    auto handler = rig.rangeSwitch.createAccessibilityHandler();
    EXPECT_EQ (handler->getRole(), juce::AccessibilityRole::comboBox);
    // An ASSERT, since the lines below dereference the pointer. Read-only means that a screen
    // reader can speak the value but not set it here.
    ASSERT_NE (handler->getValueInterface(), nullptr);
    EXPECT_EQ (handler->getValueInterface()->getCurrentValueAsString(), "24 dB");
    EXPECT_TRUE (handler->getValueInterface()->isReadOnly());
}

TEST (GrRangeSwitch, DisabledSwitchLeavesKeysAlone)
{
    RangeRig rig (12.0f);
    rig.rangeSwitch.setEnabled (false);
    for (const auto code : { Key::upKey, Key::downKey, Key::returnKey, Key::spaceKey })
        EXPECT_FALSE (rig.rangeSwitch.keyPressed (key (code)));
    EXPECT_TRUE (rig.chosen.empty());
    // The call returns true if it closed an open menu, so false shows that none of the four keys
    // opened one.
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus());
}

} // namespace
} // namespace tovan::onyx
