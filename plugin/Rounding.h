#pragma once

#include <cmath>

namespace tovan
{

/** Times become sample counts by rounding half to even: round (0.008 x 44100) is 353. */
inline int roundHalfToEven (double value) noexcept { return (int)std::nearbyint (value); }

} // namespace tovan
