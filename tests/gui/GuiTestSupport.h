#pragma once

#include "gui/Theme.h"
#include "support/PresetTestProduct.h" // ScopedTempHome
#include "support/Snapshots.h"         // writePng, snapshotFolder, prepareDisplay
#include "support/StateTestProduct.h"  // pumpMessages

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <optional>

namespace tovan::test
{

/** Puts the theme into a skin for a test and restores the process-wide skin state after it. */
class ScopedSkin
{
public:
    explicit ScopedSkin (Skin skin, Accent accent = testAccent());
    ~ScopedSkin();

    static Accent testAccent();

private:
    Theme chrome, screen;
    std::optional<Skin> locked, overridden;
};

/** A transparent ARGB image of the given logical size painted by `paint` at a scale. */
juce::Image paintImage (int width, int height, const std::function<void (juce::Graphics&)>& paint, float scale = 1.0f);

/** The bounds of the pixels whose alpha exceeds a threshold (empty when none). */
juce::Rectangle<int> inkBounds (const juce::Image& image, int alphaThreshold = 24);

} // namespace tovan::test
