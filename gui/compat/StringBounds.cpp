/*
 * Measures text by laying out its glyphs and taking the box around them.
 */
#include "gui/compat/StringBounds.h"

namespace tovan::compat
{

juce::Rectangle<float> stringBounds (const juce::Font& font, const juce::String& text)
{
    juce::GlyphArrangement arrangement;
    arrangement.addLineOfText (font, text, 0.0f, 0.0f);
    // A count of -1 takes in every glyph from index 0.
    return arrangement.getBoundingBox (0, -1, true);
}

int stringWidth (const juce::Font& font, const juce::String& text)
{
    return static_cast<int> (std::ceil (stringBounds (font, text).getWidth()));
}

} // namespace tovan::compat
