#include "product/ScreenLayout.h"

#include "gui/Text.h"
#include "gui/compat/StringBounds.h"
#include "gui/onyx/ScreenDraw.h"
#include "product/ScreenText.h"

#include <algorithm>
#include <cmath>

namespace vorlan::screen
{
namespace
{
using tovan::Weight;
using Rect = juce::Rectangle<float>;

// Plot geometry: time runs from x = 44 (the window's length ago) to x = W - 16 (now), values from
// y = 22 to H - 30.
constexpr float timeLeft = 44.0f;
constexpr float timeRightMargin = 16.0f;
constexpr float gridTop = 22.0f;
constexpr float gridBottomMargin = 30.0f;

constexpr float valueLabelLeft = 6.0f;
constexpr float valueLabelWidth = 36.0f;
constexpr float rowHeight = 18.0f;
const Rect unitCaptionArea { 8.0f, 6.0f, 30.0f, 14.0f };

constexpr float timeLabelsBottomMargin = 19.0f;
constexpr float timeLabelWidth = 80.0f;
/** The newest time label is centred no further right than this from the plot's right edge. */
constexpr float newestLabelMargin = 22.0f;
/** Time labels stop this share of a step before the window's end. */
constexpr float labelStopShare = 0.3f;

/** Content above the time labels ends this far above the plot's bottom. */
constexpr float contentBottomMargin = 22.0f;

constexpr float chipHeight = 20.0f;
constexpr float chipPadding = 8.0f;
constexpr float chipRightMargin = 30.0f;
constexpr float chipGapBelow = 6.0f;
constexpr float chipRoomAbove = 26.0f;

constexpr float bracketOffset = 14.0f;
/** The Flanger's bracket goes below its handle when this much room is left down there. */
constexpr float bracketRoomBelow = 36.0f;
/** The RATE text's row: 20 px above the bracket, or 2 px below it. */
constexpr float rateAbove = 20.0f;
constexpr float rateBelow = 2.0f;
constexpr float rateLabelWidth = 180.0f;
constexpr float depthLeft = 14.0f;
constexpr float depthLabelWidth = 150.0f;
/** The depth text's row ends this far above a line the traces run flat along. */
constexpr float depthAboveGap = 2.0f;
constexpr float slowestRateHz = 0.01f;

constexpr float readoutOffset = 12.0f;
constexpr float readoutAbove = 28.0f;
constexpr float readoutBelow = 14.0f;
/** How far the readout moves on from the pointer at a time, looking for a place clear of the texts. */
constexpr float readoutStep = 4.0f;

constexpr float channelLabelSize = 13.0f;
/** How far a text's glyphs may reach beyond its area: the largest font's line is a pixel taller
    than a row, and laying the glyphs on device pixels moves them by up to half a pixel more. */
constexpr float glyphOverhang = 1.0f;

/** A text's box: the text's width rounded up with the padding on both sides. */
float plateWidth (const juce::String& text, float size, Weight weight)
{
    return std::ceil (textWidth (text, size, weight)) + 2.0f * chipPadding;
}

PlacedText bare (const char* role, juce::String text, Rect area, float size, Weight weight,
                 juce::Justification justification)
{
    return { role, std::move (text), area, size, weight, justification, {} };
}
} // namespace

juce::Rectangle<float> footprint (const PlacedText& t, float physicalScale)
{
    if (!t.plate.isEmpty())
        return t.plate;
    if (t.text.isEmpty())
        return {};
    const auto font = tovan::onyx::screenFont (t.size, t.weight);
    return tovan::text::layoutLine (font, t.text, t.area, t.justification, false, physicalScale)
        .getBoundingBox (0, -1, true);
}

float textWidth (const juce::String& text, float size, Weight weight)
{
    return tovan::compat::stringBounds (tovan::onyx::screenFont (size, weight), text).getWidth();
}

//==================================================================================================
std::array<ValueLine, 3> valueLines (const Axis& axis, float plotHeight) noexcept
{
    const auto line = [&] (float value)
    {
        const auto y = std::round (yFor (axis, plotHeight, value)) + 0.5f;
        return ValueLine { value, y, { valueLabelLeft, y - rowHeight / 2.0f, valueLabelWidth, rowHeight } };
    };
    if (axis.log)
        return { line (100.0f), line (1000.0f), line (10000.0f) };
    return { line (axis.lo + axis.tick), line (axis.lo + 2.0f * axis.tick), line (axis.lo + 3.0f * axis.tick) };
}

PlacedText valueLabel (const Axis& axis, const ValueLine& line)
{
    juce::String text;
    if (!axis.log)
        text = gridLabel (line.value);
    else
        text = line.value < 1000.0f ? "100" : line.value < 10000.0f ? "1k" : "10k";
    return bare ("value", text, line.labelArea, 14.0f, Weight::semiBold, juce::Justification::centredLeft);
}

PlacedText unitCaption (const Axis& axis)
{
    return bare ("unit", axis.log ? "Hz" : "ms", unitCaptionArea, 12.0f, Weight::semiBold,
                 juce::Justification::centredLeft);
}

//==================================================================================================
TimeMarks timeMarks (float plotWidth, float plotHeight, float windowSeconds) noexcept
{
    TimeMarks marks;
    marks.step = timeStep (windowSeconds);
    const auto step = marks.step;
    if (!(windowSeconds > labelStopShare * step))
        return marks;
    // Counted in whole steps, so that no rounding error adds or drops a label at the window's end.
    for (int i = 0; (float)i * step < windowSeconds - labelStopShare * step && marks.count < TimeMarks::most; ++i)
    {
        const auto t = (float)i * step;
        const auto centre = std::min (xForSecondsAgo (plotWidth, windowSeconds, t), plotWidth - newestLabelMargin);
        marks.secondsAgo[(size_t)marks.count] = t;
        marks.areas[(size_t)marks.count] = { centre - timeLabelWidth / 2.0f, plotHeight - timeLabelsBottomMargin,
                                             timeLabelWidth, rowHeight };
        ++marks.count;
    }
    return marks;
}

PlacedText timeLabel (const TimeMarks& marks, int index)
{
    return bare ("time", secondsText (marks.secondsAgo[(size_t)index], marks.step), marks.areas[(size_t)index], 13.0f,
                 Weight::semiBold, juce::Justification::centred);
}

//==================================================================================================
Reference reference (const Settings& s, const Axis& axis, float plotWidth, float plotHeight) noexcept
{
    Reference ref;
    ref.y = yFor (axis, plotHeight, anchor (s));
    ref.chipTop =
        ref.y + chipRoomAbove > plotHeight - contentBottomMargin ? ref.y - chipRoomAbove : ref.y + chipGapBelow;
    ref.chipRight = plotWidth - chipRightMargin;
    return ref;
}

PlacedText referenceChip (const Settings& s, const Reference& ref)
{
    auto text = referenceText (s);
    const auto width = plateWidth (text, 12.0f, Weight::bold);
    const Rect plate (ref.chipRight - width, ref.chipTop, width, chipHeight);
    return { "chip", std::move (text), plate.withTrimmedLeft (chipPadding),
             12.0f,  Weight::bold,     juce::Justification::centredLeft,
             plate };
}

//==================================================================================================
HandleGroup handleGroup (const Settings& s, juce::Point<float> handle, float plotWidth, float plotHeight,
                         float windowSeconds) noexcept
{
    HandleGroup group;
    group.handle = handle;
    const auto hx = handle.x;
    // Where the texts stand: at the handle, or at the grid's edge while a drag takes it beyond.
    const auto y = std::clamp (handle.y, gridTop, std::max (gridTop, plotHeight - gridBottomMargin));

    const auto roomAbove = y - bracketOffset - rateAbove >= 0.0f;
    const auto roomBelow = y + bracketOffset + rateBelow + rowHeight <= plotHeight - contentBottomMargin;
    // Where the moving edge is the band's lower end (the Flanger's), the bracket goes below when there is room.
    const auto edgeBelow =
        infoOf (s.mode).screen.edge == Edge::lower && y + bracketRoomBelow < plotHeight - contentBottomMargin;
    group.below = edgeBelow || (!roomAbove && roomBelow);
    group.bracketY = group.below ? y + bracketOffset : y - bracketOffset;

    const auto rate = s.rateHz > slowestRateHz ? s.rateHz : slowestRateHz;
    group.bracketEnd = hx + (plotWidth - timeLeft - timeRightMargin) * (1.0f / rate) / windowSeconds;
    group.drawnEnd = std::min (group.bracketEnd, plotWidth - timeRightMargin);

    const auto rateTop = group.below ? group.bracketY + rateBelow : group.bracketY - rateAbove;
    group.rateArea = { (hx + group.drawnEnd) / 2.0f - rateLabelWidth / 2.0f, rateTop, rateLabelWidth, rowHeight };
    // Where the edge is held at the grid's top (the Phaser's band at 20 kHz), the traces run flat
    // along the handle's row for as long as they stay there: the depth text stands above that line.
    const auto depthTop = y <= gridTop ? y - rowHeight - depthAboveGap : y - rowHeight / 2.0f;
    group.depthArea = { hx + depthLeft, depthTop, depthLabelWidth, rowHeight };
    return group;
}

juce::Rectangle<float> bracketBox (const HandleGroup& group) noexcept
{
    return Rect::leftTopRightBottom (group.handle.x, group.bracketY - bracketArrowHalfHeight,
                                     std::max (group.drawnEnd, group.handle.x),
                                     group.bracketY + bracketArrowHalfHeight);
}

BracketMarks bracketMarks (const HandleGroup& group) noexcept
{
    const auto hx = group.handle.x, yb = group.bracketY;
    BracketMarks marks;
    marks.rule = Rect::leftTopRightBottom (hx, yb - 0.5f, std::max (group.drawnEnd, hx), yb + 0.5f);
    marks.startArrow = Rect (hx, yb - bracketArrowHalfHeight, bracketArrowLength, 2.0f * bracketArrowHalfHeight);
    if (group.bracketEnd <= group.drawnEnd)
        marks.endArrow = Rect (group.bracketEnd - bracketArrowLength, yb - bracketArrowHalfHeight, bracketArrowLength,
                               2.0f * bracketArrowHalfHeight);
    return marks;
}

PlacedText rateLabel (const Settings& s, const HandleGroup& group)
{
    return bare ("rate", rateText (s), group.rateArea, 12.0f, Weight::bold, juce::Justification::centred);
}

PlacedText depthLabel (const Settings& s, const HandleGroup& group)
{
    return bare ("depth", depthText (s), group.depthArea, 12.5f, Weight::bold, juce::Justification::centredLeft);
}

//==================================================================================================
LabelRoom labelRoom (const std::array<ValueLine, 3>& values, const TimeMarks& times, const Reference& ref,
                     const HandleGroup& group, float leftGlyphs, float rightGlyphs) noexcept
{
    LabelRoom room;
    const auto take = [&room] (Rect area) { room.take (area.expanded (glyphOverhang)); };
    for (const auto& line : values)
        take (line.labelArea);
    take (unitCaptionArea);
    for (int i = 0; i < times.count; ++i)
        take (times.areas[(size_t)i]);
    room.take (Rect::leftTopRightBottom (0.0f, ref.chipTop, ref.chipRight, ref.chipTop + chipHeight));
    take (group.rateArea);
    take (group.depthArea);
    take (bracketBox (group));
    room.leftGlyphs = leftGlyphs;
    room.rightGlyphs = rightGlyphs;
    return room;
}

PlacedText channelLabel (const char* name, juce::Rectangle<float> area)
{
    return bare (name, name, area, channelLabelSize, Weight::bold, juce::Justification::centredRight);
}

float channelLabelWidth (const char* name) { return textWidth (name, channelLabelSize, Weight::bold); }

namespace
{
/** Where a text puts its glyphs, near enough to keep another clear of it: its plate when it has one,
    else its row, as wide as its text where the justification puts it, with the glyphs' overhang. */
Rect textBox (const PlacedText& t)
{
    if (!t.plate.isEmpty())
        return t.plate;
    if (t.text.isEmpty())
        return {};
    const auto width = textWidth (t.text, t.size, t.weight);
    auto box = t.area.withWidth (width);
    if (t.justification.testFlags (juce::Justification::horizontallyCentred))
        box.setCentre (t.area.getCentreX(), box.getCentreY());
    else if (t.justification.testFlags (juce::Justification::right))
        box.setX (t.area.getRight() - width);
    return box.expanded (glyphOverhang);
}
} // namespace

PlacedText readout (const juce::String& text, juce::Point<float> pointer, juce::Rectangle<float> plot,
                    const std::vector<PlacedText>& others)
{
    const auto width = plateWidth (text, 12.0f, Weight::semiBold);
    const auto now = plot.getRight() - timeRightMargin;
    const auto held = [&] (float x, float y)
    {
        return Rect (std::clamp (x, plot.getX(), std::max (plot.getX(), plot.getRight() - width)),
                     std::clamp (y, plot.getY(), std::max (plot.getY(), plot.getBottom() - chipHeight)), width,
                     chipHeight);
    };
    const auto clear = [&] (Rect plate)
    {
        return std::none_of (others.begin(), others.end(),
                             [&] (const PlacedText& t)
                             { return plate.intersects (textBox (t).translated (plot.getX(), plot.getY())); });
    };

    const auto right = pointer.x + readoutOffset, left = pointer.x - readoutOffset - width;
    const auto side = right + width > now ? left : right;
    const auto otherSide = side == right ? left : right;
    const auto above = pointer.y - readoutAbove, below = pointer.y + readoutBelow;
    const auto first = above < plot.getY() ? below : above;
    const auto second = first == above ? below : above;

    const auto firstPlace = held (side, first);
    for (const auto& place : { firstPlace, held (side, second), held (otherSide, first), held (otherSide, second) })
        if (clear (place))
            return { "readout", text, place, 12.0f, Weight::semiBold, juce::Justification::centred, place };
    for (auto away = readoutStep; above - away >= plot.getY() || below + away + chipHeight <= plot.getBottom();
         away += readoutStep)
        for (const auto x : { side, otherSide })
            for (const auto y : { above - away, below + away })
            {
                const auto place = held (x, y);
                if (place.getY() == y && clear (place))
                    return { "readout", text, place, 12.0f, Weight::semiBold, juce::Justification::centred, place };
            }
    return { "readout", text, firstPlace, 12.0f, Weight::semiBold, juce::Justification::centred, firstPlace };
}

} // namespace vorlan::screen
