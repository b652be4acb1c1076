/*
 * Builds a processor with an identity effect and parameters of several kinds, and supplies the
 * helpers that act on it as a host or an editor would. Parameter access goes through apvts by id,
 * while drag wraps its changes in a gesture and setAllAwayFromDefaults writes through
 * ParameterSnapshot. Saving and loading use the processor's ordinary state calls, and pumpMessages
 * lets work posted to the message thread run in between.
 */
#include "support/StateTestProduct.h"
#include "support/ParameterAccess.h"

#include "plugin/ParameterSnapshot.h"
#include "plugin/Params.h"

namespace juce
{
// Declared by hand for pumpMessages; the namespace and signature must match JUCE's own definition
// or the link fails.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace tovan::test
{

StateTestProduct::StateTestProduct (bool withAutoRelease)
    : TovanProcessor (createLayout (withAutoRelease), "StateTest", {}, Options { false, true })
{
}

juce::AudioProcessorValueTreeState::ParameterLayout StateTestProduct::createLayout (bool withAutoRelease)
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (
        std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "gain", 1 }, "Gain", -24.0f, 24.0f, 0.0f));
    layout.add (params::frequency ("freq", "Frequency", 20.0f, 20000.0f, 1000.0f));
    layout.add (params::decibels ("step", "Step", -10.0f, 10.0f, 0.0f, 0.5f));
    layout.add (std::make_unique<juce::AudioParameterChoice> (
        juce::ParameterID { "shape", 1 }, "Shape", juce::StringArray { "Sine", "Triangle", "Square", "Saw" }, 1));
    layout.add (std::make_unique<params::IntParam> (juce::ParameterID { "voices", 1 }, "Voices", 1, 8, 2));
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "sync", 1 }, "Sync", false));
    // Added last, so the parameters before them keep the same list positions in both layouts.
    if (withAutoRelease)
    {
        layout.add (params::timeMs ("release", "Release", 5.0f, 500.0f, 100.0f));
        layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "autoRelease", 1 }, "Auto", false));
    }
    return layout;
}

void StateTestProduct::prepareEffect (double, int)
{
    // Calling an empty std::function would throw, so the hook is optional.
    if (duringPrepare)
        duringPrepare();
}

// Only the version is recorded; the tree is left as it came.
void StateTestProduct::migrateState (juce::ValueTree&, int fromVersion) { migrations.push_back (fromVersion); }

juce::RangedAudioParameter& StateTestProduct::param (const juce::String& id) { return parameterOf (apvts, id); }

float StateTestProduct::realValue (const juce::String& id) { return realValueOf (apvts, id); }

void StateTestProduct::drag (const juce::String& id, std::initializer_list<float> realValues)
{
    auto& parameter = param (id);
    // All the values share one gesture, and each is normalised first because the host call takes
    // 0..1: 0 dB on "gain" (-24..24) is sent as 0.5.
    parameter.beginChangeGesture();
    for (auto value : realValues)
        parameter.setValueNotifyingHost (parameter.convertTo0to1 (value));
    parameter.endChangeGesture();
}

void StateTestProduct::setAllAwayFromDefaults()
{
    for (auto* p : getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
            ranged != nullptr && ranged->paramID != params::ids::bypass)
        {
            // Picks the far end of the normalised range, at least 0.5 from the default. "shape"
            // defaults to index 1 of 0..3, about 0.33, and goes to 1 (Saw); "gain" defaults to 0.5
            // and goes to 0 (-24 dB).
            const auto target = ranged->getDefaultValue() < 0.5f ? 1.0f : 0.0f;
            ParameterSnapshot::setValue (*ranged, ranged->convertFrom0to1 (target));
        }
}

void pumpMessages (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32)milliseconds;
    // The argument true makes the dispatch return at once when the queue is empty; only then does
    // the loop sleep, so waiting messages run back to back. The time is checked between messages,
    // so a slow one can overrun it.
    while (juce::Time::getMillisecondCounter() < end)
        if (!juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}

juce::StringArray parameterIds (juce::AudioProcessor& processor)
{
    juce::StringArray ids;
    // The id is a member of the ranged type, so other kinds of parameter are left out.
    for (auto* p : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            ids.add (ranged->paramID);
    return ids;
}

juce::MemoryBlock saveState (juce::AudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

void loadState (juce::AudioProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), (int)block.getSize());
}

} // namespace tovan::test
