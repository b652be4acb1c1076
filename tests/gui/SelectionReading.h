#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tovan::test
{

/** What a text field shows of its selection, read from its own pixels. */
struct SelectionReading
{
    juce::Colour highlight, text;
    double contrast = 0.0;
};

/** The contrast ratio of two opaque colours as the accessibility guidelines define it: (L1 + 0.05) /
    (L2 + 0.05) of their relative luminances, the lighter over the darker (1 to 21). */
double contrastRatio (juce::Colour a, juce::Colour b);

/** Paints the field at a scale and reads its selection: the highlight is the commonest colour over
    the selected text's bounds (away from the field's outline and its caret), the text the pixel there
    that stands out most from it. */
SelectionReading readSelection (juce::TextEditor& field, float scale);

} // namespace tovan::test
