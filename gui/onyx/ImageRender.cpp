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

ImageRender::ImageRender (Work w)
    : work (std::move (w))
    , thread (
          [this]
          {
              yieldToThreadsThatAreDue();
              result = work (cancelled);
          })
{
}

ImageRender::~ImageRender()
{
    cancelled = true;
    if (thread.joinable())
        thread.join();
}

juce::Image ImageRender::take()
{
    if (thread.joinable())
        thread.join();
    return std::move (result);
}

} // namespace tovan::onyx
