#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/KnobTestSupport.h"

#include <gtest/gtest.h>

namespace tovan
{
namespace
{
using Mods = juce::ModifierKeys;

/** A knob on a window of its own, beside a second focusable component, driven through the window's
    peer the way the operating system drives it. */
class KnobWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!test::prepareDisplay())
            GTEST_SKIP() << "no display";

        eventTime += 10000; // no click of an earlier test counts towards a double click here
        rig = std::make_unique<test::KnobRig> ("gain");
        other.setWantsKeyboardFocus (true);
        // Like an editor: a click that brings the window to the front focuses the window itself
        // rather than handing the focus to its first focusable child.
        window.setWantsKeyboardFocus (true);

        window.setSize (240, 140);
        window.addAndMakeVisible (rig->knob);
        window.addAndMakeVisible (other);
        rig->knob.setBounds (10, 10, 86, 110);
        other.setBounds (130, 10, 100, 100);
        window.addToDesktop (0);
        window.setVisible (true);
        test::pumpMessages (50);
        // The window holds the system focus before the test starts, as an editor the user works in
        // does: focus then moves between its components without the window system taking part.
        ASSERT_TRUE (test::waitForSystemFocus (window));
    }

    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        if (rig != nullptr)
        {
            rig->knob.closeTextEntry();
            window.removeChildComponent (&rig->knob);
        }
        window.removeFromDesktop();
        test::pumpMessages (50);
        juce::SystemClipboard::copyTextToClipboard ({});
    }

    /** A mouse event at a point of the window, as the peer delivers it. */
    void mouse (juce::Point<float> at, int modifiers)
    {
        window.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, Mods (modifiers),
                                            juce::MouseInputSource::defaultPressure,
                                            juce::MouseInputSource::defaultOrientation, eventTime += eventGap);
    }

    /** Lets enough time pass that the next press starts a new click. */
    static void pause() { eventTime += 1000; }

    void click (juce::Point<float> at, int buttons = Mods::leftButtonModifier)
    {
        pause();
        mouse (at, 0);
        mouse (at, buttons);
        mouse (at, 0);
        test::pumpMessages (30);
    }

    juce::Point<float> knobCentre() const
    {
        return rig->knob.getBounds().toFloat().getTopLeft() + rig->knob.getDialArea().getCentre();
    }

    juce::TextEditor* entry() const { return rig->knob.getTextEntry(); }

    juce::Component window, other;
    std::unique_ptr<test::KnobRig> rig;
    static constexpr int eventGap = 20; // milliseconds between events
    static inline juce::int64 eventTime = juce::Time::currentTimeMillis();
};

TEST_F (KnobWindow, RightClickOpensTheContextMenu)
{
    click (knobCentre(), Mods::rightButtonModifier);
    test::pumpMessages (100);
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus()) << "a menu was open";
    EXPECT_EQ (rig->gestures.begins, 0) << "the press neither reset nor dragged";
}

TEST_F (KnobWindow, MenuItems)
{
    struct Seen
    {
        int id;
        juce::String text;
        bool enabled, header, separator;
    };
    const auto itemsOf = [] (const juce::PopupMenu& menu)
    {
        std::vector<Seen> seen;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            seen.push_back ({ item.itemID, item.text, item.isEnabled, item.isSectionHeader, item.isSeparator });
        }
        return seen;
    };

    juce::SystemClipboard::copyTextToClipboard ("no number here");
    auto items = itemsOf (rig->knob.createMenu());
    ASSERT_EQ (items.size(), 6u);
    EXPECT_TRUE (items[0].header);
    EXPECT_EQ (items[0].text, "Gain");
    EXPECT_EQ (items[1].id, 1);
    EXPECT_EQ (items[1].text, "Reset to default");
    EXPECT_EQ (items[2].id, 2);
    EXPECT_EQ (items[2].text, "Enter value...");
    EXPECT_TRUE (items[3].separator);
    EXPECT_EQ (items[4].id, 3);
    EXPECT_EQ (items[4].text, "Copy value");
    EXPECT_TRUE (items[4].enabled);
    EXPECT_EQ (items[5].id, 4);
    EXPECT_EQ (items[5].text, "Paste value");
    EXPECT_FALSE (items[5].enabled) << "no number on the clipboard";

    juce::SystemClipboard::copyTextToClipboard (" -12.5 dB ");
    rig->knob.resetValue = [] { return 3.0f; };
    items = itemsOf (rig->knob.createMenu());
    EXPECT_EQ (items[1].text, "Reset");
    EXPECT_TRUE (items[5].enabled);

    juce::SystemClipboard::copyTextToClipboard ("123456789012345678901234");
    EXPECT_FALSE (itemsOf (rig->knob.createMenu())[5].enabled) << "longer than 23 characters";
}

TEST_F (KnobWindow, CopyAndPasteThroughTheClipboard)
{
    rig->setNormalised (rig->parameter.convertTo0to1 (6.0f));
    rig->knob.textOverride = [] { return juce::String ("shown instead"); };
    rig->knob.menuItemChosen (3);
    EXPECT_EQ (juce::SystemClipboard::getTextFromClipboard(), rig->parameter.getText (rig->parameter.getValue(), 32))
        << "the parameter's own text, not the override";
    EXPECT_EQ (rig->gestures.begins, 0);

    juce::SystemClipboard::copyTextToClipboard ("-7.25");
    rig->knob.menuItemChosen (4);
    EXPECT_NEAR (rig->real(), -7.25f, 1.0e-4f);
    EXPECT_EQ (rig->gestures.begins, 1);
    EXPECT_EQ (rig->gestures.ends, 1);
    EXPECT_EQ (rig->undoSteps(), 1);

    juce::SystemClipboard::copyTextToClipboard ("not a number");
    rig->knob.menuItemChosen (4);
    EXPECT_NEAR (rig->real(), -7.25f, 1.0e-4f) << "tested again when chosen";
    EXPECT_EQ (rig->gestures.begins, 1);

    int constrained = 0;
    rig->knob.constrain = [&constrained] (float proposed, float)
    {
        ++constrained;
        return std::min (proposed, 0.5f);
    };
    juce::SystemClipboard::copyTextToClipboard ("20");
    rig->knob.menuItemChosen (4);
    EXPECT_EQ (constrained, 1) << "pasting passes through constrain";
    EXPECT_NEAR (rig->real(), 0.0f, 1.0e-4f);
}

// The window system takes part in focus changes, and on a display without a window manager its
// focus events can arrive late and move the focus again after the knob has decided where it goes.
// These tests therefore look at the focus right after the knob's own close, which is what the
// asynchronous close after Return or Escape runs.

TEST_F (KnobWindow, EntryFromTheKeyboardGivesTheFocusBack)
{
    rig->knob.grabKeyboardFocus(); // as focus traversal does
    ASSERT_TRUE (rig->knob.hasKeyboardFocus (false));

    EXPECT_TRUE (rig->knob.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    ASSERT_NE (entry(), nullptr);
    EXPECT_TRUE (entry()->hasKeyboardFocus (false)) << "the editor takes the focus";

    entry()->setText ("9");
    entry()->onReturnKey(); // what the editor does with Return
    EXPECT_NEAR (rig->real(), 9.0f, 1.0e-4f);
    rig->knob.closeTextEntry();
    EXPECT_TRUE (rig->knob.hasKeyboardFocus (false)) << "and gives it back to the knob it came from";
    test::pumpMessages (50);
    EXPECT_EQ (entry(), nullptr);
}

TEST_F (KnobWindow, EntryFromTheMouseLeavesNoFocusBehind)
{
    const auto at = knobCentre();
    pause();
    mouse (at, 0);
    mouse (at, Mods::leftButtonModifier);
    mouse (at, 0);
    mouse (at, Mods::leftButtonModifier); // the second press follows quickly
    mouse (at, 0);
    ASSERT_NE (entry(), nullptr) << "a double click opens the editor";
    EXPECT_TRUE (entry()->hasKeyboardFocus (false));
    EXPECT_EQ (rig->gestures.begins, 0);

    entry()->setText ("3");
    entry()->onEscapeKey();
    rig->knob.closeTextEntry();
    EXPECT_FALSE (rig->knob.hasKeyboardFocus (true)) << "a click never leaves the knob focused";
    test::pumpMessages (50);
    EXPECT_EQ (entry(), nullptr);
    EXPECT_NEAR (rig->real(), 0.0f, 1.0e-4f) << "Escape applies nothing";
}

TEST_F (KnobWindow, PressOutsideTheEditorClosesItWithoutApplying)
{
    rig->knob.showTextEntry();
    ASSERT_NE (entry(), nullptr);
    entry()->setText ("12");
    entry()->onFocusLost = nullptr; // only the press watcher is under test here

    click (entry()->getScreenBounds().getCentre().toFloat() - window.getScreenPosition().toFloat());
    ASSERT_NE (entry(), nullptr) << "a press inside the editor keeps it open";

    click ({ 180.0f, 60.0f });
    test::pumpMessages (50);
    EXPECT_EQ (entry(), nullptr);
    EXPECT_NEAR (rig->real(), 0.0f, 1.0e-4f);
}

TEST_F (KnobWindow, FocusMovingAwayClosesTheEditor)
{
    rig->knob.showTextEntry();
    ASSERT_NE (entry(), nullptr);
    other.grabKeyboardFocus();
    test::pumpMessages (50);
    EXPECT_EQ (entry(), nullptr);
    EXPECT_FALSE (rig->knob.hasKeyboardFocus (true)) << "the close does not take the focus back";
}

TEST_F (KnobWindow, ReleaseAfterADragPutsThePointerOnTheDial)
{
    const auto start = knobCentre().translated (8.0f, 20.0f);
    pause();
    mouse (start, 0);
    mouse (start, Mods::leftButtonModifier);
    for (int dy = 5; dy <= 60; dy += 5)
        mouse (start.translated (0.0f, static_cast<float> (-dy)), Mods::leftButtonModifier);
    EXPECT_TRUE (rig->knob.isDragging());
    mouse (start.translated (0.0f, -60.0f), 0);
    test::pumpMessages (50);

    EXPECT_FALSE (rig->knob.isDragging());
    EXPECT_EQ (rig->gestures.begins, 1);
    EXPECT_EQ (rig->gestures.ends, 1);
    EXPECT_GT (rig->real(), 0.0f);
    const auto dialOnScreen = rig->knob.localPointToGlobal (rig->knob.getDialArea().getCentre());
    EXPECT_LT (juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().getDistanceFrom (dialOnScreen),
               1.5f);
}

TEST_F (KnobWindow, DestroyedMidDragReleasesThePointer)
{
    // A second knob on the same parameter, which the test can destroy while the rig lives on.
    window.removeChildComponent (&rig->knob);
    auto knob = std::make_unique<Knob> (rig->parameter, &rig->product.undoManager, "Gain");
    window.addAndMakeVisible (*knob);
    knob->setBounds (10, 10, 86, 110);

    const auto start = knob->getBounds().toFloat().getTopLeft() + knob->getDialArea().getCentre();
    pause();
    mouse (start, 0);
    mouse (start, Mods::leftButtonModifier);
    for (int dy = 5; dy <= 40; dy += 5)
        mouse (start.translated (0.0f, static_cast<float> (-dy)), Mods::leftButtonModifier);
    ASSERT_TRUE (knob->isDragging());
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    EXPECT_TRUE (source.isUnboundedMouseMovementEnabled());

    knob.reset();
    EXPECT_FALSE (source.isUnboundedMouseMovementEnabled()) << "the pointer is free again";
    EXPECT_EQ (rig->gestures.begins, 1);
    EXPECT_EQ (rig->gestures.ends, 1);

    mouse (start.translated (0.0f, -40.0f), 0);
    test::pumpMessages (30);
    EXPECT_EQ (rig->gestures.ends, 1) << "the release that follows ends nothing more";
}

} // namespace
} // namespace tovan
