#include "gui/compat/DesktopSettings.h"

namespace tovan::compat
{

bool asksForDesktopSettings (const juce::String& commandLine)
{
    // Exactly the command lines of juce_linux_XWindowSystem.cpp (getDisplayScale, isDarkModeActive).
    static const char* const questions[] = {
        "/usr/bin/dconf read /com/ubuntu/user-interface/scale-factor",
        "/usr/bin/gsettings get org.gnome.desktop.interface scaling-factor",
        "/usr/bin/gsettings get org.gnome.desktop.interface gtk-theme",
    };
    const auto asked = commandLine.trim();
    for (const auto* question : questions)
        if (asked == question)
            return true;
    return false;
}

} // namespace tovan::compat

#if JUCE_LINUX
/* The link option `--wrap=_ZN4juce12ChildProcess5startERKNS_6StringEi` sends the calls of
   juce::ChildProcess::start (const String& commandLine, int streamFlags) made from other objects of
   the link (JUCE's X11 code among them) here. A non-virtual member function takes its object as the
   first argument, so this function has the same signature at the machine level. What is not refused
   goes on exactly as JUCE's own String overload does: the command line split into arguments. */
extern "C" bool __wrap__ZN4juce12ChildProcess5startERKNS_6StringEi (juce::ChildProcess* process,
                                                                    const juce::String& commandLine, int streamFlags)
{
    if (tovan::compat::asksForDesktopSettings (commandLine))
        return false;
    return process->start (juce::StringArray::fromTokens (commandLine, true), streamFlags);
}
#endif
