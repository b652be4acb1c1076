/*
 * Checks how recorded modulation frames become the lines and the L and R labels on the plot. A
 * test pushes frames into a history, moves its playback clock, has traces built for a view, and
 * then takes the paths apart to count points and compare positions. In these views time runs from
 * x 44 to 16 px before the right edge, where now is, at 240 frames a second. Further tests hold
 * the storage-reusing build and the extent computed without paths to the result of the plain
 * build, so all three must change together.
 */
#include "product/ScreenTraces.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vorlan
{
namespace
{
using namespace screen;
using Frame = ModulationHistory::Frame;
using History = tovan::ScrollingHistory<Frame>;

// 99 frames more than the 2559 that traceSpacing looks back at most, which leaves room for the 96
// frames the clock may lag behind the newest.
constexpr int ringFrames = 2658;

// Gives each channel and voice a value of its own, so that mixed-up lanes show: from 12, the
// second voice of the second channel gets 13.25. Slots beyond the given channels and voices keep
// the frame's defaults. The counts are not checked against the array; the tests stay within 2
// channels and 4 voices.
Frame frameOf (Mode mode, int channels, int voices, float value)
{
    Frame f;
    f.mode = indexOf (mode);
    f.channels = channels;
    f.voices = voices;
    for (int c = 0; c < channels; ++c)
        for (int v = 0; v < voices; ++v)
            f.value[c][v] = value + (float)c + 0.25f * (float)v;
    return f;
}

/** The points of a path, sub-path by sub-path. */
std::vector<std::vector<juce::Point<float>>> subPaths (const juce::Path& path)
{
    std::vector<std::vector<juce::Point<float>>> result;
    juce::Path::Iterator it (path);
    while (it.next())
    {
        // A start element adds both the entry and its first point, so there is an entry for back()
        // when a line element follows. Other element types are skipped.
        if (it.elementType == juce::Path::Iterator::startNewSubPath)
            result.emplace_back();
        if (it.elementType == juce::Path::Iterator::startNewSubPath || it.elementType == juce::Path::Iterator::lineTo)
            result.back().push_back ({ it.x1, it.y1 });
    }
    return result;
}

// Counts points, not line segments, so a sub-path of a single point counts as 1 and a gap does not
// change the sum.
size_t pointCount (const juce::Path& path)
{
    size_t n = 0;
    for (const auto& sub : subPaths (path))
        n += sub.size();
    return n;
}

/** A history whose shown position is the newest frame. */
struct Recording
{
    History history { ringFrames };

    void add (const Frame& f, int count = 1)
    {
        for (int i = 0; i < count; ++i)
            history.push (f);
    }

    /** Plays back up to the newest frame. */
    const History& caughtUp()
    {
        // Far longer than any recording made with this type (3000 frames are 12.5 s), so the clock
        // arrives at the newest frame and is held there. It has to be called again after further
        // frames are added. The returned reference points into this object and must not outlive
        // it.
        history.advance (1000.0);
        return history;
    }
};

TEST (TraceSpacing, ThinsToPointsAtMostOneAndAHalfPixelsApart)
{
    // 10 s are 2400 frames over 500 - 60 = 440 px, or 0.183 px a frame. Eight frames make 1.47 px,
    // nine would exceed 1.5.
    const auto tenSeconds = traceSpacing (500.0f, 10.0f);
    EXPECT_NEAR (tenSeconds.pixelsPerFrame, 440.0f / 2400.0f, 1e-6f);
    EXPECT_EQ (tenSeconds.step, 8);
    EXPECT_EQ (tenSeconds.count, 2400);
    EXPECT_EQ (tenSeconds.firstAge, 2400);

    // The product's plot, 682 wide: 2/3 s gives 160 frames over 622 px, wider than a point step.
    const auto fast = traceSpacing (682.0f, 2.0f / 3.0f);
    // 622 / 160 is 3.9 px a frame, already over 1.5, so the step stays at its minimum of 1 and
    // does not fall to 0.
    EXPECT_EQ (fast.step, 1);
    EXPECT_EQ (fast.count, 160);
    EXPECT_EQ (fast.firstAge, 160);

    // 0.01 Hz: the longest window, capped at the look-back; 2559 is not a whole number of steps.
    const auto slow = traceSpacing (682.0f, 10.0f);
    EXPECT_EQ (slow.step, 5);
    EXPECT_EQ (slow.count, 2400);
    const auto capped = traceSpacing (682.0f, 11.0f);
    // 11 s would be 2640 frames. Of the 2559 left by the cap, the oldest point drawn is the
    // largest multiple of the step, 426 * 6 = 2556, so that stepping down from it ends exactly on
    // age 0.
    EXPECT_EQ (capped.step, 6);
    EXPECT_EQ (capped.count, 2559);
    EXPECT_EQ (capped.firstAge, 2556);

    // The margins, 44 px on the left and 16 px on the right, use up all 60 px.
    EXPECT_EQ (traceSpacing (60.0f, 10.0f).count, 0) << "a plot without a time span draws nothing";
    EXPECT_EQ (traceSpacing (500.0f, 0.0f).count, 0);
    // NaN compares false with everything, so a check written as "window <= 0" alone would let it
    // through.
    EXPECT_EQ (traceSpacing (500.0f, std::nanf ("")).count, 0);
}

TEST (Traces, ATenSecondWindowOnAFiveHundredPixelPlotHasThreeHundredAndOnePoints)
{
    Recording r;
    // More than the 2400 frames of the window and than the ring holds, so the oldest are
    // overwritten and the window is full.
    r.add (frameOf (Mode::chorus, 2, 2, 12.0f), 3000);
    Settings s; // Chorus, two voices
    const Axis axis { false, 10.5f, 16.5f, 1.5f };
    const auto t = buildTraces (r.caughtUp(), { s, axis, 500.0f, 188.0f, 10.0f });

    for (int c = 0; c < 2; ++c)
        for (int v = 0; v < 2; ++v)
        {
            const auto sub = subPaths (t.byChannel[(size_t)c][(size_t)v].path);
            ASSERT_EQ (sub.size(), 1u);
            // Ages 2400 down to 0 in steps of 8: 2400 / 8 + 1 points.
            ASSERT_EQ (sub[0].size(), 301u);
            EXPECT_FLOAT_EQ (sub[0].front().x, 44.0f) << "the oldest point is the window's length ago";
            EXPECT_FLOAT_EQ (sub[0].back().x, 484.0f) << "the newest point is now";
            EXPECT_NEAR (sub[0][1].x - sub[0][0].x, 8.0f * 440.0f / 2400.0f, 1e-3f);
        }
    EXPECT_NEAR (t.left (0).last.y, yFor (axis, 188.0f, 12.0f), 1e-4f);
    // Second channel, second voice: 12 + 1 + 0.25.
    EXPECT_NEAR (t.right (1).last.y, yFor (axis, 188.0f, 13.25f), 1e-4f);
    for (int v = 2; v < 4; ++v)
        EXPECT_TRUE (t.left (v).path.isEmpty()) << "voices the settings do not show";
    EXPECT_TRUE (t.stereo());
}

TEST (Traces, AModeChangeLeavesAGap)
{
    Recording r;
    r.add (frameOf (Mode::chorus, 1, 1, 12.0f), 400);
    r.add (frameOf (Mode::flanger, 1, 1, 3.0f), 100);
    r.add (frameOf (Mode::chorus, 1, 1, 13.0f), 300);
    Settings s;
    const Axis axis;
    // 800 frames at one point per frame (622 px / 800 frames is wider than 1.5 px / 2).
    const auto t = buildTraces (r.caughtUp(), { s, axis, 682.0f, 188.0f, 10.0f / 3.0f });
    const auto sub = subPaths (t.left (0).path);
    ASSERT_EQ (sub.size(), 2u) << "the flanger's frames are not drawn";
    // The window reaches back to age 800, but the 800 frames pushed have ages 799 to 0. That one
    // unwritten slot adds no point, which leaves the full 400 and 300.
    EXPECT_EQ (sub[0].size(), 400u);
    EXPECT_EQ (sub[1].size(), 300u);
    const auto px = 622.0f / 800.0f;
    // The last 300 frames have ages 299 to 0, so the trace resumes 299 frames left of now, near x
    // 433.5, with no line across the flanger's part.
    EXPECT_NEAR (sub[1].front().x, 666.0f - 299.0f * px, 1e-3f) << "the new trace starts at its first frame";

    // Shown in the Flanger, only the Flanger's frames remain, and empty slots leave nothing.
    s.mode = Mode::flanger;
    s.voices = 1;
    // The clock already stands at the newest frame and nothing was pushed since, so the history is
    // read without advancing it again.
    const auto f = buildTraces (r.history, { s, axis, 682.0f, 188.0f, 10.0f / 3.0f });
    EXPECT_EQ (pointCount (f.left (0).path), 100u);

    Recording young;
    young.add (frameOf (Mode::chorus, 1, 1, 12.0f), 50);
    const Settings shownInChorus;
    const auto y = buildTraces (young.caughtUp(), { shownInChorus, axis, 682.0f, 188.0f, 10.0f / 3.0f });
    EXPECT_EQ (pointCount (y.left (0).path), 50u) << "slots never written are empty frames and draw nothing";
}

TEST (Traces, MonoFramesDrawNoRightChannelAndOneStereoFrameSwitchesItOn)
{
    Recording r;
    r.add (frameOf (Mode::chorus, 1, 2, 12.0f), 900);
    Settings s;
    const Axis axis;
    const TraceView view { s, axis, 682.0f, 188.0f, 10.0f / 3.0f };
    const auto mono = buildTraces (r.caughtUp(), view);
    EXPECT_FALSE (mono.stereo());
    EXPECT_EQ (mono.channels, 1);
    for (int v = 0; v < 4; ++v)
        EXPECT_TRUE (mono.right (v).path.isEmpty());
    EXPECT_FALSE (mono.left (1).path.isEmpty());

    // After the ten mono frames that follow, this frame has age 10, well inside the 800 frame
    // window. A single stereo frame in view is enough to make the whole picture stereo.
    r.add (frameOf (Mode::chorus, 2, 2, 12.0f));
    r.add (frameOf (Mode::chorus, 1, 2, 12.0f), 10);
    const auto mixed = buildTraces (r.caughtUp(), view);
    EXPECT_TRUE (mixed.stereo());
    EXPECT_EQ (pointCount (mixed.right (0).path), 1u) << "the right channel has the one stereo frame";
}

TEST (Traces, ValuesThatAreNotFiniteBreakTheTrace)
{
    Recording r;
    r.add (frameOf (Mode::chorus, 1, 1, 12.0f), 100);
    auto broken = frameOf (Mode::chorus, 1, 1, 12.0f);
    // Sits between two runs of 100 good frames. It has to be left out like a frame of another
    // mode, with a new sub-path after it, because a NaN coordinate in the path would spoil its
    // bounds and its drawing.
    broken.value[0][0] = std::nanf ("");
    r.add (broken);
    r.add (frameOf (Mode::chorus, 1, 1, 12.0f), 100);
    Settings s;
    const auto t = buildTraces (r.caughtUp(), { s, Axis(), 682.0f, 188.0f, 10.0f / 3.0f });
    const auto sub = subPaths (t.left (0).path);
    ASSERT_EQ (sub.size(), 2u);
    for (const auto& points : sub)
        for (const auto& p : points)
            ASSERT_TRUE (std::isfinite (p.x) && std::isfinite (p.y));
}

TEST (Traces, ChannelLabelsStandAboveAndBelowAndChangeSidesRatherThanCollide)
{
    const auto labelsFor = [] (float leftMs, float rightMs, int channels)
    {
        Recording r;
        auto f = frameOf (Mode::chorus, channels, 1, leftMs);
        // Written even when the frame is mono, so the mono case below also shows that the channel
        // count decides about the R label, not the value present in the slot.
        f.value[1][0] = rightMs;
        r.add (f, 10);
        Settings s;
        const Axis axis { false, 0.0f, 20.0f, 5.0f };
        const auto traces = buildTraces (r.caughtUp(), { s, axis, 682.0f, 188.0f, 10.0f / 3.0f });
        return std::make_pair (traces, channelLabels (traces));
    };

    // The right trace lower (the smaller delay): "L" above its trace, "R" below its own.
    const auto [lowRight, usual] = labelsFor (12.0f, 8.0f, 2);
    // The label is 20 x 18 with its right edge 4 px left of the point: 666 - 4 - 20 = 642. Above a
    // trace its bottom is 8 px clear of the point (26 - 18), below a trace its top is 6 px clear.
    EXPECT_EQ (usual.left, juce::Rectangle<float> (642.0f, lowRight.left (0).last.y - 26.0f, 20.0f, 18.0f));
    EXPECT_EQ (usual.right, juce::Rectangle<float> (642.0f, lowRight.right (0).last.y + 6.0f, 20.0f, 18.0f));

    // The right trace higher: a little (as here, by 32 px) would put both labels in one place.
    const auto [highRight, swapped] = labelsFor (10.0f, 14.7f, 2);
    // 4.7 ms are about 32 px here. Without the swap, L would start at its trace's y - 26 and R at
    // y - 32 + 6, which is the same y - 26.
    EXPECT_EQ (swapped.left.getY(), highRight.left (0).last.y + 6.0f);
    EXPECT_EQ (swapped.right.getY(), highRight.right (0).last.y - 26.0f);
    // Covers equal ends, small and large distances, and the right trace on either side of the left
    // one.
    for (const auto rightMs : { 10.0f, 11.0f, 12.0f, 14.7f, 16.0f, 9.0f, 6.0f })
    {
        const auto labels = labelsFor (10.0f, rightMs, 2).second;
        EXPECT_FALSE (labels.left.intersects (labels.right)) << rightMs;
    }

    const auto mono = labelsFor (12.0f, 8.0f, 1).second;
    EXPECT_FALSE (mono.left.isEmpty());
    EXPECT_TRUE (mono.right.isEmpty()) << "no R in a mono picture";
}

TEST (Traces, ChannelLabelsKeepClearOfOtherTextsAndInTheTracesOrder)
{
    // A plot 188 high with the time labels' row along its bottom (from y 169) and a chip below a
    // reference line at y 100 reaching to x 652; the labels' glyphs, 9 px wide, end at x 642 - 4
    // for points at x 666, so the chip's right end meets them.
    LabelRoom room;
    room.take ({ 600.0f, 168.0f, 82.0f, 20.0f });
    room.take ({ 0.0f, 106.0f, 660.0f, 20.0f });
    // Only the glyphs have to keep clear, not the whole 20 px area. They are right-aligned in it,
    // so they span x 653 to 662 and overlap the chip, which ends at 660.
    room.leftGlyphs = room.rightGlyphs = 9.0f;
    const auto at = [] (float y) { return juce::Point<float> (666.0f, y); };
    const auto glyphs = [] (juce::Rectangle<float> area) { return area.withLeft (area.getRight() - 9.0f); };
    // A label is clear when its glyphs, grown by the clearance, touch no taken area and its full
    // height lies within the plot. Only the first room.count entries of the array are in use.
    const auto clear = [&] (juce::Rectangle<float> area)
    {
        const auto box = glyphs (area).expanded (LabelRoom::clearance);
        for (int i = 0; i < room.count; ++i)
            if (box.intersects (room.taken[(size_t)i]))
                return false;
        return area.getY() >= 0.0f && area.getBottom() <= 188.0f;
    };

    struct Case
    {
        const char* what;
        float left, right;
    };
    // The usual places fail in different ways. For the trace at 95, the place below is 101 to 119
    // and hits the chip at 106 to 126; for the one at 158 it is 164 to 182 and hits the row at
    // 168; for the one at 18, the place above starts at -8, outside the plot.
    const Case cases[] = {
        { "apart, away from everything", 40.0f, 80.0f },
        { "the lower one's label would land on the chip", 60.0f, 95.0f },
        { "the lower one's label would land on the time labels", 130.0f, 158.0f },
        { "both near the bottom", 156.0f, 158.0f },
        { "both at the top", 18.0f, 20.0f },
        { "the upper one's label would land on the chip", 150.0f, 140.0f },
        { "level on the reference line", 100.0f, 100.0f },
    };
    for (const auto& c : cases)
    {
        const auto labels = placeChannelLabels (true, at (c.left), true, at (c.right), 188.0f, room);
        EXPECT_TRUE (clear (labels.left)) << c.what << ": L at " << labels.left.toString();
        EXPECT_TRUE (clear (labels.right)) << c.what << ": R at " << labels.right.toString();
        // Growing one of the two boxes is enough to demand the full clearance between them.
        EXPECT_FALSE (glyphs (labels.left).expanded (LabelRoom::clearance).intersects (glyphs (labels.right)))
            << c.what;
        // The label of the trace that ends higher stays the higher one.
        if (c.left < c.right)
        {
            // y grows downwards, so the smaller y is the higher label.
            EXPECT_LT (labels.left.getY(), labels.right.getY()) << c.what;
        }
        // With equal ends neither branch runs, and either label may be the upper one.
        if (c.right < c.left)
        {
            EXPECT_LT (labels.right.getY(), labels.left.getY()) << c.what;
        }
    }

    // Where nothing is in the way, the labels stand where they always have.
    const auto usual = placeChannelLabels (true, at (40.0f), true, at (80.0f), 188.0f, room);
    // 40 - 26 = 14 for L and 80 + 6 = 86 for R, whose bottom at 104 stays just above the chip at
    // 106.
    EXPECT_EQ (usual.left, juce::Rectangle<float> (642.0f, 14.0f, 20.0f, 18.0f));
    EXPECT_EQ (usual.right, juce::Rectangle<float> (642.0f, 86.0f, 20.0f, 18.0f));
    const auto mono = placeChannelLabels (true, at (160.0f), false, {}, 188.0f, room);
    // A lone trace has its label above: 160 - 26 = 134, between the chip's end at 126 and the time
    // row at 168.
    EXPECT_EQ (mono.left, juce::Rectangle<float> (642.0f, 134.0f, 20.0f, 18.0f));
    EXPECT_TRUE (mono.right.isEmpty());
}

TEST (Traces, SlideByTheClocksFractionEvenAfterHoursOfFrames)
{
    // Beyond 2^24 frames a float can no longer hold the half frame the clock stands between; the
    // traces must still slide by it.
    Recording r;
    // From 2^24 on, neighbouring floats are 2 apart, so a frame position kept as a float would
    // lose the half frame. The extra 101 frames take the clock, 96 behind the newest, past that
    // limit too.
    const int total = (1 << 24) + 101;
    for (int i = 0; i < total; ++i)
        r.history.push (frameOf (Mode::chorus, 1, 1, 12.0f));
    // This call has to come first and with no time passing, so that the lag settles on exactly 96
    // before the half frame is taken off. Using caughtUp() here would put the clock on the newest
    // frame and leave no fraction to test.
    r.history.advance (0.0); // the backlog clamp: 96 frames behind the newest
    r.history.advance (0.5 / 240.0);
    ASSERT_DOUBLE_EQ (r.history.lag(), 95.5);

    Settings s;
    const auto t = buildTraces (r.history, { s, Axis(), 682.0f, 188.0f, 10.0f / 3.0f });
    const auto sub = subPaths (t.left (0).path);
    ASSERT_EQ (sub.size(), 1u);
    const auto px = 622.0f / 800.0f;
    const auto& points = sub[0];
    // px is 0.7775, so age 1 stands at about 665.61. Age 0 would fall half a frame to the right of
    // now, at 666.39, and is held back at 666.
    EXPECT_NEAR (points[points.size() - 2].x, 666.0f - 0.5f * px, 1e-3f) << "age 1 stands half a frame nearer now";
    EXPECT_FLOAT_EQ (points.back().x, 666.0f) << "age 0 is held at now";
}

TEST (Traces, TheExtentWithoutPathsIsTheExtentOfTheBuiltTraces)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<Frame, int>> frames;
        int voices;
    };
    // Settings start in the Chorus, so flanger frames count as another mode. The last case
    // therefore has no points at all, and both ways must agree on an empty extent as well.
    const Case cases[] = {
        { "stereo, two voices", { { frameOf (Mode::chorus, 2, 2, 12.0f), 900 } }, 2 },
        { "mono, one stereo frame",
          { { frameOf (Mode::chorus, 1, 2, 12.0f), 500 }, { frameOf (Mode::chorus, 2, 2, 14.0f), 1 } },
          2 },
        { "a gap of another mode",
          { { frameOf (Mode::chorus, 2, 4, 11.0f), 300 }, { frameOf (Mode::flanger, 2, 4, 3.0f), 200 } },
          4 },
        { "flat and few", { { frameOf (Mode::chorus, 1, 1, 13.0f), 3 } }, 1 },
        { "nothing of the shown mode", { { frameOf (Mode::flanger, 2, 2, 3.0f), 400 } }, 2 },
    };
    const Axis axis;
    for (const auto& c : cases)
    {
        Recording r;
        for (const auto& [frame, count] : c.frames)
            r.add (frame, count);
        Settings s;
        s.voices = c.voices;
        const TraceView view { s, axis, 682.0f, 188.0f, 10.0f / 3.0f };
        const auto& history = r.caughtUp();
        const auto built = traceExtent (buildTraces (history, view));
        // Goes over the history directly, without building paths. The comparisons below are exact,
        // so both ways have to place points with the same arithmetic.
        const auto walked = traceExtent (history, view);
        EXPECT_EQ (walked.points.has_value(), built.points.has_value()) << c.name;
        // Dereferencing an empty optional is undefined. If just one side has points, the check
        // above has already reported it.
        if (walked.points.has_value() && built.points.has_value())
        {
            EXPECT_EQ (*walked.points, *built.points) << c.name;
        }
        EXPECT_EQ (walked.labels.left, built.labels.left) << c.name;
        EXPECT_EQ (walked.labels.right, built.labels.right) << c.name;
    }
}

TEST (Traces, BuiltIntoEarlierTracesTheyAreTheTracesBuiltAfresh)
{
    // The screen builds its traces into the same storage frame after frame: nothing of a picture
    // with more voices, more channels or another mode may linger in the next one.
    struct Case
    {
        const char* name;
        Frame frame;
        int count;
        int voices;
    };
    // The order matters, as each case follows one that may leave something behind: four stereo
    // voices come before two mono ones, and full traces before a picture with nothing to draw.
    const Case cases[] = {
        { "stereo, four voices", frameOf (Mode::chorus, 2, 4, 11.0f), 900, 4 },
        { "mono, two voices", frameOf (Mode::chorus, 1, 2, 12.0f), 500, 2 },
        { "nothing of the shown mode", frameOf (Mode::flanger, 2, 2, 3.0f), 400, 2 },
        { "flat and few", frameOf (Mode::chorus, 1, 1, 13.0f), 3, 1 },
        { "stereo, two voices", frameOf (Mode::chorus, 2, 2, 14.0f), 700, 2 },
    };
    const Axis axis;
    // Lives outside the loop so that each build starts from the previous case's paths, end points
    // and flags.
    Traces reused;
    for (const auto& c : cases)
    {
        Recording r;
        r.add (c.frame, c.count);
        Settings s;
        s.voices = c.voices;
        const TraceView view { s, axis, 682.0f, 188.0f, 10.0f / 3.0f };
        const auto& history = r.caughtUp();
        buildTraces (history, view, reused);
        const auto fresh = buildTraces (history, view);
        EXPECT_EQ (reused.channels, fresh.channels) << c.name;
        // Goes through all eight lanes, also those the case does not draw, since leftovers would
        // sit in exactly those.
        for (size_t channel = 0; channel < 2; ++channel)
            for (size_t voice = 0; voice < 4; ++voice)
            {
                const auto& a = reused.byChannel[channel][voice];
                const auto& b = fresh.byChannel[channel][voice];
                EXPECT_EQ (subPaths (a.path), subPaths (b.path)) << c.name << ", " << channel << "/" << voice;
                // For a lane with nothing drawn, the end point must be back at its initial value
                // as well; an emptied path alone is not enough.
                EXPECT_EQ (a.last, b.last) << c.name;
                EXPECT_EQ (a.open, b.open) << c.name;
            }
    }
}

} // namespace
} // namespace vorlan
