#pragma once

#include "gui/ScrollingHistory.h"
#include "gui/compat/FrameClock.h"
#include "product/ModulationHistory.h"
#include "product/ScreenModel.h"
#include "product/ScreenText.h"
#include "product/ScreenTraces.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vorlan
{

class VorlanProcessor;

/** The product editor's modulation display: for every voice and channel, the swept delay (or the
    phaser's all-pass frequency) over the last few seconds, scrolling from right (now) to left (the
    past), with a DEPTH handle on the sweep's moving edge.

    The engine's history frames are pulled on every display frame into a ring and played back by a
    self-correcting clock at the stream's 240 frames a second. The value axis and the time window
    follow the parameters, but stay put while the handle is dragged so that it does not jump.

    Threads: message thread only. The engine's FIFO is the one structure shared with the audio
    thread (it pushes, the screen pulls); the published rate is read with a relaxed load. A second
    screen on the same processor is tolerated: the two take turns draining the FIFO, so each may see
    fewer frames, and the FIFO stays consistent. */
class VorlanScreen : public juce::Component
{
public:
    using Settings = screen::Settings;
    using Axis = screen::Axis;
    using Frame = ModulationHistory::Frame;
    using History = tovan::ScrollingHistory<Frame>;

    /** The longest look-back in frames (10 s at 240 frames a second, less one), and the ring that
        holds it beside the largest backlog. */
    static constexpr int longestLookBack = screen::longestLookBack;
    static constexpr int ringFrames = 2658;

    explicit VorlanScreen (VorlanProcessor& processor);
    ~VorlanScreen() override;

    /** Where the plot lies, in the screen's coordinates; the editor's layout sets it. */
    void setPlotArea (juce::Rectangle<int> area);
    juce::Rectangle<int> getPlotArea() const noexcept { return plotArea; }

    /** One display frame at a time stamp in seconds: pull, advance the clock, re-read the settings,
        refit the axis or the window when they no longer suit, repaint the plot when anything moved.
        The frame clock calls it; tests drive it directly. */
    void onFrame (double timestampSeconds);

    //==============================================================================================
    // The value model against the screen's own state.
    Settings read() const noexcept { return sources.read(); }
    screen::Span band (const Settings& s) const noexcept { return screen::band (s); }
    screen::Span reach (const Settings& s) const noexcept { return screen::reach (s); }
    float anchor() const noexcept { return screen::anchor (settings); }
    float sweepEdge() const noexcept { return screen::sweepEdge (settings); }
    float depthForEdge (float value) const noexcept { return screen::depthForEdge (settings, value); }
    Axis fitAxis (const Settings& s) const noexcept { return screen::fitAxis (s); }
    bool axisStillFits (const Settings& s) const noexcept { return screen::axisStillFits (axis, s); }
    float windowFor (float rateHz) const noexcept { return screen::windowFor (rateHz); }
    float yFor (float value) const noexcept { return screen::yFor (axis, plotHeight(), value); }
    float valueFor (float y) const noexcept { return screen::valueFor (axis, plotHeight(), y); }

    const Settings& currentSettings() const noexcept { return settings; }
    const Axis& currentAxis() const noexcept { return axis; }
    float currentWindow() const noexcept { return window; }
    const History& playback() const noexcept { return history; }
    /** How many times a frame asked for the plot to be repainted. */
    int plotRepaintRequests() const noexcept { return repaintRequests; }

    //==============================================================================================
    // Drawing (VorlanScreenDraw.cpp).
    void paint (juce::Graphics& g) override;

    /** The texts of the handle group and the hover readout, for the settings and axis shown now. */
    juce::String depthText() const { return screen::depthText (settings); }
    juce::String rateText() const { return screen::rateText (settings); }
    juce::String valueText (float value) const { return screen::valueText (axis, value); }

    /** The voice traces as the next paint draws them, in plot coordinates. */
    screen::Traces traces() const;

    /** How many times the cached stone background and the cached static plot layer were drawn. */
    int backgroundRenders() const noexcept { return backgroundRenderCount; }
    int staticLayerRenders() const noexcept { return staticRenderCount; }

    //==============================================================================================
    // The mouse (VorlanScreenMouse.cpp).

    /** Where the DEPTH handle sits, in plot coordinates: an eighth of the time span from the oldest
        end, on the sweep edge. */
    juce::Point<float> handleCentre() const noexcept;

    /** The help line away from the handle. */
    static constexpr const char* overviewHelp = "Voices over time: drag DEPTH up/down for depth, sideways for rate";

    /** Pointers closer than this to the handle's centre grab it, in pixels. */
    static constexpr float handleReach = 11.0f;

    bool isOverHandle() const noexcept { return hover; }
    bool isDragging() const noexcept { return dragging; }

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;

private:
    void step (double dt);
    float plotHeight() const noexcept { return (float)plotArea.getHeight(); }
    /** Takes the settings read in a frame: refits the axis and window unless a drag holds them. */
    void followSettings (const Settings& s);
    void repaintPlot();

    // Drawing.
    juce::String backgroundKeyFor (float scale) const;
    juce::String staticKeyFor() const;
    void renderBackground (float scale);
    void paintBackground (juce::Graphics& g, float scale) const;
    /** Redraws the static plot layer: stone, grid, labels, sweep band, reference, handle group. */
    void render (float scale);
    void paintValueGrid (juce::Graphics& g) const;
    void paintTimeGrid (juce::Graphics& g) const;
    void paintReference (juce::Graphics& g) const;
    void paintHandleGroup (juce::Graphics& g) const;
    void paintTraces (juce::Graphics& g) const;
    void paintHoverReadout (juce::Graphics& g) const;
    float xForSecondsAgo (float seconds) const noexcept;

    // The mouse.
    void updateHover (juce::Point<float> position);
    /** Sets a parameter in real units, held within its range, telling the host; opens no gesture. */
    void setParam (const juce::String& id, float value);
    void beginGestures();
    void endGestures();
    void resetToDefault (const juce::String& id);

    VorlanProcessor& processor;
    screen::Sources sources;
    juce::Rectangle<int> plotArea;
    Settings settings;
    Axis axis;
    float window = 10.0f / 3.0f;
    History history { ringFrames };
    int repaintRequests = 0;

    // The mouse (hover over the DEPTH handle, its drag) and the cached layers of the drawing.
    bool hover = false;
    bool dragging = false;
    bool mouseInside = false;
    juce::Point<float> dragLast;
    juce::Point<float> mousePos;
    float dragEdgeY = 0.0f;
    juce::Image background;
    juce::String backgroundKey;
    juce::Image staticLayer;
    juce::String staticKey;
    int backgroundRenderCount = 0;
    int staticRenderCount = 0;
    /** Whether the drag holds a gesture on "rate": Sync may change during the drag, and only the
        gestures that were begun may be ended. */
    bool rateInGesture = false;

    // Last, so that it goes first: no frame can arrive on a half-destroyed screen. It keeps the
    // previous frame's time stamp and turns it into the frame step.
    tovan::compat::FrameClock vblank;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VorlanScreen)
};

} // namespace vorlan
