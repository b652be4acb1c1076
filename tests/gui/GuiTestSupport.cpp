/*
 * Helpers that set up a skin, paint into an image and wait for focus. The two waits poll while
 * pumping the message loop, so they must run on the message thread.
 */
#include "tests/gui/GuiTestSupport.h"

namespace tovan::test
{

// The initialisers copy the state before the body applies the new skin.
ScopedSkin::ScopedSkin (Skin skin, Accent accent)
    : chrome (Theme::get())
    , screen (Theme::screen())
    , locked (Theme::lockedSkin())
    , overridden (Theme::skinOverride())
{
    Theme::apply (skin, accent);
}

// Assigns the saved values directly instead of applying a skin, so nested scopes unwind to exactly
// what each one found.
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
    // The final argument clears the image, so inkBounds sees just what paint draws.
    juce::Image image (juce::Image::ARGB, juce::roundToInt (static_cast<float> (width) * scale),
                       juce::roundToInt (static_cast<float> (height) * scale), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    paint (g);
    return image;
}

// Strictly above the threshold: at 24, alpha 25 counts and 24 does not. The result is in image
// pixels, so doubled at scale 2.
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

bool waitForSystemFocus (juce::Component& window)
{
    auto* peer = window.getPeer();
    if (peer == nullptr)
        return false;
    // Ten focused polls in a row are needed, and one miss starts the count again.
    for (int polls = 0, steady = 0; polls < 1000 && steady < 10; ++polls)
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
    for (int polls = 0; polls < 500 && !component.hasKeyboardFocus (orChild); ++polls)
        pumpMessages (10);
    return component.hasKeyboardFocus (orChild);
}

} // namespace tovan::test
