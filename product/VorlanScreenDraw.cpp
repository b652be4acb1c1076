// How the modulation screen paints: a cached stone background for the whole screen, a cached static
// layer for the plot (grid, labels, sweep band, reference line and chip, RATE bracket and DEPTH
// handle), the live voice traces and a readout of past values under the mouse. A display frame
// normally costs two image copies and the traces.

#include "gui/DevicePixels.h"
#include "gui/Theme.h"
#include "gui/compat/Pixels.h"
#include "gui/compat/StringBounds.h"
#include "gui/onyx/Palette.h"
#include "gui/onyx/PlateCache.h"
#include "gui/onyx/ScreenDraw.h"
#include "gui/onyx/Stone.h"
#include "product/VorlanScreen.h"

#include <cmath>

namespace vorlan
{
namespace
{
using tovan::Weight;
using Rect = juce::Rectangle<float>;
namespace onyx = tovan::onyx;

constexpr float lowestCacheScale = 2.0f;
constexpr float highestCacheScale = 4.0f;

// Plot geometry, in plot coordinates: time runs from x = 44 (the window's length ago) to x = W - 16.
constexpr float timeLeft = 44.0f;
constexpr float timeRightMargin = 16.0f;
constexpr float timeGridTop = 10.0f;
constexpr float timeGridBottomMargin = 26.0f;
constexpr float timeLabelsBottomMargin = 19.0f;
constexpr float timeLabelWidth = 80.0f;
constexpr float timeLabelHeight = 18.0f;
/** The newest time label is centred no further right than this from the plot's right edge. */
constexpr float newestLabelMargin = 22.0f;
/** Time labels stop this share of a step before the window's end. */
constexpr float labelStopShare = 0.3f;
constexpr float axisLineBottomMargin = 20.0f;
/** The lowest y the sweep's content may reach before the chip and bracket look for room above it. */
constexpr float contentBottomMargin = 22.0f;

const juce::Colour axisLineColour (237, 237, 241);
const juce::Colour bandColour (230, 230, 236);

constexpr float chipHeight = 20.0f;
constexpr float chipPadding = 8.0f;
constexpr float chipRightMargin = 30.0f;
constexpr float chipGapBelow = 6.0f;
constexpr float chipRoomAbove = 26.0f;
constexpr float boxCorner = 4.0f;
constexpr float boxAlpha = 0.8f;

constexpr float handleSize = 7.0f;
constexpr float bracketOffset = 14.0f;
/** The Flanger's bracket goes below its handle when this much room is left down there. */
constexpr float bracketRoomBelow = 36.0f;
constexpr float arrowLength = 6.0f;
constexpr float arrowHalfHeight = 4.0f;
constexpr float rateLabelWidth = 180.0f;
constexpr float slowestRateHz = 0.01f;

constexpr float dashLength = 6.0f;
constexpr float dashGap = 4.0f;

constexpr float readoutOffset = 12.0f;
constexpr float readoutAbove = 28.0f;
constexpr float readoutBelow = 14.0f;
constexpr float readoutStep = 0.1f;

juce::String floatText (float value) { return juce::String (value); }

/** A rounded dark box, the ground of the chip and the readout. */
void fillBox (juce::Graphics& g, Rect box)
{
    g.setColour (juce::Colours::black.withAlpha (boxAlpha));
    g.fillRoundedRectangle (box, boxCorner);
}

/** The text's width rounded up, plus the box's padding on both sides. */
float boxWidth (const juce::Font& font, const juce::String& text)
{
    return std::ceil (tovan::compat::stringBounds (font, text).getWidth()) + 2.0f * chipPadding;
}

juce::Path arrowhead (juce::Point<float> tip, float direction)
{
    juce::Path arrow;
    arrow.startNewSubPath (tip.x + direction * arrowLength, tip.y - arrowHalfHeight);
    arrow.lineTo (tip);
    arrow.lineTo (tip.x + direction * arrowLength, tip.y + arrowHalfHeight);
    return arrow;
}

void strokeDashed (juce::Graphics& g, const screen::Trace& trace, float alpha, float width)
{
    if (trace.path.isEmpty())
        return;
    const float dashes[] = { dashLength, dashGap };
    juce::Path outline;
    juce::PathStrokeType (width, juce::PathStrokeType::mitered, juce::PathStrokeType::butt)
        .createDashedStroke (outline, trace.path, dashes, 2);
    g.setColour (onyx::colours::pearl.withAlpha (alpha));
    g.fillPath (outline);
}

void strokeSolid (juce::Graphics& g, const screen::Trace& trace)
{
    if (trace.path.isEmpty())
        return;
    g.setColour (onyx::colours::pearl.withAlpha (0.4f));
    g.strokePath (trace.path, juce::PathStrokeType (1.3f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void paintChannelLabel (juce::Graphics& g, const juce::String& label, Rect area)
{
    onyx::paintScreenText (g, label, area, 0.8f, 13.0f, juce::Justification::centredRight, Weight::bold);
}
} // namespace

//==================================================================================================
void VorlanScreen::paint (juce::Graphics& g)
{
    const auto s = onyx::cacheScale (g, *this, lowestCacheScale, highestCacheScale);
    const auto wantedBackground = backgroundKeyFor (s);
    if (wantedBackground != backgroundKey)
    {
        renderBackground (s);
        backgroundKey = wantedBackground;
        staticKey.clear();
    }
    paintBackground (g, s);
    if (plotArea.isEmpty())
        return;

    const auto wantedStatic = staticKeyFor();
    if (wantedStatic != staticKey)
    {
        render (s);
        staticKey = wantedStatic;
    }
    onyx::drawPixelExact (g, *this, staticLayer, plotArea.getPosition().toFloat(), s);

    {
        const juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (plotArea);
        g.setOrigin (plotArea.getPosition());
        paintTraces (g);
    }
    paintHoverReadout (g);
}

void VorlanScreen::paintBackground (juce::Graphics& g, float scale) const
{
    // The static layer is opaque and starts with the plot's own part of the stone, so the stone
    // under it need not be copied as well: a frame then costs one copy of the plot, not two. A
    // pixel's ring is kept inside the plot so that no seam can open where its edges fall between
    // device pixels.
    const juce::Graphics::ScopedSaveState saved (g);
    if (!plotArea.isEmpty())
        g.excludeClipRegion (plotArea.reduced (1));
    // A context of another scale than the cache resamples the image, which fades its outermost
    // pixels; the screen is opaque, so bare stone goes under them.
    if (tovan::compat::physicalScale (g) != scale)
        g.fillAll (onyx::colours::stone);
    onyx::drawPixelExact (g, *this, background, {}, scale);
}

juce::String VorlanScreen::backgroundKeyFor (float scale) const
{
    return juce::String (getWidth()) + "x" + juce::String (getHeight()) + "@" + juce::String (scale, 2);
}

juce::String VorlanScreen::staticKeyFor() const
{
    const auto& s = settings;
    auto key = backgroundKey + "/" + plotArea.toString() + "/" + juce::String (s.mode) + "/" + juce::String (s.voices) +
               "/" + juce::String (s.note) + (s.sync ? "s" : "") + "/" + floatText (s.rateHz) + "/" +
               floatText (s.depth) + "/" + floatText (s.delayMs) + "/" + floatText (s.centreHz) + "/" +
               floatText (axis.lo) + ":" + floatText (axis.hi) + (axis.log ? "L" : "") + "/" + floatText (window);
    if (hover || dragging)
        key << "/hot";
    return key;
}

void VorlanScreen::renderBackground (float scale)
{
    const auto width = std::max (tovan::compat::roundPixelToInt (getWidth() * (double)scale), 1);
    const auto height = std::max (tovan::compat::roundPixelToInt (getHeight() * (double)scale), 1);
    background = juce::Image (juce::Image::RGB, width, height, true);
    juce::Graphics g (background);
    g.addTransform (juce::AffineTransform::scale (scale));
    onyx::paintStone (g, getLocalBounds().toFloat());
    ++backgroundRenderCount;
}

void VorlanScreen::render (float scale)
{
    const auto width = std::max (tovan::compat::roundPixelToInt (plotArea.getWidth() * (double)scale), 1);
    const auto height = std::max (tovan::compat::roundPixelToInt (plotArea.getHeight() * (double)scale), 1);
    staticLayer = juce::Image (juce::Image::RGB, width, height, true);
    juce::Graphics g (staticLayer);
    // The plot's own part of the stone, then everything else in plot coordinates.
    g.drawImageAt (background, -tovan::compat::roundPixelToInt (plotArea.getX() * (double)scale),
                   -tovan::compat::roundPixelToInt (plotArea.getY() * (double)scale));
    g.addTransform (juce::AffineTransform::scale (scale));

    const auto W = (float)plotArea.getWidth(), H = plotHeight();
    paintValueGrid (g);
    paintTimeGrid (g);

    g.setColour (axisLineColour.withAlpha (0.06f));
    g.fillRect (timeLeft - 1.0f, 0.0f, 1.0f, H - axisLineBottomMargin);

    const auto b = band (settings);
    const auto top = yFor (b.hi);
    g.setColour (bandColour.withAlpha (0.05f));
    g.fillRect (Rect (timeLeft, top, W - timeLeft - timeRightMargin, std::max (yFor (b.lo) - top, 1.0f)));

    paintReference (g);
    paintHandleGroup (g);
    ++staticRenderCount;
}

float VorlanScreen::xForSecondsAgo (float seconds) const noexcept
{
    return screen::xForSecondsAgo ((float)plotArea.getWidth(), window, seconds);
}

void VorlanScreen::paintValueGrid (juce::Graphics& g) const
{
    const auto W = (float)plotArea.getWidth();
    const auto line = [&] (float value, const juce::String& label)
    {
        const auto y = std::round (yFor (value)) + 0.5f;
        onyx::paintDottedLine (g, { timeLeft, y, W - timeRightMargin, y }, 0.08f);
        onyx::paintScreenText (g, label, { 6.0f, y - 9.0f, 36.0f, 18.0f }, 0.55f, 14.0f,
                               juce::Justification::centredLeft, Weight::semiBold);
    };
    if (axis.log)
    {
        line (100.0f, "100");
        line (1000.0f, "1k");
        line (10000.0f, "10k");
    }
    else
    {
        for (int i = 1; i <= 3; ++i)
        {
            const auto value = axis.lo + (float)i * axis.tick;
            line (value, screen::gridLabel (value));
        }
    }
    onyx::paintScreenText (g, axis.log ? "Hz" : "ms", { 8.0f, 6.0f, 30.0f, 14.0f }, 0.45f, 12.0f,
                           juce::Justification::centredLeft, Weight::semiBold);
}

void VorlanScreen::paintTimeGrid (juce::Graphics& g) const
{
    const auto W = (float)plotArea.getWidth(), H = plotHeight();
    const auto step = screen::timeStep (window);
    // Counted in whole steps, so that no rounding error adds or drops a line at the window's end.
    for (int i = 1; (float)i * step / 2.0f < window; ++i)
    {
        const auto x = std::round (xForSecondsAgo ((float)i * step / 2.0f)) + 0.5f;
        onyx::paintDottedLine (g, { x, timeGridTop, x, H - timeGridBottomMargin }, 0.07f);
    }
    if (!(window > labelStopShare * step))
        return;
    for (int i = 0; (float)i * step < window - labelStopShare * step; ++i)
    {
        const auto t = (float)i * step;
        const auto centre = std::min (xForSecondsAgo (t), W - newestLabelMargin);
        const Rect box (centre - timeLabelWidth / 2.0f, H - timeLabelsBottomMargin, timeLabelWidth, timeLabelHeight);
        onyx::paintScreenText (g, screen::secondsText (t, step), box, 0.5f, 13.0f, juce::Justification::centred,
                               Weight::semiBold);
    }
}

void VorlanScreen::paintReference (juce::Graphics& g) const
{
    const auto W = (float)plotArea.getWidth(), H = plotHeight();
    const auto y = yFor (anchor());
    onyx::paintDashedRule (g, { timeLeft, y, W - timeRightMargin, y }, 0.45f, 5.0f, 4.0f);

    const auto text = screen::referenceText (settings);
    const auto width = boxWidth (tovan::Theme::condensed (12.0f, Weight::bold), text);
    const auto chipY = y + chipRoomAbove > H - contentBottomMargin ? y - chipRoomAbove : y + chipGapBelow;
    const Rect chip (W - chipRightMargin - width, chipY, width, chipHeight);
    fillBox (g, chip);
    onyx::paintScreenText (g, text, chip.withTrimmedLeft (chipPadding), 0.7f, 12.0f, juce::Justification::centredLeft,
                           Weight::bold);
}

void VorlanScreen::paintHandleGroup (juce::Graphics& g) const
{
    const auto W = (float)plotArea.getWidth(), H = plotHeight();
    const auto active = hover || dragging;
    const auto centre = handleCentre();
    const auto hx = centre.x, hy = centre.y;

    // The bracket spans one LFO period from the handle; the Flanger's edge is the lower one, so its
    // bracket goes below when there is room.
    const auto below = settings.mode == screen::flanger && hy + bracketRoomBelow < H - contentBottomMargin;
    const auto yb = below ? hy + bracketOffset : hy - bracketOffset;
    const auto rate = settings.rateHz > slowestRateHz ? settings.rateHz : slowestRateHz;
    const auto x2 = hx + (W - timeLeft - timeRightMargin) * (1.0f / rate) / window;
    const auto now = W - timeRightMargin;
    const auto xe = std::min (x2, now);

    g.setColour (onyx::colours::pearl.withAlpha (active ? 0.75f : 0.5f));
    g.fillRect (Rect (hx, std::round (yb) - 0.5f, xe - hx, 1.0f));
    const juce::PathStrokeType arrowStroke (1.0f);
    g.strokePath (arrowhead ({ hx, yb }, 1.0f), arrowStroke);
    if (x2 < now)
        g.strokePath (arrowhead ({ x2, yb }, -1.0f), arrowStroke);

    const Rect rateBox ((hx + xe) / 2.0f - rateLabelWidth / 2.0f, below ? yb + 2.0f : yb - 20.0f, rateLabelWidth,
                        18.0f);
    onyx::paintScreenText (g, rateText(), rateBox, active ? 0.9f : 0.7f, 12.0f, juce::Justification::centred,
                           Weight::bold);

    onyx::paintHandle (g, centre, onyx::Handle::circle, handleSize, active, {}, 0.0f);
    onyx::paintScreenText (g, depthText(), { hx + 14.0f, hy - 9.0f, 150.0f, 18.0f }, active ? 0.95f : 0.85f, 12.5f,
                           juce::Justification::centredLeft, Weight::bold);
}

screen::Traces VorlanScreen::traces() const
{
    return screen::buildTraces (history, { settings, axis, (float)plotArea.getWidth(), plotHeight(), window });
}

void VorlanScreen::paintTraces (juce::Graphics& g) const
{
    const auto t = traces();
    const auto stereo = t.stereo();
    // Back to front: the extra voices first, dimmer and thinner, the main voice last.
    for (int voice = 3; voice >= 1; --voice)
    {
        if (stereo)
            strokeDashed (g, t.right (voice), 0.3f, 1.3f);
        strokeSolid (g, t.left (voice));
    }
    if (stereo)
        strokeDashed (g, t.right (0), 0.6f, 1.6f);

    if (!t.left (0).path.isEmpty())
        onyx::strokeTrace (g, t.left (0).path, 2.0f);
    const auto labels = screen::channelLabels (t);
    if (!labels.left.isEmpty())
        paintChannelLabel (g, "L", labels.left);
    if (!labels.right.isEmpty())
        paintChannelLabel (g, "R", labels.right);
}

void VorlanScreen::paintHoverReadout (juce::Graphics& g) const
{
    if (!mouseInside || hover || dragging)
        return;

    const auto plot = plotArea.toFloat();
    const auto W = plot.getWidth(), H = plot.getHeight();
    const auto d = mousePos.x - plot.getX();
    const auto now = W - timeRightMargin;
    if (d < timeLeft || d > now || mousePos.y < plot.getY() || mousePos.y - plot.getY() > H - contentBottomMargin)
        return;

    const auto secondsAgo = (now - d) / (now - timeLeft) * window;
    const auto age = std::min (tovan::compat::roundPixelToInt (screen::historyFps * secondsAgo), longestLookBack);
    const auto& f = history.shownAged (age);
    if (f.mode != settings.mode || f.voices < 1)
        return;

    const auto x = tovan::DeviceGrid::of (g, *this).snapX (mousePos.x) + 0.5f;
    onyx::paintDottedLine (g, { x, plot.getY() + timeGridTop, x, plot.getY() + H - timeGridBottomMargin }, 0.3f);

    auto text = screen::secondsText (secondsAgo, readoutStep) + "   L " + valueText (f.value[0][0]);
    if (f.channels >= 2)
        text << "   R " + valueText (f.value[1][0]);

    const auto width = boxWidth (tovan::Theme::font (12.0f, Weight::semiBold), text);
    auto box = Rect (mousePos.x + readoutOffset, mousePos.y - readoutAbove, width, chipHeight);
    if (box.getRight() > plot.getX() + now)
        box.setX (mousePos.x - readoutOffset - width);
    if (box.getY() < plot.getY())
        box.setY (mousePos.y + readoutBelow);
    fillBox (g, box);
    onyx::paintScreenText (g, text, box, 0.9f, 12.0f, juce::Justification::centred, Weight::semiBold);
}

} // namespace vorlan
