#include "gui/onyx/ImageRender.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace tovan::onyx
{
namespace
{
using namespace std::chrono_literals;

juce::Image filled (juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, 8, 8, false);
    image.clear (image.getBounds(), colour);
    return image;
}

/** A pool whose only thread is held busy until released, so that work queued behind stays queued. */
struct BlockedPool
{
    juce::WaitableEvent started, release;
    juce::ThreadPool pool { 1 }; // last: it ends, and waits for its thread, before the events go

    BlockedPool()
    {
        pool.addJob (
            [this]
            {
                started.signal();
                release.wait();
            });
        started.wait();
    }

    ~BlockedPool() { release.signal(); }
};

TEST (ImageRender, HandsOverTheImageItsWorkDrew)
{
    juce::ThreadPool pool (2);
    for (auto* threads : { &pool, static_cast<juce::ThreadPool*> (nullptr) })
    {
        ImageRender render ([] (const std::atomic<bool>&) { return filled (juce::Colours::red); }, threads);
        const auto image = render.take();
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getPixelAt (3, 3), juce::Colours::red);
        EXPECT_FALSE (render.take().isValid()) << "taken once";
    }
}

TEST (ImageRender, TheTakerDoesQueuedWorkItselfInsteadOfWaiting)
{
    BlockedPool blocked;
    std::thread::id drewOn;
    ImageRender render (
        [&drewOn] (const std::atomic<bool>&)
        {
            drewOn = std::this_thread::get_id();
            return filled (juce::Colours::blue);
        },
        &blocked.pool);
    EXPECT_TRUE (render.take().isValid());
    EXPECT_EQ (drewOn, std::this_thread::get_id());
}

TEST (ImageRender, ATakerWaitingForWorkUnderWayDoesTheQueuedWorkMeanwhile)
{
    // One worker draws the first image, which ends only once the second is drawn; the second waits
    // in the queue behind it. A taker that idles would wait for the first until it gives up.
    juce::ThreadPool pool (1);
    juce::WaitableEvent firstBegan, secondDrawn;
    std::atomic<bool> firstGaveUp { false };
    std::thread::id secondDrewOn;
    ImageRender first (
        [&] (const std::atomic<bool>&)
        {
            firstBegan.signal();
            firstGaveUp = !secondDrawn.wait (5000);
            return filled (juce::Colours::red);
        },
        &pool);
    firstBegan.wait();
    ImageRender second (
        [&] (const std::atomic<bool>&)
        {
            secondDrewOn = std::this_thread::get_id();
            secondDrawn.signal();
            return filled (juce::Colours::blue);
        },
        &pool);

    EXPECT_TRUE (first.take().isValid());
    EXPECT_FALSE (firstGaveUp);
    EXPECT_EQ (secondDrewOn, std::this_thread::get_id());
    EXPECT_TRUE (second.isDone());
    EXPECT_EQ (second.take().getPixelAt (3, 3), juce::Colours::blue);
}

TEST (ImageRender, ATakerHelpsOnlyWithRendersOfItsOwnThread)
{
    // A render another thread asked for is that thread's to help with: taking one here must not
    // draw it on this thread.
    juce::ThreadPool pool (1);
    juce::WaitableEvent firstBegan, releaseFirst;
    ImageRender first (
        [&] (const std::atomic<bool>&)
        {
            firstBegan.signal();
            releaseFirst.wait (5000);
            return filled (juce::Colours::red);
        },
        &pool);
    firstBegan.wait();
    std::atomic<bool> otherDrawnHere { false };
    const auto here = std::this_thread::get_id();
    std::unique_ptr<ImageRender> other;
    std::thread asker (
        [&]
        {
            other = std::make_unique<ImageRender> (
                [&] (const std::atomic<bool>&)
                {
                    otherDrawnHere = std::this_thread::get_id() == here;
                    return juce::Image();
                },
                &pool);
        });
    asker.join();
    std::thread releaser (
        [&]
        {
            std::this_thread::sleep_for (50ms);
            releaseFirst.signal();
        });
    EXPECT_TRUE (first.take().isValid());
    releaser.join();
    other.reset();
    EXPECT_FALSE (otherDrawnHere);
}

TEST (ImageRender, DestroyingARenderUnderWayCancelsItAndWaitsForItsEnd)
{
    juce::ThreadPool pool (2);
    for (auto* threads : { &pool, static_cast<juce::ThreadPool*> (nullptr) })
    {
        std::atomic<bool> began { false }, sawCancel { false }, ended { false };
        {
            ImageRender render (
                [&] (const std::atomic<bool>& cancelled)
                {
                    began = true;
                    while (!cancelled)
                        std::this_thread::sleep_for (1ms);
                    sawCancel = true;
                    std::this_thread::sleep_for (20ms); // still drawing when the owner goes
                    ended = true;
                    return juce::Image();
                },
                threads);
            while (!began)
                std::this_thread::sleep_for (1ms);
        }
        EXPECT_TRUE (sawCancel);
        EXPECT_TRUE (ended) << "no worker draws on after its owner is gone";
    }
}

TEST (ImageRender, WorkThatNoWorkerBeganNeverRunsOnceItsOwnerIsGone)
{
    std::atomic<int> runs { 0 };
    {
        BlockedPool blocked;
        {
            ImageRender render (
                [&runs] (const std::atomic<bool>&)
                {
                    ++runs;
                    return juce::Image();
                },
                &blocked.pool);
        }
        // The blocked thread is released here and finds the queue empty.
    }
    EXPECT_EQ (runs.load(), 0);
}

} // namespace
} // namespace tovan::onyx
