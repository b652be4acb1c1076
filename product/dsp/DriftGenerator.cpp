#include "product/dsp/DriftGenerator.h"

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
    step = kUpdatesPerSecond / std::max (sampleRate, 1.0);
    seed = newSeed;
    reset();
}

void DriftGenerator::reset() noexcept
{
    low1 = low2 = previous = next = 0.0f;
    position = 1.0;
    state = seed;
}

void DriftGenerator::drawNext() noexcept
{
    previous = next;
    position -= 1.0;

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

} // namespace vorlan::dsp
