#include "gui/DesktopAhead.h"

#include "gui/Fonts.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace tovan
{

DesktopAhead::DesktopAhead (ArtworkList list)
    : artwork (std::move (list))
{
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        startTimer (delayMs);
}

DesktopAhead::~DesktopAhead()
{
    std::optional<juce::MessageManagerLock> lock;
    if (auto* mm = juce::MessageManager::getInstanceWithoutCreating(); mm != nullptr && !mm->isThisTheMessageThread())
        lock.emplace();
    stopTimer();
    artworkAhead.reset();
}

void DesktopAhead::timerCallback()
{
    stopTimer();
    juce::Desktop::getInstance();
    if (!artwork)
        return;
    // The embedded typefaces too: parsing them, and JUCE's first look at the system's fonts that
    // comes with the first, would otherwise fall into the editor's first paint.
    for (int slot = 0; slot < FontCache::numSlots; ++slot)
        FontCache::instance().typeface (slot);
    artworkAhead = std::make_unique<ArtworkAhead>();
    artworkAhead->start (artwork());
}

} // namespace tovan
