#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cmath>

namespace tovan::compat
{

/** Pixel rounding: half away from zero (juce::roundToInt rounds half to even). */
inline double roundPixel (double value) { return std::round (value); }
inline float roundPixel (float value) { return std::round (value); }
inline int roundPixelToInt (double value) { return static_cast<int> (std::round (value)); }

/** A rectangle with its position and size each rounded to whole pixels, half away from zero. */
inline juce::Rectangle<int> roundPixelRect (juce::Rectangle<float> r)
{
    return { roundPixelToInt (r.getX()), roundPixelToInt (r.getY()), roundPixelToInt (r.getWidth()),
             roundPixelToInt (r.getHeight()) };
}

/** A logical position moved onto the device grid of a context with the given physical scale. */
inline float snapToDevice (float logical, float physicalScale)
{
    return roundPixel (logical * physicalScale) / physicalScale;
}

/** How many device pixels one logical unit of the context covers (2 on a doubled display, or in
    an image context scaled by 2). */
inline float physicalScale (juce::Graphics& g) { return g.getInternalContext().getPhysicalPixelScaleFactor(); }

} // namespace tovan::compat
