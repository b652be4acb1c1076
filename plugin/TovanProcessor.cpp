/*
 * Builds the plug-in's parameter tree, buses and helpers, and puts the per-block state at a known
 * starting point whenever the host prepares playback. Preparation sizes the dry buffers, converts
 * fade times to samples, lets the product's hooks prepare and reset, then aligns the dry delay
 * with the latency they left. Host resets and releases arrive as atomic flags, while work that
 * other threads leave for the message thread is collected in one asynchronous callback.
 */
#include "plugin/TovanProcessor.h"

#include "plugin/Params.h"
#include "plugin/Rounding.h"
#include "plugin/StateIds.h"

#include <cmath>

namespace tovan
{
namespace
{
// Ramp and fade times in seconds; prepareToPlay turns them into samples, so they last equally long
// at every sample rate.
constexpr double kBypassRampSeconds = 0.03;
constexpr double kDeltaRampSeconds = 0.02;
constexpr double kDryFadeSeconds = 0.01;
constexpr double kDeclickSeconds = 0.007;

} // namespace

// Members initialise in the header's order: undoManager comes before apvts, which takes its
// address, and presets, abCompare and stateExtras follow the tree they are built on.
TovanProcessor::TovanProcessor (juce::AudioProcessorValueTreeState::ParameterLayout layout,
                                const juce::String& shortName, std::vector<FactoryPreset> factoryPresets,
                                Options options)
    : juce::AudioProcessor (makeBuses (options))
    , apvts (*this, &undoManager, stateIds::stateRoot, withCommonParameters (std::move (layout)))
    , monoInputAllowed (options.monoInput)
    , presets (apvts, shortName, std::move (factoryPresets))
    , abCompare (apvts)
    , stateExtras (apvts)
{
    bypassParameter = dynamic_cast<juce::AudioParameterBool*> (apvts.getParameter (params::ids::bypass));
    jassert (bypassParameter != nullptr);
    addListener (this);
}

TovanProcessor::~TovanProcessor()
{
    // An update still queued would otherwise call into a processor being destroyed.
    cancelPendingUpdate();
    removeListener (this);
}

juce::AudioProcessorValueTreeState::ParameterLayout
TovanProcessor::withCommonParameters (juce::AudioProcessorValueTreeState::ParameterLayout layout)
{
    // Added after the product's own parameters, so theirs keep the leading indices.
    layout.add (
        std::make_unique<juce::AudioParameterBool> (juce::ParameterID { params::ids::bypass, 1 }, "Bypass", false));
    return layout;
}

juce::AudioProcessor::BusesProperties TovanProcessor::makeBuses (const Options& options)
{
    auto buses = BusesProperties()
                     .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                     .withOutput ("Output", juce::AudioChannelSet::stereo(), true);

    if (options.sidechain)
        buses = buses.withInput ("Sidechain", juce::AudioChannelSet::stereo(), false);

    return buses;
}

const juce::String TovanProcessor::getName() const { return TOVAN_PLUGIN_NAME; }

juce::AudioProcessorParameter* TovanProcessor::getBypassParameter() const { return bypassParameter; }

void TovanProcessor::reset() { resetRequested.exchange (true); }

void TovanProcessor::releaseResources() { prepared.exchange (false); }

double TovanProcessor::getTailLengthSeconds() const
{
    const auto rate = getSampleRate();
    // The tail is the latency alone: 4800 samples at 48 kHz give 0.1 s. A rate of 0, before the
    // host has set one, gives 0 rather than a division by zero.
    return rate > 0.0 ? getLatencySamples() / rate : 0.0;
}

bool TovanProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output =
        layouts.outputBuses.isEmpty() ? juce::AudioChannelSet::disabled() : layouts.outputBuses.getReference (0);
    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;

    const auto input =
        layouts.inputBuses.isEmpty() ? juce::AudioChannelSet::disabled() : layouts.inputBuses.getReference (0);
    // The one case where input and output may differ, and only for products that opted in.
    const auto monoIntoStereo =
        monoInputAllowed && input == juce::AudioChannelSet::mono() && output == juce::AudioChannelSet::stereo();
    if (input != output && !monoIntoStereo)
        return false;

    if (layouts.inputBuses.size() > 1)
    {
        const auto& sidechain = layouts.inputBuses.getReference (1);
        // A size of 0 is a disabled sidechain, which is accepted.
        if (sidechain.size() > 0 && sidechain != juce::AudioChannelSet::mono() &&
            sidechain != juce::AudioChannelSet::stereo())
            return false;
    }

    return true;
}

void TovanProcessor::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    preparing.exchange (true);
    // The first blocks run code that has never run before (a mode's loops, the road's rare branches).
    audioMemory::mapCode();

    const auto channels = getBusCount (false) > 0 ? getChannelCountOfBus (false, 0) : 0;
    // An unchanged shape keeps its storage, so preparing again with the same settings does not
    // resize.
    if (dryBuffer.getNumChannels() != channels || dryBuffer.getNumSamples() != maximumBlockSize)
    {
        dryBuffer.setSize (channels, maximumBlockSize);
        phaseDryBuffer.setSize (channels, maximumBlockSize);
    }
    if (monoInputAllowed)
        sidechainScratch.setSize (2, maximumBlockSize);

    dryDelay.prepare (juce::jmax (1, channels), maxDryDelay);
    // At 44.1 kHz this is 441 samples; the floor of 1 keeps the length usable as a divisor at tiny
    // rates.
    dryFadeLength = juce::jmax (1, roundHalfToEven (kDryFadeSeconds * sampleRate));

    wetGain.reset ((int)std::floor (kBypassRampSeconds * sampleRate));
    // Current and target are set together, so playback starts at the bypass state without a ramp.
    wetGain.setCurrentAndTargetValue (bypassParameter->get() ? 0.0f : 1.0f);
    deltaGain.reset ((int)std::floor (kDeltaRampSeconds * sampleRate));
    deltaGain.setCurrentAndTargetValue (deltaListen.load() ? 1.0f : 0.0f);

    loudnessMatch.prepare (sampleRate);

    preparedSampleRate = sampleRate;
    // 0.007 x 44100 is 308.7, hence 309 samples. Position starts equal to length.
    declickLength = declickPosition = juce::jmax (1, (int)std::lround (kDeclickSeconds * sampleRate));
    declickPending = false;
    lastOutput[0] = lastOutput[1] = 0.0f;
    lastBlockMs = 0;
    expectedHostPosition = -1;

    preAnalyzer.sampleRate.store (sampleRate, std::memory_order_relaxed);
    postAnalyzer.sampleRate.store (sampleRate, std::memory_order_relaxed);

    prepareEffect (sampleRate, maximumBlockSize);

    preparing.exchange (false);
    prepared.exchange (true);

    resetEffect();

    // Set after both hooks, so these starting values stand whatever the hooks changed. A reset
    // requested earlier is dropped, as the effect has just been reset.
    freshStart = true;
    resetRequested.exchange (false);
    muteSamples = 0;
    latencyTracking = false;
    latencyFadeRemaining = 0;
    snapNextBlock = true;

    // Needs the effectLatency reported during prepareEffect. It is clamped to the delay line: -1
    // becomes 0, and 70000 becomes at most 65536.
    dryDelay.jumpTo (juce::jmin (juce::jmax (effectLatency, 0), dryDelay.size - 1, maxDryDelay));
}

void TovanProcessor::handleAsyncUpdate()
{
    // Several triggers can merge into one callback, so both kinds of pending work are checked each
    // time.
    publishPendingLatency();
    installPendingRestore();
}

bool TovanProcessor::fillPhaseMatchedDry (juce::AudioBuffer<float>&, int, int) { return false; }

void TovanProcessor::processBypassed (juce::AudioBuffer<float>&) {}

void TovanProcessor::migrateState (juce::ValueTree&, int) {}

} // namespace tovan
