#pragma once

#include "tests/gui/KnobTestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace tovan::test
{

inline juce::KeyPress key (int code) { return juce::KeyPress (code); }

/** A left click's press on a component at a local point, as JUCE delivers it. */
inline juce::MouseEvent pressAt (juce::Component& target, juce::Point<float> at)
{
    return mouseEvent (target, at, at, leftButton());
}

/** The state test product with a clean undo history, and a gesture counter on one parameter. */
struct ParameterRig
{
    explicit ParameterRig (const juce::String& id)
        : parameter (product.param (id))
        , gestures (parameter)
    {
        product.undoManager.clearUndoHistory();
    }

    /** Sets the parameter from outside any control (automation, another editor) as one gesture. */
    void setFromOutside (float realValue)
    {
        product.drag (parameter.paramID, { realValue });
        gestures.reset();
        product.undoManager.clearUndoHistory();
    }

    int undoSteps() const { return product.undoSteps(); }
    float real() { return parameter.convertFrom0to1 (parameter.getValue()); }

    StateTestProduct product;
    juce::RangedAudioParameter& parameter;
    GestureCounter gestures;
};

} // namespace tovan::test
