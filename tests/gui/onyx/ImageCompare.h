#pragma once

#include <juce_graphics/juce_graphics.h>

namespace tovan::test
{

/** Pixels whose premultiplied channels differ by more than `tolerance` in any channel (images of
    different sizes differ everywhere). */
int countDifferentPixels (const juce::Image& a, const juce::Image& b, int tolerance);

/** The anti-aliased coverage (0..255) of a filled path drawn through a transform, per pixel. */
juce::Image pathCoverage (const juce::Path& path, const juce::AffineTransform& transform, int width, int height);

/** The largest and smallest coverage of a pixel and its eight neighbours (0 beyond the image). */
int maxCoverageAround (const juce::Image& coverage, int x, int y);
int minCoverageAround (const juce::Image& coverage, int x, int y);

/** Compares an image with the golden PNG `name` under tests/gui/onyx/golden, allowing `tolerance`
    per channel. Goldens come from this project's own build: a missing golden is written there
    (and the comparison fails, so that it is looked at and committed); with TOVAN_UPDATE_GOLDEN=1
    in the environment every golden is rewritten. The image is also left in the snapshot folder. */
void expectMatchesGolden (const juce::Image& image, const juce::String& name, int tolerance);

} // namespace tovan::test
