/*
 * Checks the modulation history, a FIFO of frames that the engine pushes while it processes audio
 * and that the tests drain with pullAll. A test sets parameters, calls prepare, runs audio and
 * then counts the frames or compares their mode, voices, channels and values. Because pulling
 * empties the FIFO, counts taken after successive blocks add up to the total pushed. The frame
 * interval follows the sample rate, 200 samples at 48 kHz, so the expected counts are the samples
 * run divided by it, rounded down.
 */
#include "product/EngineFixture.h"

#include <gtest/gtest.h>

namespace vorlan
{
namespace
{
using namespace vorlan::test;

TEST (History, AFrameEveryIntervalWhateverTheBlockSize)
{
    struct Case
    {
        double rate;
        int interval;
    };
    const Case cases[] = { { 44100.0, 184 }, { 48000.0, 200 }, { 96000.0, 400 } };
    for (const auto& c : cases)
        for (auto block : { 1, 64, 333, 4096 })
        {
            Engine e (c.rate);
            e.prepare (4096);
            EXPECT_EQ (EngineInspector::historyInterval (*e.processor), c.interval) << c.rate;

            // Frames land on samples interval - 1, 2 x interval - 1, ...: count them after every block.
            constexpr int total = 12288;
            int pushed = 0;
            bool onTime = true;
            // The callback runs before the block at start is processed, so it sees the frames of
            // the first start samples. With an interval of 200, start 333 expects 333 / 200 = 1
            // frame and start 666 expects 3.
            e.run (std::vector<float> (total, 0.0f), block,
                   [&] (int start)
                   {
                       pushed += (int)pullAll (e.processor->modulationHistory).size();
                       onTime = onTime && pushed == start / c.interval;
                   });
            // The callback has not seen the last block, so its frames are added here: 12288 / 184
            // gives 66 frames, 12288 / 200 gives 61.
            pushed += (int)pullAll (e.processor->modulationHistory).size();
            EXPECT_TRUE (onTime) << c.rate << ", block " << block;
            EXPECT_EQ (pushed, total / c.interval) << c.rate << ", block " << block;
        }
}

TEST (History, FramesCarryWhatEachModeDid)
{
    struct Case
    {
        const char* what;
        float mode, voices;
        int expectedVoices;
        float lowest, highest;
    };
    // Delay 10 ms, depth 50 %, centre 1 kHz, drift 0: the ranges each mode's values must keep to.
    const Case cases[] = {
        { "Chorus with 3 voices: six delays", 0, 3, 3, 10.0f, 13.0f },
        { "Flanger: one delay per channel", 1, 3, 1, 5.05f, 10.0f },
        { "Phaser: the swept frequency", 2, 3, 1, 353.5f, 2828.5f },
        { "Vibrato: one delay around 8 ms", 3, 3, 1, 6.5f, 9.5f },
        { "Through-Zero: sweep plus 8 ms", 4, 3, 1, 4.0f, 12.0f },
    };
    for (const auto& c : cases)
    {
        Engine e;
        e.set (ids::mode, c.mode).set (ids::voices, c.voices).set (ids::delay, 10.0f).set (ids::depth, 50.0f);
        e.set (ids::centre, 1000.0f).set (ids::drift, 0.0f).set (ids::rate, 2.0f).prepare();
        // One second gives 48000 / 200 = 240 frames, and at 2 Hz it holds two whole sweeps, so
        // both ends of the range are reached.
        e.run (noise (48000, 0.5f, 1), 512);
        const auto frames = pullAll (e.processor->modulationHistory);
        ASSERT_EQ (frames.size(), 240u) << c.what;

        float low = 1e9f, high = -1e9f;
        for (const auto& f : frames)
        {
            EXPECT_EQ (f.mode, (int)c.mode) << c.what;
            EXPECT_EQ (f.voices, c.expectedVoices) << c.what;
            EXPECT_EQ (f.channels, 2) << c.what;
            for (int ch = 0; ch < 2; ++ch)
                for (int v = 0; v < 4; ++v)
                {
                    const auto value = f.value[ch][v];
                    // Slots past the voice count must read exactly zero, and they are kept out of
                    // low and high, which they would otherwise pull down to 0.
                    if (v < c.expectedVoices)
                    {
                        low = std::min (low, value);
                        high = std::max (high, value);
                    }
                    else
                    {
                        EXPECT_EQ (value, 0.0f) << c.what << ": channel " << ch << ", voice " << v;
                    }
                }
        }
        EXPECT_GE (low, c.lowest * 0.999f) << c.what;
        EXPECT_LE (high, c.highest * 1.001f) << c.what;
        // A value that stood still could also stay inside the limits, so the span must exceed 90 %
        // of the range: over 2.7 ms of the chorus's 3 ms.
        EXPECT_GT (high - low, (c.highest - c.lowest) * 0.9f) << c.what << ": the values sweep the range";
    }
}

TEST (History, AMonoBlockFillsOneChannel)
{
    Engine e;
    auto layout = e.processor->getBusesLayout();
    layout.inputBuses.getReference (0) = juce::AudioChannelSet::mono();
    layout.outputBuses.getReference (0) = juce::AudioChannelSet::mono();
    ASSERT_TRUE (e.processor->setBusesLayout (layout));
    e.set (ids::drift, 0.0f).prepare();
    juce::AudioBuffer<float> block (1, 512);
    block.clear();
    juce::MidiBuffer midi;
    e.processor->processBlock (block, midi);
    const auto frames = pullAll (e.processor->modulationHistory);
    // Frames land at samples 199 and 399; a third would need sample 599, past the block of 512.
    ASSERT_EQ (frames.size(), 2u);
    for (const auto& f : frames)
    {
        EXPECT_EQ (f.channels, 1);
        EXPECT_GT (f.value[0][0], 0.0f);
        EXPECT_EQ (f.value[1][0], 0.0f);
    }
}

TEST (History, AFullFifoDropsNewFramesWithoutWaiting)
{
    {
        SCOPED_TRACE ("The FIFO on its own");
        ModulationHistory history;
        ModulationHistory::Frame frame;
        for (int k = 0; k < 4095; ++k)
        {
            // The mode field serves as a sequence number here, so that the order can be read back.
            frame.mode = k;
            ASSERT_TRUE (history.push (frame)) << k;
        }
        frame.mode = 4095;
        EXPECT_FALSE (history.push (frame)) << "the 4096th frame is dropped";

        const auto frames = pullAll (history);
        ASSERT_EQ (frames.size(), 4095u);
        for (int k = 0; k < 4095; ++k)
            ASSERT_EQ (frames[(size_t)k].mode, k) << "oldest first";
        EXPECT_TRUE (history.push (frame)) << "room again once read";
        EXPECT_EQ (pullAll (history).size(), 1u);
    }
    {
        SCOPED_TRACE ("The engine, with nobody reading for 20 s");
        Engine e;
        e.set (ids::rate, 0.01f).set (ids::drift, 0.0f).prepare (4096);
        // 960000 samples make 4800 frames, of which 4095 fit; these cover about 17 s, a sixth of
        // the 100 s LFO cycle.
        e.run (std::vector<float> (48000 * 20, 0.0f), 4096);
        const auto frames = pullAll (e.processor->modulationHistory);
        ASSERT_EQ (frames.size(), 4095u);
        // The kept frames are the oldest: at 0.01 Hz the chorus delay still rises through them.
        for (size_t k = 1; k < frames.size(); ++k)
            ASSERT_GT (frames[k].value[0][0], frames[k - 1].value[0][0]) << k;
        // 960000 is a multiple of the 200-sample interval, so 400 more samples hold exactly two
        // frames.
        e.run (std::vector<float> (400, 0.0f), 400);
        EXPECT_EQ (pullAll (e.processor->modulationHistory).size(), 2u) << "writing resumes";
    }
}
} // namespace
} // namespace vorlan
