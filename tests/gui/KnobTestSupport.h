#pragma once

#include "gui/Knob.h"
#include "support/GestureCounter.h"
#include "support/StateTestProduct.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace tovan::test
{

/** A knob on one parameter of the state test product ("gain" -24..24 with no unit, "freq" in Hz,
    "step" in 0.5 dB steps, "shape" a choice, "voices" an integer, "sync" a switch, "release" in ms,
    "autoRelease" a switch), with its undo manager, sized for the skin in force. */
struct KnobRig
{
    explicit KnobRig (const juce::String& id, Knob::Style style = Knob::Style::unipolar, int width = 86,
                      int height = 110)
        : product (true)
        , parameter (product.param (id))
        , knob (parameter, &product.undoManager, parameter.getName (32), style)
        , gestures (parameter)
    {
        knob.setSize (width, height);
        product.undoManager.clearUndoHistory();
    }

    /** Sets the parameter from outside the knob (as another control does, so that the state tree
        holds it at once) and lets the drawn value arrive; starts from a clean history. */
    void setNormalised (float normalised)
    {
        product.drag (parameter.paramID, { parameter.convertFrom0to1 (normalised) });
        settle();
        gestures.reset();
        product.undoManager.clearUndoHistory();
    }

    float real() { return parameter.convertFrom0to1 (parameter.getValue()); }
    int undoSteps() const { return product.undoSteps(); }

    /** Runs display frames until every ease has arrived. */
    void settle()
    {
        for (int i = 0; i < 40; ++i)
            knob.onFrame (frameTime += 0.1);
    }

    StateTestProduct product;
    juce::RangedAudioParameter& parameter;
    Knob knob;
    GestureCounter gestures;
    double frameTime = 1000.0;
};

inline juce::ModifierKeys leftButton (int extra = 0)
{
    return juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | extra);
}

/** A mouse event on a component as JUCE delivers it: pressed at `down`, now at `position`. */
inline juce::MouseEvent mouseEvent (juce::Component& target, juce::Point<float> down, juce::Point<float> position,
                                    juce::ModifierKeys mods, int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &target, &target, now, down, now, clicks,
                             position != down);
}

/** A press, drags and release on a knob through its mouse handlers, offsets from the press point. */
class Pointer
{
public:
    explicit Pointer (Knob& k, juce::Point<float> pressAt = { 43.0f, 40.0f })
        : knob (k)
        , down (pressAt)
    {
    }

    void press (int modifiers = 0, int clicks = 1)
    {
        mods = modifiers;
        knob.mouseDown (mouseEvent (knob, down, down, leftButton (mods), clicks));
    }

    void dragBy (float dx, float dy, int modifiers)
    {
        mods = modifiers;
        knob.mouseDrag (mouseEvent (knob, down, down + juce::Point<float> (dx, dy), leftButton (mods)));
        last = { dx, dy };
    }

    void dragBy (float dx, float dy) { dragBy (dx, dy, mods); }

    void release() { knob.mouseUp (mouseEvent (knob, down, down + last, juce::ModifierKeys (mods))); }

private:
    Knob& knob;
    juce::Point<float> down, last;
    int mods = 0;
};

inline juce::MouseWheelDetails notches (float deltaY, bool smooth = false, bool reversed = false, float deltaX = 0.0f)
{
    juce::MouseWheelDetails wheel;
    wheel.deltaX = deltaX;
    wheel.deltaY = deltaY;
    wheel.isReversed = reversed;
    wheel.isSmooth = smooth;
    wheel.isInertial = false;
    return wheel;
}

inline void turnWheel (Knob& knob, const juce::MouseWheelDetails& wheel, int modifiers = 0)
{
    const juce::Point<float> at (40.0f, 40.0f);
    knob.mouseWheelMove (mouseEvent (knob, at, at, juce::ModifierKeys (modifiers)), wheel);
}

/** The value of one notch of X11's wheel, which reports 50/256 per notch. */
constexpr float x11Notch = 50.0f / 256.0f;

} // namespace tovan::test
