// The mouse side of the modulation screen. The DEPTH handle sits on the sweep edge at a fixed x;
// dragging it up and down sets the depth so that the sweep's moving edge follows the pointer,
// dragging it sideways scales the LFO rate (unless the rate follows the tempo), Shift gears both
// down, and a double-click returns both to their defaults. Every change is a host gesture, and each
// drag or double-click is one undo step.

#include "gui/Help.h"
#include "gui/compat/Pixels.h"
#include "product/Ids.h"
#include "product/VorlanProcessor.h"
#include "product/VorlanScreen.h"

#include <algorithm>
#include <cmath>

namespace vorlan
{
namespace
{
const char* const handleHelp =
    "Depth / Rate: drag up/down for depth, sideways for rate, Shift = fine, double-click = default";
const char* const syncedHandleHelp =
    "Depth: drag up/down, Shift = fine, double-click = default (Rate follows the tempo: Sync is on)";

/** The handle stands an eighth of the time span from its oldest end. */
constexpr float handleShare = 0.125f;
constexpr float timeLeft = 44.0f;
constexpr float timeMargins = 60.0f;
/** Shift gears the drag down to this share. */
constexpr float fineGearing = 0.15f;
/** Pixels of sideways drag that double (or halve) the rate. */
constexpr float pixelsPerOctave = 120.0f;
/** How far above the plot's top and below its bottom the dragged edge may go, in pixels. */
constexpr float dragAbove = 18.0f;
constexpr float dragBelow = 10.0f;
/** A dragged edge this close to where it started is back there: the steps of a drag there and back
    add up to its start only to within the rounding of floats. */
constexpr float sameEdge = 1.0e-3f;

} // namespace

juce::Point<float> VorlanScreen::handleCentre() const noexcept
{
    const auto W = (float)plotArea.getWidth();
    return { tovan::compat::roundPixel ((W - timeMargins) * handleShare + timeLeft), yFor (sweepEdge()) };
}

void VorlanScreen::updateHover (juce::Point<float> position)
{
    const auto distance = position.getDistanceFrom (handleCentre() + plotArea.getPosition().toFloat());
    const auto near = distance < handleReach;
    if (near != hover)
    {
        hover = near;
        repaint (plotArea);
    }
    setMouseCursor (near ? juce::MouseCursor::UpDownLeftRightResizeCursor : juce::MouseCursor::NormalCursor);
    tovan::setHelp (*this, !near ? overviewHelp : settings.sync ? syncedHandleHelp : handleHelp);
}

void VorlanScreen::mouseMove (const juce::MouseEvent& e)
{
    mouseInside = true;
    mousePos = e.position;
    updateHover (e.position);
    repaint (plotArea);
}

void VorlanScreen::mouseExit (const juce::MouseEvent&)
{
    mouseInside = false;
    if (!dragging)
        hover = false;
    repaint (plotArea);
}

void VorlanScreen::mouseDown (const juce::MouseEvent& e)
{
    mousePos = e.position;
    updateHover (e.position);
    if (!hover)
        return;

    dragging = true;
    dragLast = e.position;
    // The drag moves the edge where the depth puts it, which lies beyond the axis where the Phaser's
    // band is held at 20 kHz: starting from the drawn handle instead would set, at the first event,
    // the depth that puts the edge at 20 kHz, whatever the depth was.
    dragEdgeY = yFor (screen::freeSweepEdge (settings));
    dragStartEdgeY = dragEdgeY;
    const auto& depth = processor.parameter (ids::depth);
    dragStartDepth = depth.convertFrom0to1 (depth.getValue());
    beginGestures();
}

void VorlanScreen::mouseDrag (const juce::MouseEvent& e)
{
    mousePos = e.position;
    if (!dragging)
        return;

    const auto gearing = e.mods.isShiftDown() ? fineGearing : 1.0f;
    const auto delta = e.position - dragLast;
    dragLast = e.position;

    // The axis and window hold still during the drag, so valueFor keeps the pointer on the edge.
    // Only vertical movement touches the depth, and an edge brought back to where it started gives
    // back the very depth it started from (the mapping from depth to edge and back is not exact).
    const auto edgeY =
        juce::jlimit (std::min (-dragAbove, dragStartEdgeY), std::max (plotHeight() + dragBelow, dragStartEdgeY),
                      dragEdgeY + gearing * delta.y);
    if (edgeY != dragEdgeY)
    {
        dragEdgeY = edgeY;
        const auto backAtStart = std::abs (edgeY - dragStartEdgeY) < sameEdge;
        setParam (ids::depth, backAtStart ? dragStartDepth : depthForEdge (valueFor (edgeY)));
    }

    const auto sideways = gearing * delta.x;
    if (rateInGesture && !settings.sync && sideways != 0.0f)
    {
        // From the parameter itself, not the settings: they are read once a display frame, and a
        // drag may move several times in between.
        const auto& rate = processor.parameter (ids::rate);
        const auto current = rate.convertFrom0to1 (rate.getValue());
        setParam (ids::rate, current * std::exp2 (sideways / pixelsPerOctave));
    }
    repaint (plotArea);
}

void VorlanScreen::mouseUp (const juce::MouseEvent& e)
{
    if (dragging)
        endGestures();
    dragging = false;

    settings = read();
    if (!axisStillFits (settings))
        axis = fitAxis (settings);
    window = windowFor (settings.rateHz);

    updateHover (e.position);
    repaint (plotArea);
}

void VorlanScreen::mouseDoubleClick (const juce::MouseEvent& e)
{
    updateHover (e.position);
    if (!hover)
        return;

    // Both gestures overlap, so the processor records the two resets as one undo step.
    beginGestures();
    resetToDefault (ids::depth);
    if (rateInGesture)
        resetToDefault (ids::rate);
    endGestures();
}

void VorlanScreen::beginGestures()
{
    processor.parameter (ids::depth).beginChangeGesture();
    rateInGesture = !settings.sync;
    if (rateInGesture)
        processor.parameter (ids::rate).beginChangeGesture();
}

void VorlanScreen::endGestures()
{
    processor.parameter (ids::depth).endChangeGesture();
    if (rateInGesture)
        processor.parameter (ids::rate).endChangeGesture();
    rateInGesture = false;
}

void VorlanScreen::resetToDefault (const juce::String& id)
{
    auto& p = processor.parameter (id);
    p.setValueNotifyingHost (p.getDefaultValue());
}

void VorlanScreen::setParam (const juce::String& id, float value)
{
    if (!std::isfinite (value))
        return;
    auto& p = processor.parameter (id);
    const auto& range = p.getNormalisableRange();
    p.setValueNotifyingHost (p.convertTo0to1 (juce::jlimit (range.start, range.end, value)));
}

} // namespace vorlan
