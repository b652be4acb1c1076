/*
 * Sizes, allocates and clears the ring whose positions the header's reads and writes wrap by
 * masking.
 */
#include "product/dsp/Line.h"

#include <algorithm>

namespace vorlan::dsp
{

int Line::sizeFor (int longestDelay) noexcept
{
    int result = 8;
    // A longestDelay of 13 gives 32, since 16 still equals 13 + 3.
    while (result <= longestDelay + 3)
        result *= 2;
    return result;
}

void Line::prepare (int newSize)
{
    size = std::max (8, newSize);
    buffer.assign ((size_t)size + 3, 0.0f);
    writePos = 0;
}

void Line::reset() noexcept
{
    std::fill (buffer.begin(), buffer.end(), 0.0f);
    writePos = 0;
}

} // namespace vorlan::dsp
