#include "product/VorlanScreen.h"

#include "gui/Help.h"
#include "product/VorlanProcessor.h"

#include <algorithm>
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

    leftLabelGlyphs = screen::channelLabelWidth ("L");
    rightLabelGlyphs = screen::channelLabelWidth ("R");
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
    keepLayers();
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
    lastRepaint[0] = inkOf (screen::traceExtent (shownTraces())).getUnion (tracesDrawn);
    lastRepaintCount = 1;
    for (const auto& r : moved)
        lastRepaint[(size_t)lastRepaintCount++] = r.translated ((float)plotArea.getX(), (float)plotArea.getY())
                                                      .getSmallestIntegerContainer()
                                                      .getIntersection (plotArea);
    mergeIntoBands();
    for (int i = 0; i < lastRepaintCount; ++i)
        repaint (lastRepaint[(size_t)i]);
}

void VorlanScreen::mergeIntoBands() noexcept
{
    // Overlapping areas of different widths would reach the window as a region cut into many small
    // rectangles side by side, and JUCE then clips every path and image drawn in it against all of
    // them, which costs far more than the few pixels they save. So the rows are cut into bands at
    // every area's top and bottom, and each band is one rectangle as wide as the areas that cover
    // its rows: a handle group above the traces repaints its own width there, not the plot's.
    // Bands whose rows nearly meet are joined (the window's scale may round them into each other),
    // and neighbours of one width become one.
    constexpr int closeRows = 2;
    std::array<juce::Rectangle<int>, maxAskedAreas> asked {};
    std::array<int, 2 * maxAskedAreas> edges {};
    int areas = 0;
    for (int i = 0; i < lastRepaintCount; ++i)
    {
        if (lastRepaint[(size_t)i].isEmpty())
            continue;
        asked[(size_t)areas] = lastRepaint[(size_t)i];
        edges[(size_t)(2 * areas)] = asked[(size_t)areas].getY();
        edges[(size_t)(2 * areas + 1)] = asked[(size_t)areas].getBottom();
        ++areas;
    }
    std::sort (edges.begin(), edges.begin() + 2 * areas);
    const auto lastEdge = std::unique (edges.begin(), edges.begin() + 2 * areas);
    int bands = 0;
    for (auto edge = edges.begin(); edge + 1 < lastEdge; ++edge)
    {
        const auto top = edge[0], bottom = edge[1];
        auto left = std::numeric_limits<int>::max(), right = std::numeric_limits<int>::min();
        for (int i = 0; i < areas; ++i)
        {
            const auto& r = asked[(size_t)i];
            if (r.getY() <= top && r.getBottom() >= bottom)
            {
                left = std::min (left, r.getX());
                right = std::max (right, r.getRight());
            }
        }
        if (left >= right)
            continue; // rows no area covers
        if (bands > 0 && top - lastRepaint[(size_t)bands - 1].getBottom() <= closeRows)
        {
            auto& above = lastRepaint[(size_t)bands - 1];
            above.setBottom (top);
            if (above.getX() == left && above.getRight() == right)
            {
                above.setBottom (bottom);
                continue;
            }
        }
        lastRepaint[(size_t)bands++] = juce::Rectangle<int>::leftTopRightBottom (left, top, right, bottom);
    }
    lastRepaintCount = bands;
}

juce::RectangleList<int> VorlanScreen::lastPlotRepaintRegion() const
{
    juce::RectangleList<int> region;
    for (int i = 0; i < lastRepaintCount; ++i)
        region.add (lastRepaint[(size_t)i]);
    return region;
}

} // namespace vorlan
