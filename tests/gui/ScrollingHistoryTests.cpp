#include "gui/ScrollingHistory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace tovan
{
namespace
{
/** A frame that remembers its place in the stream; -1 marks an empty slot. */
struct Numbered
{
    int number = -1;
};

using History = ScrollingHistory<Numbered>;
constexpr int ringSize = 2658;

/** A source with the pull contract: hands its pending frames over, oldest first. */
struct Source
{
    std::vector<Numbered> pending;
    int next = 0;

    void produce (int count)
    {
        for (int i = 0; i < count; ++i)
            pending.push_back ({ next++ });
    }

    template <typename Take>
    int pull (Take&& take)
    {
        for (const auto& f : pending)
            take (f);
        const auto n = (int)pending.size();
        pending.clear();
        return n;
    }
};

void pushFrames (History& h, int count, int firstNumber = 0)
{
    for (int i = 0; i < count; ++i)
        h.push ({ firstNumber + i });
}

TEST (ScrollingHistory, PullTakesEveryPendingFrameInOrder)
{
    History h (ringSize);
    Source source;
    source.produce (5);
    EXPECT_EQ (h.pull (source), 5);
    EXPECT_EQ (h.pull (source), 0);
    EXPECT_DOUBLE_EQ (h.framesWritten(), 5.0);
    h.advance (1.0); // far enough to show the newest
    EXPECT_EQ (h.shownAged (0).number, 4);
    EXPECT_EQ (h.shownAged (4).number, 0);
}

TEST (ScrollingHistory, FirstFrameStepsAtMostFourFramesAndNeverPastTheNewest)
{
    struct Case
    {
        int frames;
        double expectedPosition;
    };
    // A first display frame steps 1/60 s: four frames at 240 frames a second.
    for (const auto& c : { Case { 10, 4.0 }, Case { 3, 3.0 }, Case { 0, 0.0 } })
    {
        History h (ringSize);
        pushFrames (h, c.frames);
        h.advance (1.0 / 60.0);
        EXPECT_NEAR (h.position(), c.expectedPosition, 1e-9) << c.frames << " frames";
    }
}

TEST (ScrollingHistory, ABurstIsShownAtMostNinetySixFramesBehind)
{
    History h (ringSize);
    pushFrames (h, 200);
    h.advance (1.0 / 60.0);
    EXPECT_DOUBLE_EQ (h.position(), 200.0 - 96.0);
    EXPECT_DOUBLE_EQ (h.lag(), 96.0);
    EXPECT_EQ (h.shownAged (0).number, 199 - 96);
}

TEST (ScrollingHistory, WithNothingArrivingThePositionReachesTheNewestAndStays)
{
    History h (ringSize);
    pushFrames (h, 50);
    for (int i = 0; i < 30; ++i)
        h.advance (1.0 / 60.0);
    EXPECT_DOUBLE_EQ (h.position(), 50.0);
    h.advance (1.0 / 60.0);
    EXPECT_DOUBLE_EQ (h.position(), 50.0);
    EXPECT_EQ (h.shownAged (0).number, 49);
}

TEST (ScrollingHistory, SpeedStaysWithinItsBoundsWhateverTheArrivals)
{
    constexpr double slowest = 1.0 - 2.0 / 240.0;
    constexpr double fastest = 1.1;
    struct Case
    {
        const char* what;
        int framesPerBurst;     // frames that arrive together
        int displayFramesApart; // display frames between two bursts
    };
    const Case cases[] = {
        { "steady, four a frame", 4, 1 },
        { "starved, one a frame", 1, 1 },
        { "flooded, ten a frame", 10, 1 },
        { "large host blocks, 48 every 12 frames", 48, 12 },
        { "huge bursts, 400 every 100 frames", 400, 100 },
    };
    for (const auto& c : cases)
    {
        History h (ringSize);
        bool sawSlowest = false, sawFastest = false;
        for (int frame = 0; frame < 60 * 30; ++frame)
        {
            if (frame % c.displayFramesApart == 0)
                pushFrames (h, c.framesPerBurst);
            h.advance (1.0 / 60.0);
            ASSERT_GE (h.speed(), slowest - 1e-12) << c.what;
            ASSERT_LE (h.speed(), fastest + 1e-12) << c.what;
            ASSERT_LE (h.lag(), 96.0) << c.what;
            ASSERT_GE (h.lag(), 0.0) << c.what;
            sawSlowest = sawSlowest || std::abs (h.speed() - slowest) < 1e-12;
            sawFastest = sawFastest || std::abs (h.speed() - fastest) < 1e-12;
        }
        if (c.framesPerBurst == 1)
        {
            EXPECT_TRUE (sawSlowest) << c.what << ": running dry slows the clock to its floor";
        }
        if (c.framesPerBurst == 10)
        {
            EXPECT_TRUE (sawFastest) << c.what << ": a pile-up speeds it up by 10 %";
        }
    }

    // Random timing, including stalls and steps that run backwards (dt 0).
    History h (ringSize);
    std::mt19937 random (7);
    std::uniform_int_distribution<int> burst (0, 30);
    std::uniform_real_distribution<double> dt (0.0, 0.1);
    for (int frame = 0; frame < 20000; ++frame)
    {
        pushFrames (h, burst (random));
        h.advance (dt (random));
        ASSERT_GE (h.speed(), slowest - 1e-12);
        ASSERT_LE (h.speed(), fastest + 1e-12);
    }
}

TEST (ScrollingHistory, ASteadyStreamSettlesToNominalSpeedWithAFewFramesInHand)
{
    History h (ringSize);
    for (int frame = 0; frame < 60 * 20; ++frame)
    {
        pushFrames (h, 4);
        h.advance (1.0 / 60.0);
    }
    EXPECT_NEAR (h.speed(), 1.0, 0.02);
    EXPECT_GE (h.lag(), 1.0);
    EXPECT_LE (h.lag(), 12.0);
}

TEST (ScrollingHistory, ShownAgedCountsBackFromTheShownFrameAndCapsAtTheOldestSlot)
{
    History h (ringSize);
    pushFrames (h, 3000); // wraps the ring
    for (int i = 0; i < 200; ++i)
        h.advance (1.0 / 60.0);
    ASSERT_DOUBLE_EQ (h.lag(), 0.0);
    EXPECT_EQ (h.shownAged (0).number, 2999);
    EXPECT_EQ (h.shownAged (10).number, 2989);
    EXPECT_EQ (h.shownAged (ringSize - 1).number, 3000 - ringSize) << "the oldest slot";
    EXPECT_EQ (h.shownAged (ringSize + 500).number, 3000 - ringSize) << "an age beyond the ring is capped";
    EXPECT_EQ (h.shownAged (std::numeric_limits<int>::max()).number, 3000 - ringSize);
    EXPECT_EQ (h.shownAged (-5).number, 2999) << "a negative age shows the newest";
}

TEST (ScrollingHistory, UnwrittenSlotsAreEmptyFrames)
{
    History h (ringSize);
    pushFrames (h, 10);
    h.advance (1.0);
    EXPECT_EQ (h.shownAged (9).number, 0);
    EXPECT_EQ (h.shownAged (10).number, -1);
    EXPECT_EQ (h.shownAged (2000).number, -1);
}

TEST (ScrollingHistory, BacklogKeepsItsFractionAfterMoreThanTwoToTheTwentyFourFrames)
{
    // 2^24 frames are about 19 hours at 240 frames a second; beyond them a float cannot hold the
    // count to a frame, let alone the shown position's fraction.
    constexpr int beyond = (1 << 24) + 3;
    History h (ringSize);
    pushFrames (h, beyond);
    h.advance (0.0); // the backlog clamp puts the position 96 frames behind
    ASSERT_DOUBLE_EQ (h.lag(), 96.0);
    h.advance (93.75 / 240.0); // then 93.75 frames on at nominal speed
    EXPECT_DOUBLE_EQ (h.lag(), 2.25);
    EXPECT_FLOAT_EQ (h.shownFraction(), -0.25f);
    EXPECT_EQ (h.shownAged (0).number, beyond - 1 - 2);
    EXPECT_EQ (h.shownAged (1).number, beyond - 1 - 3);

    // Playback glides between frames in steps of 15/16 of a frame (1/256 s, exact in binary), and
    // the fraction follows every step exactly.
    History glide (ringSize);
    pushFrames (glide, beyond);
    glide.advance (0.0);
    for (int k = 1; k <= 8; ++k)
    {
        glide.advance (1.0 / 256.0);
        const auto lag = 96.0 - 0.9375 * k;
        EXPECT_DOUBLE_EQ (glide.lag(), lag) << k;
        EXPECT_FLOAT_EQ (glide.shownFraction(), (float)(std::floor (lag) - lag)) << k;
    }
}

} // namespace
} // namespace tovan
