#pragma once

#include "gui/Ease.h"
#include "gui/compat/FrameClock.h"
#include "plugin/AtomicLevel.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace tovan
{

/** A one-bar gain-reduction meter: the bar grows down from the top as the reduction deepens,
    following in 20 ms and letting go in 180 ms; the deepest reduction of the last 1.5 s shows as a
    number on top and as a hold line. LCD segments on the light skin, a gradient bar otherwise.

    Threads: the measuring side publishes the gain change into an AtomicLevel (0 or negative dB); the
    meter reads it once per display frame on the message thread. */
class GainReductionMeter : public juce::Component
{
public:
    static constexpr float attackMs = 20.0f;
    static constexpr float releaseMs = 180.0f;
    static constexpr double holdSeconds = 1.5;

    /** fullScaleDb is the reduction that fills the bar (positive dB); 0, below or not a number is
        taken as meters::minimumSpanDb. */
    GainReductionMeter (AtomicLevel& level, float fullScaleDb);
    ~GainReductionMeter() override;

    /** One display frame at a time stamp in seconds (the frame clock calls it; tests drive it). */
    void onFrame (double timestampSeconds);

    float fullScale() const noexcept { return fullScaleDb; }
    float shown() const noexcept { return shownDb.current; }
    float held() const noexcept { return holdDb; }
    /** How much of the bar the shown reduction fills, 0..1. */
    float barFraction() const noexcept;
    /** The readout's text: the held reduction with one decimal. */
    juce::String readoutText() const;
    /** The bar's area (below the readout, above the label). */
    juce::Rectangle<float> barBounds() const noexcept;

    void paint (juce::Graphics& g) override;

private:
    void step (double dt);

    AtomicLevel& level;
    float fullScaleDb;
    /** The displayed reduction easing toward the level read in the last frame; its time constant is
        the attack or the release, chosen each frame. */
    Ease shownDb { 0.0f, 0.0f, releaseMs };
    float holdDb = 0.0f;
    double holdTime = 0.0;
    double elapsed = 0.0;
    compat::FrameClock frameHook;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GainReductionMeter)
};

} // namespace tovan
