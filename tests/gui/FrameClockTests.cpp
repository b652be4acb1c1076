/*
 * Checks how frame times become steps and that the clock and timer really fire. The first two
 * tests feed hand-picked times in seconds, so their results do not depend on the machine; the last
 * two run the real message loop and ask just for a minimum number of calls.
 */
#include "gui/compat/FrameClock.h"
#include "gui/compat/TimedCallback.h"
#include "tests/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

namespace tovan
{
namespace
{
TEST (FrameStep, FirstSixtiethThenElapsedClamped)
{
    compat::FrameStep step;
    EXPECT_DOUBLE_EQ (step.next (100.0), 1.0 / 60.0);
    EXPECT_NEAR (step.next (100.02), 0.02, 1e-12);
    EXPECT_DOUBLE_EQ (step.next (105.0), 0.1) << "a long pause steps at most 0.1 s";
    EXPECT_DOUBLE_EQ (step.next (104.0), 0.0) << "time running backwards never steps back";
    // Measured from 104.0, not 105.0: a time that runs backwards still becomes the new reference,
    // otherwise this step would be 0 too.
    EXPECT_NEAR (step.next (104.05), 0.05, 1e-12);
    step.reset();
    EXPECT_DOUBLE_EQ (step.next (200.0), 1.0 / 60.0);
}

TEST (FrameClock, PassesTimeAndStep)
{
    // Declared before the clock, so it outlives the clock attached to it.
    juce::Component component;
    std::vector<std::pair<double, double>> frames;
    compat::FrameClock clock (component, [&frames] (double now, double dt) { frames.emplace_back (now, dt); });

    // Called by hand; the component is on no window here, so no display frame adds an entry.
    clock.onFrame (10.0);
    clock.onFrame (10.01);
    clock.onFrame (12.0);
    ASSERT_EQ (frames.size(), 3u);
    EXPECT_DOUBLE_EQ (frames[0].first, 10.0);
    EXPECT_DOUBLE_EQ (frames[0].second, 1.0 / 60.0);
    EXPECT_NEAR (frames[1].second, 0.01, 1e-12);
    EXPECT_DOUBLE_EQ (frames[2].second, 0.1);
}

TEST (FrameClock, RunsOnDisplayFramesOfAWindow)
{
    if (!test::prepareDisplay())
        GTEST_SKIP() << "no display";

    juce::Component component;
    component.setSize (60, 40);
    int frames = 0;
    double lastNow = 0.0;
    compat::FrameClock clock (component,
                              [&] (double now, double)
                              {
                                  ++frames;
                                  lastNow = now;
                              });

    component.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    component.setVisible (true);
    test::pumpMessages (300);
    component.removeFromDesktop();

    // In 300 ms a 60 Hz display gives about 18 frames; the low bound leaves room for a slow
    // machine.
    EXPECT_GT (frames, 3) << "VBlankAttachment drives the clock while the component is on a window";
    EXPECT_NEAR (lastNow, compat::FrameClock::nowSeconds(), 1.0);
}

TEST (TimedCallback, RunsItsFunctionOnTheMessageThread)
{
    int calls = 0;
    compat::TimedCallback timer ([&calls] { ++calls; });
    timer.startTimer (5);
    test::pumpMessages (100);
    timer.stopTimer();
    EXPECT_GT (calls, 2);
}

} // namespace
} // namespace tovan
