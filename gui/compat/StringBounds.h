#pragma once

#include <juce_graphics/juce_graphics.h>

namespace tovan::compat
{

/** The bounds of one line of text laid out at (0, 0) on its baseline, trailing white space
    included: what newer JUCE versions return from GlyphArrangement::getStringBounds. */
juce::Rectangle<float> stringBounds (const juce::Font& font, const juce::String& text);

/** The width of those bounds rounded up to a whole pixel, the way layouts measure labels. */
int stringWidth (const juce::Font& font, const juce::String& text);

} // namespace tovan::compat
