/*
 * Arithmetic and painting helpers for level meters: they turn amplitudes into dB, dB into a place
 * on a scale, and rectangles into ones that end on device pixels. A scale should pass through
 * saneScale before fractionOf divides by its span. The functions keep no state between calls.
 */
#include "gui/meters/MeterDrawing.h"

#include "gui/Text.h"
#include "gui/Theme.h"
#include "gui/compat/Pixels.h"

#include <cmath>

namespace tovan::meters
{
namespace
{
constexpr float lowestGridScale = 0.5f;
constexpr float readoutFontSize = 11.0f;
constexpr float readoutSqueeze = 0.7f;
/** Silence, and the low end taken for a scale whose low end is not a number. */
constexpr float fallbackLowDb = -120.0f;
} // namespace

Scale saneScale (float lowDb, float highDb) noexcept
{
    const auto low = std::isfinite (lowDb) ? lowDb : fallbackLowDb;
    // A comparison with NaN is false, so a NaN top falls to the widened one; -20 to -20 becomes
    // -20 to -19.
    const auto high = highDb >= low + minimumSpanDb ? highDb : low + minimumSpanDb;
    return { low, high };
}

float fractionOf (float db, Scale scale) noexcept
{
    const auto f = (db - scale.lowDb) / (scale.highDb - scale.lowDb);
    // NaN fails the comparison and lands on 0.
    return f > 0.0f ? std::min (f, 1.0f) : 0.0f;
}

float amplitudeToDb (float amplitude) noexcept
{
    if (!(amplitude > 0.0f))
        return fallbackLowDb;
    return juce::jlimit (fallbackLowDb, -fallbackLowDb, 20.0f * std::log10 (amplitude));
}

lcd::SegmentGrid barGrid (juce::Graphics& g, const juce::Component& component)
{
    auto grid = lcd::SegmentGrid::of (g, component);
    grid.scale = std::max (grid.scale, lowestGridScale);
    return grid;
}

juce::Rectangle<float> aligned (const lcd::SegmentGrid& grid, juce::Rectangle<float> r)
{
    const auto device = grid.deviceGrid();
    const auto left = device.deviceX (r.getX());
    const auto top = device.deviceY (r.getY());
    // Edges that both round to device column 10 would leave no width; the right one then moves to
    // 11.
    const auto right = std::max (device.deviceX (r.getRight()), left + 1);
    const auto bottom = std::max (device.deviceY (r.getBottom()), top + 1);
    return juce::Rectangle<float>::leftTopRightBottom (device.localX ((float)left), device.localY ((float)top),
                                                       device.localX ((float)right), device.localY ((float)bottom));
}

// Adding 0.0f turns the -0.0 that rounding can leave into plain 0.0.
juce::String oneDecimal (float value)
{
    // Rounded before the text is made, so that -0.04 reads "0.0" rather than "-0.0".
    return juce::String (std::round (value * 10.0f) / 10.0f + 0.0f, 1);
}

void paintReadout (juce::Graphics& g, const juce::String& text, juce::Colour colour, juce::Rectangle<float> strip)
{
    g.setColour (colour);
    g.setFont (Theme::numeric (readoutFontSize, Weight::semiBold));
    text::drawFittedText (g, text, compat::roundPixelRect (strip), juce::Justification::centred, 1, readoutSqueeze);
}

} // namespace tovan::meters
