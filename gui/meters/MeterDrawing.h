#pragma once

#include "gui/Lcd.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** What the bar meters (LevelMeter, GainReductionMeter) and the level graphs share: their device
    grid, pixel-aligned rectangles, the readout strip above the bars, the one-decimal number texts and
    the guard that keeps a level scale from collapsing. Message thread only. */
namespace tovan::meters
{

/** The narrowest level scale a meter draws: a scale whose ends meet (or cross) would divide by zero
    in every level-to-pixel mapping, so it is widened upward to this span. */
constexpr float minimumSpanDb = 1.0f;

/** The top of a scale that starts at lowDb: highDb, or lowDb + minimumSpanDb when highDb is not at
    least that far above (a NaN end counts as too close). A NaN lowDb is taken as -120. */
struct Scale
{
    float lowDb, highDb;
};
Scale saneScale (float lowDb, float highDb) noexcept;

/** Where a level lies on a scale: 0 at its low end, 1 at its high end, clamped to 0..1 (a NaN level
    lies at 0). */
float fractionOf (float db, Scale scale) noexcept;

/** A level in dB for an amplitude: -120 for silence (0, negative or NaN), and no more than +120 for
    an amplitude too large to be real (an infinity would stick in every eased value). */
float amplitudeToDb (float amplitude) noexcept;

/** The device grid of a bar meter: the context's physical scale, but no less than 0.5, and the
    component's offset in its top-level component. */
lcd::SegmentGrid barGrid (juce::Graphics& g, const juce::Component& component);

/** A rectangle with both corners rounded to device pixels (half away from zero) and kept at least
    one device pixel apart in each direction, so a thin marker never vanishes. */
juce::Rectangle<float> aligned (const lcd::SegmentGrid& grid, juce::Rectangle<float> r);

/** A number with one decimal; a value that rounds to zero reads "0.0", never "-0.0". */
juce::String oneDecimal (float value);

/** The readout strip at the top of a bar meter: a number centred on one line in (x, y, w, h) rounded
    to whole pixels, squeezed to no less than 0.7 of its width before it is cut. */
void paintReadout (juce::Graphics& g, const juce::String& text, juce::Colour colour, juce::Rectangle<float> strip);

} // namespace tovan::meters
