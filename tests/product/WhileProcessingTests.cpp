#include "gui/ArtworkAhead.h"
#include "gui/ArtworkShelf.h"
#include "gui/onyx/Palette.h"
#include "product/Ids.h"
#include "support/AudioThread.h"
#include "tests/product/EditorTestSupport.h"
#include "tools/EditorPortrait.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

// The audio thread against the message thread: everything a user and an editor do while a host
// plays. Under the thread sanitizer these show every access between the two threads ordered; in the
// other builds, that nothing the message thread does makes the audio thread's output non-finite.
namespace vorlan
{
namespace
{
class WhileProcessing : public test::EditorFixture
{
protected:
    /** A host's automation on the audio thread: the drift swept and the feedback stepped, block by
        block, through the parameters a host sets before each block. */
    tovan::test::AudioThread playWithAutomation()
    {
        auto& drift = processor.parameter (ids::drift);
        auto& feedback = processor.parameter (ids::feedback);
        return tovan::test::AudioThread (processor, 256,
                                         [&drift, &feedback] (int block)
                                         {
                                             drift.setValueNotifyingHost ((float)(block % 64) / 64.0f);
                                             if (block % 16 == 0)
                                                 feedback.setValueNotifyingHost ((float)(block % 5) / 5.0f);
                                         });
    }

    /** What the framework's meters would take from the records the road writes, as their display
        frames do: the level accumulators by exchange and the analysers' samples through their FIFOs. */
    void readMeterRecords()
    {
        for (auto* levels : { &processor.inputLevels, &processor.outputLevels })
            for (int c = 0; c < 2; ++c)
            {
                levels->peak[c].exchange (0.0f);
                levels->sumSquares[c].exchange (0.0f);
                levels->sampleCount[c].exchange (0);
            }
        for (auto* analyser : { &processor.preAnalyzer, &processor.postAnalyzer })
        {
            analyser->active = true;
            int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
            analyser->fifo.prepareToRead (analyser->fifo.getNumReady(), start1, size1, start2, size2);
            float sum = 0.0f;
            for (int i = 0; i < size1; ++i)
                sum += analyser->samples[start1 + i];
            for (int i = 0; i < size2; ++i)
                sum += analyser->samples[start2 + i];
            analyser->fifo.finishedRead (size1 + size2);
            EXPECT_TRUE (std::isfinite (sum));
        }
    }
};

TEST_F (WhileProcessing, ParametersPresetsABUndoAndTheRecordsOnTheMessageThread)
{
    auto audio = playWithAutomation();
    int framesPulled = 0;

    for (int round = 0; round < 60; ++round)
    {
        // A knob turned (a mode change also changes the latency reported to the host).
        set (ids::mode, (float)(round % 5));
        set (ids::rate, 0.1f + 0.3f * (float)(round % 7));
        set (ids::mix, (float)(round * 13 % 100));
        processor.presets.load (round % (int)processor.presets.entries.size());
        if (round % 3 == 0)
            processor.presets.step (1);
        processor.abCompare.select (round % 2);
        if (round % 4 == 1)
            processor.abCompare.copyActiveToOther();
        if (round % 5 == 2)
            processor.undoManager.undo();
        if (round % 5 == 3)
            processor.undoManager.redo();
        if (round % 6 == 0)
            processor.toggleBypassCompare();
        processor.deltaListen = round % 7 == 3;
        processor.levelMatchEnabled = round % 4 == 0;

        readMeterRecords();
        framesPulled += processor.modulationHistory.pull ([] (const ModulationHistory::Frame& frame)
                                                          { EXPECT_TRUE (std::isfinite (frame.value[0][0])); });
        EXPECT_TRUE (std::isfinite (processor.currentRateHz.load()));
        EXPECT_TRUE (std::isfinite (processor.matchGainDb()));
        EXPECT_GE (processor.getLatencySamples(), 0);
        tovan::test::pumpMessages (3);
        audio.waitForBlocks (1);
    }
    audio.stop();

    EXPECT_GT (framesPulled, 0) << "the screen's stream flowed";
    EXPECT_TRUE (audio.outputWasFinite());
}

TEST_F (WhileProcessing, AnEditorOpenedAndClosedAgainAndAgain)
{
    auto audio = playWithAutomation();
    double frameTime = 100.0;

    for (int opening = 0; opening < 6; ++opening)
    {
        auto& e = open();
        if (opening % 2 == 1)
            e.applyScale (opening == 3 ? 2.0f : 1.25f);
        for (int frame = 0; frame < 8; ++frame)
        {
            // The screen pulls the voices' stream and the strip drains the output levels once a frame.
            frameTime += 1.0 / 60.0;
            e.screen.onFrame (frameTime);
            e.outputStrip.onFrame (frameTime);
            if (frame % 4 == 0)
                portrait::paintEditor (e);
            set (ids::depth, (float)((opening * 8 + frame) * 7 % 100));
            tovan::test::pumpMessages (2);
        }
        close();
        tovan::test::pumpMessages (opening % 2 == 0 ? 1 : 30);
    }
    audio.stop();

    EXPECT_GT (audio.blocks(), 0);
    EXPECT_TRUE (audio.outputWasFinite());
}

// A second instance made beside a playing one draws its editor's artwork ahead on the artwork
// threads and is dropped while they run; once, an editor of the first opens meanwhile and takes the
// renders under way (both instances want the same images then).
TEST_F (WhileProcessing, AnInstanceMadeAndDroppedWhileItsArtworkIsDrawnAhead)
{
    const auto waitFor = [] (const std::function<bool()>& condition)
    {
        for (int waited = 0; waited < 120000 && !condition(); waited += 5)
            tovan::test::pumpMessages (5);
        return condition();
    };
    auto audio = playWithAutomation();
    // The first instance's own warm-up ends before the rounds begin, so that each round starts alone.
    ASSERT_TRUE (waitFor ([] { return tovan::ArtworkShelf::instance().size() >= 4; }));

    for (const auto finish : { tovan::onyx::Finish::black, tovan::onyx::Finish::purple, tovan::onyx::Finish::black })
    {
        tovan::ArtworkShelf::instance().clear();
        tovan::ArtworkAhead::forgetDrawn();
        const auto startedBefore = tovan::ArtworkAhead::started();
        auto second = std::make_unique<VorlanProcessor>();
        tovan::onyx::setFinish (second->apvts.state, finish);
        ASSERT_TRUE (waitFor ([startedBefore] { return tovan::ArtworkAhead::started() > startedBefore; }))
            << "its artwork began to be drawn";

        if (finish == tovan::onyx::Finish::purple)
        {
            auto& e = open();
            portrait::paintEditor (e);
            close();
        }
        second.reset();
        tovan::test::pumpMessages (5);
    }
    audio.stop();
    EXPECT_TRUE (audio.outputWasFinite());
}

} // namespace
} // namespace vorlan
