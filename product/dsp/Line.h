#pragma once

#include "product/dsp/Pair.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace vorlan::dsp
{

/** A power-of-two ring delay with a four-point (Catmull-Rom) fractional read. Each sample is written
    first and read afterwards, so a delay of 1 returns the previous input and integer delays are exact.
    Sized in prepare (the only allocation), used on the audio thread without allocating. */
class Line
{
public:
    /** The smallest power of two above longestDelay + 3, so a read at longestDelay never clamps. */
    static int sizeFor (int longestDelay) noexcept;

    /** Allocates size (a power of two, at least 8) zeros. */
    void prepare (int newSize);
    void reset() noexcept;

    void write (float value) noexcept
    {
        buffer[(std::size_t)writePos] = value;
        writePos = (writePos + 1) & (size - 1);
    }

    /** write for each of numSamples values in turn. */
    void writeBlock (const float* values, int numSamples) noexcept
    {
        auto* data = buffer.data();
        auto pos = writePos;
        for (int i = 0; i < numSamples;)
        {
            const auto run = std::min (numSamples - i, size - pos);
            std::copy (values + i, values + i + run, data + pos);
            i += run;
            pos = (pos + run) & (size - 1);
        }
        writePos = pos;
    }

    /** The value d samples before the newest write; d is clamped to 1..size - 4 and a NaN reads as 1. */
    [[gnu::always_inline]] float read (float d) const noexcept { return readBefore (writePos, d); }

    /** read at a whole number of samples d (1..size - 4), where the four-point read of the finite
        values the lines hold gives the sample itself. */
    float readWhole (int d) const noexcept { return buffer[(std::size_t) ((writePos - d - 1) & (size - 1))]; }

    /** read as it was when the write position stood at end: for reads of a block written ahead. */
    [[gnu::always_inline]] float readBefore (int end, float d) const noexcept
    {
        if (!(d >= 1.0f))
            d = 1.0f;
        const auto longest = (float)(size - 4);
        if (d > longest)
            d = longest;

        const auto i = (int)d;
        const auto t = d - (float)i;
        const auto m = size - 1;
        const auto p = end - i;
        const auto* data = buffer.data();
        const auto y0 = data[p & m];
        const auto y1 = data[(p - 1) & m];
        const auto y2 = data[(p - 2) & m];
        const auto y3 = data[(p - 3) & m];

        const auto c1 = 0.5f * (y2 - y0);
        const auto c2 = y0 - 2.5f * y1 + 2.0f * y2 - 0.5f * y3;
        const auto c3 = 1.5f * (y1 - y2) + 0.5f * (y3 - y0);
        return ((c3 * t + c2) * t + c1) * t + y1;
    }

    /** read on two lines of one size at once: left's value d[0] and right's d[1] samples back. */
    [[gnu::always_inline]] static FloatPair readPair (const Line& left, const Line& right, FloatPair d) noexcept
    {
        const FloatPair one { 1.0f, 1.0f };
        d = d >= 1.0f ? d : one;
        const auto longest = (float)(left.size - 4);
        const FloatPair longestPair { longest, longest };
        d = d > longest ? longestPair : d;

        const auto i = __builtin_convertvector(d, IntPair);
        const auto t = d - __builtin_convertvector(i, FloatPair);
        const auto m = left.size - 1;
        const auto pl = left.writePos - i[0];
        const auto pr = right.writePos - i[1];
        const auto* l = left.buffer.data();
        const auto* r = right.buffer.data();
        const FloatPair y0 { l[pl & m], r[pr & m] };
        const FloatPair y1 { l[(pl - 1) & m], r[(pr - 1) & m] };
        const FloatPair y2 { l[(pl - 2) & m], r[(pr - 2) & m] };
        const FloatPair y3 { l[(pl - 3) & m], r[(pr - 3) & m] };

        const auto c1 = 0.5f * (y2 - y0);
        const auto c2 = y0 - 2.5f * y1 + 2.0f * y2 - 0.5f * y3;
        const auto c3 = 1.5f * (y1 - y2) + 0.5f * (y3 - y0);
        return ((c3 * t + c2) * t + c1) * t + y1;
    }

    std::vector<float> buffer;
    int size = 4;
    int writePos = 0;
};

} // namespace vorlan::dsp
