#pragma once

#include <juce_core/juce_core.h>

namespace tovan::compat
{

/** Opens a folder in the system's file browser. On Linux the folder goes to xdg-open as a single
    argument, never through a shell: JUCE's own route builds a shell command line from the path, in
    which quotes or dollar signs in a folder name would be read as shell syntax. The opener runs
    detached (nothing waits for it, no process is left to reap). Returns whether it was started. */
bool openFolder (const juce::File& folder);

} // namespace tovan::compat
