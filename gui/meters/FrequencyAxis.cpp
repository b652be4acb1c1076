/*
 * Turns frequencies and levels into pixel positions and paints a spectrum grid with them.
 * paintGrid checks the area and the frequency limits, draws the lines, then sets the font and
 * colour that both label painters rely on. Level lines and level labels take their values from the
 * same walk, forEachLevel, so a number cannot drift from its line. Nothing here changes the axis
 * itself.
 */
#include "gui/meters/FrequencyAxis.h"

#include "gui/Fonts.h"
#include "gui/Text.h"
#include "gui/Theme.h"
#include "gui/compat/Pixels.h"
#include "gui/compat/StringBounds.h"

#include <cmath>

namespace tovan
{
namespace
{
constexpr float kGridFrequencies[] = {
    20,  30,  40,  50,   60,   70,   80,   90,   100,  200,  300,  400,  500,   600,
    700, 800, 900, 1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000, 10000, 20000
};

struct FrequencyLabel
{
    float hz;
    const char* text;
};

// Each of these is also a grid frequency, so a label has a line above it. A new entry needs its
// line in the table above.
constexpr FrequencyLabel kFrequencyLabels[] = { { 50, "50" },   { 100, "100" }, { 200, "200" }, { 500, "500" },
                                                { 1000, "1k" }, { 2000, "2k" }, { 5000, "5k" }, { 10000, "10k" } };

constexpr float kLabelFontSize = 11.0f;
/** Labels keep this far from the edges of the area. */
constexpr float kLabelInset = 3.0f;
/** The level labels sit right-aligned in a box this wide, this far from the right edge. */
constexpr float kLevelLabelWidth = 34.0f;
constexpr float kLevelLabelRight = 38.0f;
/** A step so small that it would fill the area with lines draws none. */
constexpr float kMaxLevelLines = 200.0f;

// Exact comparison works because the values come straight from the table of whole numbers.
bool isDecade (float hz) { return hz == 100.0f || hz == 1000.0f || hz == 10000.0f; }

bool inRange (float hz, float lo, float hi) { return hz >= lo && hz <= hi; }

// Lines and labels both round through here, so a label is centred on the pixel its line occupies.
int pixelLine (float position) { return compat::roundPixelToInt (static_cast<double> (position)); }
} // namespace

// Equal ratios take equal widths: over 20..20000 Hz, three decades, 200 Hz lies 100 px into a 300
// px area and 2000 Hz 200 px. Needs hz and minHz above 0 and maxHz different from minHz.
float FrequencyAxis::xForHz (float hz, juce::Rectangle<float> area) const
{
    return area.getX() + area.getWidth() * std::log (hz / minHz) / std::log (maxHz / minHz);
}

// Pixels grow downwards, so maxDb is at the top: over -84..6 dB and 180 px, 0 dB lies 180 * 6 / 90
// = 12 px down.
float FrequencyAxis::yForDb (float db, juce::Rectangle<float> area) const
{
    return area.getY() + area.getHeight() * (maxDb - db) / (maxDb - minDb);
}

template <typename Function>
void FrequencyAxis::forEachLevel (float dbStep, Function&& f) const
{
    // The negated comparisons also turn away NaN. Over 90 dB a step of 0.5 makes 180 lines and
    // passes; 0.4 makes 225 and draws none.
    if (!(dbStep > 0.0f) || !(maxDb > minDb) || (maxDb - minDb) / dbStep > kMaxLevelLines)
        return;
    // Counted in whole steps, so that the levels are exact multiples and 0 dB is met exactly.
    for (auto step = std::ceil (minDb / dbStep); step * dbStep <= maxDb; step += 1.0f)
        f (step * dbStep);
}

void FrequencyAxis::paintGrid (juce::Graphics& g, juce::Rectangle<float> area, bool labels, float dbStep) const
{
    // Keeps the logarithms and the division in xForHz defined. The level range is tested in
    // forEachLevel instead, so a bad one still leaves the frequency lines.
    if (area.isEmpty() || !(minHz > 0.0f) || !(maxHz > minHz))
        return;

    paintFrequencyLines (g, area);
    paintLevelLines (g, area, dbStep);
    if (!labels)
        return;

    g.setFont (Theme::numeric (kLabelFontSize, Weight::medium));
    g.setColour (Theme::screen().textDim);
    const auto labelHeight = std::ceil (g.getCurrentFont().getHeight()) + 2.0f;
    paintFrequencyLabels (g, area, labelHeight);
    paintLevelLabels (g, area, dbStep, labelHeight);
}

void FrequencyAxis::paintFrequencyLines (juce::Graphics& g, juce::Rectangle<float> area) const
{
    const auto& screen = Theme::screen();
    for (auto hz : kGridFrequencies)
    {
        // Skipped, since xForHz does not clamp and the line would land outside the area.
        if (!inRange (hz, minHz, maxHz))
            continue;
        g.setColour (isDecade (hz) ? screen.gridMajor.withMultipliedAlpha (0.85f)
                                   : screen.gridMinor.withMultipliedAlpha (0.75f));
        g.drawVerticalLine (pixelLine (xForHz (hz, area)), area.getY(), area.getBottom());
    }
}

void FrequencyAxis::paintLevelLines (juce::Graphics& g, juce::Rectangle<float> area, float dbStep) const
{
    const auto& screen = Theme::screen();
    forEachLevel (dbStep,
                  [&] (float level)
                  {
                      g.setColour (level == 0.0f ? screen.gridMajor.withMultipliedAlpha (0.85f)
                                                 : screen.gridMinor.withMultipliedAlpha (0.9f));
                      g.drawHorizontalLine (pixelLine (yForDb (level, area)), area.getX(), area.getRight());
                  });
}

void FrequencyAxis::paintFrequencyLabels (juce::Graphics& g, juce::Rectangle<float> area, float labelHeight) const
{
    const auto font = g.getCurrentFont();
    for (const auto& label : kFrequencyLabels)
    {
        if (!inRange (label.hz, minHz, maxHz))
            continue;
        const auto width = std::ceil (compat::stringBounds (font, label.text).getWidth()) + 2.0f;
        auto left = static_cast<float> (pixelLine (xForHz (label.hz, area))) - width / 2.0f;
        // Pushes a label inwards at the edges: in an area from 0 to 300, a 20 px label on a line
        // at 5 starts at 3 instead of -5, and on a line at 295 at 277 instead of 285.
        left = left < area.getX() + kLabelInset ? area.getX() + kLabelInset
                                                : std::min (left, area.getRight() - kLabelInset - width);
        const juce::Rectangle<float> box (left, area.getBottom() - labelHeight - kLabelInset, width, labelHeight);
        text::drawText (g, label.text, box, juce::Justification::centred, false);
    }
}

void FrequencyAxis::paintLevelLabels (juce::Graphics& g, juce::Rectangle<float> area, float dbStep,
                                      float labelHeight) const
{
    const auto highest = area.getY() + labelHeight / 2.0f + 1.0f;
    // Half a label plus the row of frequency labels and its inset. With a height of 15 and a
    // bottom at 200 this is 174.5: the box then ends at 182, just where the frequency row begins.
    const auto lowest = area.getBottom() - 1.5f * labelHeight - kLabelInset;
    forEachLevel (dbStep,
                  [&] (float level)
                  {
                      const auto y = static_cast<float> (pixelLine (yForDb (level, area)));
                      // Drops this label alone; its line stays and the walk goes on to the next
                      // level.
                      if (y < highest || y > lowest)
                          return;
                      const juce::Rectangle<float> box (area.getRight() - kLevelLabelRight, y - labelHeight / 2.0f,
                                                        kLevelLabelWidth, labelHeight);
                      text::drawText (g, juce::String (compat::roundPixelToInt (static_cast<double> (level))), box,
                                      juce::Justification::centredRight, false);
                  });
}

} // namespace tovan
