/*
 * Builds the functions that turn one wheel notch into a new plain value. defaultFor looks at the
 * parameter's type, then at the unit its mid-range text ends with, and picks a fixed grid, the
 * time ladder or a sorted list. The grid and time rules both end in snapAlong, which moves to a
 * multiple of the step, while list searches its entries. The returned rules capture what they need
 * by value and keep no reference to the parameter.
 */
#include "gui/Wheel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace tovan::wheel
{
namespace
{
constexpr double fineFactor = 0.2;
// A value within this many steps of a multiple counts as on it, so float noise never skips a step.
constexpr double gridTolerance = 0.001;
constexpr int textLength = 32;

double stepFor (double step, bool fine) { return fine ? fineFactor * step : step; }

/** The next multiple of s above or below v. */
float snapAlong (double v, double s, int direction)
{
    // With a step of 1, 3.2 goes up to 4, and 2.9995 also goes to 4 because it already counts as
    // 3.
    if (direction > 0)
        return static_cast<float> (s * (std::floor (v / s + gridTolerance) + 1.0));
    // Mirror of the upward case: with a step of 1, 3.2 goes down to 3 and 3.0005 goes to 2.
    return static_cast<float> (s * (std::ceil (v / s - gridTolerance) - 1.0));
}

/** The millisecond ladder: the step of the first bound the (nudged) value lies under. */
double timeStep (double ms)
{
    struct Rung
    {
        double under, step;
    };
    static constexpr std::array<Rung, 11> ladder { { { 0.1, 0.01 },
                                                     { 1.0, 0.1 },
                                                     { 5.0, 0.5 },
                                                     { 20.0, 1.0 },
                                                     { 50.0, 2.0 },
                                                     { 100.0, 5.0 },
                                                     { 200.0, 10.0 },
                                                     { 500.0, 20.0 },
                                                     { 1000.0, 50.0 },
                                                     { 2000.0, 100.0 },
                                                     { 5000.0, 200.0 } } };
    constexpr double topStep = 500.0;
    // The bounds must stay in ascending order, since the first match wins. Zero and negative
    // values take the smallest step.
    for (const auto& rung : ladder)
        if (ms < rung.under)
            return rung.step;
    return topStep;
}

// A value on a bound takes the larger step upwards and the smaller one downwards.
constexpr double upwardNudge = 1.0001;
constexpr double downwardNudge = 0.9999;

/** Parameters held in seconds that show milliseconds: the ladder applied to the value x 1000. */
Rule secondsTime()
{
    // For example, 0.005 s becomes 5 ms, one notch up gives 6 ms, and the result is 0.006 s.
    return [ms = time()] (float seconds, int direction, bool fine)
    { return ms (seconds * 1000.0f, direction, fine) / 1000.0f; };
}

/** The time rule for a parameter whose mid text ends with " ms" or " s". */
Rule timeRuleFor (juce::RangedAudioParameter& parameter, const juce::String& midText)
{
    constexpr double secondsToMs = 1000.0;
    constexpr double heldInSecondsTolerance = 50.0;

    const auto mid = static_cast<double> (parameter.convertFrom0to1 (0.5f));
    const auto number = midText.retainCharacters ("0123456789.").getDoubleValue();
    const auto ms = midText.endsWith (" ms") ? number : number * secondsToMs;
    // The shown milliseconds divided by the held value reveal the unit: 0.5 shown as "500 ms"
    // gives 1000, so the parameter holds seconds, while 500 shown the same way gives 1. The
    // tolerance absorbs rounding in the text, and a mid value of zero must not reach the division.
    if (mid > 0.0 && std::abs (ms / mid - secondsToMs) < heldInSecondsTolerance)
        return secondsTime();
    return time();
}
} // namespace

Rule linear (float step)
{
    return [step] (float plain, int direction, bool fine)
    { return snapAlong (plain, stepFor (step, fine), direction); };
}

Rule time()
{
    return [] (float plain, int direction, bool fine)
    {
        const auto v = static_cast<double> (plain);
        // The nudge only selects the rung; the snap uses the real value. From 5 ms, upwards looks
        // up 5.0005 and steps by 1 to 6, downwards looks up 4.9995 and steps by 0.5 to 4.5.
        const auto nudged = v * (direction > 0 ? upwardNudge : downwardNudge);
        return snapAlong (v, stepFor (timeStep (nudged), fine), direction);
    };
}

Rule list (std::vector<float> values)
{
    // Both searches below rely on ascending order to find the nearest neighbour first.
    std::sort (values.begin(), values.end());
    return [values = std::move (values)] (float plain, int direction, bool) -> float
    {
        if (values.empty())
            return plain;
        // The tolerance grows with the value, 0.02 at 20, but stays at 0.001 for magnitudes up to
        // 1, so an entry reached with rounding error is not returned again.
        const auto tolerance = 0.001f * std::max (std::abs (plain), 1.0f);
        if (direction > 0)
        {
            const auto above =
                std::find_if (values.begin(), values.end(), [&] (float entry) { return entry > plain + tolerance; });
            return above != values.end() ? *above : values.back();
        }
        const auto below =
            std::find_if (values.rbegin(), values.rend(), [&] (float entry) { return entry < plain - tolerance; });
        return below != values.rend() ? *below : values.front();
    };
}

std::vector<float> ratioList (float maximum)
{
    constexpr float tolerance = 0.001f;
    std::vector<float> ratios { 1, 2, 3, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24 };
    ratios.erase (std::remove_if (ratios.begin(), ratios.end(), [&] (float r) { return r > maximum + tolerance; }),
                  ratios.end());
    // A maximum of 5 gives 1, 2, 3, 4, 5, and one of 20 adds nothing. The empty test comes first
    // because back() needs an entry; a maximum below 1 leaves just itself.
    if (ratios.empty() || ratios.back() < maximum - tolerance)
        ratios.push_back (maximum);
    return ratios;
}

Rule defaultFor (juce::RangedAudioParameter& parameter)
{
    // The type is tested before the text, so a choice whose name happens to end in a unit still
    // moves by one entry.
    if (dynamic_cast<juce::AudioParameterChoice*> (&parameter) != nullptr ||
        dynamic_cast<juce::AudioParameterInt*> (&parameter) != nullptr ||
        dynamic_cast<juce::AudioParameterBool*> (&parameter) != nullptr)
        return linear (1.0f);

    const auto text = parameter.getText (0.5f, textLength).trim();
    const auto& range = parameter.getNormalisableRange();
    const auto span = range.end - range.start;

    if (text.endsWith (" dB"))
        return linear (span < 12.0f ? 0.5f : 1.0f);
    if (text.endsWith (" ms") || text.endsWith (" s"))
        return timeRuleFor (parameter, text);
    if (text.endsWith (": 1"))
        return list (ratioList (range.end));
    if (text.endsWith ("%"))
        return linear (span < 50.0f ? 1.0f : 5.0f);
    return {};
}

} // namespace tovan::wheel
