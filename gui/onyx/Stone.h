#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <vector>

namespace tovan::onyx
{

/** Fills an area with stone black, faint concentric strata (arcs of large ellipses centred below and
    left of the area) and a vignette. Uses no random numbers: the same area always looks the same,
    whatever the finish. Costly (96 wide strokes); screens keep the result in a cached image. */
void paintStone (juce::Graphics& g, juce::Rectangle<float> area);

/** paintStone into a whole image through a context scaled by `scale` (the image's pixels are the
    area's at that scale, from its top-left corner): the same pixels, drawn a band of rows at a time
    with far less memory. For the cached stone of a screen; any thread may do it. */
void paintStoneInto (juce::Image& image, float scale, juce::Rectangle<float> area);

/** Rows of fish scales (upper half circles of diameter `scaleSize`, stroked 1 px wide) in `colour`,
    clipped to the area; odd rows are shifted by half a scale. */
void paintScales (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour, float scaleSize);

/** A point list: spines of ribbons and results of the curve builders. */
using Points = std::vector<juce::Point<float>>;

/** The full stroke width along a ribbon, for t from 0 (first point) to 1 (last point). */
using WidthProfile = std::function<float (float)>;

/** steps + 1 points of a spiral that turns `turns` times in `direction` (+1 or -1) from `startAngle`
    (radians) while its distance shrinks from `radius` to 0.18 x radius. No points for a negative step
    count; the start point alone for 0 steps. */
Points spiral (juce::Point<float> centre, float radius, float startAngle, float turns, float direction, int steps);

/** The closed outline of a stroke along `spine` whose full width follows `profile`. Empty for fewer
    than two points; an empty profile throws std::bad_function_call. */
juce::Path ribbon (const Points& spine, const WidthProfile& profile);

/** The shared cloud ornament (a tail curling into a spiral, and a smaller curl), built once. */
const juce::Path& cloud();

/** A claw-shaped stroke outline around `origin`, stretched horizontally by `horizontal`. */
juce::Path claw (juce::Point<float> origin, float horizontal, float scale);

/** A short curl-shaped stroke outline. */
juce::Path curl (juce::Point<float> centre, float radius);

/** An open zig-zag of six segments from `from` to `to`, swinging `amplitude` to either side. */
juce::Path lightning (juce::Point<float> from, juce::Point<float> to, float amplitude);

namespace detail
{
/** steps + 1 points of the quadratic Bezier curve p0, p1, p2; the start point alone for 0 steps and
    no points for a negative count. */
Points bezier (juce::Point<float> p0, juce::Point<float> p1, juce::Point<float> p2, int steps);
} // namespace detail

} // namespace tovan::onyx
