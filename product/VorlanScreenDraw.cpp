// How the modulation screen paints: a cached stone background for the whole screen, a cached static
// layer for the plot (grid, labels, sweep band, reference line and chip, RATE bracket and DEPTH
// handle), the live voice traces and a readout of past values under the mouse. A display frame
// normally costs a copy of the static layer where the traces were and go, and the traces; one that
// moves the depth, the rate or the reference first brings the layer up to date where the band's
// edges, the reference and the handle group moved, and repaints there too.

#include "gui/ArtworkShelf.h"
#include "gui/DevicePixels.h"
#include "gui/LargeImage.h"
#include "gui/PaintBeneath.h"
#include "gui/TovanEditor.h"
#include "gui/compat/Pixels.h"
#include "gui/onyx/Palette.h"
#include "gui/onyx/PlateCache.h"
#include "gui/onyx/ScreenDraw.h"
#include "gui/onyx/Stone.h"
#include "product/VorlanScreen.h"

#include <cmath>
#include <cstring>

namespace vorlan
{
namespace
{
using Rect = juce::Rectangle<float>;
namespace onyx = tovan::onyx;

constexpr float lowestCacheScale = 2.0f;
constexpr float highestCacheScale = 4.0f;

// Plot geometry, in plot coordinates: time runs from x = 44 (the window's length ago) to x = W - 16.
constexpr float timeLeft = 44.0f;
constexpr float timeRightMargin = 16.0f;
constexpr float timeGridTop = 10.0f;
constexpr float timeGridBottomMargin = 26.0f;
constexpr float axisLineBottomMargin = 20.0f;
/** The readout shows over the plot down to this far above its bottom, clear of the time labels. */
constexpr float contentBottomMargin = 22.0f;

const juce::Colour axisLineColour (237, 237, 241);
const juce::Colour bandColour (230, 230, 236);
constexpr float bandAlpha = 0.05f;

constexpr float chipHeight = 20.0f;
constexpr float boxCorner = 4.0f;
constexpr float boxAlpha = 0.8f;

constexpr float handleSize = 7.0f;

/** How far ink reaches beyond a trace's points (half the glow's width, anti-aliasing and device
    pixel rounding), and beyond a channel label's box. */
constexpr float traceInkMargin = 4.0f;
constexpr float labelInkMargin = 2.0f;
/** How far the band's edges, the reference and the handle group put ink beyond their geometry:
    anti-aliasing, the strokes' half widths and text that overhangs its box. */
constexpr float inkMargin = 2.0f;

constexpr float dashLength = 6.0f;
constexpr float dashGap = 4.0f;

constexpr float readoutStep = 0.1f;

juce::String floatText (float value) { return juce::String (value); }

/** A rounded dark box, the ground of the chip and the readout. */
void fillBox (juce::Graphics& g, Rect box)
{
    g.setColour (juce::Colours::black.withAlpha (boxAlpha));
    g.fillRoundedRectangle (box, boxCorner);
}

/** A placed text, in pearl at the alpha. */
void paintText (juce::Graphics& g, const screen::PlacedText& t, float alpha)
{
    onyx::paintScreenText (g, t.text, t.area, alpha, t.size, t.justification, t.weight);
}

juce::Path arrowhead (juce::Point<float> tip, float direction)
{
    juce::Path arrow;
    arrow.startNewSubPath (tip.x + direction * screen::bracketArrowLength, tip.y - screen::bracketArrowHalfHeight);
    arrow.lineTo (tip);
    arrow.lineTo (tip.x + direction * screen::bracketArrowLength, tip.y + screen::bracketArrowHalfHeight);
    return arrow;
}

void strokeDashed (juce::Graphics& g, onyx::TraceCanvas& canvas, const screen::Trace& trace, float alpha, float width)
{
    if (trace.path.isEmpty())
        return;
    if (canvas.strokeDashed (trace.path, width, dashLength, dashGap, onyx::colours::pearl.withAlpha (alpha)))
        return;
    canvas.flush (g);
    g.setColour (onyx::colours::pearl.withAlpha (alpha));
    g.fillPath (onyx::dashedOutline (trace.path, width, dashLength, dashGap));
}

constexpr float solidWidth = 1.3f;
constexpr float solidAlpha = 0.4f;

void strokeSolid (juce::Graphics& g, onyx::TraceCanvas& canvas, const screen::Trace& trace)
{
    if (trace.path.isEmpty())
        return;
    const auto colour = onyx::colours::pearl.withAlpha (solidAlpha);
    if (canvas.strokeRound (trace.path, solidWidth, colour))
        return;
    canvas.flush (g);
    g.setColour (colour);
    g.strokePath (trace.path,
                  juce::PathStrokeType (solidWidth, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

/** Copies the pixels of `area` between two images of one format and size. */
void copyPixels (const juce::Image& from, juce::Image& to, const juce::RectangleList<int>& area)
{
    for (const auto& r : area)
    {
        const juce::Image::BitmapData source (from, r.getX(), r.getY(), r.getWidth(), r.getHeight());
        juce::Image::BitmapData target (to, r.getX(), r.getY(), r.getWidth(), r.getHeight(),
                                        juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < r.getHeight(); ++y)
            std::memcpy (target.getLinePointer (y), source.getLinePointer (y),
                         (size_t)(r.getWidth() * source.pixelStride));
    }
}

constexpr float channelLabelAlpha = 0.8f;

bool sameGrid (const tovan::DeviceGrid& a, const tovan::DeviceGrid& b) noexcept
{
    return a.scale == b.scale && a.offset == b.offset;
}
} // namespace

//==================================================================================================
void VorlanScreen::paint (juce::Graphics& g)
{
    // The controls on the plates above the screen paint every pixel of their opaque parts, and a
    // control that moves repaints there alone: the stone is not drawn under them. (Only at whole
    // scales, where their edges fall on whole pixels.)
    if (const auto physical = tovan::compat::physicalScale (g);
        physical == std::floor (physical) && tovan::excludeOpaqueAbove (g, *this) && g.isClipEmpty())
        return;
    const auto s = onyx::cacheScale (g, *this, lowestCacheScale, highestCacheScale);
    const auto wantedBackground = backgroundKeyFor (s);
    if (wantedBackground != backgroundKey)
    {
        if (!adoptBackground (wantedBackground) && !takeKeptBackground (wantedBackground))
            renderBackground (s);
        backgroundKey = wantedBackground;
        staticKey.clear();
    }
    // Where the plot's edges lie on whole device pixels its layer covers every pixel of it, the
    // stretched one too (its own ring holds the stone there): no stone goes under it.
    const auto grid = tovan::DeviceGrid::of (g, *this);
    const auto onWholePixels = [&grid] (float x, float offset)
    {
        const auto device = (x + offset) * grid.scale;
        return device == std::round (device);
    };
    prepareDeviceStone (grid, s);
    const auto plot = plotArea.toFloat();
    paintBackground (g, s,
                     !(onWholePixels (plot.getX(), grid.offset.x) && onWholePixels (plot.getRight(), grid.offset.x) &&
                       onWholePixels (plot.getY(), grid.offset.y) && onWholePixels (plot.getBottom(), grid.offset.y)));
    // Repaints of the controls over the screen reach it too; the plot is left alone when they miss it.
    if (plotArea.isEmpty() || !g.clipRegionIntersects (plotArea))
        return;

    const auto wantedStatic = staticKeyFor();
    if (wantedStatic != staticKey)
    {
        if (!takeKeptLayers (wantedStatic))
            render (s);
        staticKey = wantedStatic;
    }
    const auto& shown = shownTraces();
    const auto clip = g.getClipBounds();
    if (grid.scale == s)
        deviceLayer = {}; // nothing to stretch at this scale
    paintPlotPixelForPixel (g, shown, grid, grid.scale == s ? staticLayer : deviceLayerFor (grid, s));
    noteTracesDrawn (clip, inkOf (screen::traceExtent (shown)));
    paintHoverReadout (g, shown.labels);
}

void VorlanScreen::paintPlotPixelForPixel (juce::Graphics& g, const screen::Traces& shown,
                                           const tovan::DeviceGrid& grid, const juce::Image& layer)
{
    // The static layer's pixels are the window's: the traces are drawn onto a copy of the part
    // under the clip, which then goes to the window in one copy. Nothing is composited twice.
    const auto plotCorner = plotArea.getPosition().toFloat();
    const juce::Point<int> corner { grid.deviceX (plotCorner.x), grid.deviceY (plotCorner.y) };
    const auto onLayer = [&] (juce::Rectangle<float> r)
    {
        return juce::Rectangle<float>::leftTopRightBottom (
                   (r.getX() + grid.offset.x) * grid.scale, (r.getY() + grid.offset.y) * grid.scale,
                   (r.getRight() + grid.offset.x) * grid.scale, (r.getBottom() + grid.offset.y) * grid.scale)
            .getSmallestIntegerContainer()
            .translated (-corner.x, -corner.y)
            .getIntersection (layer.getBounds());
    };
    const auto clip = g.getClipBounds();
    const auto clipped = clip.getIntersection (plotArea).toFloat();
    const auto area = onLayer (clipped);
    if (area.isEmpty())
        return;
    if (frameLayer.getBounds() != layer.getBounds())
    {
        // Only what the clip covers is ever read from it, after it is written: any image of the size
        // serves, the one a screen before this one left on the shelf too.
        frameLayer = tovan::ArtworkShelf::instance().take (frameShelfKey (layer.getBounds()), juce::Image::RGB,
                                                           { layer.getWidth(), layer.getHeight() });
        if (!frameLayer.isValid())
            frameLayer = tovan::makeLargeImage (juce::Image::RGB, layer.getWidth(), layer.getHeight());
    }
    // At a scale where the plot's edges fall inside device pixels, the layer reaches a pixel beyond
    // the plot on the side its rounding grew; the copy to the window draws that pixel too, so it is
    // brought up to date with the rest (the traces stay inside the plot).
    copyPixels (layer, frameLayer, onLayer (clip.toFloat()));
    {
        auto plotGrid = grid;
        plotGrid.offset += plotCorner;
        juce::Graphics frame (frameLayer);
        frame.reduceClipRegion (area);
        frame.addTransform (juce::AffineTransform::translation (plotGrid.offset)
                                .scaled (grid.scale)
                                .translated ((float)-corner.x, (float)-corner.y));
        canvas.beginOn (frameLayer, corner, plotGrid, clipped.getSmallestIntegerContainer() - plotArea.getPosition());
        paintTraces (frame, shown);
    }
    onyx::drawPixelExact (g, *this, frameLayer, plotCorner, grid.scale);
}

const juce::Image& VorlanScreen::deviceLayerFor (const tovan::DeviceGrid& grid, float scale)
{
    // What a frame would draw by stretching the cache onto the window: the stone under the plot's
    // outermost pixels (which the stretch fades), then the cache. Drawn here through a context that
    // maps the screen's coordinates as the window's does, less the whole device pixel of the plot's
    // corner, so every pixel comes out as the window would have it.
    const auto plot = plotArea.toFloat();
    const juce::Point<int> corner { grid.deviceX (plot.getX()), grid.deviceY (plot.getY()) };
    const auto width = std::max (grid.deviceX (plot.getRight()) - corner.x, 1);
    const auto height = std::max (grid.deviceY (plot.getBottom()) - corner.y, 1);
    if (deviceLayer.getWidth() != width || deviceLayer.getHeight() != height || !sameGrid (deviceLayerGrid, grid))
    {
        deviceLayerGrid = grid;
        // A screen before this one may have left the very layer, up to date with the same static layer.
        deviceLayer = tovan::ArtworkShelf::instance().take (deviceLayerShelfKey(), juce::Image::RGB, { width, height });
        if (deviceLayer.isValid())
        {
            staticChanges.clear();
            return deviceLayer;
        }
        deviceLayer = tovan::makeLargeImage (juce::Image::RGB, width, height);
        staticChanges = staticLayer.getBounds();
    }
    if (staticChanges.isEmpty())
        return deviceLayer;

    // A stretched pixel reads the cache's pixels around its own: each change reaches a pixel
    // further. The stretch generally comes out a level apart where a run of pixels starts elsewhere
    // in a row, so whole rows are drawn, as a stretch of the whole layer draws them. Where the
    // window's pixels are exactly half the cache's, on whole pixels (100 %), every pixel of the
    // stretch reads the same place whatever run it falls in (see compat::halveImage), and only the
    // columns that changed are drawn. JUCE cuts the image's outline at the right end of the clip's
    // bounds a 256th short, which blends the last column there instead of copying it: a pixel of
    // the layer's last column joins the clip, so that its bounds end where the whole layer's do.
    constexpr int reach = 2;
    const auto whole = [] (float x) { return x == std::floor (x); };
    const auto columnsApart =
        grid.scale * 2.0f == scale && grid.scale == 1.0f && whole (grid.offset.x) && whole (grid.offset.y);
    juce::RectangleList<int> stale;
    for (const auto& r : staticChanges)
    {
        const auto area = ((r.toFloat() / scale + plot.getPosition() + grid.offset) * grid.scale)
                              .getSmallestIntegerContainer()
                              .translated (-corner.x, -corner.y);
        stale.add (deviceLayer.getBounds().getIntersection (
            columnsApart ? area.expanded (reach)
                         : area.expanded (0, reach).withX (0).withWidth (deviceLayer.getWidth())));
    }
    if (columnsApart && !stale.isEmpty())
        stale.add ({ deviceLayer.getWidth() - 1, stale.getBounds().getY(), 1, 1 });
    staticChanges.clear();
    juce::Graphics g (deviceLayer);
    g.reduceClipRegion (stale);
    g.addTransform (juce::AffineTransform::translation (grid.offset)
                        .scaled (grid.scale)
                        .translated ((float)-corner.x, (float)-corner.y));
    paintBackground (g, scale, true);
    onyx::drawPixelExact (g, *this, staticLayer, plot.getPosition(), scale);
    return deviceLayer;
}

void VorlanScreen::noteTracesDrawn (juce::Rectangle<int> clip, juce::Rectangle<int> drawn)
{
    // A paint that covered every earlier trace leaves only its own; one that did not leaves older
    // traces outside its clip, which a later repaint must still reach.
    tracesDrawn = clip.contains (tracesDrawn) ? drawn : tracesDrawn.getUnion (drawn);
}

juce::Rectangle<int> VorlanScreen::inkOf (const screen::TraceExtent& extent) const
{
    juce::Rectangle<float> ink;
    const auto add = [&ink] (juce::Rectangle<float> area, float margin)
    {
        const auto grown = area.expanded (margin);
        ink = ink.isEmpty() ? grown : ink.getUnion (grown);
    };
    if (extent.points.has_value())
        add (*extent.points, traceInkMargin);
    if (!extent.labels.left.isEmpty())
        add (extent.labels.left, labelInkMargin);
    if (!extent.labels.right.isEmpty())
        add (extent.labels.right, labelInkMargin);
    return ink.translated ((float)plotArea.getX(), (float)plotArea.getY())
        .getSmallestIntegerContainer()
        .getIntersection (plotArea);
}

void VorlanScreen::paintBackground (juce::Graphics& g, float scale, bool ring) const
{
    // The static layer is opaque and starts with the plot's own part of the stone, so the stone
    // under it need not be copied as well: a frame then costs one copy of the plot, not two. A
    // pixel's ring is kept inside the plot so that no seam can open where its edges fall between
    // device pixels.
    //
    // The stone is drawn in the four bands around the plot rather than through a clip with the plot
    // cut out: such a clip splits a repaint into many rectangles, against which JUCE then cuts the
    // whole image, and a repaint of a control beside the plot would pay for it in every frame.
    const auto resampled = tovan::compat::physicalScale (g) != scale;
    const auto paintIn = [&] (juce::Rectangle<int> band)
    {
        if (band.isEmpty() || !g.clipRegionIntersects (band))
            return;
        // A band whose part under the clip lies wholly on the plot would draw only its ring there,
        // which the plot's layer then covers (a frame's repaint never leaves the plot). The bands
        // keep their extent: a stretched stone drawn under a narrower clip could come out a level
        // apart where its rows end.
        if (!ring && plotArea.contains (band.getIntersection (g.getClipBounds())))
            return;
        const juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (band);
        if (resampled && deviceStone.isValid() && sameGrid (deviceStoneGrid, tovan::DeviceGrid::of (g, *this)))
        {
            tovan::drawImageOnGrid (g, deviceStoneGrid, deviceStone, {}, deviceStoneGrid.scale);
            return;
        }
        // A context of another scale than the cache resamples the image, which fades its outermost
        // pixels; the screen is opaque, so bare stone goes under them.
        if (resampled)
            g.fillAll (onyx::colours::stone);
        onyx::drawPixelExact (g, *this, background, {}, scale);
    };
    const auto bounds = getLocalBounds();
    const auto inner = plotArea.reduced (1);
    if (inner.isEmpty())
    {
        paintIn (bounds);
        return;
    }
    paintIn (bounds.withBottom (inner.getY()));
    paintIn (bounds.withTop (inner.getBottom()));
    paintIn (bounds.withTop (inner.getY()).withBottom (inner.getBottom()).withRight (inner.getX()));
    paintIn (bounds.withTop (inner.getY()).withBottom (inner.getBottom()).withLeft (inner.getRight()));
}

namespace
{
juce::String stoneKey (juce::Point<int> size, float scale)
{
    return juce::String (size.x) + "x" + juce::String (size.y) + "@" + juce::String (scale, 2);
}

/** The name of a stone background on the artwork shelf, from its key. */
juce::String onShelf (const juce::String& stone) { return "stone:" + stone; }
} // namespace

juce::String VorlanScreen::backgroundKeyFor (float scale) const
{
    return stoneKey ({ getWidth(), getHeight() }, scale);
}

juce::String VorlanScreen::staticKeyFor() const
{
    const auto& s = settings;
    auto key = backgroundKey + "/" + plotArea.toString() + "/" + juce::String (indexOf (s.mode)) + "/" +
               juce::String (s.voices) + "/" + juce::String (s.note) + (s.sync ? "s" : "") + "/" +
               floatText (s.rateHz) + "/" + floatText (s.depth) + "/" + floatText (s.delayMs) + "/" +
               floatText (s.centreHz) + "/" + floatText (axis.lo) + ":" + floatText (axis.hi) + (axis.log ? "L" : "") +
               "/" + floatText (window);
    if (hover || dragging)
        key << "/hot";
    return key;
}

namespace
{
juce::Image emptyBackground (juce::Rectangle<int> bounds, float scale)
{
    const auto width = std::max (tovan::compat::roundPixelToInt (bounds.getWidth() * (double)scale), 1);
    const auto height = std::max (tovan::compat::roundPixelToInt (bounds.getHeight() * (double)scale), 1);
    return tovan::makeLargeImage (juce::Image::RGB, width, height);
}

/** Paints the screen's stone into an image from emptyBackground; touches nothing shared, so any
    thread may do it. */
juce::Image paintStoneInto (juce::Image image, juce::Rectangle<int> bounds, float scale)
{
    onyx::paintStoneInto (image, scale, bounds.toFloat());
    return image;
}
} // namespace

tovan::AheadImage VorlanScreen::backgroundAhead (juce::Point<int> size, float physicalScale)
{
    const auto s = juce::jlimit (lowestCacheScale, highestCacheScale, physicalScale);
    const juce::Rectangle<int> bounds (size.x, size.y);
    return { onShelf (stoneKey (size, s)), [bounds, s] { return emptyBackground (bounds, s); },
             [bounds, s] (juce::Image image, const std::atomic<bool>&) { return paintStoneInto (image, bounds, s); } };
}

void VorlanScreen::renderBackground (float scale)
{
    background = paintStoneInto (emptyBackground (getLocalBounds(), scale), getLocalBounds(), scale);
    ++backgroundRenderCount;
}

void VorlanScreen::resized() { prepareBackground(); }

void VorlanScreen::parentHierarchyChanged() { prepareBackground(); }

void VorlanScreen::prepareBackground()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (getLocalBounds().isEmpty())
        return;
    const auto s = onyx::expectedCacheScale (*this, lowestCacheScale, highestCacheScale);
    const auto wanted = backgroundKeyFor (s);
    if (wanted == backgroundKey || (pendingBackground != nullptr && wanted == pendingBackgroundKey))
        return;
    pendingBackground.reset();
    if (tovan::ArtworkAhead::isUnderWay (onShelf (wanted)))
        return; // drawn ahead: the paint takes it, waiting if need be
    if (takeKeptBackground (wanted))
    {
        backgroundKey = wanted;
        staticKey.clear();
        return;
    }
    pendingBackgroundKey = wanted;
    // The image is made here, on the thread that will free it (see PlateCache).
    pendingBackground = std::make_unique<onyx::ImageRender> (
        [bounds = getLocalBounds(), s, image = emptyBackground (getLocalBounds(), s)] (const std::atomic<bool>&)
        { return paintStoneInto (image, bounds, s); },
        tovan::TovanEditor::artworkThreadsFor (*this));
}

bool VorlanScreen::takeKeptBackground (const juce::String& wanted)
{
    auto kept = tovan::ArtworkAhead::take (onShelf (wanted));
    if (!kept.isValid())
        return false;
    background = std::move (kept);
    return true;
}

void VorlanScreen::keepBackground() const
{
    if (background.isValid())
        tovan::ArtworkShelf::instance().put (onShelf (backgroundKey), background);
}

void VorlanScreen::keepLayers() const
{
    // The next screen, most often this one opened again, shows the same plot: it takes these
    // instead of drawing them (see takeKeptLayers, deviceLayerFor, prepareDeviceStone).
    auto& shelf = tovan::ArtworkShelf::instance();
    if (gridLayer.isValid() && gridKey.isNotEmpty())
        shelf.put ("screen grid:" + gridKey, gridLayer);
    if (staticLayer.isValid() && staticKey.isNotEmpty() && layerGroup.has_value())
        shelf.put ("screen layer:" + staticKey, staticLayer);
    if (deviceLayer.isValid() && staticKey.isNotEmpty() && staticChanges.isEmpty())
        shelf.put (deviceLayerShelfKey(), deviceLayer);
    if (deviceStone.isValid())
        shelf.put (deviceStoneShelfKey (deviceStoneGrid), deviceStone);
    if (frameLayer.isValid())
        shelf.put (frameShelfKey (frameLayer.getBounds()), frameLayer);
}

namespace
{
juce::String gridText (const tovan::DeviceGrid& grid)
{
    constexpr int places = 5;
    return juce::String (grid.scale, places) + ":at " + juce::String (grid.offset.x, places) + "," +
           juce::String (grid.offset.y, places);
}
} // namespace

juce::String VorlanScreen::deviceLayerShelfKey() const
{
    return "screen device layer:" + staticKey + "@" + gridText (deviceLayerGrid);
}

juce::String VorlanScreen::deviceStoneShelfKey (const tovan::DeviceGrid& grid) const
{
    return "screen device stone:" + backgroundKey + "@" + gridText (grid) + ":size " + juce::String (getWidth()) + "x" +
           juce::String (getHeight());
}

juce::String VorlanScreen::frameShelfKey (juce::Rectangle<int> size)
{
    return "screen frame:" + juce::String (size.getWidth()) + "x" + juce::String (size.getHeight());
}

bool VorlanScreen::takeKeptLayers (const juce::String& wantedStatic)
{
    auto& shelf = tovan::ArtworkShelf::instance();
    const auto wantedGrid = gridKeyFor();
    if (wantedGrid != gridKey)
    {
        auto kept = shelf.take ("screen grid:" + wantedGrid);
        if (!kept.isValid())
            return false;
        gridLayer = std::move (kept);
        gridKey = wantedGrid;
        layerGroup.reset();
        bandLayer = {};
    }
    auto kept =
        shelf.take ("screen layer:" + wantedStatic, juce::Image::RGB, { gridLayer.getWidth(), gridLayer.getHeight() });
    if (!kept.isValid())
        return false; // render starts from the grid taken
    staticLayer = std::move (kept);
    layerGroup = movingGroup();
    if (deviceLayer.isValid())
        staticChanges = staticLayer.getBounds();
    return true;
}

void VorlanScreen::prepareDeviceStone (const tovan::DeviceGrid& grid, float scale)
{
    // At 100 % the stone is kept at twice the window's scale, and a paint of the whole screen
    // would stretch it onto the window: where that comes out the same from any clip, it is
    // stretched once into an image of the window's pixels, onto the bare stone that paintBackground
    // lays under it, and then copied.
    if (!tovan::stretchesExactlyOnDevice (grid, scale) || getLocalBounds().isEmpty())
    {
        deviceStone = {};
        return;
    }
    if (deviceStone.isValid() && sameGrid (deviceStoneGrid, grid) && deviceStoneKey == backgroundKey)
        return;
    const juce::Point<int> corner { grid.deviceX (0.0f), grid.deviceY (0.0f) };
    const auto width = std::max (grid.deviceX ((float)getWidth()) - corner.x, 1);
    const auto height = std::max (grid.deviceY ((float)getHeight()) - corner.y, 1);
    deviceStoneGrid = grid;
    deviceStoneKey = backgroundKey;
    deviceStone =
        tovan::ArtworkShelf::instance().take (deviceStoneShelfKey (grid), juce::Image::RGB, { width, height });
    if (deviceStone.isValid())
        return;
    deviceStone = tovan::stretchOnDevice (background, grid, {}, scale, { width, height }, onyx::colours::stone);
}

bool VorlanScreen::adoptBackground (const juce::String& wanted)
{
    if (pendingBackground == nullptr)
        return false;
    const auto job = std::move (pendingBackground);
    if (pendingBackgroundKey != wanted)
        return false;
    background = job->take();
    ++backgroundRenderCount;
    return true;
}

void VorlanScreen::render (float scale)
{
    // The grid follows only the axis, the window and the plot: settings that move every frame
    // (automated depth or rate) start from a copy of it instead of drawing it again, and only where
    // the moving group was or goes.
    const auto wantedGrid = gridKeyFor();
    if (wantedGrid != gridKey)
    {
        renderGrid (scale);
        gridKey = wantedGrid;
        layerGroup.reset();
        bandLayer = {};
    }
    if (!staticLayer.isValid() || staticLayer.getBounds() != gridLayer.getBounds())
    {
        staticLayer = tovan::makeLargeImage (juce::Image::RGB, gridLayer.getWidth(), gridLayer.getHeight());
        layerGroup.reset();
    }
    const auto group = movingGroup();
    const auto layerWasWhole = !layerGroup.has_value();
    juce::RectangleList<int> area;
    if (layerGroup.has_value())
    {
        for (const auto& r : movedBetween (*layerGroup, group))
            area.add ((r * scale).getSmallestIntegerContainer().getIntersection (staticLayer.getBounds()));
    }
    else
    {
        area.add (staticLayer.getBounds());
    }
    layerGroup = group;
    ++staticRenderCount;
    if (area.isEmpty())
        return;
    if (deviceLayer.isValid())
        staticChanges.add (area);

    layGridAndBand (area, group, scale, layerWasWhole);
    // The reference and the handle group are drawn only where the area reaches them: a band edge
    // that moved far from them leaves them as they are. A part that lies wholly inside the area (a
    // part that moved always does) is drawn under its own rectangle: the renderer cuts every glyph
    // and shape against each rectangle of the clip, and the area is often cut into many.
    juce::Graphics g (staticLayer);
    const auto drawPart = [&] (Rect ink, auto&& paintPart)
    {
        const auto inkPixels = (ink * scale).getSmallestIntegerContainer();
        if (!area.intersects (inkPixels))
            return;
        const auto clip = area.containsRectangle (inkPixels) ? juce::RectangleList<int> (inkPixels) : area;
        const juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (clip);
        g.addTransform (juce::AffineTransform::scale (scale));
        paintPart (clip);
    };
    drawPart (group.referenceInk, [&] (const auto&) { paintReference (g, group); });
    drawPart (group.handleInk, [&] (const auto& clip) { paintHandleGroup (g, group, clip, scale); });
}

Rect VorlanScreen::bandArea (const MovingGroup& m) const noexcept
{
    return Rect::leftTopRightBottom (timeLeft, m.bandTop, (float)plotArea.getWidth() - timeRightMargin, m.bandBottom);
}

void VorlanScreen::layGridAndBand (const juce::RectangleList<int>& area, const MovingGroup& m, float scale, bool whole)
{
    // The band is a translucent fill over the grid. Rows that it covers wholly are the same in every
    // position of the band, so they come from a copy of the grid with the band laid over its whole
    // height; only its two anti-aliased edge rows are blended here. The band is filled at the
    // layer's own pixels, as the renderer fills it under a scale, so that every row is the same as
    // a fill of the whole band would leave it.
    const auto band = bandArea (m).transformedBy (juce::AffineTransform::scale (scale));
    const juce::RenderingHelpers::FloatRectangleRasterisingInfo raster (band);
    const auto wholeRows = juce::Range<int> (raster.top, std::max (raster.top, raster.bottom));
    const auto bandRows = juce::Range<int> (raster.totalTop, std::max (raster.totalTop, raster.totalBottom));

    juce::RectangleList<int> fromGrid, fromBand, edges;
    for (const auto& r : area)
    {
        const auto rows = juce::Range<int> (r.getY(), r.getBottom());
        const auto under = whole ? juce::Range<int>() : rows.getIntersectionWith (wholeRows);
        if (under.isEmpty())
        {
            fromGrid.add (r);
        }
        else
        {
            fromBand.add (r.withTop (under.getStart()).withBottom (under.getEnd()));
            fromGrid.add (r.withBottom (under.getStart()));
            fromGrid.add (r.withTop (under.getEnd()));
        }
        const auto blended = rows.getIntersectionWith (bandRows);
        if (!blended.isEmpty())
            edges.add (r.withTop (blended.getStart()).withBottom (blended.getEnd()));
    }
    edges.subtract (fromBand);

    if (!fromBand.isEmpty())
        copyPixels (bandLayerFor (scale), staticLayer, fromBand);
    copyPixels (gridLayer, staticLayer, fromGrid);
    if (edges.isEmpty())
        return;
    juce::Graphics g (staticLayer);
    g.reduceClipRegion (edges);
    g.setColour (bandColour.withAlpha (bandAlpha));
    g.fillRect (band);
}

const juce::Image& VorlanScreen::bandLayerFor (float scale)
{
    if (bandLayer.isValid())
        return bandLayer;
    bandLayer = tovan::makeLargeImage (juce::Image::RGB, gridLayer.getWidth(), gridLayer.getHeight());
    copyPixels (gridLayer, bandLayer, juce::RectangleList<int> (gridLayer.getBounds()));
    // The band's columns over rows beyond the layer's top and bottom: every row is wholly covered.
    const auto H = plotHeight();
    juce::Graphics g (bandLayer);
    g.setColour (bandColour.withAlpha (bandAlpha));
    g.fillRect (Rect::leftTopRightBottom (timeLeft, -1.0f, (float)plotArea.getWidth() - timeRightMargin, H + 1.0f)
                    .transformedBy (juce::AffineTransform::scale (scale)));
    return bandLayer;
}

VorlanScreen::MovingGroup VorlanScreen::movingGroup() const noexcept
{
    MovingGroup m;
    const auto W = (float)plotArea.getWidth();
    const auto b = band (settings);
    m.bandTop = yFor (b.hi);
    m.bandBottom = m.bandTop + std::max (yFor (b.lo) - m.bandTop, 1.0f);

    // The reference: a dashed rule across the plot and a chip below it, or above near the bottom;
    // the chip's width follows its text, so the plot's whole width is counted.
    const auto ref = referenceNow();
    m.referenceY = ref.y;
    m.mode = settings.mode;
    m.delayMs = settings.delayMs;
    m.centreHz = settings.centreHz;
    m.referenceInk =
        Rect::leftTopRightBottom (0.0f, std::min (ref.y, ref.chipTop), W, std::max (ref.y, ref.chipTop + chipHeight))
            .expanded (inkMargin);

    // The handle group: the bracket across one LFO period from the handle, its text and the depth's.
    const auto group = handleGroupNow();
    m.active = hover || dragging;
    m.handle = group.handle;
    m.below = group.below;
    m.bracketY = group.bracketY;
    m.bracketEnd = group.bracketEnd;
    m.sync = settings.sync;
    m.note = settings.note;
    m.rateHz = settings.rateHz;
    m.depth = settings.depth;
    const auto hx = m.handle.x, hy = m.handle.y;
    const auto radius = onyx::handleGeometry (onyx::Handle::circle, handleSize, m.active).base;
    m.handleInk = screen::bracketBox (group)
                      .getUnion (group.rateArea)
                      .getUnion (Rect (hx - radius, hy - radius, 2.0f * radius, 2.0f * radius))
                      .getUnion (group.depthArea)
                      .expanded (inkMargin);
    return m;
}

VorlanScreen::MovedAreas VorlanScreen::movedBetween (const MovingGroup& from, const MovingGroup& to) const noexcept
{
    MovedAreas moved;
    // Rows wholly inside both bands or outside both keep their pixels: only the strips an edge
    // crossed change, with a pixel either side for the anti-aliased edge.
    const auto left = timeLeft - inkMargin, right = (float)plotArea.getWidth() - timeRightMargin + inkMargin;
    const auto edge = [&] (float a, float b)
    {
        if (a != b)
            moved.add (
                Rect::leftTopRightBottom (left, std::min (a, b) - inkMargin, right, std::max (a, b) + inkMargin));
    };
    edge (from.bandTop, to.bandTop);
    edge (from.bandBottom, to.bandBottom);
    // The band lies under the reference and the handle group, so a band edge that moved repaints
    // them too where it crosses them; they are drawn again in whole wherever they changed.
    if (from.referenceY != to.referenceY || from.mode != to.mode || from.delayMs != to.delayMs ||
        from.centreHz != to.centreHz || from.referenceInk != to.referenceInk)
    {
        moved.add (from.referenceInk);
        moved.add (to.referenceInk);
    }
    if (from.handle != to.handle || from.bracketY != to.bracketY || from.bracketEnd != to.bracketEnd ||
        from.active != to.active || from.below != to.below || from.sync != to.sync || from.note != to.note ||
        from.rateHz != to.rateHz || from.depth != to.depth || from.handleInk != to.handleInk)
    {
        moved.add (from.handleInk);
        moved.add (to.handleInk);
    }
    return moved;
}

juce::String VorlanScreen::gridKeyFor() const
{
    return backgroundKey + "/" + plotArea.toString() + "/" + floatText (axis.lo) + ":" + floatText (axis.hi) + ":" +
           floatText (axis.tick) + (axis.log ? "L" : "") + "/" + floatText (window);
}

void VorlanScreen::renderGrid (float scale)
{
    const auto width = std::max (tovan::compat::roundPixelToInt (plotArea.getWidth() * (double)scale), 1);
    const auto height = std::max (tovan::compat::roundPixelToInt (plotArea.getHeight() * (double)scale), 1);
    gridLayer = tovan::makeLargeImage (juce::Image::RGB, width, height);
    juce::Graphics g (gridLayer);
    // The plot's own part of the stone, then the grid in plot coordinates.
    g.drawImageAt (background, -tovan::compat::roundPixelToInt (plotArea.getX() * (double)scale),
                   -tovan::compat::roundPixelToInt (plotArea.getY() * (double)scale));
    g.addTransform (juce::AffineTransform::scale (scale));

    const auto H = plotHeight();
    paintValueGrid (g);
    paintTimeGrid (g);
    g.setColour (axisLineColour.withAlpha (0.06f));
    g.fillRect (timeLeft - 1.0f, 0.0f, 1.0f, H - axisLineBottomMargin);
    ++gridRenderCount;
}

float VorlanScreen::xForSecondsAgo (float seconds) const noexcept
{
    return screen::xForSecondsAgo ((float)plotArea.getWidth(), window, seconds);
}

void VorlanScreen::paintValueGrid (juce::Graphics& g) const
{
    const auto W = (float)plotArea.getWidth();
    for (const auto& line : screen::valueLines (axis, plotHeight()))
    {
        onyx::paintDottedLine (g, { timeLeft, line.y, W - timeRightMargin, line.y }, 0.08f);
        paintText (g, screen::valueLabel (axis, line), 0.55f);
    }
    paintText (g, screen::unitCaption (axis), 0.45f);
}

void VorlanScreen::paintTimeGrid (juce::Graphics& g) const
{
    const auto H = plotHeight();
    const auto step = screen::timeStep (window);
    // Counted in whole steps, so that no rounding error adds or drops a line at the window's end.
    for (int i = 1; (float)i * step / 2.0f < window; ++i)
    {
        const auto x = std::round (xForSecondsAgo ((float)i * step / 2.0f)) + 0.5f;
        onyx::paintDottedLine (g, { x, timeGridTop, x, H - timeGridBottomMargin }, 0.07f);
    }
    const auto marks = screen::timeMarks ((float)plotArea.getWidth(), H, window);
    for (int i = 0; i < marks.count; ++i)
        paintText (g, screen::timeLabel (marks, i), 0.5f);
}

void VorlanScreen::paintReference (juce::Graphics& g, const MovingGroup& m) const
{
    const auto W = (float)plotArea.getWidth();
    const auto y = m.referenceY;
    onyx::paintDashedRule (g, { timeLeft, y, W - timeRightMargin, y }, 0.45f, 5.0f, 4.0f);

    const auto chip = screen::referenceChip (settings, referenceNow());
    fillBox (g, chip.plate);
    paintText (g, chip, 0.7f);
}

void VorlanScreen::paintHandleGroup (juce::Graphics& g, const MovingGroup& m, const juce::RectangleList<int>& clip,
                                     float scale)
{
    const auto W = (float)plotArea.getWidth();
    const auto hx = m.handle.x, yb = m.bracketY, x2 = m.bracketEnd;
    const auto now = W - timeRightMargin;
    const auto xe = std::min (x2, now);

    g.setColour (onyx::colours::pearl.withAlpha (m.active ? 0.75f : 0.5f));
    g.fillRect (Rect (hx, std::round (yb) - 0.5f, xe - hx, 1.0f));
    const juce::PathStrokeType arrowStroke (1.0f);
    g.strokePath (arrowhead ({ hx, yb }, 1.0f), arrowStroke);
    if (x2 < now)
        g.strokePath (arrowhead ({ x2, yb }, -1.0f), arrowStroke);

    // The texts follow the handle from frame to frame: they are kept as images of their glyphs and
    // laid onto the layer's pixels, the same pixels as drawn glyph by glyph.
    const auto group = handleGroupNow();
    const auto lay = [&] (const screen::PlacedText& t, float alpha)
    { handleTexts.paintOnto (staticLayer, clip, scale, t.text, t.area, alpha, t.size, t.justification, t.weight); };
    lay (screen::rateLabel (settings, group), m.active ? 0.9f : 0.7f);
    onyx::paintHandle (g, m.handle, onyx::Handle::circle, handleSize, m.active, {}, 0.0f);
    lay (screen::depthLabel (settings, group), m.active ? 0.95f : 0.85f);
}

screen::TraceView VorlanScreen::traceView() const noexcept
{
    const auto W = (float)plotArea.getWidth(), H = plotHeight();
    return { settings,
             axis,
             W,
             H,
             window,
             screen::labelRoom (screen::valueLines (axis, H), screen::timeMarks (W, H, window), referenceNow(),
                                handleGroupNow(), leftLabelGlyphs, rightLabelGlyphs) };
}

screen::Reference VorlanScreen::referenceNow() const noexcept
{
    return screen::reference (settings, axis, (float)plotArea.getWidth(), plotHeight());
}

screen::HandleGroup VorlanScreen::handleGroupNow() const noexcept
{
    return screen::handleGroup (settings, handleCentre(), (float)plotArea.getWidth(), plotHeight(), window);
}

std::vector<screen::PlacedText> VorlanScreen::textsShown() const
{
    const auto labels = screen::channelLabels (traces());
    auto shown = textsBesideReadout (labels);
    if (auto readout = readoutShown (shown))
    {
        const auto corner = plotArea.getPosition().toFloat();
        readout->area -= corner;
        readout->plate -= corner;
        shown.push_back (*readout);
    }
    return shown;
}

std::vector<screen::PlacedText> VorlanScreen::textsBesideReadout (const screen::ChannelLabels& labels) const
{
    std::vector<screen::PlacedText> shown;
    const auto W = (float)plotArea.getWidth(), H = plotHeight();
    for (const auto& line : screen::valueLines (axis, H))
        shown.push_back (screen::valueLabel (axis, line));
    shown.push_back (screen::unitCaption (axis));
    const auto marks = screen::timeMarks (W, H, window);
    for (int i = 0; i < marks.count; ++i)
        shown.push_back (screen::timeLabel (marks, i));
    shown.push_back (screen::referenceChip (settings, referenceNow()));
    const auto group = handleGroupNow();
    shown.push_back (screen::rateLabel (settings, group));
    shown.push_back (screen::depthLabel (settings, group));
    if (!labels.left.isEmpty())
        shown.push_back (screen::channelLabel ("L", labels.left));
    if (!labels.right.isEmpty())
        shown.push_back (screen::channelLabel ("R", labels.right));
    return shown;
}

std::array<juce::Rectangle<float>, 4> VorlanScreen::marksShown() const
{
    const auto group = handleGroupNow();
    const auto bracket = screen::bracketMarks (group);
    const auto radius = onyx::handleGeometry (onyx::Handle::circle, handleSize, hover || dragging).base;
    return { bracket.rule, bracket.startArrow, bracket.endArrow,
             Rect (2.0f * radius, 2.0f * radius).withCentre (group.handle) };
}

screen::Traces VorlanScreen::traces() const { return screen::buildTraces (history, traceView()); }

const screen::Traces& VorlanScreen::shownTraces()
{
    const TracesSource now { history.framesWritten(), history.position(), settings, axis, plotArea, window };
    const auto same = [&now] (const TracesSource& built)
    {
        return built.written == now.written && built.position == now.position &&
               !screen::differ (built.settings, now.settings) && built.axis == now.axis && built.plot == now.plot &&
               built.window == now.window;
    };
    if (!builtFrom.has_value() || !same (*builtFrom))
    {
        screen::buildTraces (history, traceView(), builtTraces);
        builtFrom = now;
    }
    return builtTraces;
}

void VorlanScreen::paintTraces (juce::Graphics& g, const screen::Traces& t)
{
    // The traces are functions of x and go through the canvas; what JUCE draws instead or after
    // them waits until the canvas has put down what lies under it.
    const auto dashed = [&] (const screen::Trace& trace, float alpha, float width)
    { strokeDashed (g, canvas, trace, alpha, width); };
    const auto stereo = t.stereo();
    // Back to front: the extra voices first, dimmer and thinner, the main voice last.
    for (int voice = 3; voice >= 1; --voice)
    {
        if (stereo)
            dashed (t.right (voice), 0.3f, 1.3f);
        strokeSolid (g, canvas, t.left (voice));
    }
    if (stereo)
        dashed (t.right (0), 0.6f, 1.6f);

    const auto& main = t.left (0).path;
    if (!main.isEmpty() && !onyx::strokeTrace (canvas, main, 2.0f))
    {
        canvas.flush (g);
        onyx::strokeTrace (g, main, 2.0f);
    }
    canvas.flush (g);
    const auto labels = screen::channelLabels (t);
    if (!labels.left.isEmpty())
        paintText (g, screen::channelLabel ("L", labels.left), channelLabelAlpha);
    if (!labels.right.isEmpty())
        paintText (g, screen::channelLabel ("R", labels.right), channelLabelAlpha);
}

std::optional<screen::PlacedText> VorlanScreen::readoutShown (const std::vector<screen::PlacedText>& others) const
{
    if (!mouseInside || hover || dragging)
        return std::nullopt;

    const auto plot = plotArea.toFloat();
    const auto W = plot.getWidth(), H = plot.getHeight();
    const auto d = mousePos.x - plot.getX();
    const auto now = W - timeRightMargin;
    if (d < timeLeft || d > now || mousePos.y < plot.getY() || mousePos.y - plot.getY() > H - contentBottomMargin)
        return std::nullopt;

    const auto secondsAgo = (now - d) / (now - timeLeft) * window;
    const auto age = std::min (tovan::compat::roundPixelToInt (screen::historyFps * secondsAgo), longestLookBack);
    const auto& f = history.shownAged (age);
    if (f.mode != indexOf (settings.mode) || f.voices < 1)
        return std::nullopt;

    auto text = screen::secondsText (secondsAgo, readoutStep) + "   L " + valueText (f.value[0][0]);
    if (f.channels >= 2)
        text << "   R " + valueText (f.value[1][0]);
    return screen::readout (text, mousePos, plot, others);
}

void VorlanScreen::paintHoverReadout (juce::Graphics& g, const screen::ChannelLabels& labels) const
{
    if (!mouseInside || hover || dragging)
        return;
    const auto shown = readoutShown (textsBesideReadout (labels));
    if (!shown.has_value())
        return;

    const auto plot = plotArea.toFloat();
    const auto x = tovan::DeviceGrid::of (g, *this).snapX (mousePos.x) + 0.5f;
    onyx::paintDottedLine (g, { x, plot.getY() + timeGridTop, x, plot.getBottom() - timeGridBottomMargin }, 0.3f);
    fillBox (g, shown->plate);
    paintText (g, *shown, 0.9f);
}

} // namespace vorlan
