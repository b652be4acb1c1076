#pragma once

#include "plugin/ABCompare.h"
#include "plugin/AudioMemory.h"
#include "plugin/AudioMemoryBuffer.h"
#include "plugin/FactoryPreset.h"
#include "plugin/LookaheadDelay.h"
#include "plugin/LoudnessMatch.h"
#include "plugin/MeterSources.h"
#include "plugin/PresetManager.h"
#include "plugin/StateExtras.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <set>
#include <vector>

namespace tovan
{

/** A meter record for a held reading; no product here publishes one. */
struct HeldReadingMeter;

/** The framework's processor base. A product derives from it, hands it its parameter layout, short
    name, factory presets and options, and fills the effect hooks. The base owns the buses, the
    parameter tree with "bypass", undo, presets, A/B, the meter records and the per-block road
    (latency-aligned dry path, bypass, delta, loudness match) around the product's effect.

    Threads: the audio thread runs processBlock and the hooks it calls, and takes no lock; the
    parameter tree, undo, presets and A/B switching belong to the message thread. A host may save or
    restore the state on any thread (StateIO.cpp): saving reads the parameters' atomics, a copy of the
    tree's other parts (`StateExtras`) and the A/B memory under their own short locks; restoring off
    the message thread sets the parameters at once and leaves the tree and the undo history to the
    message thread. The latency JUCE keeps for the host is written on the message thread alone; the
    audio thread leaves a new one there (DryPath.cpp). `reset` may come from any thread and only raises
    a flag. The base starts no thread.
*/
class TovanProcessor : public juce::AudioProcessor, private juce::AudioProcessorListener, private juce::AsyncUpdater
{
public:
    struct Options
    {
        bool sidechain = false;
        bool monoInput = false;
    };

    TovanProcessor (juce::AudioProcessorValueTreeState::ParameterLayout layout, const juce::String& shortName,
                    std::vector<FactoryPreset> factoryPresets, Options options);
    ~TovanProcessor() override;

    /** A processor lies in audio memory (plugin/AudioMemory.h): its members are the audio thread's
        state, written on every block, and JUCE's wrappers lock its callback lock around each block. */
    static void* operator new (std::size_t bytes) { return audioMemory::allocate (bytes); }
    static void operator delete (void* memory, std::size_t bytes) noexcept { audioMemory::release (memory, bytes); }

    static juce::AudioProcessorValueTreeState::ParameterLayout
    withCommonParameters (juce::AudioProcessorValueTreeState::ParameterLayout layout);
    static BusesProperties makeBuses (const Options& options);

    //==============================================================================================
    // Host-facing
    const juce::String getName() const override;
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    bool hasEditor() const override { return true; }
    juce::AudioProcessorParameter* getBypassParameter() const override;
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return "Default"; }
    void changeProgramName (int, const juce::String&) override {}
    void reset() override;
    void releaseResources() override;
    double getTailLengthSeconds() const override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    //==============================================================================================
    // State (plugin/StateIO.cpp)
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    /** The editor scale stored in the state, 1.0 until one is stored (or when the stored one is
        not a positive number). Any thread. */
    float getUiScale() const;
    /** Stores the editor scale in the state, without undo; the editor clamps it first. Message thread. */
    void setUiScale (float scale);
    /** A state tree's "stateVersion", 0 when absent. */
    static int getStateVersion (const juce::ValueTree& state);
    static constexpr int currentStateVersion = 1;

    //==============================================================================================
    // Latency (plugin/DryPath.cpp)
    /** The product tells the framework its latency; called from prepareEffect and every block. */
    void setEffectLatency (int samples);
    bool dryPathAudible() const;

    //==============================================================================================
    // Gestures and compare (plugin/Gestures.cpp)
    /** Switches the momentary bypass comparison (bypass on with loudness match) and returns
        whether it is now on. Message thread. */
    bool toggleBypassCompare();

    //==============================================================================================
    // Product hooks
    virtual HeldReadingMeter* getHeldReadingMeter() { return nullptr; }
    virtual void prepareEffect (double sampleRate, int maximumBlockSize) = 0;
    virtual void processEffect (juce::AudioBuffer<float>& main, const juce::AudioBuffer<float>* sidechain) = 0;
    virtual void resetEffect() {}
    virtual bool fillPhaseMatchedDry (juce::AudioBuffer<float>& out, int numChannels, int numSamples);
    virtual void processBypassed (juce::AudioBuffer<float>& main);
    virtual void migrateState (juce::ValueTree& state, int fromVersion);
    virtual int latencyForCurrentParameters() const { return -1; }

    //==============================================================================================
    // Owned by the base and reached by the editor, the preset model and tests.
    juce::UndoManager undoManager { 30000, 30 };
    std::set<int> openGestures;
    juce::AudioProcessorValueTreeState apvts;
    juce::AudioParameterBool* bypassParameter = nullptr;
    const bool monoInputAllowed;
    PresetManager presets;
    ABCompare abCompare;
    LevelMeterSource inputLevels, outputLevels;
    AnalyzerFifo preAnalyzer, postAnalyzer;
    /** What a state saved on any thread takes from the tree besides the parameters. */
    StateExtras stateExtras;

    std::atomic<bool> deltaListen { false };
    std::atomic<bool> levelMatchEnabled { false };
    /** The bypass comparison's state (message thread); the editor's Match chip leaves the
        comparison by clearing it and writing levelMatchEnabled itself. */
    bool bypassCompareActive = false;
    bool savedLevelMatch = false;

    /** The loudness match's current gain in dB, as the audio thread last stored it. */
    float matchGainDb() const noexcept { return loudnessMatch.gainDb.load(); }

protected:
    /** The largest delay of the dry path in samples; larger latencies still reach the host. */
    static constexpr int maxDryDelay = 65536;

    void resetDryDelay();

    AudioMemoryBuffer dryBuffer;
    AudioMemoryBuffer phaseDryBuffer;
    AudioMemoryBuffer sidechainScratch;
    LookaheadDelay dryDelay;
    int dryFadeLength = 441;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> wetGain { 0.0f };
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> deltaGain { 0.0f };
    LoudnessMatch loudnessMatch;
    int effectLatency = 0;
    bool freshStart = true;
    std::atomic<bool> resetRequested { false };
    int phaseDryCounter = 1 << 30;
    int phaseDryStart = 0;
    bool snapNextBlock = true;
    int muteSamples = 0;
    bool latencyTracking = false;
    int samplesSinceLatencyChange = 0;
    int latencyFadeRemaining = 0, latencyFadeLength = 0;
    int postFadeMute = 0;
    float fadeStartGain = 0.0f;
    double preparedSampleRate = 44100.0;
    int declickLength = 308, declickPosition = 308;
    bool declickPending = false;
    float lastOutput[2] {};
    float declickOffset[2] {};
    juce::uint32 lastBlockMs = 0;
    juce::int64 expectedHostPosition = -1;
    std::atomic<bool> prepared { false };
    std::atomic<bool> preparing { false };
    bool resumeContinuous = false;

private:
    /** Set by a state restored off the message thread until the message thread installs its tree. */
    std::atomic<bool> restorePending { false };
    /** The latency the host is to have; JUCE's own copy follows it on the message thread. */
    std::atomic<int> latencyForHost { 0 };

    // Dry path (plugin/DryPath.cpp)
    void crossfadeDryDelayTo (int samples);
    void followImpliedLatencyWhileBypassed (int impliedLatency);
    void reportLatencyToHost (int samples);
    void publishLatency (int samples);
    void publishPendingLatency();

    // The per-block road (plugin/ProcessBlock.cpp)
    void startFreshAfterReset();
    juce::int64 readHostPosition() const;
    void startFreshAfterGap (juce::int64 hostPosition, bool bypassed);
    bool takeSidechainView (juce::AudioBuffer<float>& buffer, juce::AudioBuffer<float>& sidechain) const;
    void widenMonoInput (juce::AudioBuffer<float>& main, juce::AudioBuffer<float>& sidechain, bool hasSidechain);
    void growDryBuffers (int numSamples);
    void setWetTarget (float target);
    void runFullBypass (juce::AudioBuffer<float>& main, int dryChannels, int impliedLatency);
    void runEffect (juce::AudioBuffer<float>& main, const juce::AudioBuffer<float>* sidechain, int dryChannels,
                    float target);
    void coverLatencyChange (bool rampInFreshStart);
    void blendPhaseMatchedDry (int dryChannels, int numSamples);
    void mixProcessedAndDry (juce::AudioBuffer<float>& main, int dryChannels, float target);
    void applyDelta (juce::AudioBuffer<float>& main, int dryChannels);
    void applyDeclick (juce::AudioBuffer<float>& main, int dryChannels);
    void finishBlock (const juce::AudioBuffer<float>& main, int dryChannels, juce::int64 hostPosition);

    // State (plugin/StateIO.cpp)
    /** The message thread, a thread that holds its lock, or any thread of a process without one: where
        the parameter tree, undo and the latency JUCE keeps for the host may be touched. */
    static bool ownsMessageThreadState();
    void installLiveTree (const juce::ValueTree& state);
    void applyParameterValues (const juce::ValueTree& state);
    void installPendingRestore();
    /** What the other threads left for the message thread: a latency, a restored state. */
    void handleAsyncUpdate() override;

    void audioProcessorChanged (juce::AudioProcessor*, const juce::AudioProcessorListener::ChangeDetails&) override {}
    void audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float newValue) override;
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int parameterIndex) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int parameterIndex) override;
    void reportImpliedLatency();
    void recordUndoableValue (int parameterIndex);
    void endBypassCompareOnUndo (int parameterIndex);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TovanProcessor)
};

} // namespace tovan
