/*
 * Measures how well selected text stands out in a painted text field. readSelection paints the
 * field to an image, gathers the pixels over the selected text without the caret, takes the
 * commonest as the highlight and then the one with the highest contrastRatio against it as the
 * text. Colours are compared by luminance, so two hues of equal luminance count as having no
 * contrast.
 */
#include "tests/gui/SelectionReading.h"

#include <cmath>
#include <map>

namespace tovan::test
{
namespace
{
double relativeLuminance (juce::Colour colour)
{
    const auto linear = [] (juce::uint8 channel)
    {
        // Channel values up to 10 take the linear branch (10 / 255 = 0.0392); a value of 128 takes
        // the power branch and comes out near 0.216.
        const auto c = channel / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow ((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear (colour.getRed()) + 0.7152 * linear (colour.getGreen()) + 0.0722 * linear (colour.getBlue());
}

/** The caret's area in the field, found among its descendants; empty when it has none showing. */
juce::Rectangle<int> caretArea (juce::TextEditor& field)
{
    juce::Rectangle<int> area;
    std::function<void (juce::Component&)> visit = [&] (juce::Component& c)
    {
        for (auto* child : c.getChildren())
        {
            if (dynamic_cast<juce::CaretComponent*> (child) != nullptr && child->isVisible())
                area = area.getUnion (field.getLocalArea (child, child->getLocalBounds()));
            visit (*child);
        }
    };
    visit (field);
    return area;
}
} // namespace

double contrastRatio (juce::Colour a, juce::Colour b)
{
    const auto la = relativeLuminance (a), lb = relativeLuminance (b);
    return (std::max (la, lb) + 0.05) / (std::min (la, lb) + 0.05);
}

SelectionReading readSelection (juce::TextEditor& field, float scale)
{
    const auto image = field.createComponentSnapshot (field.getLocalBounds(), true, scale);
    const auto selected = field.getTextBounds (field.getHighlightedRegion()).getBounds();
    const auto area = (selected.getIntersection (field.getLocalBounds().reduced (2)).toFloat() * scale)
                          .getSmallestIntegerContainer()
                          .getIntersection (image.getBounds());
    // With no caret showing, the empty rectangle still grows to span (-1, -1) to (1, 1); at scales
    // 1 and 2 the 2-unit inset above keeps the area clear of it.
    const auto caret = (caretArea (field).expanded (1).toFloat() * scale).getSmallestIntegerContainer();

    std::vector<juce::Colour> pixels;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (!caret.contains (x, y))
                pixels.push_back (image.getPixelAt (x, y));

    SelectionReading reading;
    // Without pixels the contrast stays 0, while an area of a single colour gives 1, so a caller
    // can tell the two apart.
    if (pixels.empty())
        return reading;

    std::map<juce::uint32, int> counts;
    for (const auto& pixel : pixels)
        ++counts[pixel.getARGB()];
    auto commonest = counts.begin();
    // The strict comparison settles a tie for the lowest ARGB value, as the map is sorted.
    for (auto it = counts.begin(); it != counts.end(); ++it)
        if (it->second > commonest->second)
            commonest = it;
    reading.highlight = juce::Colour (commonest->first);

    for (const auto& pixel : pixels)
        if (const auto ratio = contrastRatio (pixel, reading.highlight); ratio > reading.contrast)
        {
            reading.contrast = ratio;
            reading.text = pixel;
        }
    return reading;
}

} // namespace tovan::test
