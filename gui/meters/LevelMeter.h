#pragma once

#include "gui/compat/FrameClock.h"
#include "plugin/MeterSources.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace tovan
{

/** A two-channel level meter: per channel a falling peak bar, an RMS bar, a held peak line and a
    clip lamp, the highest peak seen as a number on top and an optional name below. The light skin
    draws LCD segment columns, the other skins gradient bars. A click clears the clip lamps and the
    maximum readout (the hold lines stay).

    Ballistics: the peak falls 15 dB a second and jumps up at once; the RMS follows a 300 ms
    one-pole while samples arrive and falls like the peak when none do; the hold line keeps the
    highest peak for 1.5 s, then steps down to the falling peak; a peak at or above -0.001 dB
    latches the clip lamp. Levels are in dB with -120 for silence. These rules are the meter's own:
    the onyx output strip holds a different value and keeps its rules apart.

    Threads: the audio thread accumulates into the LevelMeterSource; every display frame drains it
    here, on the message thread, by atomic exchanges. */
class LevelMeter : public juce::Component
{
public:
    struct Channel
    {
        float peakDb = -120.0f;
        float rmsDb = -120.0f;
        float holdDb = -120.0f;
        /** The `elapsed` value when the hold was last set. */
        double holdTime = 0.0;
        bool clipped = false;
    };

    static constexpr float floorDb = -120.0f;
    static constexpr float fallDbPerSecond = 15.0f;
    static constexpr float rmsTimeMs = 300.0f;
    static constexpr double holdSeconds = 1.5;
    static constexpr float clipDb = -0.001f;

    LevelMeter (LevelMeterSource& source, const juce::String& name);
    ~LevelMeter() override;

    /** The scale drawn (default -60 to +6 dB); an empty or inverted one is widened to
        meters::minimumSpanDb. Only the drawing changes. */
    void setRange (float minDb, float maxDb);

    /** The y of a level in an area: the bottom for minDb and below, the top for maxDb and above. */
    static float dbToY (float db, juce::Rectangle<float> area, float minDb, float maxDb);

    /** The maximum readout's text: "-inf" at or below -99 dB, else the level with one decimal. */
    static juce::String readoutText (float maximumDb);

    /** One display frame at a time stamp in seconds (the frame clock calls it; tests drive it). */
    void onFrame (double timestampSeconds);

    const Channel& channel (int index) const noexcept { return channels[(size_t)index]; }
    float maximum() const noexcept { return maximumDb; }
    float rangeLow() const noexcept { return minDb; }
    float rangeHigh() const noexcept { return maxDb; }

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

private:
    /** What one frame took from the record for one channel. */
    struct Reading
    {
        float peak = 0.0f;
        float rms = 0.0f;
        bool fresh = false;
        bool hasRms = false;
    };

    Reading drain (int index);
    void step (double dt);
    void update (Channel& c, const Reading& r, float dt);

    LevelMeterSource& source;
    juce::String name;
    std::array<Channel, 2> channels;
    float minDb = -60.0f;
    float maxDb = 6.0f;
    float maximumDb = floorDb;
    double elapsed = 0.0;
    compat::FrameClock frameHook;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LevelMeter)
};

} // namespace tovan
