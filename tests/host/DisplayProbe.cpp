/*
 * Opens a separate connection to the X server through functions looked up with `dlsym`, then reads
 * pixels from the root window and watches it for drawing. `get` runs `connect` once, which fills
 * in the function table, the display, the root window and, where the extension exists, the damage
 * object. The other methods rely on that state. Updates arrive as events queued on this
 * connection, and `takeUpdate` consumes them.
 */
#include "DisplayProbe.h"

// Only the types and macros come from the headers; every function is looked up at run time.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>

#include <algorithm>
#include <cstdlib>
#include <dlfcn.h>

namespace tovan::host::test
{
// Each pointer takes its type from the header's declaration, so calls through it are checked by
// the compiler although nothing is linked.
struct DisplayProbe::Library
{
    decltype (&::XOpenDisplay) openDisplay = nullptr;
    decltype (&::XInternAtom) internAtom = nullptr;
    decltype (&::XDefaultRootWindow) defaultRootWindow = nullptr;
    decltype (&::XGetGeometry) getGeometry = nullptr;
    decltype (&::XGetImage) getImage = nullptr;
    decltype (&::XPending) pending = nullptr;
    decltype (&::XNextEvent) nextEvent = nullptr;
    decltype (&::XFlush) flush = nullptr;
    decltype (&::XDamageQueryExtension) damageQueryExtension = nullptr;
    decltype (&::XDamageCreate) damageCreate = nullptr;
    decltype (&::XDamageSubtract) damageSubtract = nullptr;

    // A null library counts as a missing function, so the results of `dlopen` need no check of
    // their own.
    template <typename Function>
    static bool find (void* library, const char* name, Function& function)
    {
        function = library != nullptr ? reinterpret_cast<Function> (dlsym (library, name)) : nullptr;
        return function != nullptr;
    }
};

// A failure is remembered too: the static then holds nullptr and later calls do not try again, so
// DISPLAY must be set before the first one.
DisplayProbe* DisplayProbe::get()
{
    // Created once and kept until the process ends: the atoms must outlive every window.
    static DisplayProbe* const probe = []() -> DisplayProbe*
    {
        auto* candidate = new DisplayProbe();
        if (candidate->connect())
            return candidate;
        delete candidate;
        return nullptr;
    }();
    return probe;
}

// Defined here because destroying the `unique_ptr` needs the complete `Library` type.
DisplayProbe::~DisplayProbe() = default;

bool DisplayProbe::connect()
{
    if (std::getenv ("DISPLAY") == nullptr)
        return false;

    x = std::make_unique<Library>();
    void* x11 = dlopen ("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);
    if (!(Library::find (x11, "XOpenDisplay", x->openDisplay) && Library::find (x11, "XInternAtom", x->internAtom) &&
          Library::find (x11, "XDefaultRootWindow", x->defaultRootWindow) &&
          Library::find (x11, "XGetGeometry", x->getGeometry) && Library::find (x11, "XGetImage", x->getImage) &&
          Library::find (x11, "XPending", x->pending) && Library::find (x11, "XNextEvent", x->nextEvent) &&
          Library::find (x11, "XFlush", x->flush)))
        return false;

    auto* dpy = x->openDisplay (nullptr);
    if (dpy == nullptr)
        return false;
    // Every return of false lies above this line, so the candidate that `get` deletes never holds
    // an open connection.
    display = dpy;
    root = x->defaultRootWindow (dpy);

    // False for the last argument creates an atom that does not exist yet; True would only look it
    // up. The results are dropped because existence is all that counts.
    for (auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                        "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN",
                        "_NET_FRAME_EXTENTS", "_XEMBED", "_XEMBED_INFO" })
        x->internAtom (dpy, name, False);

    // Counting updates is a bonus: without the extension the probe still reads pixels.
    void* xdamage = dlopen ("libXdamage.so.1", RTLD_NOW | RTLD_GLOBAL);
    int errorBase = 0;
    // If any step fails, `damage` stays 0, which is how the other methods know that updates cannot
    // be counted.
    if (Library::find (xdamage, "XDamageQueryExtension", x->damageQueryExtension) &&
        Library::find (xdamage, "XDamageCreate", x->damageCreate) &&
        Library::find (xdamage, "XDamageSubtract", x->damageSubtract) &&
        x->damageQueryExtension (dpy, &damageEventBase, &errorBase))
        damage = x->damageCreate (dpy, root, XDamageReportNonEmpty);
    // Xlib buffers requests, so the damage object might otherwise not reach the server until some
    // later call.
    x->flush (dpy);
    return true;
}

std::vector<std::uint32_t> DisplayProbe::pixels (int left, int top, int width, int height) const
{
    auto* dpy = static_cast<Display*> (display);
    ::Window ignoredRoot = 0;
    int rootX = 0, rootY = 0;
    unsigned int screenWidth = 0, screenHeight = 0, border = 0, depth = 0;
    x->getGeometry (dpy, root, &ignoredRoot, &rootX, &rootY, &screenWidth, &screenHeight, &border, &depth);

    // Reading outside the screen is an X error, which would end the process.
    const int right = std::min (left + width, (int)screenWidth), bottom = std::min (top + height, (int)screenHeight);
    // A rectangle is read whole or not at all. On a screen 1920 wide, left 1900 and width 40 give
    // right = 1920, and 20 differs from 40, so the result is empty.
    if (left < 0 || top < 0 || right <= left || bottom <= top || right - left != width || bottom - top != height)
        return {};

    auto* image = x->getImage (dpy, root, left, top, (unsigned)width, (unsigned)height, AllPlanes, ZPixmap);
    if (image == nullptr)
        return {};
    std::vector<std::uint32_t> result;
    result.reserve ((size_t)width * (size_t)height);
    // The pixel at (px, py) lands at index py * width + px. The mask drops the top byte:
    // 0xff102030 becomes 0x102030.
    for (int py = 0; py < height; ++py)
        for (int px = 0; px < width; ++px)
            result.push_back ((std::uint32_t)XGetPixel (image, px, py) & 0xffffffu);
    XDestroyImage (image);
    return result;
}

// 0 means black or unreadable alike; call `pixels` where the difference matters.
std::uint32_t DisplayProbe::pixelAt (int px, int py) const
{
    const auto one = pixels (px, py, 1, 1);
    return one.empty() ? 0u : one.front();
}

// Draining the queue and dropping the answer is enough to forget earlier drawing.
void DisplayProbe::resetUpdates() { takeUpdate(); }

bool DisplayProbe::takeUpdate()
{
    if (damage == 0)
        return false;
    auto* dpy = static_cast<Display*> (display);
    bool drawn = false;
    // `XNextEvent` blocks on an empty queue, so `XPending` is asked before each read. Events of
    // other kinds are removed as well.
    while (x->pending (dpy) > 0)
    {
        XEvent event;
        x->nextEvent (dpy, &event);
        drawn = drawn || event.type == damageEventBase + XDamageNotify;
    }
    if (drawn)
    {
        // The object reports only the change from undamaged to damaged. Unless the whole region is
        // cleared here, later drawing would bring no new event.
        x->damageSubtract (dpy, damage, None, None);
        x->flush (dpy);
    }
    return drawn;
}
} // namespace tovan::host::test
