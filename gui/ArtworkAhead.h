#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace tovan
{

namespace onyx
{
class ImageRender;
}

/** One costly image an editor will want, as its cache would draw it: its key on the artwork shelf
    (exactly the key the cache looks for), the empty image it is drawn into, and the drawing. */
struct AheadImage
{
    juce::String key;
    /** Makes the empty image, on the message thread: the thread that will free it (see ImageRender). */
    std::function<juce::Image()> blank;
    /** Draws into the image from blank, on a worker; touches nothing shared. */
    std::function<juce::Image (juce::Image, const std::atomic<bool>&)> draw;
};

/** Draws the artwork of an editor that is not open yet, so that the first editor of the process
    finds it on the artwork shelf as a reopened one does. A processor holds one (through
    DesktopAhead) and starts it a moment after it is made with the images its editor will want.

    Each image is drawn at most once in the process: an image already on the shelf, under way in
    another warm-up, or drawn ahead before is left alone, and nothing starts while an editor is
    open. The images are drawn on two threads of the warm-up's own, in the order given, and put on
    the shelf (within its bounds) as they end. A cache that wants an image still under way does not
    draw it again: it asks isUnderWay before starting a render of its own, and take waits for the
    one under way (or draws it itself when no worker has begun it).

    A warm-up that goes cancels the renders it started and waits for those that have begun; the
    threads are let go once every image has ended. Message thread only; the destructor may come
    from a thread of the host, and then locks the message thread first. */
class ArtworkAhead : private juce::Timer
{
public:
    static constexpr int workers = 2;
    static constexpr int pollMs = 10;

    ArtworkAhead();
    ~ArtworkAhead() override;

    /** Starts drawing those images that are not already here, under way or drawn ahead before. */
    void start (const std::vector<AheadImage>& images);

    /** How many of this warm-up's images are still under way. */
    size_t underWay() const noexcept { return renders.size(); }

    /** Whether a warm-up of the process is drawing the image of this key. */
    static bool isUnderWay (const juce::String& key);

    /** The image of this key from the artwork shelf or, when it is not there yet, from the warm-up
        that draws it (waiting for its end), which then leaves it to the caller. Null when neither
        has it. */
    static juce::Image take (const juce::String& key);

    /** How many images the warm-ups of the process have started to draw. */
    static int started() noexcept;

    /** Forgets which images were drawn ahead, so that they may be drawn ahead again (for tests,
        which empty the shelf between them). */
    static void forgetDrawn();

private:
    struct Render;
    std::vector<std::unique_ptr<Render>> renders;
    std::unique_ptr<juce::ThreadPool> threads;

    void timerCallback() override;
    void shelveFinished();
    void finishIfIdle();
    std::unique_ptr<Render> release (const juce::String& key);

    JUCE_DECLARE_NON_COPYABLE (ArtworkAhead)
};

} // namespace tovan
