#pragma once

#include "gui/DeviceLayer.h"
#include "gui/DevicePixels.h"
#include "gui/compat/FrameClock.h"
#include "gui/onyx/Palette.h"
#include "gui/onyx/PlateCache.h"
#include "plugin/MeterSources.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <vector>

namespace tovan
{
class Knob;

namespace onyx
{
class SegmentSwitch;

/** The narrow onyx plate beside the editor's body: an engraved label, a glass readout of the highest
    output peak since the last reset, two clip lamps, a stereo peak meter with a dB scale, and the
    knobs it is given below it. On every display frame it takes what the audio thread has added to
    a LevelMeterSource and runs its own ballistics: each bar falls 15 dB per second and jumps up at
    once, a hold marker stays 1.5 s and then steps down to the falling bar, and a clip lamp latches
    at -0.001 dB or above. A click anywhere resets lamps, holds and readout. A frame repaints only
    what moved in the meter and readout column: the spans between old and new bar tops and hold
    markers, and the readout and lamps when they changed; the plate comes from its
    cache, and everything that does not move (plate, label, glass, lamps off, scale, tracks) from an
    image of its own drawn at the window's device scale, so that a frame copies it and draws only
    the readout, the lit lamps and the bars. It takes no keyboard focus and does not own the knobs.

    Threads: message thread only. The meter record is the one thing shared with the audio thread,
    which adds to it; the strip takes each field by one atomic exchange with 0 per frame. */
class OutputStrip : public juce::Component
{
public:
    struct Channel
    {
        float level = -120.0f; // dB
        float hold = -120.0f;  // dB
        double holdTime = 0.0; // strip clock when the hold was last set
        bool clip = false;
    };

    OutputStrip (LevelMeterSource& source, std::vector<Knob*> knobs, const juce::String& label);
    ~OutputStrip() override;

    /** The finish of the plate and glass; unset is purple. */
    std::function<Finish()> finish;

    /** Places a switch under one knob (a null switch removes none and adds none). */
    void setAutoKey (SegmentSwitch* key, int knobIndex);
    /** Makes the readout show `reading` on every frame; a click also calls `reset`. */
    void setHeldReading (std::function<float()> reading, std::function<void()> reset);

    /** The meter's y for a level: 0 dB at the inner top, -24 dB at 62 % of the inner height and
        -60 dB (or less) at its bottom. */
    float yForDb (float db) const noexcept;

    /** The dB scale's tick values for a meter area height. */
    static const std::vector<int>& ticksFor (float meterHeight);

    /** One display frame at the given time in seconds (the display's frame callback calls it). */
    void onFrame (double nowSeconds);

    const Channel& channel (int i) const noexcept { return channels[static_cast<size_t> (i == 0 ? 0 : 1)]; }
    float getReadout() const noexcept { return readout; }
    /** The readout's text: one decimal with the minus sign U+2212, or "-" at -100 dB or below. */
    juce::String readoutText() const;
    juce::Rectangle<float> getMeterArea() const noexcept { return meterArea; }
    juce::Rectangle<float> getReadoutArea() const noexcept { return readoutArea; }
    /** The part of the strip a frame may repaint; a frame repaints only what moved inside it. */
    juce::Rectangle<int> getAnimatedArea() const noexcept { return animatedArea; }
    /** The areas the latest frame asked to repaint. */
    const std::vector<juce::Rectangle<int>>& lastFrameRepaints() const noexcept { return frameRepaints; }
    /** How many times the cached static layer was drawn. */
    int staticLayerRenders() const noexcept { return staticLayer.renders(); }

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    /** Once placed, the strip's plate is rendered on a worker thread at the scale its first paint is
        expected to use (see PlateCache::prepare). */
    void parentHierarchyChanged() override;
    /** Whether the plate drawn ahead of the first paint waits to be taken by a paint. */
    bool isDrawingPlate() const noexcept { return plate.isRendering(); }

    /** The plate of a strip lying there on the window (in its logical pixels), as an image to draw
        before any strip exists (see PlateCache::aheadOnWindow). */
    static AheadImage plateAhead (juce::Rectangle<int> onWindow, float physicalScale, Finish finish);

    /** The glass shadows of a strip of these bounds (in the window's logical coordinates) with this
        many knobs and no key, as its first paint at this device scale would want them (see
        glassShadowAhead): the meter's, whose blur is the costliest drawing of the strip, and the
        readout's. */
    static std::vector<AheadImage> shadowsAhead (juce::Rectangle<int> bounds, float physicalScale, int knobCount);

private:
    LevelMeterSource& source;
    std::vector<Knob*> knobs;
    juce::String label;
    SegmentSwitch* autoKey = nullptr;
    int autoKeyIndex = -1;
    std::function<float()> heldReading;
    std::function<void()> heldReset;
    std::array<Channel, 2> channels;
    float readout = -120.0f;
    double clock = 0.0;
    juce::Rectangle<float> meterArea, readoutArea;
    juce::Rectangle<int> animatedArea;
    std::vector<juce::Rectangle<int>> frameRepaints;
    PlateCache plate;

    /** What does not move (plate, label, glass, lamps off, scale, tracks), as drawn at the window's
        device scale for the finish: a frame copies it instead of drawing them again. */
    DeviceLayer staticLayer;

    compat::FrameClock frames;

    struct GlassAreas
    {
        juce::Rectangle<float> readout, meter;
    };
    /** Where the readout's and the meter's glass lie in a strip of this size. */
    static GlassAreas glassAreasFor (juce::Point<int> size, int knobCount, bool withKey);

    void step (double dt);
    void update (Channel& channel, float db, bool fresh, double dt);
    void repaintChanges (const std::array<Channel, 2>& before, float readoutBefore);
    /** Where a bar at a level begins: its top, or the meter's inner bottom when it is not drawn. */
    float barTop (float level) const noexcept;
    void repaintBarSpan (float x, float top, float bottom);
    void repaintPart (juce::Rectangle<int> area);
    void paintStatic (juce::Graphics& g, const DeviceGrid& grid, Finish plateFinish);
    void paintScale (juce::Graphics& g);
    void paintBar (juce::Graphics& g, const DeviceGrid& grid, float x, const Channel& channel) const;
    float innerTop() const noexcept;
    float innerHeight() const noexcept;
    juce::ColourGradient meterGradient (float alpha) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OutputStrip)
};

} // namespace onyx
} // namespace tovan
