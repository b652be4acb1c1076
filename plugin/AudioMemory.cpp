#include "plugin/AudioMemory.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace tovan::audioMemory
{
#if defined(__linux__)
namespace
{
std::size_t wholePages (std::size_t bytes)
{
    static const auto page = (std::size_t)sysconf (_SC_PAGESIZE);
    return (std::max<std::size_t> (bytes, 1) + page - 1) / page * page;
}
} // namespace

void* allocate (std::size_t bytes)
{
    const auto size = wholePages (bytes);
    auto* memory = mmap (nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        throw std::bad_alloc();
    // A fork then neither shares these pages nor makes them read-only (Linux 4.14 on; an older kernel
    // refuses and the memory is only touched and locked).
    madvise (memory, size, MADV_WIPEONFORK);
    // Until it is written, a fresh page is the system's one page of zeros: written now, each has its own.
    std::memset (memory, 0, size);
    mlock (memory, size); // where the limit on locked memory allows; otherwise it stays unlocked
    return memory;
}

void release (void* memory, std::size_t bytes) noexcept
{
    if (memory != nullptr)
        munmap (memory, wholePages (bytes));
}
#else
void* allocate (std::size_t bytes)
{
    if (auto* memory = std::calloc (std::max<std::size_t> (bytes, 1), 1))
        return memory;
    throw std::bad_alloc();
}

void release (void* memory, std::size_t) noexcept { std::free (memory); }
#endif
} // namespace tovan::audioMemory
