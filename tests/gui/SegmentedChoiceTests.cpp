/*
 * Drives a segmented choice control bound to a four-way parameter and checks its geometry,
 * selection, help text, sliding highlight and accessibility. The tests call the mouse, key and
 * frame handlers directly, then read the outcome from the parameter, the gesture counter, the undo
 * history or the control itself. The fixture owns the product and the parameter that its controls
 * refer to, so a control must not outlive the test that made it. Each new control starts with a
 * cleared undo history and counter, but the parameter keeps the value it had.
 */
#include "gui/Help.h"
#include "gui/SegmentedChoice.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/KnobTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tovan
{
namespace
{
using test::mouseEvent;

/** A segmented control on the state test product's "shape" choice (Sine, Triangle, Square, Saw;
    Triangle by default), with a clean undo history and a gesture counter. */
class SegmentedTest : public ::testing::Test
{
protected:
    explicit SegmentedTest (Skin skinToUse = Skin::dark)
        : skin (skinToUse)
    {
    }

    std::unique_ptr<SegmentedChoice> makeControl (int width, int height = 30, const juce::StringArray& labels = {})
    {
        auto control = std::make_unique<SegmentedChoice> (shape, &product.undoManager, labels);
        control->setSize (width, height);
        // Clearing comes after construction, so a value set beforehand, such as the drag in the
        // arrow key test, counts neither as an undo step nor as a gesture.
        product.undoManager.clearUndoHistory();
        gestures.reset();
        return control;
    }

    // Sends only the release, with no mouseDown before it, so the tests rely on the selection
    // being made in mouseUp.
    static void click (SegmentedChoice& control, float x, float y = 10.0f)
    {
        const juce::Point<float> at (x, y);
        control.mouseUp (mouseEvent (control, at, at, {}));
    }

    static void hover (SegmentedChoice& control, float x, float y = 10.0f)
    {
        const juce::Point<float> at (x, y);
        control.mouseMove (mouseEvent (control, at, at, {}));
    }

    // The fallback text tells a help property that was never written from one that was set to an
    // empty text.
    static juce::String help (const SegmentedChoice& control)
    {
        return control.getProperties().getWithDefault (helpProperty(), "<unset>").toString();
    }

    int shapeIndex() { return juce::roundToInt (product.realValue ("shape")); }

    // Declaration order matters here: shape is looked up in product and gestures is built on
    // shape, so product must come before both. Destruction runs in reverse, so the counter goes
    // before the parameter it refers to.
    test::ScopedSkin skin;
    test::StateTestProduct product;
    // A cast to a reference throws std::bad_cast if the parameter is not a choice, so the fixture
    // fails before any test body runs.
    juce::AudioParameterChoice& shape = dynamic_cast<juce::AudioParameterChoice&> (product.param ("shape"));
    test::GestureCounter gestures { shape };
};

class LightSegmentedTest : public SegmentedTest
{
protected:
    LightSegmentedTest()
        : SegmentedTest (Skin::light)
    {
    }
};

TEST_F (LightSegmentedTest, SegmentsShareTheWidthUpTo236AndClicksBeyondTheLastSelectNothing)
{
    auto narrow = makeControl (400);
    EXPECT_FLOAT_EQ (narrow->segmentWidth(), 100.0f);
    EXPECT_EQ (narrow->segmentBounds (2.0f), juce::Rectangle<float> (200.0f, 0.0f, 100.0f, 30.0f));
    EXPECT_EQ (narrow->indexAt ({ 399.0f, 5.0f }), 3);

    // A quarter of 1200 px would be 300, so the cap of 236 applies and the four segments end at
    // 944: 943 is still in the last one and 1000 is past it.
    auto wide = makeControl (1200);
    EXPECT_FLOAT_EQ (wide->segmentWidth(), 236.0f);
    EXPECT_EQ (wide->segmentBounds (3.0f), juce::Rectangle<float> (708.0f, 0.0f, 236.0f, 30.0f));
    EXPECT_EQ (wide->indexAt ({ 943.0f, 5.0f }), 3);
    EXPECT_EQ (wide->indexAt ({ 1000.0f, 5.0f }), -1);

    click (*wide, 1000.0f);
    EXPECT_EQ (gestures.begins, 0);
    EXPECT_EQ (shapeIndex(), 1);

    EXPECT_TRUE (wide->getMouseCursor() == juce::MouseCursor::PointingHandCursor);
    // No segment has been hovered before this move, so the cursor must change even though the
    // pointer never left a segment.
    hover (*wide, 1000.0f);
    EXPECT_EQ (wide->getHoverIndex(), -1);
    EXPECT_TRUE (wide->getMouseCursor() == juce::MouseCursor::NormalCursor) << "entering beyond the last segment";
    hover (*wide, 10.0f);
    EXPECT_EQ (wide->getHoverIndex(), 0);
    EXPECT_TRUE (wide->getMouseCursor() == juce::MouseCursor::PointingHandCursor);
    hover (*wide, 1100.0f);
    EXPECT_EQ (wide->getHoverIndex(), -1);
    EXPECT_TRUE (wide->getMouseCursor() == juce::MouseCursor::NormalCursor);
}

TEST_F (SegmentedTest, HitAreasSpanTheWholeWidthWhileDarkSegmentsSitInsideTheMargin)
{
    // Hit areas are 300 / 3 = 100 px wide with no margin, so 99.9 gives 0 and 100 gives 1. The
    // right edge gives -1, while -0.5 still gives 0.
    struct Case
    {
        Skin skin;
        float x;
        int index;
    };
    // Three segments over 300 px (a label list shorter than the parameter's choices).
    for (const auto& c : { Case { Skin::dark, 1.0f, 0 }, Case { Skin::onyx, 1.0f, 0 }, Case { Skin::dark, 99.9f, 0 },
                           Case { Skin::dark, 100.0f, 1 }, Case { Skin::onyx, 299.0f, 2 },
                           Case { Skin::dark, 300.0f, -1 }, Case { Skin::dark, -0.5f, 0 } })
    {
        test::ScopedSkin applied (c.skin);
        auto control = makeControl (300, 30, { "One", "Two", "Three" });
        EXPECT_EQ (control->indexAt ({ c.x, 10.0f }), c.index) << c.x;
    }

    auto control = makeControl (300, 30, { "One", "Two", "Three" });
    // The dark skin keeps 3 px free on each side, leaving (300 - 6) / 3 = 98 px a segment. The
    // index may be fractional, for a highlight between two segments: 1.5 starts at 3 + 1.5 * 98 =
    // 150.
    EXPECT_EQ (control->segmentBounds (0.0f), juce::Rectangle<float> (3.0f, 3.0f, 98.0f, 24.0f));
    EXPECT_EQ (control->segmentBounds (1.5f), juce::Rectangle<float> (150.0f, 3.0f, 98.0f, 24.0f));

    click (*control, 1.0f);
    EXPECT_EQ (shapeIndex(), 0) << "a click left of the first drawn segment still selects it";
    click (*control, 301.0f);
    // By its x alone this point is in segment 1; only its y, below the 30 px height, rules it out.
    click (*control, 150.0f, 31.0f);
    EXPECT_EQ (shapeIndex(), 0) << "a release outside the control selects nothing";
}

TEST_F (SegmentedTest, GeometryOfAnEmptyControlIsSafe)
{
    auto control = makeControl (0, 0);
    EXPECT_EQ (control->indexAt ({ 0.0f, 0.0f }), -1);
    // Taking the margin off both sides of a 0 px control would give -6, so the size has to be
    // clamped at zero.
    EXPECT_EQ (control->segmentBounds (1.0f), juce::Rectangle<float> (3.0f, 3.0f, 0.0f, 0.0f));
    const auto image = test::paintImage (10, 10, [&] (juce::Graphics& g) { control->paint (g); });
    EXPECT_TRUE (test::inkBounds (image).isEmpty());
}

TEST_F (SegmentedTest, EverySelectionIsOneUndoStepAndTheControlFollowsUndo)
{
    auto control = makeControl (400);
    click (*control, 350.0f);
    EXPECT_EQ (shapeIndex(), 3);
    EXPECT_EQ (control->getSelectedIndex(), 3);
    EXPECT_EQ (product.undoSteps(), 1);
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_EQ (gestures.ends, 1);

    EXPECT_TRUE (control->keyPressed (juce::KeyPress (juce::KeyPress::leftKey)));
    EXPECT_EQ (shapeIndex(), 2);
    EXPECT_EQ (product.undoSteps(), 2);

    product.undoManager.undo();
    EXPECT_EQ (control->getSelectedIndex(), 3);
    product.undoManager.undo();
    EXPECT_EQ (control->getSelectedIndex(), 1);
    EXPECT_FLOAT_EQ (control->getSlide().target, 1.0f);
}

TEST_F (SegmentedTest, ArrowKeysAlwaysSendAGestureEvenAtTheEnds)
{
    struct Case
    {
        int from, key, to;
    };
    const auto left = juce::KeyPress::leftKey, right = juce::KeyPress::rightKey;
    const auto up = juce::KeyPress::upKey, down = juce::KeyPress::downKey;
    for (const auto& c : { Case { 0, left, 0 }, Case { 0, up, 0 }, Case { 3, right, 3 }, Case { 3, down, 3 },
                           Case { 1, right, 2 }, Case { 1, down, 2 }, Case { 2, up, 1 } })
    {
        // The cases share one parameter, so each must set its own starting index, and do so before
        // makeControl clears the counts.
        product.drag ("shape", { static_cast<float> (c.from) });
        auto control = makeControl (400);
        EXPECT_TRUE (control->keyPressed (juce::KeyPress (c.key)));
        EXPECT_EQ (gestures.begins, 1) << c.from << " " << c.key;
        EXPECT_EQ (gestures.ends, 1);
        EXPECT_EQ (shapeIndex(), c.to);
        EXPECT_EQ (product.undoSteps(), c.from == c.to ? 0 : 1) << "an unchanged index leaves no undo step";
    }

    auto control = makeControl (400);
    EXPECT_FALSE (control->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_FALSE (control->keyPressed (juce::KeyPress (juce::KeyPress::homeKey)));
    control->setEnabled (false);
    EXPECT_FALSE (control->keyPressed (juce::KeyPress (right)));
    click (*control, 350.0f);
    EXPECT_EQ (gestures.begins, 0) << "a disabled control sends nothing";
}

TEST_F (SegmentedTest, HelpFollowsTheHoveredSegmentOnlyWhenTheCountMatches)
{
    auto control = makeControl (400);
    control->setSegmentHelp ({ "Sine help", "Triangle help" });
    EXPECT_EQ (help (*control), "<unset>") << "two texts for four segments are ignored";
    hover (*control, 350.0f);
    EXPECT_EQ (help (*control), "<unset>");

    // The pointer still rests on the last segment, so its text must appear without another mouse
    // move.
    control->setSegmentHelp ({ "Sine help", "Triangle help", "Square help", "Saw help" });
    EXPECT_EQ (control->getHoverIndex(), 3);
    EXPECT_EQ (help (*control), "Saw help");
    EXPECT_EQ (control->getDescription(), "Saw help");

    control->mouseExit (mouseEvent (*control, {}, {}, {}));
    EXPECT_EQ (help (*control), "Triangle help") << "falls back to the selected segment";

    click (*control, 250.0f);
    EXPECT_EQ (help (*control), "Triangle help") << "a new selection alone does not change the help";
    // The help is looked up again when the hover changes, so a move in and out is needed before
    // the text of the new selection, Square, shows.
    hover (*control, 10.0f);
    control->mouseExit (mouseEvent (*control, {}, {}, {}));
    EXPECT_EQ (help (*control), "Square help");
}

TEST_F (SegmentedTest, TheHighlightSlidesToANewSelectionButStartsInPlace)
{
    shape.setValueNotifyingHost (shape.convertTo0to1 (2.0f));
    auto control = makeControl (400);
    EXPECT_FLOAT_EQ (control->getSlide().current, 2.0f) << "no initial animation";
    EXPECT_FALSE (control->getSlide().moving());

    shape.setValueNotifyingHost (shape.convertTo0to1 (0.0f));
    EXPECT_EQ (control->getSelectedIndex(), 0);
    EXPECT_FLOAT_EQ (control->getSlide().current, 2.0f);

    control->onFrame (50.0);
    // The distance left shrinks by exp(-dt / tau). The first frame has no earlier time to measure
    // from, so it counts as 16.7 ms and leaves 2 * 0.788 = 1.576.
    const auto expected = 2.0f - 2.0f * (1.0f - std::exp (-1000.0f / 60.0f / 70.0f));
    EXPECT_NEAR (control->getSlide().current, expected, 1.0e-5f) << "1/60 s on the first frame, tau 70 ms";
    // The gap is 0.5 s but counts as 100 ms, which leaves 1.576 * 0.240, about 0.378.
    control->onFrame (50.5);
    EXPECT_NEAR (control->getSlide().current, expected * std::exp (-100.0f / 70.0f), 1.0e-5f) << "dt capped at 0.1 s";
    // Decay alone would still leave about 1e-19 after these thirty capped steps, which
    // EXPECT_FLOAT_EQ does not accept as 0, so the slide has to snap to its target.
    for (int i = 0; i < 30; ++i)
        control->onFrame (51.0 + 0.1 * i);
    EXPECT_FLOAT_EQ (control->getSlide().current, 0.0f);
}

TEST_F (SegmentedTest, LabelsComeFromTheParameterUnlessGiven)
{
    auto own = makeControl (400);
    EXPECT_EQ (own->getNames(), shape.choices);
    EXPECT_EQ (own->getTitle(), "Shape");

    auto given = makeControl (300, 30, { "A", "B", "C" });
    EXPECT_EQ (given->getNames(), juce::StringArray ({ "A", "B", "C" }));
}

TEST_F (SegmentedTest, AccessibilityReadsAndSetsTheChoiceByText)
{
    auto control = makeControl (400);
    const auto handler = control->createAccessibilityHandler();
    ASSERT_NE (handler, nullptr);
    EXPECT_EQ (handler->getRole(), juce::AccessibilityRole::comboBox);
    EXPECT_FALSE (handler->getActions().contains (juce::AccessibilityActionType::press));
    auto* value = handler->getValueInterface();
    ASSERT_NE (value, nullptr);
    EXPECT_FALSE (value->isReadOnly());
    EXPECT_EQ (value->getCurrentValueAsString(), "Triangle");

    // Text is matched without regard to case, and a match goes through the same undoable path as a
    // click, giving one step.
    value->setValueAsString ("sQuArE");
    EXPECT_EQ (shapeIndex(), 2);
    EXPECT_EQ (product.undoSteps(), 1);
    value->setValueAsString ("Pulse");
    EXPECT_EQ (shapeIndex(), 2);
    EXPECT_EQ (gestures.begins, 1) << "an unknown text sends nothing";
    EXPECT_EQ (value->getCurrentValueAsString(), "Square");
}

TEST_F (SegmentedTest, DisabledControlDropsItsHoverAndTakesNone)
{
    auto control = makeControl (400);
    hover (*control, 150.0f);
    EXPECT_EQ (control->getHoverIndex(), 1);
    // Disabling must clear the hover by itself, since no mouseExit is sent here.
    control->setEnabled (false);
    EXPECT_EQ (control->getHoverIndex(), -1);
    hover (*control, 350.0f);
    EXPECT_EQ (control->getHoverIndex(), -1);
}

} // namespace
} // namespace tovan
