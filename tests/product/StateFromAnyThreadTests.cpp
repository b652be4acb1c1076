#include "gui/onyx/Palette.h"
#include "plugin/StateIds.h"
#include "support/AudioThread.h"
#include "support/RepeatingThread.h"
#include "support/StateTestProduct.h"
#include "tests/product/EditorTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <tuple>
#include <vector>

// Hosts save and restore a plug-in's state on threads of their own (autosave, undo snapshots), at
// any moment of what the user does on the message thread. These tests do that while the audio
// thread runs; under the thread sanitizer they show that no access to the state goes unguarded, and
// every state saved on the way must restore.
namespace vorlan
{
namespace
{
using tovan::onyx::Finish;
using tovan::test::loadState;
using tovan::test::saveState;

std::unique_ptr<juce::XmlElement> xmlOf (const juce::MemoryBlock& blob)
{
    return juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int)blob.getSize());
}

/** The states a host thread saves, kept for checking once it has stopped. */
class SavingThread
{
public:
    explicit SavingThread (VorlanProcessor& processor)
        : thread (std::chrono::microseconds (300),
                  [this, &processor] (int)
                  {
                      auto blob = saveState (processor);
                      if (blobs.size() < maxKept)
                          blobs.push_back (std::move (blob));
                  })
    {
    }

    void stop() { thread.stop(); }

    int saved() const noexcept { return thread.calls(); }

    std::vector<juce::MemoryBlock> blobs;

private:
    static constexpr size_t maxKept = 600;
    tovan::test::RepeatingThread thread;
};

/** Checks that a saved state is whole and restores to itself: one entry of a legal value for every
    parameter, an interface scale an editor can take, A/B with a letter, and after a restore into
    another instance the same parameters, extras and A/B memory. */
void expectRestoresToItself (const juce::MemoryBlock& blob, VorlanProcessor& restored, const juce::String& where)
{
    const auto xml = xmlOf (blob);
    ASSERT_NE (xml, nullptr) << where;
    ASSERT_TRUE (xml->hasTagName ("TOVAN_STATE")) << where;

    const auto scale = xml->getDoubleAttribute ("uiScale", 1.0);
    EXPECT_TRUE (scale >= tovan::TovanEditor::minScale && scale <= tovan::TovanEditor::maxScale) << where;
    const auto* ab = xml->getChildByName ("AB_COMPARE");
    ASSERT_NE (ab, nullptr) << where;
    EXPECT_TRUE (ab->getIntAttribute ("active", -1) == 0 || ab->getIntAttribute ("active", -1) == 1) << where;

    for (auto* p : restored.getParameters())
    {
        auto& parameter = dynamic_cast<juce::RangedAudioParameter&> (*p);
        int entries = 0;
        for (auto* child : xml->getChildWithTagNameIterator ("PARAM"))
            entries += child->getStringAttribute ("id") == parameter.paramID ? 1 : 0;
        EXPECT_EQ (entries, 1) << where << " " << parameter.paramID;
        const auto stored = (float)xml->getChildByAttribute ("id", parameter.paramID)->getDoubleAttribute ("value");
        EXPECT_TRUE (std::isfinite (stored)) << where << " " << parameter.paramID;
        EXPECT_EQ (parameter.getNormalisableRange().snapToLegalValue (stored), stored)
            << where << " " << parameter.paramID;
    }

    loadState (restored, blob);
    const auto again = xmlOf (saveState (restored));
    for (auto* p : restored.getParameters())
    {
        const auto id = dynamic_cast<juce::RangedAudioParameter&> (*p).paramID;
        EXPECT_NEAR (again->getChildByAttribute ("id", id)->getDoubleAttribute ("value"),
                     xml->getChildByAttribute ("id", id)->getDoubleAttribute ("value"), 1.0e-3)
            << where << " " << id;
    }
    for (const auto* attribute : { "uiScale", "onyxFinish", "presetName" })
        EXPECT_EQ (again->getStringAttribute (attribute), xml->getStringAttribute (attribute))
            << where << " " << attribute;
    EXPECT_TRUE (again->getChildByName ("AB_COMPARE")->isEquivalentTo (ab, false)) << where;
}

class StateFromAnyThread : public test::EditorFixture
{
protected:
    /** One round of what a user does on the message thread: the window resized (by the settings
        menu's scale or by dragging), a preset loaded, A/B switched, the finish chosen, an undo, and
        a moment for timers and change messages. */
    void userRound (int round)
    {
        auto& e = *editor;
        if (round % 2 == 0)
            e.applyScale (0.75f + 0.25f * (float)(round % 6));
        else
            e.setSize (VorlanEditor::designW + 7 * (round % 11), VorlanEditor::designH + 5 * (round % 11));
        processor.presets.load (round % (int)processor.presets.entries.size());
        processor.abCompare.select (round % 3 == 0 ? 1 : 0);
        tovan::onyx::setFinish (processor.apvts.state, round % 4 < 2 ? Finish::purple : Finish::black);
        if (round % 5 == 4)
            processor.undoManager.undo();
        tovan::test::pumpMessages (3);
    }
};

TEST_F (StateFromAnyThread, EveryStateSavedWhileTheEditorResizesAndPresetsAndABSwitchRestoresToItself)
{
    auto& drift = processor.parameter (ids::drift);
    tovan::test::AudioThread audio { processor, 256, [&drift] (int block) {
                                        drift.setValueNotifyingHost ((float)(block % 100) / 100.0f);
                                    } };
    open();
    ASSERT_GT (processor.presets.entries.size(), 2u);

    SavingThread host { processor };
    for (int round = 0; round < 48 || host.saved() < 40; ++round)
        userRound (round);
    host.stop();
    audio.stop();
    close();

    ASSERT_GE (host.blobs.size(), 40u);
    VorlanProcessor restored;
    for (size_t i = 0; i < host.blobs.size(); ++i)
        expectRestoresToItself (host.blobs[i], restored, "state " + juce::String ((int)i));
    EXPECT_TRUE (audio.outputWasFinite());
}

TEST_F (StateFromAnyThread, StatesRestoredOnAHostThreadWhileTheEditorResizes)
{
    // Two states that differ in every parameter and every extra.
    std::vector<juce::MemoryBlock> states;
    for (const auto& [preset, finish, scale] :
         { std::tuple { 1, Finish::black, 1.5f }, std::tuple { 2, Finish::purple, 0.75f } })
    {
        VorlanProcessor source;
        source.presets.load (preset);
        tovan::onyx::setFinish (source.apvts.state, finish);
        source.setUiScale (scale);
        source.abCompare.select (1);
        states.push_back (saveState (source));
    }

    tovan::test::AudioThread audio { processor };
    open();

    std::vector<std::pair<int, juce::MemoryBlock>> savedAfterRestore;
    std::atomic<bool> keepRunning { true };
    std::thread host (
        [&]
        {
            for (int i = 0; keepRunning.load() || i < 20; ++i)
            {
                loadState (processor, states[(size_t)(i % 2)]);
                savedAfterRestore.emplace_back (i % 2, saveState (processor));
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }
        });
    for (int round = 0; round < 24; ++round)
    {
        editor->setSize (VorlanEditor::designW + 9 * (round % 7), VorlanEditor::designH + 7 * (round % 7));
        tovan::test::pumpMessages (4);
    }
    keepRunning = false;
    host.join();
    tovan::test::pumpMessages (50);

    // The message thread changed no parameter: each state saved right after a restore holds the
    // restored parameters, whatever the resize did to the scale meanwhile.
    for (const auto& [which, blob] : savedAfterRestore)
    {
        const auto restoredXml = xmlOf (blob);
        const auto expectedXml = xmlOf (states[(size_t)which]);
        for (auto* expected : expectedXml->getChildWithTagNameIterator ("PARAM"))
        {
            const auto id = expected->getStringAttribute ("id");
            EXPECT_NEAR (restoredXml->getChildByAttribute ("id", id)->getDoubleAttribute ("value"),
                         expected->getDoubleAttribute ("value"), 1.0e-3)
                << id;
        }
        EXPECT_EQ (restoredXml->getStringAttribute ("presetName"), expectedXml->getStringAttribute ("presetName"));
        EXPECT_EQ (restoredXml->getStringAttribute ("onyxFinish"), expectedXml->getStringAttribute ("onyxFinish"));
    }

    // The last restore reached the live tree, the preset model and the editor; it left no undo.
    const auto last = xmlOf (savedAfterRestore.back().second);
    EXPECT_EQ (processor.apvts.state[tovan::stateIds::presetName].toString(), last->getStringAttribute ("presetName"));
    EXPECT_EQ (processor.presets.getCurrentName(), last->getStringAttribute ("presetName"));
    EXPECT_EQ ((int)editor->getFinish(), last->getIntAttribute ("onyxFinish"));
    EXPECT_FALSE (processor.undoManager.canUndo());
    EXPECT_TRUE (audio.outputWasFinite());
}

} // namespace
} // namespace vorlan
