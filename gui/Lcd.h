#pragma once

#include "gui/DevicePixels.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The segmented bars of the light skin's LCD meters, laid out on whole device pixels so that every
    segment and every gap stays crisp at any interface scale. */
namespace tovan::lcd
{

/** Where the drawing component lies on the device pixel grid: the context's physical scale and the
    component's offset on the grid in logical pixels (added before snapping, removed after), as
    DeviceGrid defines them. */
struct SegmentGrid
{
    float scale = 1.0f;
    float offsetX = 0.0f;
    float offsetY = 0.0f;

    /** The grid of a component painting into g. */
    static SegmentGrid of (juce::Graphics& g, const juce::Component& component);

    DeviceGrid deviceGrid() const noexcept { return { scale, { offsetX, offsetY } }; }
};

/** A column of segments in device pixels: stacked from the bottom row up, `pitch` rows apart and
    `height` rows high, between the columns `left` and `right`. */
struct SegmentMetrics
{
    int pitch = 2, height = 1;
    int top = 0, bottom = 0; // the highest row a segment may start on; the row just below the column
    int left = 0, right = 1;

    /** The number of segments that fit: none when the lowest would start above `top`. */
    int count() const noexcept { return bottom - height < top ? 0 : (bottom - height - top) / pitch + 1; }
    /** The first device row of segment i, counted from the bottom. */
    int rowOf (int i) const noexcept { return bottom - height - i * pitch; }
};

/** The column for a rectangle: a pitch of 3 logical pixels (at least 2 device pixels) and segments of
    2 (at least 1 device pixel, and always at least one row of gap). The column keeps to device rows
    inside the rectangle and is at least one device pixel wide. */
SegmentMetrics metricsFor (const SegmentGrid& grid, juce::Rectangle<float> r);

/** Fills the segments of the column in r. With lo above 1 (the unlit pass) every segment is drawn in
    the screen's ink at a low alpha and the colour is not used; otherwise a segment is filled in the
    colour when the fraction of its centre's height in r (0 at the bottom, 1 at the top) lies in
    [lo, hi], ends included, and left alone otherwise. Meters draw the unlit pass first, then one pass
    per lit range and colour. */
void paintSegments (juce::Graphics& g, const SegmentGrid& grid, juce::Rectangle<float> r, float lo, float hi,
                    juce::Colour colour);

} // namespace tovan::lcd
