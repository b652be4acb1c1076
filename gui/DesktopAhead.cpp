#include "gui/DesktopAhead.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace tovan
{

DesktopAhead::DesktopAhead()
{
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        startTimer (delayMs);
}

DesktopAhead::~DesktopAhead() { stopTimer(); }

void DesktopAhead::timerCallback()
{
    stopTimer();
    juce::Desktop::getInstance();
}

} // namespace tovan
