#pragma once

#include "gui/Ease.h"
#include "gui/compat/FrameClock.h"
#include "gui/meters/FrequencyAxis.h"
#include "gui/meters/SpectrumEngine.h"
#include "plugin/MeterSources.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>
#include <utility>
#include <vector>

namespace tovan
{

/** The spectrum of a processor's input (the pre trace) and output (the post trace) as filled curves
    over a logarithmic frequency grid, with a peak-hold line and a hover peak for a readout.

    Each trace reads one AnalyzerFifo on every display frame and analyses it with a SpectrumEngine.
    A FIFO is written only while its `active` flag is up: construction raises it, the view's settings
    (AnalyzerSettings, shared by every view in the process) lower and raise it, destruction lowers
    it. Freezing or pausing keeps the flags up; whatever piled up meanwhile is dropped when reading
    resumes, so the first frame after a freeze, a pause or a time off screen shows current audio.

    The view takes no mouse input: its owner forwards hover positions (setHoverX) and popup clicks
    (handlePopup), and draws the readout from the hover peak.

    Threads: message thread only, but for the FIFOs' producers on the audio thread. */
class SpectrumAnalyzer : public juce::Component
{
public:
    /** A spectral peak: refined frequency and level (the bins' level, without the display tilt),
        and where it sits on the view. */
    struct Peak
    {
        float hz = 0.0f;
        float db = SpectrumEngine::floorDb;
        juce::Point<float> position;
    };

    /** One analysed signal. Without a FIFO it is inert: never active, never drawn. */
    struct Trace
    {
        explicit Trace (AnalyzerFifo* source);
        ~Trace();

        /** Raises or lowers the FIFO's flag; switching on starts the engine afresh. */
        void setActive (bool shouldBeActive);
        /** Reads what the FIFO holds and advances the engine by one frame; true when the trace
            needs repainting. */
        bool update (float lowHz, float highHz, int numPoints, float dt, const SpectrumEngine::Feel& feel);
        /** SpectrumEngine::refinePeak at the FIFO's sample rate; (0, floorDb) without a FIFO. */
        std::pair<float, float> refinePeak (float loHz, float hiHz, bool useHold) const;
        /** Drops every sample the FIFO holds. */
        void drain();

        AnalyzerFifo* const fifo;
        SpectrumEngine engine;
        std::vector<float> readBuffer;
        bool active = true;

        JUCE_DECLARE_NON_COPYABLE (Trace)
    };

    /** Either FIFO may be null: that signal does not exist and the view falls back to the other. */
    SpectrumAnalyzer (AnalyzerFifo* preFifo, AnalyzerFifo* postFifo);
    ~SpectrumAnalyzer() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** One display frame at a time stamp in seconds, as the display clock delivers it. */
    void onFrame (double nowSeconds);

    bool showsPre() const;
    bool showsPost() const;
    /** The axis as drawn: `axis` with its floor moved to the range setting when that is set. */
    FrequencyAxis shownAxis() const;

    /** Repaints what `coveredAreas` leaves visible. */
    void repaintVisible();
    /** Keeps the peak-hold line shown without hovering. */
    void setShowPeakHold (bool shouldShow);

    /** Opens the settings menu for a popup-menu click and returns true; false for any other. */
    bool handlePopup (const juce::MouseEvent& event);
    void showSettingsMenu (juce::Point<int> screenPosition);
    /** The settings items: view, freeze, speed, range, slope and reset. */
    juce::PopupMenu createSettingsMenu() const;
    /** The menu the view shows: a section header "Analyzer" above the settings items. */
    juce::PopupMenu createHeadedSettingsMenu() const;

    /** A curve of display points (one per 2 px) in an area, mapped by the shown axis; closed, it
        encloses the area below the curve. */
    juce::Path buildPath (const std::vector<float>& values, juce::Rectangle<float> area, bool closed) const;

    //==============================================================================================
    // Peaks and hover (SpectrumPeaks.cpp)

    /** The pointer's x over the view, or empty when it leaves. */
    void setHoverX (std::optional<float> x);
    /** The peak the readout shows, if any. */
    const std::optional<Peak>& getHoverPeak() const noexcept { return hoverPeak; }

    /** The peak of the shown trace's live curve (or hold curve) nearest x within a radius. */
    std::optional<Peak> findPeakNear (float x, float radiusOct) const;
    std::optional<Peak> findHoldPeakNear (float x, float radiusOct) const;

    /** Picks a peak of a display curve of the shown trace near x and refines it from the bins. */
    std::optional<Peak> pickPeak (const std::vector<float>& values, bool useHold, float x, float radiusOct,
                                  int lockedIndex) const;
    /** The display point that pickPeak settles on for a curve drawn in bounds on an axis. */
    static std::optional<int> pickPeakIndex (const std::vector<float>& values, juce::Rectangle<float> bounds,
                                             const FrequencyAxis& shown, float x, float radiusOct, int lockedIndex);
    /** Picks the hover peak again from the hold curve. */
    void refreshHover();

    /** 63.5 Hz, 440 Hz, 2.50 kHz, 12.5 kHz. */
    static juce::String formatHz (float hz);

    //==============================================================================================
    const Trace& preTrace() const noexcept { return pre; }
    const Trace& postTrace() const noexcept { return post; }
    int getNumPoints() const noexcept { return numPoints; }
    float getHoldAlpha() const noexcept { return hold.current; }

    // What an owning editor may adjust; nothing in the framework changes them after construction.
    FrequencyAxis axis;
    bool showGrid = true;
    bool paused = false;
    float traceOpacity = 1.0f;
    /** When 0 or above, replaces the speed's smoothing width (octaves). */
    float smoothingOverride = -1.0f;
    /** Areas that other components cover and repaintVisible leaves out. */
    juce::RectangleList<int> coveredAreas;

protected:
    /** The work of a frame for a view on screen: reading, analysis, the hold line and the hover. */
    void runFrame (double dt);

private:
    void parentHierarchyChanged() override;
    void visibilityChanged() override;

    void frame (double nowSeconds, double dt);
    bool analyse (float dt);
    void applyView();
    const Trace& shownTrace() const;
    void drawTrace (juce::Graphics& g, const Trace& trace, juce::Rectangle<float> area) const;
    void drawGhost (juce::Graphics& g, const Trace& trace, juce::Rectangle<float> area) const;
    void drawHoldLine (juce::Graphics& g, juce::Rectangle<float> area) const;

    std::optional<float> hoverX;
    std::optional<Peak> hoverPeak;
    int lockedIndex = -1;
    float hoverTimer = 0.0f;

    bool showPeakHold = false;
    /** The opacity of the peak-hold line: 1 while hovering or showPeakHold, else 0. */
    Ease hold { 0.0f, 0.0f, 120.0f };

    Trace pre, post;
    int numPoints = 0;
    bool changedLastFrame = false;
    double lastFrameTime = 0.0;
    /** Whether the previous frame read the FIFOs; when not, what they hold is old and is dropped. */
    bool readLastFrame = false;
    compat::FrameClock frameHook;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpectrumAnalyzer)
};

} // namespace tovan
