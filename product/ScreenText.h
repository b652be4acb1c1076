#pragma once

#include "product/ScreenModel.h"

#include <juce_core/juce_core.h>

/** The texts of the modulation screen: handle and bracket labels, the reference chip, the value and
    time labels and the hover readout. Pure functions of the settings and values, so that every text
    the screen shows can be checked without painting. Numbers are rounded half away from zero where
    they become integers; decimals follow the C library's formatting. */
namespace vorlan::screen
{

/** "DEPTH 50 %". */
juce::String depthText (const Settings& s);

/** "RATE 0.60 Hz" (two decimals below 10 Hz, one from 10 Hz), or "RATE 1/4" while synced. */
juce::String rateText (const Settings& s);

/** A frequency: "800 Hz" below 1 kHz, else "1.50 kHz" (one decimal from 10 kHz). */
juce::String hzText (float hz);

/** A value of the axis: a frequency on the log axis, else "12.50 ms" (one decimal from 10 ms). */
juce::String valueText (const Axis& axis, float value);

/** A moment some seconds ago: "0" for now, else "−0.2 s" (one decimal while the step is below a
    second) or "−5 s", with the typographic minus. */
juce::String secondsText (float secondsAgo, float step);

/** The reference chip: "DELAY 12.5 ms" (Chorus, Flanger), "CENTER 1.50 kHz" (Phaser), "LATENCY 8.0 ms"
    (Vibrato) or "ZERO 8.0 ms" (Through-Zero). */
juce::String referenceText (const Settings& s);

/** A value grid label: the integer when the value lies within 0.01 of one, else one decimal. */
juce::String gridLabel (float value);

/** The time labels' step for a window: the first of 0.1, 0.2, 0.5, 1 and 2 s that splits the window
    into at most 4.5 steps, else 5 s. */
float timeStep (float windowSeconds) noexcept;

} // namespace vorlan::screen
