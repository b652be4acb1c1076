#include "product/dsp/ThroughZeroChannel.h"

#include "plugin/Rounding.h"
#include "product/ModeFormulas.h"

#include <cmath>

namespace vorlan::dsp
{
namespace
{
// The reference sits on the centre tap; the swept tap reaches the through-zero range beyond it.
constexpr double kReferenceSeconds = formulas::kThroughZeroReferenceSeconds;
constexpr double kLongestSweepSeconds = formulas::kThroughZeroLongestSweepSeconds;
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
    fedSinceSwept = 0;
}

void ThroughZeroChannel::reset() noexcept
{
    reference.reset();
    swept.reset();
    feedbackState = 0.0f;
    fedSinceSwept = 0;
    limiter.reset();
}

void ThroughZeroChannel::startFromReference() noexcept
{
    // Both lines have the same size; the ring's sample p sits at buffer[p + 3], behind a copy of its
    // last three.
    const auto size = reference.size;
    const auto mask = size - 1;
    for (int k = 1; k <= fedSinceSwept; ++k)
    {
        const auto at = (std::size_t) (((reference.writePos - k) & mask) + 3);
        swept.buffer[at] = reference.buffer[at];
    }
    for (std::size_t i = 0; i < 3; ++i)
        swept.buffer[i] = swept.buffer[(std::size_t)size + i];
    swept.writePos = reference.writePos;
    fedSinceSwept = 0;
}

} // namespace vorlan::dsp
