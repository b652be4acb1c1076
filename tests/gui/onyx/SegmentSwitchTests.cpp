/*
 * Drives a segment switch by clicks, keys and accessibility actions, first alone and then bound to
 * a parameter by a SwitchAttachment. The labels decide how it behaves: one label is a toggle with
 * -1 for off and 0 for on, the pair OFF/ON is a toggle with 0 and 1, and other lists are radio
 * groups in which one segment is chosen. SwitchRig records each onChange with its index, while
 * BoundRig counts the calls and passes them on to the attachment. Events are handed straight to
 * the component's methods, so no window is needed.
 */
#include "gui/onyx/Attachments.h"
#include "gui/onyx/SegmentSwitch.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/onyx/ControlTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace tovan::onyx
{
namespace
{
using test::key;
using test::pressAt;
using Key = juce::KeyPress;

/** A switch of 100 x 24 that records every onChange. */
struct SwitchRig
{
    explicit SwitchRig (const juce::StringArray& labels)
        : segments (labels, false, "Test")
    {
        segments.setSize (100, 24);
        // The callback holds a pointer to this rig, so a rig must stay where it was built.
        segments.onChange = [this] (int i) { changes.push_back (i); };
    }

    // The height of 12 is the middle of the switch, so just x matters.
    void click (float x) { segments.mouseDown (pressAt (segments, { x, 12.0f })); }

    SegmentSwitch segments;
    std::vector<int> changes;
};

const juce::StringArray four { "1", "2", "3", "4" };
const juce::StringArray offOn { "OFF", "ON" };
const juce::StringArray one { "Sync" };

TEST (SegmentSwitch, StartsAtTheFirstSegmentOrOff)
{
    EXPECT_EQ (SwitchRig (four).segments.getIndex(), 0);
    EXPECT_EQ (SwitchRig (offOn).segments.getIndex(), 0);
    // With a single label, index 0 already means on, so off needs an index outside the list.
    EXPECT_EQ (SwitchRig (one).segments.getIndex(), -1);
    EXPECT_EQ (SwitchRig (one).segments.getTitle(), "Test");
}

TEST (SegmentSwitch, ClicksPickTheSegmentUnderThePointer)
{
    struct Case
    {
        juce::StringArray labels;
        int start;
        float x;
        int index;
        std::vector<int> changes;
    };
    // Four segments on 100 px are 25 px each: 24.9 is still segment 0, and 25.0 is segment 1.
    // Positions beyond the ends go to the nearest segment. OFF/ON flips wherever it is clicked,
    // even on the side that is already chosen. A click on the chosen segment of a radio group
    // changes nothing and reports nothing.
    const Case cases[] = {
        { four, 0, 50.0f, 2, { 2 } },
        { four, 0, 99.9f, 3, { 3 } },
        { four, 0, 24.9f, 0, {} },
        { four, 3, 25.0f, 1, { 1 } },
        { four, 2, -4.0f, 0, { 0 } },
        { four, 0, 140.0f, 3, { 3 } },
        { offOn, 0, 5.0f, 1, { 1 } },
        { offOn, 1, 5.0f, 0, { 0 } },
        { offOn, 1, 95.0f, 0, { 0 } },
        { one, -1, 50.0f, 0, { 0 } },
        { one, 0, 50.0f, -1, { -1 } },
        { { "A", "B" }, 0, 80.0f, 1, { 1 } }, // two labels other than OFF/ON are a radio group
        { { "A", "B" }, 1, 80.0f, 1, {} },
    };
    for (const auto& c : cases)
    {
        SwitchRig rig (c.labels);
        rig.segments.setIndex (c.start);
        rig.click (c.x);
        EXPECT_EQ (rig.segments.getIndex(), c.index) << c.labels.joinIntoString ("/") << " " << c.x;
        EXPECT_EQ (rig.changes, c.changes) << c.labels.joinIntoString ("/") << " " << c.x;
    }
}

TEST (SegmentSwitch, Keys)
{
    struct Case
    {
        juce::StringArray labels;
        int start, code;
        bool consumed;
        int index;
        std::vector<int> changes;
    };
    // The arrows stop at the ends, while Return steps on and wraps from 3 to 0. A single label has
    // no neighbours, so it leaves the arrows to others and answers Return by flipping. Keys that
    // are not consumed change no index and send nothing.
    const Case cases[] = {
        { four, 0, Key::leftKey, true, 0, { 0 } }, // sent although nothing changed
        { four, 3, Key::rightKey, true, 3, { 3 } },
        { four, 1, Key::rightKey, true, 2, { 2 } },
        { four, 2, Key::leftKey, true, 1, { 1 } },
        { four, 3, Key::returnKey, true, 0, { 0 } }, // wraps
        { four, 1, Key::returnKey, true, 2, { 2 } },
        { four, 1, Key::upKey, false, 1, {} },
        { four, 1, 'x', false, 1, {} },
        { offOn, 1, Key::returnKey, true, 0, { 0 } },
        { one, -1, Key::returnKey, true, 0, { 0 } },
        { one, 0, Key::returnKey, true, -1, { -1 } },
        { one, 0, Key::leftKey, false, 0, {} },
        { one, 0, Key::rightKey, false, 0, {} },
    };
    for (const auto& c : cases)
    {
        SwitchRig rig (c.labels);
        // Setting the start this way does not reach onChange, so the recorded changes come from
        // the key alone.
        rig.segments.setIndex (c.start);
        EXPECT_EQ (rig.segments.keyPressed (key (c.code)), c.consumed)
            << c.labels[0] << " " << c.start << " " << c.code;
        EXPECT_EQ (rig.segments.getIndex(), c.index) << c.labels[0] << " " << c.start << " " << c.code;
        EXPECT_EQ (rig.changes, c.changes) << c.labels[0] << " " << c.start << " " << c.code;
    }
}

TEST (SegmentSwitch, DisabledSwitchConsumesItsKeysAndDoesNothing)
{
    for (const auto& labels : { four, offOn, one })
    {
        SwitchRig rig (labels);
        rig.segments.setEnabled (false);
        // The three kinds of switch start at different indices, so the start is remembered and not
        // assumed.
        const auto start = rig.segments.getIndex();
        rig.click (90.0f);
        // Even a call from code has no effect while the switch is disabled, just like the click,
        // the keys and the press.
        rig.segments.set (1);
        for (const auto code : { Key::returnKey, Key::leftKey, Key::rightKey })
            rig.segments.keyPressed (key (code));
        rig.segments.createAccessibilityHandler()->getActions().invoke (juce::AccessibilityActionType::press);
        EXPECT_EQ (rig.segments.getIndex(), start) << labels[0];
        EXPECT_TRUE (rig.changes.empty()) << labels[0];
        // Return is still reported as consumed, so that it does not travel on to a parent and set
        // off something else there.
        EXPECT_TRUE (rig.segments.keyPressed (key (Key::returnKey)));
    }
}

TEST (SegmentSwitch, SetIndexNeverCallsOnChangeWhileSetDoes)
{
    SwitchRig rig (four);
    rig.segments.setIndex (2);
    // Indices beyond the last segment stop at 3, and negative ones at 0, as a radio group has no
    // off state.
    rig.segments.setIndex (9);
    EXPECT_EQ (rig.segments.getIndex(), 3) << "clamped";
    rig.segments.setIndex (-5);
    EXPECT_EQ (rig.segments.getIndex(), 0);
    EXPECT_TRUE (rig.changes.empty());

    rig.segments.set (0); // unchanged: nothing
    // Of the two calls to set, only the one that moves the index is reported.
    rig.segments.set (2);
    EXPECT_EQ (rig.changes, std::vector<int> ({ 2 }));

    // A single label is limited to the range -1 to 0, so a negative index means off here.
    SwitchRig single (one);
    single.segments.setIndex (3);
    EXPECT_EQ (single.segments.getIndex(), 0);
    single.segments.setIndex (-3);
    EXPECT_EQ (single.segments.getIndex(), -1);
}

TEST (SegmentSwitch, AccessibilityByKind)
{
    SwitchRig single (one);
    auto handler = single.segments.createAccessibilityHandler();
    EXPECT_EQ (handler->getRole(), juce::AccessibilityRole::toggleButton);
    // The on or off state is told through the checkable state below, so a toggle offers no value
    // besides it.
    EXPECT_EQ (handler->getValueInterface(), nullptr);
    EXPECT_TRUE (handler->getCurrentState().isCheckable());
    EXPECT_FALSE (handler->getCurrentState().isChecked());
    handler->getActions().invoke (juce::AccessibilityActionType::press);
    // The handler was made before the press, so it has to read the switch's present state and not
    // one kept from its creation.
    EXPECT_TRUE (handler->getCurrentState().isChecked());
    EXPECT_EQ (single.changes, std::vector<int> ({ 0 }));

    SwitchRig pair (offOn);
    handler = pair.segments.createAccessibilityHandler();
    EXPECT_EQ (handler->getRole(), juce::AccessibilityRole::toggleButton);
    handler->getActions().invoke (juce::AccessibilityActionType::press);
    EXPECT_EQ (pair.segments.getIndex(), 1);
    EXPECT_TRUE (handler->getCurrentState().isChecked()) << "ON is the checked state";

    SwitchRig radio (four);
    handler = radio.segments.createAccessibilityHandler();
    EXPECT_EQ (handler->getRole(), juce::AccessibilityRole::comboBox);
    ASSERT_NE (handler->getValueInterface(), nullptr);
    EXPECT_EQ (handler->getValueInterface()->getCurrentValueAsString(), "1");
    // A press on a radio group steps to the next segment, as Return does, and the value read out
    // is the label and not the index.
    handler->getActions().invoke (juce::AccessibilityActionType::press);
    EXPECT_EQ (handler->getValueInterface()->getCurrentValueAsString(), "2");
    EXPECT_EQ (radio.changes, std::vector<int> ({ 1 }));
}

TEST (SegmentSwitch, WithoutLabelsThereIsNothingToSelect)
{
    SwitchRig rig (juce::StringArray {});
    EXPECT_EQ (rig.segments.getIndex(), -1);
    rig.click (50.0f);
    // Return is left to others here, unlike in a switch with labels, because there is nothing it
    // could select.
    EXPECT_FALSE (rig.segments.keyPressed (key (Key::returnKey)));
    rig.segments.set (0);
    rig.segments.setIndex (0);
    EXPECT_EQ (rig.segments.getIndex(), -1);
    EXPECT_TRUE (rig.changes.empty());
    const test::ScopedSkin skin (Skin::onyx);
    // Painting has to cope with having no segments too, where a width divided by their number
    // would be a division by zero.
    EXPECT_TRUE (rig.segments.createComponentSnapshot (rig.segments.getLocalBounds()).isValid());
}

//==================================================================================================
/** A switch bound to the "sync" switch parameter, with onChange wrapped to count its calls. */
struct BoundRig
{
    // The members are built in the order of their declaration, so the attachment finds a finished
    // switch and parameter. They go in reverse, so it is gone before either of these.
    explicit BoundRig (const juce::StringArray& labels)
        : parameters ("sync")
        , segments (labels, false, "Sync")
        , attachment (segments, parameters.parameter, &parameters.product.undoManager)
    {
        segments.setSize (100, 24);
        // The attachment has set onChange by now. Its function is kept and called from the
        // counting one, as replacing it outright would cut the switch off from the parameter.
        auto bound = segments.onChange;
        segments.onChange = [this, bound] (int i)
        {
            ++onChangeCalls;
            bound (i);
        };
    }

    test::ParameterRig parameters;
    SegmentSwitch segments;
    SwitchAttachment attachment;
    int onChangeCalls = 0;
};

TEST (SwitchAttachment, OneLabelSwitchTurnsTheParameterOn)
{
    BoundRig rig (one);
    EXPECT_EQ (rig.segments.getIndex(), -1);
    rig.segments.mouseDown (pressAt (rig.segments, { 50.0f, 12.0f }));
    EXPECT_EQ (rig.segments.getIndex(), 0);
    EXPECT_EQ (rig.onChangeCalls, 1);
    EXPECT_EQ (rig.parameters.parameter.getValue(), 1.0f);
    EXPECT_EQ (rig.parameters.undoSteps(), 1);
}

TEST (SwitchAttachment, EveryUserActionIsOneUndoStep)
{
    struct Case
    {
        const char* action;
        juce::StringArray labels;
        std::function<void (SegmentSwitch&)> perform;
        float expected;
    };
    // All cases start from off and must end with the parameter at 1. The right arrow is tried on
    // OFF/ON alone, because a single label does not take it.
    const Case cases[] = {
        { "click off/on", offOn,
          [] (SegmentSwitch& s) {
              s.mouseDown (pressAt (s, { 10.0f, 12.0f }));
          },
          1.0f },
        { "return", offOn, [] (SegmentSwitch& s) { s.keyPressed (key (Key::returnKey)); }, 1.0f },
        { "right", offOn, [] (SegmentSwitch& s) { s.keyPressed (key (Key::rightKey)); }, 1.0f },
        { "press", one,
          [] (SegmentSwitch& s)
          { s.createAccessibilityHandler()->getActions().invoke (juce::AccessibilityActionType::press); },
          1.0f },
    };
    for (const auto& c : cases)
    {
        BoundRig rig (c.labels);
        c.perform (rig.segments);
        EXPECT_EQ (rig.parameters.parameter.getValue(), c.expected) << c.action;
        // One begin and one end show that the gesture is closed again, and a single undo step
        // shows that the action is not split.
        EXPECT_EQ (rig.parameters.gestures.begins, 1) << c.action;
        EXPECT_EQ (rig.parameters.gestures.ends, 1) << c.action;
        EXPECT_EQ (rig.parameters.undoSteps(), 1) << c.action;
    }
}

TEST (SwitchAttachment, AParameterChangeMovesTheSwitchAndNeverCallsOnChange)
{
    for (const auto& labels : { one, offOn })
    {
        BoundRig rig (labels);
        // The on state has index 0 with one label and 1 with OFF/ON. In both cases off is one
        // less, that is -1 or 0.
        const auto on = labels.size() == 1 ? 0 : 1;
        rig.parameters.setFromOutside (1.0f);
        EXPECT_EQ (rig.segments.getIndex(), on);
        rig.parameters.setFromOutside (0.0f);
        EXPECT_EQ (rig.segments.getIndex(), on - 1);
        // If a change from outside called onChange, the switch would send the value back to the
        // parameter it came from.
        EXPECT_EQ (rig.onChangeCalls, 0) << labels[0];
    }

    // Undo reaches the switch the same way.
    BoundRig rig (offOn);
    rig.segments.keyPressed (key (Key::returnKey));
    EXPECT_EQ (rig.onChangeCalls, 1);
    rig.parameters.product.undoManager.undo();
    EXPECT_EQ (rig.parameters.parameter.getValue(), 0.0f);
    EXPECT_EQ (rig.segments.getIndex(), 0);
    // The count stays at the one call made by the key, so the undo moved the switch without being
    // taken for a new user action.
    EXPECT_EQ (rig.onChangeCalls, 1);
}

TEST (SwitchAttachment, OnFromHalfTheRange)
{
    // A continuous parameter shows where the switch draws the line.
    juce::AudioParameterFloat level (juce::ParameterID { "level", 1 }, "Level", 0.0f, 1.0f, 0.0f);
    for (const auto& labels : { one, offOn })
    {
        SegmentSwitch segments (labels, false, "Level");
        SwitchAttachment attachment (segments, level, nullptr);
        const auto on = labels.size() == 1 ? 0 : 1;
        // The line includes the half itself: 0.5 is on, while 0.49 is off. The range runs from 0
        // to 1, so the normalised value given to the parameter equals its plain value.
        for (const auto& [value, index] : { std::pair { 0.4f, on - 1 }, { 0.5f, on }, { 0.49f, on - 1 }, { 1.0f, on } })
        {
            level.setValueNotifyingHost (value);
            EXPECT_EQ (segments.getIndex(), index) << labels[0] << " " << value;
        }
    }
}

TEST (SwitchAttachment, AttachmentTakesOnChangeBackWhenItGoes)
{
    test::ParameterRig parameters ("sync");
    SegmentSwitch segments (offOn, false, "Sync");
    {
        // The block ends the attachment's life before the switch's.
        SwitchAttachment attachment (segments, parameters.parameter, nullptr);
        EXPECT_TRUE (segments.onChange != nullptr);
    }
    // A callback left behind would refer to an attachment that no longer exists.
    EXPECT_TRUE (segments.onChange == nullptr);
    // The key still works on the switch itself, but the parameter keeps its 0 because nothing
    // links the two now.
    segments.keyPressed (key (Key::returnKey));
    EXPECT_EQ (parameters.parameter.getValue(), 0.0f);
}

} // namespace
} // namespace tovan::onyx
