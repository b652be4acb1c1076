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

/** The plot's width is cut into at most this many vertical strips, each telling the rows every
    trace takes in it, so that a frame repaints short columns along the traces rather than the box
    around them, which a sweep makes as tall as its band. */
inline constexpr int maxTraceStrips = 16;

/** Where the traces lie, strip by strip and trace by trace: strip i spans the plot's x from
    i * width to (i + 1) * width (the last one reaches the plot's right edge), and trace k (channel
    * 4 + voice) takes the rows from top[k][i] to bottom[k][i] there, in plot coordinates (top >
    bottom where it takes none); its ink reaches traceInkReach beyond them. Every point lends its y
    to each strip within traceInkReach and one point step of its x: the stroke of a segment, its caps
    and joins lie within that of its two points. */
struct TraceStrips
{
    static constexpr int traces = 8;
    /** A whole number of pixels, a multiple of four: the strips' edges fall on whole device pixels
        at scales 1, 1.25, 1.5, 2 and 2.25 wherever the plot starts on such an edge. */
    int width = 0;
    int count = 0;
    std::array<std::array<float, maxTraceStrips>, traces> top {}, bottom {};

    /** Empty strips over a plot of this width. */
    static TraceStrips over (float plotWidth) noexcept;
    bool holds (int trace, int strip) const noexcept
    {
        return top[(size_t)trace][(size_t)strip] <= bottom[(size_t)trace][(size_t)strip];
    }
    /** The strip that holds x, within the plot's strips. */
    int stripOf (float x) const noexcept { return std::min ((int)(std::max (x, 0.0f) / (float)width), count - 1); }
    /** Lends a point's y to the strips from `first` to `last`. */
    void add (int trace, int first, int last, float y) noexcept
    {
        auto* high = top[(size_t)trace].data();
        auto* low = bottom[(size_t)trace].data();
        for (auto i = first; i <= last; ++i)
        {
            high[i] = std::min (high[i], y);
            low[i] = std::max (low[i], y);
        }
    }
    /** Lends the rows of a straight line (from left to right) to the strips its ink reaches. */
    void addLine (int trace, juce::Point<float> from, juce::Point<float> to) noexcept;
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
