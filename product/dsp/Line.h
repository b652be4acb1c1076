#pragma once

#include "plugin/AudioMemory.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

namespace vorlan::dsp
{

/** The four-point (Catmull-Rom) interpolation between y1 and y0 at t (0..1) from y1. */
template <typename Value, typename Fraction>
[[gnu::always_inline]] inline Value catmullRom (Value y0, Value y1, Value y2, Value y3, Fraction t) noexcept
{
    const auto c1 = 0.5f * (y2 - y0);
    const auto c2 = y0 - 2.5f * y1 + 2.0f * y2 - 0.5f * y3;
    const auto c3 = 1.5f * (y1 - y2) + 0.5f * (y3 - y0);
    return ((c3 * t + c2) * t + c1) * t + y1;
}

/** Copies count samples between storages that do not overlap, eight at a time in fixed-size moves that
    the compiler keeps inline: the runs of a chunk are short, and a library call for each costs more
    than the copy itself. */
[[gnu::always_inline]] inline void copySamples (const float* from, int count, float* to) noexcept
{
    constexpr int kGroup = 8;
    int i = 0;
    for (; i + kGroup <= count; i += kGroup)
        std::memcpy (to + i, from + i, kGroup * sizeof (float));
    for (; i < count; ++i)
        to[i] = from[i];
}

/** A power-of-two ring delay with a four-point (Catmull-Rom) fractional read. Each sample is written
    first and read afterwards, so a delay of 1 returns the previous input and integer delays are exact.
    Sized in prepare (the only allocation, in audio memory: the ring is written page after page on
    every block), used on the audio thread without allocating.

    The storage keeps the ring's last three samples a second time in front of its first, so the four
    samples of any read lie next to each other and need one wrapped index instead of four. */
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
        buffer[(std::size_t)writePos + 3] = value;
        if (writePos >= size - 3)
            buffer[(std::size_t) (writePos + 3 - size)] = value;
        writePos = (writePos + 1) & (size - 1);
    }

    /** write for each of numSamples values in turn. */
    void writeBlock (const float* values, int numSamples) noexcept
    {
        auto* ring = buffer.data() + 3;
        auto pos = writePos;
        for (int i = 0; i < numSamples;)
        {
            const auto run = std::min (numSamples - i, size - pos);
            copySamples (values + i, run, ring + pos);
            i += run;
            pos = (pos + run) & (size - 1);
        }
        writePos = pos;
        std::copy (ring + size - 3, ring + size, buffer.data());
    }

    /** write for each of numSamples values base[i] + scaled[i] x scale[i] in turn, computed straight into
        the ring (a feedback path's inputs, without a pass through a buffer and a copy). */
    void writeBlockSum (const float* base, const float* scaled, const float* scale, int numSamples) noexcept
    {
        auto* ring = buffer.data() + 3;
        auto pos = writePos;
        for (int i = 0; i < numSamples;)
        {
            const auto run = std::min (numSamples - i, size - pos);
            auto* out = ring + pos;
            for (int k = 0; k < run; ++k)
                out[k] = base[i + k] + scaled[i + k] * scale[i + k];
            i += run;
            pos = (pos + run) & (size - 1);
        }
        writePos = pos;
        std::copy (ring + size - 3, ring + size, buffer.data());
    }

    /** The value d samples before the newest write; d is clamped to 1..size - 4 and a NaN reads as 1. */
    [[gnu::always_inline]] float read (float d) const noexcept { return readBefore (writePos, d); }

    /** read at a whole number of samples d (1..size - 4), where the four-point read of the finite
        values the lines hold gives the sample itself. */
    float readWhole (int d) const noexcept { return buffer[(std::size_t) (((writePos - d - 1) & (size - 1)) + 3)]; }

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
        const auto* at = buffer.data() + ((end - i) & (size - 1));
        return catmullRom (at[3], at[2], at[1], at[0], t);
    }

    /** The most samples addReadsBefore takes at once. */
    static constexpr int maxBlockRead = 64;

    /** Adds to sums[i] the readBefore of delays[i] samples from where the write position stood after
        sample i of a block written ahead from first (count at most maxBlockRead). The same arithmetic
        as readBefore, in passes over the samples that the compiler vectorises. */
    void addReadsBefore (int first, const float* delays, int count, float* sums) const noexcept
    {
        readsBefore<true> (first, delays, count, sums);
    }

    /** As addReadsBefore, storing each read in values[i] instead. */
    void readsBefore (int first, const float* delays, int count, float* values) const noexcept
    {
        readsBefore<false> (first, delays, count, values);
    }

    /** readWhole of d samples from where the write position stood after sample i of a block written
        ahead from first, for count samples. */
    void readsWholeBefore (int first, int d, int count, float* values) const noexcept
    {
        // The samples lie one after the other in the ring: at most two copies, around its end.
        const auto* ring = buffer.data() + 3;
        for (int i = 0, from = (first - d) & (size - 1); i < count;)
        {
            const auto run = std::min (count - i, size - from);
            copySamples (ring + from, run, values + i);
            i += run;
            from = 0;
        }
    }

    tovan::AudioVector<float> buffer;
    int size = 4;
    int writePos = 0;

private:
    /** y[3 - k][i] = the k-th of the four samples from index[i], for count samples. Four reads at a time
        take their samples as one vector each and turn the four vectors into rows, instead of moving
        sixteen samples one by one. */
    void gatherFours (const int* index, int count, float (*y)[maxBlockRead]) const noexcept
    {
        using Four = float __attribute__ ((vector_size (16)));
        const auto* data = buffer.data();
        const auto load = [data] (int at)
        {
            Four v;
            std::memcpy (&v, data + at, sizeof v);
            return v;
        };
        int i = 0;
        for (; i + 4 <= count; i += 4)
        {
            const auto a = load (index[i]), b = load (index[i + 1]), c = load (index[i + 2]), d = load (index[i + 3]);
            const auto abLow = __builtin_shufflevector (a, b, 0, 4, 1, 5);
            const auto abHigh = __builtin_shufflevector (a, b, 2, 6, 3, 7);
            const auto cdLow = __builtin_shufflevector (c, d, 0, 4, 1, 5);
            const auto cdHigh = __builtin_shufflevector (c, d, 2, 6, 3, 7);
            const Four rows[4] { __builtin_shufflevector (abHigh, cdHigh, 2, 3, 6, 7),
                                 __builtin_shufflevector (abHigh, cdHigh, 0, 1, 4, 5),
                                 __builtin_shufflevector (abLow, cdLow, 2, 3, 6, 7),
                                 __builtin_shufflevector (abLow, cdLow, 0, 1, 4, 5) };
            for (int k = 0; k < 4; ++k)
                std::memcpy (y[k] + i, &rows[k], sizeof rows[k]);
        }
        for (; i < count; ++i)
        {
            const auto* at = data + index[i];
            y[0][i] = at[3];
            y[1][i] = at[2];
            y[2][i] = at[1];
            y[3][i] = at[0];
        }
    }

    template <bool Add>
    void readsBefore (int first, const float* delays, int count, float* out) const noexcept
    {
        int index[maxBlockRead];
        float fraction[maxBlockRead];
        float y[4][maxBlockRead];
        const auto longest = (float)(size - 4);
        const auto mask = size - 1;
        for (int i = 0; i < count; ++i)
        {
            auto d = delays[i] >= 1.0f ? delays[i] : 1.0f;
            d = d > longest ? longest : d;
            const auto whole = (int)d;
            fraction[i] = d - (float)whole;
            index[i] = (first + i + 1 - whole) & mask;
        }
        gatherFours (index, count, y);
        for (int i = 0; i < count; ++i)
        {
            const auto value = catmullRom (y[0][i], y[1][i], y[2][i], y[3][i], fraction[i]);
            if constexpr (Add)
                out[i] += value;
            else
                out[i] = value;
        }
    }
};

} // namespace vorlan::dsp
