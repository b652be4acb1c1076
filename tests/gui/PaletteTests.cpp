/*
 * Exercises the finish setting from storage to screen: how it is read from and written to a
 * juce::ValueTree, which palette it selects, and how the "Colour" submenu shows and changes it.
 * The tests that need state build their own tree and look at the onyxFinish property directly, so
 * they check the stored form as well as the value read back. The menu tests call the items'
 * actions by hand, without showing a menu.
 */
#include "gui/onyx/Palette.h"

#include <gtest/gtest.h>

namespace tovan::onyx
{
namespace
{
const juce::Identifier finishId { "onyxFinish" };

TEST (OnyxFinish, ReadsPurpleOnlyForOne)
{
    struct Case
    {
        juce::var stored;
        Finish expected;
    };
    const Case cases[] = {
        { juce::var(), Finish::purple }, // missing
        { 1, Finish::purple },
        { "1", Finish::purple }, // as a restored state carries it
        { 0, Finish::black },
        { 2, Finish::black },
        { -1, Finish::black },
        { "purple", Finish::black },
    };
    for (const auto& c : cases)
    {
        juce::ValueTree state ("PARAMETERS");
        // Leaves the property unset for the void case, so the first row tests a tree without a
        // finish and not one that holds an empty value.
        if (!c.stored.isVoid())
            state.setProperty (finishId, c.stored, nullptr);
        EXPECT_EQ (finishOf (state), c.expected) << c.stored.toString();
    }
}

TEST (OnyxFinish, SetFinishStoresIntegers)
{
    juce::ValueTree state ("PARAMETERS");
    setFinish (state, Finish::black);
    // The type is checked on the stored var itself, since the int cast below would also accept a
    // string such as "0".
    EXPECT_TRUE (state[finishId].isInt());
    EXPECT_EQ (static_cast<int> (state[finishId]), 0);
    setFinish (state, Finish::purple);
    EXPECT_EQ (static_cast<int> (state[finishId]), 1);
}

TEST (OnyxFinish, PalettesPerFinish)
{
    EXPECT_EQ (paletteFor (Finish::purple).stoneStart, juce::Colour (32, 25, 64));
    EXPECT_EQ (paletteFor (Finish::purple).glassBottom, juce::Colour (0xff141127));
    EXPECT_EQ (paletteFor (Finish::black).stoneStart, juce::Colour (24, 24, 27));
    EXPECT_EQ (paletteFor (Finish::black).glassBottom, juce::Colour (0xff141416));
    // 7 matches neither finish used here; comparing addresses proves that it gets the black
    // palette object itself, not an equal copy.
    EXPECT_EQ (&paletteFor (static_cast<Finish> (7)), &paletteFor (Finish::black));
    EXPECT_EQ (paletteFor (Finish::purple).tintAlt, juce::Colour (170, 195, 255));
    EXPECT_EQ (paletteFor (Finish::black).screwMid, juce::Colour (0xff36363c));
    for (auto finish : { Finish::black, Finish::purple })
        EXPECT_TRUE (paletteFor (finish).bodyDeep.isOpaque());
}

TEST (OnyxFinish, SharedBrightColoursStayTwoConstants)
{
    EXPECT_EQ (colours::pearlBright, juce::Colour (0xfff4f4f7));
    EXPECT_EQ (colours::boltBright, colours::pearlBright);
    EXPECT_NE (&colours::boltBright, &colours::pearlBright);
}

/** The "Colour" submenu as a user sees it: its items, their ticks, their actions. */
struct FinishMenu
{
    FinishMenu (juce::ValueTree state, std::function<void()> onChange)
    {
        addFinishMenu (parent, std::move (state), std::move (onChange));
    }

    // Searches submenus too and returns the first item with this text, or nullptr. The item
    // belongs to the parent menu, so the pointer must not outlive this struct.
    const juce::PopupMenu::Item* item (const juce::String& text)
    {
        for (juce::PopupMenu::MenuItemIterator it (parent, true); it.next();)
            if (it.getItem().text == text)
                return &it.getItem();
        return nullptr;
    }

    juce::PopupMenu parent;
};

TEST (OnyxFinish, MenuTicksAndStores)
{
    juce::ValueTree state ("PARAMETERS");
    int changes = 0;

    FinishMenu fresh (state, [&changes] { ++changes; });
    const auto* colour = fresh.item ("Colour");
    ASSERT_NE (colour, nullptr);
    ASSERT_NE (colour->subMenu, nullptr);
    EXPECT_TRUE (colour->isEnabled);
    ASSERT_EQ (colour->subMenu->getNumItems(), 2);
    EXPECT_TRUE (fresh.item ("Purple")->isTicked) << "no finish stored reads as purple";
    EXPECT_FALSE (fresh.item ("Black")->isTicked);

    fresh.item ("Black")->action();
    EXPECT_EQ (static_cast<int> (state[finishId]), 0);
    EXPECT_EQ (changes, 1);

    // A tick is a plain flag set as the menu is built, so the new finish needs a new menu to show.
    FinishMenu later (state, {});
    EXPECT_TRUE (later.item ("Black")->isTicked);
    EXPECT_FALSE (later.item ("Purple")->isTicked);

    later.item ("Purple")->action(); // no callback: stores and nothing else
    EXPECT_EQ (static_cast<int> (state[finishId]), 1);
    EXPECT_EQ (changes, 1);
}

TEST (OnyxFinish, MenuActionWritesTheSharedTree)
{
    juce::ValueTree parent ("STATE");
    juce::ValueTree state ("PARAMETERS");
    parent.appendChild (state, nullptr);

    // A juce::ValueTree is a handle to shared data, so a write through the menu's handle must show
    // in the child seen from the parent.
    FinishMenu menu (state, {});
    menu.item ("Black")->action();
    EXPECT_EQ (finishOf (parent.getChild (0)), Finish::black) << "the action holds the same tree, not a copy";
}

} // namespace
} // namespace tovan::onyx
