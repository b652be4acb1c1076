#pragma once

#include <juce_events/juce_events.h>

namespace tovan
{

/** Has JUCE's desktop built a moment after it is made, ahead of the first editor; a processor holds
    one. Building the desktop reads the displays' scale and the dark-mode setting; on an X display
    without a settings service JUCE starts `gsettings` for each and waits for it, which otherwise
    falls into the first opening of an editor (tens of milliseconds, more where starting a process
    is slow). Until an editor is opened, a VST3 plug-in's messages run on a thread of the plug-in's
    own on Linux, so the host waits for none of it. The delay lets a host that only scans the
    plug-in make and drop it first: a processor that goes sooner takes its timer with it and leaves
    nothing behind. Nothing is done twice, and nothing at all without a message manager. */
class DesktopAhead : private juce::Timer
{
public:
    static constexpr int delayMs = 250;

    DesktopAhead();
    ~DesktopAhead() override;

private:
    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE (DesktopAhead)
};

} // namespace tovan
