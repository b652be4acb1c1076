#pragma once

#include "product/Modes.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace vorlan
{

class VorlanProcessor;

/** The arithmetic behind the modulation screen: which parameters it follows, what value range each
    mode sweeps, where the reference sits, which depth puts the sweep's moving edge at a value, how
    the value axis and the time window are chosen and kept, and how values map to plot coordinates.
    The per-mode laws are the engine's own, so the drawn band and handle sit where the traces go.
    Values are milliseconds of delay, or Hertz in the Phaser.

    Plot coordinates have their origin at the plot's top-left; the value grid runs from y = 22 (the
    axis top) down to y = H - 30 (the axis bottom), and time from x = W - 16 (now) to x = 44 (the
    window's length ago). */
namespace screen
{

/** The parameters the screen follows. The defaults stand until the first read. */
struct Settings
{
    Mode mode = Mode::chorus;
    int voices = 2;
    int note = 0;
    float rateHz = 0.6f;
    float depth = 50.0f;
    float delayMs = 12.0f;
    float centreHz = 800.0f;
    float drift = 0.0f;
    bool sync = false;
};

/** True when any field differs: the integers and the flag exactly, the floats by inequality, so a
    NaN always counts as a change. */
bool differ (const Settings& a, const Settings& b) noexcept;

/** The value axis: logarithmic 20 Hz to 20 kHz for the Phaser, else linear milliseconds spanning
    four ticks. */
struct Axis
{
    bool log = false;
    float lo = 10.0f;
    float hi = 18.0f;
    float tick = 2.0f;

    bool operator== (const Axis& other) const noexcept
    {
        return log == other.log && lo == other.lo && hi == other.hi && tick == other.tick;
    }
};

/** A value range with hi >= lo. */
struct Span
{
    float lo = 0.0f;
    float hi = 0.0f;
};

/** The parameter values the screen reads, looked up once so that a display frame reads atomics
    only. The processor must outlive it. Message thread. */
class Sources
{
public:
    explicit Sources (VorlanProcessor& processor);

    /** The settings as the parameters stand now; while synced, the rate is the tempo-derived one the
        engine publishes (read without waiting: a value one block old shows for one frame). */
    Settings read() const noexcept;

private:
    const std::atomic<float>& publishedRate;
    const std::atomic<float>& mode;
    const std::atomic<float>& voices;
    const std::atomic<float>& note;
    const std::atomic<float>& sync;
    const std::atomic<float>& rate;
    const std::atomic<float>& depth;
    const std::atomic<float>& delay;
    const std::atomic<float>& centre;
    const std::atomic<float>& drift;
};

/** The range the mode's sweep covers at the settings' depth. */
Span band (const Settings& s) noexcept;
/** The band widened by drift: how far the traces may wander (in Through-Zero no further than the
    engine's limit of 0 to 16 ms). */
Span reach (const Settings& s) noexcept;
/** The sweep's moving edge, where the DEPTH handle sits: the band's lower end in the Flanger (its
    delay sweeps down from the set delay), the upper end in every other mode. */
float sweepEdge (const Settings& s) noexcept;
/** Where the depth puts the sweep edge before the Phaser's band is held within 20 Hz to 20 kHz:
    beyond the axis when the band is held there. The DEPTH handle's drag moves this edge, so that
    the depth follows the pointer from where it stands rather than from where the handle is drawn.
    The sweep edge itself in every other mode. */
float freeSweepEdge (const Settings& s) noexcept;
/** The reference line: the fixed 8 ms centre tap (Vibrato, Through-Zero), the centre frequency
    (Phaser) or the set delay (Chorus, Flanger). */
float anchor (const Settings& s) noexcept;
/** The depth in percent, 0 to 100, that puts the sweep edge at a value. */
float depthForEdge (const Settings& s, float value) noexcept;

/** The spans a linear axis may take, narrowest first, in ms. */
inline constexpr float axisSpans[] = { 2.0f, 4.0f, 6.0f, 8.0f, 12.0f, 20.0f, 40.0f, 80.0f };

/** The narrowest axis that holds the reach with room around it (1.6 times its width, and a
    sixteenth of the span clear at each end), on a quarter-span grid, or from 0 ms, where only the
    sixteenth above counts; 0 to 80 ms when none does. */
Axis fitAxis (const Settings& s) noexcept;
/** Whether an axis may stay while the user turns knobs: the sweep still lies inside it and has not
    shrunk to less than 30 % of it. Growing within the axis keeps it. */
bool axisStillFits (const Axis& axis, const Settings& s) noexcept;

/** Two LFO cycles, 0.5 to 10 seconds. */
float windowFor (float rateHz) noexcept;
/** Whether a window still shows between 1.4 and 3 LFO cycles at the rate. */
bool windowStillFits (float windowSeconds, float rateHz) noexcept;

/** The plot y of a value (not clamped: values off the axis map off the grid). */
float yFor (const Axis& axis, float plotHeight, float value) noexcept;

/** yFor with what it takes from the axis and the plot's height worked out once, for the many
    values of one picture: it gives the very same numbers. */
struct ValueToY
{
    ValueToY (const Axis& axis, float plotHeight) noexcept;

    float operator() (float value) const noexcept
    {
        const auto f = log ? std::log (std::max (value, 1.0f) / lo) / logRange : (value - lo) / range;
        return base - span * f;
    }

    bool log;
    float lo, range, logRange, base, span;
};

/** The value at a plot y, the inverse of yFor. */
float valueFor (const Axis& axis, float plotHeight, float y) noexcept;
/** The plot x of a moment some seconds ago. */
float xForSecondsAgo (float plotWidth, float windowSeconds, float secondsAgo) noexcept;

} // namespace screen
} // namespace vorlan
