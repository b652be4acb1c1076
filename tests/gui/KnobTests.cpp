/*
 * Drives a Knob through its mouse, wheel, key, text and accessibility entry points and compares
 * the outcome with worked-out numbers. Typically a test builds a KnobRig, calls setNormalised to
 * fix a start value and clear the gesture counts and undo history, acts on the knob, and reads
 * back the parameter, the gestures and the undo steps. Handlers are called directly and eases
 * advance by the frame times a test passes in, so timing is repeatable. Values are normalised, 0
 * to 1, unless named real; on "gain", 0.5 stands for 0 and the full range spans 48.
 */
#include "gui/ChoiceBox.h"
#include "gui/SegmentedChoice.h"
#include "plugin/Params.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/KnobTestSupport.h"

#include <gtest/gtest.h>

namespace tovan
{
namespace
{
using test::KnobRig;
using test::notches;
using test::Pointer;
using test::turnWheel;
using test::x11Notch;
using Mods = juce::ModifierKeys;

// In normalised units: on "gain", with its span of 48, this allows an error of about 0.0005.
constexpr float tolerance = 1.0e-5f;

//==================================================================================================
// Dragging

TEST (KnobDrag, FullRangeIs220PixelsBeyondTheThreshold)
{
    // Distance counts from where the drag begins, not from the press. With 3 pixels spent on the
    // threshold, 110 more give 110 / 220 = 0.5 and 220 more give 1.
    KnobRig rig ("gain");
    // setNormalised also zeroes the gesture counts and the undo history, so the counts of 1 at the
    // end belong to the drag alone.
    rig.setNormalised (0.0f);
    Pointer pointer (rig.knob);

    pointer.press();
    pointer.dragBy (0, -3); // the drag begins here, the value does not move yet
    EXPECT_TRUE (rig.knob.isDragging());
    EXPECT_NEAR (rig.parameter.getValue(), 0.0f, tolerance);
    pointer.dragBy (0, -3 - 110);
    EXPECT_NEAR (rig.parameter.getValue(), 0.5f, tolerance);
    EXPECT_NEAR (rig.knob.getValueEase().current, 0.5f, tolerance) << "the drawn value follows a drag without lag";
    pointer.dragBy (0, -3 - 220);
    EXPECT_NEAR (rig.parameter.getValue(), 1.0f, tolerance);
    pointer.release();

    EXPECT_FALSE (rig.knob.isDragging());
    EXPECT_EQ (rig.gestures.begins, 1);
    EXPECT_EQ (rig.gestures.ends, 1);
    // The pointer events between press and release share one gesture, so the user takes the whole
    // drag back with a single undo.
    EXPECT_EQ (rig.undoSteps(), 1);
}

TEST (KnobDrag, SidewaysCountsAQuarter)
{
    // Rightward pixels count a quarter of upward ones, and both add up: 440 / 4 = 110 gives 110 /
    // 220 = 0.5. Moving 55 down from there leaves (110 - 55) / 220 = 0.25.
    KnobRig rig ("gain");
    rig.setNormalised (0.0f);
    Pointer pointer (rig.knob);
    pointer.press();
    pointer.dragBy (3, 0);
    pointer.dragBy (3 + 440, 0);
    EXPECT_NEAR (rig.parameter.getValue(), 0.5f, tolerance) << "880 px to the right sweep the whole range";
    pointer.dragBy (3 + 440, 55);
    EXPECT_NEAR (rig.parameter.getValue(), 0.25f, tolerance);
    pointer.release();
}

TEST (KnobDrag, ShiftMovesATenth)
{
    // 22 pixels are a tenth of the 220, and Shift takes a tenth of that, so 0.5 becomes 0.51.
    KnobRig rig ("gain");
    rig.setNormalised (0.5f);
    Pointer pointer (rig.knob);
    pointer.press (Mods::shiftModifier);
    pointer.dragBy (0, -3);
    pointer.dragBy (0, -3 - 22);
    EXPECT_NEAR (rig.parameter.getValue(), 0.51f, tolerance);
    pointer.release();
}

TEST (KnobDrag, ShiftMidDragRebasesWithoutAJump)
{
    // A change of Shift must make the current point the new base of the drag. The first 44 pixels
    // give 0.2 + 44 / 220 = 0.4; without a new base, pressing Shift would count those same pixels
    // at a tenth and drop the value to 0.22.
    KnobRig rig ("gain");
    rig.setNormalised (0.2f);
    Pointer pointer (rig.knob);
    pointer.press();
    pointer.dragBy (0, -3);
    pointer.dragBy (0, -3 - 44);
    const auto before = rig.parameter.getValue();
    EXPECT_NEAR (before, 0.4f, tolerance);

    pointer.dragBy (0, -3 - 44, Mods::shiftModifier);
    EXPECT_NEAR (rig.parameter.getValue(), before, tolerance) << "pressing Shift does not move the value";
    // The two-argument dragBy keeps the modifiers of the previous event, so Shift is still held
    // here and 22 pixels add 0.01.
    pointer.dragBy (0, -3 - 44 - 22);
    EXPECT_NEAR (rig.parameter.getValue(), before + 0.01f, tolerance);

    // The explicit 0 lets go of Shift at an unmoved position. Counting the whole 66 pixels at full
    // speed would jump to 0.5; with a new base the value holds, and the next 22 pixels add 0.1.
    pointer.dragBy (0, -3 - 44 - 22, 0);
    EXPECT_NEAR (rig.parameter.getValue(), before + 0.01f, tolerance) << "releasing Shift does not either";
    pointer.dragBy (0, -3 - 44 - 22 - 22);
    EXPECT_NEAR (rig.parameter.getValue(), before + 0.11f, tolerance);
    pointer.release();
    EXPECT_EQ (rig.gestures.begins, 1);
    EXPECT_EQ (rig.undoSteps(), 1);
}

TEST (KnobDrag, UnderThreeePixelsNothingBegins)
{
    KnobRig rig ("gain");
    rig.setNormalised (0.3f);
    Pointer pointer (rig.knob);
    // Each offset is measured from the press point, so the small moves do not add up. The longest,
    // (-2, 1) and (-1, -2), lie about 2.24 pixels away, under the threshold of 3.
    pointer.press();
    pointer.dragBy (2, 0);
    pointer.dragBy (0, -2);
    pointer.dragBy (-2, 1);
    pointer.dragBy (-1, -2);
    pointer.release();
    EXPECT_FALSE (rig.knob.isDragging());
    EXPECT_EQ (rig.gestures.begins, 0);
    // The counter must show no change at all: a click with a slightly unsteady hand may not reach
    // the host as an edit.
    EXPECT_EQ (rig.gestures.changes, 0);
    EXPECT_NEAR (rig.parameter.getValue(), 0.3f, tolerance);
}

TEST (KnobDrag, OvershootKeepsItsBase)
{
    // The value comes from the distance to a fixed base and is clamped afterwards: 300 / 220 and
    // 230 / 220 both give 1, and 110 / 220 gives 0.5. If the base moved along at the limit, coming
    // back 190 pixels from the far point would give about 0.14 instead.
    KnobRig rig ("gain");
    rig.setNormalised (0.0f);
    Pointer pointer (rig.knob);
    pointer.press();
    pointer.dragBy (0, -3);
    pointer.dragBy (0, -3 - 300);
    EXPECT_FLOAT_EQ (rig.parameter.getValue(), 1.0f);
    pointer.dragBy (0, -3 - 230);
    EXPECT_FLOAT_EQ (rig.parameter.getValue(), 1.0f) << "moving back first retraces the overshoot";
    pointer.dragBy (0, -3 - 110);
    EXPECT_NEAR (rig.parameter.getValue(), 0.5f, tolerance);
    pointer.release();
}

TEST (KnobDrag, PressesThatNeverDrag)
{
    struct Case
    {
        const char* what;
        int modifiers;
        int clicks;
    };
    const Case cases[] = { { "second press of a double click", 0, 2 },
                           { "command (Ctrl) press resets instead", Mods::commandModifier, 1 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        KnobRig rig ("gain");
        rig.setNormalised (0.7f);
        const juce::Point<float> at (43.0f, 40.0f);
        rig.knob.mouseDown (test::mouseEvent (rig.knob, at, at, Mods (c.modifiers), c.clicks));
        // 50 pixels are far beyond the threshold, so distance is not what keeps the drag from
        // starting.
        rig.knob.mouseDrag (test::mouseEvent (rig.knob, at, at.translated (0, -50), Mods (c.modifiers), c.clicks));
        EXPECT_FALSE (rig.knob.isDragging());
    }
}

TEST (KnobDrag, DisablingMidDragEndsTheGesture)
{
    KnobRig rig ("gain");
    rig.setNormalised (0.2f);
    Pointer pointer (rig.knob);
    pointer.press();
    pointer.dragBy (0, -30);
    // Disabling has to close the open gesture itself. The host would otherwise wait for an end
    // while the knob no longer takes part in the drag.
    rig.knob.setEnabled (false);
    EXPECT_FALSE (rig.knob.isDragging());
    EXPECT_EQ (rig.gestures.begins, 1);
    EXPECT_EQ (rig.gestures.ends, 1);
    // The mouse button is still down from the user's point of view, so late drag and release
    // events arrive. They must not send a second end for a gesture that is already closed.
    pointer.dragBy (0, -100);
    pointer.release();
    EXPECT_EQ (rig.gestures.ends, 1);
    EXPECT_EQ (rig.knob.getDragEase().target, 0.0f);
}

TEST (KnobDrag, DestroyedMidDragEndsTheGestureOnce)
{
    KnobRig rig ("gain");
    rig.setNormalised (0.2f);
    // A second knob on the same parameter, destroyed while the rig lives on.
    auto knob = std::make_unique<Knob> (rig.parameter, &rig.product.undoManager, "Gain");
    knob->setSize (86, 110);

    // The pointer holds a reference to this knob, so it must not be used after the reset below; no
    // release is sent for that reason.
    Pointer pointer (*knob);
    pointer.press();
    pointer.dragBy (0, -10);
    pointer.dragBy (0, -30);
    ASSERT_TRUE (knob->isDragging());
    knob.reset();
    // The counter watches the parameter, not the knob, and so can still be read after the knob has
    // gone.
    EXPECT_EQ (rig.gestures.begins, 1);
    EXPECT_EQ (rig.gestures.ends, 1) << "the host sees the gesture end with the knob";
    EXPECT_EQ (rig.undoSteps(), 1);
}

//==================================================================================================
// Reset

TEST (KnobReset, EveryResetRoadGoesToTheDefaultOrTheResetValue)
{
    // One way for the user or the program to ask for a reset. Each runs twice, with and without a
    // resetValue function.
    struct Road
    {
        const char* what;
        std::function<void (Knob&)> reset;
    };
    const juce::Point<float> at (43.0f, 40.0f);
    const Road roads[] = {
        { "Ctrl/Cmd-click",
          [at] (Knob& k) { k.mouseDown (test::mouseEvent (k, at, at, test::leftButton (Mods::commandModifier))); } },
        { "Alt-click",
          [at] (Knob& k) { k.mouseDown (test::mouseEvent (k, at, at, test::leftButton (Mods::altModifier))); } },
        { "Delete", [] (Knob& k) { k.keyPressed (juce::KeyPress (juce::KeyPress::deleteKey)); } },
        { "Backspace", [] (Knob& k) { k.keyPressed (juce::KeyPress (juce::KeyPress::backspaceKey)); } },
        { "menu item", [] (Knob& k) { k.menuItemChosen (1); } },
        { "resetToDefault", [] (Knob& k) { k.resetToDefault(); } },
    };

    for (const auto& road : roads)
        for (const bool withResetValue : { false, true })
        {
            SCOPED_TRACE (juce::String (road.what) + (withResetValue ? " with resetValue" : ""));
            KnobRig rig ("gain");
            // resetValue gives a real value, here -6, not a normalised one. It takes the place of
            // the parameter's own default, which is 0 for "gain".
            if (withResetValue)
                rig.knob.resetValue = [] { return -6.0f; };
            // 0.9 is 19.2 in real terms, away from both targets, so whichever value the reset aims
            // for, it has something to change.
            rig.setNormalised (0.9f);

            road.reset (rig.knob);
            EXPECT_NEAR (rig.real(), withResetValue ? -6.0f : 0.0f, 1.0e-4f);
            EXPECT_EQ (rig.gestures.begins, 1);
            EXPECT_EQ (rig.gestures.ends, 1);
            EXPECT_EQ (rig.undoSteps(), 1);
            EXPECT_FALSE (rig.knob.isDragging());
        }
}

TEST (KnobReset, ResetEasesTheDrawnValue)
{
    // A reset moves the target at once but leaves the drawn value behind, unlike a drag, where the
    // drawn value follows without lag. From 1 it eases to 0.5, the default.
    KnobRig rig ("gain");
    rig.setNormalised (1.0f);
    rig.knob.resetToDefault();
    EXPECT_FLOAT_EQ (rig.knob.getValueEase().current, 1.0f);
    EXPECT_FLOAT_EQ (rig.knob.getValueEase().target, 0.5f);
    // One frame of 16 ms must already move the drawn value; settle then runs enough frames for it
    // to arrive.
    rig.knob.onFrame (rig.frameTime += 0.016);
    EXPECT_LT (rig.knob.getValueEase().current, 1.0f);
    rig.settle();
    EXPECT_FLOAT_EQ (rig.knob.getValueEase().current, 0.5f);
}

//==================================================================================================
// Wheel

TEST (KnobWheel, NotchesWithoutARule)
{
    // A wheel event and the change it should make to the normalised value, starting from 0.5. The
    // "gain" parameter has no unit, so the plain step of 0.04 per notch applies, or 0.005 with
    // Shift.
    struct Case
    {
        const char* what;
        juce::MouseWheelDetails wheel;
        int modifiers;
        float expectedDelta;
    };
    // A full notch is 0.234375 here. The delta of 0.5 is 2.13 notches, rounded to 2, hence 0.08;
    // X11's 50/256 is 0.83 of a notch and must still count as one.
    const Case cases[] = {
        { "X11 notch (50/256) is still one step", notches (x11Notch), 0, 0.04f },
        { "X11 notch down", notches (-x11Notch), 0, -0.04f },
        { "a full notch", notches (0.234375f), 0, 0.04f },
        { "a large notched delta moves its rounded count", notches (0.5f), 0, 0.08f },
        { "Shift", notches (x11Notch), Mods::shiftModifier, 0.005f },
        { "reversed", notches (x11Notch, false, true), 0, -0.04f },
        { "deltaX when deltaY is zero", notches (0.0f, false, false, x11Notch), 0, 0.04f },
        { "zero does nothing", notches (0.0f), 0, 0.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        KnobRig rig ("gain");
        rig.setNormalised (0.5f);
        turnWheel (rig.knob, c.wheel, c.modifiers);
        EXPECT_NEAR (rig.parameter.getValue(), 0.5f + c.expectedDelta, tolerance);
        // An event that moves nothing must not open a gesture, or the host would record an empty
        // edit.
        EXPECT_EQ (rig.gestures.begins, c.expectedDelta != 0.0f ? 1 : 0);
        EXPECT_EQ (rig.gestures.ends, rig.gestures.begins);
    }
}

TEST (KnobWheel, SmoothWheelCarriesItsRemainder)
{
    // Smooth wheels send small deltas, so the knob adds them up until they reach 0.234375. The sum
    // 0.1 + 0.15 = 0.25 gives one notch of 0.04 and leaves 0.016, which is about 0.07 of a notch.
    KnobRig rig ("gain");
    rig.setNormalised (0.5f);
    turnWheel (rig.knob, notches (0.1f, true));
    EXPECT_FLOAT_EQ (rig.parameter.getValue(), 0.5f) << "less than a notch moves nothing yet";
    EXPECT_EQ (rig.gestures.begins, 0);
    turnWheel (rig.knob, notches (0.15f, true));
    EXPECT_NEAR (rig.parameter.getValue(), 0.54f, tolerance) << "0.1 + 0.15 make one notch in total";

    // About 0.07 of a notch is left; 0.2 more carries 0.92 of one.
    turnWheel (rig.knob, notches (0.2f, true));
    EXPECT_NEAR (rig.parameter.getValue(), 0.54f, tolerance);
    // Reversing drops what was carried: -0.1 then -0.2 make more than a notch downwards only
    // because the 0.92 upwards is gone.
    turnWheel (rig.knob, notches (-0.1f, true));
    EXPECT_NEAR (rig.parameter.getValue(), 0.54f, tolerance);
    // -0.1 and -0.2 together are -1.28 notches, which gives one step down. With 0.92 still carried
    // upwards the sum would be -0.36, and the value would stay at 0.54.
    turnWheel (rig.knob, notches (-0.2f, true));
    EXPECT_NEAR (rig.parameter.getValue(), 0.5f, tolerance);
    // Five events were sent, but just the second and the last moved the value, and each of those
    // is a gesture and an undo step of its own.
    EXPECT_EQ (rig.gestures.begins, 2);
    EXPECT_EQ (rig.undoSteps(), 2);
}

TEST (KnobWheel, NotchesWithRules)
{
    // Start and result are real values, because the steps here follow the kind of parameter and
    // not a fixed share of its range.
    struct Case
    {
        const char* id;
        float startReal;
        float wheelDelta;
        int modifiers;
        float expectedReal;
    };
    // Up and down need not mirror each other: on the millisecond ladder 100 goes up to 110 but
    // down to 95. With Shift a step finer than the parameter's own grid still moves to the next
    // grid value, so "step" reaches 0.5, and choices and switches still move by one entry.
    const Case cases[] = {
        { "step", 0.0f, x11Notch, 0, 1.0f }, // dB over 20 dB: whole dB
        { "step", 0.0f, -x11Notch, 0, -1.0f },
        { "step", 0.0f, x11Notch, Mods::shiftModifier, 0.5f }, // 0.2 dB is finer than its 0.5 steps
        { "release", 100.0f, x11Notch, 0, 110.0f },            // the millisecond ladder
        { "release", 100.0f, -x11Notch, 0, 95.0f },
        { "release", 500.0f, x11Notch, 0, 500.0f }, // stays at the end of the range
        { "shape", 1.0f, x11Notch, 0, 2.0f },       // one entry per notch
        { "shape", 1.0f, -x11Notch, 0, 0.0f },
        { "shape", 1.0f, x11Notch, Mods::shiftModifier, 2.0f },
        { "shape", 3.0f, x11Notch, 0, 3.0f },
        { "voices", 2.0f, 2.0f * 0.234375f, 0, 4.0f }, // two notches in one event
        { "sync", 0.0f, x11Notch, 0, 1.0f },
        { "sync", 1.0f, -x11Notch, 0, 0.0f },
        { "sync", 0.0f, x11Notch, Mods::shiftModifier, 1.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " from " + juce::String (c.startReal) + " by " +
                      juce::String (c.wheelDelta) + (c.modifiers != 0 ? " with Shift" : ""));
        KnobRig rig (c.id);
        rig.setNormalised (rig.parameter.convertTo0to1 (c.startReal));
        turnWheel (rig.knob, notches (c.wheelDelta), c.modifiers);
        EXPECT_NEAR (rig.real(), c.expectedReal, 1.0e-3f);
        // At most one gesture, not exactly one, because some cases start at the end of the range
        // (500 on "release", 3 on "shape") and leave the value as it was. Whatever was opened must
        // also be closed.
        EXPECT_LE (rig.gestures.begins, 1);
        EXPECT_EQ (rig.gestures.ends, rig.gestures.begins);
    }
}

TEST (KnobWheel, DisabledKnobPassesTheWheelToItsParent)
{
    // Counts the wheel events that reach it. A disabled knob must hand them on, so that a
    // scrolling view around it keeps working while the pointer is over the knob.
    struct Parent : juce::Component
    {
        int wheels = 0;
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { ++wheels; }
    } parent;
    KnobRig rig ("gain");
    parent.addAndMakeVisible (rig.knob);
    rig.setNormalised (0.5f);
    // The start value is set before disabling, so the unchanged 0.5 below shows that the wheel did
    // not get through to the parameter.
    rig.knob.setEnabled (false);
    turnWheel (rig.knob, notches (x11Notch));
    EXPECT_EQ (parent.wheels, 1);
    EXPECT_FLOAT_EQ (rig.parameter.getValue(), 0.5f);
    parent.removeChildComponent (&rig.knob);
}

//==================================================================================================
// Keys

TEST (KnobKeys, KeyTable)
{
    using K = juce::KeyPress;
    // A key and the normalised value it should lead to from 0.5: arrows move by 0.02, with Shift
    // by 0.005, Page Up and Page Down by 0.1, and Home and End go to the two ends.
    struct Case
    {
        const char* what;
        int key;
        int modifiers;
        float expected;
    };
    const Case cases[] = {
        { "Up", K::upKey, 0, 0.52f },
        { "Right", K::rightKey, 0, 0.52f },
        { "Down", K::downKey, 0, 0.48f },
        { "Left", K::leftKey, 0, 0.48f },
        { "Shift-Up", K::upKey, Mods::shiftModifier, 0.505f },
        { "Shift-Left", K::leftKey, Mods::shiftModifier, 0.495f },
        { "Page Up", K::pageUpKey, 0, 0.6f },
        { "Page Down", K::pageDownKey, 0, 0.4f },
        { "Home", K::homeKey, 0, 0.0f },
        { "End", K::endKey, 0, 1.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        KnobRig rig ("gain");
        rig.setNormalised (0.5f);
        // The returned true tells JUCE that the key was used, so it does not travel on to parent
        // components.
        EXPECT_TRUE (rig.knob.keyPressed (K (c.key, Mods (c.modifiers), 0)));
        EXPECT_NEAR (rig.parameter.getValue(), c.expected, tolerance);
        EXPECT_EQ (rig.gestures.begins, 1);
        EXPECT_EQ (rig.gestures.ends, 1);
        EXPECT_EQ (rig.undoSteps(), 1);
    }
}

TEST (KnobKeys, ClampsAtTheEnds)
{
    // Steps that pass an end stop there instead of being refused: 0.99 + 0.1 gives 1, and 0.01 -
    // 0.02 gives 0.
    KnobRig rig ("gain");
    rig.setNormalised (0.99f);
    rig.knob.keyPressed (juce::KeyPress (juce::KeyPress::pageUpKey));
    EXPECT_FLOAT_EQ (rig.parameter.getValue(), 1.0f);
    rig.setNormalised (0.01f);
    rig.knob.keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    EXPECT_FLOAT_EQ (rig.parameter.getValue(), 0.0f);
}

TEST (KnobKeys, ReturnOpensEntryAndOtherKeysPassOn)
{
    // Returning false lets JUCE offer the key to the parents. Tab in particular must pass, since
    // it moves the focus between controls.
    KnobRig rig ("gain");
    EXPECT_FALSE (rig.knob.keyPressed (juce::KeyPress ('a')));
    EXPECT_FALSE (rig.knob.keyPressed (juce::KeyPress (juce::KeyPress::tabKey)));
    EXPECT_TRUE (rig.knob.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_NE (rig.knob.getTextEntry(), nullptr);
    rig.knob.closeTextEntry();
}

TEST (KnobKeys, DisabledKnobConsumesNoKey)
{
    KnobRig rig ("gain");
    rig.setNormalised (0.5f);
    // Even keys the knob knows must return false while it is disabled, so that something else can
    // use them.
    rig.knob.setEnabled (false);
    for (const auto key :
         { juce::KeyPress::upKey, juce::KeyPress::homeKey, juce::KeyPress::deleteKey, juce::KeyPress::returnKey })
        EXPECT_FALSE (rig.knob.keyPressed (juce::KeyPress (key)));
    EXPECT_FLOAT_EQ (rig.parameter.getValue(), 0.5f);
    EXPECT_EQ (rig.knob.getTextEntry(), nullptr);
    EXPECT_EQ (rig.gestures.begins, 0);
}

//==================================================================================================
// Typed text

TEST (KnobText, TypedTextAcceptanceAndRejection)
{
    // Text as typed and the real value it should give. For a refused text the expected number is
    // not used; the value must then stay where it was.
    struct Case
    {
        const char* id;
        const char* text;
        bool accepted;
        float expectedReal; // when accepted
    };
    // Blanks around the text are ignored, and a number beyond the range is clamped rather than
    // refused, so 99 becomes 24. A text for a numeric parameter needs a number in it, which is why
    // "kHz" alone fails while "2.5 kHz" gives 2500.
    const Case cases[] = {
        { "gain", "12", true, 12.0f },  { "gain", "  -6.5  ", true, -6.5f },
        { "gain", "99", true, 24.0f }, // clamped to the range
        { "gain", "abc", false, 0.0f }, { "gain", "", false, 0.0f },
        { "gain", "   ", false, 0.0f }, { "freq", "2.5 kHz", true, 2500.0f },
        { "freq", "kHz", false, 0.0f }, { "shape", "Square", true, 2.0f }, // a choice takes any text its parser knows
        { "sync", "On", true, 1.0f },   { "shape", " ", false, 0.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " '" + c.text + "'");
        KnobRig rig (c.id);
        // No start value is set here, so this is the parameter's default. It is read before the
        // text is applied, as a refusal must leave exactly this value.
        const auto before = rig.real();
        EXPECT_EQ (rig.knob.applyTypedText (c.text), c.accepted);
        EXPECT_NEAR (rig.real(), c.accepted ? c.expectedReal : before, 1.0e-3f);
        EXPECT_EQ (rig.gestures.begins, c.accepted ? 1 : 0);
        EXPECT_EQ (rig.gestures.ends, rig.gestures.begins);
    }
}

// With Sync on, Rate is a choice of note values: JUCE's choice parser gives the first choice (1/64)
// for a text it does not know, so a typo, a pasted "0.60 Hz" or a fraction that is no choice would
// set the fastest sweep. Typing, pasting and accessibility, on the knob and on the choice controls,
// take one rule: the text must name a choice, whatever its letter case and blanks.
TEST (KnobText, AChoiceTakesOnlyATextThatNamesOneOfItsChoices)
{
    // The default index is looked up by name, so the test does not depend on where 1/4 stands in
    // the list.
    juce::AudioParameterChoice note (juce::ParameterID { "note", 1 }, "Note", notes::names(),
                                     notes::names().indexOf ("1/4"));
    // Three controls share one parameter, which is how the same texts can be checked against each
    // of them. They are given no undo manager.
    Knob knob (note, nullptr, "Rate");
    ChoiceBox box (note, nullptr, "Rate");
    SegmentedChoice segments (note, nullptr);

    struct Case
    {
        const char* text;
        const char* choice; // nullptr: refused, the value stays at 1/4
    };
    const Case cases[] = {
        { "1/4d", "1/4D" }, { "1/4 D", "1/4D" },    { " 1/8T ", "1/8T" },   { "2/1", "2/1" },     { "1/3", nullptr },
        { "4", nullptr },   { "quarter", nullptr }, { "0.60 Hz", nullptr }, { "1/4DD", nullptr },
    };
    using Road = std::function<bool (const juce::String&)>; // false: the road reports a refusal
    // Builds a road for whichever control it is given; the returned function keeps a pointer to
    // the control, which outlives the list of roads. setValueAsString reports nothing back, so the
    // road answers true whether or not the text was taken.
    const auto byAccessibility = [] (auto& c)
    {
        return [component = &c] (const juce::String& text)
        {
            component->createAccessibilityHandler()->getValueInterface()->setValueAsString (text);
            return true;
        };
    };
    const std::pair<const char*, Road> roads[] = {
        { "typed", [&knob] (const juce::String& text) { return knob.applyTypedText (text); } },
        { "knob accessibility", byAccessibility (knob) },
        { "choice box accessibility", byAccessibility (box) },
        { "segments accessibility", byAccessibility (segments) },
    };
    for (const auto& [road, apply] : roads)
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (road) + " '" + c.text + "'");
            // The note goes back to 1/4 before each text. Without this, a refused text would be
            // compared with whatever the previous case had left.
            note.setValueNotifyingHost (note.convertTo0to1 (static_cast<float> (notes::names().indexOf ("1/4"))));
            const auto answered = apply (c.text);
            // Just the typed road reports a refusal, so its answer is checked here. For the
            // accessibility roads the resulting choice below is the evidence.
            if (juce::String (road) == "typed")
            {
                EXPECT_EQ (answered, c.choice != nullptr);
            }
            EXPECT_EQ (note.getCurrentChoiceName(), c.choice != nullptr ? c.choice : "1/4");
        }
}

TEST (KnobText, InfinityReachesTheParser)
{
    juce::String parsed;
    // The parser stores what it was given and answers 100 for everything, so a case can tell both
    // that the text arrived and in what form. The string it writes to is declared first and so
    // outlives the parameter.
    juce::AudioParameterFloat ratio (juce::ParameterID { "ratio", 1 }, "Ratio",
                                     juce::NormalisableRange<float> (1.0f, 100.0f), 2.0f,
                                     juce::AudioParameterFloatAttributes().withValueFromStringFunction (
                                         [&parsed] (const juce::String& text)
                                         {
                                             parsed = text;
                                             return 100.0f;
                                         }));
    Knob knob (ratio, nullptr, "Ratio");
    // These texts hold no digit apart from the ratio form, so a rule that asks for one would turn
    // them away before the parser saw them.
    for (const char* text : { "inf", "-INF", " Inf : 1 ", "\xe2\x88\x9e" })
    {
        // The text is read as UTF-8 explicitly, because juce::String expects plain ASCII from an
        // ordinary character pointer.
        const auto typed = juce::String (juce::CharPointer_UTF8 (text));
        SCOPED_TRACE (typed);
        // Starting from the bottom of the range, 1, makes the later 100 proof that the text was
        // applied.
        ratio.setValueNotifyingHost (0.0f);
        parsed.clear();
        EXPECT_TRUE (knob.applyTypedText (typed));
        // The parser gets the text without its outer blanks but otherwise as typed: inner blanks
        // and letter case are left for it to judge.
        EXPECT_EQ (parsed, typed.trim());
        EXPECT_FLOAT_EQ (ratio.get(), 100.0f);
    }
    EXPECT_FALSE (knob.applyTypedText ("in f")) << "no digit, no inf, no infinity sign";
}

TEST (KnobText, DisabledKnobTakesNoText)
{
    KnobRig rig ("gain");
    // The parameter keeps its default of 0, although "12" would be accepted by an enabled knob.
    rig.knob.setEnabled (false);
    EXPECT_FALSE (rig.knob.applyTypedText ("12"));
    EXPECT_FLOAT_EQ (rig.real(), 0.0f);
}

TEST (KnobText, EntryOpensOverTheValueWithTheTextSelected)
{
    test::ScopedSkin skin (Skin::dark);
    KnobRig rig ("gain", Knob::Style::unipolar, 120, 110);
    rig.knob.resized();
    // The value is set before the editor opens, since the editor takes its text from the knob at
    // that moment.
    rig.setNormalised (rig.parameter.convertTo0to1 (6.0f));

    rig.knob.showTextEntry();
    auto* editor = rig.knob.getTextEntry();
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getText(), rig.knob.valueText());
    // With the whole text selected, the first key typed replaces the old value.
    EXPECT_EQ (editor->getHighlightedRegion(), juce::Range<int> (0, editor->getTotalNumChars()));
    EXPECT_EQ (editor->getTitle(), rig.knob.getTitle());
    const auto area = rig.knob.getValueArea();
    // The field is 84 by 20 whatever the size of the value row, and is centred on it. The row is
    // 17 high in the dark skin, so (17 - 20) / 2 truncates to -1 and the field starts one pixel
    // above the row.
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (area.getX() + (area.getWidth() - 84) / 2,
                                                          area.getY() + (area.getHeight() - 20) / 2, 84, 20));
    EXPECT_EQ (editor->getParentComponent(), &rig.knob);

    rig.knob.showTextEntry();
    EXPECT_EQ (rig.knob.getTextEntry(), editor) << "one editor at a time";
    rig.knob.closeTextEntry();
    EXPECT_EQ (rig.knob.getTextEntry(), nullptr);
}

// A child is cut at its parent's edges: the value field must lie inside the knob for its outline to
// show whole. The onyx sizes are the plates' knobs (90 x 120) and the output strip's (60 x 86), where
// the glass ends at the knob's bottom edge and is a pixel shorter than the field.
TEST (KnobText, TheValueFieldLiesInsideTheKnobWithItsWholeOutline)
{
    // A knob size as used in one skin. The sizes matter because the field can be larger than the
    // value area it covers.
    struct Case
    {
        const char* what;
        Skin skin;
        int width, height;
        bool readoutOnly;
    };
    const Case cases[] = {
        { "onyx plate knob", Skin::onyx, 90, 120, false },
        { "onyx output knob", Skin::onyx, 60, 86, false },
        { "onyx gallery knob", Skin::onyx, 72, 100, false },
        { "onyx readout", Skin::onyx, 64, 22, true },
        { "light", Skin::light, 86, 110, false },
        { "dark", Skin::dark, 80, 110, false },
    };
    for (const auto& c : cases)
    {
        test::ScopedSkin skin (c.skin);
        KnobRig rig ("gain", Knob::Style::unipolar, c.width, c.height);
        rig.knob.readoutOnly = c.readoutOnly;
        // The rig laid the knob out in its constructor, before readoutOnly was set, so the layout
        // is run again before the editor takes its place.
        rig.knob.resized();
        rig.knob.showTextEntry();
        auto* field = rig.knob.getTextEntry();
        ASSERT_NE (field, nullptr);
        const auto bounds = field->getBounds();
        EXPECT_TRUE (rig.knob.getLocalBounds().contains (bounds)) << c.what << ": " << bounds.toString();
        const auto valueCentre = rig.knob.getValueArea().getCentreY();
        // One pixel of difference is allowed because the field has an even height and the value
        // area may have an odd one, so their whole-number centres can differ. Moving the field
        // inside the knob may not shift it further than that.
        EXPECT_LE (std::abs (bounds.getCentreY() - valueCentre), 1) << c.what << ": over the value";

        for (const auto scale : { 1.0f, 2.0f })
        {
            SCOPED_TRACE (juce::String (c.what) + " at " + juce::String (scale) + "x");
            const auto knobImage = rig.knob.createComponentSnapshot (rig.knob.getLocalBounds(), true, scale);
            const auto fieldImage = field->createComponentSnapshot (field->getLocalBounds(), true, scale);
            const auto w = fieldImage.getWidth(), h = fieldImage.getHeight();
            // The middle of each side of the outline, as the field paints it alone and within the knob.
            const juce::Point<int> sides[] = { { w / 2, 0 }, { w / 2, h - 1 }, { 0, h / 2 }, { w - 1, h / 2 } };
            // Bounds are in logical pixels and the snapshots in physical ones, so the field's
            // corner is scaled: a field at y = 90 starts at row 180 when the scale is 2.
            const auto origin = (bounds.getPosition().toFloat() * scale).roundToInt();
            for (const auto side : sides)
            {
                const auto alone = fieldImage.getPixelAt (side.x, side.y);
                const auto within = knobImage.getPixelAt (origin.x + side.x, origin.y + side.y);
                // The comparison needs opaque pixels. If the outline let the background through,
                // its colour within the knob would rightly differ from its colour in the field's
                // own snapshot.
                ASSERT_EQ (alone.getAlpha(), 255) << "the outline lies over the field's own fill";
                // The differences of the four channels are added up, and a total of 6 out of 255
                // per channel is let through as rounding. An outline cut off at the knob's edge
                // would differ by much more, or lie outside the image.
                EXPECT_LE (
                    std::abs (alone.getRed() - within.getRed()) + std::abs (alone.getGreen() - within.getGreen()) +
                        std::abs (alone.getBlue() - within.getBlue()) + std::abs (alone.getAlpha() - within.getAlpha()),
                    6)
                    << "side at " << side.toString().toStdString() << ": " << alone.toString() << " vs "
                    << within.toString();
            }
        }
        rig.knob.closeTextEntry();
    }
}

TEST (KnobText, ReturnAppliesAndClosesEscapeOnlyCloses)
{
    KnobRig rig ("gain");
    // The editor's callbacks are called directly in place of real key presses. An editor deleted
    // inside its own callback would take the running function with it, so the value is applied at
    // once and the close waits for the message loop.
    rig.knob.showTextEntry();
    rig.knob.getTextEntry()->setText ("7.5");
    rig.knob.getTextEntry()->onReturnKey();
    EXPECT_NEAR (rig.real(), 7.5f, 1.0e-4f);
    EXPECT_EQ (rig.undoSteps(), 1);
    EXPECT_NE (rig.knob.getTextEntry(), nullptr) << "the close is asynchronous";
    // Runs the message loop for a while so that the posted close is carried out.
    test::pumpMessages (50);
    EXPECT_EQ (rig.knob.getTextEntry(), nullptr);

    rig.knob.showTextEntry();
    rig.knob.getTextEntry()->setText ("-3");
    rig.knob.getTextEntry()->onEscapeKey();
    test::pumpMessages (50);
    EXPECT_EQ (rig.knob.getTextEntry(), nullptr);
    // The -3 was in the editor when Escape came and is dropped; the parameter keeps the 7.5 from
    // before.
    EXPECT_NEAR (rig.real(), 7.5f, 1.0e-4f);

    rig.knob.showTextEntry();
    rig.knob.getTextEntry()->setText ("no number");
    rig.knob.getTextEntry()->onReturnKey();
    test::pumpMessages (50);
    EXPECT_EQ (rig.knob.getTextEntry(), nullptr) << "a rejected text closes the editor all the same";
    EXPECT_NEAR (rig.real(), 7.5f, 1.0e-4f);
}

TEST (KnobText, LateCloseLeavesANewerEditorOpen)
{
    KnobRig rig ("gain");
    rig.knob.showTextEntry();
    rig.knob.getTextEntry()->onEscapeKey(); // posts a close ...
    rig.knob.closeTextEntry();              // ... but the editor goes at once (as on disabling)
    rig.knob.showTextEntry();
    // The posted close must know which editor it was meant for. If it closed whichever one is open
    // when it arrives, the user would lose a field opened a moment ago.
    auto* newer = rig.knob.getTextEntry();
    test::pumpMessages (50);
    EXPECT_EQ (rig.knob.getTextEntry(), newer) << "the old close was meant for the old editor";
    rig.knob.closeTextEntry();
}

TEST (KnobText, LateCloseAfterTheKnobIsGoneDoesNothing)
{
    auto rig = std::make_unique<KnobRig> ("gain");
    rig->knob.showTextEntry();
    rig->knob.getTextEntry()->onEscapeKey();
    // The knob and its editor are destroyed while the close still waits in the message queue.
    rig.reset();
    test::pumpMessages (50); // must not touch the deleted knob
    // There is no value to compare: the test passes when the message arrives without a crash, and
    // a memory checker makes a stray access visible.
    SUCCEED();
}

TEST (KnobText, DisablingClosesTheEditor)
{
    KnobRig rig ("gain");
    rig.knob.showTextEntry();
    // The editor has to be gone as soon as this returns, with no messages run in between, unlike
    // the close after Return or Escape.
    rig.knob.setEnabled (false);
    EXPECT_EQ (rig.knob.getTextEntry(), nullptr);
    rig.knob.showTextEntry();
    EXPECT_EQ (rig.knob.getTextEntry(), nullptr) << "a disabled knob opens no editor";
}

TEST (KnobText, DoubleClickOpensEntryUnlessModifiersSayOtherwise)
{
    struct Case
    {
        const char* what;
        int modifiers;
        bool opens;
    };
    // Alt and Ctrl are refused because clicks with modifiers of that kind ask for a reset. Shift
    // stands for fine movement and does not get in the way of typing.
    const Case cases[] = { { "plain", Mods::leftButtonModifier, true },
                           { "with Shift", Mods::leftButtonModifier | Mods::shiftModifier, true },
                           { "with Alt", Mods::leftButtonModifier | Mods::altModifier, false },
                           { "with Ctrl", Mods::leftButtonModifier | Mods::ctrlModifier, false },
                           { "right button", Mods::rightButtonModifier, false } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        KnobRig rig ("gain");
        const juce::Point<float> at (43.0f, 40.0f);
        rig.knob.mouseDoubleClick (test::mouseEvent (rig.knob, at, at, Mods (c.modifiers), 2));
        EXPECT_EQ (rig.knob.getTextEntry() != nullptr, c.opens);
        // Called in the cases without an editor too, where there is nothing to close.
        rig.knob.closeTextEntry();
    }
}

TEST (KnobText, ValueAndUnitSplit)
{
    struct Case
    {
        const char* text;
        const char* value;
        const char* unit;
    };
    // In these cases the split falls at the last blank, and the last word is taken as a unit
    // unless it is a number: "1/4 dotted note" gives "1/4 dotted" and "note", while "4 : 1" and
    // "12 ms 3" stay whole. Outer blanks go first, so " ms" is a single word and thus a value, and
    // "50%" has no blank to split at.
    const Case cases[] = {
        { "12 ms", "12", "ms" },
        { "-3 dB", "-3", "dB" },
        { "1/4 note", "1/4", "note" },
        { "+1.5 dB", "+1.5", "dB" },
        { "2.50 kHz", "2.50", "kHz" },
        { "  40 %  ", "40", "%" },
        { "50%", "50%", "" },
        { "4 : 1", "4 : 1", "" },
        { "Off", "Off", "" },
        { " ms", "ms", "" },
        { "", "", "" },
        { "1/4 dotted note", "1/4 dotted", "note" },
        { "12 ms 3", "12 ms 3", "" },
    };
    for (const auto& c : cases)
    {
        const auto split = Knob::splitValueAndUnit (c.text);
        EXPECT_EQ (split.value, juce::String (c.value)) << "'" << c.text << "'";
        EXPECT_EQ (split.unit, juce::String (c.unit)) << "'" << c.text << "'";
    }
}

//==================================================================================================
// One gesture per action, and `constrain` on every road

struct Road
{
    // A name for the failure message and the action, which gets the whole rig and leaves it to the
    // caller to set the start value.
    const char* what;
    std::function<void (KnobRig&)> act;
};

// The roads are chosen for a start at 0.25 and lead above 0.3 when nothing holds them back: the
// drag gives 0.25 + 77 / 220 = 0.6, the wheel 0.25 + 3 * 0.04 = 0.37, Page Up 0.35, the resets
// 0.5, and the typed 20 gives 44 / 48, about 0.92. ConstrainAppliesOnEveryRoad relies on this,
// since a road ending below its ceiling would pass without being constrained.
std::vector<Road> userRoads()
{
    return {
        { "drag",
          [] (KnobRig& rig)
          {
              Pointer pointer (rig.knob);
              pointer.press();
              pointer.dragBy (0, -3);
              pointer.dragBy (0, -40);
              pointer.dragBy (0, -80);
              pointer.release();
          } },
        { "wheel", [] (KnobRig& rig) { turnWheel (rig.knob, notches (3.0f * 0.234375f)); } },
        { "key", [] (KnobRig& rig) { rig.knob.keyPressed (juce::KeyPress (juce::KeyPress::pageUpKey)); } },
        { "reset", [] (KnobRig& rig) { rig.knob.keyPressed (juce::KeyPress (juce::KeyPress::deleteKey)); } },
        { "menu reset", [] (KnobRig& rig) { rig.knob.menuItemChosen (1); } },
        { "typed text", [] (KnobRig& rig) { rig.knob.applyTypedText ("20"); } },
        { "accessibility value",
          [] (KnobRig& rig) { rig.knob.createAccessibilityHandler()->getValueInterface()->setValue (0.95); } },
        { "accessibility text",
          [] (KnobRig& rig) { rig.knob.createAccessibilityHandler()->getValueInterface()->setValueAsString ("18"); } },
    };
}

TEST (KnobGestures, EveryActionIsOneGestureAndOneUndoStep)
{
    for (const auto& road : userRoads())
    {
        SCOPED_TRACE (road.what);
        KnobRig rig ("gain");
        // Clears the undo history as well, so the undo below takes back the road's own action and
        // must land on 0.25 again.
        rig.setNormalised (0.25f);
        road.act (rig);
        EXPECT_NE (rig.parameter.getValue(), 0.25f);
        EXPECT_EQ (rig.gestures.begins, 1);
        EXPECT_EQ (rig.gestures.ends, 1);
        EXPECT_EQ (rig.undoSteps(), 1);
        // The undo is asserted because the comparison after it would mean nothing if there had
        // been no step to undo.
        ASSERT_TRUE (rig.product.undoManager.undo());
        EXPECT_NEAR (rig.parameter.getValue(), 0.25f, tolerance);
    }
}

TEST (KnobGestures, ConstrainAppliesOnEveryRoad)
{
    // A normalised value between the start of 0.25 and the point each road would otherwise reach.
    constexpr float ceiling = 0.3f;
    for (const auto& road : userRoads())
    {
        SCOPED_TRACE (road.what);
        KnobRig rig ("gain");
        rig.setNormalised (0.25f);
        int calls = 0;
        float firstCurrent = -1.0f;
        rig.knob.constrain = [&] (float proposed, float current)
        {
            // Only the first call is recorded. A drag calls this for several events, and by the
            // later ones the parameter has already moved away from 0.25.
            if (calls++ == 0)
                firstCurrent = current;
            return std::min (proposed, ceiling);
        };
        road.act (rig);
        EXPECT_GT (calls, 0);
        EXPECT_FLOAT_EQ (firstCurrent, 0.25f) << "current is the parameter's own value";
        EXPECT_LE (rig.parameter.getValue(), ceiling + tolerance);
    }
}

TEST (KnobGestures, ConstrainResultIsClamped)
{
    KnobRig rig ("gain");
    // The function's answer is not trusted to lie within 0 to 1: 7 has to arrive as 1, and -1
    // further down as 0.
    rig.knob.constrain = [] (float, float) { return 7.0f; };
    rig.knob.keyPressed (juce::KeyPress (juce::KeyPress::upKey));
    EXPECT_FLOAT_EQ (rig.parameter.getValue(), 1.0f);
    rig.knob.constrain = [] (float, float) { return -1.0f; };
    rig.knob.keyPressed (juce::KeyPress (juce::KeyPress::upKey));
    EXPECT_FLOAT_EQ (rig.parameter.getValue(), 0.0f);
}

TEST (KnobGestures, OnValueChangeFollowsEveryValueTheKnobSends)
{
    KnobRig rig ("gain");
    int calls = 0;
    rig.knob.onValueChange = [&] { ++calls; };
    rig.knob.keyPressed (juce::KeyPress (juce::KeyPress::upKey));
    EXPECT_EQ (calls, 1);
    // The callback reports what the knob itself sends. Calling it for host changes as well would
    // let automation set off whatever is attached to it.
    rig.parameter.setValueNotifyingHost (0.1f); // the host's change is not the knob's
    EXPECT_EQ (calls, 1);
    Pointer pointer (rig.knob);
    pointer.press();
    pointer.dragBy (0, -3);
    pointer.dragBy (0, -10);
    pointer.dragBy (0, -20);
    pointer.release();
    // One call comes from the key and three from the drag events. The event at -3 counts although
    // it leaves the value where it was; press and release add none.
    EXPECT_EQ (calls, 4) << "every drag event from the one that starts the drag";
}

//==================================================================================================
// Display, eases, accessibility, layout

TEST (KnobDisplay, TextOverrideReplacesTheValueTextWhenItSaysSomething)
{
    KnobRig rig ("release");
    const auto plain = rig.knob.valueText();
    EXPECT_TRUE (plain.endsWith (" ms")) << plain;
    juce::String override;
    // The function captures the string by reference, so the later assignment takes effect without
    // installing it again. While the string is empty, the normal value text shows.
    rig.knob.textOverride = [&] { return override; };
    EXPECT_EQ (rig.knob.displayText(), plain);
    override = "Auto";
    EXPECT_EQ (rig.knob.displayText(), "Auto");
    // Screen readers must hear what the knob shows, so the accessible text follows the override
    // and not the bare number.
    EXPECT_EQ (rig.knob.createAccessibilityHandler()->getValueInterface()->getCurrentValueAsString(), "Auto");
}

TEST (KnobDisplay, HostChangesEaseAndHoverFollowsTheMouse)
{
    KnobRig rig ("gain");
    rig.settle();
    // A change from outside sets the target and leaves the drawn value at 0.5 until frames arrive.
    // After one frame it must lie strictly between the two, which rules out both a jump and a
    // standstill.
    rig.parameter.setValueNotifyingHost (1.0f);
    EXPECT_FLOAT_EQ (rig.knob.getValueEase().target, 1.0f);
    EXPECT_FLOAT_EQ (rig.knob.getValueEase().current, 0.5f);
    rig.knob.onFrame (rig.frameTime += 0.016);
    const auto afterOneFrame = rig.knob.getValueEase().current;
    EXPECT_GT (afterOneFrame, 0.5f);
    EXPECT_LT (afterOneFrame, 1.0f);
    rig.settle();
    EXPECT_FLOAT_EQ (rig.knob.getValueEase().current, 1.0f);

    const juce::Point<float> at (40.0f, 40.0f);
    rig.knob.mouseEnter (test::mouseEvent (rig.knob, at, at, {}));
    EXPECT_FLOAT_EQ (rig.knob.getHoverEase().target, 1.0f);
    rig.knob.mouseExit (test::mouseEvent (rig.knob, at, at, {}));
    EXPECT_FLOAT_EQ (rig.knob.getHoverEase().target, 0.0f);
    rig.knob.setEnabled (false);
    rig.knob.mouseEnter (test::mouseEvent (rig.knob, at, at, {}));
    EXPECT_FLOAT_EQ (rig.knob.getHoverEase().target, 0.0f) << "a disabled knob does not light up";
}

TEST (KnobDisplay, NewKnobDoesNotAnimateIn)
{
    KnobRig rig ("gain");
    // Creating a knob puts the drawn value straight onto the parameter's, here 0.5, so opening a
    // window does not send the pointers sweeping up from zero.
    EXPECT_FLOAT_EQ (rig.knob.getValueEase().current, 0.5f);
    EXPECT_FALSE (rig.knob.getValueEase().moving());
}

TEST (KnobDisplay, AccessibilityValue)
{
    KnobRig rig ("gain");
    // The handler is declared after the rig and so is destroyed before the knob it refers to.
    const auto handler = rig.knob.createAccessibilityHandler();
    ASSERT_NE (handler, nullptr);
    EXPECT_EQ (handler->getRole(), juce::AccessibilityRole::slider);
    auto* value = handler->getValueInterface();
    ASSERT_NE (value, nullptr);
    EXPECT_FALSE (value->isReadOnly());
    // Assistive tools get the normalised value with a range of 0 to 1 and steps of 0.01; the real
    // value with its unit reaches them as text.
    EXPECT_DOUBLE_EQ (value->getCurrentValue(), 0.5);
    EXPECT_EQ (value->getCurrentValueAsString(), rig.knob.valueText());
    const auto range = value->getRange();
    EXPECT_DOUBLE_EQ (range.getMinimumValue(), 0.0);
    EXPECT_DOUBLE_EQ (range.getMaximumValue(), 1.0);
    EXPECT_DOUBLE_EQ (range.getInterval(), 0.01);
    EXPECT_TRUE (handler->getActions().contains (juce::AccessibilityActionType::showMenu));
}

TEST (KnobDisplay, AccessibilityTextWithoutANumberLeavesTheValue)
{
    KnobRig rig ("gain");
    rig.setNormalised (0.8f);
    // "louder" holds no number, so it is refused as typed text would be: the value stays and the
    // host sees no gesture.
    rig.knob.createAccessibilityHandler()->getValueInterface()->setValueAsString ("louder");
    EXPECT_FLOAT_EQ (rig.parameter.getValue(), 0.8f);
    EXPECT_EQ (rig.gestures.begins, 0);
}

TEST (KnobLayout, AreasPerSkin)
{
    // A skin, an emphasis and a size, with the three areas the knob should work out from them. The
    // dial is in floating point, since centring it can give half pixels.
    struct Case
    {
        const char* what;
        Skin skin;
        Knob::Emphasis emphasis;
        bool readoutOnly;
        int width, height;
        juce::Rectangle<float> dial;
        juce::Rectangle<int> label, value;
    };
    using RF = juce::Rectangle<float>;
    using RI = juce::Rectangle<int>;
    // In light at 86 by 110 the dial of 70 starts at (86 - 70) / 2 = 8, the label 4 below it at 74
    // and the value 17 further down at 91. Dark takes the smaller of width - 6 and height - 36, so
    // 120 by 90 gives 54. In onyx, 100 by 140 leaves 101 between the label and the gap above the
    // value; the dial stops at 64 and is centred at 16 + 18.5 = 34.5. A knob too short for its
    // text gets a dial of size 0, not a negative one.
    const Case cases[] = {
        { "light normal", Skin::light, Knob::Emphasis::normal, false, 86, 110, RF (8, 0, 70, 70), RI (0, 74, 86, 17),
          RI (0, 91, 86, 17) },
        { "light large, centred", Skin::light, Knob::Emphasis::large, false, 116, 160, RF (8, 10, 100, 100),
          RI (0, 114, 116, 17), RI (0, 131, 116, 17) },
        { "light small in a narrow box", Skin::light, Knob::Emphasis::small, false, 40, 92, RF (0, 6, 40, 40),
          RI (0, 50, 40, 17), RI (0, 67, 40, 17) },
        { "light, too short for text", Skin::light, Knob::Emphasis::normal, false, 60, 20, RF (30, 0, 0, 0),
          RI (0, 4, 60, 17), RI (0, 21, 60, 17) },
        { "dark", Skin::dark, Knob::Emphasis::normal, false, 80, 110, RF (3, 0, 74, 74), RI (0, 74, 80, 17),
          RI (0, 91, 80, 17) },
        { "dark, wide", Skin::dark, Knob::Emphasis::large, false, 120, 90, RF (33, 0, 54, 54), RI (0, 54, 120, 17),
          RI (0, 71, 120, 17) },
        { "dark, short", Skin::dark, Knob::Emphasis::normal, false, 50, 12, RF (25, 0, 0, 0), RI (0, 0, 50, 12),
          RI (0, 12, 50, 17) },
        { "onyx", Skin::onyx, Knob::Emphasis::normal, false, 72, 100, RF (5.5f, 16, 61, 61), RI (0, 0, 72, 16),
          RI (7, 81, 58, 19) },
        { "onyx, dial limited to 64", Skin::onyx, Knob::Emphasis::normal, false, 100, 140, RF (18, 34.5f, 64, 64),
          RI (0, 0, 100, 16), RI (21, 121, 58, 19) },
        { "onyx, shorter than the glass", Skin::onyx, Knob::Emphasis::normal, false, 60, 30, RF (30, 16, 0, 0),
          RI (0, 0, 60, 16), RI (2, 14, 56, 19) },
        { "onyx readout", Skin::onyx, Knob::Emphasis::normal, true, 64, 22, RF(), RI(), RI (0, 0, 64, 22) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        test::ScopedSkin skin (c.skin);
        KnobRig rig ("gain");
        rig.knob.readoutOnly = c.readoutOnly;
        rig.knob.setEmphasis (c.emphasis);
        // The size comes last so that the layout sees the flag and the emphasis. JUCE skips
        // resized when the size is unchanged, which happens in the first case, where the rig's own
        // layout at 86 by 110 already applies.
        rig.knob.setSize (c.width, c.height);
        EXPECT_EQ (rig.knob.getDialArea(), c.dial);
        EXPECT_EQ (rig.knob.getLabelArea(), c.label);
        EXPECT_EQ (rig.knob.getValueArea(), c.value);
    }
}

TEST (KnobLayout, IdealSizes)
{
    const auto large = Knob::idealSize (Knob::Emphasis::large);
    const auto normal = Knob::idealSize (Knob::Emphasis::normal);
    const auto small = Knob::idealSize (Knob::Emphasis::small);
    // Width and height are compared as a pair, so a failure shows both. Large and normal match the
    // light layout: a dial of 100 or 70 plus 40 for the gap and the two text rows.
    EXPECT_EQ (std::make_pair (large.width, large.height), std::make_pair (116, 140));
    EXPECT_EQ (std::make_pair (normal.width, normal.height), std::make_pair (86, 110));
    EXPECT_EQ (std::make_pair (small.width, small.height), std::make_pair (84, 92));
}

TEST (KnobFocus, TakesFocusOnlyByTraversal)
{
    KnobRig rig ("gain");
    // The knob can be reached with the keyboard, but a click on it leaves the focus where it was,
    // for instance in a text field or with the host.
    EXPECT_TRUE (rig.knob.getWantsKeyboardFocus());
    EXPECT_FALSE (rig.knob.getMouseClickGrabsKeyboardFocus());
    EXPECT_EQ (rig.knob.getTitle(), "Gain");
}

//==================================================================================================
// The auto-release link

TEST (AutoReleaseLink, SwitchFollowsTheKnobInTheSameUndoStep)
{
    KnobRig rig ("release");
    // A cast to a reference throws if the parameter is not a switch, so a wrong product setup ends
    // the test here.
    auto& automatic = dynamic_cast<juce::AudioParameterBool&> (rig.product.param ("autoRelease"));
    // The link uses the knob's onValueChange and textOverride, the two functions the next test
    // finds empty again once the link has gone.
    AutoReleaseLink link (rig.knob, rig.parameter, automatic, &rig.product.undoManager);
    rig.setNormalised (0.5f);

    // Home takes the release to the bottom of its range, and the link answers by turning the
    // switch on. Both changes must end up in one undo step, or undoing would leave a release and a
    // switch that do not belong together.
    rig.knob.keyPressed (juce::KeyPress (juce::KeyPress::homeKey));
    EXPECT_TRUE (automatic.get());
    EXPECT_EQ (rig.knob.displayText(), "Auto");
    EXPECT_EQ (rig.undoSteps(), 1);

    // Leaving the bottom turns the switch off again, and the knob goes back to showing its own
    // value text.
    rig.knob.keyPressed (juce::KeyPress (juce::KeyPress::upKey));
    EXPECT_FALSE (automatic.get());
    EXPECT_EQ (rig.knob.displayText(), rig.knob.valueText());
    EXPECT_EQ (rig.undoSteps(), 2);

    ASSERT_TRUE (rig.product.undoManager.undo());
    EXPECT_TRUE (automatic.get()) << "one undo step takes back the release and the switch";
    // The undo returns to the state after Home: the release at 0 and the switch on.
    EXPECT_FLOAT_EQ (rig.parameter.getValue(), 0.0f);
}

TEST (AutoReleaseLink, LeavesTheKnobCleanWhenItGoes)
{
    KnobRig rig ("release");
    auto& automatic = dynamic_cast<juce::AudioParameterBool&> (rig.product.param ("autoRelease"));
    {
        // The inner scope ends the link's life while the knob goes on. Functions left behind would
        // refer to a link that no longer exists.
        AutoReleaseLink link (rig.knob, rig.parameter, automatic, &rig.product.undoManager);
        EXPECT_TRUE (rig.knob.onValueChange != nullptr);
    }
    EXPECT_TRUE (rig.knob.onValueChange == nullptr);
    EXPECT_TRUE (rig.knob.textOverride == nullptr);
    rig.knob.keyPressed (juce::KeyPress (juce::KeyPress::homeKey));
    // The same key turned the switch on while a link existed; with the link gone it moves the
    // release alone.
    EXPECT_FALSE (automatic.get());
}

} // namespace
} // namespace tovan
