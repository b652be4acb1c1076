/*
 * Keeps a ring of the latest level frames and paints it as scrolling curves, with a threshold line
 * that can be dragged. Each display frame runs step, which drains the FIFO into the ring, eases
 * the line's highlight, refreshes the hover text and asks for a repaint. The paint methods read
 * the ring through frameAt and place it with xOf, yForDb and gainY, all of which depend on the
 * plot that resized sets. A drag writes to the parameter, and the line itself moves when the
 * attachment calls back with the new value.
 */
#include "gui/meters/ScrollingGraph.h"

#include "gui/Draw.h"
#include "gui/Fonts.h"
#include "gui/Help.h"
#include "gui/Panel.h"
#include "gui/Text.h"
#include "gui/Theme.h"
#include "gui/meters/MeterDrawing.h"
#include "plugin/Format.h"

#include <cmath>

namespace tovan
{
namespace
{
/** The plot leaves 2 px at the sides, 4 px above and below, and a column on the right for the
    level labels. */
constexpr float sideInset = 2.0f;
constexpr float topInset = 4.0f;
constexpr float labelColumn = 30.0f;

constexpr float gridStepDb = 6.0f;
constexpr int labelEveryDb = 12;
/** Enough grid lines for any scale a meter shows; a wider scale is cut off at the bottom. */
constexpr int maximumGridLines = 100;

/** The threshold line: grabbed within this many px, fine steps with Shift, a band while it is
    highlighted, dashes, and its value tag. */
constexpr float grabDistance = 7.0f;
constexpr float fineFactor = 0.15f;
constexpr float lineBandHeight = 12.0f;
constexpr float lineDashes[] = { 6.0f, 4.0f };
constexpr float tagInset = 6.0f;
constexpr float tagGap = 3.0f;
constexpr float tagExtraHeight = 6.0f;

/** The readout is rebuilt at most this often while the pointer rests; "now" within this age. */
constexpr double readoutInterval = 0.125;
constexpr double nowAge = 0.05;
/** Levels at or below this read "-inf". */
constexpr float readoutFloorDb = -119.0f;
constexpr int helpNameLength = 24;

/** Levels lanes dim to this while a detector line is drawn over them. */
constexpr float dimmedLanes = 0.6f;

constexpr float silenceDb = -120.0f;
// What the ring holds before any frame has arrived: silent levels and no gain change.
const HistoryFifo::Frame floorFrame { silenceDb, silenceDb, 0.0f, silenceDb };

// The negated comparison also sends NaN and negative durations to the minimum. The upper limit is
// applied while the count is still a double, because casting a huge value to int would be
// undefined. 5 s gives 600 frames.
int frameCountFor (double seconds)
{
    const auto frames = seconds * ScrollingGraph::framesPerSecond;
    if (!(frames >= ScrollingGraph::minimumFrames))
        return ScrollingGraph::minimumFrames;
    return (int)std::min (frames, (double)ScrollingGraph::maximumFrames);
}

/** A frame as the graph keeps it: a value that is not a number would break every path through it,
    so it reads as silence (or no gain change), and one beyond +-120 dB (an infinity, say) is none
    that a meter could read out, so it counts as +-120. */
HistoryFifo::Frame sanitised (HistoryFifo::Frame f)
{
    // NaN compares false with both limits and would pass through juce::jlimit, so it is replaced
    // first.
    const auto limited = [] (float v, float ifNotANumber)
    { return std::isnan (v) ? ifNotANumber : juce::jlimit (silenceDb, -silenceDb, v); };
    return { limited (f.inputDb, silenceDb), limited (f.outputDb, silenceDb), limited (f.gainDb, 0.0f),
             limited (f.detectorDb, silenceDb) };
}

juce::String levelText (float db) { return db <= readoutFloorDb ? juce::String ("-inf") : meters::oneDecimal (db); }

juce::Font tagFont (Weight weight) { return Theme::numeric (11.0f, weight); }

juce::Rectangle<float> tagSize (const juce::Font& font, const juce::String& text)
{
    return { (float)Panel::readoutTagWidth (font, text), std::ceil (font.getHeight()) + tagExtraHeight };
}
} // namespace

// The ring starts full of floorFrame, so frameAt and the lanes work before the first frame
// arrives. The source is held by reference and must outlive this component.
ScrollingGraph::ScrollingGraph (HistoryFifo& source, double seconds)
    : fifo (source)
    , history ((size_t)frameCountFor (seconds), floorFrame)
    , frameHook (*this, [this] (double, double dt) { step (dt); })
{
    // The plain history's help until a threshold is bound, so the footer never shows nothing here.
    updateHelp();
}

ScrollingGraph::~ScrollingGraph()
{
    // A host must never see a gesture that does not end.
    endDrag();
}

// The order matters: an open drag ends on the old attachment before that is destroyed, and the new
// parameter is stored before its attachment reports. The parameter must outlive the binding, as
// both the raw pointer and the attachment refer to it.
void ScrollingGraph::setThresholdParameter (juce::RangedAudioParameter* parameter, juce::UndoManager* undo)
{
    endDrag();
    thresholdAttachment.reset();
    thresholdParam = parameter;
    if (parameter != nullptr)
    {
        thresholdAttachment = std::make_unique<juce::ParameterAttachment> (
            *parameter,
            [this] (float value)
            {
                thresholdDb = value;
                repaint();
            },
            undo);
        // Fills thresholdDb from the parameter at once; without it the line would keep the
        // previous value until the parameter next changed.
        thresholdAttachment->sendInitialUpdate();
    }
    updateHelp();
    repaint();
}

void ScrollingGraph::setDetector (bool show, float offsetDb, const juce::String& label, const juce::String& caption)
{
    showDetector = show;
    detectorOffsetDb = offsetDb;
    detectorLabel = label;
    // Dropping the caption together with the line brings the in/out lanes and level labels back.
    detectorCaption = show ? caption : juce::String();
    repaint();
}

void ScrollingGraph::setRange (float newMinDb, float newMaxDb)
{
    const auto scale = meters::saneScale (newMinDb, newMaxDb);
    minDb = scale.lowDb;
    maxDb = scale.highDb;
    repaint();
}

// The clamps keep a component smaller than its margins from giving a negative size. At 200 px wide
// the plot runs from x 2 to 168: 200 - 4 - 30 = 166 px.
void ScrollingGraph::resized()
{
    const auto b = getLocalBounds().toFloat();
    plot = { b.getX() + sideInset, b.getY() + topInset,
             std::max (0.0f, std::max (b.getWidth() - 2.0f * sideInset, 0.0f) - labelColumn),
             std::max (0.0f, b.getHeight() - 2.0f * topInset) };
}

//==================================================================================================
void ScrollingGraph::onFrame (double timestampSeconds) { frameHook.onFrame (timestampSeconds); }

// The ring is drained first so that a readout built in the same step already sees the newest
// frames.
void ScrollingGraph::step (double dt)
{
    drain();

    lineAlpha.target = nearLine || dragging ? 1.0f : 0.0f;
    lineAlpha.step (dt);

    readoutTimer += dt;
    if (hoverX >= 0.0f && readoutTimer >= readoutInterval)
    {
        readout = readoutAt (hoverX);
        readoutTimer = 0.0;
    }
    repaint();
}

// Copies at most maxFramesPerRead waiting frames into the ring; the rest wait for the next display
// frame. Each write replaces the oldest slot, so writeIndex afterwards points at the oldest frame,
// which frameAt relies on.
void ScrollingGraph::drain()
{
    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    // The waiting frames can wrap round the end of the FIFO's storage, so they come as two blocks,
    // taken in this order to keep them in time order.
    fifo.fifo.prepareToRead (std::min (fifo.fifo.getNumReady(), maxFramesPerRead), start1, size1, start2, size2);
    const auto n = (int)history.size();
    const auto take = [&] (int start, int count)
    {
        for (int i = 0; i < count; ++i)
        {
            history[(size_t)writeIndex] = sanitised (fifo.frames[(size_t)(start + i)]);
            writeIndex = (writeIndex + 1) % n;
        }
    };
    take (start1, size1);
    take (start2, size2);
    // Only after the copy, since this hands the slots back to the writer.
    fifo.fifo.finishedRead (size1 + size2);
}

//==================================================================================================
const ScrollingGraph::Frame& ScrollingGraph::frameAt (int i) const noexcept
{
    // With 600 slots and writeIndex 10, i = 0 is slot 10 (the oldest) and i = 599 wraps to slot 9
    // (the newest).
    return history[(size_t)((writeIndex + i) % (int)history.size())];
}

// n frames leave n - 1 gaps, so the oldest lies on the left edge and the newest on the right;
// minimumFrames keeps the divisor above 0.
float ScrollingGraph::xOf (int i) const noexcept
{
    return plot.getX() + (float)i * plot.getWidth() / (float)(history.size() - 1);
}

// Clamps to the scale; NaN fails the comparison and lands at the bottom. On a -60..0 scale, -15 dB
// lies a quarter of the way down.
float ScrollingGraph::yForDb (float db) const noexcept
{
    const auto onScale = db > minDb ? std::min (db, maxDb) : minDb;
    return plot.getY() + plot.getHeight() * (maxDb - onScale) / (maxDb - minDb);
}

// The inverse of yForDb inside the plot, but not clamped: a y outside the plot gives a level
// beyond the scale. A plot without height returns one constant, so drag differences become 0.
float ScrollingGraph::dbForY (float y) const noexcept
{
    if (plot.getHeight() <= 0.0f)
        return maxDb;
    return maxDb - (maxDb - minDb) * (y - plot.getY()) / plot.getHeight();
}

// With gainRangeDb 12, +6 dB lies a quarter of the plot height above the centre. The hanging form
// borrows the level scale: -6 dB on a -60..0 scale lies a tenth of the way down, and a positive
// gain stays at the top edge.
float ScrollingGraph::gainY (float gainDb) const noexcept
{
    if (gainRangeDb > 0.0f)
        return plot.getCentreY() - juce::jlimit (-1.0f, 1.0f, gainDb / gainRangeDb) * plot.getHeight() / 2.0f;
    return yForDb (maxDb + gainDb);
}

bool ScrollingGraph::isNearThreshold (float y) const noexcept
{
    return thresholdParam != nullptr && std::abs (y - yForDb (thresholdDb)) < grabDistance;
}

juce::String ScrollingGraph::readoutAt (float x) const
{
    const auto n = (int)history.size();
    const auto position = plot.getWidth() > 0.0f ? (x - plot.getX()) / plot.getWidth() * (float)(n - 1) : (float)n;
    // Reverses xOf by rounding to the nearest frame. A plot without width yields n, which the
    // limit brings back to the newest frame.
    const auto k = juce::jlimit (0, n - 1, (int)std::lround (position));
    const auto& f = frameAt (k);
    // With 600 frames, k = 419 gives (599 - 419) / 120 = 1.5 s, shown as "-1.5 s"; fewer than six
    // frames from the newest reads "now".
    const auto age = (double)(n - 1 - k) / framesPerSecond;

    auto text = age < nowAge ? juce::String ("now") : "-" + juce::String (age, 1) + " s";
    if (detectorCaption.isEmpty())
        text << "   in " << levelText (f.inputDb) << "   out " << levelText (f.outputDb);
    if (showDetector)
        text << "   " << detectorLabel << " " << levelText (f.detectorDb);
    if (gainRangeDb > 0.0f)
    {
        // The sign is taken from the rounded text, so +0.04 reads "0.0" and not "+0.0".
        const auto gain = meters::oneDecimal (f.gainDb);
        text << "   gain " << (gain.getFloatValue() > 0.0f ? "+" : "") << gain;
    }
    else
    {
        text << "   GR " << meters::oneDecimal (f.gainDb);
    }
    return text + " dB";
}

void ScrollingGraph::updateHelp()
{
    const auto name = thresholdParam != nullptr ? thresholdParam->getName (helpNameLength) : juce::String();
    if (nearLine || dragging)
        setHelp (*this, name + " line: drag, Shift = fine, double-click = default");
    else if (thresholdParam != nullptr)
        setHelp (*this, "History: hover to read levels. Drag the dashed " + name.toLowerCase() + " line to change it");
    else
        setHelp (*this, "History: hover to read input, output and gain change at that moment");
}

//==================================================================================================
void ScrollingGraph::mouseMove (const juce::MouseEvent& e)
{
    const auto wasNear = nearLine;
    nearLine = isNearThreshold (e.position.y);
    if (nearLine != wasNear)
        updateHelp();

    const auto hover = plot.contains (e.position) && !nearLine ? e.position.x : -1.0f;
    // Reacts to entering, leaving or moving by a full pixel; smaller moves keep the text until the
    // timer is due.
    if ((hover < 0.0f) != (hoverX < 0.0f) || std::abs (hover - hoverX) >= 1.0f)
    {
        hoverX = hover;
        readoutTimer = 1.0; // rebuild at the next frame
    }
    setMouseCursor (nearLine ? juce::MouseCursor::UpDownResizeCursor : juce::MouseCursor::NormalCursor);
}

void ScrollingGraph::mouseExit (const juce::MouseEvent&)
{
    nearLine = false;
    hoverX = -1.0f;
    updateHelp();
}

// dragDb starts from the current threshold and not from the pointer's level, so grabbing the line
// a few pixels off does not make it jump. The gesture opened here is closed by endDrag.
void ScrollingGraph::mouseDown (const juce::MouseEvent& e)
{
    if (thresholdAttachment == nullptr || !isNearThreshold (e.position.y))
        return;
    dragging = true;
    dragLastY = e.position.y;
    dragDb = thresholdDb;
    hoverX = -1.0f;
    thresholdAttachment->beginGesture();
}

// Works by steps from the last position, so pressing or releasing Shift midway changes the speed
// without a jump. On a 300 px plot of 60 dB, 10 px down is -2 dB, or -0.3 dB with Shift.
void ScrollingGraph::mouseDrag (const juce::MouseEvent& e)
{
    if (!dragging)
        return;
    auto delta = dbForY (e.position.y) - dbForY (dragLastY);
    if (e.mods.isShiftDown())
        delta *= fineFactor;
    const auto& range = thresholdParam->getNormalisableRange();
    // The running value is kept apart from thresholdDb, which may come back rounded to the
    // parameter's step, so small moves still add up. Limiting it here lets a turn back at the end
    // of the range take effect at once.
    dragDb = juce::jlimit (range.start, std::max (range.end, range.start), dragDb + delta);
    dragLastY = e.position.y;
    thresholdAttachment->setValueAsPartOfGesture (dragDb);
}

void ScrollingGraph::mouseUp (const juce::MouseEvent&)
{
    if (!dragging)
        return;
    endDrag();
    updateHelp();
}

void ScrollingGraph::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (thresholdAttachment == nullptr || !isNearThreshold (e.position.y))
        return;
    // The second press of a double-click has opened a drag gesture: it ends first, so the reset is a
    // gesture (and an undo step) of its own rather than one nested in another.
    endDrag();
    // getDefaultValue is normalised to 0..1, while the attachment expects the parameter's own
    // units.
    thresholdAttachment->setValueAsCompleteGesture (
        thresholdParam->convertFrom0to1 (thresholdParam->getDefaultValue()));
}

// Does nothing unless a drag is open, so the destructor, rebinding, mouseUp and a double-click can
// all call it and each beginGesture is ended once.
void ScrollingGraph::endDrag()
{
    if (!dragging)
        return;
    dragging = false;
    if (thresholdAttachment != nullptr)
        thresholdAttachment->endGesture();
}

//==================================================================================================
template <typename YOf>
juce::Path ScrollingGraph::lanePath (YOf yOf) const
{
    juce::Path path;
    const auto n = (int)history.size();
    path.preallocateSpace (3 * n + 8);
    path.startNewSubPath (xOf (0), yOf (frameAt (0)));
    for (int i = 1; i < n; ++i)
        path.lineTo (xOf (i), yOf (frameAt (i)));
    return path;
}

namespace
{
/** The area between a lane's curve and a horizontal edge of the plot at y. */
juce::Path areaTo (const juce::Path& curve, juce::Rectangle<float> plot, float y)
{
    juce::Path area;
    area.startNewSubPath (plot.getX(), y);
    // Reading only x1 and y1 is enough because lanePath builds just moves and straight lines; a
    // curve segment would end in another pair.
    juce::Path::Iterator it (curve);
    while (it.next())
        area.lineTo (it.x1, it.y1);
    area.lineTo (plot.getRight(), y);
    area.closeSubPath();
    return area;
}
} // namespace

void ScrollingGraph::paint (juce::Graphics& g)
{
    const draw::DisabledLayer disabled (g, *this);
    const auto labelHeight = std::ceil (tagFont (Weight::medium).getHeight()) + 2.0f;
    paintGrid (g, labelHeight);
    if (plot.isEmpty())
        return;

    if (detectorCaption.isEmpty())
        paintLevelLanes (g);
    if (showDetector)
        paintDetector (g);
    paintGainLane (g);
    paintThreshold (g);

    if (detectorCaption.isNotEmpty())
    {
        g.setColour (Theme::screen().textDim);
        g.setFont (Theme::screenLabel (11.0f));
        text::drawText (
            g, detectorCaption,
            juce::Rectangle<float> { plot.getX() + 6.0f, plot.getBottom() - 17.0f, plot.getWidth() - 12.0f, 14.0f },
            juce::Justification::centredLeft, true);
    }
    paintHover (g);
}

void ScrollingGraph::paintGrid (juce::Graphics& g, float labelHeight) const
{
    const auto& theme = Theme::screen();
    g.setFont (tagFont (Weight::medium));
    const auto height = (float)getHeight();
    for (int i = 0; i < maximumGridLines; ++i)
    {
        // On a -60..0 scale this gives 11 lines, of which 0, -12, -24, -36, -48 and -60 are major.
        const auto level = maxDb - gridStepDb * (float)i;
        if (level < minDb)
            break;
        const auto y = std::round (yForDb (level));
        const auto major = (int)level % labelEveryDb == 0;
        g.setColour (major ? theme.gridMajor.withMultipliedAlpha (0.85f) : theme.gridMinor.withMultipliedAlpha (0.8f));
        g.drawHorizontalLine ((int)y, plot.getX(), plot.getRight());

        if (major && detectorCaption.isEmpty())
        {
            // Centred on its line, then pushed inside the component; the top edge wins when the
            // label does not fit.
            const auto top = std::max (std::min (y - labelHeight / 2.0f, height - labelHeight), 0.0f);
            const auto left = plot.getRight() + 2.0f;
            g.setColour (theme.textDim);
            text::drawText (
                g, juce::String ((int)level),
                juce::Rectangle<float> { left, top, std::max ((float)getWidth() - 2.0f - left, 0.0f), labelHeight },
                juce::Justification::centredRight, false);
        }
    }
}

void ScrollingGraph::paintLevelLanes (juce::Graphics& g) const
{
    const auto& theme = Theme::screen();
    const auto a = showDetector ? dimmedLanes : 1.0f;

    const auto input = lanePath ([this] (const Frame& f) { return yForDb (f.inputDb); });
    g.setColour (theme.highlight.withAlpha (0.07f * a));
    g.fillPath (areaTo (input, plot, plot.getBottom()));
    g.setColour (theme.highlight.withAlpha (0.28f * a));
    g.strokePath (input, juce::PathStrokeType (1.0f));

    const auto output = lanePath ([this] (const Frame& f) { return yForDb (f.outputDb); });
    g.setGradientFill (juce::ColourGradient (theme.accent.primary.withAlpha (0.3f * a), 0.0f, plot.getY(),
                                             theme.accent.secondary.withAlpha (0.03f * a), 0.0f, plot.getBottom(),
                                             false));
    g.fillPath (areaTo (output, plot, plot.getBottom()));
    g.setColour (theme.accent.primary.withAlpha (0.9f * a));
    g.strokePath (output, juce::PathStrokeType (1.4f));
}

void ScrollingGraph::paintDetector (juce::Graphics& g) const
{
    const auto& theme = Theme::screen();
    const auto colour = theme.accent.secondary.brighter (0.35f);
    const auto detector = lanePath ([this] (const Frame& f) { return yForDb (f.detectorDb - detectorOffsetDb); });
    if (theme.isDark)
    {
        g.setColour (colour.withAlpha (0.1f));
        g.strokePath (detector, juce::PathStrokeType (2.6f));
    }
    g.setColour (colour);
    g.strokePath (detector, juce::PathStrokeType (1.5f));
}

// The curve is stroked twice, a wide faint pass under a narrow one. Only the hanging lane is
// filled, between the curve and the top edge.
void ScrollingGraph::paintGainLane (juce::Graphics& g) const
{
    const auto& theme = Theme::screen();
    const auto gain = lanePath ([this] (const Frame& f) { return gainY (f.gainDb); });
    const auto bipolar = gainRangeDb > 0.0f;
    const auto c = gainColour.value_or (bipolar ? theme.text : theme.danger);

    if (bipolar)
    {
        g.setColour (theme.gridMajor);
        g.drawHorizontalLine ((int)std::round (plot.getCentreY()), plot.getX(), plot.getRight());
    }
    else
    {
        g.setColour (c.withAlpha (0.16f));
        g.fillPath (areaTo (gain, plot, plot.getY()));
    }
    g.setColour (c.withAlpha (0.25f));
    g.strokePath (gain, juce::PathStrokeType (4.0f));
    g.setColour (bipolar ? c : c.brighter (0.3f));
    g.strokePath (gain, juce::PathStrokeType (1.6f));
}

void ScrollingGraph::paintThreshold (juce::Graphics& g) const
{
    if (thresholdParam == nullptr)
        return;
    const auto& theme = Theme::screen();
    // Eases between 0 and 1, taking the dashes from 1.2 to 2.2 px thick and from 0.55 to 0.95
    // opacity.
    const auto emphasis = lineAlpha.current;
    const auto ty = yForDb (thresholdDb);

    if (emphasis > 0.01f)
    {
        g.setColour (theme.text.withAlpha (0.08f * emphasis));
        g.fillRect (plot.withY (ty - lineBandHeight / 2.0f).withHeight (lineBandHeight));
    }

    juce::Path line, dashed;
    line.startNewSubPath (plot.getX(), ty);
    line.lineTo (plot.getRight(), ty);
    juce::PathStrokeType (1.2f + emphasis).createDashedStroke (dashed, line, lineDashes, 2);
    g.setColour (theme.text.withAlpha (0.55f + 0.4f * emphasis));
    g.fillPath (dashed);

    const auto value = format::db (thresholdDb, false);
    const auto font = tagFont (Weight::semiBold);
    auto tag = tagSize (font, value);
    tag.setX (plot.getRight() - tagInset - tag.getWidth());
    tag.setY (ty - tagGap - tag.getHeight());
    // Near the top there is no room above the line, so the tag moves below it.
    if (tag.getY() < plot.getY())
        tag.setY (ty + tagGap);
    Panel::paintReadoutTag (g, tag, value, font, 0.6f + 0.4f * emphasis);
}

void ScrollingGraph::paintHover (juce::Graphics& g) const
{
    if (hoverX < 0.0f || readout.isEmpty())
        return;
    g.setColour (Theme::screen().text.withAlpha (0.45f));
    g.fillRect (juce::Rectangle<float> (std::round (hoverX), plot.getY(), 1.0f, plot.getHeight()));

    const auto font = tagFont (Weight::medium);
    auto tag = tagSize (font, readout);
    auto x = hoverX + tagInset;
    // Flips to the left of the pointer when the tag would pass the right edge.
    if (x + tag.getWidth() > plot.getRight())
        x = hoverX - tagInset - tag.getWidth();
    x = std::max (std::min (x, plot.getRight() - tag.getWidth()), plot.getX()); // the left edge wins
    tag.setPosition (x, plot.getBottom() - tagGap - tag.getHeight());
    Panel::paintReadoutTag (g, tag, readout, font, 1.0f);
}

} // namespace tovan
