/*
 * Tests the screen by hand: each one feeds display times to onFrame and pushes frames into the
 * processor's modulation history, with no audio running. A frame carries its own number in
 * value[0][0], so reading back what the screen shows tells exactly which frame playback stands on.
 * The fixture's nextFrame keeps the numbers rising through a test, which lets lost, repeated or
 * reordered frames show up as wrong numbers or counts. The last two tests leave the screen out and
 * check the history's reader guard and the fixed-size list of moved areas on their own.
 */
#include "product/VorlanProcessor.h"
#include "product/VorlanScreen.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace vorlan
{
namespace
{
using Frame = ModulationHistory::Frame;

/** A frame of the Chorus that carries its place in the stream in its first value. */
Frame numbered (int n)
{
    Frame f;
    // A float holds whole numbers exactly up to 16,777,216, far above the few thousand frames a
    // test pushes, so the number survives the cast back to int.
    f.value[0][0] = (float)n;
    f.mode = indexOf (Mode::chorus);
    f.voices = 1;
    f.channels = 1;
    return f;
}

/** A processor standing in for the audio thread: it pushes numbered frames into the history. */
struct ScreenFrames : ::testing::Test
{
    VorlanProcessor processor;
    int nextFrame = 0;

    // ASSERT_TRUE needs a void function and leaves only this helper when the history refuses a
    // frame, not the calling test. The number is used up even then.
    void produce (int count)
    {
        for (int i = 0; i < count; ++i)
            ASSERT_TRUE (processor.modulationHistory.push (numbered (nextFrame++)));
    }

    void set (const juce::String& id, float value)
    {
        // The host-facing setter takes 0 to 1, so tests can give real units such as 70 for a depth
        // of 70%.
        auto* p = processor.apvts.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    static int shownNumber (const VorlanScreen& screen, int age = 0)
    {
        return (int)screen.playback().shownAged (age).value[0][0];
    }
};

// Frames 0 to 299 are already waiting when the screen is built. Its constructor must empty the
// FIFO without counting them as written, or the plot would open on old movement.
TEST_F (ScreenFrames, StartsFromFramesProducedAfterItExists)
{
    produce (300);
    VorlanScreen screen (processor);
    EXPECT_EQ (processor.modulationHistory.fifo.getNumReady(), 0);
    EXPECT_EQ (screen.playback().framesWritten(), 0.0);

    produce (10);
    screen.onFrame (50.0);
    EXPECT_EQ (screen.playback().framesWritten(), 10.0);
    // Ten frames are in, and a step of 1/60 s plays four of them. Position 4 stands on the fourth
    // frame, which is number 303 because the discarded ones took 0 to 299.
    EXPECT_NEAR (screen.playback().position(), 4.0, 1e-9) << "the first display frame steps 1/60 s";
    EXPECT_EQ (shownNumber (screen), 300 + 3);
}

TEST_F (ScreenFrames, StartsWithTheAxisAndWindowOfTheParameters)
{
    VorlanScreen screen (processor);
    const auto& axis = screen.currentAxis();
    // At the default 50% depth the sweep runs from 12 to 15 ms, and the expected axis leaves one
    // tick of 1.5 beyond each end: 10.5 to 16.5.
    EXPECT_FALSE (axis.log);
    EXPECT_FLOAT_EQ (axis.lo, 10.5f);
    EXPECT_FLOAT_EQ (axis.hi, 16.5f);
    EXPECT_FLOAT_EQ (axis.tick, 1.5f);
    EXPECT_FLOAT_EQ (screen.currentWindow(), 10.0f / 3.0f);
    EXPECT_EQ (screen.getProperties()["tovanHelp"].toString(),
               "Voices over time: drag DEPTH up/down for depth, sideways for rate");
    EXPECT_EQ (screen.getDescription(), "Voices over time: drag DEPTH up/down for depth, sideways for rate");
    EXPECT_TRUE (screen.isOpaque());
}

TEST_F (ScreenFrames, ABurstPlaysBackNinetySixFramesBehindTheNewest)
{
    VorlanScreen screen (processor);
    // This first call only gives the screen a clock, so that the call after the burst is an
    // ordinary step of 1/60 s.
    screen.onFrame (1.0);
    produce (200);
    screen.onFrame (1.0 + 1.0 / 60.0);
    // Four frames played out of 200 would leave the position about 196 behind. The lag is held to
    // 96 instead, so the newest frame, 199, gives 103 as the one shown.
    EXPECT_DOUBLE_EQ (screen.playback().lag(), 96.0);
    EXPECT_EQ (shownNumber (screen), 199 - 96);
}

TEST_F (ScreenFrames, RepaintsThePlotOnlyWhileFramesArriveOrSettingsChange)
{
    VorlanScreen screen (processor);
    screen.setPlotArea ({ 10, 10, 500, 300 });
    double t = 2.0;
    const auto frame = [&] { screen.onFrame (t += 1.0 / 60.0); };

    produce (4);
    frame();
    EXPECT_EQ (screen.plotRepaintRequests(), 1);

    // Nothing arrives: the position catches up with the newest frame, then the plot stays still.
    for (int i = 0; i < 10; ++i)
        frame();
    // The count is taken after ten idle frames rather than written as a number, so the test
    // doesn't depend on how many repaints the catching up needs.
    const auto settled = screen.plotRepaintRequests();
    for (int i = 0; i < 10; ++i)
        frame();
    EXPECT_EQ (screen.plotRepaintRequests(), settled);

    set ("depth", 70.0f);
    frame();
    EXPECT_EQ (screen.plotRepaintRequests(), settled + 1) << "a settings change repaints";
    frame();
    EXPECT_EQ (screen.plotRepaintRequests(), settled + 1);
}

TEST_F (ScreenFrames, RefitsTheAxisAndWindowOnlyWhenTheyNoLongerSuit)
{
    VorlanScreen screen (processor);
    double t = 3.0;
    const auto frame = [&] { screen.onFrame (t += 1.0 / 60.0); };

    set ("depth", 70.0f); // 12 to 16.2 ms: still inside 10.5 to 16.5
    frame();
    EXPECT_FLOAT_EQ (screen.currentAxis().lo, 10.5f);
    EXPECT_FLOAT_EQ (screen.currentAxis().hi, 16.5f);
    // The settings follow the parameter at once even though the axis above stays as it was.
    EXPECT_FLOAT_EQ (screen.currentSettings().depth, 70.0f);

    set ("depth", 100.0f); // 12 to 18 ms leaves it
    frame();
    // The 12 to 18 ms sweep now gets ticks of 3, and again one tick of room at each end: 9 to 21.
    EXPECT_FLOAT_EQ (screen.currentAxis().lo, 9.0f);
    EXPECT_FLOAT_EQ (screen.currentAxis().hi, 21.0f);
    EXPECT_FLOAT_EQ (screen.currentAxis().tick, 3.0f);

    set ("mode", valueOf (Mode::phaser));
    frame();
    EXPECT_TRUE (screen.currentAxis().log);

    // 0.6 Hz shows two cycles in 10/3 s; 0.8 Hz shows 2.7, kept; 5 Hz would show 16.7: refit.
    set ("rate", 0.8f);
    frame();
    EXPECT_FLOAT_EQ (screen.currentWindow(), 10.0f / 3.0f);
    set ("rate", 5.0f);
    frame();
    // Two cycles at 5 Hz last only 0.4 s, but the window expected is 0.5 s, which shows two and a
    // half.
    EXPECT_NEAR (screen.currentWindow(), 0.5f, 1e-5f);
    set ("rate", 4.0f); // two cycles in 0.5 s: kept
    frame();
    EXPECT_NEAR (screen.currentWindow(), 0.5f, 1e-5f);
}

TEST_F (ScreenFrames, ADisplayFrameAllocatesNothing)
{
    VorlanScreen screen (processor);
    screen.setPlotArea ({ 0, 0, 600, 300 });
    screen.setVisible (true);
    double t = 4.0;
    // The first display frame runs before counting starts, so only the frames after it have to be
    // free of allocations.
    screen.onFrame (t);
    float depth = 50.0f;

    int allocations = 0;
    for (int i = 0; i < 240; ++i)
    {
        produce (i % 7 == 0 ? 40 : 4);
        // Depth climbs from 55 to 90 in eight changes. At 80 the sweep reaches 16.8 ms and leaves
        // the first axis, which ends at 16.5, so a counted frame has to refit.
        if (i % 30 == 0)
            set ("depth", depth += 5.0f); // settings change: refits run inside the frame
        // Built after produce and set, so that only onFrame is counted. Each round's counter
        // starts from zero, which is why the counts are added up.
        tovan::test::AllocationCounter counter;
        screen.onFrame (t += 1.0 / 60.0);
        allocations += counter.count();
    }
    EXPECT_EQ (allocations, 0);
    // Shows that the frames really flowed while nothing was allocated: 35 bursts of 40 and 205
    // rounds of 4 make 2220 produced.
    EXPECT_GT (screen.playback().framesWritten(), 900.0);
}

TEST_F (ScreenFrames, TwoScreensOnOneProcessorShareTheFramesWithoutCorruptingTheFifo)
{
    // Hosts make one editor per processor, but nothing forbids a second. Both screens drain on the
    // message thread: each sees a share of the frames, every frame reaches exactly one of them, in
    // order, and the FIFO keeps working.
    VorlanScreen first (processor);
    auto second = std::make_unique<VorlanScreen> (processor);
    double t = 5.0;
    for (int i = 0; i < 200; ++i)
    {
        produce (4);
        first.onFrame (t);
        // The first screen has just emptied the FIFO, so the second finds 0, 1 or 2 frames in
        // turn: uneven shares, sometimes none.
        produce (i % 3);
        second->onFrame (t);
        t += 1.0 / 60.0;
    }
    const auto takenByFirst = first.playback().framesWritten();
    const auto takenBySecond = second->playback().framesWritten();
    // Both screens exist before the first push, so neither discards anything, and the two counts
    // must add up to every number handed out.
    EXPECT_EQ (takenByFirst + takenBySecond, (double)nextFrame);
    EXPECT_GT (takenBySecond, 0.0);
    EXPECT_EQ (processor.modulationHistory.fifo.getNumReady(), 0);
    // A juce::AbstractFifo keeps one slot unused to tell full from empty, so an empty one reports
    // one less than its capacity.
    EXPECT_EQ (processor.modulationHistory.fifo.getFreeSpace(), ModulationHistory::capacity - 1);

    for (const auto* screen : { &first, second.get() })
    {
        const auto count = (int)screen->playback().framesWritten();
        for (int age = 0; age + 1 < std::min (count, VorlanScreen::ringFrames); ++age)
        {
            const auto lag = (int)screen->playback().lag();
            // Ages count back from the playback position, so taking the lag off makes age 0 the
            // newest frame. Each screen has gaps where the other took frames, so numbers need only
            // rise, not follow one another.
            ASSERT_GT (screen->playback().shownAged (age - lag).value[0][0],
                       screen->playback().shownAged (age - lag + 1).value[0][0]);
        }
    }

    // A screen that goes away leaves the other one the whole stream.
    second.reset();
    const auto before = first.playback().framesWritten();
    produce (50);
    first.onFrame (t);
    EXPECT_EQ (first.playback().framesWritten(), before + 50.0);
}

TEST (ModulationHistoryReader, AReaderArrivingDuringAPullGetsNothingAndTheFifoStaysConsistent)
{
    ModulationHistory history;
    for (int i = 0; i < 10; ++i)
        history.push (numbered (i));

    // inner starts at -1, so the 0 expected below can only come from the nested pull having run
    // and returned.
    int outer = 0, inner = -1;
    const auto taken = history.pull (
        [&] (const Frame&)
        {
            // Only the first frame starts a nested pull, which stands in for a second reader
            // arriving while the first is still reading.
            if (outer++ == 0)
                inner = history.pull ([] (const Frame&) {});
        });
    EXPECT_EQ (taken, 10);
    EXPECT_EQ (outer, 10);
    EXPECT_EQ (inner, 0) << "the second reader waits its turn";
    EXPECT_EQ (history.fifo.getNumReady(), 0);
    EXPECT_EQ (history.fifo.getFreeSpace(), ModulationHistory::capacity - 1);

    // One more push and pull shows that the turn was given back when the outer pull ended.
    history.push (numbered (10));
    int next = -1;
    EXPECT_EQ (history.pull ([&] (const Frame& f) { next = (int)f.value[0][0]; }), 1);
    EXPECT_EQ (next, 10);
}

TEST (VorlanScreenMovedAreas, AnAreaBeyondItsRoomJoinsTheLastAndNothingIsWrittenPastIt)
{
    // A moving group with more parts than the areas have room for: every area added is still covered.
    using MovedAreas = VorlanScreen::MovedAreas;
    MovedAreas moved;
    std::vector<juce::Rectangle<float>> added;
    for (int i = 0; i < MovedAreas::capacity + 3; ++i)
    {
        // The areas are 5 wide and start 10 apart, so none covers another by chance. The last
        // three must have widened the final entry to be found below.
        added.emplace_back (10.0f * (float)i, 2.0f * (float)i, 5.0f, 4.0f);
        moved.add (added.back());
    }
    EXPECT_EQ (moved.count, MovedAreas::capacity);
    for (const auto& a : added)
        EXPECT_TRUE (std::any_of (moved.begin(), moved.end(), [&a] (const auto& r) { return r.contains (a); }))
            << a.toString();
}

} // namespace
} // namespace vorlan
