#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Every text of the framework is drawn through these functions. They use the context's current
    font and colour, draw nothing for empty text, and move each glyph's baseline origin onto the
    device pixel grid (rounded half away from zero at the context's physical scale, at least 0.25)
    so that labels stay crisp at every interface scale. */
namespace tovan::text
{

/** One line fitted into the area: when it is too wide, positive extra kerning is dropped first,
    then the height shrinks to fit but never below 0.8 of it, then the line is cut (with an ellipsis
    only when asked). Negative kerning is kept. */
void drawText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
               juce::Justification justification, bool useEllipses);
void drawText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
               juce::Justification justification, bool useEllipses);

/** Several lines laid out by JUCE's fitted-text rules (squeezed or ellipsised as it does). */
void drawFittedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
                     juce::Justification justification, int maximumLines, float minimumHorizontalScale = 0.0f);

/** One line from x on a baseline, without fitting; right or centred justification moves it left
    by its full or half width (right wins when both are set). */
void drawSingleLineText (juce::Graphics& g, const juce::String& text, int x, int baselineY,
                         juce::Justification justification = juce::Justification::left);

/** The device-pixel snapping the three functions apply, for painters that lay glyphs out alone. */
void snapGlyphs (juce::GlyphArrangement& glyphs, float physicalScale);

/** The glyphs drawText draws for a font, laid out, fitted and snapped at a physical scale. */
juce::GlyphArrangement layoutLine (const juce::Font& font, const juce::String& text, juce::Rectangle<float> area,
                                   juce::Justification justification, bool useEllipses, float physicalScale);

/** The font drawText ends up using for a text in a width (the first two fitting steps). */
juce::Font fittedFont (const juce::Font& font, const juce::String& text, float width);

} // namespace tovan::text
