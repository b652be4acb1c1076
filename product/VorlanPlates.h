#pragma once

#include "gui/Knob.h"
#include "gui/onyx/Attachments.h"
#include "gui/onyx/GlassDropdown.h"
#include "gui/onyx/PlateCache.h"
#include "gui/onyx/SegmentSwitch.h"
#include "product/ModeFormulas.h"
#include "product/Modes.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>

namespace vorlan
{

class VorlanProcessor;

/** Every parameter control of the product but Output and Mono Check, on two onyx stone plates laid
    over the lower part of the modulation screen. The top plate holds the Mode dropdown, the Sync
    switch and the knobs Rate, Depth, Drift and Feedback; the bottom plate the Voices switch, the
    Stages dropdown and the knobs Delay, Center, Spread and Mix.

    The component covers the whole screen so that the plate shadows fall on it, but it takes the
    mouse only inside the two plates: everywhere else the screen below stays interactive.

    Ten times a second it looks at the parameters: when Sync has changed (from anywhere, host
    automation included) the Rate knob is rebuilt on "note" or "rate", and the controls that do
    nothing in the current mode are disabled. Polling rather than a parameter callback keeps the
    rebuild out of any control's own call stack. In Through-Zero mode the Delay knob stops at 8 ms
    and reads 8.0 ms for a stored delay beyond that.

    The controls are public for the editor's tests and tools; everything that changes them is the
    plates' own work. Threads: message thread only. */
class VorlanPlates : public juce::Component, private juce::Timer
{
public:
    /** The sweep range that Through-Zero mode allows the Delay knob, and the value it shows above it. */
    static constexpr float throughZeroDelayLimitMs = formulas::kThroughZeroRangeMs;
    static constexpr float throughZeroDelayShownAboveMs = throughZeroDelayLimitMs + 0.05f;
    static constexpr int pollHz = 10;

    explicit VorlanPlates (VorlanProcessor& processor);
    ~VorlanPlates() override;

    /** The finish of the plates and the glass widgets; unset is purple. */
    std::function<tovan::onyx::Finish()> finish;

    /** Stores the plate rectangles (in this component's coordinates), lays the controls out on them
        and repaints. */
    void setPlates (juce::Rectangle<int> top, juce::Rectangle<int> bottom);
    juce::Rectangle<int> getTopPlate() const noexcept { return topPlate; }
    juce::Rectangle<int> getBottomPlate() const noexcept { return bottomPlate; }

    /** Replaces the Rate knob by a new one on "note" while Sync is on, else on "rate". */
    void rebuildRateKnob();
    tovan::Knob& getRateKnob() const noexcept { return *rateKnob; }
    bool isRateOnNote() const noexcept { return rateIsNote; }

    /** The poll: rebuilds the Rate knob when Sync changed and enables the controls of the mode.
        The timer calls it every 100 ms; tests call it directly. */
    void timerCallback() override;

    bool hitTest (int x, int y) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    /** Once the plates are placed, their stone is rendered on worker threads at the scale the first
        paint is expected to use, so that the editor opens without rendering them on its way. */
    void parentHierarchyChanged() override;
    /** Whether a plate drawn ahead of the first paint waits to be taken by a paint. */
    bool isDrawingPlates() const noexcept { return topCache.isRendering() || bottomCache.isRendering(); }

    /** The top or the bottom plate lying there on the window (in its logical pixels), as an image to
        draw before any plates exist (see tovan::onyx::PlateCache::aheadOnWindow). */
    enum class PlateRow
    {
        top,
        bottom
    };
    static tovan::AheadImage plateAhead (juce::Rectangle<int> onWindow, float physicalScale, tovan::onyx::Finish finish,
                                         PlateRow row);

private:
    VorlanProcessor& processor;
    juce::Rectangle<int> topPlate, bottomPlate;

public:
    tovan::onyx::GlassDropdown modeBox, stagesBox;
    tovan::onyx::SegmentSwitch syncSwitch, voicesSwitch;

private:
    std::unique_ptr<tovan::Knob> rateKnob;
    bool rateIsNote = false;

public:
    tovan::Knob depthKnob, driftKnob, feedbackKnob, delayKnob, centreKnob, spreadKnob, mixKnob;

private:
    tovan::onyx::ChoiceAttachment modeAttachment, stagesAttachment;
    tovan::onyx::SwitchAttachment syncAttachment;
    juce::ParameterAttachment voicesAttachment;
    tovan::onyx::PlateCache topCache, bottomCache;
    std::optional<Mode> shownMode; // the mode the controls were last enabled for

    tovan::onyx::Finish currentFinish() const;
    bool syncIsOn() const;
    Mode currentMode() const;
    void enableControlsForMode (Mode mode);
    void setupDelayLimit();
    void paintLegends (juce::Graphics& g) const;
    void paintGrooves (juce::Graphics& g) const;
    void preparePlates();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VorlanPlates)
};

} // namespace vorlan
