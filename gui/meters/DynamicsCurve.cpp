/*
 * Draws a transfer curve over a fixed decibel grid, with a dot that follows a live level. Two
 * paths meet in shownDb: step, run by the frame hook, eases it toward the latest reading and asks
 * for a repaint while it moves, and paint reads it to place the dot. Grid, curve and dot share one
 * mapping, pointFor, so they stay aligned at any size. Painting goes from back to front: grid,
 * curve, dot.
 */
#include "gui/meters/DynamicsCurve.h"

#include "gui/Draw.h"
#include "gui/Theme.h"
#include "gui/compat/Pixels.h"

#include <cmath>

namespace tovan
{
namespace
{
constexpr float plotInset = 4.0f;
constexpr float gridStepDb = 12.0f;

constexpr float unityWidth = 1.0f;
constexpr float unityDashes[] = { 4.0f, 5.0f };
constexpr float unityAlpha = 0.5f;

constexpr float curveWidth = 2.2f;
/** The glow under the curve on dark screens: a wide faint stroke, then a narrower stronger one. */
constexpr float outerGlowWidth = 4.4f;
constexpr float outerGlowOpacity = 0.04f;
constexpr float innerGlowWidth = 3.2f;
constexpr float innerGlowOpacity = 0.08f;

constexpr float haloSize = 20.0f;
constexpr float haloAlpha = 0.25f;
constexpr float dotSize = 7.0f;

/** A level clamped onto an axis; a NaN (a transfer function gone wrong) lands on the low end. */
float onAxis (float db, float lowDb, float highDb) { return db > lowDb ? std::min (db, highDb) : lowDb; }
} // namespace

// The callback captures this. frameHook is the last member declared, so it is built after the
// members step uses and destroyed before them.
DynamicsCurve::DynamicsCurve (Transfer function, AtomicLevel* source)
    : transfer (std::move (function))
    , level (source)
    , frameHook (*this, [this] (double, double dt) { step (dt); })
{
    setInterceptsMouseClicks (false, false);
}

DynamicsCurve::~DynamicsCurve() = default;

void DynamicsCurve::onFrame (double timestampSeconds) { frameHook.onFrame (timestampSeconds); }

void DynamicsCurve::step (double dt)
{
    if (level != nullptr)
    {
        // A reading that is not a number keeps the last one, and an infinite one is held to the
        // largest level there is: either would stick in the eased value for good (inf - inf).
        const auto reading = level->read();
        if (!std::isnan (reading))
        {
            const auto f = juce::jlimit (AtomicLevel::silence, -AtomicLevel::silence, reading);
            // Compared with the shown value, not the old target: at -30 shown, a reading of -12
            // rises in 35 ms and one of -48 falls in 220 ms.
            shownDb.tauMs = f > shownDb.current ? riseMs : fallMs;
            shownDb.target = f;
        }
    }
    // The curve itself is static: only a moving dot needs a new picture.
    if (shownDb.step (dt))
        repaint();
}

juce::Rectangle<float> DynamicsCurve::plotBounds() const noexcept
{
    return getLocalBounds().toFloat().reduced (plotInset);
}

// For a plot from 4 to 204 px both ways, -30 dB in and -15 dB out give x = 4 + 200 * 30 / 60 = 104
// and y = 204 - 200 * 45 / 60 = 54.
juce::Point<float> DynamicsCurve::pointFor (float inDb, float outDb) const noexcept
{
    const auto plot = plotBounds();
    const auto span = maxDb - minDb;
    return { plot.getX() + plot.getWidth() * (onAxis (inDb, minDb, maxDb) - minDb) / span,
             plot.getBottom() - plot.getHeight() * (onAxis (outDb, minDb, maxDb) - minDb) / span };
}

// Calling an empty std::function throws, so paint must test transfer before anything reaches this.
float DynamicsCurve::outputFor (float inDb) const { return onAxis (transfer (inDb), minDb, maxDb); }

void DynamicsCurve::paint (juce::Graphics& g)
{
    const draw::DisabledLayer disabled (g, *this);
    paintGrid (g);
    if (!transfer)
        return;
    paintCurve (g);

    if (shownDb.current > minDb)
    {
        const auto& theme = Theme::screen();
        const auto dot = pointFor (shownDb.current, outputFor (shownDb.current));
        g.setColour (theme.accent.primary.withAlpha (haloAlpha));
        g.fillEllipse (juce::Rectangle<float> (haloSize, haloSize).withCentre (dot));
        g.setColour (theme.highlight);
        g.fillEllipse (juce::Rectangle<float> (dotSize, dotSize).withCentre (dot));
    }
}

void DynamicsCurve::paintGrid (juce::Graphics& g) const
{
    const auto& theme = Theme::screen();
    const auto plot = plotBounds();
    g.setColour (theme.gridMinor);
    // The step divides the 60 dB span evenly, so the lines run -60, -48 .. 0 and both edges get
    // one. Both axes share the range, so one point on the diagonal places a line each way.
    for (auto d = minDb; d <= maxDb; d += gridStepDb)
    {
        const auto p = pointFor (d, d);
        g.drawVerticalLine (compat::roundPixelToInt (p.x), plot.getY(), plot.getBottom());
        g.drawHorizontalLine (compat::roundPixelToInt (p.y), plot.getX(), plot.getRight());
    }

    juce::Path unity;
    unity.startNewSubPath (pointFor (minDb, minDb));
    unity.lineTo (pointFor (maxDb, maxDb));
    juce::Path dashed;
    // The stroke comes back as an outline, hence the fill below. The 2 is the length of
    // unityDashes: 4 px drawn, 5 px left out.
    juce::PathStrokeType (unityWidth).createDashedStroke (dashed, unity, unityDashes, 2);
    g.setColour (theme.textFaint.withAlpha (unityAlpha));
    g.fillPath (dashed);
}

void DynamicsCurve::paintCurve (juce::Graphics& g) const
{
    const auto& theme = Theme::screen();
    const auto plot = plotBounds();
    if (plot.isEmpty()) // the gradient needs two distinct corners
        return;

    juce::Path curve;
    for (int i = 0; i < numPoints; ++i)
    {
        // Dividing by numPoints - 1 lands the last point on maxDb: 160 steps of 0.375 dB, with i =
        // 80 at -30 dB.
        const auto in = minDb + (float)i * (maxDb - minDb) / (float)(numPoints - 1);
        const auto p = pointFor (in, outputFor (in));
        if (i == 0)
            curve.startNewSubPath (p);
        else
            curve.lineTo (p);
    }

    // Restores the clip on return. The dot's halo, painted afterwards, reaches 10 px from its
    // centre and would otherwise be cut at the plot's edge.
    const juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (compat::roundPixelRect (plot));
    g.setGradientFill (juce::ColourGradient (theme.accent.primary, plot.getBottomLeft(), theme.accent.secondary,
                                             plot.getTopRight(), false));
    const auto stroke = [&] (float width, float opacity)
    {
        // Replaces the opacity and keeps the gradient, so one fill serves all the strokes.
        g.setOpacity (opacity);
        g.strokePath (curve, juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    };
    if (theme.isDark)
    {
        stroke (outerGlowWidth, outerGlowOpacity);
        stroke (innerGlowWidth, innerGlowOpacity);
    }
    stroke (curveWidth, 1.0f);
}

} // namespace tovan
