#pragma once

#include <atomic>

namespace tovan::test
{

/** Counts heap allocations made on the calling thread while an instance lives. The test binary
    replaces the global operator new to feed it. */
class AllocationCounter
{
public:
    AllocationCounter();
    ~AllocationCounter();

    int count() const noexcept;

    AllocationCounter (const AllocationCounter&) = delete;
    AllocationCounter& operator= (const AllocationCounter&) = delete;
};

} // namespace tovan::test
