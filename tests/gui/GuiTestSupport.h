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

/** Brings a window on the desktop to the front until the window system reports it focused for a
    while: popup menus close at once, and focus moves oddly, while the process is not in front.
    Gives up after about five seconds (a loaded machine takes its time). Returns whether the window
    holds the focus. */
bool waitForSystemFocus (juce::Component& window);

/** Pumps the message loop until the component holds the keyboard focus (itself, or one of its
    children when `orChild`), for at most about five seconds: the window system hands focus over
    asynchronously, and a loaded machine takes its time. Returns whether it got the focus. */
bool waitForKeyboardFocus (const juce::Component& component, bool orChild = false);

} // namespace tovan::test
