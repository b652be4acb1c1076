#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tovan::host::test
{

/** What a user's eyes and hands do with the X display the tests run on (Xvfb in CI), through a
    connection of its own: look at the screen, find the windows on it, focus one, move the pointer
    and press its button. The pointer is the real one (XTest), so a plug-in's window gets the same
    events it would from a person, whichever toolkit build inside the process owns that window.

    Kept free of JUCE: Xlib's macros would collide with it. Message thread of the test only. */
class ScreenAndPointer
{
public:
    using WindowId = unsigned long;

    struct Area
    {
        int x = 0, y = 0, width = 0, height = 0;
    };

    ScreenAndPointer();
    ~ScreenAndPointer();
    ScreenAndPointer (const ScreenAndPointer&) = delete;
    ScreenAndPointer& operator= (const ScreenAndPointer&) = delete;

    /** False when there is no display or no XTest extension: the tests skip. */
    bool isOpen() const noexcept { return display != nullptr && hasXTest; }

    Area screenArea() const;

    /** The mapped windows directly on the root, bottom to top. */
    std::vector<WindowId> topLevelWindows() const;
    /** A window's area in screen coordinates; empty when it is gone. */
    Area areaOf (WindowId window) const;
    /** The innermost mapped window under a screen point (the root when none). */
    WindowId deepestWindowAt (int x, int y) const;

    /** Gives a window the keyboard focus, as a window manager does when the user clicks into it. */
    void focus (WindowId window);
    /** The window that holds the keyboard focus now (XGetInputFocus). */
    WindowId inputFocus() const;

    /** A plain mapped window on the root, drawn by nobody: what a host that is not built with JUCE
        gives a plug-in to put its editor in. Destroyed with this connection at the latest. */
    WindowId createPlainWindow (Area area);
    void destroyWindow (WindowId window);

    /** Where the pointer is, in screen coordinates. */
    void pointerPosition (int& x, int& y) const;
    void moveTo (int x, int y);
    void pressButton();
    void releaseButton();

    /** Types the text on the keyboard, key by key, into whatever window has the focus: digits, the
        point, the minus sign, "\n" for Return and "\x1b" for Escape. */
    void type (const std::string& text);

    /** The pixels of a screen area as 0xffRRGGBB, row by row; nothing for an area not wholly on the
        screen. */
    std::vector<std::uint32_t> grab (Area area) const;

private:
    void* display = nullptr;
    bool hasXTest = false;

    void flush() const;
};

} // namespace tovan::host::test
