/*
 * Turns sparse random draws into a slow wandering value for each sample, ramping from one smoothed
 * draw to the next. A generator must be prepared first; after that, blocks go through the pair
 * entry point, which picks a loop by whether every amount is positive and whether both generators
 * stand at the same position. The fast loops alternate between a stretch without draws and one
 * call of process, which makes the draw and moves the origin.
 */
#include "product/dsp/DriftGenerator.h"

#include "product/dsp/Pair.h"

#include <algorithm>

namespace vorlan::dsp
{
namespace
{
// A 0.5 Hz one-pole at the 1 kHz update rate: 1 - exp(-2 pi x 0.5 / 1000).
constexpr float kLowPassCoefficient = 0.0031366630f;
// Brings the twice-filtered noise to about full scale before the clamp.
constexpr float kGain = 30.901911f;
constexpr double kUpdatesPerSecond = 1000.0;
} // namespace

void DriftGenerator::prepare (double sampleRate, std::uint32_t newSeed) noexcept
{
    coefficient = kLowPassCoefficient;
    gain = kGain;
    // At 44100 Hz the step is about 0.0227, so a draw falls about every 44 samples. The floor of 1
    // keeps a zero or negative rate from giving an infinite or negative step.
    step = kUpdatesPerSecond / std::max (sampleRate, 1.0);
    stepsPerDraw = 1.0 / step;
    seed = newSeed;
    // Comes last because reset copies the seed into the running state.
    reset();
}

void DriftGenerator::reset() noexcept
{
    low1 = low2 = previous = next = 0.0f;
    // Starting at 1 makes the first drifting sample draw at once, ramping up from 0.
    position = origin = 1.0;
    stepsSinceOrigin = 0;
    state = seed;
}

// Expects position >= 1 and keeps the fraction past it. Process repeats the call while a whole
// unit remains: with a step of 2, position 3 takes three draws and ends at 0.
void DriftGenerator::drawNext() noexcept
{
    previous = next;
    position -= 1.0;

    // A zero state would stay zero through these shifts, so the seed must be nonzero.
    auto x = state;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    state = x;

    const auto r = (float)(double)(std::int32_t)x * (1.0f / 2147483648.0f);
    low1 += (r - low1) * coefficient;
    low2 += (low1 - low2) * coefficient;
    next = std::clamp (gain * low2, -1.0f, 1.0f);
}

VORLAN_WIDE_VECTORS void DriftGenerator::processPair (DriftGenerator& first, DriftGenerator& second,
                                                      const float* amounts, int count, float* firstValues,
                                                      float* secondValues) noexcept
{
    auto still = 0;
    for (int i = 0; i < count; ++i)
        still += amounts[i] > 0.0f ? 0 : 1;
    // One still amount sends the whole block through process, since a still sample doesn't advance
    // the position and the fast loops assume one step per sample.
    if (still > 0)
    {
        for (int i = 0; i < count; ++i)
        {
            firstValues[i] = first.process (amounts[i]);
            secondValues[i] = second.process (amounts[i]);
        }
        return;
    }
    // The two generators of a stereo pair step alike (the same step from the same reset), so their
    // positions, and the samples that draw, are worked out once for both.
    if (first.origin == second.origin && first.step == second.step && first.stepsSinceOrigin == second.stepsSinceOrigin)
    {
        processDriftingTogether (first, second, amounts, count, firstValues, secondValues);
        return;
    }
    first.processDrifting (amounts, count, firstValues);
    second.processDrifting (amounts, count, secondValues);
}

void DriftGenerator::processDriftingTogether (DriftGenerator& first, DriftGenerator& second, const float* amounts,
                                              int count, float* firstValues, float* secondValues) noexcept
{
    for (int i = 0; i < count;)
    {
        // With step 0.25 and origin 0.25, the run is 2 samples (0.5 and 0.75); the third reaches 1
        // and draws.
        const auto run = first.samplesBeforeDraw (count - i);
        const auto from = first.origin, by = first.step;
        const auto base = first.stepsSinceOrigin + 1;
        const auto firstLow = first.previous, firstRise = first.next - first.previous;
        const auto secondLow = second.previous, secondRise = second.next - second.previous;
        for (int j = 0; j < run; ++j)
        {
            const auto at = (float)(from + (double)(base + j) * by);
            firstValues[i + j] = (firstLow + firstRise * at) * amounts[i + j];
            secondValues[i + j] = (secondLow + secondRise * at) * amounts[i + j];
        }
        if (run > 0)
        {
            for (auto* g : { &first, &second })
            {
                g->stepsSinceOrigin += run;
                g->position = g->positionAt (g->stepsSinceOrigin);
            }
            i += run;
        }
        // Samples left after a run mean the next one draws.
        if (i < count)
        {
            firstValues[i] = first.process (amounts[i]);
            secondValues[i] = second.process (amounts[i]);
            ++i;
        }
    }
}

void DriftGenerator::processDrifting (const float* amounts, int count, float* values) noexcept
{
    for (int i = 0; i < count;)
    {
        const auto run = samplesBeforeDraw (count - i);
        const auto from = origin, by = step;
        const auto base = stepsSinceOrigin + 1;
        // Both stay valid for the whole run, as only a draw changes them.
        const auto low = previous, rise = next - previous;
        for (int j = 0; j < run; ++j)
            values[i + j] = (low + rise * (float)(from + (double)(base + j) * by)) * amounts[i + j];
        if (run > 0)
        {
            stepsSinceOrigin += run;
            position = positionAt (stepsSinceOrigin);
            i += run;
        }
        if (i < count)
        {
            values[i] = process (amounts[i]);
            ++i;
        }
    }
}

} // namespace vorlan::dsp
