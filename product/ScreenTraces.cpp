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

/** The smallest rectangle around both: unlike juce::Rectangle::getUnion, it keeps rectangles
    without width or height, such as the bounds of a flat trace. */
juce::Rectangle<float> enclose (const std::optional<juce::Rectangle<float>>& a, juce::Rectangle<float> b) noexcept
{
    if (!a.has_value())
        return b;
    return juce::Rectangle<float>::leftTopRightBottom (std::min (a->getX(), b.getX()), std::min (a->getY(), b.getY()),
                                                       std::max (a->getRight(), b.getRight()),
                                                       std::max (a->getBottom(), b.getBottom()));
}

/** Builds the paths of the traces. */
struct PathSink
{
    Traces& traces;

    void reserve (int points, int voices)
    {
        for (int c = 0; c < channelsDrawn; ++c)
            for (int v = 0; v < voices; ++v)
                traces.byChannel[(size_t)c][(size_t)v].path.preallocateSpace (3 * points);
    }
    void channels (int count) noexcept { traces.channels = std::max (traces.channels, count); }
    void close (int c, int v) noexcept { traces.byChannel[(size_t)c][(size_t)v].open = false; }
    void extend (int c, int v, juce::Point<float> p)
    {
        auto& trace = traces.byChannel[(size_t)c][(size_t)v];
        if (trace.open)
            trace.path.lineTo (p.x, p.y);
        else
            trace.path.startNewSubPath (p);
        trace.open = true;
        trace.last = p;
    }
};

/** Keeps only what the paths would tell: each trace's bounds, whether it holds a line (a path of
    lone points counts as empty, and draws nothing), its newest point and whether it is open. */
struct ExtentSink
{
    struct Extent
    {
        // Plain corners rather than a rectangle: this runs for every point of every trace on every
        // display frame. Valid once `hasPoint`.
        float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
        juce::Point<float> last;
        bool hasPoint = false;
        bool open = false;
        bool hasLine = false;

        juce::Rectangle<float> bounds() const noexcept
        {
            return juce::Rectangle<float>::leftTopRightBottom (left, top, right, bottom);
        }
    };
    std::array<std::array<Extent, voicesDrawn>, channelsDrawn> byChannel {};
    int channelCount = 0;

    void reserve (int, int) noexcept {}
    void channels (int count) noexcept { channelCount = std::max (channelCount, count); }
    void close (int c, int v) noexcept { byChannel[(size_t)c][(size_t)v].open = false; }
    void extend (int c, int v, juce::Point<float> p) noexcept
    {
        auto& trace = byChannel[(size_t)c][(size_t)v];
        trace.hasLine = trace.hasLine || trace.open;
        if (trace.hasPoint)
        {
            trace.left = std::min (trace.left, p.x);
            trace.right = std::max (trace.right, p.x);
            trace.top = std::min (trace.top, p.y);
            trace.bottom = std::max (trace.bottom, p.y);
        }
        else
        {
            trace.left = trace.right = p.x;
            trace.top = trace.bottom = p.y;
            trace.hasPoint = true;
        }
        trace.open = true;
        trace.last = p;
    }
};

template <typename Sink>
void closeChannel (Sink& sink, int channel) noexcept
{
    for (int v = 0; v < voicesDrawn; ++v)
        sink.close (channel, v);
}

/** Adds one frame's points at x, or closes the traces the frame has no value for. */
template <typename Sink>
void addFrame (Sink& sink, const ModulationHistory::Frame& f, float x, const TraceView& view, const ValueToY& yOf)
{
    sink.channels (f.channels);
    for (int c = 0; c < channelsDrawn; ++c)
    {
        if (c >= f.channels)
        {
            closeChannel (sink, c);
            continue;
        }
        const auto voices = std::min (f.voices, view.settings.voices);
        for (int v = 0; v < voicesDrawn; ++v)
        {
            const auto value = f.value[c][v];
            if (v < voices && std::isfinite (value))
                sink.extend (c, v, { x, yOf (value) });
            else
                sink.close (c, v);
        }
    }
}

/** Walks the frames of the window from the oldest drawn to the newest, as the traces are drawn. */
template <typename Sink>
void visitTraces (const tovan::ScrollingHistory<ModulationHistory::Frame>& history, const TraceView& view, Sink& sink)
{
    const auto spacing = traceSpacing (view.plotWidth, view.windowSeconds);
    if (spacing.count == 0)
        return;

    // Room for every point up front: a path that grows point by point reallocates again and again.
    sink.reserve (spacing.firstAge / spacing.step + 1, std::min (view.settings.voices, voicesDrawn));

    const auto now = view.plotWidth - timeRightMargin;
    // The clock's fraction is formed from its double counts: in float it would jitter once the
    // stream has run for hours.
    const auto frac = history.shownFraction();
    const ValueToY yOf (view.axis, view.plotHeight);
    for (int age = spacing.firstAge; age >= 0; age -= spacing.step)
    {
        const auto& f = history.shownAged (age);
        if (f.mode != view.settings.mode)
        {
            for (int c = 0; c < channelsDrawn; ++c)
                closeChannel (sink, c);
            continue;
        }
        const auto x = std::min (now - ((float)age + frac) * spacing.pixelsPerFrame, now);
        addFrame (sink, f, x, view, yOf);
    }
}

juce::Rectangle<float> labelBox (juce::Point<float> last, bool above) noexcept
{
    return { last.x - labelLeft, last.y + (above ? -labelAbove : labelBelow), labelWidth, labelHeight };
}

ChannelLabels labelsFor (bool showLeft, juce::Point<float> left, bool showRight, juce::Point<float> right) noexcept
{
    const auto swapped = showLeft && showRight && right.y < left.y;
    ChannelLabels labels;
    if (showLeft)
        labels.left = labelBox (left, !swapped);
    if (showRight)
        labels.right = labelBox (right, swapped);
    return labels;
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
    buildTraces (history, view, traces);
    return traces;
}

void buildTraces (const tovan::ScrollingHistory<ModulationHistory::Frame>& history, const TraceView& view,
                  Traces& traces)
{
    for (auto& channel : traces.byChannel)
        for (auto& trace : channel)
        {
            trace.path.clear();
            trace.last = {};
            trace.open = false;
        }
    traces.channels = 0;
    PathSink sink { traces };
    visitTraces (history, view, sink);
}

TraceExtent traceExtent (const tovan::ScrollingHistory<ModulationHistory::Frame>& history, const TraceView& view)
{
    ExtentSink sink;
    visitTraces (history, view, sink);
    TraceExtent extent;
    for (const auto& channel : sink.byChannel)
        for (const auto& trace : channel)
            if (trace.hasLine)
                extent.points = enclose (extent.points, trace.bounds());
    const auto& left = sink.byChannel[0][0];
    const auto& right = sink.byChannel[1][0];
    extent.labels = labelsFor (left.hasLine, left.last, sink.channelCount >= 2 && right.hasLine, right.last);
    return extent;
}

TraceExtent traceExtent (const Traces& traces)
{
    TraceExtent extent;
    for (const auto& channel : traces.byChannel)
        for (const auto& trace : channel)
            if (!trace.path.isEmpty())
                extent.points = enclose (extent.points, trace.path.getBounds());
    extent.labels = channelLabels (traces);
    return extent;
}

ChannelLabels channelLabels (const Traces& traces) noexcept
{
    const auto& left = traces.left (0);
    const auto& right = traces.right (0);
    return labelsFor (!left.path.isEmpty(), left.last, traces.stereo() && !right.path.isEmpty(), right.last);
}

} // namespace vorlan::screen
