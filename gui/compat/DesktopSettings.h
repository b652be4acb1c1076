#pragma once

#include <juce_core/juce_core.h>

namespace tovan::compat
{

/** Whether a command line is one of the questions JUCE 7's X11 code puts to a child process when it
    builds its desktop, when the displays change and when it reads the dark-mode setting: the desktop
    scale from `dconf` and `gsettings`, and the GTK theme from `gsettings`.

    A plug-in has no use for either answer (JUCE keeps a display scale of 1 in anything but a
    standalone application, and nothing here reads the dark-mode setting), but starting the process
    forks the host's whole process: for as long as the fork copies the host's page tables, the host's
    real-time audio thread stops at the first page it writes (tens of milliseconds in a DAW of a few
    gigabytes), and every page it writes afterwards is copied once. So these questions are refused
    without starting anything, as on a machine without `dconf` and `gsettings`: the link redirects
    juce::ChildProcess::start (const String&, int) to a function that asks this first (see
    DesktopSettings.cpp and the link option beside the plug-in's target). Every other command starts
    as before. */
bool asksForDesktopSettings (const juce::String& commandLine);

} // namespace tovan::compat
