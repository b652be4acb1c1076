#pragma once

#include "gui/ArtworkAhead.h"
#include "gui/DevicePixels.h"
#include "gui/ScrollingHistory.h"
#include "gui/compat/FrameClock.h"
#include "gui/onyx/ImageRender.h"
#include "gui/onyx/ScreenTextCache.h"
#include "gui/onyx/TraceCanvas.h"
#include "product/ModulationHistory.h"
#include "product/ScreenLayout.h"
#include "product/ScreenModel.h"
#include "product/ScreenText.h"
#include "product/ScreenTraces.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <optional>
#include <vector>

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
    /** How many times a frame asked for the plot to be repainted, in whole or where its traces are. */
    int plotRepaintRequests() const noexcept { return repaintRequests; }
    /** The area the latest frame asked to repaint, in the screen's coordinates, and its bounds. */
    juce::RectangleList<int> lastPlotRepaintRegion() const;
    juce::Rectangle<int> lastPlotRepaint() const { return lastPlotRepaintRegion().getBounds(); }

    //==============================================================================================
    // Drawing (VorlanScreenDraw.cpp).
    void paint (juce::Graphics& g) override;
    /** Once placed, the stone background is drawn on a worker thread at the scale the first paint
        is expected to use, so that the editor opens without drawing it on its way. */
    void resized() override;
    void parentHierarchyChanged() override;
    /** Whether a background drawn on a worker waits to be taken by a paint. */
    bool isDrawingBackground() const noexcept { return pendingBackground != nullptr; }
    /** The stone background of a screen of this size, as an image to draw before any screen exists
        (tovan::ArtworkAhead), under the key a screen looks for on the artwork shelf. */
    static tovan::AheadImage backgroundAhead (juce::Point<int> size, float physicalScale);

    /** The texts of the handle group and the hover readout, for the settings and axis shown now. */
    juce::String depthText() const { return screen::depthText (settings); }
    juce::String rateText() const { return screen::rateText (settings); }
    juce::String valueText (float value) const { return screen::valueText (axis, value); }

    /** The voice traces as the next paint draws them, in plot coordinates. */
    screen::Traces traces() const;

    /** Every text the next paint draws, in plot coordinates: the value and time labels, the unit
        caption, the reference chip, the RATE and DEPTH texts, the channel labels of the traces
        and, while it shows, the readout under the mouse. */
    std::vector<screen::PlacedText> textsShown() const;
    /** What the handle group draws besides its texts, in plot coordinates: the RATE bracket's rule
        and arrowheads (the end's empty when not drawn), and the handle. */
    std::array<juce::Rectangle<float>, 4> marksShown() const;

    /** How many times the cached stone background and the cached static plot layer were drawn. */
    int backgroundRenders() const noexcept { return backgroundRenderCount; }
    int staticLayerRenders() const noexcept { return staticRenderCount; }
    /** How many times the grid under the static layer was drawn. */
    int gridLayerRenders() const noexcept { return gridRenderCount; }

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

    /** Where a frame's moving group changed, in plot coordinates: two areas for each of its three parts
        (the band's two edges, the reference, the handle group) at most. An area beyond those joins the
        last, so that the areas still cover all that was added and none is written past the end. */
    struct MovedAreas
    {
        static constexpr int capacity = 2 * 3;
        std::array<juce::Rectangle<float>, capacity> areas {};
        int count = 0;
        void add (juce::Rectangle<float> area) noexcept
        {
            if (count < capacity)
                areas[(size_t)count++] = area;
            else
                areas.back() = areas.back().getUnion (area);
        }
        const juce::Rectangle<float>* begin() const noexcept { return areas.data(); }
        const juce::Rectangle<float>* end() const noexcept { return areas.data() + count; }
    };

private:
    /** What the static layer draws that settings such as the depth or the rate move: the sweep
        band's edges, the reference line with its chip and the handle group. Each part keeps where
        it puts ink, in plot coordinates, beside what decides its pixels (its texts included, by
        the settings they are made of: a frame compares them without making strings). */
    struct MovingGroup
    {
        float bandTop = 0.0f, bandBottom = 0.0f;
        float referenceY = 0.0f;
        Mode mode = Mode::chorus;
        float delayMs = 0.0f, centreHz = 0.0f;
        juce::Rectangle<float> referenceInk;
        juce::Point<float> handle;
        float bracketY = 0.0f, bracketEnd = 0.0f;
        bool active = false, below = false, sync = false;
        int note = 0;
        float rateHz = 0.0f, depth = 0.0f;
        juce::Rectangle<float> handleInk;
    };
    MovingGroup movingGroup() const noexcept;
    /** Where the pictures of two moving groups over the same grid differ. */
    MovedAreas movedBetween (const MovingGroup& from, const MovingGroup& to) const noexcept;

    void step (double dt);
    float plotHeight() const noexcept { return (float)plotArea.getHeight(); }
    /** Takes the settings read in a frame: refits the axis and window unless a drag holds them. */
    void followSettings (const Settings& s);
    void repaintPlot();
    /** Repaints where the traces were drawn and where they go now, which is all that changes while
        the picture only slides, plus `moved` (in plot coordinates); the whole plot while the readout
        under the mouse follows it too. */
    void repaintTraces (const MovedAreas& moved);
    void repaintTraces();
    /** Turns the areas of the latest request into bands of rows that do not overlap. */
    void mergeIntoBands() noexcept;

    // Drawing.
    juce::String backgroundKeyFor (float scale) const;
    juce::String staticKeyFor() const;
    void renderBackground (float scale);
    void prepareBackground();
    /** Takes the background drawn on a worker when it is the wanted one. */
    bool adoptBackground (const juce::String& wanted);
    /** Takes the background a screen that went before left on the artwork shelf, when it is the
        wanted one; keepBackground leaves this one's there. */
    bool takeKeptBackground (const juce::String& wanted);
    void keepBackground() const;
    /** Leaves the plot's layers, the stone at the window's scale and the frame's image on the
        artwork shelf, under keys naming what their pixels depend on. */
    void keepLayers() const;
    /** Takes the grid and static layers a screen that went before left on the shelf, when they are
        the wanted ones (the static layer only over the wanted grid); false leaves render to do it. */
    bool takeKeptLayers (const juce::String& wantedStatic);
    juce::String deviceLayerShelfKey() const;
    juce::String deviceStoneShelfKey (const tovan::DeviceGrid& grid) const;
    static juce::String frameShelfKey (juce::Rectangle<int> size);
    /** Brings the stone at the window's device scale up to date where it can stand for the stretched
        cache (see deviceStone), or lets it go. */
    void prepareDeviceStone (const tovan::DeviceGrid& grid, float scale);
    /** The stone around the plot, in bands that reach a pixel into it; without `ring` (the plot's
        layer covers every pixel of it) a band is left out where the clip meets it on the plot alone. */
    void paintBackground (juce::Graphics& g, float scale, bool ring) const;
    /** Redraws the static plot layer: stone, grid, labels, sweep band, reference, handle group. */
    void render (float scale);
    /** Redraws the grid layer under it: stone, value and time grids with their labels, axis line. */
    void renderGrid (float scale);
    juce::String gridKeyFor() const;
    void paintValueGrid (juce::Graphics& g) const;
    void paintTimeGrid (juce::Graphics& g) const;
    /** The sweep band's rectangle, in plot coordinates. */
    juce::Rectangle<float> bandArea (const MovingGroup& m) const noexcept;
    /** Brings the static layer's pixels in `area` to the grid with the band over it, as a fill of
        the whole band would; `whole` when the area is the whole layer. */
    void layGridAndBand (const juce::RectangleList<int>& area, const MovingGroup& m, float scale, bool whole);
    /** The grid with the band's colour laid over its whole height, made when first asked for. */
    const juce::Image& bandLayerFor (float scale);
    void paintReference (juce::Graphics& g, const MovingGroup& m) const;
    /** The handle group, into the static layer (`g` draws into it at `scale`) under `clip` (its pixels). */
    void paintHandleGroup (juce::Graphics& g, const MovingGroup& m, const juce::RectangleList<int>& clip, float scale);
    /** The plot: `layer` (the static layer, or its copy at the context's scale), with the traces
        drawn over it, copied pixel for pixel to the context. */
    void paintPlotPixelForPixel (juce::Graphics& g, const screen::Traces& shown, const tovan::DeviceGrid& grid,
                                 const juce::Image& layer);
    /** The static layer as a context of another scale than the cache's shows it (the cache stretched
        over the stone), in that context's device pixels: brought up to date where the static layer
        changed since, or whole when the grid moved. */
    const juce::Image& deviceLayerFor (const tovan::DeviceGrid& grid, float scale);
    /** Draws the traces in plot coordinates, through the canvas begun for this context. */
    void paintTraces (juce::Graphics& g, const screen::Traces& shown);
    /** Where traces and their channel labels put ink, in the screen's coordinates, within the plot. */
    juce::Rectangle<int> inkOf (const screen::TraceExtent& extent) const;
    /** Keeps account of where the picture holds traces after a paint that drew `drawn` within `clip`. */
    void noteTracesDrawn (juce::Rectangle<int> clip, juce::Rectangle<int> drawn);
    void paintHoverReadout (juce::Graphics& g, const screen::ChannelLabels& labels) const;
    float xForSecondsAgo (float seconds) const noexcept;
    /** What the traces are drawn against now. */
    screen::TraceView traceView() const noexcept;
    /** Where the texts of the moving group stand now. */
    screen::Reference referenceNow() const noexcept;
    screen::HandleGroup handleGroupNow() const noexcept;

    /** Every text but the readout, in plot coordinates, with the channel labels of the traces shown. */
    std::vector<screen::PlacedText> textsBesideReadout (const screen::ChannelLabels& labels) const;
    /** The readout's text and place for the mouse where it is, when it shows (in screen
        coordinates), clear of the other texts shown where there is room. */
    std::optional<screen::PlacedText> readoutShown (const std::vector<screen::PlacedText>& others) const;
    /** The traces of the frames shown now, built once for the frame that asks for its repaint and
        the paint that follows it. */
    const screen::Traces& shownTraces();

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
    /** The areas of the latest request, as bands of rows that do not overlap (see mergeIntoBands).
        A frame fills them without allocating: at most the traces and the moved areas are asked
        for, and they cut the rows into at most one band fewer than twice as many. */
    static constexpr int maxAskedAreas = 1 + MovedAreas::capacity;
    std::array<juce::Rectangle<int>, 2 * maxAskedAreas> lastRepaint {};
    int lastRepaintCount = 0;
    /** Where the picture may hold traces from earlier paints, in the screen's coordinates. */
    juce::Rectangle<int> tracesDrawn;

    // The mouse (hover over the DEPTH handle, its drag) and the cached layers of the drawing.
    bool hover = false;
    bool dragging = false;
    bool mouseInside = false;
    juce::Point<float> dragLast;
    juce::Point<float> mousePos;
    /** The plot y of the edge the drag moves (beyond the axis where the drawn edge is held at its
        end), where it started, and the depth it started from. */
    float dragEdgeY = 0.0f;
    float dragStartEdgeY = 0.0f;
    float dragStartDepth = 0.0f;
    juce::Image background;
    juce::String backgroundKey;
    juce::Image gridLayer;
    juce::String gridKey;
    juce::Image staticLayer;
    juce::String staticKey;
    /** The grid layer with the sweep band's colour over its whole height (see layGridAndBand). */
    juce::Image bandLayer;
    /** The handle group's texts, which follow the handle wherever the depth puts it: enough for a
        sweep across every depth a host automates, in both states of the handle. */
    tovan::onyx::ScreenTextCache handleTexts { 64 };
    /** The glyph widths of the channel labels, measured once: a frame places the labels without
        measuring text. */
    float leftLabelGlyphs = 0.0f, rightLabelGlyphs = 0.0f;
    /** The static layer with the latest traces on it, in the window's device pixels. */
    juce::Image frameLayer;
    /** The static layer stretched to a window whose scale is not the cache's (below the cache's
        lowest, as at 100 %), drawn once and then only where the static layer changes, so that a frame
        copies it instead of stretching the cache again. */
    juce::Image deviceLayer;
    tovan::DeviceGrid deviceLayerGrid;
    /** The stone as a paint at the window's scale lays it (bare stone, the cache stretched over it),
        in the window's device pixels from the screen's whole corner: copied where the stretch would
        be drawn, at the scales where that gives the very same pixels. */
    juce::Image deviceStone;
    tovan::DeviceGrid deviceStoneGrid;
    juce::String deviceStoneKey;
    /** Where the static layer changed since the device layer was brought up to date, in its pixels. */
    juce::RectangleList<int> staticChanges;
    /** The moving group as the static layer holds it, when the layer holds one over the current grid. */
    std::optional<MovingGroup> layerGroup;
    int backgroundRenderCount = 0;
    int staticRenderCount = 0;
    int gridRenderCount = 0;
    std::unique_ptr<tovan::onyx::ImageRender> pendingBackground;
    /** The traces last built, and what they were built from: the playback position in the history
        and the view (settings, axis, plot size, window). */
    struct TracesSource
    {
        double written = 0.0, position = 0.0;
        Settings settings;
        Axis axis;
        juce::Rectangle<int> plot;
        float window = 0.0f;
    };
    screen::Traces builtTraces;
    std::optional<TracesSource> builtFrom;
    /** Where the round-capped traces are stroked, kept from frame to frame. */
    tovan::onyx::TraceCanvas canvas;
    juce::String pendingBackgroundKey;
    /** Whether the drag holds a gesture on "rate": Sync may change during the drag, and only the
        gestures that were begun may be ended. */
    bool rateInGesture = false;

    // Last, so that it goes first: no frame can arrive on a half-destroyed screen. It keeps the
    // previous frame's time stamp and turns it into the frame step.
    tovan::compat::FrameClock vblank;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VorlanScreen)
};

} // namespace vorlan
