#pragma once

#include "product/VorlanProcessor.h"
#include "product/VorlanScreen.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vorlan::test
{

/** The screen as the product editor places it: 716 x 536, the plot at (22, 10, 682, 188) above the
    control plates. */
inline const juce::Rectangle<int> productScreen { 0, 0, 716, 536 };
inline const juce::Rectangle<int> productPlot { 22, 10, 682, 188 };

inline void placeAsInTheEditor (VorlanScreen& screen)
{
    screen.setBounds (productScreen);
    screen.setPlotArea (productPlot);
}

/** Sets a parameter in real units as a host would. */
inline void setParameter (VorlanProcessor& processor, const juce::String& id, float value)
{
    auto* p = processor.apvts.getParameter (id);
    p->setValueNotifyingHost (p->convertTo0to1 (value));
}

inline float parameterValue (const VorlanProcessor& processor, const juce::String& id)
{
    return processor.apvts.getRawParameterValue (id)->load();
}

/** A mouse event on the screen at a position (screen coordinates), as JUCE delivers it. */
inline juce::MouseEvent mouseAt (juce::Component& target, juce::Point<float> position, int extraModifiers = 0,
                                 int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    const juce::ModifierKeys mods (juce::ModifierKeys::leftButtonModifier | extraModifiers);
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &target, &target, now, position, now, clicks, false);
}

/** Paints the whole screen into an image at a device scale, as a window of that scale would. */
inline juce::Image paintScreen (VorlanScreen& screen, float scale)
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float)screen.getWidth() * scale),
                       juce::roundToInt ((float)screen.getHeight() * scale), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    screen.paintEntireComponent (g, false);
    return image;
}

} // namespace vorlan::test
