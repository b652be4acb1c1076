#pragma once

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <functional>
#include <thread>

namespace tovan::onyx
{

/** An image drawn ahead of its first paint, for cached artwork that is known before it is shown: the
    work is queued on a thread pool (the editor's, in the order the images were asked for) or, without
    one, started on a thread of its own. The paint that needs the image takes it: it waits when the
    work is under way, and does the work itself when no worker has begun it yet, so the message
    thread never idles while work is queued. While it waits for work under way, it does the work
    of another render of the same thread that no worker has begun yet (the oldest first, the order
    in which they were asked for): an editor's first paint wants all its artwork, so the taker
    lends the workers a hand instead of idling beside a queue.

    The work draws only into images of its own with their own juce::Graphics (software images allow
    that on any thread) and must touch nothing shared: no fonts, no shadow cache, no component. It
    may look at its cancel flag and give up early. Destroying a render sets the flag and waits for
    work that has begun (on a worker or a helping taker), so no thread works for an owner that is
    gone; the pool must outlive it.
    Workers keep the normal priority: a paint that waits for one must not wait behind everything
    else the host runs. Created and taken on one thread; may be destroyed on another. */
class ImageRender
{
public:
    /** Draws the image; may return early (any image) once the flag is set. */
    using Work = std::function<juce::Image (const std::atomic<bool>& cancelled)>;

    explicit ImageRender (Work work, juce::ThreadPool* pool = nullptr);
    ~ImageRender();

    /** The image, once the work has ended (null when it was taken already). */
    juce::Image take();

    /** Whether the work has ended, so that take would not wait. */
    bool isDone() const { return done.wait (0); }

private:
    struct Job : juce::ThreadPoolJob
    {
        explicit Job (ImageRender& r);
        JobStatus runJob() override;
        ImageRender& render;
    };

    std::atomic<bool> cancelled { false };
    std::atomic<bool> claimed { false }; // by the worker or the taker, whichever comes first
    Work work;
    juce::Image result;
    juce::WaitableEvent done { true }; // stays set: a second take does not wait
    juce::ThreadPool* pool;
    const std::thread::id creator = std::this_thread::get_id(); // whose taker may help with it
    Job job { *this };
    std::thread thread; // last: it starts once everything it uses is built

    bool claim() noexcept { return !claimed.exchange (true); }
    void runOnWorker();
    void draw();
    /** Does the work here if no worker has begun it; whether it did. */
    bool runHereIfUnbegun();
    /** Does the oldest work of this thread's renders that nobody has begun; whether there was any. */
    static bool helpWithQueuedWork();
    void release();

    JUCE_DECLARE_NON_COPYABLE (ImageRender)
};

} // namespace tovan::onyx
