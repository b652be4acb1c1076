#include "gui/ArtworkAhead.h"

#include "gui/ArtworkShelf.h"
#include "gui/TovanEditor.h"
#include "gui/onyx/ImageRender.h"

#include <algorithm>
#include <optional>
#include <set>

namespace tovan
{
namespace
{
/** The warm-ups with images under way, for the caches that look for them. */
std::vector<ArtworkAhead*>& busyWarmUps()
{
    static std::vector<ArtworkAhead*> list;
    return list;
}

/** The keys drawn ahead in this process. A handful per stored scale and finish; the bound only
    guards against a host that walks through scales forever. */
std::set<juce::String>& drawnKeys()
{
    static std::set<juce::String> keys;
    return keys;
}
constexpr size_t mostDrawnKeys = 256;

std::atomic<int> startedCount { 0 };

} // namespace

struct ArtworkAhead::Render
{
    Render (const AheadImage& image, juce::ThreadPool* pool)
        : key (image.key)
        , render ([draw = image.draw, blank = image.blank()] (const std::atomic<bool>& cancelled)
                  { return draw (blank, cancelled); },
                  pool)
    {
    }

    const juce::String key;
    onyx::ImageRender render;
};

ArtworkAhead::ArtworkAhead() = default;

ArtworkAhead::~ArtworkAhead()
{
    // The host may drop its processor on a thread of its own while the plug-in's message thread is
    // inside this object's timer.
    std::optional<juce::MessageManagerLock> lock;
    if (auto* mm = juce::MessageManager::getInstanceWithoutCreating(); mm != nullptr && !mm->isThisTheMessageThread())
        lock.emplace();
    stopTimer();
    auto& busy = busyWarmUps();
    busy.erase (std::remove (busy.begin(), busy.end(), this), busy.end());
    // The last asked first: a worker freed by a cancelled render would otherwise begin a queued one.
    while (!renders.empty())
        renders.pop_back(); // cancels what has not begun, waits for what has
    threads.reset();
}

void ArtworkAhead::start (const std::vector<AheadImage>& images)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (TovanEditor::openEditorCount() > 0)
        return; // its caches draw for themselves
    auto& drawn = drawnKeys();
    for (const auto& image : images)
    {
        if (drawn.count (image.key) > 0 || ArtworkShelf::instance().holds (image.key) || isUnderWay (image.key))
            continue;
        if (drawn.size() >= mostDrawnKeys)
            drawn.clear();
        drawn.insert (image.key);
        if (threads == nullptr)
            threads = std::make_unique<juce::ThreadPool> (workers);
        renders.push_back (std::make_unique<Render> (image, threads.get()));
        ++startedCount;
    }
    if (renders.empty())
        return;
    if (auto& busy = busyWarmUps(); std::find (busy.begin(), busy.end(), this) == busy.end())
        busy.push_back (this);
    startTimer (pollMs);
}

void ArtworkAhead::timerCallback()
{
    shelveFinished();
    finishIfIdle();
}

void ArtworkAhead::shelveFinished()
{
    for (auto it = renders.begin(); it != renders.end();)
    {
        if (!(*it)->render.isDone())
        {
            ++it;
            continue;
        }
        ArtworkShelf::instance().put ((*it)->key, (*it)->render.take());
        it = renders.erase (it);
    }
}

void ArtworkAhead::finishIfIdle()
{
    if (!renders.empty())
        return;
    stopTimer();
    auto& busy = busyWarmUps();
    busy.erase (std::remove (busy.begin(), busy.end(), this), busy.end());
    threads.reset(); // a processor that lives for hours keeps no idle threads
}

std::unique_ptr<ArtworkAhead::Render> ArtworkAhead::release (const juce::String& key)
{
    const auto found =
        std::find_if (renders.begin(), renders.end(), [&key] (const auto& render) { return render->key == key; });
    if (found == renders.end())
        return nullptr;
    auto render = std::move (*found);
    renders.erase (found);
    return render;
}

bool ArtworkAhead::isUnderWay (const juce::String& key)
{
    JUCE_ASSERT_MESSAGE_THREAD
    for (const auto* warmUp : busyWarmUps())
        for (const auto& render : warmUp->renders)
            if (render->key == key)
                return true;
    return false;
}

juce::Image ArtworkAhead::take (const juce::String& key)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (auto kept = ArtworkShelf::instance().take (key); kept.isValid())
        return kept;
    for (auto* warmUp : busyWarmUps())
        if (auto render = warmUp->release (key))
            return render->render.take(); // the warm-up's timer lets its threads go
    return {};
}

int ArtworkAhead::started() noexcept { return startedCount.load(); }

void ArtworkAhead::forgetDrawn()
{
    JUCE_ASSERT_MESSAGE_THREAD
    drawnKeys().clear();
}

} // namespace tovan
