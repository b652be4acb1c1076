/*
 * Reads audio samples from up to two FIFOs, turns each into a spectrum curve and paints the curves
 * over a frequency grid. On each display frame runFrame calls analyse, which drops stale samples,
 * applies the chosen view and feeds both traces; it then eases the hold line and repaints if
 * something changed. Painting uses the points the engines last produced and analyses nothing
 * itself. View, speed, range, slope and freeze live in AnalyzerSettings, which the popup menu
 * changes, and the next frame or repaint picks them up from there.
 */
#include "gui/meters/SpectrumAnalyzer.h"

#include "gui/Draw.h"
#include "gui/Theme.h"
#include "gui/meters/AnalyzerSettings.h"

#include <cmath>

namespace tovan
{
namespace
{
using View = AnalyzerSettings::View;
using Speed = AnalyzerSettings::Speed;

/** Frames further apart than this mean the view was away (a closed or minimised window): what the
    FIFOs collected meanwhile is too old to show. */
constexpr double kResumeGapSeconds = 0.25;
/** The hover peak is picked again this often while the pointer rests. */
constexpr float kHoverRefreshSeconds = 0.12f;
/** Level lines of the grid every so many dB. */
constexpr float kGridStepDb = 12.0f;
/** Curves at the floor sit this far below the visible bottom edge. */
constexpr float kBelowBottom = 2.0f;
constexpr float kTraceStroke = 1.4f;
constexpr float kThinStroke = 1.0f;
constexpr int kMenuMinimumWidth = 170;

constexpr float kRangeChoicesDb[] = { 60.0f, 90.0f, 120.0f };
constexpr float kSlopeChoicesDb[] = { 0.0f, 3.0f, 4.5f, 6.0f };
/** A slope item is ticked when the tilt lies this close to its value. */
constexpr float kSlopeTickTolerance = 0.01f;

// With a single source, a view that asks for the other one falls back to it, so the trace does not
// vanish: post only without a post source shows pre.
bool wantsPre (View view, bool hasPost)
{
    return view == View::prePost || view == View::preOnly || (view == View::postOnly && !hasPost);
}

bool wantsPost (View view, bool hasPre)
{
    return view == View::prePost || view == View::postOnly || (view == View::preOnly && !hasPre);
}

// nextId is taken by reference and counted up, so items built in turn get different ids.
juce::PopupMenu::Item menuItem (int& nextId, const juce::String& text, bool ticked, std::function<void()> action)
{
    // JUCE needs an id other than 0 on every item that can be chosen, even one with an action.
    juce::PopupMenu::Item item (text);
    item.itemID = nextId++;
    item.isTicked = ticked;
    item.action = std::move (action);
    return item;
}

juce::String slopeText (float slope)
{
    const auto isDefault = slope == AnalyzerSettings::defaultTiltDb;
    const auto number = slope == std::floor (slope) ? juce::String (static_cast<int> (slope)) : juce::String (slope, 1);
    return "Slope: " + number + " dB/oct" + (isDefault ? " (default)" : "");
}
} // namespace

//==================================================================================================
SpectrumAnalyzer::Trace::Trace (AnalyzerFifo* source)
    : fifo (source)
    , readBuffer (source != nullptr ? static_cast<size_t> (AnalyzerFifo::capacity) : 0u, 0.0f)
{
    // The flag tells the writer that this trace reads. The destructor clears it again, so the FIFO
    // must outlive the trace.
    if (fifo != nullptr)
        fifo->active.store (true);
}

SpectrumAnalyzer::Trace::~Trace()
{
    if (fifo != nullptr)
        fifo->active.store (false);
}

// When turned on, old samples are dropped and the engine is reset before the flag is raised, so
// that nothing written after the flag is thrown away. Turning off only lowers the flag.
void SpectrumAnalyzer::Trace::setActive (bool shouldBeActive)
{
    if (fifo == nullptr || active == shouldBeActive)
        return;

    active = shouldBeActive;
    if (active)
    {
        // What the writer left before it stopped is old by now; the trace starts afresh.
        drain();
        engine.reset();
    }
    fifo->active.store (active);
}

// Marks all waiting samples as read without copying them.
void SpectrumAnalyzer::Trace::drain()
{
    if (fifo != nullptr)
        fifo->fifo.finishedRead (fifo->fifo.getNumReady());
}

bool SpectrumAnalyzer::Trace::update (float lowHz, float highHz, int numPoints, float dt,
                                      const SpectrumEngine::Feel& feel)
{
    if (fifo == nullptr || numPoints <= 0 || !active)
        return false;

    // Exact comparison is enough here, as the same width and axis compute the same floats; the
    // points are laid out anew only after a real change.
    if (lowHz != engine.lowHz || highHz != engine.highHz || numPoints != engine.pointCount())
        engine.setPoints (numPoints, lowHz, highHz);

    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    // No more than readBuffer holds, so the two blocks fit end to end even after a wrap.
    const auto wanted = std::min (fifo->fifo.getNumReady(), static_cast<int> (readBuffer.size()));
    fifo->fifo.prepareToRead (wanted, start1, size1, start2, size2);
    std::copy_n (fifo->samples + start1, size1, readBuffer.begin());
    std::copy_n (fifo->samples + start2, size2, readBuffer.begin() + size1);
    fifo->fifo.finishedRead (size1 + size2);

    // advance is called with dt even when no samples came, so time passes for the engine all the
    // same.
    engine.push (readBuffer.data(), size1 + size2);
    return engine.advance (dt, static_cast<float> (fifo->sampleRate.load()), feel);
}

std::pair<float, float> SpectrumAnalyzer::Trace::refinePeak (float loHz, float hiHz, bool useHold) const
{
    if (fifo == nullptr)
        return { 0.0f, SpectrumEngine::floorDb };
    return engine.refinePeak (loHz, hiHz, static_cast<float> (fifo->sampleRate.load()), useHold);
}

//==================================================================================================
SpectrumAnalyzer::SpectrumAnalyzer (AnalyzerFifo* preFifo, AnalyzerFifo* postFifo)
    : pre (preFifo)
    , post (postFifo)
    , frameHook (*this, [this] (double now, double dt) { frame (now, dt); })
{
    // Mouse events pass through to what lies beneath, so handlePopup has to be given its event by
    // another component.
    setInterceptsMouseClicks (false, false);
}

SpectrumAnalyzer::~SpectrumAnalyzer() = default;

// One point for two pixels, rounded up: 801 px gives 401 points. At least one remains at width 0.
void SpectrumAnalyzer::resized() { numPoints = std::max (1, (getWidth() + 1) / 2); }

void SpectrumAnalyzer::onFrame (double nowSeconds) { frameHook.onFrame (nowSeconds); }

// Samples that wait while the view is hidden go stale; clearing the flag makes the next analysis
// drop them. visibilityChanged shares this.
void SpectrumAnalyzer::parentHierarchyChanged()
{
    if (!isShowing())
        readLastFrame = false;
}

void SpectrumAnalyzer::visibilityChanged() { parentHierarchyChanged(); }

void SpectrumAnalyzer::frame (double nowSeconds, double dt)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (nowSeconds - lastFrameTime > kResumeGapSeconds)
        readLastFrame = false;
    lastFrameTime = nowSeconds;

    if (!isShowing())
    {
        readLastFrame = false;
        return;
    }
    runFrame (dt);
}

void SpectrumAnalyzer::runFrame (double dt)
{
    const auto step = static_cast<float> (dt);
    const auto changed = analyse (step);

    // The hold line fades in while something is hovered or peak hold is on, and out otherwise.
    hold.target = hoverX.has_value() || showPeakHold ? 1.0f : 0.0f;
    const auto holdMoved = hold.step (dt);

    hoverTimer += step;
    if (hoverTimer >= kHoverRefreshSeconds)
    {
        hoverTimer = 0.0f;
        refreshHover();
    }

    // changedLastFrame adds one repaint after the last changed frame; once nothing moves,
    // repainting stops.
    if (holdMoved || changed || changedLastFrame)
        repaintVisible();
    changedLastFrame = changed;
}

bool SpectrumAnalyzer::analyse (float dt)
{
    // A paused or frozen view keeps its last curves, and the cleared flag makes it skip what piled
    // up before it reads again.
    if (paused || AnalyzerSettings::frozen() || getWidth() <= 0)
    {
        readLastFrame = false;
        return false;
    }

    // While the view was not reading, the FIFOs kept filling and then dropped the newest samples:
    // what they hold is from the start of the break.
    if (!readLastFrame)
    {
        pre.drain();
        post.drain();
        readLastFrame = true;
    }

    // Before the updates, because a trace skips its update while inactive and drains itself when
    // turned on.
    applyView();

    auto feel = AnalyzerSettings::feel();
    if (smoothingOverride >= 0.0f)
        feel.smoothingOct = smoothingOverride;

    // The points reach a little past the right edge, so that point i sits under pixels 2i and 2i + 1.
    const auto span = 2.0f * static_cast<float> (numPoints) / static_cast<float> (getWidth());
    const auto highHz = axis.minHz * std::pow (axis.maxHz / axis.minHz, span);

    // Both results are stored before they are combined: a direct || would skip the post update
    // whenever pre had changed.
    const auto preChanged = pre.update (axis.minHz, highHz, numPoints, dt, feel);
    const auto postChanged = post.update (axis.minHz, highHz, numPoints, dt, feel);
    return preChanged || postChanged;
}

void SpectrumAnalyzer::applyView()
{
    const auto view = AnalyzerSettings::view();
    pre.setActive (wantsPre (view, post.fifo != nullptr));
    post.setActive (wantsPost (view, pre.fifo != nullptr));
}

bool SpectrumAnalyzer::showsPre() const
{
    return pre.fifo != nullptr && wantsPre (AnalyzerSettings::view(), post.fifo != nullptr);
}

bool SpectrumAnalyzer::showsPost() const
{
    return post.fifo != nullptr && wantsPost (AnalyzerSettings::view(), pre.fifo != nullptr);
}

// Post wins when both are shown. With neither shown this still returns pre, so drawHoldLine checks
// first.
const SpectrumAnalyzer::Trace& SpectrumAnalyzer::shownTrace() const { return showsPost() ? post : pre; }

// Works on a copy, so the axis itself stays as set. Range 0 keeps its own span; with a top of 0
// dB, 90 puts the bottom at -90.
FrequencyAxis SpectrumAnalyzer::shownAxis() const
{
    auto shown = axis;
    if (const auto range = AnalyzerSettings::rangeDb(); range > 0.0f)
        shown.minDb = shown.maxDb - range;
    return shown;
}

// Asks for a repaint only where coveredAreas leaves the view uncovered; when nothing is left, no
// repaint is made.
void SpectrumAnalyzer::repaintVisible()
{
    if (coveredAreas.isEmpty())
    {
        repaint();
        return;
    }
    juce::RectangleList<int> visible (getLocalBounds());
    visible.subtract (coveredAreas);
    for (const auto& area : visible)
        repaint (area);
}

void SpectrumAnalyzer::setShowPeakHold (bool shouldShow) { showPeakHold = shouldShow; }

//==================================================================================================
void SpectrumAnalyzer::paint (juce::Graphics& g)
{
    const draw::DisabledLayer disabled (g, *this);
    const auto area = getLocalBounds().toFloat();

    if (showGrid)
        shownAxis().paintGrid (g, area, true, kGridStepDb);

    // Pre goes first so that post lies over it, and it becomes a faint ghost when both are shown.
    // A trace faded to 0 is skipped.
    if (showsPre() && pre.engine.fade > 0.0f)
    {
        if (showsPost())
            drawGhost (g, pre, area);
        else
            drawTrace (g, pre, area);
    }
    if (showsPost() && post.engine.fade > 0.0f)
        drawTrace (g, post, area);

    drawHoldLine (g, area);
}

void SpectrumAnalyzer::drawGhost (juce::Graphics& g, const Trace& trace, juce::Rectangle<float> area) const
{
    const auto ghost = Theme::screen().highlight;
    const auto opacity = traceOpacity * trace.engine.fade;
    g.setColour (ghost.withAlpha (0.045f * opacity));
    g.fillPath (buildPath (trace.engine.points, area, true));
    g.setColour (ghost.withAlpha (0.16f * opacity));
    g.strokePath (buildPath (trace.engine.points, area, false), juce::PathStrokeType (kThinStroke));
}

void SpectrumAnalyzer::drawTrace (juce::Graphics& g, const Trace& trace, juce::Rectangle<float> area) const
{
    const auto& accent = Theme::screen().accent;
    const auto fade = trace.engine.fade;

    // The fill fades downward from a quarter of the height; the stroke further down runs its
    // gradient from left to right.
    g.setGradientFill (juce::ColourGradient (
        accent.primary.withAlpha (traceOpacity * 0.3f * fade), area.getX(), area.getY() + 0.25f * area.getHeight(),
        accent.secondary.withAlpha (0.02f * fade), area.getX(), area.getBottom(), false));
    g.fillPath (buildPath (trace.engine.points, area, true));

    const auto strokeAlpha = fade * traceOpacity * 0.9f;
    g.setGradientFill (juce::ColourGradient (accent.primary.withMultipliedAlpha (strokeAlpha), area.getX(), area.getY(),
                                             accent.secondary.withMultipliedAlpha (strokeAlpha), area.getRight(),
                                             area.getY(), false));
    // Curved joints: a mitred corner on a sharp spectral peak would spike far above the curve.
    g.strokePath (buildPath (trace.engine.points, area, false),
                  juce::PathStrokeType (kTraceStroke, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void SpectrumAnalyzer::drawHoldLine (juce::Graphics& g, juce::Rectangle<float> area) const
{
    // Follows the trace that shownTrace picks; its opacity is the eased hold value times 0.55
    // times that trace's fade.
    if (hold.current <= 0.001f || !(showsPre() || showsPost()))
        return;
    const auto& trace = shownTrace();
    if (trace.engine.fade <= 0.0f)
        return;
    g.setColour (Theme::screen().text.withAlpha (hold.current * 0.55f * trace.engine.fade));
    g.strokePath (buildPath (trace.engine.peakHold, area, false),
                  juce::PathStrokeType (kThinStroke, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

// Closed paths run down to the bottom for filling; open ones hold just the curve, so stroking them
// draws no edges at the sides. Levels are limited to the area and its hidden margin below.
juce::Path SpectrumAnalyzer::buildPath (const std::vector<float>& values, juce::Rectangle<float> area,
                                        bool closed) const
{
    juce::Path path;
    if (values.empty())
        return path;

    const auto shown = shownAxis();
    const auto bottom = area.getBottom() + kBelowBottom;
    const auto y = [&] (float level) { return juce::jlimit (area.getY(), bottom, shown.yForDb (level, area)); };

    if (closed)
    {
        path.startNewSubPath (area.getX(), bottom);
        path.lineTo (area.getX(), y (values.front()));
    }
    else
    {
        path.startNewSubPath (area.getX(), y (values.front()));
    }
    // Point 0 belongs to pixels 0 and 1, so the curve runs level from the edge to x = 1.
    path.lineTo (area.getX() + 1.0f, y (values.front()));
    // Each point sits in the middle of its two pixels: i = 3 covers pixels 6 and 7 and lands at x
    // = 7.
    for (size_t i = 1; i < values.size(); ++i)
        path.lineTo (area.getX() + 2.0f * (static_cast<float> (i) + 0.5f), y (values[i]));

    if (closed)
    {
        path.lineTo (area.getRight(), bottom);
        path.closeSubPath();
    }
    return path;
}

//==================================================================================================
bool SpectrumAnalyzer::handlePopup (const juce::MouseEvent& event)
{
    // Returns true only when the menu was opened, so the caller can otherwise go on with the
    // event.
    if (!event.mods.isPopupMenu())
        return false;
    showSettingsMenu (event.getScreenPosition());
    return true;
}

void SpectrumAnalyzer::showSettingsMenu (juce::Point<int> screenPosition)
{
    JUCE_ASSERT_MESSAGE_THREAD
    // The actions change only the process-wide settings, so they are safe after the view is gone.
    createHeadedSettingsMenu().showMenuAsync (juce::PopupMenu::Options()
                                                  .withTargetScreenArea ({ screenPosition.x, screenPosition.y, 1, 1 })
                                                  .withMinimumWidth (kMenuMinimumWidth));
}

juce::PopupMenu SpectrumAnalyzer::createHeadedSettingsMenu() const
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("Analyzer");
    const auto settings = createSettingsMenu(); // the iterator only points into the menu
    for (juce::PopupMenu::MenuItemIterator items (settings); items.next();)
        menu.addItem (items.getItem());
    return menu;
}

juce::PopupMenu SpectrumAnalyzer::createSettingsMenu() const
{
    juce::PopupMenu menu;
    int id = 1;
    const auto both = pre.fifo != nullptr && post.fifo != nullptr;
    const auto view = AnalyzerSettings::view();
    // The action keeps its own copy of choice, because it runs after this function has returned.
    const auto viewItem = [&] (const juce::String& text, View choice)
    { menu.addItem (menuItem (id, text, view == choice, [choice] { AnalyzerSettings::setView (choice); })); };

    viewItem (both ? "Show pre + post" : "Show", View::prePost);
    if (both)
    {
        viewItem ("Show post only", View::postOnly);
        viewItem ("Show pre only", View::preOnly);
    }
    viewItem ("Off", View::off);
    menu.addSeparator();

    const auto frozen = AnalyzerSettings::frozen();
    // The state is read again when the item is chosen, as it may have changed while the menu was
    // open.
    menu.addItem (menuItem (id, "Freeze", frozen, [] { AnalyzerSettings::setFrozen (!AnalyzerSettings::frozen()); }));
    const auto speed = AnalyzerSettings::speed();
    const auto speedItem = [&] (const juce::String& text, Speed choice)
    { menu.addItem (menuItem (id, text, speed == choice, [choice] { AnalyzerSettings::setSpeed (choice); })); };
    speedItem ("Speed: slow", Speed::slow);
    speedItem ("Speed: medium (default)", Speed::medium);
    speedItem ("Speed: fast", Speed::fast);
    menu.addSeparator();

    const auto range = AnalyzerSettings::rangeDb();
    // 0 stands for the axis's own range, as in shownAxis.
    menu.addItem (menuItem (id, "Range: default", range == 0.0f, [] { AnalyzerSettings::setRangeDb (0.0f); }));
    for (auto choice : kRangeChoicesDb)
        menu.addItem (menuItem (id, "Range: " + juce::String (static_cast<int> (choice)) + " dB", range == choice,
                                [choice] { AnalyzerSettings::setRangeDb (choice); }));
    menu.addSeparator();

    const auto tilt = AnalyzerSettings::tiltDb();
    for (auto choice : kSlopeChoicesDb)
        menu.addItem (menuItem (id, slopeText (choice), std::abs (tilt - choice) <= kSlopeTickTolerance,
                                [choice] { AnalyzerSettings::setTiltDb (choice); }));
    menu.addSeparator();

    menu.addItem (menuItem (id, "Reset analyzer", false, [] { AnalyzerSettings::reset(); }));
    return menu;
}

} // namespace tovan
