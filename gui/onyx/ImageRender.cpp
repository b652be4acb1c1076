#include "gui/onyx/ImageRender.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace tovan::onyx
{
namespace
{
/** Every render not yet destroyed, oldest first, with the lock that guards the list: a taker waiting
    on one thread may help with those created on it. (A render may be destroyed on another thread, a
    host's, so the list is not the thread's own.) */
struct Registry
{
    std::mutex lock;
    std::vector<ImageRender*> renders;
};

Registry& registry()
{
    static Registry r;
    return r;
}
} // namespace

ImageRender::Job::Job (ImageRender& r)
    : juce::ThreadPoolJob ("image render")
    , render (r)
{
}

juce::ThreadPoolJob::JobStatus ImageRender::Job::runJob()
{
    render.runOnWorker();
    return jobHasFinished;
}

ImageRender::ImageRender (Work w, juce::ThreadPool* threadPool)
    : work (std::move (w))
    , pool (threadPool)
{
    {
        auto& r = registry();
        const std::lock_guard<std::mutex> hold (r.lock);
        r.renders.push_back (this);
    }
    if (pool != nullptr)
        pool->addJob (&job, false);
    else
        thread = std::thread ([this] { runOnWorker(); });
}

ImageRender::~ImageRender()
{
    {
        auto& r = registry();
        const std::lock_guard<std::mutex> hold (r.lock);
        r.renders.erase (std::remove (r.renders.begin(), r.renders.end(), this), r.renders.end());
    }
    cancelled = true;
    // A worker that has not begun finds nothing left to do; work begun elsewhere (by a worker, or
    // by a taker that helped) is waited for.
    if (!claim())
        done.wait();
    release();
}

void ImageRender::runOnWorker()
{
    if (claim())
        draw();
}

bool ImageRender::runHereIfUnbegun()
{
    if (!claim())
        return false;
    draw();
    return true;
}

void ImageRender::draw()
{
    result = work (cancelled);
    done.signal();
}

bool ImageRender::helpWithQueuedWork()
{
    ImageRender* unbegun = nullptr;
    {
        auto& r = registry();
        const std::lock_guard<std::mutex> hold (r.lock);
        const auto here = std::this_thread::get_id();
        const auto found =
            std::find_if (r.renders.begin(), r.renders.end(),
                          [here] (ImageRender* render) { return render->creator == here && render->claim(); });
        if (found == r.renders.end())
            return false;
        unbegun = *found;
    }
    // Claimed under the lock, so it still lives; its destructor waits for this draw to end.
    unbegun->draw();
    return true;
}

juce::Image ImageRender::take()
{
    // Nobody has begun: the caller would only wait. Under way: rather than idle, the caller does
    // other queued work it will want soon, as long as there is some and this work has not ended.
    if (!runHereIfUnbegun())
        while (!done.wait (0) && helpWithQueuedWork())
        {
        }
    done.wait();
    release();
    return std::move (result);
}

void ImageRender::release()
{
    if (pool != nullptr)
        pool->removeJob (&job, false, -1);
    else if (thread.joinable())
        thread.join();
}

} // namespace tovan::onyx
