#include "product/dsp/ThroughZeroChannel.h"

#include "plugin/Rounding.h"

#include <cmath>

namespace vorlan::dsp
{
namespace
{
constexpr double kReferenceSeconds = 0.008;
// The swept tap reaches twice the reference delay.
constexpr double kLongestSweepSeconds = 0.016;
// Room for the four-point read and the rounding of the reference delay.
constexpr int kLineMargin = 8;
} // namespace

void ThroughZeroChannel::prepare (double sampleRate)
{
    // Times become sample counts by rounding half to even.
    referenceDelay = (float)tovan::roundHalfToEven (kReferenceSeconds * sampleRate);
    const auto size = Line::sizeFor ((int)std::ceil (kLongestSweepSeconds * sampleRate) + kLineMargin);
    reference.prepare (size);
    swept.prepare (size);
    limiter.prepare (sampleRate);
    feedbackState = 0.0f;
}

void ThroughZeroChannel::reset() noexcept
{
    reference.reset();
    swept.reset();
    feedbackState = 0.0f;
    limiter.reset();
}

} // namespace vorlan::dsp
