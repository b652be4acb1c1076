#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <vector>

/** How one mouse-wheel notch moves a parameter, in the parameter's own plain units: whole or half
    decibels, milliseconds on a ladder of steps, fixed percentages, ratio steps, one choice at a time.
    Every rule is a pure function of its arguments. */
namespace tovan::wheel
{

/** Given the current plain value, a direction (positive means upwards, zero or less downwards) and
    the fine flag (Shift held), the plain value one notch away. The caller clamps the result to the
    parameter's range. An empty rule means the parameter has none. */
using Rule = std::function<float (float plain, int direction, bool fine)>;

/** The rule for a parameter, chosen once from its type and from the text it shows at mid-range;
    empty when nothing fits. */
Rule defaultFor (juce::RangedAudioParameter& parameter);

/** Steps to the next multiple of step (of step / 5 when fine) in the direction of travel, so a value
    between multiples lands on the grid first. */
Rule linear (float step);

/** Milliseconds on a ladder whose step grows with the value (0.01 ms below 0.1 ms up to 500 ms
    from 5 s on). */
Rule time();

/** The neighbouring entry of a list of values; the fine flag is ignored. */
Rule list (std::vector<float> values);

/** The ratio steps 1, 2, 3, 4, 6, 8 ... 24 up to maximum, ending on maximum itself. */
std::vector<float> ratioList (float maximum);

} // namespace tovan::wheel
