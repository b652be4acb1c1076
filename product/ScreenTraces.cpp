#include "product/ScreenTraces.h"

#include <algorithm>
#include <cmath>

namespace vorlan::screen
{
namespace
{
/** Points of a trace lie at most this far apart, in pixels. */
constexpr float widestPointStep = 1.5f;
/** Time runs from x = 44 (the window's length ago) to x = W - 16 (now). */
constexpr float timeLeft = 44.0f;
constexpr float timeRightMargin = 16.0f;
constexpr int channelsDrawn = 2;
/** A channel label's box, placed from its trace's newest point. */
constexpr float labelLeft = 24.0f;
constexpr float labelAbove = 26.0f;
constexpr float labelBelow = 6.0f;
constexpr float labelWidth = 20.0f;
constexpr float labelHeight = 18.0f;
constexpr int voicesDrawn = 4;

void close (Trace& trace) noexcept { trace.open = false; }

void closeChannel (Traces& traces, int channel) noexcept
{
    for (auto& trace : traces.byChannel[(size_t)channel])
        close (trace);
}

void closeAll (Traces& traces) noexcept
{
    for (int c = 0; c < channelsDrawn; ++c)
        closeChannel (traces, c);
}

void extend (Trace& trace, juce::Point<float> p)
{
    if (trace.open)
        trace.path.lineTo (p);
    else
        trace.path.startNewSubPath (p);
    trace.open = true;
    trace.last = p;
}

/** Adds one frame's points at x, or closes the traces the frame has no value for. */
void addFrame (Traces& traces, const ModulationHistory::Frame& f, float x, const TraceView& view)
{
    traces.channels = std::max (traces.channels, f.channels);
    for (int c = 0; c < channelsDrawn; ++c)
    {
        if (c >= f.channels)
        {
            closeChannel (traces, c);
            continue;
        }
        for (int v = 0; v < voicesDrawn; ++v)
        {
            auto& trace = traces.byChannel[(size_t)c][(size_t)v];
            const auto value = f.value[c][v];
            if (f.voices > v && view.settings.voices > v && std::isfinite (value))
                extend (trace, { x, yFor (view.axis, view.plotHeight, value) });
            else
                close (trace);
        }
    }
}
} // namespace

TraceSpacing traceSpacing (float plotWidth, float windowSeconds) noexcept
{
    TraceSpacing spacing;
    const auto framesInWindow = windowSeconds * historyFps;
    const auto span = plotWidth - timeLeft - timeRightMargin;
    if (!(span > 0.0f && framesInWindow > 0.0f))
        return spacing;

    spacing.pixelsPerFrame = span / framesInWindow;
    spacing.count = (int)std::min (std::ceil (framesInWindow), (float)longestLookBack);
    const auto widest = std::floor (widestPointStep / spacing.pixelsPerFrame);
    spacing.step = widest < 2.0f ? 1 : (int)std::min (widest, (float)std::max (spacing.count, 1));
    spacing.firstAge = spacing.count - spacing.count % spacing.step;
    return spacing;
}

Traces buildTraces (const tovan::ScrollingHistory<ModulationHistory::Frame>& history, const TraceView& view)
{
    Traces traces;
    const auto spacing = traceSpacing (view.plotWidth, view.windowSeconds);
    if (spacing.count == 0)
        return traces;

    // Room for every point up front: a path that grows point by point reallocates again and again.
    const auto points = spacing.firstAge / spacing.step + 1;
    for (int c = 0; c < channelsDrawn; ++c)
        for (int v = 0; v < std::min (view.settings.voices, voicesDrawn); ++v)
            traces.byChannel[(size_t)c][(size_t)v].path.preallocateSpace (3 * points);

    const auto now = view.plotWidth - timeRightMargin;
    // The clock's fraction is formed from its double counts: in float it would jitter once the
    // stream has run for hours.
    const auto frac = history.shownFraction();
    for (int age = spacing.firstAge; age >= 0; age -= spacing.step)
    {
        const auto& f = history.shownAged (age);
        if (f.mode != view.settings.mode)
        {
            closeAll (traces);
            continue;
        }
        const auto x = std::min (now - ((float)age + frac) * spacing.pixelsPerFrame, now);
        addFrame (traces, f, x, view);
    }
    return traces;
}

ChannelLabels channelLabels (const Traces& traces) noexcept
{
    const auto& left = traces.left (0);
    const auto& right = traces.right (0);
    const auto showLeft = !left.path.isEmpty();
    const auto showRight = traces.stereo() && !right.path.isEmpty();
    const auto swapped = showLeft && showRight && right.last.y < left.last.y;
    const auto box = [] (juce::Point<float> last, bool above)
    {
        return juce::Rectangle<float> (last.x - labelLeft, last.y + (above ? -labelAbove : labelBelow), labelWidth,
                                       labelHeight);
    };
    ChannelLabels labels;
    if (showLeft)
        labels.left = box (left.last, !swapped);
    if (showRight)
        labels.right = box (right.last, swapped);
    return labels;
}

} // namespace vorlan::screen
