#pragma once

#include "plugin/TovanProcessor.h"
#include "support/StateTestProduct.h" // pumpMessages

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>

namespace tovan::test
{

/** Points HOME (and so the documents folder) at a fresh temporary folder while it lives, so that
    nothing a preset test writes reaches the real user's folders. */
class ScopedTempHome
{
public:
    ScopedTempHome();
    ~ScopedTempHome();

    const juce::File& home() const noexcept { return folder; }
    /** <documents>/Norvane Engineering/<shortName> */
    juce::File pluginFolder (const juce::String& shortName) const;

    ScopedTempHome (const ScopedTempHome&) = delete;
    ScopedTempHome& operator= (const ScopedTempHome&) = delete;

private:
    juce::File folder;
    juce::String savedHome, savedDocuments;
    bool hadHome = false, hadDocuments = false;
};

/** A small product around the framework: a float, a choice, a switch and an integer, plus factory
    presets that exercise partial lists, unknown ids and "bypass". */
class PresetTestProduct : public TovanProcessor
{
public:
    static constexpr const char* shortName = "Probe";

    PresetTestProduct();

    static juce::AudioProcessorValueTreeState::ParameterLayout layout();
    static std::vector<FactoryPreset> factoryList();

    void prepareEffect (double, int) override {}
    void processEffect (juce::AudioBuffer<float>&, const juce::AudioBuffer<float>*) override {}
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }

    juce::RangedAudioParameter& parameter (const juce::String& id);
    float real (const juce::String& id);
    /** Writes a real value as one complete gesture, the way a control does. */
    void turn (const juce::String& id, float realValue);
};

/** Counts the host notifications of each parameter while it is attached. */
class ParameterChangeCounter : private juce::AudioProcessorListener
{
public:
    explicit ParameterChangeCounter (juce::AudioProcessor& processor);
    ~ParameterChangeCounter() override;

    std::map<int, int> changes;
    int total() const;

private:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    juce::AudioProcessor& processor;
};

} // namespace tovan::test

namespace juce
{
/** Readable failure output for string lists in preset tests. */
inline void PrintTo (const StringArray& strings, std::ostream* os)
{
    *os << "[" << strings.joinIntoString ("|").toStdString() << "]";
}
} // namespace juce
