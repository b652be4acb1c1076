#pragma once

#include "gui/Ease.h"
#include "gui/compat/FrameClock.h"
#include "plugin/HistoryFifo.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <optional>
#include <vector>

namespace tovan
{

/** The history lane of a dynamics processor: the last few seconds of input level, output level,
    gain change and (optionally) a detector level, scrolling from now at the right edge to the past
    at the left, fed by a HistoryFifo at 120 frames a second.

    The gain lane hangs from the top as gain reduction, or, with `gainRangeDb` above 0, is drawn
    around a centre line spanning plus and minus that many dB. A threshold parameter, when bound,
    shows as a dashed line the user drags (Shift for fine steps; each drag is one undoable gesture)
    or resets with a double-click. Hovering shows the levels at that moment in a tag, rebuilt at
    most eight times a second.

    Threads: the audio thread writes the HistoryFifo (single producer); every display frame drains
    it here on the message thread (single consumer). The threshold arrives through its parameter
    attachment on the message thread. */
class ScrollingGraph : public juce::Component
{
public:
    using Frame = HistoryFifo::Frame;

    static constexpr int framesPerSecond = 120;
    static constexpr int maxFramesPerRead = 2048;
    /** Whatever the duration asked for, the history keeps at least two frames (its geometry spaces
        frames by width / (n - 1)) and at most ten minutes. */
    static constexpr int minimumFrames = 2;
    static constexpr int maximumFrames = 600 * framesPerSecond;

    ScrollingGraph (HistoryFifo& fifo, double seconds);
    ~ScrollingGraph() override;

    /** Binds the threshold line to a parameter in dB (null removes the line); a drag or a
        double-click is one undo step in the given undo manager. */
    void setThresholdParameter (juce::RangedAudioParameter* parameter, juce::UndoManager* undo);
    /** Shows a detector line (its level minus offsetDb) named label in the readout; a non-empty
        caption replaces the in/out lanes and the level labels. */
    void setDetector (bool show, float offsetDb, const juce::String& label, const juce::String& caption);
    /** The level scale (default -60..0 dB); an empty or inverted one is widened to
        meters::minimumSpanDb. */
    void setRange (float minDb, float maxDb);

    /** One display frame at a time stamp in seconds (the frame clock calls it; tests drive it). */
    void onFrame (double timestampSeconds);

    float yForDb (float db) const noexcept;
    float dbForY (float y) const noexcept;
    /** The y of a gain change on the gain lane (bipolar or hanging from the top). */
    float gainY (float gainDb) const noexcept;
    bool isNearThreshold (float y) const noexcept;
    /** The readout for the frame under x, e.g. "-1.5 s   in -12.3   out -15.0   GR -2.7 dB". */
    juce::String readoutAt (float x) const;
    void updateHelp();

    int historySize() const noexcept { return (int)history.size(); }
    juce::Rectangle<float> plotBounds() const noexcept { return plot; }
    const juce::String& readoutText() const noexcept { return readout; }
    float threshold() const noexcept { return thresholdDb; }
    float lineHighlight() const noexcept { return lineAlpha.current; }

    /** The gain lane's colour; empty: the theme's (text for a bipolar lane, danger otherwise). */
    std::optional<juce::Colour> gainColour;
    /** 0: a gain-reduction lane hanging from the top; above 0: a bipolar lane of plus and minus
        this many dB. */
    float gainRangeDb = 0.0f;

    void resized() override;
    void paint (juce::Graphics& g) override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;

private:
    void step (double dt);
    void drain();
    void endDrag();
    /** Frame i counted from the oldest (0) to the newest (n - 1). */
    const Frame& frameAt (int i) const noexcept;
    float xOf (int i) const noexcept;
    template <typename YOf>
    juce::Path lanePath (YOf yOf) const;
    void paintGrid (juce::Graphics& g, float labelHeight) const;
    void paintLevelLanes (juce::Graphics& g) const;
    void paintDetector (juce::Graphics& g) const;
    void paintGainLane (juce::Graphics& g) const;
    void paintThreshold (juce::Graphics& g) const;
    void paintHover (juce::Graphics& g) const;

    HistoryFifo& fifo;
    std::vector<Frame> history;
    int writeIndex = 0;
    float minDb = -60.0f, maxDb = 0.0f;
    juce::RangedAudioParameter* thresholdParam = nullptr;
    std::unique_ptr<juce::ParameterAttachment> thresholdAttachment;
    float thresholdDb = 0.0f;
    bool nearLine = false, dragging = false;
    float dragLastY = 0.0f, dragDb = 0.0f;
    float hoverX = -1.0f;
    juce::String readout;
    double readoutTimer = 1.0;
    /** The threshold line's highlight while the pointer is near it or drags it. */
    Ease lineAlpha { 0.0f, 0.0f, 80.0f };
    juce::Rectangle<float> plot;
    bool showDetector = false;
    float detectorOffsetDb = 0.0f;
    juce::String detectorLabel { "det" };
    juce::String detectorCaption;
    compat::FrameClock frameHook;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScrollingGraph)
};

} // namespace tovan
