#pragma once

#include <juce_graphics/juce_graphics.h>

namespace tovan::test
{

/** Writes a PNG; returns the file written. */
juce::File writePng (const juce::Image& image, const juce::File& file);

/** The folder beside the test executable where tests leave images for people to look at. */
juce::File snapshotFolder();

/** True when an X display is reachable (tests that need a window skip otherwise). Before JUCE
    opens its own connection, interns the window-manager atoms that JUCE only looks up: without a
    window manager (bare Xvfb) they would not exist and JUCE's first window would fail. */
bool prepareDisplay();

} // namespace tovan::test
