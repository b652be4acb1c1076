#include "product/VorlanScreen.h"

#include "gui/Help.h"
#include "product/VorlanProcessor.h"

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
        followSettings (now);
        repaintPlot();
    }
    else if (history.position() != shownBefore)
    {
        repaintPlot();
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
    repaint (plotArea);
}

} // namespace vorlan
