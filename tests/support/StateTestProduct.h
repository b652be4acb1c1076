#pragma once

#include "plugin/TovanProcessor.h"

#include <vector>

namespace tovan::test
{

/** A small product for the state, undo, snapshot and A/B tests: an identity effect with one
    parameter of each kind ("gain" linear, "freq" logarithmic, "step" with a 0.5 interval, "shape"
    a four-way choice, "voices" an integer, "sync" a switch), optionally followed by "release" and
    "autoRelease" for the auto-release rule. It records migrations and answers a settable latency. */
class StateTestProduct : public TovanProcessor
{
public:
    explicit StateTestProduct (bool withAutoRelease = false);

    static juce::AudioProcessorValueTreeState::ParameterLayout createLayout (bool withAutoRelease);

    void prepareEffect (double, int) override;
    void processEffect (juce::AudioBuffer<float>&, const juce::AudioBuffer<float>*) override {}
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    void migrateState (juce::ValueTree& state, int fromVersion) override;
    int latencyForCurrentParameters() const override { return impliedLatency; }

    juce::RangedAudioParameter& param (const juce::String& id);
    float realValue (const juce::String& id);
    /** Sets a parameter as an editor control does: one gesture with the given real values in turn. */
    void drag (const juce::String& id, std::initializer_list<float> realValues);
    int undoSteps() const { return undoManager.getUndoDescriptions().size(); }
    /** Every ranged parameter but "bypass" set to a value away from its default. */
    void setAllAwayFromDefaults();

    std::vector<int> migrations;
    int impliedLatency = -1;
    /** A parameter change made from inside prepareEffect, while the base is preparing. */
    std::function<void()> duringPrepare;
};

/** The processor's state as a host stores it. */
juce::MemoryBlock saveState (juce::AudioProcessor& processor);

/** Restores a state as a host does. */
void loadState (juce::AudioProcessor& processor, const juce::MemoryBlock& block);

/** Runs the message loop for the given time (timers, async updates, change messages). */
void pumpMessages (int milliseconds);

/** The ids of the product's ranged parameters in list order, "bypass" included. */
juce::StringArray parameterIds (juce::AudioProcessor& processor);

} // namespace tovan::test
