#pragma once

#include "product/EngineFixture.h"
#include "product/Ids.h"
#include "product/VorlanProcessor.h"
#include "product/VorlanScreen.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>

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

/** The samples of a display frame, at 48 kHz and 60 frames a second. */
constexpr int samplesPerDisplayFrame = 800;

/** An engine in a mode with the parameters given set (real units), prepared for blocks of a display
    frame. */
inline Engine engineFor (int mode, const std::map<juce::String, float>& values)
{
    Engine engine;
    engine.set (ids::mode, (float)mode);
    for (const auto& [id, value] : values)
        engine.set (id, value);
    engine.prepare (samplesPerDisplayFrame);
    return engine;
}

/** Runs the engine on stereo noise with the screen's frames interleaved, one a display frame, for
    as long as asked: long enough to fill the window, or a moment to publish the rate. */
inline void play (Engine& engine, VorlanScreen& screen, double seconds)
{
    const auto total = (int)(seconds * engine.rate);
    double now = 100.0;
    engine.run (noise (total, 0.3f, 3), noise (total, 0.3f, 4), samplesPerDisplayFrame,
                [&] (int) { screen.onFrame (now += 1.0 / 60.0); });
    screen.onFrame (now += 1.0 / 60.0);
}

/** The upper part of a picture of the screen: the plot and a margin of stone; the control plates
    cover the rest. */
inline juce::Image plotStrip (const juce::Image& screenImage, float scale)
{
    constexpr int stripHeight = 204;
    return screenImage.getClippedImage ({ 0, 0, screenImage.getWidth(), juce::roundToInt (stripHeight * scale) });
}

} // namespace vorlan::test
