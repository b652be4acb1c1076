#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The framework's line icons: stroke drawings on a 24 x 24 design grid (y down), never filled. */
namespace tovan::icons
{

juce::Path chevronLeft();
juce::Path chevronRight();
juce::Path chevronDown();
juce::Path undo();
juce::Path redo();
juce::Path headphones();
juce::Path cross();
juce::Path save();
juce::Path settings();
juce::Path power();
juce::Path copy();
juce::Path logoMark();
juce::Path brandMark();

/** The glyph of one of the maker's products by short name, in any letter case; the brand mark for
    a name without a glyph. */
juce::Path product (const juce::String& shortName);

/** Strokes an icon centred in the area at scale min(width, height) / 24, with curved joints and
    rounded caps; the stroke width is in output pixels. */
void draw (juce::Graphics& g, const juce::Path& icon, juce::Rectangle<float> area, juce::Colour colour,
           float strokeWidth);
void drawGlyph (juce::Graphics& g, const juce::Path& icon, juce::Rectangle<float> area, juce::Colour colour,
                float strokeWidth);

/** A product's glyph on a square, lightly lit badge with a soft shadow. */
void drawBadge (juce::Graphics& g, const juce::String& shortName, juce::Rectangle<float> area, juce::Colour fill,
                juce::Colour ink);

/** The transform that centres the design square in an area at scale min(width, height) / 24. */
juce::AffineTransform fitTransform (juce::Rectangle<float> area);

} // namespace tovan::icons
