#include "support/Snapshots.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>

namespace tovan::test
{

juce::File writePng (const juce::Image& image, const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    EXPECT_TRUE (out.openedOk() && png.writeImageToStream (image, out)) << file.getFullPathName();
    return file;
}

juce::File snapshotFolder()
{
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile)
        .getParentDirectory()
        .getChildFile ("gui-snapshots");
}

namespace
{
/** The start of Xlib's XErrorEvent, whose layout the X11 ABI fixes. */
struct XErrorEventHead
{
    int type;
    void* display;
    unsigned long resourceId;
    unsigned long serial;
    unsigned char errorCode;
    unsigned char requestCode;
    unsigned char minorCode;
};

constexpr unsigned char badWindow = 3;

int reportXError (void*, void* event)
{
    const auto& error = *static_cast<const XErrorEventHead*> (event);
    if (error.errorCode != badWindow)
        std::fprintf (stderr, "X error %d (request %d) on resource 0x%lx\n", error.errorCode, error.requestCode,
                      error.resourceId);
    return 0;
}
} // namespace

bool prepareDisplay()
{
    static bool ready = false;
    if (ready)
        return true;
    if (std::getenv ("DISPLAY") == nullptr)
        return false;

    // libX11 is loaded at run time, the way JUCE loads it. The library and the connection stay open
    // for the whole process, so the atoms outlive every window the tests make.
    void* x11 = dlopen ("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);
    if (x11 == nullptr)
        return false;

    // Outside a JUCE application nothing replaces Xlib's own error handler, which ends the process.
    // Windows of the other test processes on the display come and go at any moment, and JUCE asks
    // about the window that holds the focus: one that vanished in between is no fault of the test.
    using SetErrorHandler = void* (*)(int (*) (void*, void*));
    if (auto setErrorHandler = reinterpret_cast<SetErrorHandler> (dlsym (x11, "XSetErrorHandler")))
        setErrorHandler (&reportXError);

    using OpenDisplay = void* (*)(const char*);
    using InternAtom = unsigned long (*) (void*, const char*, int);
    auto openDisplay = reinterpret_cast<OpenDisplay> (dlsym (x11, "XOpenDisplay"));
    auto internAtom = reinterpret_cast<InternAtom> (dlsym (x11, "XInternAtom"));
    if (openDisplay == nullptr || internAtom == nullptr)
        return false;

    // Held in a static so that leak checkers see the connection as reachable.
    static void* display = nullptr;
    display = openDisplay (nullptr);
    if (display == nullptr)
        return false;
    for (auto* name :
         { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE", "WM_STATE",
           "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN", "_NET_FRAME_EXTENTS" })
        internAtom (display, name, 0);
    ready = true;
    return true;
}

namespace
{
// JUCE reads the window-manager atoms once, when it first talks to the display, and any test may be
// the first: intern them before main() so that every windowed test finds them.
const bool displayPrepared = prepareDisplay();
} // namespace

} // namespace tovan::test
