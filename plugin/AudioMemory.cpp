#include "plugin/AudioMemory.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#if defined(__linux__)
#include <cstdint>
#include <link.h>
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

namespace
{
/** A constant of this library: where it lies says which loaded object the library is. */
const char inThisLibrary = 0;

/** For the loaded object that holds address: maps its executable segments and stops the walk. */
int mapExecutableSegments (dl_phdr_info* object, std::size_t, void* address)
{
    const auto wanted = reinterpret_cast<std::uintptr_t> (address);
    const auto segmentStart = [object] (const ElfW (Phdr) & segment) { return object->dlpi_addr + segment.p_vaddr; };
    bool holds = false;
    for (int i = 0; i < object->dlpi_phnum; ++i)
    {
        const auto& segment = object->dlpi_phdr[i];
        holds = holds || (segment.p_type == PT_LOAD && wanted >= segmentStart (segment) &&
                          wanted < segmentStart (segment) + segment.p_memsz);
    }
    if (!holds)
        return 0;

    const auto page = (std::uintptr_t)sysconf (_SC_PAGESIZE);
    for (int i = 0; i < object->dlpi_phnum; ++i)
    {
        const auto& segment = object->dlpi_phdr[i];
        if (segment.p_type != PT_LOAD || (segment.p_flags & PF_X) == 0)
            continue;
        const auto start = segmentStart (segment) / page * page;
        const auto end = segmentStart (segment) + segment.p_memsz;
#if defined(MADV_POPULATE_READ)
        // Linux 5.14 on; an older kernel refuses, and the code is mapped as it runs, as before.
        madvise (reinterpret_cast<void*> (start), end - start, MADV_POPULATE_READ);
#else
        (void)start;
        (void)end;
#endif
    }
    return 1;
}
} // namespace

void mapCode() noexcept { dl_iterate_phdr (mapExecutableSegments, const_cast<char*> (&inThisLibrary)); }
#else
void* allocate (std::size_t bytes)
{
    if (auto* memory = std::calloc (std::max<std::size_t> (bytes, 1), 1))
        return memory;
    throw std::bad_alloc();
}

void release (void* memory, std::size_t) noexcept { std::free (memory); }

void mapCode() noexcept {}
#endif
} // namespace tovan::audioMemory
