#pragma once

#include "gui/Ease.h"
#include "gui/compat/FrameClock.h"
#include "plugin/AtomicLevel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tovan
{

/** The static transfer function of a dynamics processor, output level over input level, both
    -60..0 dB: a grid every 12 dB, a dashed unity line, the curve sampled at 161 points, and a dot
    riding on the curve at the live input level (rising in 35 ms, falling in 220 ms). It is a display
    only: it takes no mouse input, and it repaints only while the dot moves.

    Without a transfer function it shows the grid and the unity line alone; without a level the dot
    stays at -120 dB and is not drawn. A level that is not a number leaves the dot where it heads;
    levels beyond +-120 dB count as +-120.

    Threads: message thread; the AtomicLevel is the only shared value. The transfer function is
    called while painting (162 calls) and must not block. */
class DynamicsCurve : public juce::Component
{
public:
    using Transfer = std::function<float (float)>;

    static constexpr int numPoints = 161;
    static constexpr float riseMs = 35.0f;
    static constexpr float fallMs = 220.0f;

    DynamicsCurve (Transfer transfer, AtomicLevel* level);
    ~DynamicsCurve() override;

    /** One display frame at a time stamp in seconds (the frame clock calls it; tests drive it). */
    void onFrame (double timestampSeconds);

    /** The input level of the dot, eased. */
    float shown() const noexcept { return shownDb.current; }
    /** The plot: the bounds inset by 4 px. */
    juce::Rectangle<float> plotBounds() const noexcept;
    /** Where a point (input, output in dB) lies on the plot, both clamped to the axes. */
    juce::Point<float> pointFor (float inDb, float outDb) const noexcept;

    void paint (juce::Graphics& g) override;

private:
    void step (double dt);
    float outputFor (float inDb) const;
    void paintGrid (juce::Graphics& g) const;
    void paintCurve (juce::Graphics& g) const;

    Transfer transfer;
    AtomicLevel* level;
    const float minDb = -60.0f;
    const float maxDb = 0.0f;
    Ease shownDb { AtomicLevel::silence, AtomicLevel::silence, 30.0f };
    compat::FrameClock frameHook;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DynamicsCurve)
};

} // namespace tovan
