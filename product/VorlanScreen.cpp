#include "product/VorlanScreen.h"

#include "gui/Help.h"
#include "gui/onyx/Palette.h"
#include "product/VorlanProcessor.h"

namespace vorlan
{
namespace
{
const char* const screenHelp = "Voices over time: drag DEPTH up/down for depth, sideways for rate";
} // namespace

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
    tovan::setHelp (*this, screenHelp);
}

VorlanScreen::~VorlanScreen() = default;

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

void VorlanScreen::paint (juce::Graphics& g)
{
    // The screen is opaque: until its drawing exists it shows bare stone.
    g.fillAll (tovan::onyx::colours::stone);
}

} // namespace vorlan
