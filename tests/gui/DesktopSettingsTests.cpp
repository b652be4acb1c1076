#include "gui/compat/DesktopSettings.h"

#include <gtest/gtest.h>

namespace tovan
{
namespace
{
// Through JUCE's own call, as its X11 code makes it: the desktop's questions start nothing (and so
// fork nothing), any other command line runs as JUCE would run it.
TEST (DesktopSettings, RefusesTheDesktopQuestionsAndStartsEverythingElse)
{
    struct Case
    {
        const char* commandLine;
        bool starts;
        const char* output;
    };
    const Case cases[] = {
        { "/usr/bin/dconf read /com/ubuntu/user-interface/scale-factor", false, "" },
        { "/usr/bin/gsettings get org.gnome.desktop.interface scaling-factor", false, "" },
        { "/usr/bin/gsettings get org.gnome.desktop.interface gtk-theme", false, "" },
        { "/bin/echo get org.gnome.desktop.interface gtk-theme", true, "get org.gnome.desktop.interface gtk-theme" },
        { "/bin/echo one two", true, "one two" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.commandLine);
        EXPECT_EQ (compat::asksForDesktopSettings (c.commandLine), !c.starts);
        juce::ChildProcess process;
        ASSERT_EQ (process.start (juce::String (c.commandLine), juce::ChildProcess::wantStdOut), c.starts);
        if (!c.starts)
            continue;
        // Split into arguments at the spaces, as JUCE splits a command line.
        EXPECT_EQ (process.readAllProcessOutput().trim(), juce::String (c.output));
        EXPECT_TRUE (process.waitForProcessToFinish (5000));
    }
}
} // namespace
} // namespace tovan
