#include "plugin/AtomicLevel.h"
#include "plugin/HistoryFifo.h"

#include <gtest/gtest.h>

#include <memory>

namespace tovan
{
namespace
{
TEST (HistoryFifo, HoldsFourThousandNinetyFiveFramesAndDropsTheRestWithoutOverwriting)
{
    auto fifo = std::make_unique<HistoryFifo>();
    for (int i = 0; i < HistoryFifo::capacity - 1; ++i)
        ASSERT_TRUE (fifo->push ({ (float)i, 0.0f, 0.0f, 0.0f })) << i;
    EXPECT_FALSE (fifo->push ({ -1.0f, 0.0f, 0.0f, 0.0f }));
    EXPECT_EQ (fifo->fifo.getNumReady(), HistoryFifo::capacity - 1);

    // The oldest frame is still the first one written; after a read there is room again, and the
    // writer wraps around the end of the storage.
    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    fifo->fifo.prepareToRead (10, start1, size1, start2, size2);
    EXPECT_EQ (fifo->frames[(size_t)start1].inputDb, 0.0f);
    fifo->fifo.finishedRead (10);
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE (fifo->push ({ 5000.0f + (float)i, 0.0f, 0.0f, 0.0f }));
    EXPECT_FALSE (fifo->push ({}));
}

TEST (AtomicLevel, StartsAtNoGainChangeOrAtTheValueGiven)
{
    AtomicLevel gain;
    EXPECT_EQ (gain.read(), 0.0f);
    AtomicLevel input { AtomicLevel::silence };
    EXPECT_EQ (input.read(), -120.0f);
    input.publish (-18.5f);
    EXPECT_EQ (input.read(), -18.5f);
}

} // namespace
} // namespace tovan
