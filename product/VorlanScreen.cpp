#include "product/VorlanScreen.h"

#include "gui/Help.h"
#include "product/VorlanProcessor.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vorlan
{
VorlanScreen::VorlanScreen (VorlanProcessor& p)
    : processor (p)
    , sources (p)
    , vblank (*this, [this] (double, double dt) { step (dt); })
{
    setOpaque (true);

    // Start from frames produced after the screen exists: whatever waited in the FIFO is dropped.
    processor.modulationHistory.pull ([] (const Frame&) {});

    // Room for the most points a trace can have (a path takes three numbers a point), so that no
    // display frame allocates while it builds the traces.
    for (auto& channel : builtTraces.byChannel)
        for (auto& trace : channel)
            trace.path.preallocateSpace (3 * (longestLookBack + 1));

    settings = read();
    axis = fitAxis (settings);
    window = windowFor (settings.rateHz);
    tovan::setHelp (*this, overviewHelp);
}

VorlanScreen::~VorlanScreen()
{
    // A screen closed in the middle of a drag leaves no gesture open behind it.
    if (dragging)
        endGestures();
    keepBackground();
}

void VorlanScreen::setPlotArea (juce::Rectangle<int> area)
{
    JUCE_ASSERT_MESSAGE_THREAD
    plotArea = area;
    repaint();
}

void VorlanScreen::onFrame (double timestampSeconds) { vblank.onFrame (timestampSeconds); }

void VorlanScreen::step (double dt)
{
    JUCE_ASSERT_MESSAGE_THREAD
    history.pull (processor.modulationHistory);
    const auto shownBefore = history.position();
    history.advance (dt);

    const auto now = read();
    if (screen::differ (now, settings))
    {
        // While the axis and the window stay, the grid does too: only the moving group and the
        // traces change, so only where they were and where they go is repainted.
        const auto before = movingGroup();
        const auto axisBefore = axis;
        const auto windowBefore = window;
        followSettings (now);
        if (axis == axisBefore && window == windowBefore)
            repaintTraces (movedBetween (before, movingGroup()));
        else
            repaintPlot();
    }
    else if (history.position() != shownBefore)
    {
        repaintTraces();
    }
}

void VorlanScreen::followSettings (const Settings& s)
{
    settings = s;
    if (dragging)
        return;
    if (!axisStillFits (settings))
        axis = fitAxis (settings);
    if (!screen::windowStillFits (window, settings.rateHz))
        window = windowFor (settings.rateHz);
}

void VorlanScreen::repaintPlot()
{
    ++repaintRequests;
    lastRepaint[0] = plotArea;
    lastRepaintCount = 1;
    repaint (plotArea);
}

void VorlanScreen::repaintTraces() { repaintTraces (MovedAreas()); }

void VorlanScreen::repaintTraces (const MovedAreas& moved)
{
    if (mouseInside)
    {
        repaintPlot();
        return;
    }
    ++repaintRequests;
    const auto& shown = shownTraces();
    const auto now = inkOf (shown);
    askedCount = 0;
    const auto ask = [this] (juce::Rectangle<int> area)
    {
        if (!area.isEmpty())
            asked[(size_t)askedCount++] = area;
    };
    for (const auto* ink : std::initializer_list<const Ink*> { &now, &tracesDrawn })
    {
        for (const auto& trace : ink->strips)
            for (const auto& r : trace)
                ask (r);
        for (const auto& r : ink->labels)
            ask (r);
    }
    for (const auto& r : moved)
        ask (r.translated ((float)plotArea.getX(), (float)plotArea.getY())
                 .getSmallestIntegerContainer()
                 .getIntersection (plotArea));
    mergeIntoColumns (shown.strips);
    for (int i = 0; i < lastRepaintCount; ++i)
        repaint (lastRepaint[(size_t)i]);
}

juce::Range<int> VorlanScreen::columnOf (const screen::TraceStrips& strips, int strip) const noexcept
{
    const auto left = plotArea.getX() + strip * strips.width;
    return { left,
             strip == strips.count - 1 ? plotArea.getRight() : std::min (left + strips.width, plotArea.getRight()) };
}

void VorlanScreen::mergeIntoColumns (const screen::TraceStrips& strips) noexcept
{
    // Areas that overlap or share rows side by side in different widths would reach the window as a
    // region cut into many small rectangles, against all of which JUCE clips every drawing. Cut by
    // the plot's columns instead, the traces ask for a rectangle or two per column, each as tall as
    // they are there, and a line across the plot for one rectangle over the columns it crosses.
    lastRepaintCount = 0;
    if (strips.count == 0)
    {
        for (int i = 0; i < askedCount; ++i)
            lastRepaint[(size_t)lastRepaintCount++] = asked[(size_t)i];
        return;
    }
    std::array<juce::Rectangle<int>, maxAskedAreas> parts {};
    for (int strip = 0; strip < strips.count; ++strip)
    {
        const auto column = columnOf (strips, strip);
        int count = 0;
        for (int i = 0; i < askedCount; ++i)
        {
            const auto& r = asked[(size_t)i];
            const auto left = std::max (r.getX(), column.getStart()), right = std::min (r.getRight(), column.getEnd());
            if (left < right)
                parts[(size_t)count++] =
                    juce::Rectangle<int>::leftTopRightBottom (left, r.getY(), right, r.getBottom());
        }
        addColumnBands (parts.data(), count);
    }
}

bool VorlanScreen::addColumnBands (const juce::Rectangle<int>* parts, int count) noexcept
{
    // The column's rows are cut at every part's top and bottom, and each band of rows is one
    // rectangle as wide as the parts that cover it: a handle group above the traces repaints its
    // own width there, not the column's. Bands whose rows nearly meet are joined (the window's
    // scale may round them into each other), and neighbours of one width become one.
    constexpr int closeRows = 2;
    std::array<int, 2 * maxAskedAreas> edges {};
    for (int i = 0; i < count; ++i)
    {
        edges[(size_t)(2 * i)] = parts[i].getY();
        edges[(size_t)(2 * i + 1)] = parts[i].getBottom();
    }
    std::sort (edges.begin(), edges.begin() + 2 * count);
    const auto lastEdge = std::unique (edges.begin(), edges.begin() + 2 * count);
    juce::Rectangle<int> band;
    for (auto edge = edges.begin(); edge + 1 < lastEdge; ++edge)
    {
        const auto top = edge[0], bottom = edge[1];
        auto left = std::numeric_limits<int>::max(), right = std::numeric_limits<int>::min();
        for (int i = 0; i < count; ++i)
            if (parts[i].getY() <= top && parts[i].getBottom() >= bottom)
            {
                left = std::min (left, parts[i].getX());
                right = std::max (right, parts[i].getRight());
            }
        if (left >= right)
            continue; // rows no part covers
        if (!band.isEmpty() && top - band.getBottom() <= closeRows)
        {
            band.setBottom (top);
            if (band.getX() == left && band.getRight() == right)
            {
                band.setBottom (bottom);
                continue;
            }
        }
        if (!band.isEmpty() && !addColumnRun (band))
            return false;
        band = juce::Rectangle<int>::leftTopRightBottom (left, top, right, bottom);
    }
    return band.isEmpty() || addColumnRun (band);
}

bool VorlanScreen::addColumnRun (juce::Rectangle<int> run) noexcept
{
    for (int i = 0; i < lastRepaintCount; ++i)
    {
        auto& left = lastRepaint[(size_t)i];
        if (left.getRight() == run.getX() && left.getY() == run.getY() && left.getBottom() == run.getBottom())
        {
            left.setRight (run.getRight());
            return true;
        }
    }
    if (lastRepaintCount == maxRepaintRectangles)
        return false;
    lastRepaint[(size_t)lastRepaintCount++] = run;
    return true;
}

VorlanScreen::Ink VorlanScreen::inkOf (const screen::Traces& traces) const
{
    // A channel label's text stays inside its box but for anti-aliasing.
    constexpr float labelInkMargin = 2.0f;
    Ink ink;
    const auto& strips = traces.strips;
    for (int k = 0; k < screen::TraceStrips::traces; ++k)
        for (int i = 0; i < strips.count; ++i)
            if (strips.holds (k, i))
            {
                const auto column = columnOf (strips, i);
                // Values far off the axis map far off the plot: held near it before they become ints.
                const auto rows = [this] (float y) { return std::clamp (y, -1.0f, plotHeight() + 1.0f); };
                const auto top = std::floor (rows (strips.top[(size_t)k][(size_t)i] - screen::traceInkReach));
                const auto bottom = std::ceil (rows (strips.bottom[(size_t)k][(size_t)i] + screen::traceInkReach));
                ink.strips[(size_t)k][(size_t)i] =
                    juce::Rectangle<int>::leftTopRightBottom (column.getStart(), plotArea.getY() + (int)top,
                                                              column.getEnd(), plotArea.getY() + (int)bottom)
                        .getIntersection (plotArea);
            }
    const auto labels = screen::channelLabels (traces);
    const auto labelInk = [this] (juce::Rectangle<float> box)
    {
        if (box.isEmpty())
            return juce::Rectangle<int>();
        return box.expanded (labelInkMargin)
            .translated ((float)plotArea.getX(), (float)plotArea.getY())
            .getSmallestIntegerContainer()
            .getIntersection (plotArea);
    };
    ink.labels = { labelInk (labels.left), labelInk (labels.right) };
    return ink;
}

void VorlanScreen::noteTracesDrawn (juce::Rectangle<int> clip, const screen::Traces& shown)
{
    // A paint that covered the earlier traces of a strip leaves only its own there; one that did not
    // leaves older traces outside its clip, which a later repaint must still reach.
    const auto now = inkOf (shown);
    const auto note = [clip] (juce::Rectangle<int>& drawn, juce::Rectangle<int> painted)
    { drawn = clip.contains (drawn) ? painted : drawn.getUnion (painted); };
    for (size_t k = 0; k < now.strips.size(); ++k)
        for (size_t i = 0; i < now.strips[k].size(); ++i)
            note (tracesDrawn.strips[k][i], now.strips[k][i]);
    for (size_t i = 0; i < now.labels.size(); ++i)
        note (tracesDrawn.labels[i], now.labels[i]);
}

juce::RectangleList<int> VorlanScreen::lastPlotRepaintRegion() const
{
    juce::RectangleList<int> region;
    for (int i = 0; i < lastRepaintCount; ++i)
        region.add (lastRepaint[(size_t)i]);
    return region;
}

} // namespace vorlan
