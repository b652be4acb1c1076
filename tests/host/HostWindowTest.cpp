/*
 * Drives the plug-in's editor with the display's real pointer and reads what happened from screen
 * pixels and the list of top-level windows. The helpers pump the message loop between pointer
 * actions, since the editor can only react while that loop runs. SetUp records the pointer's
 * position before a test moves it, and TearDown puts it back.
 */
#include "HostWindowTest.h"

#include "support/Snapshots.h"

#include <algorithm>

namespace tovan::host::test
{

void HostWindowTest::SetUp()
{
    // GTEST_SKIP returns from SetUp here, so no plug-in is loaded; TearDown still runs after a
    // skip and checks the screen itself.
    if (!tovan::test::prepareDisplay() || !screen.isOpen())
        GTEST_SKIP() << "no display with the XTest extension";
    screen.pointerPosition (pointerBefore.x, pointerBefore.y);
    plugin = loadBuiltPlugin();
}

void HostWindowTest::TearDown()
{
    if (screen.isOpen())
        screen.moveTo (pointerBefore.x, pointerBefore.y);
}

juce::Colour HostWindowTest::colourAt (juce::Point<int> onScreen) const
{
    const auto pixels = screen.grab ({ onScreen.x, onScreen.y, 1, 1 });
    return pixels.empty() ? juce::Colours::transparentBlack : juce::Colour (pixels.front());
}

void HostWindowTest::waitForPlates (juce::Point<int> plateOnScreen)
{
    // A point off the screen reads as transparent black, with brightness 0, so it times out as a
    // failure.
    const auto painted = pumpMessagesUntil ([&] { return colourAt (plateOnScreen).getBrightness() > 0.1f; }, 5000);
    EXPECT_TRUE (painted) << "the plates appear on the screen";
    pumpMessages (200);
}

void HostWindowTest::click (juce::Point<int> at)
{
    screen.moveTo (at.x, at.y);
    pumpMessages (60);
    screen.pressButton();
    pumpMessages (40);
    screen.releaseButton();
    pumpMessages (60);
}

void HostWindowTest::pressAndDragUp (juce::Point<int> from, int pixels)
{
    screen.moveTo (from.x, from.y);
    pumpMessages (60);
    screen.pressButton();
    pumpMessages (30);
    // Only whole steps of four are made: 60 pixels gives 15 moves, while 10 would stop at 8.
    for (int dy = 4; dy <= pixels; dy += 4)
    {
        screen.moveTo (from.x, from.y - dy);
        pumpMessages (15);
    }
}

ScreenAndPointer::WindowId HostWindowTest::waitForNewWindow (const std::vector<ScreenAndPointer::WindowId>& before)
{
    ScreenAndPointer::WindowId found = 0;
    pumpMessagesUntil (
        [&]
        {
            for (const auto window : screen.topLevelWindows())
                if (std::find (before.begin(), before.end(), window) == before.end())
                    found = window;
            return found != 0;
        });
    return found;
}

} // namespace tovan::host::test
