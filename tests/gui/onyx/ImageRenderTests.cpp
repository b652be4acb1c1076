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
