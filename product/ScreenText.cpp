#include "product/ScreenText.h"

#include "gui/onyx/ScreenDraw.h"
#include "plugin/Params.h"
#include "product/ModeFormulas.h"

#include <cmath>

namespace vorlan::screen
{
namespace
{
/** Values from here on show one decimal fewer. */
constexpr float oneDecimalFromHz = 10.0f;
constexpr float oneDecimalFromMs = 10.0f;
constexpr float kiloHz = 1000.0f;
constexpr float oneDecimalFromKiloHz = 10000.0f;
/** Closer to an integer than this, a grid value is labelled as that integer. */
constexpr float integerTolerance = 0.01f;
/** Below this, a moment counts as now. */
constexpr float nowSeconds = 0.001f;
constexpr float timeSteps[] = { 0.1f, 0.2f, 0.5f, 1.0f, 2.0f };
constexpr float longestTimeStep = 5.0f;
constexpr float mostStepsPerWindow = 4.5f;

juce::String decimals (float value, int places) { return juce::String (value, places); }

juce::String integer (float value) { return juce::String ((long long)std::llround (value)); }

/** Two decimals below a threshold, one from it. */
juce::String twoOrOneDecimals (float value, float oneDecimalFrom)
{
    return decimals (value, value < oneDecimalFrom ? 2 : 1);
}

juce::String divisionName (int note)
{
    const auto& table = tovan::notes::divisions();
    return table[(size_t)juce::jlimit (0, (int)table.size() - 1, note)].name;
}
} // namespace

juce::String depthText (const Settings& s) { return "DEPTH " + integer (s.depth) + " %"; }

juce::String rateText (const Settings& s)
{
    if (s.sync)
        return "RATE " + divisionName (s.note);
    return "RATE " + twoOrOneDecimals (s.rateHz, oneDecimalFromHz) + " Hz";
}

juce::String hzText (float hz)
{
    if (hz >= kiloHz)
        return twoOrOneDecimals (hz / kiloHz, oneDecimalFromKiloHz / kiloHz) + " kHz";
    return integer (hz) + " Hz";
}

juce::String valueText (const Axis& axis, float value)
{
    if (axis.log)
        return hzText (value);
    return twoOrOneDecimals (value, oneDecimalFromMs) + " ms";
}

juce::String secondsText (float secondsAgo, float step)
{
    if (secondsAgo < nowSeconds)
        return "0";
    const auto amount = step < 1.0f ? decimals (secondsAgo, 1) : integer (secondsAgo);
    return tovan::onyx::withMinus ("-" + amount) + " s";
}

juce::String referenceText (const Settings& s)
{
    // The chip's word, then the value the reference line stands on, in the axis's unit.
    const auto& shown = infoOf (s.mode).screen;
    const auto value = anchor (s);
    switch (shown.unit)
    {
    case Unit::hertz:
        return shown.referenceWord + (" " + hzText (value));
    case Unit::milliseconds:
        break;
    }
    return shown.referenceWord + (" " + decimals (value, 1) + " ms");
}

juce::String gridLabel (float value)
{
    const auto nearest = std::round (value);
    if (std::abs (value - nearest) <= integerTolerance)
        return integer (nearest);
    return decimals (value, 1);
}

float timeStep (float windowSeconds) noexcept
{
    for (const auto step : timeSteps)
        if (windowSeconds / step <= mostStepsPerWindow)
            return step;
    return longestTimeStep;
}

} // namespace vorlan::screen
