#include "plugin/AudioMemory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fcntl.h>
#include <fstream>
#include <sstream>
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

/** Writes the stack below the caller's frame. A fork makes the stack's pages read-only too, so the
    first write to each afterwards is a fault; where the calls that count faults land on a page not
    yet written depends on where the stack starts, which changes from run to run. */
[[gnu::noinline]] void touchTheStackBelow()
{
    constexpr std::size_t bytes = 64 * 1024;
    char below[bytes];
    volatile char* write = below;
    const auto page = (std::size_t)sysconf (_SC_PAGESIZE);
    for (std::size_t i = 0; i < bytes; i += page)
        write[i] = 0;
    write[bytes - 1] = 0;
}

// Memory from malloc, touched as well, is made read-only by any fork in the process, and the first
// write to each of its pages afterwards is a page fault: the reference for what audio memory spares.
TEST (AudioMemory, TakesNoPageFaultWhenWrittenAfterAFork)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizer writes shadow memory beside the program's own, which a fork makes read-only too";
#endif
    constexpr std::size_t bytes = 1 << 20;
    auto* audio = static_cast<volatile char*> (audioMemory::allocate (bytes));
    std::vector<char> ordinary (bytes, 1);
    const auto page = (std::size_t)sysconf (_SC_PAGESIZE);
    for (std::size_t i = 0; i < bytes; i += page)
        EXPECT_EQ (audio[i], 0) << "at " << i;

    forkAChild();
    touchTheStackBelow();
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

/** The pages of the executable mapping that holds address which are not mapped in this process (the
    present bit of /proc/self/pagemap), and how many pages it has. */
std::pair<long, long> unmappedCodePages (std::uintptr_t address)
{
    std::ifstream maps ("/proc/self/maps");
    const auto page = (std::uintptr_t)sysconf (_SC_PAGESIZE);
    const auto pagemap = open ("/proc/self/pagemap", O_RDONLY);
    long unmapped = 0, pages = 0;
    for (std::string line; std::getline (maps, line);)
    {
        std::istringstream fields (line);
        std::string range, permissions;
        fields >> range >> permissions;
        const auto start = (std::uintptr_t)std::stoull (range.substr (0, range.find ('-')), nullptr, 16);
        const auto end = (std::uintptr_t)std::stoull (range.substr (range.find ('-') + 1), nullptr, 16);
        if (permissions.find ('x') == std::string::npos || address < start || address >= end)
            continue;
        for (auto at = start; at < end; at += page, ++pages)
        {
            std::uint64_t entry = 0;
            if (pread (pagemap, &entry, sizeof entry, (off_t)(at / page * sizeof entry)) != (ssize_t)sizeof entry ||
                (entry >> 63) == 0)
                ++unmapped;
        }
    }
    close (pagemap);
    return { unmapped, pages };
}

// Code that has never run is not mapped until it first runs, and then the running thread takes the
// page fault (or waits for the disk): on the audio thread, the first block in a mode.
TEST (AudioMemory, MapsEveryPageOfItsCode)
{
    audioMemory::mapCode();
    const auto [unmapped, pages] = unmappedCodePages (reinterpret_cast<std::uintptr_t> (&audioMemory::mapCode));
    EXPECT_GT (pages, 0);
    EXPECT_EQ (unmapped, 0) << "of " << pages;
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
