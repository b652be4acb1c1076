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

/** Where the channel labels of the main voice go, in the 20 x 18 boxes they are drawn in, right
    aligned. An empty box for a label that is not shown (an empty trace, or the right channel of a
    mono picture). */
struct ChannelLabels
{
    juce::Rectangle<float> left, right;
};

/** What the channel labels keep clear of: the plot's edges and the boxes of the screen's other
    texts (the time labels beneath the newest points, the reference chip, the RATE and DEPTH texts),
    at least `clearance` away, and how wide the glyphs of "L" and "R" are at the right of their
    boxes. */
struct LabelRoom
{
    static constexpr int mostTaken = 16;
    static constexpr float clearance = 1.0f;

    std::array<juce::Rectangle<float>, mostTaken> taken {};
    int count = 0;
    float leftGlyphs = 20.0f, rightGlyphs = 20.0f;

    void take (juce::Rectangle<float> box) noexcept
    {
        if (count < mostTaken && !box.isEmpty())
            taken[(size_t)count++] = box;
    }
};

/** The labels for the newest points of the left and right main traces (each only when shown), in a
    plot of the given size. The label of the trace that ends higher stands above its point and the
    other's below its own, so that the two never land on each other; where one of them would leave
    the plot or meet another text, both go above or both below their points, in the traces' order,
    moved on past whatever is in the way. In an empty room, only the plot's top and bottom count (the
    labels stand left of the newest points, well inside the plot's width). */
ChannelLabels placeChannelLabels (bool showLeft, juce::Point<float> left, bool showRight, juce::Point<float> right,
                                  float plotHeight, const LabelRoom& room) noexcept;

/** Every trace, by channel then voice, the most channels any drawn frame carried, and where the
    channel labels go. */
struct Traces
{
    std::array<std::array<Trace, ModulationHistory::Frame::mostVoices>, ModulationHistory::Frame::mostChannels>
        byChannel;
    int channels = 0;
    ChannelLabels labels;

    bool stereo() const noexcept { return channels >= 2; }
    const Trace& left (int voice) const noexcept { return byChannel[0][(size_t)voice]; }
    const Trace& right (int voice) const noexcept { return byChannel[1][(size_t)voice]; }
};

/** The channel labels of built traces, placed as they were built. */
ChannelLabels channelLabels (const Traces& traces) noexcept;

/** What the traces are drawn against: the shown settings, the axis in force, the plot size and the
    window, and what the channel labels keep clear of besides the plot's edges. */
struct TraceView
{
    const Settings& settings;
    const Axis& axis;
    float plotWidth;
    float plotHeight;
    float windowSeconds;
    LabelRoom labelRoom {};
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
