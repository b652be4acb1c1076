#include "OfflineHost.h"

#include <juce_events/juce_events.h>

int main (int argc, char** argv)
{
    // JUCE's VST3 hosting runs on a message thread: this one.
    juce::ScopedJuceInitialiser_GUI juce;
    return tovan::host::runOfflineHost (argc, argv);
}
