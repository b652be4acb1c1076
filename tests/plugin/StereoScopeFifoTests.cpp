/*
 * Pushes blocks of left and right pairs into the fifo as its writer, then reads them back through
 * the inner fifo's prepareToRead and finishedRead and looks the pairs up by index. One test
 * overfills it, the other makes a block wrap around the end of the storage.
 */
#include "plugin/StereoScopeFifo.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace tovan
{
namespace
{
TEST (StereoScopeFifo, DropsWhatDoesNotFitAndNeverOverwritesUnreadPairs)
{
    auto fifo = std::make_unique<StereoScopeFifo>();
    std::vector<float> left (40000), right (40000);
    for (size_t i = 0; i < left.size(); ++i)
    {
        left[i] = (float)i;
        right[i] = -(float)i;
    }
    // One slot stays free, because a completely filled ring could not be told from an empty one,
    // so 40000 pairs leave capacity - 1 stored.
    EXPECT_EQ (fifo->push (left.data(), right.data(), 40000), StereoScopeFifo::capacity - 1);
    EXPECT_EQ (fifo->push (left.data(), right.data(), 10), 0) << "full: the writer drops and returns";

    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    fifo->fifo.prepareToRead (3, start1, size1, start2, size2);
    ASSERT_EQ (size1, 3);
    EXPECT_EQ (fifo->pairs[(size_t)start1 + 2].left, 2.0f);
    EXPECT_EQ (fifo->pairs[(size_t)start1 + 2].right, -2.0f);
    fifo->fifo.finishedRead (3);
}

TEST (StereoScopeFifo, AMonoStreamStandsOnBothSidesAcrossTheWrap)
{
    auto fifo = std::make_unique<StereoScopeFifo>();
    // Both positions end up at capacity - 5, so the next 8 pairs split into 5 before the end and 3
    // at the start.
    std::vector<float> filler (StereoScopeFifo::capacity - 5, 0.0f);
    fifo->push (filler.data(), nullptr, (int)filler.size());
    fifo->fifo.finishedRead ((int)filler.size()); // the reader caught up just before the end

    const float mono[] = { 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f };
    ASSERT_EQ (fifo->push (mono, nullptr, 8), 8);
    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    fifo->fifo.prepareToRead (8, start1, size1, start2, size2);
    ASSERT_EQ (size1 + size2, 8);
    ASSERT_GT (size2, 0) << "the pairs wrap around the end of the storage";
    EXPECT_EQ (fifo->pairs[(size_t)start1].left, 1.0f);
    EXPECT_EQ (fifo->pairs[(size_t)start1].right, 1.0f);
    EXPECT_EQ (fifo->pairs[(size_t)start2 + (size_t)size2 - 1].left, 8.0f);
    EXPECT_EQ (fifo->pairs[(size_t)start2 + (size_t)size2 - 1].right, 8.0f);
}
} // namespace
} // namespace tovan
