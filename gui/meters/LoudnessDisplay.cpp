#include "gui/meters/LoudnessDisplay.h"

#include "gui/Draw.h"
#include "gui/Fonts.h"
#include "gui/Help.h"
#include "gui/Text.h"
#include "gui/Theme.h"
#include "gui/compat/StringBounds.h"

#include <cmath>

namespace tovan
{
namespace
{
using Just = juce::Justification;

const char* const loudnessHelp = "Output loudness (EBU R128). Click the target to change it, click reset to restart";

/** The four loudness readings are floored here before they are shown; range and true peak are not. */
constexpr float loudnessFloor = -70.0f;
/** No reading is larger than this: an infinity, or a measurement gone wrong, shows as the limit. */
constexpr float largestReading = 120.0f;
/** A true peak above this shows in the warning colour. */
constexpr float truePeakWarning = -0.95f;
/** Within this many LU of the target the box shows the positive colour. */
constexpr float onTarget = 1.0f;

/** Layout: the hero block on top, five rows, the target strip and the reset key's row at the bottom. */
constexpr float heroHeight = 78.0f;
constexpr float heroLabelHeight = 14.0f;
constexpr float heroValueHeight = 46.0f;
constexpr float belowRows = 68.0f;
constexpr float shortestRow = 17.0f;
constexpr float tallestRow = 22.0f;
constexpr int bottomRow = 24;
constexpr int tallestTarget = 44;
constexpr int resetWidth = 64;
constexpr float verdictGap = 8.0f;

/** The rows from the most important to the least: a display too short for all keeps the first. True
    peak comes early, as its warning colour is the rows' one sign of a delivery fault. */
constexpr LoudnessDisplay::Row rowsByImportance[] = { LoudnessDisplay::Row::shortTerm, LoudnessDisplay::Row::truePeak,
                                                      LoudnessDisplay::Row::momentary, LoudnessDisplay::Row::range,
                                                      LoudnessDisplay::Row::momentaryMax };
static_assert (std::size (rowsByImportance) == LoudnessDisplay::numRows);

/** A reading as the display takes it: not a number is no reading (the meter's silence for a level,
    0 for the range), and it is held within +-largestReading, so that it always prints as a number. */
float levelReading (float value)
{
    return std::isnan (value) ? LoudnessMeter::silence : juce::jlimit (-largestReading, largestReading, value);
}

float rangeReading (float value) { return std::isnan (value) ? 0.0f : juce::jlimit (0.0f, largestReading, value); }

juce::String levelText (float value) { return value <= LoudnessDisplay::noReading ? "--.-" : juce::String (value, 1); }

void drawLabel (juce::Graphics& g, const juce::String& label, juce::Rectangle<float> area)
{
    g.setColour (Theme::screen().textDim);
    g.setFont (Theme::screenLabel (11.0f));
    text::drawText (g, label, area, Just::centredLeft, true);
}

void drawValue (juce::Graphics& g, const juce::String& value, juce::Rectangle<float> area, juce::Colour colour)
{
    g.setColour (colour);
    g.setFont (Theme::numeric (14.0f, Weight::medium));
    text::drawText (g, value, area, Just::centredRight, true);
}
} // namespace

bool LoudnessDisplay::Readout::feed (float value, double dt) noexcept
{
    if (!valid)
    {
        valid = true;
        elapsed = 0.0;
        const auto changed = value != shown;
        shown = pending = value;
        return changed;
    }
    if (mode == 0 || std::abs (value) > std::abs (pending))
        pending = value;
    elapsed += dt;
    if (elapsed < interval)
        return false;
    elapsed = 0.0;
    const auto changed = pending != shown;
    shown = pending;
    pending = value;
    return changed;
}

LoudnessDisplay::LoudnessDisplay (LoudnessMeter& source)
    : meter (source)
    , frameHook (*this, [this] (double, double dt) { step (dt); })
{
    setHelp (*this, loudnessHelp);
}

LoudnessDisplay::~LoudnessDisplay() = default;

const std::array<LoudnessDisplay::Target, LoudnessDisplay::numTargets>& LoudnessDisplay::targets()
{
    static const std::array<Target, numTargets> table { { { -14.0f, "Spotify / YouTube" },
                                                          { -11.0f, "Pop master" },
                                                          { -9.0f, "Loud master" },
                                                          { -23.0f, "Broadcast (EBU R128)" },
                                                          { -16.0f, "Apple Music" } } };
    return table;
}

void LoudnessDisplay::onFrame (double timestampSeconds) { frameHook.onFrame (timestampSeconds); }

void LoudnessDisplay::step (double dt)
{
    constexpr auto relaxed = std::memory_order_relaxed;
    const auto floored = [] (const std::atomic<float>& v)
    { return std::max (levelReading (v.load (relaxed)), loudnessFloor); };
    bool changed = false;
    changed |= integrated.feed (floored (meter.integratedLufs), dt);
    changed |= shortTerm.feed (floored (meter.shortTermLufs), dt);
    changed |= momentary.feed (floored (meter.momentaryLufs), dt);
    changed |= momentaryMax.feed (floored (meter.momentaryMaxLufs), dt);
    changed |= range.feed (rangeReading (meter.loudnessRangeLu.load (relaxed)), dt);
    changed |= truePeak.feed (levelReading (meter.truePeakMaxDb.load (relaxed)), dt);
    if (changed)
        repaint();
}

LoudnessDisplay::Verdict LoudnessDisplay::verdict (float integratedLufs, float targetLufs)
{
    const auto& theme = Theme::screen();
    if (integratedLufs <= noReading)
        return { "--", theme.textFaint };

    const auto d = integratedLufs - targetLufs;
    // Rounded before the sign is chosen, so that -0.04 reads "+0.0 LU" rather than "-0.0 LU".
    const auto shown = std::round (d * 10.0f) / 10.0f + 0.0f;
    const auto text = (shown >= 0.0f ? "+" : "") + juce::String (shown, 1) + " LU";
    if (std::abs (d) <= onTarget)
        return { text, theme.positive };
    return { text, d > 0.0f ? theme.warning : theme.accent.primary };
}

void LoudnessDisplay::resized()
{
    const auto b = getLocalBounds();
    resetArea = { b.getRight() - std::min (b.getWidth(), resetWidth),
                  b.getBottom() - std::min (b.getHeight(), bottomRow), std::min (b.getWidth(), resetWidth),
                  std::min (b.getHeight(), bottomRow) };
    const auto h = std::max (b.getHeight(), bottomRow);
    const auto s = std::min (h - bottomRow, tallestTarget);
    targetArea = { b.getX(), b.getY() + h - bottomRow - s, b.getWidth(), s };
    layOutRows();
}

void LoudnessDisplay::layOutRows()
{
    const auto b = getLocalBounds().toFloat();
    const auto top = b.getY() + std::min (b.getHeight(), heroHeight);
    const auto room = std::max ((float)targetArea.getY() - top, 0.0f);
    const auto fitting = std::min (numRows, (int)(room / shortestRow));

    // All five share what a display of full height leaves them; fewer spread over the room there is.
    const auto rowHeight = fitting == numRows
                               ? juce::jlimit (shortestRow, tallestRow, (b.getHeight() - heroHeight - belowRows) / 5.0f)
                               : std::min (tallestRow, room / (float)std::max (fitting, 1));

    std::array<bool, numRows> shown {};
    for (int i = 0; i < fitting; ++i)
        shown[(size_t)rowsByImportance[i]] = true;

    auto y = top;
    for (size_t r = 0; r < rowAreas.size(); ++r)
    {
        rowAreas[r] =
            shown[r] ? juce::Rectangle<float> (b.getX(), y, b.getWidth(), rowHeight) : juce::Rectangle<float>();
        y += shown[r] ? rowHeight : 0.0f;
    }
}

void LoudnessDisplay::mouseUp (const juce::MouseEvent& e)
{
    if (resetArea.contains (e.getPosition()))
        meter.resetRequested.store (true);
    else if (targetArea.contains (e.getPosition()))
        targetIndex = (targetIndex + 1) % numTargets;
    repaint();
}

void LoudnessDisplay::paint (juce::Graphics& g)
{
    const draw::DisabledLayer disabled (g, *this);
    auto bounds = getLocalBounds().toFloat();

    paintHero (g, bounds.removeFromTop (std::min (bounds.getHeight(), heroHeight)));
    paintRows (g);
    paintTarget (g);

    g.setColour (Theme::screen().text);
    g.setFont (Theme::screenLabel (11.0f));
    text::drawText (g, "reset", resetArea.toFloat(), Just::centredRight, true);
}

void LoudnessDisplay::paintHero (juce::Graphics& g, juce::Rectangle<float> hero) const
{
    drawLabel (g, "integrated", hero.removeFromTop (std::min (hero.getHeight(), heroLabelHeight)));

    const auto valueBox = hero.removeFromTop (std::min (hero.getHeight(), heroValueHeight));
    const auto value = levelText (integrated.shown);
    const auto valueFont = Theme::numeric (40.0f, Weight::semiBold);
    g.setColour (Theme::screen().text);
    g.setFont (valueFont);
    text::drawText (g, value, valueBox, Just::centredLeft, true);

    // "LUFS" sits beside the number, its foot a little above the number's box.
    const auto unitX = valueBox.getX() + (float)compat::stringWidth (valueFont, value) + 6.0f;
    const juce::Rectangle<float> unitBox (unitX, valueBox.getY(), std::max (valueBox.getRight() - unitX, 0.0f),
                                          std::max (valueBox.getHeight() - 6.0f, 0.0f));
    g.setColour (Theme::screen().textDim);
    g.setFont (Theme::font (13.0f, Weight::medium));
    text::drawText (g, "LUFS", unitBox, Just::bottomLeft, true);
}

LoudnessDisplay::RowLine LoudnessDisplay::line (Row row) const
{
    const auto plain = Theme::screen().text.withAlpha (0.9f);
    switch (row)
    {
    case Row::shortTerm:
        return { printCase ("Short-term"), levelText (shortTerm.shown), plain };
    case Row::momentary:
        return { printCase ("Momentary"), levelText (momentary.shown), plain };
    case Row::momentaryMax:
        return { printCase ("Momentary max"), levelText (momentaryMax.shown), plain };
    case Row::range:
        return { printCase ("Range (LRA)"), range.shown > 0.0f ? juce::String (range.shown, 1) + " LU" : "--.-",
                 plain };
    case Row::truePeak:
    default:
    {
        const auto peak = truePeak.shown;
        return { printCase ("true peak max"), peak <= noReading ? "--.-" : juce::String (peak, 1) + " dBTP",
                 peak > truePeakWarning ? Theme::screen().warning : plain };
    }
    }
}

void LoudnessDisplay::paintRows (juce::Graphics& g) const
{
    for (int r = 0; r < numRows; ++r)
    {
        const auto area = rowAreas[(size_t)r];
        if (area.isEmpty())
            continue;
        const auto shown = line ((Row)r);
        drawLabel (g, shown.label, area);
        drawValue (g, shown.value, area, shown.colour);
    }
}

void LoudnessDisplay::paintTarget (juce::Graphics& g) const
{
    if (targetArea.isEmpty())
        return;
    const auto& theme = Theme::screen();
    const auto box = targetArea.toFloat().reduced (0.0f, 4.0f);
    g.setColour (theme.control.withAlpha (0.7f));
    g.fillRoundedRectangle (box, 5.0f);

    // The verdict on the right keeps its width; the target's name fits into what is left.
    auto inner = box.reduced (10.0f, 0.0f);
    const auto& target = targets()[(size_t)targetIndex];
    const auto v = verdict (integrated.shown, target.lufs);
    const auto verdictFont = Theme::numeric (13.0f, Weight::semiBold);
    const auto verdictWidth = std::min ((float)compat::stringWidth (verdictFont, v.text), inner.getWidth());
    g.setColour (v.colour);
    g.setFont (verdictFont);
    text::drawText (g, v.text, inner.removeFromRight (verdictWidth), Just::centredRight, true);

    inner.removeFromRight (std::min (verdictGap, inner.getWidth()));
    g.setColour (theme.textDim);
    g.setFont (Theme::font (11.5f, Weight::medium));
    text::drawText (g, juce::String (target.name) + "  " + juce::String ((int)target.lufs), inner, Just::centredLeft,
                    true);
}

} // namespace tovan
