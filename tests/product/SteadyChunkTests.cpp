// Blocks in which no control value moves run through chunked loops that handle both channels side by
// side. They must give what the sample loop gives, bit for bit: the output, the history frames and the
// state the next block starts from (checked by running on after a parameter change).

#include "ChunkRuns.h"
#include "product/EngineFixture.h"

#include <gtest/gtest.h>

namespace vorlan
{
namespace
{
using namespace vorlan::test;

// Samples per channel: 192 blocks of 100, or 37 blocks of 512 and a short last one of 256.
constexpr int kLength = 19200;

// Plays fixed noise through a fresh engine and collects its output and history frames. Calls that
// differ in sampleLoopOnly alone get the same settings, input and depth change, so their results
// can be compared value by value. Output is appended block by block, channel 0 before channel 1,
// so only runs with equal channels and block size line up.
ChunkRun runEngine (const ChunkCase& c, int channels, int blockSize, bool sampleLoopOnly)
{
    Engine e;
    if (channels == 1)
    {
        // The mono layout has to be in place before prepare() below. EXPECT is used because ASSERT
        // cannot leave a function that returns a value.
        auto layout = e.processor->getBusesLayout();
        layout.inputBuses.getReference (0) = juce::AudioChannelSet::mono();
        layout.outputBuses.getReference (0) = juce::AudioChannelSet::mono();
        EXPECT_TRUE (e.processor->setBusesLayout (layout));
    }
    e.set (ids::mode, c.mode).set (ids::voices, c.voices).set (ids::stages, c.stages);
    e.set (ids::feedback, c.feedback).set (ids::drift, 0.0f).set (ids::depth, 100.0f).set (ids::rate, 3.0f);
    e.set (ids::spread, 70.0f).set (ids::mix, 60.0f).prepare (blockSize);
    if (sampleLoopOnly)
        EngineInspector::useSampleLoopOnly (*e.processor);

    // Constant seeds give every run the same input; different ones per channel let swapped
    // channels show.
    const auto left = noise (kLength, 0.5f, 3);
    const auto right = noise (kLength, 0.5f, 4);
    ChunkRun result;
    juce::MidiBuffer midi;
    // The depth changes in one block only, the first to start at or after sample 9600: at 9728
    // with blocks of 512 (the one before starts at 9216), at 9600 with blocks of 100.
    for (int start = 0; start < kLength; start += blockSize)
    {
        // Halfway a glide starts, so the state the chunks leave behind is carried on by the sample loop.
        if (start >= kLength / 2 && start - blockSize < kLength / 2)
            e.set (ids::depth, 40.0f);
        const auto n = std::min (blockSize, kLength - start);
        juce::AudioBuffer<float> block (channels, n);
        for (int i = 0; i < n; ++i)
        {
            block.setSample (0, i, left[(size_t)(start + i)]);
            if (channels == 2)
                block.setSample (1, i, right[(size_t)(start + i)]);
        }
        e.processor->processBlock (block, midi);
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < n; ++i)
                result.output.push_back (block.getSample (ch, i));
        for (const auto& f : pullAll (e.processor->modulationHistory))
            result.frames.push_back (f);
    }
    return result;
}

class SteadyChunks : public ::testing::TestWithParam<ChunkCase>
{
};

TEST_P (SteadyChunks, GiveTheSampleLoopsResultBitForBit)
{
    for (auto channels : { 2, 1 })
        for (auto blockSize : { 512, 100 })
        {
            SCOPED_TRACE (testing::Message() << channels << " channel(s), blocks of " << blockSize);
            expectSameRuns (runEngine (GetParam(), channels, blockSize, false),
                            runEngine (GetParam(), channels, blockSize, true), channels);
        }
}

// After the label come mode, voices, stages and feedback. The stages value is a choice index, not
// a count: 0, 2 and 4 select 2, 6 and 12 stages. Tests are named by index because the labels hold
// spaces and commas, which GoogleTest does not accept in names.
INSTANTIATE_TEST_SUITE_P (EveryLoop, SteadyChunks,
                          ::testing::Values (ChunkCase { "chorus, 1 voice", 0.0f, 1.0f, 0.0f, 0.0f },
                                             ChunkCase { "chorus, 3 voices", 0.0f, 3.0f, 0.0f, 0.0f },
                                             ChunkCase { "chorus, 4 voices with feedback", 0.0f, 4.0f, 0.0f, 70.0f },
                                             ChunkCase { "flanger", 1.0f, 1.0f, 0.0f, 0.0f },
                                             ChunkCase { "flanger with feedback", 1.0f, 1.0f, 0.0f, -90.0f },
                                             ChunkCase { "phaser, 2 stages", 2.0f, 1.0f, 0.0f, 0.0f },
                                             ChunkCase { "phaser, 6 stages with feedback", 2.0f, 1.0f, 2.0f, 80.0f },
                                             ChunkCase { "phaser, 12 stages with feedback", 2.0f, 1.0f, 4.0f, -95.0f },
                                             ChunkCase { "vibrato", 3.0f, 1.0f, 0.0f, 0.0f },
                                             ChunkCase { "through-zero", 4.0f, 1.0f, 0.0f, 60.0f }),
                          [] (const auto& param) { return std::string ("case") + std::to_string (param.index); });

} // namespace
} // namespace vorlan
