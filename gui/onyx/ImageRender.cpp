#include "gui/onyx/ImageRender.h"

#if JUCE_LINUX
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace tovan::onyx
{
namespace
{
/** Work that is only ahead of its time yields to the threads that are due now: the message thread
    building and showing the editor, and whatever else the host runs at normal priority. A paint that
    waits for the image sleeps, so the worker then has the processor all the same. */
void yieldToThreadsThatAreDue()
{
#if JUCE_LINUX
    constexpr int niceness = 10;
    setpriority (PRIO_PROCESS, static_cast<id_t> (gettid()), niceness); // on Linux, nice is per thread
#endif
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
    yieldToThreadsThatAreDue();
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
