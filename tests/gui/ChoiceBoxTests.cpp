/*
 * Drives a ChoiceBox by wheel, keys, menu, accessibility and direct steps, and checks what reaches
 * the parameter behind it. The fixture holds a product with a four-entry choice, and each test
 * reads the outcome back as the parameter's index, the number of gestures begun and the number of
 * undo steps. A test that needs another starting entry sets it before it makes the box, because
 * making the box clears the undo history and the gesture count. Input that changes nothing must
 * leave both counts alone. The last test opens real menus and needs a display with keyboard focus.
 */
#include "gui/ChoiceBox.h"
#include "gui/Fonts.h"
#include "gui/compat/StringBounds.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/KnobTestSupport.h"

#include <gtest/gtest.h>

namespace tovan
{
namespace
{
using test::mouseEvent;
using test::notches;

/** A choice box on the state test product's "shape" choice (Sine, Triangle, Square, Saw; Triangle
    by default), with a clean undo history and a gesture counter. */
class ChoiceBoxTest : public ::testing::Test
{
protected:
    // Clears the history and the counter last, so whatever setShape did before is forgotten and
    // the counts start from 0 with this box.
    std::unique_ptr<ChoiceBox> makeBox (const juce::String& label = {})
    {
        auto box = std::make_unique<ChoiceBox> (shape, &product.undoManager, label);
        box->setSize (160, 26);
        product.undoManager.clearUndoHistory();
        gestures.reset();
        return box;
    }

    /** Moves the choice as another control would, so that the state tree holds it at once. */
    void setShape (int index) { product.drag ("shape", { static_cast<float> (index) }); }
    // The parameter's real value is the entry's index as a float, hence the rounding.
    int shapeIndex() { return juce::roundToInt (product.realValue ("shape")); }

    // Sends one event; a positive deltaY moves towards the first entry.
    static void wheel (ChoiceBox& box, float deltaY, float deltaX = 0.0f)
    {
        const juce::Point<float> at (20.0f, 10.0f);
        box.mouseWheelMove (mouseEvent (box, at, at, {}), notches (deltaY, false, false, deltaX));
    }

    // Members are built in this order: the skin applies before anything else exists, and shape and
    // gestures refer to what was built above them.
    test::ScopedSkin skin { Skin::dark };
    test::StateTestProduct product;
    // The cast is to a reference, so it throws if "shape" is ever no longer a choice parameter.
    juce::AudioParameterChoice& shape = dynamic_cast<juce::AudioParameterChoice&> (product.param ("shape"));
    test::GestureCounter gestures { shape };
};

TEST_F (ChoiceBoxTest, WheelMovesOneEntryPerEventAndSendsOnlyChanges)
{
    struct Case
    {
        int from;
        float deltaY;
        int to, gestures;
    };
    // The size of deltaY does not matter, only its sign: 5.0 from entry 2 gives 1, not 0. At the
    // ends (0 upwards, 3 downwards) and for a delta of 0 the box must not even begin a gesture.
    for (const auto& c : { Case { 0, 0.2f, 0, 0 }, Case { 3, -0.2f, 3, 0 }, Case { 2, 5.0f, 1, 1 },
                           Case { 1, -3.0f, 2, 1 }, Case { 1, 0.0f, 1, 0 } })
    {
        setShape (c.from);
        auto box = makeBox();
        wheel (*box, c.deltaY);
        EXPECT_EQ (shapeIndex(), c.to) << c.from << " " << c.deltaY;
        EXPECT_EQ (gestures.begins, c.gestures) << c.from << " " << c.deltaY;
        // One undo step for each gesture, and none where nothing moved.
        EXPECT_EQ (product.undoSteps(), c.gestures);
    }

    auto box = makeBox();
    wheel (*box, 0.0f, 0.3f);
    EXPECT_EQ (gestures.begins, 0) << "a sideways swipe leaves the choice alone";
    box->setEnabled (false);
    // The last case left the choice at 1, where a downward notch would give 2, so it is the
    // disabled state that stops it.
    wheel (*box, -0.2f);
    EXPECT_EQ (gestures.begins, 0);
}

TEST_F (ChoiceBoxTest, UpAndDownStepInsideTheChoicesAndAreConsumedAtTheEnds)
{
    struct Case
    {
        int from, key, to, gestures;
    };
    const auto up = juce::KeyPress::upKey, down = juce::KeyPress::downKey;
    for (const auto& c : { Case { 0, up, 0, 0 }, Case { 3, down, 3, 0 }, Case { 1, up, 0, 1 }, Case { 1, down, 2, 1 } })
    {
        setShape (c.from);
        auto box = makeBox();
        // True at the ends as well, where nothing changes: a key not consumed would travel on to
        // the parent components.
        EXPECT_TRUE (box->keyPressed (juce::KeyPress (c.key)));
        EXPECT_EQ (shapeIndex(), c.to);
        EXPECT_EQ (gestures.begins, c.gestures);
    }

    auto box = makeBox();
    EXPECT_FALSE (box->keyPressed (juce::KeyPress (juce::KeyPress::leftKey)));
    // Return opens the menu only without modifiers; with shift it is left for others.
    EXPECT_FALSE (box->keyPressed (juce::KeyPress (juce::KeyPress::returnKey, juce::ModifierKeys::shiftModifier, 0)));
    box->setEnabled (false);
    // The choice stands at 2 after the last case, so Down would have room to move if the box were
    // enabled.
    EXPECT_FALSE (box->keyPressed (juce::KeyPress (down)));
    EXPECT_EQ (gestures.begins, 0);
}

TEST_F (ChoiceBoxTest, StepClampsAndSendsOnlyChanges)
{
    auto box = makeBox();
    // From the default 1, ten steps clamp to the last index, 3. That is the first gesture; the
    // next two calls stay at 3 and add none.
    box->step (10);
    EXPECT_EQ (shapeIndex(), 3);
    box->step (1);
    box->step (0);
    EXPECT_EQ (gestures.begins, 1);
    box->step (-2);
    EXPECT_EQ (shapeIndex(), 1);
    EXPECT_EQ (product.undoSteps(), 2) << "every selection is one undo step";
    product.undoManager.undo();
    // Undo takes back the step from 3 to 1, and the box shows it without being told directly.
    EXPECT_EQ (box->getIndex(), 3) << "the box follows undo";
}

TEST_F (ChoiceBoxTest, MenuListsTheChoicesAndItsCallbackOutlivesNothing)
{
    auto box = makeBox();
    std::vector<std::tuple<int, juce::String, bool, bool>> items;
    const auto menu = box->createMenu();
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        // Item IDs are the index plus one, because JUCE reports a dismissed menu as 0. Index 0
        // would otherwise look like a dismissal.
        items.emplace_back (item.itemID, item.text, item.isEnabled, item.isTicked);
    }
    const std::vector<std::tuple<int, juce::String, bool, bool>> expected { { 1, "Sine", true, false },
                                                                            { 2, "Triangle", true, true },
                                                                            { 3, "Square", true, false },
                                                                            { 4, "Saw", true, false } };
    EXPECT_EQ (items, expected);

    auto callback = box->menuCallback();
    callback (0);
    EXPECT_EQ (gestures.begins, 0) << "a dismissed menu changes nothing";
    callback (4);
    // Result 4 is the item Saw, index 3.
    EXPECT_EQ (shapeIndex(), 3);
    EXPECT_EQ (product.undoSteps(), 1);

    box.reset();
    // A menu can deliver its result after its box was deleted, so the callback must notice that.
    // Had it still acted, result 1 would have selected index 0.
    callback (1);
    EXPECT_EQ (shapeIndex(), 3) << "a result after the box is gone changes nothing";
}

TEST_F (ChoiceBoxTest, TitleIsTheLabelOrTheParameterName)
{
    EXPECT_EQ (makeBox ("Wave")->getTitle(), "Wave");
    EXPECT_EQ (makeBox()->getTitle(), "Shape");
}

TEST_F (ChoiceBoxTest, HoverOnlyWhileEnabled)
{
    auto box = makeBox();
    box->mouseEnter (mouseEvent (*box, {}, {}, {}));
    EXPECT_TRUE (box->isHovered());
    box->setEnabled (false);
    // Disabling ends the hover at once, with no mouseExit sent, and entering a disabled box does
    // not bring it back.
    EXPECT_FALSE (box->isHovered());
    box->mouseEnter (mouseEvent (*box, {}, {}, {}));
    EXPECT_FALSE (box->isHovered());
}

TEST_F (ChoiceBoxTest, IdealWidthIsTheWidestChoicePlusPaddingAndLabel)
{
    struct Case
    {
        Skin skin;
        float valueSize, labelSize;
        bool printCased;
    };
    // The light skin uses larger fonts and draws the choices in print case, which changes their
    // widths; the label is measured in print case under every skin.
    for (const auto& c : { Case { Skin::dark, 12.5f, 11.0f, false }, Case { Skin::onyx, 12.5f, 11.0f, false },
                           Case { Skin::light, 13.0f, 11.5f, true } })
    {
        // Applied before the fonts are measured and the boxes made, so both use the same skin.
        test::ScopedSkin applied (c.skin);
        const auto valueFont = Theme::font (c.valueSize, Weight::semiBold);
        int widest = 0;
        for (const auto& choice : shape.choices)
            widest = std::max (widest, compat::stringWidth (valueFont, c.printCased ? printCase (choice) : choice));
        EXPECT_EQ (makeBox()->getIdealWidth(), widest + 44);
        const auto labelWidth = compat::stringWidth (Theme::font (c.labelSize, Weight::medium), printCase ("Wave"));
        // With a widest choice of 50 and a label of 30, the widths would be 94 without the label
        // and 130 with it.
        EXPECT_EQ (makeBox ("Wave")->getIdealWidth(), widest + 44 + labelWidth + 6);
    }
}

TEST_F (ChoiceBoxTest, AccessibilityShowsTheMenuAndReadsAndSetsTheChoiceByText)
{
    auto box = makeBox();
    const auto handler = box->createAccessibilityHandler();
    ASSERT_NE (handler, nullptr);
    EXPECT_EQ (handler->getRole(), juce::AccessibilityRole::comboBox);
    EXPECT_TRUE (handler->getActions().contains (juce::AccessibilityActionType::showMenu));
    auto* value = handler->getValueInterface();
    ASSERT_NE (value, nullptr);
    EXPECT_FALSE (value->isReadOnly());
    EXPECT_EQ (value->getCurrentValueAsString(), "Triangle");

    // The text is matched without regard to case. "Noise" matches no entry, so the gesture count
    // stays at 1 and the value at Saw.
    value->setValueAsString ("saw");
    EXPECT_EQ (shapeIndex(), 3);
    value->setValueAsString ("Noise");
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_EQ (value->getCurrentValueAsString(), "Saw");
}

// On a real window, so it shares the display's keyboard focus with the other window tests.
class ChoiceBoxWindow : public ChoiceBoxTest
{
};

TEST_F (ChoiceBoxWindow, ReturnAndAClickOpenTheMenuOnScreen)
{
    if (!test::prepareDisplay())
        GTEST_SKIP() << "no display";

    juce::Component window;
    window.setSize (200, 60);
    auto box = makeBox();
    window.addAndMakeVisible (*box);
    box->setBounds (10, 10, 160, 26);
    window.setWantsKeyboardFocus (true);
    window.addToDesktop (0);
    window.setVisible (true);
    test::pumpMessages (30);
    // A menu closes itself at once while the process has no focused window.
    ASSERT_TRUE (test::waitForSystemFocus (window));

    EXPECT_TRUE (box->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    test::pumpMessages (50);
    // dismissAllActiveMenus returns whether a menu was open, so one call both proves that it
    // opened and closes it before the next attempt.
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus()) << "Return opened the menu";

    box->mouseDown (mouseEvent (*box, { 20.0f, 10.0f }, { 20.0f, 10.0f }, test::leftButton()));
    test::pumpMessages (50);
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus()) << "a click opened the menu";
    // Lets the results of the dismissed menus arrive, so a wrong selection would be counted by
    // now.
    test::pumpMessages (30);
    EXPECT_EQ (gestures.begins, 0) << "dismissing selects nothing";

    window.removeChildComponent (box.get());
    window.removeFromDesktop();
}

} // namespace
} // namespace tovan
