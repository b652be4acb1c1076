#include "product/ScreenTraces.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vorlan::screen
{
namespace
{
/** Points of a trace lie at most this far apart, in pixels. */
constexpr float widestPointStep = 1.5f;
/** Time runs from x = 44 (the window's length ago) to x = W - 16 (now). */
constexpr float timeLeft = 44.0f;
constexpr float timeRightMargin = 16.0f;
constexpr int channelsDrawn = ModulationHistory::Frame::mostChannels;
/** A channel label's box, placed from its trace's newest point. */
constexpr float labelLeft = 24.0f;
constexpr float labelAbove = 26.0f;
constexpr float labelBelow = 6.0f;
constexpr float labelWidth = 20.0f;
constexpr float labelHeight = 18.0f;
constexpr int voicesDrawn = ModulationHistory::Frame::mostVoices;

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
        if (f.mode != indexOf (view.settings.mode))
        {
            for (int c = 0; c < channelsDrawn; ++c)
                closeChannel (sink, c);
            continue;
        }
        const auto x = std::min (now - ((float)age + frac) * spacing.pixelsPerFrame, now);
        addFrame (sink, f, x, view, yOf);
    }
}

/** Places channel labels one after another, each clear of the room's texts and of the labels
    placed before it. */
class LabelPlacer
{
public:
    LabelPlacer (float plotHeightToUse, const LabelRoom& roomToUse) noexcept
        : plotHeight (plotHeightToUse)
        , room (roomToUse)
    {
    }

    /** The top of a label for the trace point p, above or below it, starting no nearer the point
        than `bound` (a top no lower when above, no higher when below) and moved on past whatever
        is in its way; none when it would then leave the plot. The label is kept for those placed
        after it. */
    std::optional<float> place (juce::Point<float> p, bool above, float glyphWidth, float bound) noexcept
    {
        auto top = above ? std::min (p.y - labelAbove, bound) : std::max (p.y + labelBelow, bound);
        // Each step passes one box for good, in one direction: the steps end within as many.
        for (int step = 0; step <= LabelRoom::mostTaken + 2; ++step)
        {
            const auto* blocker = blockerOf (glyphBox (p, top, glyphWidth));
            if (blocker == nullptr)
            {
                if (top < 0.0f || top + labelHeight > plotHeight)
                    return std::nullopt;
                placed[(size_t)placedCount++] = glyphBox (p, top, glyphWidth);
                return top;
            }
            top = above ? blocker->getY() - LabelRoom::clearance - labelHeight - pushSlack
                        : blocker->getBottom() + LabelRoom::clearance + pushSlack;
        }
        return std::nullopt;
    }

    void forgetPlaced() noexcept { placedCount = 0; }

private:
    /** Past a box by a hair more than the clearance, so that rounding cannot leave the two touching. */
    static constexpr float pushSlack = 1.0e-3f;

    static juce::Rectangle<float> glyphBox (juce::Point<float> p, float top, float glyphWidth) noexcept
    {
        const auto right = p.x - labelLeft + labelWidth;
        return { right - glyphWidth, top, glyphWidth, labelHeight };
    }

    const juce::Rectangle<float>* blockerOf (juce::Rectangle<float> box) const noexcept
    {
        const auto wide = box.expanded (LabelRoom::clearance);
        for (int i = 0; i < room.count; ++i)
            if (wide.intersects (room.taken[(size_t)i]))
                return &room.taken[(size_t)i];
        for (int i = 0; i < placedCount; ++i)
            if (wide.intersects (placed[(size_t)i]))
                return &placed[(size_t)i];
        return nullptr;
    }

    float plotHeight;
    const LabelRoom& room;
    std::array<juce::Rectangle<float>, 2> placed {};
    int placedCount = 0;
};

juce::Rectangle<float> labelArea (juce::Point<float> p, float top) noexcept
{
    return { p.x - labelLeft, top, labelWidth, labelHeight };
}

/** Where a label goes when no placement is clear: the usual side, held inside the plot. */
float heldTop (juce::Point<float> p, bool above, float plotHeight) noexcept
{
    const auto top = above ? p.y - labelAbove : p.y + labelBelow;
    return std::clamp (top, 0.0f, std::max (plotHeight - labelHeight, 0.0f));
}
} // namespace

ChannelLabels placeChannelLabels (bool showLeft, juce::Point<float> left, bool showRight, juce::Point<float> right,
                                  float plotHeight, const LabelRoom& room) noexcept
{
    constexpr auto noBoundAbove = std::numeric_limits<float>::max();
    constexpr auto noBoundBelow = std::numeric_limits<float>::lowest();
    const auto leftGlyphs = room.leftGlyphs;
    const auto rightGlyphs = room.rightGlyphs;
    LabelPlacer placer (plotHeight, room);
    ChannelLabels labels;

    if (showLeft != showRight)
    {
        const auto p = showLeft ? left : right;
        const auto glyphs = showLeft ? leftGlyphs : rightGlyphs;
        auto top = placer.place (p, true, glyphs, noBoundAbove);
        if (!top.has_value())
            top = placer.place (p, false, glyphs, noBoundBelow);
        (showLeft ? labels.left : labels.right) = labelArea (p, top.value_or (heldTop (p, true, plotHeight)));
        return labels;
    }
    if (!showLeft)
        return labels;

    // The trace that ends higher (the left one when both end level) has its label above the other's.
    const auto rightUpper = right.y < left.y;
    const auto upper = rightUpper ? right : left, lower = rightUpper ? left : right;
    const auto upperGlyphs = rightUpper ? rightGlyphs : leftGlyphs;
    const auto lowerGlyphs = rightUpper ? leftGlyphs : rightGlyphs;
    const auto result = [&] (float upperTop, float lowerTop)
    {
        (rightUpper ? labels.right : labels.left) = labelArea (upper, upperTop);
        (rightUpper ? labels.left : labels.right) = labelArea (lower, lowerTop);
        return labels;
    };

    // Above and below their points; else both above; else both below.
    if (const auto u = placer.place (upper, true, upperGlyphs, noBoundAbove))
        if (const auto l = placer.place (lower, false, lowerGlyphs, *u + labelHeight + LabelRoom::clearance))
            return result (*u, *l);
    placer.forgetPlaced();
    if (const auto l = placer.place (lower, true, lowerGlyphs, noBoundAbove))
        if (const auto u = placer.place (upper, true, upperGlyphs, *l - LabelRoom::clearance - labelHeight))
            return result (*u, *l);
    placer.forgetPlaced();
    if (const auto u = placer.place (upper, false, upperGlyphs, noBoundBelow))
        if (const auto l = placer.place (lower, false, lowerGlyphs, *u + labelHeight + LabelRoom::clearance))
            return result (*u, *l);
    return result (heldTop (upper, true, plotHeight), heldTop (lower, false, plotHeight));
}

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
    const auto& left = traces.left (0);
    const auto& right = traces.right (0);
    traces.labels = placeChannelLabels (!left.path.isEmpty(), left.last, traces.stereo() && !right.path.isEmpty(),
                                        right.last, view.plotHeight, view.labelRoom);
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
    extent.labels = placeChannelLabels (left.hasLine, left.last, sink.channelCount >= 2 && right.hasLine, right.last,
                                        view.plotHeight, view.labelRoom);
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

ChannelLabels channelLabels (const Traces& traces) noexcept { return traces.labels; }

} // namespace vorlan::screen
