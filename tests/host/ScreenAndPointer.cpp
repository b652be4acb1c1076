/*
 * Lets tests look at and operate an X11 screen: it finds windows, moves the focus, fakes mouse and
 * key input through the XTest extension and reads pixels back. All methods share the one display
 * connection that the constructor opens and the destructor closes. They use it without testing it,
 * so a caller must first make sure that the display was opened. Methods that change something on
 * the screen wait for the server before they return.
 */
#include "ScreenAndPointer.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace tovan::host::test
{
namespace
{
constexpr unsigned int leftButton = 1;

Display* asDisplay (void* d) { return static_cast<Display*> (d); }

// Digits have consecutive key symbols, so '7' becomes XK_0 + 7. Characters not listed give
// NoSymbol, which type() skips.
KeySym keyFor (char c)
{
    if (c >= '0' && c <= '9')
        return XK_0 + static_cast<KeySym> (c - '0');
    switch (c)
    {
    case '.':
        return XK_period;
    case '-':
        return XK_minus;
    case '\n':
        return XK_Return;
    case '\x1b':
        return XK_Escape;
    default:
        return NoSymbol;
    }
}
} // namespace

ScreenAndPointer::ScreenAndPointer()
{
    auto* d = XOpenDisplay (nullptr);
    if (d == nullptr)
        return;
    // Stored before the extension is queried, so the destructor closes the connection even when
    // XTest is absent.
    display = d;
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    hasXTest = XTestQueryExtension (d, &eventBase, &errorBase, &major, &minor) != 0;
}

ScreenAndPointer::~ScreenAndPointer()
{
    if (display != nullptr)
        XCloseDisplay (asDisplay (display));
}

// XSync waits until the server has processed the requests, where XFlush would only send them.
// False keeps events that are already queued.
void ScreenAndPointer::flush() const { XSync (asDisplay (display), False); }

ScreenAndPointer::Area ScreenAndPointer::screenArea() const
{
    auto* d = asDisplay (display);
    const auto screen = DefaultScreen (d);
    return { 0, 0, DisplayWidth (d, screen), DisplayHeight (d, screen) };
}

std::vector<ScreenAndPointer::WindowId> ScreenAndPointer::topLevelWindows() const
{
    auto* d = asDisplay (display);
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    std::vector<WindowId> result;
    // The server lists children from the bottom of the stack to the top, and the result keeps that
    // order.
    if (XQueryTree (d, DefaultRootWindow (d), &root, &parent, &children, &count) == 0)
        return result;
    for (unsigned int i = 0; i < count; ++i)
    {
        XWindowAttributes attributes;
        // Windows that are not mapped are left out.
        if (XGetWindowAttributes (d, children[i], &attributes) != 0 && attributes.map_state == IsViewable)
            result.push_back (children[i]);
    }
    // Xlib allocated the list, so it has to go back through XFree.
    if (children != nullptr)
        XFree (children);
    return result;
}

ScreenAndPointer::Area ScreenAndPointer::areaOf (WindowId window) const
{
    auto* d = asDisplay (display);
    XWindowAttributes attributes;
    if (XGetWindowAttributes (d, window, &attributes) == 0)
        return {};
    int x = 0, y = 0;
    Window child = 0;
    // The attributes give a position relative to the parent, so the window's own origin is
    // translated to the root. Without borders, a child at 10, 20 in a parent at 100, 50 gives 110,
    // 70.
    XTranslateCoordinates (d, window, DefaultRootWindow (d), 0, 0, &x, &y, &child);
    return { x, y, attributes.width, attributes.height };
}

ScreenAndPointer::WindowId ScreenAndPointer::deepestWindowAt (int x, int y) const
{
    auto* d = asDisplay (display);
    Window window = DefaultRootWindow (d);
    // Each pass goes down one level, to the child that contains the point. When there is none, the
    // current window is the deepest, which may be the root itself.
    for (;;)
    {
        int localX = 0, localY = 0;
        Window child = 0;
        if (XTranslateCoordinates (d, DefaultRootWindow (d), window, x, y, &localX, &localY, &child) == 0 || child == 0)
            return window;
        window = child;
    }
}

// X requires the window to be viewable when it is given the focus. If it later stops being so, the
// focus passes to its parent.
void ScreenAndPointer::focus (WindowId window)
{
    XSetInputFocus (asDisplay (display), window, RevertToParent, CurrentTime);
    flush();
}

// The result can also be one of X's special values, None or PointerRoot, which are not real
// windows.
ScreenAndPointer::WindowId ScreenAndPointer::inputFocus() const
{
    Window focused = 0;
    int revertTo = 0;
    XGetInputFocus (asDisplay (display), &focused, &revertTo);
    return focused;
}

// The caller owns the window and ends it with destroyWindow(). A window manager may place it
// elsewhere or map it later, so the requested area is not proof of where it is.
ScreenAndPointer::WindowId ScreenAndPointer::createPlainWindow (Area area)
{
    auto* d = asDisplay (display);
    const auto screen = DefaultScreen (d);
    const auto window = XCreateSimpleWindow (
        d, DefaultRootWindow (d), area.x, area.y, static_cast<unsigned int> (area.width),
        static_cast<unsigned int> (area.height), 0, BlackPixel (d, screen), BlackPixel (d, screen));
    XMapWindow (d, window);
    flush();
    return window;
}

void ScreenAndPointer::destroyWindow (WindowId window)
{
    XDestroyWindow (asDisplay (display), window);
    flush();
}

void ScreenAndPointer::pointerPosition (int& x, int& y) const
{
    auto* d = asDisplay (display);
    Window root = 0, child = 0;
    int localX = 0, localY = 0;
    unsigned int mask = 0;
    XQueryPointer (d, DefaultRootWindow (d), &root, &child, &x, &y, &localX, &localY, &mask);
}

void ScreenAndPointer::moveTo (int x, int y)
{
    // Screen -1 means the one the pointer is on; the coordinates are absolute.
    XTestFakeMotionEvent (asDisplay (display), -1, x, y, CurrentTime);
    flush();
}

// The button stays down until releaseButton(), so calls to moveTo() in between make a drag.
void ScreenAndPointer::pressButton()
{
    XTestFakeButtonEvent (asDisplay (display), leftButton, True, CurrentTime);
    flush();
}

void ScreenAndPointer::releaseButton()
{
    XTestFakeButtonEvent (asDisplay (display), leftButton, False, CurrentTime);
    flush();
}

void ScreenAndPointer::type (const std::string& text)
{
    auto* d = asDisplay (display);
    for (const auto c : text)
    {
        // No modifier is pressed, so the keyboard layout must offer these characters without
        // Shift. A code of 0 means that no key produces the symbol.
        const auto code = XKeysymToKeycode (d, keyFor (c));
        if (code == 0)
            continue;
        XTestFakeKeyEvent (d, code, True, CurrentTime);
        XTestFakeKeyEvent (d, code, False, CurrentTime);
        flush();
    }
}

// Returns the pixels row by row from the top left, so x, y within the area is at index y * width +
// x. An empty result means that the area was refused or could not be read.
std::vector<std::uint32_t> ScreenAndPointer::grab (Area area) const
{
    const auto screen = screenArea();
    std::vector<std::uint32_t> pixels;
    const auto left = area.x, top = area.y, right = area.x + area.width, bottom = area.y + area.height;
    // An area reaching past the screen is refused, not clipped: on a screen 1920 wide, x 1900 with
    // width 30 ends at 1930 and gives nothing. XGetImage would raise an X error for it.
    if (left < 0 || top < 0 || right > screen.width || bottom > screen.height || right <= left || bottom <= top)
        return pixels;

    auto* d = asDisplay (display);
    auto* image = XGetImage (d, DefaultRootWindow (d), left, top, static_cast<unsigned int> (right - left),
                             static_cast<unsigned int> (bottom - top), AllPlanes, ZPixmap);
    if (image == nullptr)
        return pixels;
    pixels.reserve (static_cast<size_t> ((right - left) * (bottom - top)));
    for (int y = 0; y < bottom - top; ++y)
        for (int x = 0; x < right - left; ++x)
            pixels.push_back (0xff000000u | static_cast<std::uint32_t> (XGetPixel (image, x, y) & 0xffffff));
    // Frees the pixel data together with the image structure.
    XDestroyImage (image);
    return pixels;
}

} // namespace tovan::host::test
