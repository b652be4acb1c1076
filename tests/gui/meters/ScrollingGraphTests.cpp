/*
 * Exercises a scrolling level history from outside, through its readout text, coordinates, painted
 * pixels and mouse handling, without a running message loop or audio. Levels go into a fifo first
 * and reach the graph when a display frame is simulated, so a test pushes, steps a frame and then
 * reads or paints. Time is a counter the fixture advances, which makes rebuild rates and easing
 * exactly repeatable. A second fixture binds the draggable threshold line to a real parameter with
 * an undo manager, so that one drag can be checked on the line, the parameter value, the undo
 * history and the gesture count together.
 */
#include "gui/meters/MeterDrawing.h"
#include "gui/meters/ScrollingGraph.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/KnobTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace tovan
{
namespace
{
using test::ScopedSkin;
using Frame = HistoryFifo::Frame;
using Mods = juce::ModifierKeys;

constexpr double frameStep = 1.0 / 64.0; // exact in binary: 0.125 s is 8 frames

/** A graph of 5 s with a plot of 300 x 120 (2 px per dB on the default scale), fed by hand. */
struct Graph
{
    // Declared before the graph, which is built on a reference to it and drains it on every frame;
    // members are destroyed in reverse order, so the fifo outlives its reader.
    std::unique_ptr<HistoryFifo> fifo = std::make_unique<HistoryFifo>();
    // Held by pointer so that a test or a derived fixture can destroy the graph ahead of the other
    // members.
    std::unique_ptr<ScrollingGraph> graph;
    double t = 1.0;

    explicit Graph (double seconds = 5.0)
        : graph (std::make_unique<ScrollingGraph> (*fifo, seconds))
    {
        // The plot takes 300 x 120 of this at (2, 4), leaving 32 px to its right. The pixel
        // distances used in the tests depend on this size.
        graph->setSize (334, 128);
    }

    void push (Frame f, int count = 1)
    {
        // A full fifo fails the test here, but a fatal assertion only returns from this helper:
        // the calling test carries on.
        for (int i = 0; i < count; ++i)
            ASSERT_TRUE (fifo->push (f));
    }

    // Advances the clock before using it, so the first frame comes at 1 + 1/64 s. Pushed levels
    // are not visible in the graph until this has run.
    void frame() { graph->onFrame (t += frameStep); }

    /** The x of frame k (0 the oldest). */
    float xOf (int k) const
    {
        const auto plot = graph->plotBounds();
        // Divides by the number of gaps, not frames, so frame 0 lies on the left edge and the
        // newest on the right edge. With 600 frames, frame 419 is at 2 + 419 * 300 / 599, about
        // 211.9. The history never holds fewer than two frames, so the divisor is at least 1.
        return plot.getX() + (float)k * plot.getWidth() / (float)(graph->historySize() - 1);
    }

    juce::Image paint()
    {
        return test::paintImage (graph->getWidth(), graph->getHeight(),
                                 [this] (juce::Graphics& g)
                                 {
                                     // The window colour is laid down first so that whatever the
                                     // graph leaves unpainted has a known background.
                                     g.fillAll (Theme::screen().window);
                                     graph->paintEntireComponent (g, false);
                                 });
    }
};

/** A graph whose threshold line is bound to the "gain" parameter (-24..24 dB, default 0) of a test
    product, set to -12 dB with a clean undo history. */
struct ThresholdRig : Graph
{
    // The order matters: the parameter reference points into the product and the gesture counter
    // is built on that parameter, so the product must be constructed first and destroyed last.
    test::StateTestProduct product;
    juce::RangedAudioParameter& parameter { product.param ("gain") };
    test::GestureCounter gestures { parameter };

    ThresholdRig()
    {
        graph->setThresholdParameter (&parameter, &product.undoManager);
        // Setting the start value is itself an edit, so the undo history and gesture counts are
        // cleared after it. The tests that expect exactly one step or one gesture rely on that.
        product.drag ("gain", { -12.0f });
        product.undoManager.clearUndoHistory();
        gestures.reset();
    }

    // The graph is the base's and would outlive the product: its attachment must leave the
    // parameter's listeners while the parameter still exists.
    ~ThresholdRig() { graph.reset(); }

    float lineY() const { return graph->yForDb (graph->threshold()); }

    // A negative downY means the press was at y itself; pass it for drags, where the press
    // position differs from the current one. The x stays at 150, inside the plot.
    juce::MouseEvent at (float y, int mods = 0, int clicks = 1, float downY = -1.0f)
    {
        const juce::Point<float> p (150.0f, y);
        return test::mouseEvent (*graph, { 150.0f, downY < 0.0f ? y : downY }, p, test::leftButton (mods), clicks);
    }

    void dragBy (float dy, int mods)
    {
        // Read once, before the press: the line moves during the drag, so asking again would shift
        // the later positions.
        const auto y = lineY();
        graph->mouseDown (at (y, mods));
        // Two moves rather than one, so that a drag giving one undo step really has joined several
        // value changes.
        graph->mouseDrag (at (y + dy / 2.0f, mods, 1, y));
        graph->mouseDrag (at (y + dy, mods, 1, y));
        graph->mouseUp (at (y + dy, mods, 1, y));
    }

    void doubleClickAt (float y)
    {
        graph->mouseDown (at (y));
        graph->mouseUp (at (y));
        // The second press carries a click count of 2 and comes before the double-click callback,
        // so the graph sees two full presses and must cope with both when they land on the line.
        graph->mouseDown (at (y, 0, 2));
        graph->mouseDoubleClick (at (y, 0, 2));
        graph->mouseUp (at (y, 0, 2));
    }
};

TEST (ScrollingGraph, FiveSecondsHoldSixHundredFramesFromMinusFiveSecondsToNow)
{
    Graph g;
    EXPECT_EQ (g.graph->historySize(), 600);
    EXPECT_EQ (g.graph->plotBounds(), juce::Rectangle<float> (2.0f, 4.0f, 300.0f, 120.0f));

    const auto plot = g.graph->plotBounds();
    EXPECT_TRUE (g.graph->readoutAt (plot.getRight()).startsWith ("now   ")) << g.graph->readoutAt (plot.getRight());
    EXPECT_TRUE (g.graph->readoutAt (plot.getX()).startsWith ("-5.0 s   ")) << g.graph->readoutAt (plot.getX());
    // Frame 419 is 180 frames older than the newest, 599, and at 120 frames a second that is 1.5
    // s.
    EXPECT_TRUE (g.graph->readoutAt (g.xOf (419)).startsWith ("-1.5 s   "));
    EXPECT_TRUE (g.graph->readoutAt (-50.0f).startsWith ("-5.0 s")) << "beyond the plot: the edge frame";
    EXPECT_TRUE (g.graph->readoutAt (1000.0f).startsWith ("now"));
}

TEST (ScrollingGraph, KeepsAtLeastTwoFrames)
{
    struct Case
    {
        double seconds;
        int frames;
    };
    // Lengths convert at 120 frames a second: 0.1 s gives 12, while 1/240 s would be half a frame
    // and is raised to 2. Zero, negative and NaN lengths also end at 2, and a huge one stops at
    // the maximum.
    const Case cases[] = { { 0.0, 2 },  { 1.0 / 240.0, 2 },
                           { -3.0, 2 }, { std::numeric_limits<double>::quiet_NaN(), 2 },
                           { 0.1, 12 }, { 1.0e12, ScrollingGraph::maximumFrames } };
    for (const auto& c : cases)
    {
        Graph g (c.seconds);
        EXPECT_EQ (g.graph->historySize(), c.frames) << c.seconds;
    }

    Graph two (0.0);
    two.push ({ -10.0f, -12.0f, -3.0f, -120.0f });
    two.frame();
    EXPECT_EQ (two.graph->readoutAt (two.graph->plotBounds().getRight()), "now   in -10.0   out -12.0   GR -3.0 dB");
    EXPECT_TRUE (two.graph->readoutAt (0.0f).startsWith ("now")) << "1/120 s old reads as now";
    EXPECT_FALSE (test::inkBounds (two.paint()).isEmpty());
}

TEST (ScrollingGraph, TheReadoutListsTheLevelsOfTheFrameUnderThePointer)
{
    Graph g;
    g.push ({ -12.34f, -15.0f, -2.7f, -20.0f });
    // 180 newer frames push the first one back to index 599 - 180 = 419. The slots before it were
    // never filled and read as the floor.
    g.push ({ -30.0f, -30.0f, 0.0f, -40.0f }, 180);
    g.frame();
    EXPECT_EQ (g.graph->readoutAt (g.xOf (419)), "-1.5 s   in -12.3   out -15.0   GR -2.7 dB");
    EXPECT_EQ (g.graph->readoutAt (g.xOf (0)), "-5.0 s   in -inf   out -inf   GR 0.0 dB") << "the floor frames";

    struct Case
    {
        bool detector;
        const char* caption;
        float gainRange;
        Frame frame;
        const char* text;
    };
    // The first row brackets the limit for "-inf": -119.0 is written as silence, -118.9 as a
    // number. The others show that a gain range changes "GR" to a signed "gain", that 0.02 rounds
    // to 0.0 without a plus sign, and that a caption drops the in and out levels only while the
    // detector is on.
    const Case cases[] = {
        { false, "", 0.0f, { -119.0f, -118.9f, -6.0f, -50.0f }, "now   in -inf   out -118.9   GR -6.0 dB" },
        { false, "", 12.0f, { -10.0f, -10.0f, 6.0f, -50.0f }, "now   in -10.0   out -10.0   gain +6.0 dB" },
        { false, "", 12.0f, { -10.0f, -10.0f, -3.0f, -50.0f }, "now   in -10.0   out -10.0   gain -3.0 dB" },
        { false, "", 12.0f, { -10.0f, -10.0f, 0.02f, -50.0f }, "now   in -10.0   out -10.0   gain 0.0 dB" },
        { true, "", 0.0f, { -10.0f, -11.0f, -1.0f, -20.0f }, "now   in -10.0   out -11.0   det -20.0   GR -1.0 dB" },
        { true, "Sidechain", 0.0f, { -10.0f, -11.0f, -1.0f, -120.0f }, "now   det -inf   GR -1.0 dB" },
        { false, "Ignored", 0.0f, { -10.0f, -11.0f, -1.0f, -20.0f }, "now   in -10.0   out -11.0   GR -1.0 dB" },
    };
    for (const auto& c : cases)
    {
        Graph h;
        h.graph->setDetector (c.detector, 6.0f, "det", c.caption);
        h.graph->gainRangeDb = c.gainRange;
        h.push (c.frame);
        h.frame();
        EXPECT_EQ (h.graph->readoutAt (h.graph->plotBounds().getRight()), c.text);
    }

    // A frame that is not a number reads as silence and no gain change.
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    // The frame is also painted, since a NaN must not upset the drawing either.
    Graph n;
    n.push ({ nan, nan, nan, nan });
    n.frame();
    EXPECT_EQ (n.graph->readoutAt (n.graph->plotBounds().getRight()), "now   in -inf   out -inf   GR 0.0 dB");
    (void)n.paint();
}

TEST (ScrollingGraph, ABipolarGainOfPlusSixSitsAQuarterOfThePlotAboveTheCentre)
{
    ScopedSkin skin (Skin::dark);
    Graph g;
    g.graph->gainRangeDb = 12.0f;
    g.graph->gainColour = juce::Colour (0xff00ff00);
    const auto plot = g.graph->plotBounds();
    EXPECT_FLOAT_EQ (g.graph->gainY (6.0f), plot.getCentreY() - plot.getHeight() / 4.0f);
    EXPECT_FLOAT_EQ (g.graph->gainY (-6.0f), plot.getCentreY() + plot.getHeight() / 4.0f);
    EXPECT_FLOAT_EQ (g.graph->gainY (30.0f), plot.getY()) << "beyond the range: at the lane's edge";

    // 600 equal frames fill the whole history, so the gain curve is a flat line that crosses the
    // sampled column at x = 150.
    g.push ({ -120.0f, -120.0f, 6.0f, -120.0f }, 600);
    g.frame();
    const auto image = g.paint();
    float sum = 0.0f;
    int n = 0;
    for (int y = 0; y < image.getHeight(); ++y)
    {
        const auto p = image.getPixelAt (150, y);
        if (p.getGreen() > 200 && p.getRed() < 60 && p.getBlue() < 60)
        {
            // Adds half a pixel to use pixel centres; the mean of the rows is then the middle of
            // the stroke. Expected is 64 - 120 / 4 = 34.
            sum += (float)y + 0.5f;
            ++n;
        }
    }
    ASSERT_GT (n, 0);
    EXPECT_NEAR (sum / (float)n, plot.getCentreY() - plot.getHeight() / 4.0f, 0.5f);

    // Without a range the lane hangs from the top as gain reduction.
    g.graph->gainRangeDb = 0.0f;
    EXPECT_FLOAT_EQ (g.graph->gainY (-6.0f), g.graph->yForDb (-6.0f));
    EXPECT_FLOAT_EQ (g.graph->gainY (0.0f), plot.getY());
}

TEST (ScrollingGraph, AnEmptyScaleIsWidened)
{
    Graph g;
    g.graph->setRange (-30.0f, -30.0f);
    // The lower end stays at -30 dB and the upper end moves up by the minimum span, so the
    // conversion from y to dB has a range to work with.
    EXPECT_FLOAT_EQ (g.graph->yForDb (-30.0f), g.graph->plotBounds().getBottom());
    EXPECT_FLOAT_EQ (g.graph->yForDb (-30.0f + meters::minimumSpanDb), g.graph->plotBounds().getY());
    EXPECT_TRUE (std::isfinite (g.graph->dbForY (50.0f)));
    (void)g.paint();

    g.graph->setSize (20, 6); // no plot: nothing divides by its size
    EXPECT_TRUE (std::isfinite (g.graph->dbForY (3.0f)));
    EXPECT_TRUE (g.graph->readoutAt (10.0f).startsWith ("now"));
    (void)g.paint();
}

TEST (ScrollingGraph, ACaptionReplacesTheLevelLanes)
{
    ScopedSkin skin (Skin::dark);
    // The output curve's stroke: pixels of the (blue) primary accent in the rows around -10 dB.
    const auto outputInk = [] (Graph& g)
    {
        const auto image = g.paint();
        const auto y = juce::roundToInt (g.graph->yForDb (-10.0f));
        int n = 0;
        for (int x = 10; x < 290; ++x)
            for (int dy = -1; dy <= 1; ++dy)
            {
                const auto p = image.getPixelAt (x, y + dy);
                // Blue must clearly exceed red, so that grey or white grid and text pixels are not
                // counted.
                n += p.getBlue() > 150 && p.getBlue() > p.getRed() + 100 ? 1 : 0;
            }
        return n;
    };

    Graph lanes;
    lanes.push ({ -30.0f, -10.0f, 0.0f, -120.0f }, 600);
    lanes.frame();
    // 280 columns are sampled, so a stroke along the whole width gives at least about one pixel in
    // each; 250 leaves room for a few misses.
    EXPECT_GT (outputInk (lanes), 250);

    Graph captioned;
    captioned.graph->setDetector (true, 0.0f, "det", "Sidechain detector");
    captioned.push ({ -30.0f, -10.0f, 0.0f, -120.0f }, 600);
    captioned.frame();
    EXPECT_EQ (outputInk (captioned), 0);
}

TEST (ScrollingGraph, DrainsAtMost2048FramesADisplayFrame)
{
    Graph g;
    g.push ({ -20.0f, -20.0f, 0.0f, -20.0f }, 3000);
    g.frame();
    // One frame takes 2048 of the 3000 and leaves 952, which the next frame finishes.
    EXPECT_EQ (g.fifo->fifo.getNumReady(), 3000 - ScrollingGraph::maxFramesPerRead);
    g.frame();
    EXPECT_EQ (g.fifo->fifo.getNumReady(), 0);
    EXPECT_TRUE (g.graph->readoutAt (0.0f).contains ("in -20.0"));
}

TEST (ScrollingGraph, TheReadoutIsRebuiltAtMostEightTimesASecond)
{
    Graph g;
    const auto plot = g.graph->plotBounds();
    // 0.1 px inside the right edge is nearest to the newest frame, as frames lie about 0.5 px
    // apart.
    g.graph->mouseMove (test::mouseEvent (*g.graph, {}, { plot.getRight() - 0.1f, 60.0f }, {}));

    juce::StringArray seen;
    for (int f = 0; f < 64; ++f) // one second, a new input level every frame
    {
        g.push ({ -100.0f + (float)f, -120.0f, 0.0f, -120.0f });
        g.frame();
        seen.addIfNotAlreadyThere (g.graph->readoutText());
    }
    // The text changes every 8 display frames, at f = 0, 8, 16 up to 56. The input rises 1 dB a
    // frame, so the second text shows -100 + 8 = -92.
    EXPECT_EQ (seen.size(), 8);
    EXPECT_TRUE (seen[0].startsWith ("now   in -100.0")) << "the first frame after a move rebuilds at once";
    EXPECT_TRUE (seen[1].startsWith ("now   in -92.0"));

    // Leaving the plot hides the readout; nothing is rebuilt meanwhile.
    g.graph->mouseExit (test::mouseEvent (*g.graph, {}, { -5.0f, 60.0f }, {}));
    const auto last = g.graph->readoutText();
    // 20 frames span more than two rebuild periods, and -50.0 differs from the last level shown,
    // -44.0, so a rebuild would change the text.
    for (int f = 0; f < 20; ++f)
    {
        g.push ({ -50.0f, -120.0f, 0.0f, -120.0f });
        g.frame();
    }
    EXPECT_EQ (g.graph->readoutText(), last);
}

TEST (ScrollingGraph, ShiftDragMovesTheThresholdFifteenHundredthsOfThePointerInOneUndoStep)
{
    ThresholdRig r;
    ASSERT_FLOAT_EQ (r.graph->threshold(), -12.0f);

    // 40 px span 20 dB on a plot of 120 px for 60 dB; with Shift, 0.15 of that.
    r.dragBy (40.0f, Mods::shiftModifier);
    // 40 px at 2 px per dB is 20 dB, and 0.15 of it is 3 dB: -12 - 3 = -15.
    EXPECT_NEAR (r.graph->threshold(), -15.0f, 1e-4f);
    EXPECT_NEAR (r.product.realValue ("gain"), -15.0f, 1e-4f);
    EXPECT_EQ (r.product.undoSteps(), 1);
    EXPECT_EQ (r.gestures.begins, 1);
    EXPECT_EQ (r.gestures.ends, 1);

    // Also puts the line back at -12 dB, where the next drag starts; 20 dB lower would be -32,
    // which is held at -24.
    r.product.undoManager.undo();
    EXPECT_NEAR (r.product.realValue ("gain"), -12.0f, 1e-4f);

    // Without Shift the full 20 dB, stopped at the parameter's range end.
    r.dragBy (40.0f, 0);
    EXPECT_FLOAT_EQ (r.product.realValue ("gain"), -24.0f);
    r.dragBy (-1000.0f, 0);
    EXPECT_FLOAT_EQ (r.product.realValue ("gain"), 24.0f) << "above the plot the value goes on to the range end";
}

TEST (ScrollingGraph, APressAwayFromTheLineDragsNothing)
{
    ThresholdRig r;
    // 20 px below the line is well outside its grab distance, so even a drag that moves on from
    // there must leave the parameter alone.
    const auto y = r.lineY() + 20.0f;
    r.graph->mouseDown (r.at (y));
    r.graph->mouseDrag (r.at (y + 30.0f, 0, 1, y));
    r.graph->mouseUp (r.at (y + 30.0f, 0, 1, y));
    EXPECT_FLOAT_EQ (r.product.realValue ("gain"), -12.0f);
    EXPECT_EQ (r.gestures.begins, 0);
    EXPECT_EQ (r.product.undoSteps(), 0);
}

TEST (ScrollingGraph, DoubleClickNearTheLineResetsItInOneUndoStep)
{
    ThresholdRig r;
    r.doubleClickAt (r.lineY() + 20.0f);
    EXPECT_FLOAT_EQ (r.product.realValue ("gain"), -12.0f) << "away from the line: nothing";
    EXPECT_EQ (r.product.undoSteps(), 0);

    r.doubleClickAt (r.lineY() + 5.0f);
    EXPECT_FLOAT_EQ (r.product.realValue ("gain"), 0.0f);
    EXPECT_FLOAT_EQ (r.graph->threshold(), 0.0f);
    EXPECT_EQ (r.product.undoSteps(), 1);
    // The two are compared with each other rather than with a number, because the presses around
    // the double-click may open gestures of their own.
    EXPECT_EQ (r.gestures.begins, r.gestures.ends) << "every gesture ends";

    r.product.undoManager.undo();
    EXPECT_FLOAT_EQ (r.product.realValue ("gain"), -12.0f);
}

TEST (ScrollingGraph, TheHelpAndTheLineFollowThePointer)
{
    Graph plain;
    EXPECT_EQ (plain.graph->getProperties()["tovanHelp"].toString(),
               "History: hover to read input, output and gain change at that moment");

    ThresholdRig r;
    const auto help = [&r] { return r.graph->getProperties()["tovanHelp"].toString(); };
    EXPECT_EQ (help(), "History: hover to read levels. Drag the dashed gain line to change it");
    EXPECT_EQ (r.graph->getDescription(), help());

    // 6 px is the furthest distance tested that still counts as near the line; at 7 px the cursor
    // is the normal one again.
    r.graph->mouseMove (r.at (r.lineY() + 6.0f));
    EXPECT_EQ (help(), "Gain line: drag, Shift = fine, double-click = default");
    EXPECT_EQ (r.graph->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::UpDownResizeCursor));
    r.frame();
    // One step of an exponential ease with a time constant of 80 ms over 1/60 s, about 0.188. The
    // first frame counts as 1/60 s here, not as the fixture's 1/64 s.
    EXPECT_NEAR (r.graph->lineHighlight(), 1.0f - std::exp (-1000.0f / 60.0f / 80.0f), 1e-5f);

    r.graph->mouseMove (r.at (r.lineY() + 7.0f));
    EXPECT_EQ (r.graph->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));
    r.graph->mouseExit (r.at (r.lineY() + 30.0f));
    EXPECT_EQ (help(), "History: hover to read levels. Drag the dashed gain line to change it");

    // Unbinding removes the line and its help.
    r.graph->setThresholdParameter (nullptr, nullptr);
    EXPECT_FALSE (r.graph->isNearThreshold (r.lineY()));
    EXPECT_EQ (help(), "History: hover to read input, output and gain change at that moment");
}

TEST (ScrollingGraph, AGraphDestroyedDuringADragEndsTheGesture)
{
    ThresholdRig r;
    r.graph->mouseDown (r.at (r.lineY()));
    EXPECT_EQ (r.gestures.begins, 1);
    // The product and the gesture counter are still alive here, so the end of the gesture can be
    // observed; the fixture's destructor later resets an already empty pointer, which does
    // nothing.
    r.graph.reset();
    EXPECT_EQ (r.gestures.ends, 1);
}

} // namespace
} // namespace tovan
