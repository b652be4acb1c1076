#pragma once

#include "gui/Theme.h"
#include "gui/onyx/TraceCanvas.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The drawing vocabulary of onyx screens (dark stone panels): drag handles, pearl texts, dotted and
    dashed rules, glowing traces and the fading fill under them, a faint vertical edge, a readout
    badge and the typographic minus. Stateless: each function draws into the context it is given,
    in its current coordinates. Message thread only, inside paint calls. */
namespace tovan::onyx
{

/** The shape of a drag handle. */
enum class Handle : int
{
    circle = 0,
    diamond = 1
};

/** A drag handle at `centre`: a stone base, a pearl ring (circle) or outline (diamond) and, without
    a label, a mother-of-pearl centre. An active handle is 20 % larger in every part but its label
    box. A non-empty label is drawn inside, at `labelSize` (twice the handle size when not
    positive). */
void paintHandle (juce::Graphics& g, juce::Point<float> centre, Handle shape, float size, bool active,
                  const juce::String& label, float labelSize);

/** The font of screen texts: the onyx plate font on the onyx skin, else the theme's font. */
juce::Font screenFont (float size, Weight weight);

/** Pearl text fitted into one line of an area, without ellipsis. Note the order: alpha, then size. */
void paintScreenText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, float alpha, float size,
                      juce::Justification justification, Weight weight);

/** A 1 px pearl line of 1 px dots 5 px apart, starting with a dot. */
void paintDottedLine (juce::Graphics& g, juce::Line<float> line, float alpha);

/** A 1.2 px dashed pearl rule, starting with a dash. */
void paintDashedRule (juce::Graphics& g, juce::Line<float> line, float alpha, float dash, float gap);

/** The outline of a path's dashes (mitered joints, butt ends), as JUCE's dashed stroke makes it with
    the lengths dash and gap, except across the gap between two sub-paths: the pattern runs on over it,
    but no dash bridges it (JUCE's dashed stroke draws a straight line from where a dash is to the next
    sub-path's start). */
juce::Path dashedOutline (const juce::Path& path, float width, float dash, float gap);

/** A pearl trace with a soft two-step glow around it. */
void strokeTrace (juce::Graphics& g, const juce::Path& trace, float width);

/** The same trace stroked on a canvas, for a trace that is a function of x; false, adding nothing,
    for any other path. */
bool strokeTrace (TraceCanvas& canvas, const juce::Path& trace, float width);

/** Fills between a trace and the horizontal line at `baseY`, fading from `alpha` at the trace's top
    to nothing at the base line. An empty or flat trace fills nothing. */
void fillUnderTrace (juce::Graphics& g, const juce::Path& trace, float baseY, float alpha);

/** A faint 1 px vertical edge from top to bottom at x. */
void paintScreenEdge (juce::Graphics& g, float x, float top, float bottom);

/** A dark rounded badge with a label on the left and a large value with its unit on the right; a
    value too wide for the room beside the label shrinks, but never below size 18. */
void paintReadoutBadge (juce::Graphics& g, juce::Rectangle<float> badge, const juce::String& label,
                        const juce::String& value, const juce::String& unit);

/** The text with every hyphen-minus replaced by the minus sign U+2212. */
juce::String withMinus (const juce::String& text);

//==================================================================================================
// The arithmetic behind the handle and the badge, free of pixels.

/** The radii of a handle's parts: for a circle the base disc, the ring and the nacre disc; for a
    diamond the half diagonals of the base, the outline and the nacre diamond. */
struct HandleGeometry
{
    float base = 0.0f, ring = 0.0f, centre = 0.0f;
};

HandleGeometry handleGeometry (Handle shape, float size, bool active) noexcept;

/** The box a handle's label is centred in; it depends on the size and label size only. */
juce::Rectangle<float> handleLabelBox (juce::Point<float> centre, float size, float labelSize) noexcept;

/** The badge's value font for the room left beside the label. */
juce::Font fitBadgeValue (const juce::String& value, float room);

} // namespace tovan::onyx
