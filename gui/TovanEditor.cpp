/*
 * Hosts a product's body between a shared header and footer and scales the whole to the window.
 * The content keeps its design size and is fitted by a transform, so layout runs on setup and skin
 * changes, not on every resize. Construction wires the callbacks, and finishSetup then sizes the
 * window and runs the first layout. Later resizes switch into a live state with frozen cache
 * scales and, where available, software rendering, which ends once the size has rested and the
 * design's proportions have been requested. Theme, the default look-and-feel and the editor count
 * are shared by every open editor.
 */
#include "gui/TovanEditor.h"

#include "gui/Help.h"
#include "gui/Icons.h"
#include "gui/UserSettings.h"
#include "gui/onyx/Palette.h"

#include <cmath>

namespace tovan
{
namespace
{
constexpr int headerHeight = 52;
constexpr int footerHeight = 32;
constexpr int matchReadoutHz = 4;
constexpr int settleMs = 180;
constexpr int hostResyncMs = 250;
// A relative error, here 0.4 per cent. It has to exceed what rounding to whole pixels causes: a
// 333 by 201 design at 0.75 becomes 250 by 151, already about 0.07 per cent off.
constexpr double proportionTolerance = 0.004;
constexpr int hostSlack = 2;
constexpr int noiseTileSize = 128;

// Incremented in the constructor and decremented in the destructor without a lock, so editors must
// be created and destroyed on the message thread.
int openEditors = 0;

/** The window of an editor at an interface scale: the design size times it. */
juce::Point<int> windowSizeAt (double scale, int designWidth, int designHeight)
{
    return { juce::roundToInt (scale * designWidth), juce::roundToInt (scale * designHeight) };
}

/** The content's scale in a window of this size: the whole design fits into it. */
float contentScaleIn (float width, float height, float designWidth, float designHeight)
{
    return std::min (width / designWidth, height / designHeight);
}

/** Tab moves through the focusable widgets, but nothing takes the focus when the editor opens. */
class NoDefaultFocusTraverser : public juce::KeyboardFocusTraverser
{
public:
    juce::Component* getDefaultComponent (juce::Component*) override { return nullptr; }
};

/** "Match" while matching is off, else the gain in half-decibel steps: "Match +1.5", "Match 0.0". */
juce::String matchText (bool enabled, float gainDb)
{
    if (!enabled)
        return "Match";
    // Rounds to halves: 1.3 gives round (2.6) / 2 = 1.5, shown as "+1.5". A gain of -0.2 rounds to
    // negative zero, which is not below zero, so it gets no sign and reads "0.0".
    const auto steps = std::round (2.0 * static_cast<double> (gainDb)) / 2.0;
    const auto sign = steps > 0.0 ? "+" : steps < 0.0 ? "-" : "";
    return "Match " + juce::String (sign) + juce::String (std::abs (steps), 1);
}
} // namespace

//==================================================================================================
TovanEditor::Content::Content()
    : noiseTile (juce::Image::ARGB, noiseTileSize, noiseTileSize, true)
{
    // A promise to JUCE that every pixel is covered. Each skin's branch in paint must therefore
    // begin with an opaque fill, as TovanEditor::paint leaves the area behind the content
    // unfilled.
    setOpaque (true);

    // The fixed seed gives every editor the same grain. Alphas run from 0 to 6 out of 255, which
    // keeps the tile a faint texture.
    juce::Random random (0x5eed);
    for (int y = 0; y < noiseTileSize; ++y)
        for (int x = 0; x < noiseTileSize; ++x)
            noiseTile.setPixelAt (x, y, juce::Colours::white.withAlpha (static_cast<juce::uint8> (random.nextInt (7))));
}

void TovanEditor::Content::resized()
{
    if (onLayout != nullptr)
        onLayout (getLocalBounds());
}

void TovanEditor::Content::paint (juce::Graphics& g)
{
    const auto& theme = Theme::get();
    switch (theme.skin)
    {
    case Skin::onyx:
        g.fillAll (onyx::colours::stone);
        break;
    case Skin::light:
        paintAnalog (g);
        break;
    case Skin::dark:
    {
        const auto w = static_cast<float> (getWidth()), h = static_cast<float> (getHeight());
        g.setGradientFill (juce::ColourGradient::vertical (theme.window, 0.0f, theme.base, h));
        g.fillAll();
        // Each radial gradient runs from its centre to a point straight above or below, so its
        // radius depends on height alone: 0.7 h for this one and 0.65 h for the next, or 420 and
        // 390 at a height of 600. The order matters, since the glows and then the grain are laid
        // over the vertical gradient.
        g.setGradientFill (juce::ColourGradient (theme.accent.primary.withAlpha (0.1f), 0.18f * w, 0.05f * h,
                                                 juce::Colours::transparentBlack, 0.18f * w, 0.75f * h, true));
        g.fillAll();
        g.setGradientFill (juce::ColourGradient (theme.accent.secondary.withAlpha (0.06f), 0.9f * w, h,
                                                 juce::Colours::transparentBlack, 0.9f * w, 0.35f * h, true));
        g.fillAll();
        g.setTiledImageFill (noiseTile, 0, 0, 1.0f);
        g.fillAll();
        break;
    }
    }
}

void TovanEditor::Content::paintAnalog (juce::Graphics& g)
{
    const auto& theme = Theme::get();
    g.fillAll (theme.backdrop);
    // layoutContent fills caseArea for the light skin and empties it for the others. Without a
    // case only the backdrop is drawn.
    if (caseArea.getWidth() <= 0.0f || caseArea.getHeight() <= 0.0f)
        return;

    const auto cx = caseArea.getX(), cy = caseArea.getY(), cw = caseArea.getWidth(), ch = caseArea.getHeight();
    g.setColour (juce::Colours::black.withAlpha (0.1f));
    // Painted from the bottom up: a shadow 10 pixels lower and 2 wider on each side, then the
    // case's side 6 pixels lower, then its face. What the face leaves uncovered shows as a lip.
    g.fillRoundedRectangle (cx - 2.0f, cy + 10.0f, cw + 4.0f, ch, 14.0f);
    g.setColour (theme.base);
    g.fillRoundedRectangle (cx, cy + 6.0f, cw, ch, 14.0f);
    g.setColour (theme.widget);
    g.fillRoundedRectangle (caseArea, 14.0f);
    g.setColour (juce::Colours::white.withAlpha (0.5f));
    // Inset by the corner radius of 14 so the highlight stays on the straight part of the top
    // edge; the width is held at zero for a very narrow case.
    g.fillRect (cx + 14.0f, cy + 1.0f, std::max (cw - 28.0f, 0.0f), 1.0f);

    g.setColour (theme.textFaint);
    const auto right = caseArea.getRight(), bottom = caseArea.getBottom();
    for (const auto centre :
         { juce::Point<float> (right - 9.0f, bottom - 9.0f), juce::Point<float> (right - 14.0f, bottom - 9.0f),
           juce::Point<float> (right - 9.0f, bottom - 14.0f) })
        g.fillEllipse (juce::Rectangle<float> (2.4f, 2.4f).withCentre (centre));
}

//==================================================================================================
void TovanEditor::Constrainer::checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previous,
                                            const juce::Rectangle<int>& limits, bool stretchingTop, bool stretchingLeft,
                                            bool stretchingBottom, bool stretchingRight)
{
    // finishSetup supplies this test, which holds only while the mouse is down on the editor's own
    // corner. That drag keeps the design's proportions from the first pixel.
    if (keepAspect != nullptr && keepAspect())
    {
        juce::ComponentBoundsConstrainer::checkBounds (bounds, previous, limits, stretchingTop, stretchingLeft,
                                                       stretchingBottom, stretchingRight);
        return;
    }

    // The host sizes the window: only the limits apply now; the proportions come back once the
    // size has settled (requestDesignProportions).
    const auto aspect = getFixedAspectRatio();
    // JUCE enforces the ratio whenever it is above zero, so it is cleared for this one call. It
    // has to be put back, or the next corner drag would run without proportions.
    setFixedAspectRatio (0.0);
    juce::ComponentBoundsConstrainer::checkBounds (bounds, previous, limits, false, false, false, false);
    setFixedAspectRatio (aspect);
}

//==================================================================================================
TovanEditor::TovanEditor (TovanProcessor& owner, const juce::String& title, Accent accentColours, int width, int height)
    : juce::AudioProcessorEditor (owner)
    , processorRef (owner)
    , designWidth (width)
    , designHeight (height)
    , accent (accentColours)
    , header (owner, title)
    , footer (content)
    , bypassChip ("Bypass", owner.bypassParameter, &owner.undoManager)
    , deltaChip ("Delta", nullptr, nullptr)
    , matchChip ("Match", nullptr, nullptr)
    , matchTimer ([this] { updateMatchReadout(); })
    , resizeSettled ([this] { endLiveResize(); })
    , hostResync ([this] { resyncHostSize(); })
{
    JUCE_ASSERT_MESSAGE_THREAD
    setFocusContainerType (juce::Component::FocusContainerType::keyboardFocusContainer);

    // The theme comes first because refreshColours runs against it, and only then is the
    // look-and-feel installed. Header, footer and chips were constructed before this body, so they
    // must not keep colours or fonts they read from Theme in their constructors.
    Theme::apply (Theme::effectiveSkin (UserSettings::getSkin()), accent);
    lookAndFeel->refreshColours();
    setLookAndFeel (&lookAndFeel.getObject());
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel.getObject());
    ++openEditors;

    addAndMakeVisible (content);
    content.addAndMakeVisible (header);
    content.addAndMakeVisible (footer);

    setupChips();
    matchTimer.startTimerHz (matchReadoutHz);

    header.onScale = [this] (float scale) { applyScale (scale); };
    header.onSkin = [this] (Skin chosen) { chooseSkin (chosen); };
    // Set last and before any size is given to the content, so the first layout waits for
    // finishSetup.
    content.onLayout = [this] (juce::Rectangle<int> bounds) { layoutContent (bounds); };
}

TovanEditor::~TovanEditor()
{
    // Detaches the look-and-feel while it still exists; JUCE requires that no component refers to
    // one that is being destroyed.
    setLookAndFeel (nullptr);
    // The default look-and-feel is process-wide, so only the last editor to close resets it. Doing
    // it earlier would take it from editors that are still open.
    if (--openEditors == 0)
    {
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        juce::Typeface::clearTypefaceCache(); // JUCE's default font is no longer routed to our faces
    }
    hostResync.stopTimer();
    resizeSettled.stopTimer();
    matchTimer.stopTimer();
}

int TovanEditor::openEditorCount() { return openEditors; }

void TovanEditor::setupChips()
{
    bypassChip.icon = icons::power();
    bypassChip.hasIcon = true;
    bypassChip.danger = true;
    setHelp (bypassChip, "Bypass: effect off, no clicks. Alt-click = A/B at equal loudness (Match)");
    bypassChip.onAltClick = [this]
    {
        processorRef.toggleBypassCompare();
        updateMatchReadout();
    };
    footer.addItem (bypassChip, 96);

    setHelp (deltaChip, "Delta: listen to what the effect adds or removes (wet minus dry)");
    // This chip and Match have no parameter, so they start from the processor's flags and write
    // back through onChange. setOn does not call onChange, so nothing is written during setup.
    deltaChip.setOn (processorRef.deltaListen.load());
    deltaChip.onChange = [this] (bool on) { processorRef.deltaListen.exchange (on); };
    footer.addItem (deltaChip, 84);

    setHelp (matchChip, "Match: level the effect to the input's loudness for a fair bypass A/B");
    matchChip.setOn (processorRef.levelMatchEnabled.load());
    matchChip.onChange = [this] (bool on)
    {
        // Both flags are written before the readout is refreshed, since updateMatchReadout reads
        // levelMatchEnabled. Calling it here changes the text at once instead of at the timer's
        // next tick, up to 250 ms later.
        processorRef.bypassCompareActive = false;
        processorRef.levelMatchEnabled.exchange (on);
        updateMatchReadout();
    };
    footer.addItem (matchChip, 104);
}

// To be called once everything that layoutBody places exists, because sizing the content runs the
// first layout. setResizable has to come before that: layoutContent asks for the corner's reach,
// which is 0 while there is no corner.
void TovanEditor::finishSetup()
{
    setOpaque (true);

    constrainer.setFixedAspectRatio (static_cast<double> (designWidth) / static_cast<double> (designHeight));
    constrainer.setSizeLimits (juce::roundToInt (minScale * static_cast<float> (designWidth)),
                               juce::roundToInt (minScale * static_cast<float> (designHeight)),
                               juce::roundToInt (maxScale * static_cast<float> (designWidth)),
                               juce::roundToInt (maxScale * static_cast<float> (designHeight)));
    // Looks the corner up at each call, as it does not exist until setResizable has run.
    constrainer.keepAspect = [this] { return resizableCorner != nullptr && resizableCorner->isMouseButtonDown(); };
    setConstrainer (&constrainer);
    setResizable (true, true);

    // The window's scale first: components laid out by the content's first layout start drawing
    // their artwork ahead at the scale they then find above them.
    setScaledSize (juce::jlimit (minScale, maxScale, processorRef.getUiScale()));
    content.setSize (designWidth, designHeight);
    // The starting point against which requestDesignProportions later measures whether width or
    // height changed more.
    settledSize = { getWidth(), getHeight() };
}

//==================================================================================================
void TovanEditor::layoutContent (juce::Rectangle<int> bounds)
{
    auto working = bounds;
    if (Theme::get().skin == Skin::light)
    {
        const auto x = bounds.getX(), y = bounds.getY(), w = bounds.getWidth(), h = bounds.getHeight();
        // For a content of 1000 by 600 the case is 976 by 574 at (12, 10). Its bottom lies at 584,
        // and the shadow drawn 10 pixels lower ends at 594, still inside. The working area is 948
        // by 566 at (26, 14), and header, body and footer share it.
        content.caseArea = juce::Rectangle<int> (x + 12, y + 10, std::max (w - 24, 0), std::max (h - 26, 0)).toFloat();
        working = { x + 26, y + 14, std::max (w - 52, 0), std::max (h - 34, 0) };
    }
    else
    {
        content.caseArea = {};
    }

    const auto body = bodyWithin (working);
    header.setBounds (working.withBottom (body.getY()));
    // The margin to the right of the working area already covers part of the corner, so only the
    // rest is reserved. With a reach of 36 the light skin's margin of 26 leaves 10; the other
    // skins have no margin and reserve all 36.
    footer.setCornerClearance (std::max (resizeCornerReach() - (bounds.getRight() - working.getRight()), 0));
    footer.setBounds (working.withTop (body.getBottom()));
    layoutBody (body);
}

int TovanEditor::resizeCornerReach() const
{
    // JUCE keeps its corner the same size in window pixels whatever the scale: in design pixels it
    // reaches furthest at the smallest scale.
    if (resizableCorner == nullptr)
        return 0;
    return static_cast<int> (std::ceil (static_cast<float> (resizableCorner->getWidth()) / minScale));
}

juce::Rectangle<int> TovanEditor::bodyWithin (juce::Rectangle<int> area)
{
    // The header is served first, then the footer, and the body gets what is left, so no height
    // turns negative. An area 60 high gives 52 to the header, 8 to the footer and 0 to the body.
    const auto headerH = std::min (area.getHeight(), headerHeight);
    const auto footerH = std::min (area.getHeight() - headerH, footerHeight);
    return { area.getX(), area.getY() + headerH, area.getWidth(), area.getHeight() - headerH - footerH };
}

void TovanEditor::paint (juce::Graphics& g)
{
    // Only the bars around the content need filling: the content is opaque, but JUCE leaves out only
    // children without a transform by itself, and would fill under the whole body on every frame. A
    // ring of one pixel inside the content's edge is filled all the same, for the scales at which the
    // edge falls between device pixels.
    g.excludeClipRegion (content.getBoundsInParent().reduced (1));
    g.fillAll (Theme::get().skin == Skin::onyx ? onyx::colours::stone : Theme::get().backdrop);
}

void TovanEditor::resized()
{
    const auto w = static_cast<float> (getWidth()), h = static_cast<float> (getHeight());
    const auto dw = static_cast<float> (designWidth), dh = static_cast<float> (designHeight);
    const auto scale = contentScaleIn (w, h, dw, dh);
    // Centres the content and floors the offsets to whole pixels. A 1000 by 600 design in a window
    // of 1100 by 600 gets scale 1 and an offset of 50, leaving bars at the sides.
    content.setTransform (juce::AffineTransform::scale (scale).translated (std::floor ((w - scale * dw) / 2.0f),
                                                                           std::floor ((h - scale * dh) / 2.0f)));
    // Stored at every resize, and read back by finishSetup when it picks the opening size.
    processorRef.setUiScale (scale);

    if (lastCacheScale > 0.0f)
    {
        // Only the first resize of a series enters the live state. Each one restarts the timer, so
        // endLiveResize runs 180 ms after the last.
        if (!liveResizing)
            beginLiveResize();
        resizeSettled.startTimer (settleMs);
    }
}

juce::ThreadPool* TovanEditor::artworkThreadsFor (const juce::Component& component)
{
    // findParentComponentOfClass starts at the parent, so the editor itself needs its own check.
    // Outside an editor the result is null, and callers must allow for that. The pool belongs to
    // the editor and must not be used after it is gone.
    auto* editor = dynamic_cast<const TovanEditor*> (&component);
    if (editor == nullptr)
        editor = component.findParentComponentOfClass<TovanEditor>();
    return editor != nullptr ? &const_cast<TovanEditor*> (editor)->artworkThreads : nullptr;
}

void TovanEditor::setScaledSize (double scale)
{
    const auto size = windowSizeAt (scale, designWidth, designHeight);
    setSize (size.x, size.y);
}

float TovanEditor::expectedDeviceScale (float interfaceScale, int designWidth, int designHeight)
{
    // As finishSetup sizes the window and resized scales the content into it.
    const auto window = windowSizeAt (juce::jlimit (minScale, maxScale, interfaceScale), designWidth, designHeight);
    const auto content = contentScaleIn (static_cast<float> (window.x), static_cast<float> (window.y),
                                         static_cast<float> (designWidth), static_cast<float> (designHeight));
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    return content * (display != nullptr ? static_cast<float> (display->scale) : 1.0f);
}

// Component::setSize does not consult the constrainer, so the limits are applied before the call.
void TovanEditor::applyScale (float scale) { setScaledSize (juce::jlimit (minScale, maxScale, scale)); }

//==================================================================================================
void TovanEditor::chooseSkin (Skin chosen)
{
    // Saves the user's own choice even when a locked skin or an override decides what is shown, so
    // the setting survives unchanged.
    UserSettings::setSkin (chosen);
    applySkin (Theme::effectiveSkin (chosen));
}

void TovanEditor::applySkin (Skin skin)
{
    // Order matters: the palette is rebuilt, then the look-and-feel's colours, then the layout,
    // whose margins depend on the skin. The layout is called directly because the content's size
    // has not changed and resized would not run.
    Theme::apply (skin, accent);
    lookAndFeel->refreshColours();
    if (content.onLayout != nullptr)
        content.onLayout (content.getLocalBounds());
    sendLookAndFeelChange();
    content.repaint();
}

void TovanEditor::updateMatchReadout()
{
    const auto enabled = processorRef.levelMatchEnabled.load();
    // Follows changes of the flag made elsewhere, such as by the Alt-click on Bypass. Text and
    // state are compared first, so the timer's four calls a second cause no repaint while nothing
    // changes.
    if (matchChip.isOn() != enabled)
        matchChip.setOn (enabled);

    const auto readout = matchText (enabled, processorRef.matchGainDb());
    if (readout != matchChip.text)
    {
        matchChip.text = readout;
        matchChip.repaint();
    }
}

float TovanEditor::scaleForCaches (float scale)
{
    // Holds the last scale during a live resize, so cached artwork is not rebuilt for each
    // intermediate size. The first call after endLiveResize gets the true scale again.
    if (liveResizing && lastCacheScale > 0.0f)
        return lastCacheScale;
    lastCacheScale = scale;
    return scale;
}

//==================================================================================================
void TovanEditor::beginLiveResize()
{
    liveResizing = true;
    auto* peer = getPeer();
    if (peer == nullptr)
        return;

    // The software renderer redraws a scaled image quickest while the window is being dragged.
    const auto software = peer->getAvailableRenderingEngines().indexOf ("Software Renderer");
    const auto current = peer->getCurrentRenderingEngine();
    if (software >= 0 && software != current)
    {
        // Set only when the engine is really switched. A negative value tells endLiveResize that
        // there is nothing to restore.
        savedRenderingEngine = current;
        peer->setCurrentRenderingEngine (software);
    }
}

void TovanEditor::endLiveResize()
{
    resizeSettled.stopTimer();
    // A pause in the middle of a drag is not the end of it. Changing the size now would work
    // against the user's hand, so the check is put off by another 180 ms.
    if (juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown())
    {
        resizeSettled.startTimer (settleMs);
        return;
    }

    if (fitPending)
    {
        fitPending = false;
        // A host that did not take the size asked for: follow the window it kept.
        if (auto* parent = getParentComponent(); parent != nullptr && getBounds() != parent->getLocalBounds())
            setBounds (parent->getLocalBounds());
    }

    // The new size triggers resized, which starts the timer again, so this method runs a second
    // time to see what the host made of the request. The live state stays on until then.
    if (requestDesignProportions())
    {
        fitPending = true;
        return;
    }

    liveResizing = false;
    settledSize = { getWidth(), getHeight() };
    if (auto* peer = getPeer(); peer != nullptr && savedRenderingEngine >= 0)
        peer->setCurrentRenderingEngine (savedRenderingEngine);
    savedRenderingEngine = -1;
    content.repaint();
}

bool TovanEditor::requestDesignProportions()
{
    const auto w = static_cast<double> (getWidth()), h = static_cast<double> (getHeight());
    if (h <= 0.0)
        return false;

    const auto designAspect = static_cast<double> (designWidth) / static_cast<double> (designHeight);
    if (std::abs ((w / h) / designAspect - 1.0) < proportionTolerance)
        return false;

    const juce::Point<int> size (getWidth(), getHeight());
    // Keeps the size that led to a request, not the size asked for. If the host refuses and the
    // editor falls back to the same size, this ends the exchange instead of asking forever, and
    // the content stays centred between bars.
    if (size == lastRequestedSize)
        return false;
    lastRequestedSize = size;

    // The side that changed more, relative to the last settled size, sets the scale. For a 1000 by
    // 600 design settled at that size, 1200 by 600 is led by width and becomes 1200 by 720, while
    // 1000 by 750 is led by height and becomes 1250 by 750.
    const auto widthChange = settledSize.x > 0 ? std::abs (w / settledSize.x - 1.0) : 1.0;
    const auto heightLed = settledSize.y > 0 && widthChange < std::abs (h / settledSize.y - 1.0);
    const auto scale = heightLed ? h / designHeight : w / designWidth;
    setScaledSize (juce::jlimit (static_cast<double> (minScale), static_cast<double> (maxScale), scale));
    return true;
}

// Each change restarts the timer, so a burst of them leads to one comparison 250 ms after the
// last.
void TovanEditor::parentSizeChanged() { hostResync.startTimer (hostResyncMs); }

void TovanEditor::resyncHostSize()
{
    hostResync.stopTimer();
    auto* parent = getParentComponent();
    // During a live resize the two sizes may differ for a moment, and endLiveResize settles the
    // matter itself.
    if (parent == nullptr || liveResizing)
        return;

    const juce::Point<int> parentSize (parent->getWidth(), parent->getHeight());
    if (std::abs (parentSize.x - getWidth()) <= hostSlack && std::abs (parentSize.y - getHeight()) <= hostSlack)
        return;
    // Tries once for each host size. A host that keeps its size would otherwise be asked again at
    // every change of the parent.
    if (parentSize == lastHostSize)
        return;
    lastHostSize = parentSize;

    // A size that changes and changes back makes the host window adopt the editor's size again.
    const auto w = getWidth(), h = getHeight();
    // JUCE ignores a setSize that changes nothing, hence the detour of one pixel in height.
    setSize (w, h + 1);
    setSize (w, h);
}

std::unique_ptr<juce::ComponentTraverser> TovanEditor::createKeyboardFocusTraverser()
{
    return std::make_unique<NoDefaultFocusTraverser>();
}

// JUCE moves the focus on Tab only away from a focused component. While nothing has the focus (as
// when the editor opens), Tab starts at the first focusable widget and Shift-Tab at the last.
bool TovanEditor::keyPressed (const juce::KeyPress& key)
{
    // isParentOf gives false for null, so the method goes on when nothing has the focus as well as
    // when the focus lies outside this editor.
    if (key.getKeyCode() != juce::KeyPress::tabKey || isParentOf (getCurrentlyFocusedComponent()))
        return false;

    // The traverser overrides only the default component, so this list has JUCE's usual order. It
    // must be checked for being empty before front or back is taken.
    const auto focusable = createKeyboardFocusTraverser()->getAllComponents (this);
    if (focusable.empty())
        return false;
    (key.getModifiers().isShiftDown() ? focusable.back() : focusable.front())->grabKeyboardFocus();
    return true;
}

} // namespace tovan
