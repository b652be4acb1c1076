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
