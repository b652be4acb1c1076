#pragma once

#include <cstddef>
#include <new>
#include <vector>

namespace tovan
{

/** Memory that the audio thread writes on every block, kept so that writing it takes no page fault.

    Its pages are written when it is allocated (at prepare time, not on the audio thread),
    locked in memory where the system's limit allows (so that nothing pages them out), and left out of
    child processes. A process that forks (a host starting a helper, another plug-in asking the desktop
    something) makes every private page it has read-only, to be copied when it is next written: the
    audio thread would stop in a page fault on each page it writes, and on the first one for as long
    as the fork still holds the process's memory map (tens of milliseconds in a host of a few
    gigabytes). A child sees this memory as zeros; a child of a process with threads may only call
    async-signal-safe functions until it starts a program, so none reads it.

    Whole pages, allocated and released by system calls: for buffers and objects of a few kilobytes
    upwards, at prepare time. */
namespace audioMemory
{
/** At least bytes of zeroed memory on whole pages; throws std::bad_alloc when there is none. */
void* allocate (std::size_t bytes);

/** Gives back what allocate gave, with the size it was asked for. */
void release (void* memory, std::size_t bytes) noexcept;

/** Maps every page of the code of the library (or program) this lies in into the process, so that
    the audio thread's first run of a stretch of code takes no page fault, nor waits for the disk
    where that code was not read yet. At prepare time; costs little once the pages are mapped. */
void mapCode() noexcept;
} // namespace audioMemory

/** A standard allocator over audioMemory, for the audio thread's buffers. */
template <typename T>
struct AudioMemoryAllocator
{
    using value_type = T;

    AudioMemoryAllocator() noexcept = default;
    template <typename U>
    AudioMemoryAllocator (const AudioMemoryAllocator<U>&) noexcept
    {
    }

    T* allocate (std::size_t count) { return static_cast<T*> (audioMemory::allocate (count * sizeof (T))); }
    void deallocate (T* memory, std::size_t count) noexcept { audioMemory::release (memory, count * sizeof (T)); }

    template <typename U>
    bool operator== (const AudioMemoryAllocator<U>&) const noexcept
    {
        return true;
    }
    template <typename U>
    bool operator!= (const AudioMemoryAllocator<U>&) const noexcept
    {
        return false;
    }
};

/** A buffer the audio thread writes. */
template <typename T>
using AudioVector = std::vector<T, AudioMemoryAllocator<T>>;

} // namespace tovan
