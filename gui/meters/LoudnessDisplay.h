#pragma once

#include "gui/compat/FrameClock.h"
#include "plugin/LoudnessMeter.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace tovan
{

/** The loudness readout of a LoudnessMeter: the integrated loudness as a large number, then
    short-term, momentary, momentary maximum, loudness range and true-peak maximum, a box that
    compares the integrated loudness with a delivery target (a click steps through five), and a
    reset key. Every number changes at most five times a second so that it stays readable. A reading
    that is not a number shows as no reading; readings are held within +-120.

    Threads: message thread; the meter's atomics are loaded once per display frame and the reset
    request is the one thing written back. */
class LoudnessDisplay : public juce::Component
{
public:
    struct Target
    {
        float lufs;
        const char* name;
    };

    /** A number shown at most once per interval. Mode 0 shows the latest value; any other mode
        keeps, within each interval, the value of the largest magnitude. */
    struct Readout
    {
        int mode = 0;
        double interval = 0.2;
        double elapsed = 0.0;
        float shown = 0.0f;
        float pending = 0.0f;
        bool valid = false;

        /** Takes the frame's value after a step of dt seconds; true when the shown value changed. */
        bool feed (float value, double dt) noexcept;
    };

    /** The difference to the target as the box shows it. */
    struct Verdict
    {
        juce::String text;
        juce::Colour colour;
    };

    /** The rows under the integrated loudness, in their order on screen. */
    enum class Row
    {
        shortTerm,
        momentary,
        momentaryMax,
        range,
        truePeak
    };
    static constexpr int numRows = 5;

    /** What a row shows: its label, and its value in its colour. */
    struct RowLine
    {
        juce::String label;
        juce::String value;
        juce::Colour colour;
    };

    static constexpr int numTargets = 5;
    /** Loudness at or below this shows as no reading. */
    static constexpr float noReading = -69.9f;

    explicit LoudnessDisplay (LoudnessMeter& meter);
    ~LoudnessDisplay() override;

    static const std::array<Target, numTargets>& targets();

    /** One display frame at a time stamp in seconds (the frame clock calls it; tests drive it). */
    void onFrame (double timestampSeconds);

    /** The box's verdict on an integrated loudness against a target, in the colours of
        Theme::screen: within 1 LU positive, louder the warning colour, quieter the accent. */
    static Verdict verdict (float integratedLufs, float targetLufs);

    int currentTarget() const noexcept { return targetIndex; }
    const Readout& integratedReadout() const noexcept { return integrated; }
    juce::Rectangle<int> targetBounds() const noexcept { return targetArea; }
    juce::Rectangle<int> resetBounds() const noexcept { return resetArea; }

    /** Where a row stands, or an empty rectangle for a row left out. Rows stand between the
        integrated loudness and the target box, 17 to 22 px high; where fewer than all five fit, the
        least important are left out first (momentary max, range, momentary, true peak max, short-term)
        and the rest keep their order. */
    juce::Rectangle<float> rowBounds (Row row) const noexcept { return rowAreas[(size_t)row]; }
    /** What a row shows now. */
    RowLine line (Row row) const;

    void resized() override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

private:
    void step (double dt);
    void paintHero (juce::Graphics& g, juce::Rectangle<float> hero) const;
    void layOutRows();
    void paintRows (juce::Graphics& g) const;
    void paintTarget (juce::Graphics& g) const;

    LoudnessMeter& meter;
    int targetIndex = 0;
    juce::Rectangle<int> targetArea;
    juce::Rectangle<int> resetArea;
    std::array<juce::Rectangle<float>, numRows> rowAreas;
    Readout integrated, shortTerm, momentary, momentaryMax, range, truePeak;
    compat::FrameClock frameHook;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoudnessDisplay)
};

} // namespace tovan
