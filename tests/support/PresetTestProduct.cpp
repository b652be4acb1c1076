/*
 * Gives preset tests a home folder of their own, a small processor with known parameters and
 * factory presets, and a counter of parameter changes. ScopedTempHome points HOME and
 * XDG_DOCUMENTS_DIR at a new temporary folder and puts them back when it goes, so it has to exist
 * before the code under test looks those variables up.
 */
#include "support/PresetTestProduct.h"
#include "support/ParameterAccess.h"

#include <cstdlib>

namespace tovan::test
{
namespace
{
// A variable that was never set has to be removed again, since setting it to an empty text would
// not be the same state.
void restoreVariable (const char* name, bool had, const juce::String& value)
{
    if (had)
        ::setenv (name, value.toRawUTF8(), 1);
    else
        ::unsetenv (name);
}
} // namespace

ScopedTempHome::ScopedTempHome()
{
    // The random part of the name keeps test processes that run side by side out of each other's
    // folders.
    folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                 .getChildFile ("tovan-preset-home-" + juce::Uuid().toString());
    folder.createDirectory();

    // The old values are copied into strings now, because setenv below may invalidate the pointers
    // getenv returns.
    hadHome = std::getenv ("HOME") != nullptr;
    savedHome = hadHome ? juce::String (std::getenv ("HOME")) : juce::String();
    hadDocuments = std::getenv ("XDG_DOCUMENTS_DIR") != nullptr;
    savedDocuments = hadDocuments ? juce::String (std::getenv ("XDG_DOCUMENTS_DIR")) : juce::String();

    const auto documents = folder.getChildFile ("Documents");
    documents.createDirectory();
    ::setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
    ::setenv ("XDG_DOCUMENTS_DIR", documents.getFullPathName().toRawUTF8(), 1);
}

ScopedTempHome::~ScopedTempHome()
{
    restoreVariable ("HOME", hadHome, savedHome);
    restoreVariable ("XDG_DOCUMENTS_DIR", hadDocuments, savedDocuments);
    folder.deleteRecursively();
}

juce::File ScopedTempHome::pluginFolder (const juce::String& shortName) const
{
    // Only builds the path, under the same Documents folder the variable points to; it does not
    // create it.
    return folder.getChildFile ("Documents").getChildFile ("Norvane Engineering").getChildFile (shortName);
}

//==================================================================================================
PresetTestProduct::PresetTestProduct()
    : TovanProcessor (layout(), shortName, factoryList(), Options {})
{
}

juce::AudioProcessorValueTreeState::ParameterLayout PresetTestProduct::layout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout l;
    l.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "gain", 1 }, "Gain",
                                                        juce::NormalisableRange<float> (-24.0f, 24.0f), 0.0f));
    // The last argument is an index, so the default is Triangle.
    l.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { "shape", 1 }, "Shape",
                                                         juce::StringArray { "Sine", "Triangle", "Square" }, 1));
    l.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "invert", 1 }, "Invert", false));
    l.add (std::make_unique<juce::AudioParameterInt> (juce::ParameterID { "count", 1 }, "Count", 1, 8, 2));
    return l;
}

std::vector<FactoryPreset> PresetTestProduct::factoryList()
{
    // Values are in real units, with a choice given by its index: shape 2 is Square. "nowhere"
    // matches no parameter in the layout, and "Loud" names gain alone, so presets with unknown and
    // with left-out parameters are both at hand.
    return {
        { "Loud", "Basics", { { "gain", 6.0f } }, "Six decibels up." },
        { "Square Wide", "Shapes", { { "shape", 2.0f }, { "count", 8.0f }, { "nowhere", 3.0f } }, "A square, eight." },
        { "Bypassed", "", { { "bypass", 1.0f }, { "invert", 1.0f } }, "Inverted; the bypass pair is ignored." },
    };
}

juce::RangedAudioParameter& PresetTestProduct::parameter (const juce::String& id) { return parameterOf (apvts, id); }

float PresetTestProduct::real (const juce::String& id) { return realValueOf (apvts, id); }

// Imitates a user's knob move: the value change sits between the begin and end of a gesture, as a
// host sees it.
void PresetTestProduct::turn (const juce::String& id, float realValue)
{
    auto& p = parameter (id);
    p.beginChangeGesture();
    p.setValueNotifyingHost (p.convertTo0to1 (realValue));
    p.endChangeGesture();
}

//==================================================================================================
ParameterChangeCounter::ParameterChangeCounter (juce::AudioProcessor& p)
    : processor (p)
{
    // The listener is registered for this object's whole life, so the processor must outlive it.
    processor.addListener (this);
}

ParameterChangeCounter::~ParameterChangeCounter() { processor.removeListener (this); }

int ParameterChangeCounter::total() const
{
    int sum = 0;
    for (const auto& [index, count] : changes)
        sum += count;
    return sum;
}

void ParameterChangeCounter::audioProcessorParameterChanged (juce::AudioProcessor*, int index, float)
{
    // An index seen for the first time starts from zero, and every report counts, even one that
    // repeats the same value.
    ++changes[index];
}

} // namespace tovan::test
