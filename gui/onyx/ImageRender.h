#pragma once

#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <functional>
#include <thread>

namespace tovan::onyx
{

/** An image drawn on a worker thread of its own, for cached artwork that is known before its first
    paint: the work starts at once, and the paint that needs the image takes it, waiting for the end
    if it must. The work draws only into images of its own with their own juce::Graphics (software
    images allow that on any thread) and must touch nothing shared: no fonts, no shadow cache, no
    component. It may look at its cancel flag and give up early.

    Destroying a render sets the flag and joins the thread, so no thread outlives its owner; the
    owner may be destroyed while the work runs. Created, taken and destroyed on one thread. */
class ImageRender
{
public:
    /** Draws the image; may return early (any image) once the flag is set. */
    using Work = std::function<juce::Image (const std::atomic<bool>& cancelled)>;

    explicit ImageRender (Work work);
    ~ImageRender();

    /** Waits for the work to end and hands over its image (null when it was taken already). */
    juce::Image take();

private:
    std::atomic<bool> cancelled { false };
    Work work;
    juce::Image result;
    std::thread thread; // last: it starts once everything it uses is built

    JUCE_DECLARE_NON_COPYABLE (ImageRender)
};

} // namespace tovan::onyx
