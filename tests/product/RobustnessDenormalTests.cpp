// After loud input and a long silence no state of the engine may linger as a denormal: a decaying
// filter state or follower must end at exactly 0 or stay a normal number, in every mode.

#include "product/EngineFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace vorlan
{
namespace
{
using namespace vorlan::test;

constexpr double kRate = 48000.0;
constexpr int kBlock = 512;
constexpr double kLoudSeconds = 1.0;
constexpr double kSilentSeconds = 10.0;

struct DenormalCase
{
    int mode;
    const char* name;
    float feedbackPercent;
    int stagesIndex;
};

void PrintTo (const DenormalCase& c, std::ostream* os) { *os << c.name; }

class DenormalsAfterSilence : public testing::TestWithParam<DenormalCase>
{
};

/** The first engine value that is neither 0 nor a normal finite number, or an empty string. */
std::string firstUnclean (const VorlanProcessor& p)
{
    std::string found;
    p.visitEngineState (
        [&] (const char* name, double value, int fpClass)
        {
            if (found.empty() && fpClass != FP_ZERO && fpClass != FP_NORMAL)
                found = std::string (name) + " = " + juce::String (value, 3, true).toStdString() +
                        (fpClass == FP_SUBNORMAL ? " (denormal)" : " (not finite)");
        });
    return found;
}

TEST_P (DenormalsAfterSilence, EveryStateIsZeroOrNormal)
{
    const auto c = GetParam();
    Engine e (kRate);
    e.set (ids::mode, (float)c.mode)
        .set (ids::feedback, c.feedbackPercent)
        .set (ids::depth, 100.0f)
        .set (ids::delay, 3.0f)
        .set (ids::stages, (float)c.stagesIndex)
        .set (ids::voices, 4.0f)
        .set (ids::mix, 60.0f)
        .set (ids::drift, 40.0f)
        .set (ids::rate, 2.0f)
        .set (ids::output, 24.0f)
        .prepare (kBlock);
    e.processor->levelMatchEnabled = true;

    // Loud noise with a clamped burst in it, so every follower and state has something to decay from.
    auto loud = noise ((int)(kLoudSeconds * kRate), 4.0f, 7);
    for (int i = 1000; i < 1100; ++i)
        loud[(size_t)i] = 1.0e30f;
    e.run (loud, noise ((int)loud.size(), 4.0f, 8), kBlock);
    ASSERT_EQ (EngineInspector::processedMode (*e.processor), c.mode);

    const std::vector<float> silence ((size_t)(kSilentSeconds * kRate), 0.0f);
    std::string unclean;
    int blockOfFirst = -1;
    e.run (silence, kBlock,
           [&] (int start)
           {
               if (unclean.empty() && start > 0)
               {
                   unclean = firstUnclean (*e.processor);
                   blockOfFirst = start / kBlock;
               }
           });
    if (unclean.empty())
        unclean = firstUnclean (*e.processor);

    EXPECT_EQ (unclean, "") << "first seen before silent block " << blockOfFirst;
}

INSTANTIATE_TEST_SUITE_P (Modes, DenormalsAfterSilence,
                          testing::Values (DenormalCase { indexOf (Mode::chorus), "Chorus", 0.0f, 1 },
                                           DenormalCase { indexOf (Mode::flanger), "Flanger", 95.0f, 1 },
                                           DenormalCase { indexOf (Mode::phaser), "Phaser", -95.0f, 4 },
                                           DenormalCase { indexOf (Mode::vibrato), "Vibrato", 0.0f, 1 },
                                           DenormalCase { indexOf (Mode::throughZero), "ThroughZero", -95.0f, 1 }),
                          [] (const testing::TestParamInfo<DenormalCase>& param)
                          { return std::string (param.param.name); });

} // namespace
} // namespace vorlan
