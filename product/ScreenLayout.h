#pragma once

#include "gui/Theme.h"
#include "product/ScreenModel.h"
#include "product/ScreenTraces.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <vector>

/** Where the modulation screen's texts go: the value and time labels, the unit caption, the
    reference chip, the RATE and DEPTH texts of the handle group and the readout under the mouse.
    The channel labels go with the traces (ScreenTraces.h), clear of all of these but the readout.

    Every text stays inside the plot, no two overlap, and none lies on the RATE bracket or the
    handle; the readout, which follows the pointer on a plate of its own, takes the first place by
    the pointer that is clear of the other texts. Plot coordinates (origin at the plot's top-left,
    W and H its size) unless said otherwise.

    Where the texts go is worked out from the settings alone, without making or measuring strings, so
    that a display frame can do it without allocating: only the reference chip's width follows its
    text. The texts themselves are made for painting (message thread: fonts). */
namespace vorlan::screen
{

/** One text as the screen draws it: fitted into `area` with the justification, in the screen font
    at the size and weight, over `plate` (the dark box of the reference chip and the readout; empty
    for bare text). `role` names the text for whoever checks the layout. */
struct PlacedText
{
    const char* role = "";
    juce::String text;
    juce::Rectangle<float> area;
    float size = 12.0f;
    tovan::Weight weight = tovan::Weight::bold;
    juce::Justification justification = juce::Justification::centredLeft;
    juce::Rectangle<float> plate;
};

/** What a text covers: its plate when it has one, else the box of its glyphs (their advances
    across, the font's ascent and descent down), laid out as the screen draws them at a physical
    scale, on whole device pixels. */
juce::Rectangle<float> footprint (const PlacedText& t, float physicalScale);

/** The width of a text in the font the screen draws it in. */
float textWidth (const juce::String& text, float size, tovan::Weight weight);

//==================================================================================================
// The value grid.

/** A line of the value grid: the value, the y it is drawn at (the centre of a pixel row) and the
    area of its label at the left. */
struct ValueLine
{
    float value = 0.0f;
    float y = 0.0f;
    juce::Rectangle<float> labelArea;
};

/** The three lines of the value grid: 100 Hz, 1 kHz and 10 kHz on the log axis, else the inner
    ticks. */
std::array<ValueLine, 3> valueLines (const Axis& axis, float plotHeight) noexcept;
PlacedText valueLabel (const Axis& axis, const ValueLine& line);

/** "Hz" or "ms" over the value labels. */
PlacedText unitCaption (const Axis& axis);

//==================================================================================================
// The time labels along the bottom: one a step from now back to just short of the window's end.

struct TimeMarks
{
    static constexpr int most = 6;
    float step = 0.0f;
    std::array<float, most> secondsAgo {};
    std::array<juce::Rectangle<float>, most> areas {};
    int count = 0;
};

TimeMarks timeMarks (float plotWidth, float plotHeight, float windowSeconds) noexcept;
PlacedText timeLabel (const TimeMarks& marks, int index);

//==================================================================================================
// The dashed reference line and its chip, below the line or above it near the plot's bottom; the
// chip ends at a fixed distance from the plot's right edge and is as wide as its text.

struct Reference
{
    float y = 0.0f;
    float chipTop = 0.0f;
    float chipRight = 0.0f;
};

Reference reference (const Settings& s, const Axis& axis, float plotWidth, float plotHeight) noexcept;
PlacedText referenceChip (const Settings& s, const Reference& ref);

//==================================================================================================
/** The handle group: the handle, the RATE bracket from it across one LFO period (drawn to no
    further than now) with its text, and the DEPTH text beside the handle.

    The bracket and its text go above the handle, or below it where there is no room above for the
    text (the Phaser's edge held near 20 kHz) or, in the Flanger, whose handle is on the sweep's
    lower edge, wherever there is room below. The DEPTH text stands level with the handle, or just
    above it where the handle is held at the grid's top, along which the traces then run flat. The
    texts stand by the handle as long as it is on the value grid; while a drag takes it beyond the
    axis, they wait at the grid's edge. */
struct HandleGroup
{
    juce::Point<float> handle;
    float bracketY = 0.0f;
    /** Where one LFO period from the handle ends, and how far the bracket is drawn. */
    float bracketEnd = 0.0f, drawnEnd = 0.0f;
    bool below = false;
    juce::Rectangle<float> rateArea, depthArea;
};

HandleGroup handleGroup (const Settings& s, juce::Point<float> handle, float plotWidth, float plotHeight,
                         float windowSeconds) noexcept;
/** How far the bracket's arrowheads reach above and below its rule, and back from their tips. */
constexpr float bracketArrowHalfHeight = 4.0f;
constexpr float bracketArrowLength = 6.0f;
/** What the bracket covers: its rule from the handle to where it is drawn, and its arrowheads. */
juce::Rectangle<float> bracketBox (const HandleGroup& group) noexcept;
/** The bracket's pieces, which no text may lie on: the rule (a pixel high) and the arrowheads, the
    end's empty where the bracket runs on past now. */
struct BracketMarks
{
    juce::Rectangle<float> rule, startArrow, endArrow;
};
BracketMarks bracketMarks (const HandleGroup& group) noexcept;
PlacedText rateLabel (const Settings& s, const HandleGroup& group);
PlacedText depthLabel (const Settings& s, const HandleGroup& group);

//==================================================================================================
/** What the channel labels keep clear of: the areas of every text above but the readout (each text
    lies within its area, up to the font's overhang, which the room allows for), the RATE bracket, the reference chip
    taken from the plot's left edge to its right end (the labels stand at the right, where only its
    right end can meet them), and the glyph widths of "L" and "R" measured beforehand. */
LabelRoom labelRoom (const std::array<ValueLine, 3>& values, const TimeMarks& times, const Reference& ref,
                     const HandleGroup& group, float leftGlyphs, float rightGlyphs) noexcept;

/** The channel labels as texts. */
PlacedText channelLabel (const char* name, juce::Rectangle<float> area);
/** The glyph width of a channel label. */
float channelLabelWidth (const char* name);

/** The readout of past values at the pointer, in the screen's coordinates as the plot is: its
    plate up and to the right of the pointer, to the left where it would pass now, below where it
    would leave the plot's top, and held inside the plot. Where that place meets one of `others` (the
    texts shown, in plot coordinates), the plate goes to the first place clear of them: the same
    side below the pointer, then the other side above and below, then further up or down on either
    side, away from the pointer. Where nothing is clear, it stays at the first place. */
PlacedText readout (const juce::String& text, juce::Point<float> pointer, juce::Rectangle<float> plot,
                    const std::vector<PlacedText>& others);

} // namespace vorlan::screen
