/*
 * Drives the product screen with made-up mouse events and checks what they do to depth, rate,
 * hover, help text, time window and undo history. The fixture calls the screen's mouse handlers
 * directly and reads the outcome back from the processor's parameters, so a drag is tested from
 * pixels to stored value. A parameter set behind the screen's back reaches it through a display
 * frame or a newly opened screen, which is why tests that shift the handle this way call frame()
 * or open() before pressing. Worked numbers start from the defaults: Chorus at 12 ms, 50 % depth
 * and 0.6 Hz.
 */
#include "product/ScreenTestSupport.h"
#include "support/GestureCounter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vorlan
{
namespace
{
using namespace vorlan::test;
using Point = juce::Point<float>;
using tovan::test::GestureCounter;

/** The screen in the product's place, with a pointer that presses, drags and releases on it. */
struct ScreenMouse : ::testing::Test
{
    // Declared before the screen, so it is destroyed after it: the screen is built on a reference
    // to this processor.
    VorlanProcessor processor;
    std::unique_ptr<VorlanScreen> screen;
    // The last position sent to the screen, in screen coordinates. dragBy() moves it and release()
    // reuses it, so a press has to come first.
    Point pointer;
    double frameTime = 10.0;

    void SetUp() override { open(); }

    /** A fresh screen that has read the parameters as they stand. */
    void open()
    {
        // The old screen goes before the new one is built. Assignment alone would construct the
        // second screen while the first was still attached to the processor.
        screen.reset();
        screen = std::make_unique<VorlanScreen> (processor);
        placeAsInTheEditor (*screen);
    }

    void frame() { screen->onFrame (frameTime += 1.0 / 60.0); }

    /** The handle's centre in screen coordinates. */
    Point handle() const { return screen->handleCentre() + productPlot.getPosition().toFloat(); }

    void press (Point at, int clicks = 1)
    {
        pointer = at;
        screen->mouseDown (mouseAt (*screen, at, 0, clicks));
    }
    void dragBy (Point delta, int modifiers = 0)
    {
        // Steps are relative but JUCE drag events carry a position, so the deltas add up here:
        // steps of 60 and 60 end 120 px from the press.
        pointer += delta;
        screen->mouseDrag (mouseAt (*screen, pointer, modifiers));
    }
    void release (int clicks = 1) { screen->mouseUp (mouseAt (*screen, pointer, 0, clicks)); }

    /** One drag of the handle from its centre by the given steps. */
    void dragHandle (std::initializer_list<Point> steps, int modifiers = 0)
    {
        // The handle is looked up anew for this press, so a second dragHandle() in a test starts
        // from where the first one left it.
        press (handle());
        for (const auto& s : steps)
            dragBy (s, modifiers);
        release();
    }

    /** The full event sequence of a double-click, as JUCE delivers it. */
    void doubleClick (Point at)
    {
        // The click count is 1 for the first press and release and 2 for the second pair;
        // mouseDoubleClick follows the last release. The screen therefore sees two complete
        // presses before it learns of the double-click.
        press (at, 1);
        release (1);
        press (at, 2);
        release (2);
        screen->mouseDoubleClick (mouseAt (*screen, at, 0, 2));
    }

    // Counts undo transactions, not parameter changes: a step that moves both depth and rate
    // counts once.
    int undoSteps() const { return processor.undoManager.getUndoDescriptions().size(); }
    float depth() const { return parameterValue (processor, ids::depth); }
    float rate() const { return parameterValue (processor, ids::rate); }
    juce::String help() const { return screen->getProperties()["tovanHelp"].toString(); }
};

TEST_F (ScreenMouse, TheHandleSitsAnEighthIntoTheTimeSpanOnTheSweepEdge)
{
    // 682 wide: round(622 / 8 + 44) = 122; Chorus 12 to 15 ms on 10.5 to 16.5: 15 ms at y 56.
    EXPECT_FLOAT_EQ (screen->handleCentre().x, 122.0f);
    EXPECT_NEAR (screen->handleCentre().y, 56.0f, 1e-4f);
}

// The reach is a circle with its rim left out. 7.7 px both ways is 10.89 px from the centre and
// grabs, 7.8 px both ways is 11.03 px and misses, and exactly 11 px misses too.
TEST_F (ScreenMouse, APressCloserThanElevenPixelsGrabsTheHandle)
{
    struct Case
    {
        Point offset;
        bool grabs;
    };
    const Case cases[] = { { { 10.9f, 0.0f }, true }, { { 11.0f, 0.0f }, false }, { { 0.0f, -10.9f }, true },
                           { { 7.7f, 7.7f }, true },  { { 7.8f, 7.8f }, false },  { { 0.0f, 0.0f }, true } };
    for (const auto& c : cases)
    {
        press (handle() + c.offset);
        EXPECT_EQ (screen->isDragging(), c.grabs) << c.offset.toString();
        EXPECT_EQ (screen->isOverHandle(), c.grabs) << c.offset.toString();
        release();
    }
    EXPECT_EQ (undoSteps(), 0) << "presses without movement change nothing";
}

// The distance is taken from the axis itself, 15 ms down to 14 ms, and y grows downwards. It is
// split into two steps so that the sum of the drag counts, not its last event.
TEST_F (ScreenMouse, DraggingVerticallyPutsTheSweepEdgeUnderThePointer)
{
    // Chorus at 12 ms on the axis 10.5 to 16.5: the edge dragged to 14 ms means a depth of 33.3 %.
    const auto down = screen->yFor (14.0f) - screen->yFor (15.0f);
    dragHandle ({ { 0.0f, down / 2.0f }, { 0.0f, down / 2.0f } });
    EXPECT_NEAR (depth(), 100.0f * 2.0f / 6.0f, 0.01f);
    EXPECT_NEAR (rate(), 0.6f, 1e-6f) << "no sideways movement";
}

TEST_F (ScreenMouse, ShiftGearsTheDragDownToFifteenPercent)
{
    // Both values are taken before the drag, because the drag moves the edge they are measured
    // from.
    const auto edgeY = screen->yFor (15.0f);
    const auto expected = screen->depthForEdge (screen->valueFor (edgeY + 15.0f));
    dragHandle ({ { 0.0f, 40.0f }, { 0.0f, 60.0f } }, juce::ModifierKeys::shiftModifier);
    EXPECT_NEAR (depth(), expected, 0.01f) << "100 px with Shift move the edge by 15 px";

    // 800 px sideways with Shift double the rate.
    dragHandle ({ { 400.0f, 0.0f }, { 400.0f, 0.0f } }, juce::ModifierKeys::shiftModifier);
    EXPECT_NEAR (rate(), 1.2f, 1e-3f);
}

// The rate is multiplied by 2^(px / 120). Two steps of 60 px double 0.6 Hz to 1.2 Hz, and 120 px
// back halve it again. 1000 px would ask for more than eight octaves, so the result is the
// maximum, and a further drag to the right leaves it there.
TEST_F (ScreenMouse, DraggingSidewaysScalesTheRateByAnOctavePerHundredAndTwentyPixels)
{
    dragHandle ({ { 60.0f, 0.0f }, { 60.0f, 0.0f } });
    EXPECT_NEAR (rate(), 1.2f, 1e-3f);
    EXPECT_NEAR (depth(), 50.0f, 1e-4f) << "no vertical movement";

    dragHandle ({ { -120.0f, 0.0f } });
    EXPECT_NEAR (rate(), 0.6f, 1e-3f);

    dragHandle ({ { 500.0f, 0.0f }, { 500.0f, 0.0f } });
    EXPECT_FLOAT_EQ (rate(), 10.0f) << "held at the parameter's maximum";
    dragHandle ({ { 200.0f, 0.0f } });
    EXPECT_FLOAT_EQ (rate(), 10.0f);
}

TEST_F (ScreenMouse, WhileSyncedSidewaysMovementLeavesTheRateAlone)
{
    setParameter (processor, ids::sync, 1.0f);
    frame();
    // Attached after Sync is set, so the counts cover the hover and the drag alone. A synced drag
    // must not even open a gesture on the rate, since a host would take that as the user touching
    // it.
    GestureCounter rateGestures (*processor.apvts.getParameter (ids::rate));
    GestureCounter depthGestures (*processor.apvts.getParameter (ids::depth));

    screen->mouseMove (mouseAt (*screen, handle()));
    EXPECT_EQ (help(),
               "Depth: drag up/down, Shift = fine, double-click = default (Rate follows the tempo: Sync is on)");

    dragHandle ({ { 240.0f, 0.0f }, { 0.0f, -10.0f } });
    EXPECT_NEAR (rate(), 0.6f, 1e-6f);
    EXPECT_GT (depth(), 50.0f);
    EXPECT_EQ (rateGestures.begins, 0);
    EXPECT_EQ (rateGestures.ends, 0);
    EXPECT_EQ (depthGestures.begins, 1);
    EXPECT_EQ (depthGestures.ends, 1);
}

TEST_F (ScreenMouse, TheHelpLineAndHoverFollowThePointer)
{
    // 3 px both ways is about 4.2 px from the centre, inside the 11 px reach; the 30 px used below
    // is outside it.
    screen->mouseMove (mouseAt (*screen, handle() + Point (3.0f, 3.0f)));
    EXPECT_TRUE (screen->isOverHandle());
    EXPECT_EQ (help(), "Depth / Rate: drag up/down for depth, sideways for rate, Shift = fine, double-click = default");
    EXPECT_EQ (screen->getDescription(), help());

    screen->mouseMove (mouseAt (*screen, handle() + Point (30.0f, 0.0f)));
    EXPECT_FALSE (screen->isOverHandle());
    EXPECT_EQ (help(), "Voices over time: drag DEPTH up/down for depth, sideways for rate");

    // A drag released away from the handle leaves it unhovered.
    press (handle());
    dragBy ({ 0.0f, 80.0f });
    screen->mouseExit (mouseAt (*screen, pointer));
    EXPECT_TRUE (screen->isOverHandle()) << "hover holds while dragging";
    // The handle follows vertical movement but keeps its place along the time axis, so 60 px
    // sideways leaves the pointer out of reach when the button comes up. The release has to work
    // out the hover again, as the mouseExit during the drag did not clear it.
    dragBy ({ 60.0f, 0.0f });
    release();
    EXPECT_FALSE (screen->isOverHandle());
    EXPECT_FALSE (screen->isDragging());
}

// The edge starts at y 56, so 500 px up would take it to -444, but it is held at -18. The next 10
// px down must give -8; if the excess were kept, the pointer would have to travel 426 px before
// the depth moved at all.
TEST_F (ScreenMouse, TheEdgeStopsEighteenPixelsAboveThePlotAndMovesBackAtOnce)
{
    press (handle());
    dragBy ({ 0.0f, -500.0f });
    EXPECT_FLOAT_EQ (depth(), screen->depthForEdge (screen->valueFor (-18.0f)));
    EXPECT_FLOAT_EQ (depth(), 100.0f);
    dragBy ({ 0.0f, 10.0f });
    EXPECT_NEAR (depth(), screen->depthForEdge (screen->valueFor (-8.0f)), 0.01f);
    EXPECT_LT (depth(), 100.0f) << "movement beyond the stop is not remembered";
    release();
}

TEST_F (ScreenMouse, TheFlangersHandleIsOnTheLowerEdgeSoDraggingDownDeepens)
{
    setParameter (processor, ids::mode, valueOf (Mode::flanger));
    setParameter (processor, ids::delay, 2.0f);
    // Reopened so that the axis and the handle belong to the flanger. At 2 ms and 50 % its lower
    // edge lies at 1.05 ms, and moving that edge further down widens the sweep.
    open();
    EXPECT_FLOAT_EQ (screen->handleCentre().y, screen->yFor (1.05f));
    dragHandle ({ { 0.0f, 10.0f } });
    EXPECT_GT (depth(), 50.0f);
}

// Depth is compared bit for bit with EXPECT_EQ. Turning a depth into a pixel position and back
// would round odd values such as 37.3, so a drag with no net vertical movement has to give back
// the very number it began with.
TEST_F (ScreenMouse, OnlyVerticalMovementChangesTheDepthAndComingBackGivesItBackExactly)
{
    struct Case
    {
        // Delay and centre are both set for each case, though the phaser rows vary the centre and
        // the other rows the delay.
        int mode;
        float depth, delayMs, centreHz;
    };
    const Case cases[] = {
        { indexOf (Mode::chorus), 50.0f, 12.0f, 800.0f },      { indexOf (Mode::chorus), 37.3f, 0.3f, 800.0f },
        { indexOf (Mode::flanger), 100.0f, 12.0f, 800.0f },    { indexOf (Mode::flanger), 61.7f, 2.0f, 800.0f },
        { indexOf (Mode::phaser), 44.4f, 12.0f, 1234.0f },     { indexOf (Mode::phaser), 80.0f, 12.0f, 8000.0f },
        { indexOf (Mode::vibrato), 12.9f, 12.0f, 800.0f },     { indexOf (Mode::throughZero), 73.1f, 20.0f, 800.0f },
        { indexOf (Mode::throughZero), 100.0f, 2.0f, 800.0f },
    };
    for (const auto& c : cases)
    {
        setParameter (processor, ids::mode, (float)c.mode);
        setParameter (processor, ids::delay, c.delayMs);
        setParameter (processor, ids::centre, c.centreHz);
        setParameter (processor, ids::depth, c.depth);
        open();
        const auto before = depth();
        const auto what = ::testing::Message() << "mode " << c.mode << " at " << c.depth << " %";

        dragHandle ({ { 60.0f, 0.0f }, { -25.0f, 0.0f } });
        EXPECT_EQ (depth(), before) << what << ": sideways";
        dragHandle ({ { 0.0f, 0.0f } });
        EXPECT_EQ (depth(), before) << what << ": no movement";
        // The steps add up to zero on both axes: 3 + 0 - 3 sideways and 7 + 5 - 12 vertically.
        dragHandle ({ { 3.0f, 7.0f }, { 0.0f, 5.0f }, { -3.0f, -12.0f } });
        EXPECT_EQ (depth(), before) << what << ": down and back";
        dragHandle ({ { 0.0f, -6.0f }, { 0.0f, 6.0f } }, juce::ModifierKeys::shiftModifier);
        EXPECT_EQ (depth(), before) << what << ": up and back with Shift";
        // The first drag ends 35 px to the right and leaves the rate near 0.73 Hz. Without this
        // the rate would climb from case to case.
        setParameter (processor, ids::rate, 0.6f);
    }
}

TEST_F (ScreenMouse, ThePhasersHandleHeldAt20kHzFollowsTheDepthItStandsFor)
{
    // Where the band reaches past 20 kHz the handle is drawn there, but the drag moves the edge the
    // depth puts beyond it: sideways movement leaves the depth as it is, and moving down lowers it
    // at once, a little for every pixel, as it does where the edge is not held.
    struct Case
    {
        float centreHz, depth;
    };
    // With three octaves at full depth, 5000 Hz reaches 40 kHz and 8000 Hz reaches about 42 kHz at
    // 80 % and 64 kHz at 100 %, all beyond the axis. 1700 Hz reaches 13.6 kHz, some 7.6 px below
    // the 20 kHz line, and stands for the edge that is not held.
    const Case cases[] = { { 5000.0f, 100.0f }, { 8000.0f, 80.0f }, { 8000.0f, 100.0f }, { 1700.0f, 100.0f } };
    setParameter (processor, ids::mode, valueOf (Mode::phaser));
    // A pixel of the log axis is 3 decades over 136 px: 10 px are 24.4 % of depth's three octaves.
    const auto tenPixels = 100.0f * (10.0f / 136.0f) * std::log2 (1000.0f) / 3.0f;
    for (const auto& c : cases)
    {
        setParameter (processor, ids::centre, c.centreHz);
        setParameter (processor, ids::depth, c.depth);
        open();
        const auto what = ::testing::Message() << c.centreHz << " Hz at " << c.depth << " %";
        ASSERT_LE (screen->handleCentre().y, screen->yFor (20000.0f) + 8.0f) << what << ": the handle is near the top";

        dragHandle ({ { 60.0f, 0.0f } });
        EXPECT_EQ (depth(), c.depth) << what;
        setParameter (processor, ids::rate, 0.6f);

        press (handle());
        auto last = depth();
        for (int px = 1; px <= 10; ++px)
        {
            dragBy ({ 0.0f, 1.0f });
            EXPECT_LT (depth(), last) << what << " at " << px << " px down";
            // An ordinary pixel is worth about 2.44 % and the limit is about 2.69 %. If the drag
            // began from the drawn position instead, 8000 Hz at 100 % would fall at once to about
            // 44 %, the depth whose edge is at 20 kHz.
            EXPECT_LT (last - depth(), 0.11f * tenPixels) << what << " at " << px << " px down: no jump";
            last = depth();
        }
        release();
        EXPECT_NEAR (c.depth - depth(), tenPixels, 0.05f) << what;
        setParameter (processor, ids::depth, c.depth);
    }
}

// Changes mode and rate in the middle of a drag. If the axis were fitted again at that moment, the
// same pointer position would stand for another value and the handle would slip from under the
// pointer. 10.5 to 16.5 ms is the chorus axis, and 10/3 s is two cycles at 0.6 Hz.
TEST_F (ScreenMouse, TheAxisAndWindowStayStillDuringADrag)
{
    press (handle());
    dragBy ({ 0.0f, -5.0f });
    setParameter (processor, ids::mode, valueOf (Mode::vibrato));
    setParameter (processor, ids::rate, 5.0f);
    // The frame makes the screen read the new settings, so the checks below show that it has seen
    // them and still holds its axis and window.
    frame();
    EXPECT_EQ (screen->currentSettings().mode, Mode::vibrato) << "the settings follow";
    EXPECT_FLOAT_EQ (screen->currentAxis().lo, 10.5f);
    EXPECT_FLOAT_EQ (screen->currentAxis().hi, 16.5f);
    EXPECT_FLOAT_EQ (screen->currentWindow(), 10.0f / 3.0f);

    release();
    EXPECT_FLOAT_EQ (screen->currentAxis().lo, screen->fitAxis (screen->currentSettings()).lo);
    EXPECT_FLOAT_EQ (screen->currentAxis().hi, screen->fitAxis (screen->currentSettings()).hi);
    EXPECT_NEAR (screen->currentWindow(), 0.5f, 1e-5f) << "a fresh two-cycle window after the release";
}

TEST_F (ScreenMouse, AReleaseGivesAFreshTwoCycleWindowForTheNewRate)
{
    dragHandle ({ { 60.0f, 0.0f } }); // 0.6 Hz to 0.85 Hz: 2.8 cycles would still have fitted
    // No frame runs between the release and this check, so the release itself must set the window:
    // about 2.36 s for 0.85 Hz, where the old one was 3.33 s.
    EXPECT_NEAR (screen->currentWindow(), 2.0f / rate(), 1e-4f);
}

// The four steps end 120 px to the right and 15 px up, so depth and rate both change. One undo
// must restore the pair, and one redo must bring both back.
TEST_F (ScreenMouse, ADragIsOneUndoStep)
{
    dragHandle ({ { 30.0f, 10.0f }, { 30.0f, 10.0f }, { 30.0f, -40.0f }, { 30.0f, 5.0f } });
    EXPECT_EQ (undoSteps(), 1);
    const auto draggedDepth = depth(), draggedRate = rate();
    EXPECT_NE (draggedDepth, 50.0f);
    EXPECT_NE (draggedRate, 0.6f);

    ASSERT_TRUE (processor.undoManager.undo());
    EXPECT_NEAR (depth(), 50.0f, 1e-4f);
    EXPECT_NEAR (rate(), 0.6f, 1e-4f);
    ASSERT_TRUE (processor.undoManager.redo());
    EXPECT_FLOAT_EQ (depth(), draggedDepth);
    EXPECT_FLOAT_EQ (rate(), draggedRate);
}

TEST_F (ScreenMouse, ADoubleClickResetsDepthAndRateInOneUndoStep)
{
    dragHandle ({ { 120.0f, -20.0f } });
    frame();
    const auto draggedDepth = depth(), draggedRate = rate();
    ASSERT_EQ (undoSteps(), 1);

    // Kept in a variable because the double-click moves the handle, while its events belong at the
    // place of the clicks. The sequence is written out instead of calling doubleClick() so that
    // the undo steps can be counted before the reset.
    const auto at = handle();
    press (at, 1);
    release (1);
    press (at, 2);
    release (2);
    EXPECT_EQ (undoSteps(), 1) << "the clicks before the double-click leave no empty step";
    screen->mouseDoubleClick (mouseAt (*screen, at, 0, 2));

    EXPECT_FLOAT_EQ (depth(), 50.0f);
    EXPECT_NEAR (rate(), 0.6f, 1e-6f);
    // One step for the drag and one for the reset.
    EXPECT_EQ (undoSteps(), 2);
    ASSERT_TRUE (processor.undoManager.undo());
    EXPECT_FLOAT_EQ (depth(), draggedDepth) << "one undo takes back both resets";
    EXPECT_FLOAT_EQ (rate(), draggedRate);
    EXPECT_TRUE (processor.openGestures.empty());
}

TEST_F (ScreenMouse, ADoubleClickWhileSyncedResetsOnlyTheDepth)
{
    // Depth and rate are both set away from their defaults, so a reset of either would show.
    setParameter (processor, ids::depth, 80.0f);
    setParameter (processor, ids::rate, 3.0f);
    setParameter (processor, ids::sync, 1.0f);
    frame();
    doubleClick (handle());
    EXPECT_FLOAT_EQ (depth(), 50.0f);
    EXPECT_NEAR (rate(), 3.0f, 1e-4f);
}

TEST_F (ScreenMouse, ADoubleClickAwayFromTheHandleDoesNothing)
{
    setParameter (processor, ids::depth, 80.0f);
    setParameter (processor, ids::rate, 3.0f);
    frame();
    // 40 px is well outside the 11 px reach, so neither press grabs the handle and the
    // double-click must not reset anything.
    doubleClick (handle() + Point (0.0f, 40.0f));
    EXPECT_FLOAT_EQ (depth(), 80.0f);
    EXPECT_NEAR (rate(), 3.0f, 1e-4f);
    EXPECT_EQ (undoSteps(), 0);
}

// The release never arrives here, so the screen has to end the gesture while it is being
// destroyed. A gesture left open would have the host believe the parameter is still being held.
// The counter watches the processor's parameter and outlives the screen, so it can see that end.
TEST_F (ScreenMouse, AScreenClosedDuringADragLeavesNoGestureOpen)
{
    GestureCounter depthGestures (*processor.apvts.getParameter (ids::depth));
    press (handle());
    dragBy ({ 0.0f, 10.0f });
    screen.reset();
    EXPECT_EQ (depthGestures.begins, 1);
    EXPECT_EQ (depthGestures.ends, 1);
    EXPECT_TRUE (processor.openGestures.empty());
}

} // namespace
} // namespace vorlan
