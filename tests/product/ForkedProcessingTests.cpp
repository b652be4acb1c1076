// A host's process forks now and then (to start a helper program; another plug-in asking the desktop
// something): every private page of the process turns read-only until it is next written, and the
// first write to each is a page fault, which during the fork waits for the fork to end. The audio
// thread's memory of the processor (the processor itself and its delay lines) is left out of that,
// so that processing after a fork takes no page fault at all.

#include "plugin/AudioMemory.h"
#include "product/EngineFixture.h"
#include "product/Modes.h"

#include <gtest/gtest.h>

#include <functional>
#include <pthread.h>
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
    Mode mode;
    const char* name;
};

void PrintTo (const ModeCase& c, std::ostream* os) { *os << c.name; }

class ForkedProcessing : public testing::TestWithParam<ModeCase>
{
};

/** Runs a function on a thread whose stack lies in audio memory, as a careful host keeps its audio
    thread's, so that the fork leaves the thread's own writes alone too, and waits for its end. */
void runOnAThreadAForkLeavesAlone (const std::function<void()>& function)
{
    constexpr std::size_t stackBytes = 1 << 20;
    void* stack = tovan::audioMemory::allocate (stackBytes);
    pthread_attr_t attributes;
    pthread_attr_init (&attributes);
    pthread_attr_setstack (&attributes, stack, stackBytes);
    pthread_t thread {};
    const auto started = pthread_create (
        &thread, &attributes,
        [] (void* f) -> void*
        {
            (*static_cast<const std::function<void()>*> (f))();
            return nullptr;
        },
        const_cast<std::function<void()>*> (&function));
    pthread_attr_destroy (&attributes);
    ASSERT_EQ (started, 0);
    pthread_join (thread, nullptr);
    tovan::audioMemory::release (stack, stackBytes);
}

TEST_P (ForkedProcessing, TakesNoPageFaultAfterTheProcessForks)
{
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "a sanitizer writes shadow memory beside every write, which a fork copies too";
#endif
    Engine e (kRate);
    e.set (ids::mode, valueOf (GetParam().mode)).set (ids::feedback, 50.0f).set (ids::voices, 4.0f).prepare (kBlock);
    // The host's samples, in memory a fork leaves alone as well, and the buffer over them on the
    // thread's stack, so that only the processor's writes count.
    tovan::AudioVector<float> samples (2 * kBlock);
    const auto processBlocks = [&] (int count, std::uint32_t seed)
    {
        float* channels[] = { samples.data(), samples.data() + kBlock };
        juce::AudioBuffer<float> block (channels, 2, kBlock);
        juce::MidiBuffer midi;
        juce::Random random ((juce::int64)seed);
        for (int i = 0; i < count; ++i)
        {
            for (auto& s : samples)
                s = 0.25f * (2.0f * random.nextFloat() - 1.0f);
            e.processor->processBlock (block, midi);
        }
    };
    runOnAThreadAForkLeavesAlone ([&] { processBlocks (8, 1); });

    const auto child = fork();
    ASSERT_GE (child, 0);
    if (child == 0)
        _exit (0);
    waitpid (child, nullptr, 0);

    long faults = -1;
    runOnAThreadAForkLeavesAlone (
        [&]
        {
            const auto before = pageFaultsOfThisThread();
            processBlocks (kBlocks, 2);
            faults = pageFaultsOfThisThread() - before;
        });
    EXPECT_EQ (faults, 0);
}

INSTANTIATE_TEST_SUITE_P (EveryMode, ForkedProcessing,
                          testing::Values (ModeCase { Mode::chorus, "Chorus" }, ModeCase { Mode::flanger, "Flanger" },
                                           ModeCase { Mode::phaser, "Phaser" }, ModeCase { Mode::vibrato, "Vibrato" },
                                           ModeCase { Mode::throughZero, "ThroughZero" }),
                          [] (const testing::TestParamInfo<ModeCase>& c) { return std::string (c.param.name); });
} // namespace
} // namespace vorlan
