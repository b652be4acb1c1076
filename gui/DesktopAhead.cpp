#include "gui/DesktopAhead.h"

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
    artworkAhead = std::make_unique<ArtworkAhead>();
    artworkAhead->start (artwork());
}

} // namespace tovan
