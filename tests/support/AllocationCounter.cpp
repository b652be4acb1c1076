/*
 * Replaces the global operator new and delete and, outside sanitizer builds, glibc's C allocation
 * functions, so that each such call can add to a tally. Flag and tally belong to the thread: an
 * AllocationCounter zeroes the tally and raises the flag when built, and lowers the flag when it
 * goes. Counters on one thread must therefore not overlap, since a second would restart the first
 * one's tally.
 */
#include "support/AllocationCounter.h"

#include <cstdlib>
#include <new>

// Counts every heap allocation made on a counting thread. JUCE's buffers allocate with malloc and
// realloc, not operator new, so outside the sanitizer build the C allocator is wrapped as well;
// the sanitizers own malloc, so there only operator new is counted.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TOVAN_COUNT_MALLOC 0
#else
#define TOVAN_COUNT_MALLOC 1
#endif

namespace
{
// Being per thread, these need no locking. Their constant initial values mean that no initialiser
// has to run when malloc reads them.
thread_local bool counting = false;
thread_local int allocations = 0;

// Runs inside malloc itself, so it must not allocate, or it would call itself without end.
void noteAllocation() noexcept
{
    if (counting)
        ++allocations;
}
} // namespace

#if TOVAN_COUNT_MALLOC
extern "C"
{
    // glibc's own entry points to the real allocator. Calling malloc from the replacement below
    // would only recurse.
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);
    void* __libc_memalign (size_t, size_t);

    void* malloc (size_t size)
    {
        noteAllocation();
        return __libc_malloc (size);
    }

    void* calloc (size_t count, size_t size)
    {
        noteAllocation();
        return __libc_calloc (count, size);
    }

    // Each call counts once, whether the block moves, grows in place or shrinks.
    void* realloc (void* p, size_t size)
    {
        noteAllocation();
        return __libc_realloc (p, size);
    }

    void* aligned_alloc (size_t alignment, size_t size)
    {
        noteAllocation();
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** result, size_t alignment, size_t size)
    {
        noteAllocation();
        *result = __libc_memalign (alignment, size);
        return *result != nullptr ? 0 : 12; // ENOMEM
    }
}
#endif

namespace
{
void* allocate (std::size_t size)
{
    // With malloc wrapped, the call below is counted there. Noting it here too would count each
    // new twice.
    if (!TOVAN_COUNT_MALLOC)
        noteAllocation();
    // malloc may answer a size of zero with null, which would look like failure, while operator
    // new must return a real pointer.
    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    if (!TOVAN_COUNT_MALLOC)
        noteAllocation();
    const auto align = static_cast<std::size_t> (alignment);
    // Rounds up to a multiple of the alignment, as aligned_alloc expects: 20 bytes at 16 become 35
    // / 16 * 16 = 32. Zero stays zero, so one alignment unit is requested instead.
    const auto rounded = (size + align - 1) / align * align;
    if (auto* p = std::aligned_alloc (align, rounded == 0 ? align : rounded))
        return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
// The bad_alloc from allocate has to be caught here, because leaving a noexcept function with it
// would end the program.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return allocate (size);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return allocate (size);
    }
    catch (...)
    {
        return nullptr;
    }
}
// Both helpers take their memory from the C allocator, so free suits the plain, sized and aligned
// forms alike.
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }

namespace tovan::test
{
AllocationCounter::AllocationCounter()
{
    allocations = 0;
    counting = true;
}

AllocationCounter::~AllocationCounter() { counting = false; }

// Reads the calling thread's tally, so ask on the thread that built the counter.
int AllocationCounter::count() const noexcept { return allocations; }
} // namespace tovan::test
