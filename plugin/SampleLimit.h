#pragma once

#include <cmath>
#include <limits>

namespace tovan
{

/** The largest sample magnitude the framework passes on, +120 dBFS: far above any real signal, yet
    low enough that squares of samples, and long sums of them, stay finite in float. */
constexpr float kSampleLimit = 1.0e6f;

/** A sample as the framework passes it on: NaN and infinities become 0 (they carry no level), larger
    magnitudes than kSampleLimit are limited to it. Selects rather than branches, so that a loop over
    it vectorises; a NaN fails both comparisons. */
inline float limitedSample (float x) noexcept
{
    const auto magnitude = std::abs (x);
    const auto limited = magnitude > kSampleLimit ? std::copysign (kSampleLimit, x) : x;
    return magnitude < std::numeric_limits<float>::infinity() ? limited : 0.0f;
}

} // namespace tovan
