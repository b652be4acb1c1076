#include "product/VorlanScreen.h"

#include "gui/Help.h"
#include "product/VorlanProcessor.h"

#include <algorithm>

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
    // rectangles, and JUCE then clips every path and image drawn in it against all of them, which
    // costs far more than the few pixels they save. Areas whose rows meet (or nearly: the window's
    // scale may round them into each other) become one band as wide as all of them; bands lie apart.
    constexpr int closeRows = 2;
    auto* first = lastRepaint.data();
    auto* last = std::remove_if (first, first + lastRepaintCount, [] (const auto& r) { return r.isEmpty(); });
    std::sort (first, last, [] (const auto& a, const auto& b) { return a.getY() < b.getY(); });
    int bands = 0;
    for (auto* r = first; r != last; ++r)
    {
        if (bands > 0 && r->getY() <= lastRepaint[(size_t)bands - 1].getBottom() + closeRows)
            lastRepaint[(size_t)bands - 1] = lastRepaint[(size_t)bands - 1].getUnion (*r);
        else
            lastRepaint[(size_t)bands++] = *r;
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
