// A host's process forks now and then (to start a helper program; another plug-in asking the desktop
// something): every private page of the process turns read-only until it is next written, and the
// first write to each is a page fault, which during the fork waits for the fork to end. The audio
// thread's memory of the processor (the processor itself and its delay lines) is left out of that,
// so that processing after a fork takes no page fault at all.

#include "plugin/AudioMemory.h"
#include "product/EngineFixture.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vorlan
{
namespace
{
using namespace vorlan::test;

constexpr double kRate = 48000.0;
constexpr int kBlock = 256;
/** More blocks than one turn of the longest ring (the dry path's 131072 samples at block 256). */
constexpr int kBlocks = 600;

long pageFaultsOfThisThread()
{
    rusage usage {};
    getrusage (RUSAGE_THREAD, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

struct ModeCase
{
    int mode;
    const char* name;
};

void PrintTo (const ModeCase& c, std::ostream* os) { *os << c.name; }

class ForkedProcessing : public testing::TestWithParam<ModeCase>
{
};

TEST_P (ForkedProcessing, TakesNoPageFaultAfterTheProcessForks)
{
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the thread sanitizer writes shadow memory beside every write, which a fork copies too";
#endif
    Engine e (kRate);
    e.set (ids::mode, (float)GetParam().mode).set (ids::feedback, 50.0f).set (ids::voices, 4.0f).prepare (kBlock);
    // The host's block, in memory a fork leaves alone as well, so that only the processor's writes count.
    tovan::AudioVector<float> samples (2 * kBlock);
    float* channels[] = { samples.data(), samples.data() + kBlock };
    juce::AudioBuffer<float> block (channels, 2, kBlock);
    juce::MidiBuffer midi;
    juce::Random random (7);
    const auto processOne = [&]
    {
        for (auto& s : samples)
            s = 0.25f * (2.0f * random.nextFloat() - 1.0f);
        e.processor->processBlock (block, midi);
    };
    for (int i = 0; i < 8; ++i)
        processOne();

    const auto child = fork();
    ASSERT_GE (child, 0);
    if (child == 0)
        _exit (0);
    waitpid (child, nullptr, 0);
    processOne(); // the test's own stack, which the fork made read-only too, is written again here

    const auto faults = pageFaultsOfThisThread();
    for (int i = 0; i < kBlocks; ++i)
        processOne();
    EXPECT_EQ (pageFaultsOfThisThread() - faults, 0);
}

INSTANTIATE_TEST_SUITE_P (EveryMode, ForkedProcessing,
                          testing::Values (ModeCase { VorlanProcessor::chorus, "Chorus" },
                                           ModeCase { VorlanProcessor::flanger, "Flanger" },
                                           ModeCase { VorlanProcessor::phaser, "Phaser" },
                                           ModeCase { VorlanProcessor::vibrato, "Vibrato" },
                                           ModeCase { VorlanProcessor::throughZero, "ThroughZero" }),
                          [] (const testing::TestParamInfo<ModeCase>& c) { return std::string (c.param.name); });
} // namespace
} // namespace vorlan
