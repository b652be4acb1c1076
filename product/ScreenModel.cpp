#include "product/ScreenModel.h"

#include "product/Ids.h"
#include "product/ModeFormulas.h"
#include "product/VorlanProcessor.h"

#include <algorithm>
#include <cmath>

namespace vorlan::screen
{
namespace
{
// The modes' laws are the engine's (ModeFormulas.h): the Chorus sweeps up to kSweepMs above its
// delay, Vibrato half of it either side of the centre tap, the Flanger down to its floor, the Phaser
// up to kPhaserDepthOctaves either side of its centre, Through-Zero as far as its range either side
// of the centre tap, drift included (so its delay never goes below 0 ms nor above twice the tap).
using namespace formulas;
constexpr float vibratoSweepMs = kSweepMs / 2.0f;
/** The Hz axis ends here; the Phaser's band is held within it. */
constexpr float lowestHz = kLowestPhaserHz;
constexpr float highestHz = 20000.0f;
/** An axis holds the reach with this much room: 1.6 times its width. */
constexpr float axisRoom = 1.6f;
/** A sweep that shrinks below this share of the axis span asks for a narrower axis. */
constexpr float axisShrink = 0.3f;
/** The axis taken when no span holds the sweep. */
constexpr Axis fallbackAxis { false, 0.0f, 80.0f, 20.0f };
/** The window shows two LFO cycles, kept while it shows between 1.4 and 3. */
constexpr float windowCycles = 2.0f;
constexpr float fewestCycles = 1.4f;
constexpr float mostCycles = 3.0f;
constexpr float slowestRateHz = 0.01f;
constexpr float shortestWindow = 0.5f;
constexpr float longestWindow = 10.0f;
/** Plot margins: the value grid from y = 22 to H - 30, time from x = 44 to W - 16. */
constexpr float gridTop = 22.0f;
constexpr float gridBottomMargin = 30.0f;
constexpr float timeLeft = 44.0f;
constexpr float timeRightMargin = 16.0f;

const std::atomic<float>& rawValue (VorlanProcessor& processor, const juce::String& id)
{
    auto* value = processor.apvts.getRawParameterValue (id);
    jassert (value != nullptr);
    return *value;
}

int roundedIndex (const std::atomic<float>& value) noexcept
{
    return (int)std::lround (value.load (std::memory_order_relaxed));
}

float depthShare (const Settings& s) noexcept { return s.depth / 100.0f; }

/** Whether the mode's values are frequencies, on the logarithmic axis. */
bool onHertzAxis (const Settings& s) noexcept { return infoOf (s.mode).screen.unit == Unit::hertz; }

/** Half away from zero, as the axis grid rounds. */
float roundAway (float x) noexcept { return std::round (x); }

/** The height of the value grid, at least one pixel so that a tiny plot divides by no zero. */
float gridSpan (float plotHeight) noexcept { return std::max (plotHeight - gridTop - gridBottomMargin, 1.0f); }
} // namespace

bool differ (const Settings& a, const Settings& b) noexcept
{
    return a.mode != b.mode || a.voices != b.voices || a.note != b.note || a.sync != b.sync || a.rateHz != b.rateHz ||
           a.depth != b.depth || a.delayMs != b.delayMs || a.centreHz != b.centreHz || a.drift != b.drift;
}

Sources::Sources (VorlanProcessor& p)
    : publishedRate (p.currentRateHz)
    , mode (rawValue (p, ids::mode))
    , voices (rawValue (p, ids::voices))
    , note (rawValue (p, ids::note))
    , sync (rawValue (p, ids::sync))
    , rate (rawValue (p, ids::rate))
    , depth (rawValue (p, ids::depth))
    , delay (rawValue (p, ids::delay))
    , centre (rawValue (p, ids::centre))
    , drift (rawValue (p, ids::drift))
{
}

Settings Sources::read() const noexcept
{
    constexpr auto relaxed = std::memory_order_relaxed;
    Settings s;
    s.mode = modeAt (roundedIndex (mode));
    s.voices = infoOf (s.mode).controls.voices ? roundedIndex (voices) : 1;
    s.note = roundedIndex (note);
    s.sync = sync.load (relaxed) > 0.5f;
    s.rateHz = s.sync ? publishedRate.load (relaxed) : rate.load (relaxed);
    s.depth = depth.load (relaxed);
    s.delayMs = delay.load (relaxed);
    s.centreHz = centre.load (relaxed);
    s.drift = drift.load (relaxed);
    return s;
}

Span band (const Settings& s) noexcept
{
    const auto d = depthShare (s);
    Span span;
    switch (s.mode)
    {
    case Mode::chorus:
        span = { s.delayMs, s.delayMs + kSweepMs * d };
        break;
    case Mode::flanger:
        span = { (1.0f - d) * (s.delayMs - kFlangerFloorMs) + kFlangerFloorMs, s.delayMs };
        break;
    case Mode::phaser:
        span = { std::clamp (s.centreHz * std::exp2 (-kPhaserDepthOctaves * d), lowestHz, highestHz),
                 std::clamp (s.centreHz * std::exp2 (kPhaserDepthOctaves * d), lowestHz, highestHz) };
        break;
    case Mode::vibrato:
        span = { kCentreTapMs - vibratoSweepMs * d, kCentreTapMs + vibratoSweepMs * d };
        break;
    case Mode::throughZero:
    {
        const auto sweep = throughZeroDepthMs (s.delayMs, d);
        span = { kCentreTapMs - sweep, kCentreTapMs + sweep };
        break;
    }
    }
    span.hi = std::max (span.hi, span.lo);
    return span;
}

Span reach (const Settings& s) noexcept
{
    const auto b = band (s);
    switch (infoOf (s.mode).path)
    {
    case Path::throughZero:
    {
        // Drift can carry the sweep no further than the engine's limit: the traces never show a
        // delay below 0 ms, so the axis need not make room for one.
        const auto x = (b.hi - kCentreTapMs) * kDriftThroughZeroShare * s.drift / 100.0f;
        const auto lo = std::max (b.lo - x, kCentreTapMs - kThroughZeroRangeMs);
        const auto hi = std::min (std::max (b.hi + x, b.lo - x), kCentreTapMs + kThroughZeroRangeMs);
        return { lo, std::max (hi, lo) };
    }
    case Path::delayLine:
    case Path::allpassCascade:
        break;
    }
    // A share of the band either way (the Phaser's octaves drawn as the delay lines' share).
    const auto w = kDriftDelayShare * s.drift / 100.0f;
    return { b.lo * (1.0f - w), std::max (b.hi * (1.0f + w), b.lo * (1.0f - w)) };
}

float sweepEdge (const Settings& s) noexcept
{
    const auto b = band (s);
    switch (infoOf (s.mode).screen.edge)
    {
    case Edge::lower:
        return b.lo;
    case Edge::upper:
        break;
    }
    return b.hi;
}

float freeSweepEdge (const Settings& s) noexcept
{
    switch (s.mode)
    {
    case Mode::phaser:
        return s.centreHz * std::exp2 (kPhaserDepthOctaves * depthShare (s));
    case Mode::chorus:
    case Mode::flanger:
    case Mode::vibrato:
    case Mode::throughZero:
        break; // no band held within the axis
    }
    return sweepEdge (s);
}

float anchor (const Settings& s) noexcept
{
    switch (infoOf (s.mode).screen.anchor)
    {
    case Anchor::centreTap:
        return kCentreTapMs;
    case Anchor::centreFrequency:
        return s.centreHz;
    case Anchor::setDelay:
        break;
    }
    return s.delayMs;
}

float depthForEdge (const Settings& s, float value) noexcept
{
    float r = 0.0f;
    switch (s.mode)
    {
    case Mode::chorus:
        r = (value - s.delayMs) / kSweepMs;
        break;
    case Mode::flanger:
        r = 1.0f - (value - kFlangerFloorMs) / std::max (s.delayMs - kFlangerFloorMs, 0.01f);
        break;
    case Mode::phaser:
        r = std::log2 (std::max (value, 1.0f) / s.centreHz) / kPhaserDepthOctaves;
        break;
    case Mode::vibrato:
        r = (value - kCentreTapMs) / vibratoSweepMs;
        break;
    case Mode::throughZero:
        r = (value - kCentreTapMs) / std::max (std::min (s.delayMs, kThroughZeroRangeMs), 0.01f);
        break;
    }
    const auto percent = 100.0f * r;
    // Written so that a NaN lands on 0 rather than passing through.
    return percent > 0.0f ? std::min (percent, 100.0f) : 0.0f;
}

Axis fitAxis (const Settings& s) noexcept
{
    if (onHertzAxis (s))
        return { true, lowestHz, highestHz, 0.0f };

    const auto r = reach (s);
    const auto need = axisRoom * (r.hi - r.lo);
    const auto mid = (r.lo + r.hi) / 2.0f;
    for (const auto span : axisSpans)
    {
        const auto tick = span / 4.0f;
        const auto margin = span / 16.0f;
        const auto offset = std::max (roundAway ((mid - span / 2.0f) / tick) * tick, 0.0f);
        // Nothing lies below 0 ms, so an axis that starts there needs neither a margin nor room
        // beneath the sweep: it is the narrowest that holds the sweep's top clear of its own. A
        // flanger swept down to its floor, or a through-zero sweep from 0 ms, shows on it.
        if (offset == 0.0f)
        {
            if (r.lo >= 0.0f && r.hi <= span - margin)
                return { false, 0.0f, span, tick };
            continue;
        }
        if (need <= span && r.lo >= offset + margin && r.hi <= offset + span - margin)
            return { false, offset, offset + span, tick };
    }
    return fallbackAxis;
}

bool axisStillFits (const Axis& axis, const Settings& s) noexcept
{
    if (onHertzAxis (s) != axis.log)
        return false;
    if (axis.log)
        return true;
    const auto r = reach (s);
    const auto smallestTick = axisSpans[0] / 4.0f;
    return r.lo >= axis.lo && r.hi <= axis.hi &&
           (4.0f * axis.tick * axisShrink <= axisRoom * (r.hi - r.lo) || axis.tick <= smallestTick);
}

float windowFor (float rateHz) noexcept
{
    // A NaN rate counts as the slowest.
    const auto rate = rateHz > slowestRateHz ? rateHz : slowestRateHz;
    return std::clamp (windowCycles / rate, shortestWindow, longestWindow);
}

bool windowStillFits (float windowSeconds, float rateHz) noexcept
{
    const auto cycles = windowSeconds * rateHz;
    return cycles >= fewestCycles && cycles <= mostCycles;
}

ValueToY::ValueToY (const Axis& axis, float plotHeight) noexcept
    : log (axis.log)
    , lo (axis.lo)
    , range (axis.hi - axis.lo)
    , logRange (axis.log ? std::log (axis.hi / axis.lo) : 1.0f)
    , base (plotHeight - gridBottomMargin)
    , span (gridSpan (plotHeight))
{
}

float yFor (const Axis& axis, float plotHeight, float value) noexcept { return ValueToY (axis, plotHeight) (value); }

float valueFor (const Axis& axis, float plotHeight, float y) noexcept
{
    const auto f = ((plotHeight - gridBottomMargin) - y) / gridSpan (plotHeight);
    return axis.log ? axis.lo * std::pow (axis.hi / axis.lo, f) : axis.lo + f * (axis.hi - axis.lo);
}

float xForSecondsAgo (float plotWidth, float windowSeconds, float secondsAgo) noexcept
{
    const auto now = plotWidth - timeRightMargin;
    return now - (now - timeLeft) * secondsAgo / windowSeconds;
}

} // namespace vorlan::screen
