/*
 * Compares two runs of the engine, first the output samples and then the modulation frames with
 * their modes and voice values. A failed ASSERT returns from this function alone, so the calling
 * test carries on unless it checks for failures itself.
 */
#include "ChunkRuns.h"

#include <gtest/gtest.h>

#include <cstring>

namespace vorlan::test
{
void expectSameRuns (const ChunkRun& chunked, const ChunkRun& reference, int channels)
{
    ASSERT_EQ (chunked.output.size(), reference.output.size());
    // The size stands for "no difference", which lets the loop stop at the first mismatch and
    // report one index.
    size_t firstDifference = chunked.output.size();
    // Comparing bytes tells 0.0 from -0.0 and lets identical NaNs match, which == would not.
    for (size_t i = 0; i < chunked.output.size() && firstDifference == chunked.output.size(); ++i)
        if (std::memcmp (&chunked.output[i], &reference.output[i], sizeof (float)) != 0)
            firstDifference = i;
    EXPECT_EQ (firstDifference, chunked.output.size()) << "first differing sample";

    ASSERT_EQ (chunked.frames.size(), reference.frames.size());
    for (size_t k = 0; k < chunked.frames.size(); ++k)
    {
        ASSERT_EQ (chunked.frames[k].mode, reference.frames[k].mode) << "frame " << k;
        for (int ch = 0; ch < channels; ++ch)
            for (int l = 0; l < VorlanProcessor::maxVoices; ++l)
                ASSERT_EQ (chunked.frames[k].value[ch][l], reference.frames[k].value[ch][l])
                    << "frame " << k << ", channel " << ch << ", voice " << l;
    }
}
} // namespace vorlan::test
