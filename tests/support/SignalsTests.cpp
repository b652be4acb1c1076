/*
 * Checks the signal generators and measurements against values worked out by hand.
 */
#include "support/Signals.h"

#include <gtest/gtest.h>

namespace tovan::test
{
namespace
{
TEST (Signals, MeasurementsMatchKnownSignals)
{
    const auto s = sine (1000.0, 48000.0, 48000, 0.5f);
    // 48000 samples at 1000 Hz hold exactly 1000 periods, so the mean square has no partial-period
    // error.
    EXPECT_NEAR (rms (s), 0.5 / std::sqrt (2.0), 1e-4);
    EXPECT_NEAR (rmsDb (std::vector<float> (64, 0.0f)), -120.0, 1e-9);

    const auto click = impulse (100, 40, -0.75f);
    EXPECT_EQ (peakIndex (click), 40);
    EXPECT_FLOAT_EQ (maxStep (click), 0.75f);
    EXPECT_EQ (peakIndex (delayed (click, 7)), 47);
    // The impulse sits at 40 in one signal and 41 in the other, so both places differ by 0.75.
    EXPECT_FLOAT_EQ (maxDifference (click, delayed (click, 1)), 0.75f);

    const auto n1 = noise (1000, 0.25f, 3), n2 = noise (1000, 0.25f, 3);
    EXPECT_EQ (n1, n2);
    EXPECT_LE (maxDifference (n1, std::vector<float> (1000, 0.0f)), 0.25f);
}
} // namespace
} // namespace tovan::test
