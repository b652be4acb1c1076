#include "tests/gui/GuiTestSupport.h"

#include <cstdlib>
#include <dlfcn.h>

namespace tovan::test
{

ScopedSkin::ScopedSkin (Skin skin, Accent accent)
    : chrome (Theme::get())
    , screen (Theme::screen())
    , locked (Theme::lockedSkin())
    , overridden (Theme::skinOverride())
{
    Theme::apply (skin, accent);
}

ScopedSkin::~ScopedSkin()
{
    Theme::get() = chrome;
    Theme::screen() = screen;
    Theme::lockedSkin() = locked;
    Theme::skinOverride() = overridden;
}

Accent ScopedSkin::testAccent()
{
    return { juce::Colour (0xff20a0ff), juce::Colour (0xffff2080), juce::Colours::transparentBlack,
             juce::Colour (0xff123456) };
}

juce::Image paintImage (int width, int height, const std::function<void (juce::Graphics&)>& paint, float scale)
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt (static_cast<float> (width) * scale),
                       juce::roundToInt (static_cast<float> (height) * scale), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    paint (g);
    return image;
}

juce::Rectangle<int> inkBounds (const juce::Image& image, int alphaThreshold)
{
    juce::Rectangle<int> bounds;
    bool any = false;
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (pixels.getPixelColour (x, y).getAlpha() > alphaThreshold)
            {
                const juce::Rectangle<int> pixel (x, y, 1, 1);
                bounds = any ? bounds.getUnion (pixel) : pixel;
                any = true;
            }
    return bounds;
}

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

bool waitForSystemFocus (juce::Component& window)
{
    auto* peer = window.getPeer();
    if (peer == nullptr)
        return false;
    for (int polls = 0, steady = 0; polls < 200 && steady < 10; ++polls)
    {
        if (peer->isFocused())
            ++steady;
        else
        {
            steady = 0;
            window.toFront (true);
        }
        pumpMessages (5);
    }
    return peer->isFocused();
}

bool waitForKeyboardFocus (const juce::Component& component, bool orChild)
{
    for (int polls = 0; polls < 100 && !component.hasKeyboardFocus (orChild); ++polls)
        pumpMessages (10);
    return component.hasKeyboardFocus (orChild);
}

namespace
{
// JUCE reads the window-manager atoms once, when it first talks to the display, and any test may be
// the first: intern them before main() so that every windowed test finds them.
const bool displayPrepared = prepareDisplay();
} // namespace

} // namespace tovan::test
