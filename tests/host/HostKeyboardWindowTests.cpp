// The host's keyboard while the user works in the plug-in's editor, in a host that is not built with
// JUCE: the host's window is a plain X window, the editor of the built bundle is embedded in it, and
// the host had the keyboard focus before the user clicked into the editor. After a click on a knob
// or a choice in a menu the host must still have it (its shortcuts, Space for the transport, go on
// working); a value typed into a knob's field must still reach the knob.

#include "HostWindowTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace tovan::host::test
{
namespace
{
// The header's navigator is centred on the bar: the preset's name, then the save key at its right.
const juce::Point<int> presetNameCentre { 396, 25 };
const juce::Point<int> saveKeyCentre { 561, 25 };

/** A host's plug-in window made without JUCE: a plain X window on the root, with the editor that
    JUCE's VST3 hosting makes attached to it as to a native parent. The plug-in's own window ends up
    inside it, two windows down, as in any host. */
class EditorInPlainWindow
{
public:
    EditorInPlainWindow (juce::AudioPluginInstance& pluginToShow, ScreenAndPointer& screenToUse,
                         juce::Point<int> topLeft)
        : plugin (pluginToShow)
        , screen (screenToUse)
        , origin (topLeft)
    {
        host = screen.createPlainWindow ({ topLeft.x, topLeft.y, designWidth, designHeight });
        editor.reset (plugin.createEditorIfNeeded());
        if (editor == nullptr)
            return;
        editor->setTopLeftPosition (0, 0);
        editor->addToDesktop (0, reinterpret_cast<void*> (host));
        editor->setVisible (true);
    }

    ~EditorInPlainWindow()
    {
        if (editor != nullptr)
        {
            plugin.editorBeingDeleted (editor.get());
            editor.reset();
            pumpMessages (50);
        }
        screen.destroyWindow (host);
    }

    EditorInPlainWindow (const EditorInPlainWindow&) = delete;
    EditorInPlainWindow& operator= (const EditorInPlainWindow&) = delete;

    bool isOpen() const noexcept { return editor != nullptr; }
    ScreenAndPointer::WindowId hostWindow() const noexcept { return host; }
    juce::Point<int> onScreen (juce::Point<int> design) const { return origin + design; }

private:
    juce::AudioPluginInstance& plugin;
    ScreenAndPointer& screen;
    const juce::Point<int> origin;
    ScreenAndPointer::WindowId host = 0;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

class HostKeyboardWindow : public HostWindowTest
{
protected:
    /** Opens the editor in the host's window, waits until the plug-in has painted its plates, and
        gives the host's window the keyboard, as a window manager does when the user comes to it. */
    std::unique_ptr<EditorInPlainWindow> open()
    {
        auto hosted = std::make_unique<EditorInPlainWindow> (*plugin.instance, screen, juce::Point<int> { 40, 40 });
        if (!hosted->isOpen())
            return hosted;
        waitForPlates (hosted->onScreen (plateFace));
        screen.focus (hosted->hostWindow());
        pumpMessages (50);
        return hosted;
    }

    void doubleClick (juce::Point<int> at)
    {
        screen.moveTo (at.x, at.y);
        pumpMessages (60);
        for (int i = 0; i < 2; ++i)
        {
            screen.pressButton();
            pumpMessages (20);
            screen.releaseButton();
            pumpMessages (20);
        }
        pumpMessages (100);
    }
};

TEST_F (HostKeyboardWindow, AClickOnAKnobLeavesTheKeyboardWithTheHost)
{
    auto& depth = parameterWithId (*plugin.instance, "depth");
    const auto before = depth.getValue();
    auto hosted = open();
    ASSERT_TRUE (hosted->isOpen());
    ASSERT_EQ (screen.inputFocus(), hosted->hostWindow());

    const auto knob = hosted->onScreen (depthDialCentre);
    click (knob);
    // The focus comes back once the press's messages are handled: on a busy machine that can take
    // longer than a fixed wait.
    pumpMessagesUntil ([&] { return screen.inputFocus() == hosted->hostWindow(); }, 5000);
    EXPECT_EQ (screen.inputFocus(), hosted->hostWindow()) << "the click took the host's keyboard";
    EXPECT_FLOAT_EQ (depth.getValue(), before) << "a click without a drag changes nothing";

    // A drag is a press too (begun after the double-click time: a second press sooner never drags).
    pumpMessages (500);
    pressAndDragUp (knob, 40);
    screen.releaseButton();
    pumpMessagesUntil ([&] { return depth.getValue() > before + 0.05f && screen.inputFocus() == hosted->hostWindow(); },
                       5000);
    EXPECT_GT (depth.getValue(), before + 0.05f) << "dragged up";
    EXPECT_EQ (screen.inputFocus(), hosted->hostWindow()) << "the drag took the host's keyboard";
}

TEST_F (HostKeyboardWindow, AKeyboardTheHostGaveThePlugInStaysWithIt)
{
    auto hosted = open();
    ASSERT_TRUE (hosted->isOpen());
    const auto knob = hosted->onScreen (depthDialCentre);
    const auto pluginWindow = screen.deepestWindowAt (knob.x, knob.y);
    screen.moveTo (knob.x, knob.y);
    pumpMessages (60);
    screen.focus (pluginWindow); // as a host does that hands its plug-ins the keyboard
    pumpMessages (100);

    click (knob);
    pumpMessages (150);
    EXPECT_EQ (screen.inputFocus(), pluginWindow);
}

TEST_F (HostKeyboardWindow, AValueTypedIntoAKnobReachesItAndTheKeyboardReturnsToTheHost)
{
    auto& depth = parameterWithId (*plugin.instance, "depth");
    auto hosted = open();
    ASSERT_TRUE (hosted->isOpen());

    const auto knob = hosted->onScreen (depthDialCentre);
    const auto pluginWindow = screen.deepestWindowAt (knob.x, knob.y);
    ASSERT_NE (pluginWindow, hosted->hostWindow());
    doubleClick (knob);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return screen.inputFocus() == pluginWindow; }, 5000))
        << "the value field has the keyboard while it is open";

    screen.type ("75\n");
    EXPECT_TRUE (pumpMessagesUntil ([&] { return std::abs (depth.getValue() - 0.75f) < 0.001f; }, 5000))
        << "the typed value reached the knob: " << depth.getCurrentValueAsText();
    EXPECT_TRUE (pumpMessagesUntil ([&] { return screen.inputFocus() == hosted->hostWindow(); }, 5000))
        << "the keyboard went back to the host when the field closed";

    // The field closes on a click elsewhere too, without applying, and the host gets its keyboard.
    doubleClick (knob);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return screen.inputFocus() == pluginWindow; }, 5000));
    screen.type ("1");
    click (hosted->onScreen (plateFace));
    EXPECT_TRUE (pumpMessagesUntil ([&] { return screen.inputFocus() == hosted->hostWindow(); }, 5000));
    pumpMessages (100);
    EXPECT_NEAR (depth.getValue(), 0.75f, 0.001f) << depth.getCurrentValueAsText();
}

TEST_F (HostKeyboardWindow, TheSearchBoxAndTheNamePromptHoldTheKeyboardWhileTheyAreOpen)
{
    auto hosted = open();
    ASSERT_TRUE (hosted->isOpen());
    const auto header = hosted->onScreen (presetNameCentre);
    const auto pluginWindow = screen.deepestWindowAt (header.x, header.y);
    ASSERT_NE (pluginWindow, hosted->hostWindow());

    for (const auto opener : { presetNameCentre, saveKeyCentre })
    {
        SCOPED_TRACE (opener.toString());
        click (hosted->onScreen (opener));
        EXPECT_TRUE (pumpMessagesUntil ([&] { return screen.inputFocus() == pluginWindow; }, 5000))
            << "the field that opened has the keyboard";
        pumpMessages (100);
        EXPECT_EQ (screen.inputFocus(), pluginWindow) << "and keeps it while it is open";

        screen.type ("\x1b");
        EXPECT_TRUE (pumpMessagesUntil ([&] { return screen.inputFocus() == hosted->hostWindow(); }, 5000))
            << "Escape closed the field and the host has its keyboard again";
        pumpMessages (300);
    }
}

TEST_F (HostKeyboardWindow, AChoiceInAMenuLeavesTheKeyboardWithTheHost)
{
    auto& mode = parameterWithId (*plugin.instance, "mode");
    auto hosted = open();
    ASSERT_TRUE (hosted->isOpen());

    const auto windowsBefore = screen.topLevelWindows();
    click (hosted->onScreen (modeDropdownCentre));
    const auto menu = waitForNewWindow (windowsBefore);
    ASSERT_NE (menu, 0ul) << "the Mode menu opens";
    EXPECT_TRUE (pumpMessagesUntil ([&] { return screen.inputFocus() == hosted->hostWindow(); }, 5000))
        << "opening the menu took the host's keyboard";
    pumpMessages (300); // a menu takes no click in its first 250 ms

    // Five choices in a column: the middle of the menu is the third, Phaser.
    const auto area = screen.areaOf (menu);
    click ({ area.x + area.width / 2, area.y + area.height / 2 });
    EXPECT_TRUE (pumpMessagesUntil ([&] { return mode.getValue() == 0.5f; }, 5000)) << mode.getValue();
    // The host gets its keyboard back once the menu has gone, which a busy machine takes time to see.
    EXPECT_TRUE (pumpMessagesUntil ([&] { return screen.inputFocus() == hosted->hostWindow(); }, 5000))
        << "the choice took the host's keyboard";
}

} // namespace
} // namespace tovan::host::test
