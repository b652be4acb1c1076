// Blocks in which controls move run through the same chunked loops as steady ones, with what moves
// within a chunk (glides, the feedback ramp, the switching fades, the input ramp after a fresh start,
// the tempo lock, the drift) taken per sample. They must give what the sample loop gives, bit for bit:
// the output, the history frames, and so the state carried from block to block.

#include "ChunkRuns.h"
#include "product/EngineFixture.h"

#include <gtest/gtest.h>

#include <random>

namespace vorlan
{
namespace
{
using namespace vorlan::test;

constexpr double kRate = 48000.0;
constexpr int kLength = 24000;

/** A host that plays on at a steady tempo, its beat position jumping by a fraction now and then (so
    that a synced LFO locks to it again), its sample position always continuing: the road never sees a
    gap, whatever the wall clock says. */
class PlayingHost : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (true);
        info.setBpm (kBpm);
        info.setTimeInSamples (samples);
        info.setPpqPosition ((double)samples / kRate * kBpm / 60.0 + beatOffset);
        return info;
    }

    static constexpr double kBpm = 97.0;
    juce::int64 samples = 0;
    double beatOffset = 0.0;
};

/** How much moves: the continuous controls only, or also mode, voices, stages, bypass and the tempo lock. */
enum class Moving
{
    controls,
    everything
};

/** Moves a random continuous control (or two) before every block, drift among them, with a quarter of
    the values at the ends of their ranges; with everything moving, also the mode's configuration, the
    bypass and the host's beat now and then. The same seed gives the same moves. */
class Automation
{
public:
    Automation (VorlanProcessor& processor, Moving movingWhat, std::uint32_t seed)
        : p (processor)
        , moving (movingWhat)
        , random (seed)
    {
        for (const auto& id : { ids::rate, ids::depth, ids::feedback, ids::delay, ids::centre, ids::spread, ids::mix,
                                ids::output, ids::drift, ids::monoCheck })
            continuous.push_back (p.apvts.getParameter (id));
        for (const auto& id : { ids::mode, ids::voices, ids::stages })
            structural.push_back (p.apvts.getParameter (id));
        bypass = p.apvts.getParameter ("bypass");
    }

    void beforeBlock (PlayingHost& host)
    {
        for (int n = 0; n < 2; ++n)
            continuous[(size_t)(uniform (random) * (double)continuous.size()) % continuous.size()]
                ->setValueNotifyingHost (randomValue());
        if (moving == Moving::controls)
            return;
        if (uniform (random) < 0.06)
            structural[(size_t)(uniform (random) * 3.0) % 3]->setValueNotifyingHost (randomValue());
        if (uniform (random) < 0.03)
            bypass->setValueNotifyingHost (bypass->getValue() < 0.5f ? 1.0f : 0.0f);
        if (uniform (random) < 0.05)
            host.beatOffset += uniform (random) - 0.5;
    }

private:
    float randomValue()
    {
        const auto u = uniform (random);
        return u < 0.125 ? 0.0f : u < 0.25 ? 1.0f : (float)uniform (random);
    }

    VorlanProcessor& p;
    Moving moving;
    std::mt19937 random;
    std::uniform_real_distribution<double> uniform { 0.0, 1.0 };
    std::vector<juce::AudioProcessorParameter*> continuous, structural;
    juce::AudioProcessorParameter* bypass = nullptr;
};

ChunkRun runEngine (const ChunkCase& c, Moving moving, int channels, int blockSize, bool sampleLoopOnly)
{
    Engine e (kRate);
    if (channels == 1)
    {
        auto layout = e.processor->getBusesLayout();
        layout.inputBuses.getReference (0) = juce::AudioChannelSet::mono();
        layout.outputBuses.getReference (0) = juce::AudioChannelSet::mono();
        EXPECT_TRUE (e.processor->setBusesLayout (layout));
    }
    e.set (ids::mode, c.mode).set (ids::voices, c.voices).set (ids::stages, c.stages);
    e.set (ids::feedback, c.feedback).set (ids::drift, 60.0f).set (ids::depth, 100.0f).set (ids::rate, 3.0f);
    e.set (ids::sync, moving == Moving::everything ? 1.0f : 0.0f);
    PlayingHost host;
    e.processor->setPlayHead (&host);
    e.processor->setNonRealtime (true);
    e.prepare (blockSize);
    if (sampleLoopOnly)
        EngineInspector::useSampleLoopOnly (*e.processor);

    // Loud enough that the feedback limiter works hard.
    const auto left = noise (kLength, 1.0f, 3);
    const auto right = noise (kLength, 1.0f, 4);
    Automation automation (*e.processor, moving, 77u + (std::uint32_t)blockSize);
    ChunkRun result;
    juce::MidiBuffer midi;
    for (int start = 0; start < kLength; start += blockSize)
    {
        automation.beforeBlock (host);
        const auto n = std::min (blockSize, kLength - start);
        juce::AudioBuffer<float> block (channels, n);
        for (int i = 0; i < n; ++i)
        {
            block.setSample (0, i, left[(size_t)(start + i)]);
            if (channels == 2)
                block.setSample (1, i, right[(size_t)(start + i)]);
        }
        e.processor->processBlock (block, midi);
        host.samples += n;
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < n; ++i)
                result.output.push_back (block.getSample (ch, i));
        for (const auto& f : pullAll (e.processor->modulationHistory))
            result.frames.push_back (f);
    }
    return result;
}

class MovingChunks : public ::testing::TestWithParam<ChunkCase>
{
};

TEST_P (MovingChunks, GiveTheSampleLoopsResultBitForBitWhileControlsMove)
{
    for (auto channels : { 2, 1 })
        for (auto blockSize : { 512, 100, 37 })
        {
            SCOPED_TRACE (testing::Message() << channels << " channel(s), blocks of " << blockSize);
            expectSameRuns (runEngine (GetParam(), Moving::controls, channels, blockSize, false),
                            runEngine (GetParam(), Moving::controls, channels, blockSize, true), channels);
        }
}

TEST_P (MovingChunks, GiveTheSampleLoopsResultBitForBitThroughSwitchesFreshStartsAndTheTempoLock)
{
    for (auto blockSize : { 512, 64 })
    {
        SCOPED_TRACE (testing::Message() << "blocks of " << blockSize);
        expectSameRuns (runEngine (GetParam(), Moving::everything, 2, blockSize, false),
                        runEngine (GetParam(), Moving::everything, 2, blockSize, true), 2);
    }
}

INSTANTIATE_TEST_SUITE_P (EveryLoop, MovingChunks,
                          ::testing::Values (ChunkCase { "chorus, 1 voice", 0.0f, 1.0f, 0.0f, 0.0f },
                                             ChunkCase { "chorus, 3 voices", 0.0f, 3.0f, 0.0f, 0.0f },
                                             ChunkCase { "chorus, 4 voices", 0.0f, 4.0f, 0.0f, 70.0f },
                                             ChunkCase { "flanger with feedback", 1.0f, 1.0f, 0.0f, -90.0f },
                                             ChunkCase { "phaser, 6 stages with feedback", 2.0f, 1.0f, 2.0f, 80.0f },
                                             ChunkCase { "phaser, 12 stages", 2.0f, 1.0f, 4.0f, 0.0f },
                                             ChunkCase { "vibrato", 3.0f, 1.0f, 0.0f, 0.0f },
                                             ChunkCase { "through-zero", 4.0f, 1.0f, 0.0f, 60.0f }),
                          [] (const auto& param) { return std::string ("case") + std::to_string (param.index); });

} // namespace
} // namespace vorlan
