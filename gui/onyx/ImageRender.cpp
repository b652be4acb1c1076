#include "gui/onyx/ImageRender.h"

namespace tovan::onyx
{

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
    if (pool != nullptr)
        pool->addJob (&job, false);
    else
        thread = std::thread ([this] { runOnWorker(); });
}

ImageRender::~ImageRender()
{
    cancelled = true;
    claim(); // a worker that has not begun finds nothing left to do
    release();
}

void ImageRender::runOnWorker()
{
    if (!claim())
        return;
    result = work (cancelled);
    done.signal();
}

juce::Image ImageRender::take()
{
    if (claim())
    {
        result = work (cancelled); // nobody has begun: the caller would only wait
        done.signal();
    }
    else
    {
        done.wait();
    }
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
