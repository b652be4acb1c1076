// The mode table against what is built from it: the parameters' choices, the loops compiled for each
// mode, and the delay lines sized from the Delay parameter's range.

#include "product/EngineFixture.h"
#include "product/EngineFormulas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

namespace vorlan
{
namespace
{
using namespace vorlan::test;

juce::AudioParameterChoice& choiceOf (VorlanProcessor& p, const juce::String& id)
{
    return dynamic_cast<juce::AudioParameterChoice&> (p.parameter (id));
}

TEST (ModeTable, TheParametersOfferEveryModeStageCountAndVoiceCount)
{
    auto processor = std::make_unique<VorlanProcessor>();
    const juce::StringArray names { "Chorus", "Flanger", "Phaser", "Vibrato", "Through-Zero" };
    EXPECT_EQ (choiceOf (*processor, ids::mode).choices, names);
    ASSERT_EQ (modeCount, names.size());
    for (int i = 0; i < modeCount; ++i)
    {
        EXPECT_EQ (indexOf (modeTable[i].mode), i);
        EXPECT_EQ (modeAt (i), modeTable[i].mode);
        EXPECT_EQ (juce::String (infoOf (modeAt (i)).name), names[i]);
    }
    EXPECT_EQ (modeAt (-3), Mode::chorus) << "an index off the choices is held to them";
    EXPECT_EQ (modeAt (modeCount + 2), Mode::throughZero);

    EXPECT_EQ (choiceOf (*processor, ids::stages).choices, juce::StringArray ({ "2", "4", "6", "8", "12" }));
    for (int i = 0; i < formulas::stageChoices; ++i)
        EXPECT_EQ (formulas::stagesIndexOf (formulas::stageCountAt (i)), i);
    EXPECT_EQ (formulas::stagesIndexOf (5), -1);

    const auto& voices = processor->parameter (ids::voices).getNormalisableRange();
    EXPECT_EQ (voices.start, 1.0f);
    EXPECT_EQ (voices.end, (float)VorlanProcessor::maxVoices);
}

TEST (ModeTable, EveryModeIsCompiledForItsOwnCountsOnly)
{
    // The mode, the voice count and the stage count asked for, and the count the loop is compiled for:
    // the voices where the mode has voices, the stages where it has stages, else 1; a count that is
    // none of the choices takes the last.
    struct Case
    {
        Mode mode;
        int voices, stages, count;
    };
    const Case cases[] = {
        { Mode::chorus, 1, 12, 1 },  { Mode::chorus, 2, 2, 2 },      { Mode::chorus, 3, 4, 3 },
        { Mode::chorus, 4, 4, 4 },   { Mode::chorus, 7, 4, 4 },      { Mode::phaser, 3, 2, 2 },
        { Mode::phaser, 1, 4, 4 },   { Mode::phaser, 1, 6, 6 },      { Mode::phaser, 1, 8, 8 },
        { Mode::phaser, 4, 12, 12 }, { Mode::phaser, 1, 5, 12 },     { Mode::flanger, 4, 12, 1 },
        { Mode::vibrato, 3, 6, 1 },  { Mode::throughZero, 4, 8, 1 },
    };
    for (const auto& c : cases)
        for (const auto withPhaser : { true, false })
        {
            std::vector<std::pair<Mode, int>> visited;
            const auto visit = [&visited] (auto mode, auto count)
            { visited.emplace_back (decltype (mode)::value, decltype (count)::value); };
            if (withPhaser)
                engine::visitModeAndCount<true> (c.mode, c.voices, c.stages, visit);
            else
                engine::visitModeAndCount<false> (c.mode, c.voices, c.stages, visit);

            SCOPED_TRACE (juce::String (infoOf (c.mode).name) + " voices " + juce::String (c.voices) + " stages " +
                          juce::String (c.stages) + (withPhaser ? "" : " (the wide loops)"));
            if (!withPhaser && infoOf (c.mode).path == Path::allpassCascade)
            {
                EXPECT_TRUE (visited.empty()) << "the cascade runs apart from the wide loops";
                continue;
            }
            ASSERT_EQ (visited.size(), 1u);
            EXPECT_EQ (visited[0].first, c.mode);
            EXPECT_EQ (visited[0].second, c.count);
        }
}

TEST (ModeTable, TheDelayLinesHoldTheLongestTapOfTheDelayParametersRange)
{
    // The Chorus reads furthest back: the longest delay, a full sweep of 6 ms above it, lengthened by
    // the most drift (12 %).
    auto probe = std::make_unique<VorlanProcessor>();
    const auto& range = probe->parameter (ids::delay).getNormalisableRange();
    EXPECT_EQ (formulas::longestTapMs (range.start, range.end, false), range.end + 6.0f);
    EXPECT_NEAR (formulas::longestTapMs (range.start, range.end, true), (range.end + 6.0f) * 1.12f, 1e-4f);

    for (const auto rate : { 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        Engine e (rate);
        e.prepare (512);
        const auto longestRead = std::ceil ((range.end + 6.0) * 1.12 * 0.001 * rate);
        for (int c = 0; c < 2; ++c)
        {
            // A read is clamped to the line's size less 4; a chunk is written ahead of the reads.
            const auto& line = EngineInspector::line (*e.processor, c);
            EXPECT_GE (line.size - 4 - VorlanProcessor::chunkSize, longestRead) << rate;
        }
    }
}
} // namespace
} // namespace vorlan
