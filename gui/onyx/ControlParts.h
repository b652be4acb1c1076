#pragma once

#include "gui/onyx/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>

/** Small pieces the onyx controls share. */
namespace tovan::onyx
{

/** The area inset by `amount` on every side, its sizes never below 0. */
inline juce::Rectangle<float> insetArea (juce::Rectangle<float> area, float amount)
{
    return { area.getX() + amount, area.getY() + amount, std::max (area.getWidth() - 2.0f * amount, 0.0f),
             std::max (area.getHeight() - 2.0f * amount, 0.0f) };
}

/** The focus ring of an onyx control: a 1.5 px pearl outline along `ring`. */
inline void paintFocusRing (juce::Graphics& g, juce::Rectangle<float> ring, float corner)
{
    constexpr float ringWidth = 1.5f;
    g.setColour (colours::pearlBright);
    g.drawRoundedRectangle (ring, corner, ringWidth);
}

/** The finish a control's optional finish function gives; purple when it is unset. */
template <typename FinishFunction>
Finish finishOr (const FinishFunction& finish)
{
    return finish ? finish() : Finish::purple;
}

} // namespace tovan::onyx
