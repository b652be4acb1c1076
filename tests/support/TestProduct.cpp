/*
 * Implements a delay-and-gain effect that records how the base processor drives it, plus a play
 * head and a streaming driver to feed it. Each block writes the input into a ring per channel and
 * reads it back latency samples earlier, with the hook counters and flags updated on the way.
 * Stream cuts a long input into blocks, moves the play head before each one and appends the
 * output, so output index i belongs to input index i.
 */
#include "support/TestProduct.h"

#include <algorithm>
#include <cmath>

namespace tovan::test
{
namespace
{
juce::AudioProcessorValueTreeState::ParameterLayout emptyLayout() { return {}; }
} // namespace

TestProduct::TestProduct (Options options)
    : TovanProcessor (emptyLayout(), "Test", {}, options)
{
}

void TestProduct::prepareEffect (double, int)
{
    ++prepareCalls;
    // Allocates the rings here so that processEffect only has to overwrite or zero them.
    for (auto& r : ring)
        r.assign ((size_t)ringSize, 0.0f);
    writePos = 0;
    setEffectLatency (latency.load());
}

void TestProduct::resetEffect()
{
    ++resetCalls;
    clearRing();
}

void TestProduct::clearRing()
{
    for (auto& r : ring)
        std::fill (r.begin(), r.end(), 0.0f);
    writePos = 0;
}

void TestProduct::processEffect (juce::AudioBuffer<float>& main, const juce::AudioBuffer<float>* sidechain)
{
    ++processCalls;
    lastFreshStart = freshStart;
    lastResumeContinuous = resumeContinuous;
    freshStartsSeen += freshStart ? 1 : 0;
    continuousResumesSeen += resumeContinuous ? 1 : 0;

    // Cleared before any sample is read, so audio from before the fresh start cannot come out of
    // the delay.
    if (freshStart)
        clearRing();

    // ringSize - 1 is the longest delay the ring can hold: a delay of ringSize would wrap to 0 and
    // read the sample just written.
    const auto delay = juce::jlimit (0, ringSize - 1, latency.load());
    setEffectLatency (latency.load());

    lastSidechainChannels = sidechain != nullptr ? sidechain->getNumChannels() : 0;
    for (int c = 0; c < juce::jmin (2, lastSidechainChannels); ++c)
        lastSidechainFirst[c] = sidechain->getNumSamples() > 0 ? sidechain->getSample (c, 0) : 0.0f;

    const auto channels = juce::jmin (2, main.getNumChannels());
    for (int c = 0; c < channels; ++c)
    {
        auto* x = main.getWritePointer (c);
        auto& line = ring[c];
        // Each channel walks its own copy from the same start; the shared position moves once,
        // after the loop, or the second channel would be written out of step with the first.
        auto pos = writePos;
        for (int i = 0; i < main.getNumSamples(); ++i)
        {
            // Taken before the output overwrites the sample in place.
            largestInputSeen = std::max (largestInputSeen, std::abs (x[i]));
            // Writing comes before reading so that a delay of 0 returns the current sample. The
            // mask wraps negative positions because ringSize is a power of two: position 0 with
            // delay 3 reads index 131069.
            line[(size_t)pos] = x[i];
            x[i] = line[(size_t)((pos - delay) & (ringSize - 1))] * effectGain;
            pos = (pos + 1) & (ringSize - 1);
        }
    }
    writePos = (writePos + main.getNumSamples()) & (ringSize - 1);
}

bool TestProduct::fillPhaseMatchedDry (juce::AudioBuffer<float>& out, int numChannels, int numSamples)
{
    // On false the buffer is left untouched.
    if (!supplyPhaseDry)
        return false;

    for (int c = 0; c < numChannels; ++c)
        juce::FloatVectorOperations::fill (out.getWritePointer (c), phaseDryValue, numSamples);
    return true;
}

// Counts the call and leaves the audio as it is.
void TestProduct::processBypassed (juce::AudioBuffer<float>&) { ++bypassedCalls; }

void TestProduct::setBypass (bool on)
{
    // Goes through the base class, where setValue is public; JUCE's own parameter classes override
    // it as private.
    static_cast<juce::AudioProcessorParameter*> (bypassParameter)->setValue (on ? 1.0f : 0.0f);
}

juce::Optional<juce::AudioPlayHead::PositionInfo> FakePlayHead::getPosition() const
{
    PositionInfo info;
    info.setIsPlaying (playing);
    info.setTimeInSamples (position);
    return info;
}

Stream::Stream (juce::AudioProcessor& p, const std::vector<float>& left, const std::vector<float>& right)
    : in { left, right }
    , processor (p)
{
}

void Stream::run (int numSamples, int blockSize)
{
    // processBlock works in place, so the block needs room for whichever side has more channels.
    const auto channels = juce::jmax (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels());
    juce::AudioBuffer<float> block (channels, blockSize);
    juce::MidiBuffer midi;

    for (int done = 0; done < numSamples;)
    {
        // The last block may be short: 1000 samples in blocks of 512 run as 512 and 488. The total
        // streamed must stay within the input's length.
        const auto n = juce::jmin (blockSize, numSamples - done);
        block.setSize (channels, n, false, false, true);
        block.clear();
        // Channels beyond the inputs carry the right input too, as stale data the road must clear.
        for (int c = 0; c < juce::jmin (2, channels); ++c)
            block.copyFrom (c, 0, in[c].data() + consumed, n);

        // Set before processBlock, since the processor may ask for the position during the call.
        if (playHead != nullptr)
            playHead->position = hostOffset + consumed;
        processor.processBlock (block, midi);

        for (int c = 0; c < 2; ++c)
        {
            // With a mono output both collected channels receive channel 0.
            const auto* o = block.getReadPointer (juce::jmin (c, processor.getTotalNumOutputChannels() - 1));
            out[c].insert (out[c].end(), o, o + n);
        }
        // consumed outlives the call, so the next run continues where this one ended, even with
        // another block size.
        consumed += n;
        done += n;
    }
}

} // namespace tovan::test
