#pragma once

#include "gui/ArtworkAhead.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>
#include <vector>

namespace tovan
{

/** Has JUCE's desktop built a moment after it is made, ahead of the first editor, and has the
    typefaces made and the artwork that editor will want drawn then (ArtworkAhead); a processor
    holds one. Building the desktop connects to the display and reads its screens, which otherwise
    falls into the first opening of an editor. (JUCE would also start `gsettings` and `dconf` for the
    display scale and the dark-mode setting, forking the host's process under its audio thread; the
    plug-in answers those itself: compat/DesktopSettings.h.) Until an editor is opened, a VST3
    plug-in's messages run on a thread of the plug-in's own on Linux, so the host waits for none of
    it. The delay lets a host that only scans the plug-in make and drop it first: a processor that
    goes sooner takes its timer with it and leaves nothing behind. Nothing is done twice, and nothing
    at all without a message manager.

    The destructor may come from a thread of the host while the plug-in's message thread runs the
    timer: it then locks the message thread before it stops the timer and the artwork. */
class DesktopAhead : private juce::Timer
{
public:
    static constexpr int delayMs = 250;

    /** What the editor will want, asked on the message thread once the desktop is built (it may read
        the processor's state then: the stored interface scale and look). Empty: nothing is drawn. */
    using ArtworkList = std::function<std::vector<AheadImage>()>;

    explicit DesktopAhead (ArtworkList artwork = {});
    ~DesktopAhead() override;

    /** The warm-up of the artwork; null until the timer has come. */
    const ArtworkAhead* warmUp() const noexcept { return artworkAhead.get(); }

private:
    ArtworkList artwork;
    std::unique_ptr<ArtworkAhead> artworkAhead;

    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE (DesktopAhead)
};

} // namespace tovan
