#include "DisplayProbe.h"
#include "EditorHosting.h"
#include "HostTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>

namespace tovan::host::test
{
namespace
{
[[maybe_unused]] const bool displayPrepared = DisplayProbe::prepare();

/** A moment after it is made, the plug-in builds JUCE's desktop ahead of its first editor. */
constexpr int kWarmUpMs = 600;

std::atomic<int> endedChildren { 0 };

extern "C" void countEndedChild (int) { endedChildren.fetch_add (1); }

/** Counts the child processes of this process that end while it lives (JUCE's own waiting still
    reaps them), whoever started them. */
class ChildProcessCount
{
public:
    ChildProcessCount()
    {
        struct sigaction counting
        {
        };
        counting.sa_handler = countEndedChild;
        counting.sa_flags = SA_RESTART;
        sigemptyset (&counting.sa_mask);
        sigaction (SIGCHLD, &counting, &previous);
        endedChildren = 0;
    }
    ~ChildProcessCount() { sigaction (SIGCHLD, &previous, nullptr); }
    ChildProcessCount (const ChildProcessCount&) = delete;
    ChildProcessCount& operator= (const ChildProcessCount&) = delete;

    int ended() const { return endedChildren.load(); }

private:
    struct sigaction previous
    {
    };
};
} // namespace

// Starting a process forks the host's whole process, and for as long as the fork copies the host's
// memory map the host's real-time audio thread stops at the first page it writes. JUCE's X11 code
// starts dconf and gsettings when it builds its desktop (for the display scale and the theme); the
// plug-in builds its desktop a moment after it is made and for its first editor, both while a host
// plays, and must start nothing then.
TEST (StartUpWindow, BuildingTheDesktopAndTheFirstEditorStartNoProcess)
{
    if (!DisplayProbe::prepare())
        GTEST_SKIP() << "no display";
    if (!juce::File ("/usr/bin/gsettings").existsAsFile() && !juce::File ("/usr/bin/dconf").existsAsFile())
        GTEST_SKIP() << "neither gsettings nor dconf is installed: JUCE would start nothing anyway";

    // The host's own desktop (its JUCE asks gsettings too) is up long before it loads a plug-in.
    juce::Desktop::getInstance();
    pumpMessages (50);

    ChildProcessCount children;
    {
        auto loaded = loadBuiltPlugin();
        auto& plugin = *loaded.instance;
        plugin.prepareToPlay (48000.0, 256);
        pumpMessages (kWarmUpMs);
        {
            EditorWindow window (plugin, { 1000, 300 });
            pumpMessages (300);
        }
        pumpMessages (100);
        plugin.releaseResources();
    }
    EXPECT_EQ (children.ended(), 0);
}
} // namespace tovan::host::test
