#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tovan
{

/** The axes of a spectrum view: frequency from left to right on a logarithmic scale, level from
    bottom to top on a linear one. Paints its grid with the colours of Theme::screen. */
struct FrequencyAxis
{
    float minHz = 20.0f;
    float maxHz = 20000.0f;
    float minDb = -84.0f;
    float maxDb = 6.0f;

    /** Where a frequency lies across an area (not clamped). */
    float xForHz (float hz, juce::Rectangle<float> area) const;
    /** Where a level lies down an area (not clamped). */
    float yForDb (float db, juce::Rectangle<float> area) const;

    /** Vertical lines at 20, 30 .. 90, 100, 200 .. 20000 Hz, horizontal lines at every multiple of
        dbStep, and with labels the frequencies along the bottom and the levels along the right. */
    void paintGrid (juce::Graphics& g, juce::Rectangle<float> area, bool labels, float dbStep) const;

private:
    void paintFrequencyLines (juce::Graphics& g, juce::Rectangle<float> area) const;
    void paintLevelLines (juce::Graphics& g, juce::Rectangle<float> area, float dbStep) const;
    void paintFrequencyLabels (juce::Graphics& g, juce::Rectangle<float> area, float labelHeight) const;
    void paintLevelLabels (juce::Graphics& g, juce::Rectangle<float> area, float dbStep, float labelHeight) const;
    /** Calls f (level) for every multiple of dbStep from the lowest in range up to maxDb. */
    template <typename Function>
    void forEachLevel (float dbStep, Function&& f) const;
};

} // namespace tovan
