#include "plugin/AudioMemory.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tovan
{
namespace
{
long pageFaultsOfThisThread()
{
    rusage usage {};
    getrusage (RUSAGE_THREAD, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

/** Forks a child that ends at once, and waits for it. */
void forkAChild()
{
    const auto child = fork();
    ASSERT_GE (child, 0);
    if (child == 0)
        _exit (0);
    waitpid (child, nullptr, 0);
}

// Memory from malloc, touched as well, is made read-only by any fork in the process, and the first
// write to each of its pages afterwards is a page fault: the reference for what audio memory spares.
TEST (AudioMemory, TakesNoPageFaultWhenWrittenAfterAFork)
{
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the thread sanitizer writes shadow memory beside every write, which a fork copies too";
#endif
    constexpr std::size_t bytes = 1 << 20;
    auto* audio = static_cast<volatile char*> (audioMemory::allocate (bytes));
    std::vector<char> ordinary (bytes, 1);
    const auto page = (std::size_t)sysconf (_SC_PAGESIZE);
    for (std::size_t i = 0; i < bytes; i += page)
        EXPECT_EQ (audio[i], 0) << "at " << i;

    forkAChild();
    auto faults = pageFaultsOfThisThread();
    for (std::size_t i = 0; i < bytes; i += page)
        audio[i] = 2;
    EXPECT_EQ (pageFaultsOfThisThread() - faults, 0);

    faults = pageFaultsOfThisThread();
    for (std::size_t i = 0; i < bytes; i += page)
        ordinary[i] = 2;
    EXPECT_GE (pageFaultsOfThisThread() - faults, (long)(bytes / page) - 1);

    audioMemory::release (const_cast<char*> (audio), bytes);
}

TEST (AudioMemory, AVectorReallocatesAndKeepsItsValues)
{
    AudioVector<float> samples (3, 1.5f);
    samples.assign (100000, 0.25f);
    EXPECT_EQ (samples.size(), 100000u);
    EXPECT_EQ (samples.front(), 0.25f);
    EXPECT_EQ (samples.back(), 0.25f);
    samples.push_back (4.0f);
    EXPECT_EQ (samples.back(), 4.0f);
    EXPECT_EQ (samples[99999], 0.25f);
}
} // namespace
} // namespace tovan
