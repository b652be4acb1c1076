#pragma once

namespace tovan::host
{
/** The offline host's program: parses the arguments, loads the bundle, prints its info and/or
    renders audio through it. Prints one line on stderr and returns non-zero on any failure.
    Expects JUCE to be initialised (a ScopedJuceInitialiser_GUI) on the calling thread. */
int runOfflineHost (int argc, char** argv);
} // namespace tovan::host
