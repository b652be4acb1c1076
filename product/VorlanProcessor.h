#pragma once

#include "gui/DesktopAhead.h"
#include "plugin/TovanProcessor.h"
#include "product/Ids.h"
#include "product/ModeFormulas.h"
#include "product/Modes.h"
#include "product/ModulationHistory.h"
#include "product/dsp/AllpassStage.h"
#include "product/dsp/DriftGenerator.h"
#include "product/dsp/FastMath.h"
#include "product/dsp/FeedbackLimiter.h"
#include "product/dsp/Line.h"
#include "product/dsp/Smoother.h"
#include "product/dsp/ThroughZeroChannel.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <functional>

namespace vorlan
{

/** The modulation effect: the modes of Modes.h (chorus, flanger, phaser, vibrato and through-zero
    flanger) on the framework's road. Parameters are read once per block through the cached pointers.

    Threads: the engine state is the audio thread's alone (prepareEffect runs while no block does).
    The editor reads currentRateHz (relaxed atomic) and pulls modulationHistory (single-producer,
    single-consumer FIFO); latencyForCurrentParameters and getTailLengthSeconds read parameter atomics
    only and may be called from any thread. */
class VorlanProcessor : public tovan::TovanProcessor
{
public:
    using Smoother = dsp::Smoother;
    using Line = dsp::Line;
    using AllpassStage = dsp::AllpassStage;

    static constexpr int maxStages = formulas::maxStages;
    static constexpr int maxVoices = formulas::maxVoices;
    /** Blocks run in chunks of this many samples, one stage of the signal path at a time. */
    static constexpr int chunkSize = 64;
    /** The engine's smoothers: prepare gives each its time, and a chunk steps at most all of them. */
    static constexpr int smootherCount = 11;

    VorlanProcessor();
    ~VorlanProcessor() override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createLayout();
    static std::vector<tovan::FactoryPreset> createPresets();

    juce::AudioProcessorEditor* createEditor() override;

    void prepareEffect (double sampleRate, int maximumBlockSize) override;
    void processEffect (juce::AudioBuffer<float>& main, const juce::AudioBuffer<float>* sidechain) override;
    void resetEffect() override;
    int latencyForCurrentParameters() const override;
    double getTailLengthSeconds() const override;

    /** The product's parameter of an id (every id of Ids.h has one); the editor binds its controls to them. */
    juce::RangedAudioParameter& parameter (const juce::String& id) const;

    /** The modulation rate in use, in Hz; stored once per block for the editor's screen. */
    std::atomic<float> currentRateHz { 0.6f };

    /** What each voice did, for the screen (pushed on the audio thread, pulled on the message thread). */
    ModulationHistory modulationHistory;

    /** Calls visit (name, value, std::fpclassify of the value as stored) for every float and double the
        engine keeps, the delay-line storage aside: a check that no state lingers as a denormal. */
    void visitEngineState (const std::function<void (const char*, double, int)>& visit) const;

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
    /** Builds the desktop and draws the editor's artwork a moment after the processor is made. */
    tovan::DesktopAhead desktopAhead;
    tovan::DesktopAhead::ArtworkList editorArtwork() const;

    friend struct EngineInspector;

    /** Values fixed for one block, handed to the sample loop and the chunked loops. */
    struct BlockPlan
    {
        int numSamples = 0;
        int numChannels = 0;
        int channels = 0;
        bool configDiffers = false;
        bool outputFadeDown = false;
        float samplesPerMs = 48.0f;
        float highestPhaserHz = 20000.0f;
        float voiceNorm = 1.0f;
        float stageMultipliers[maxStages] {};
        // Where a voice sits in the cycle, l / voices of a turn on from the first.
        double voiceSin[maxVoices] {};
        double voiceCos[maxVoices] {};
    };

    /** A smoothed logarithm's exponential, computed again only when the logarithm moved. */
    struct CachedExp
    {
        float source = 0.0f;
        float result = 1.0f;
        float operator() (float x) noexcept
        {
            if (x != source)
            {
                source = x;
                result = dsp::fastmath::expOf (x);
            }
            return result;
        }
    };

    /** Per-channel inputs of one sample's signal path; lfo holds the sine and cosine of the
        channel's LFO phase. */
    struct Tap
    {
        float x, xin, drift;
        dsp::fastmath::SinCos lfo;
    };

    /** Per-sample values common to both channels. */
    struct SampleValues
    {
        float depth, delayMs, centreHz, throughZeroDepth, feedback, dry, wet, outGain;
        int index;
        bool history;
    };

    /** One control's value at every sample of a chunk. A still control is filled once and kept for
        the chunks after as long as its value stays the same (to the bit); a moving one is written
        sample by sample. */
    template <typename Real>
    struct PerSample
    {
        Real values[chunkSize];
        Real held {};
        bool holding = false;

        [[gnu::always_inline]] Real operator[] (int i) const noexcept { return values[i]; }

        void hold (Real value) noexcept
        {
            if (holding && std::memcmp (&held, &value, sizeof value) == 0)
                return;
            std::fill (values, values + chunkSize, value);
            held = value;
            holding = true;
        }

        /** Where the moving values go; nothing is held any more. */
        Real* moving() noexcept
        {
            holding = false;
            return values;
        }
    };

    /** The control values of every sample of a chunk, each as the sample loop steps it: the LFO's
        increment and phase for channel 0 and the offset of channel 1, the values the signal paths take,
        the drift of each channel, the mono check, the output fade's gain, the input ramp and the history
        samples. The flags say whether the drift, the ramp, the mono check or the output fade act
        anywhere in it. */
    struct ChunkControls
    {
        PerSample<double> increment, spreadTurns;
        /** The smoothed logarithm of the LFO's rate, where it glides. */
        float rateLog[chunkSize];
        double phase[chunkSize];
        PerSample<float> depth, delayMs, centreHz, throughZeroDepth, feedback, dry, wet, outGain, mono, outputGain,
            ramp, driftAmount;
        float drift[2][chunkSize];
        bool history[chunkSize] {};
        bool drifting = false, ramping = false, monoChecking = false, fading = false;
        /** Every control held its value through the chunk. Controls at rest stay at rest until the next
            block sets their targets, so the chunks after it keep the same values. */
        bool still = false;
        /** Every control but the LFO's rate held its value through the chunk: the chunks after it need
            only the rate's increments stepped. */
        bool stillButRate = false;
    };

    int latencyOfMode (Mode mode) const noexcept;
    void clearFeedback() noexcept;
    void clearAllpassStates() noexcept;
    /** Clears what a signal path kept from before another ran (fromAnother: one ran before it). */
    void enterPath (Path path, bool fromAnother) noexcept;
    double blockRateHz (bool fresh);
    void setSmootherTargets (Mode mode, double rateHz, bool fresh);
    /** Counts one sample; true on the samples that write a history frame. */
    bool stepHistoryCounter() noexcept
    {
        const auto c = historyCounter + 1;
        historyCounter = c < historyInterval ? c : 0;
        return c >= historyInterval;
    }

    /** stepHistoryCounter for count samples at once, each sample's answer in frames[i]. */
    void markHistoryFrames (bool* frames, int count) noexcept
    {
        std::fill (frames, frames + count, false);
        for (auto i = historyInterval - 1 - historyCounter; i < count; i += historyInterval)
            frames[i] = true;
        historyCounter = (historyCounter + count) % historyInterval;
    }

    void render (juce::AudioBuffer<float>& main, const BlockPlan& plan);

    // The sample loop: every control value stepped and every channel's path run sample by sample. It
    // is the reference the chunked loops are checked against, and runs blocks without channels.
    template <Mode M, int Count>
    void renderChoosing (juce::AudioBuffer<float>& main, const BlockPlan& plan, bool feedback);
    template <Mode M, int Count, bool Feedback>
    void renderBlock (juce::AudioBuffer<float>& main, const BlockPlan& plan);
    template <Mode M, int Count, bool Feedback>
    float processChannel (int channel, const Tap& tap, const SampleValues& v, const BlockPlan& plan) noexcept;
    template <Mode M, int Voices, bool Feedback>
    float delayModeChannel (int channel, const Tap& tap, const SampleValues& v, const BlockPlan& plan) noexcept;
    template <int Stages, bool Feedback>
    float phaserChannel (int channel, const Tap& tap, const SampleValues& v, const BlockPlan& plan) noexcept;
    float throughZeroModeChannel (int channel, const Tap& tap, const SampleValues& v, const BlockPlan& plan) noexcept;

    // The chunked loops (EngineChunks.cpp): the same computation reordered, per chunk the control values
    // first (EngineControls.cpp), then each stage of the signal path over the chunk, the two channels
    // side by side.
    void renderChunked (juce::AudioBuffer<float>& main, const BlockPlan& plan, bool feedback);
    void renderChunkedWide (juce::AudioBuffer<float>& main, const BlockPlan& plan, bool feedback);
    template <bool WithPhaser>
    void renderChunkedChosen (juce::AudioBuffer<float>& main, const BlockPlan& plan, bool feedback);
    template <Mode M, int Count, bool Feedback>
    void renderChunkedBlock (juce::AudioBuffer<float>& main, const BlockPlan& plan);
    /** The wet share and the blend over a chunk, where they move. */
    struct MixLawInputs
    {
        bool moving;
        float w[chunkSize], b[chunkSize];
    };
    void stepControls (int count, const BlockPlan& plan, bool feedback, ChunkControls& k) noexcept;
    void stepGains (int count, const BlockPlan& plan, bool feedback, const MixLawInputs& mix,
                    ChunkControls& k) noexcept;
    void stepIncrements (int count, ChunkControls& k) noexcept;
    void stepPhases (int count, ChunkControls& k) noexcept;
    void stepDrift (int count, const BlockPlan& plan, ChunkControls& k) noexcept;
    template <Mode M, int Voices>
    void chunkTaps (int channel, int count, const ChunkControls& k, const BlockPlan& plan,
                    float (*taps)[chunkSize]) noexcept;
    template <int Voices, bool Feedback>
    void chunkDelayPair (float* const* lanes, const float* const* inputs, int count, const ChunkControls& k,
                         const BlockPlan& plan, const float (*taps)[maxVoices][chunkSize]) noexcept;
    template <int Stages, bool Feedback>
    void chunkPhaserPair (float* const* lanes, const float* const* inputs, int count, const ChunkControls& k,
                          const BlockPlan& plan, float (*frequencies)[maxVoices][chunkSize]) noexcept;
    void chunkThroughZeroPair (float* const* lanes, const float* const* inputs, int count, const ChunkControls& k,
                               const BlockPlan& plan, float (*sweeps)[maxVoices][chunkSize]) noexcept;
    /** Both lanes of a feedback path in a chunk: their lines, the limiters' state and the last
        limited samples. */
    struct FeedbackLoop
    {
        Line* lines[2];
        dsp::FeedbackLimiterPair* limiter;
        dsp::FloatPair* fed;
    };
    template <int Voices>
    void runFeedbackChunk (const FeedbackLoop& loop, const float* const* x, const float (*delays)[maxVoices][chunkSize],
                           int count, const float* feedback, float norm, float (*wet)[chunkSize]) noexcept;
    void finishChunk (float* const* channelData, int start, int count, const BlockPlan& plan, const ChunkControls& k,
                      int frameVoices, const float (*values)[maxVoices][chunkSize]) noexcept;

    void updateMixLaw (float w, float b) noexcept;
    void feedThroughZeroLines (float* const* channelData, const BlockPlan& plan) noexcept;
    void settleFeedbackSamples (int channels) noexcept;

    // Block control
    double engineRate = 44100.0;
    double lfoPhase = 0.0;
    double phaseError = 0.0;
    double phaseLockCoefficient = 0.001;
    bool started = false;
    // Whether a block has chosen the modes below: before the first, neither means anything.
    bool modeChosen = false;
    float inputRamp = 1.0f, inputRampStep = 1.0f;
    // The mode whose state the signal paths hold, and the one they process.
    Mode activeMode = Mode::chorus;
    Mode processedMode = Mode::chorus;
    int processedVoices = 1;
    int processedStages = 4;
    float configFade = 1.0f, fadeStep = 1.0f, outputFade = 1.0f;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> feedbackRamp { 0.0f };
    Smoother depthSmoother, delaySmoother, rateSmoother, spreadSmoother, driftSmoother, centreSmoother, monoSmoother,
        wetSmoother, outputSmoother, throughZeroDepthSmoother;
    Smoother blendSmoother { 0.0f };

    // Signal paths
    std::array<Line, 2> lines;
    std::array<dsp::DriftGenerator, 2> drift;
    std::array<dsp::FeedbackLimiter, 2> limiters;
    float feedbackSample[2] {};
    // The phaser keeps its feedbackSample apart as well: the signal and the limiter's gain whose product
    // it is, so that the gain reaches the output last (AllpassCascade::fedAtOutput).
    float feedbackSignal[2] {};
    float feedbackGain[2] { 1.0f, 1.0f };
    std::array<std::array<AllpassStage, maxStages>, 2> allpass;
    std::array<dsp::ThroughZeroChannel, 2> throughZeroChannels;

    // Caches of per-sample transcendentals (results identical to computing them every sample)
    CachedExp rateExp, delayExp, centreExp, outputExp;
    float mixSourceWet = -1.0f, mixSourceBlend = -1.0f, mixDry = 1.0f, mixWet = 0.0f;

    // Blocks run the chunked loops; the tests switch them off to compare them with the sample loop.
    bool chunkBlocks = true;

    // History
    ModulationHistory::Frame blockFrame;
    int historyInterval = 200;
    int historyCounter = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VorlanProcessor)
};

} // namespace vorlan
