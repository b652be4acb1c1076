#pragma once

#include "plugin/TovanProcessor.h"
#include "product/Ids.h"

#include <atomic>

namespace vorlan
{

/** The modulation effect: chorus, flanger, phaser, vibrato and through-zero flanger on the
    framework's road. Parameters are read once per block through the cached pointers. */
class VorlanProcessor : public tovan::TovanProcessor
{
public:
    enum Mode
    {
        chorus = 0,
        flanger,
        phaser,
        vibrato,
        throughZero
    };

    VorlanProcessor();
    ~VorlanProcessor() override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createLayout();
    static std::vector<tovan::FactoryPreset> createPresets();

    juce::AudioProcessorEditor* createEditor() override;

    void prepareEffect (double sampleRate, int maximumBlockSize) override;
    void processEffect (juce::AudioBuffer<float>& main, const juce::AudioBuffer<float>* sidechain) override;
    void resetEffect() override;

    /** The modulation rate in use, in Hz; stored once per block for the editor's screen. */
    std::atomic<float> currentRateHz { 0.6f };

private:
    juce::AudioParameterChoice* modeParam = nullptr;
    juce::AudioParameterChoice* noteParam = nullptr;
    juce::AudioParameterChoice* stagesParam = nullptr;
    juce::AudioParameterFloat* rateParam = nullptr;
    juce::AudioParameterFloat* depthParam = nullptr;
    juce::AudioParameterFloat* feedbackParam = nullptr;
    juce::AudioParameterFloat* delayParam = nullptr;
    juce::AudioParameterFloat* centreParam = nullptr;
    juce::AudioParameterFloat* spreadParam = nullptr;
    juce::AudioParameterFloat* mixParam = nullptr;
    juce::AudioParameterFloat* outputParam = nullptr;
    juce::AudioParameterFloat* driftParam = nullptr;
    juce::AudioParameterBool* syncParam = nullptr;
    juce::AudioParameterBool* monoCheckParam = nullptr;
    juce::AudioParameterInt* voicesParam = nullptr;

    double sampleRate = 44100.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VorlanProcessor)
};

} // namespace vorlan
