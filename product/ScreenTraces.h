#pragma once

#include "gui/ScrollingHistory.h"
#include "product/ModulationHistory.h"
#include "product/ScreenModel.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <optional>

/** The voice traces of the modulation screen, built from the played-back history: one path per
    channel and voice, thinned to points at most 1.5 px apart, broken where the frames' mode is not
    the one shown, and sliding smoothly between frames with the playback clock's fraction. */
namespace vorlan::screen
{

/** How the frames of a window are thinned across the plot. */
struct TraceSpacing
{
    float pixelsPerFrame = 0.0f;
    /** Frames between two points: the most that span at most 1.5 px, or 1 when one frame is wider. */
    int step = 1;
    /** Frames in the window, at most the longest look-back. */
    int count = 0;
    /** The oldest age drawn: count rounded down to a whole number of steps. */
    int firstAge = 0;
};

/** Frames a second in the history stream, and the longest look-back in frames (10 s, less one). */
inline constexpr float historyFps = 240.0f;
inline constexpr int longestLookBack = 2559;

/** The spacing for a plot width and window; no frames at all when the plot has no time span. */
TraceSpacing traceSpacing (float plotWidth, float windowSeconds) noexcept;

/** How far from its line a trace may put ink, in pixels: half the main trace's widest glow, the
    anti-aliased edge pixel and the rounding to device pixels, with room to spare. */
inline constexpr float traceInkReach = 4.0f;

/** The plot's width is cut into at most this many vertical strips, each telling the rows its part of
    the traces takes, so that a frame repaints a few short columns along the traces rather than the
    box around them, which a sweep makes as tall as its band. */
inline constexpr int maxTraceStrips = 16;

/** Where the traces put ink, strip by strip: strip i spans the plot's x from i * width to
    (i + 1) * width (the last one cut at the plot's width) and the rows from top[i] to bottom[i], in
    plot coordinates (top > bottom where no ink falls). Every point lends its rows, widened by
    traceInkReach, to each strip within traceInkReach and one point step of it: the stroke of a
    segment, its caps and joins lie within that of its two points. */
struct TraceStrips
{
    /** A whole number of pixels, a multiple of four: the strips' edges fall on whole device pixels
        at scales 1, 1.25, 1.5, 2 and 2.25 wherever the plot starts on a whole pixel. */
    int width = 0;
    int count = 0;
    std::array<float, maxTraceStrips> top {}, bottom {};

    /** Empty strips over a plot of this width. */
    static TraceStrips over (float plotWidth) noexcept;
    bool holdsInk (int strip) const noexcept { return top[(size_t)strip] <= bottom[(size_t)strip]; }
    /** Lends the rows from `high` to `low` (plot y, high <= low) of points at x, widened by the
        ink's reach, to the strips within `across` of x. */
    void add (float x, float across, float high, float low) noexcept;
    /** Lends the rows of a straight line (from left to right) to the strips it crosses. */
    void addLine (juce::Point<float> from, juce::Point<float> to) noexcept;
};

/** One channel's voice trace while it is being built. */
struct Trace
{
    juce::Path path;
    juce::Point<float> last;
    bool open = false;
};

/** Every trace, by channel then voice, and the most channels any drawn frame carried. */
struct Traces
{
    std::array<std::array<Trace, 4>, 2> byChannel;
    int channels = 0;
    /** Where they put ink, found as they are built. */
    TraceStrips strips;

    bool stereo() const noexcept { return channels >= 2; }
    const Trace& left (int voice) const noexcept { return byChannel[0][(size_t)voice]; }
    const Trace& right (int voice) const noexcept { return byChannel[1][(size_t)voice]; }
};

/** Where the channel labels of the main voice go: "L" above the left trace's newest point, "R" below
    the right one's, and the other way round when the right trace ends above the left one, where the
    two would otherwise land on each other. An empty box for a label that is not shown (an empty
    trace, or the right channel of a mono picture). */
struct ChannelLabels
{
    juce::Rectangle<float> left, right;
};

ChannelLabels channelLabels (const Traces& traces) noexcept;

/** What the traces are drawn against: the shown settings, the axis in force, the plot size and the
    window. */
struct TraceView
{
    const Settings& settings;
    const Axis& axis;
    float plotWidth;
    float plotHeight;
    float windowSeconds;
};

/** Builds the traces, in plot coordinates, from the frames the history shows now. A frame of
    another mode (or an empty one) closes every trace, leaving a gap; a channel or voice a frame does
    not carry closes its trace; a value that is not finite closes its trace too. */
Traces buildTraces (const tovan::ScrollingHistory<ModulationHistory::Frame>& history, const TraceView& view);

/** The same into traces built before, whose paths keep their storage: once it has grown to the
    window's points, building again allocates nothing. */
void buildTraces (const tovan::ScrollingHistory<ModulationHistory::Frame>& history, const TraceView& view,
                  Traces& traces);

/** Where the traces of the frames shown now lie, without building them: the bounds of every point
    (none when no trace has a point; a flat trace has bounds without height) and the channel labels'
    boxes, as the traces that `buildTraces` makes would give. It allocates nothing. */
struct TraceExtent
{
    std::optional<juce::Rectangle<float>> points;
    ChannelLabels labels;
};

TraceExtent traceExtent (const tovan::ScrollingHistory<ModulationHistory::Frame>& history, const TraceView& view);

/** The same for traces already built. */
TraceExtent traceExtent (const Traces& traces);

} // namespace vorlan::screen
