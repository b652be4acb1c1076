#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// JUCE wants a message manager for everything that touches parameters, timers or components.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
