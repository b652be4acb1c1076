#pragma once

#include "HostTestSupport.h"
#include "ScreenAndPointer.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <vector>

namespace tovan::host::test
{

// Where things are in the plug-in's editor at 100 %, in design pixels: the plates lie at (22, 204)
// and (22, 368) of the body, which starts 52 pixels down; the Mode dropdown is the first control on
// the top plate and Depth its second knob.
inline constexpr int designWidth = 820, designHeight = 620;
inline const juce::Point<int> modeDropdownCentre { 88, 309 };
inline const juce::Point<int> depthDialCentre { 359, 331 };
inline const juce::Point<int> plateFace { 290, 330 }; // the top plate between the Rate and Depth knobs

/** What the tests of the built bundle's editor on the display (Xvfb in CI) stand on: a fresh
    instance, the screen and the real pointer (XTest), which is the display's one pointer and goes
    back where it was after each test so that the window tests that follow find it there. Skips
    where there is no display with the XTest extension. */
class HostWindowTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    /** One screen pixel's colour; transparent black off the screen. */
    juce::Colour colourAt (juce::Point<int> onScreen) const;

    /** Waits until the plug-in has painted its plates at this screen point (a failure when it does
        not within seconds), then lets the first frames of the screen and the meter follow. */
    void waitForPlates (juce::Point<int> plateOnScreen);

    /** The real pointer's left button, pressed and released at a screen point. */
    void click (juce::Point<int> at);

    /** Presses the real pointer's left button at a screen point and moves it up by `pixels` in
        steps of four, as a hand drags; the button stays down. */
    void pressAndDragUp (juce::Point<int> from, int pixels);

    /** Waits for a top-level window that is not among these, such as a menu that opens; 0 when
        none comes. */
    ScreenAndPointer::WindowId waitForNewWindow (const std::vector<ScreenAndPointer::WindowId>& before);

    ScreenAndPointer screen;
    juce::Point<int> pointerBefore;
    LoadedPlugin plugin;
};

} // namespace tovan::host::test
