/*
 * Checks what a product writes into its saved state and what a restore brings back. Most tests
 * save one product, or write the XML by hand, load the blob into a product and compare parameters,
 * tree properties, A/B slots and undo history. The saved tree carries a version, the saving
 * release and the A/B memory, which a restore takes out again before the live tree is used. The
 * last two tests restore on a second thread, where the parameters change at once and the tree
 * follows when the message loop is pumped.
 */
#include "plugin/ParameterSnapshot.h"
#include "plugin/StateIds.h"
#include "product/VorlanProcessor.h"
#include "support/StateTestProduct.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <thread>

namespace tovan
{
namespace
{
using test::StateTestProduct;

juce::MemoryBlock save (juce::AudioProcessor& processor) { return test::saveState (processor); }

void load (juce::AudioProcessor& processor, const juce::MemoryBlock& block) { test::loadState (processor, block); }

// Gives null when the blob is not wrapped XML, so callers that go on to use the result rely on a
// blob that was just saved.
std::unique_ptr<juce::XmlElement> xmlOf (const juce::MemoryBlock& block)
{
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int)block.getSize());
}

juce::MemoryBlock blobOf (const juce::XmlElement& xml)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (xml, block);
    return block;
}

// parseXML returns null for malformed text and the result is dereferenced at once, so pass
// well-formed XML only.
juce::MemoryBlock blobOf (const juce::String& xmlText) { return blobOf (*juce::parseXML (xmlText)); }

/** The normalised value of the parameter's real value: a switch set to 0.83 is on, 1. */
float snappedValue (juce::AudioProcessorParameter& parameter)
{
    auto& ranged = dynamic_cast<juce::RangedAudioParameter&> (parameter);
    // The way to the real value snaps it to a legal step, and the way back gives the normalised
    // position of that step.
    return ranged.convertTo0to1 (ranged.convertFrom0to1 (ranged.getValue()));
}

void expectSameParameters (juce::AudioProcessor& actual, juce::AudioProcessor& expected)
{
    const auto& a = actual.getParameters();
    const auto& e = expected.getParameters();
    ASSERT_EQ (a.size(), e.size());
    // Compares snapped values, since a state stores the real value: a switch set to 0.83 comes
    // back as 1, and the raw values would differ.
    for (int i = 0; i < e.size(); ++i)
        EXPECT_NEAR (snappedValue (*a[i]), snappedValue (*e[i]), 1.0e-6) << e[i]->getName (64);
}

/** Points HOME at a fresh folder while alive, for the product's preset files. */
struct TemporaryHome
{
    // HOME belongs to the whole process, so the old value is read before it is replaced. Declare
    // this object before any product that uses the folder, so that it is destroyed after it.
    TemporaryHome()
    {
        folder.createDirectory();
        previous = juce::SystemStats::getEnvironmentVariable ("HOME", {});
        setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
    }
    ~TemporaryHome()
    {
        // HOME is put back before the folder goes, so it does not point at a deleted folder.
        setenv ("HOME", previous.toRawUTF8(), 1);
        folder.deleteRecursively();
    }

    // Picks a name not yet taken, so the recursive delete at the end cannot hit a folder that was
    // there before.
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("home", {});
    juce::String previous;
};

TEST (State, BlobIsWrappedXmlWithParametersInLayoutOrderAndABLast)
{
    auto product = std::make_unique<StateTestProduct>();
    const auto block = save (*product);

    // A blob is 8 header bytes, the XML text and a closing zero byte. That makes 9 bytes besides
    // the text, and the length in the second header word is the block size less 9.
    ASSERT_GT (block.getSize(), 9u);
    const auto* bytes = static_cast<const juce::uint8*> (block.getData());
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes), 0x21324356u);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32)block.getSize() - 9);
    const juce::String text { juce::CharPointer_UTF8 ((const char*)bytes + 8) };
    // Skips the XML declaration, which ends in "?>", to reach the root tag.
    EXPECT_TRUE (text.fromFirstOccurrenceOf ("?>", false, false).trimStart().startsWith ("<TOVAN_STATE")) << text;

    const auto xml = xmlOf (block);
    ASSERT_NE (xml, nullptr);
    const auto attributes = xml->getNumAttributes();
    ASSERT_GE (attributes, 2);
    // Counted from the end, because other properties of the tree may come before these two.
    EXPECT_EQ (xml->getAttributeName (attributes - 2), "stateVersion");
    EXPECT_EQ (xml->getAttributeValue (attributes - 2), "1");
    EXPECT_EQ (xml->getAttributeName (attributes - 1), "savedBy");
    EXPECT_EQ (xml->getAttributeValue (attributes - 1), "1.0.12");

    const auto ids = test::parameterIds (*product);
    EXPECT_EQ (ids.strings.getLast(), "bypass");
    // One child more than there are parameters: the A/B element, which has to come last.
    ASSERT_EQ (xml->getNumChildElements(), ids.size() + 1);
    for (int i = 0; i < ids.size(); ++i)
    {
        EXPECT_TRUE (xml->getChildElement (i)->hasTagName ("PARAM"));
        EXPECT_EQ (xml->getChildElement (i)->getStringAttribute ("id"), ids[i]);
    }
    const auto* ab = xml->getChildElement (ids.size());
    EXPECT_TRUE (ab->hasTagName ("AB_COMPARE"));
    EXPECT_EQ (ab->getStringAttribute ("active"), "0");

    // The version and the A/B child belong to the saved copy; left in the live tree, they would
    // pass for part of the running state.
    EXPECT_FALSE (product->apvts.state.hasProperty (stateIds::stateVersion)) << "saving never changes the live tree";
    EXPECT_FALSE (product->apvts.state.getChildWithName (ABCompare::stateType).isValid());
}

TEST (State, RoundTripKeepsValuesPresetNameScaleAndBothSlots)
{
    auto source = std::make_unique<StateTestProduct>();
    // Gain 7.5 becomes the content of slot 0 when slot 1 is selected; what follows changes the
    // live values, which stand for slot 1.
    source->drag ("gain", { 7.5f });
    source->abCompare.select (1);
    source->setAllAwayFromDefaults();
    source->drag ("freq", { 432.1f });
    source->drag ("bypass", { 1.0f });
    source->apvts.state.setProperty (stateIds::presetName, "Warm Wide", nullptr);
    source->setUiScale (1.75f);
    const auto slotA = source->abCompare.getSlot (0);

    auto restored = std::make_unique<StateTestProduct>();
    // Gives the target a value and an undo step of its own, so the restore has something to
    // overwrite and a history to clear.
    restored->drag ("voices", { 8.0f });
    load (*restored, save (*source));

    expectSameParameters (*restored, *source);
    EXPECT_EQ (restored->apvts.state[stateIds::presetName].toString(), "Warm Wide");
    EXPECT_FLOAT_EQ (restored->getUiScale(), 1.75f);
    EXPECT_EQ (restored->abCompare.activeSlot.load(), 1);
    EXPECT_TRUE (restored->abCompare.getSlot (0).isEquivalentTo (slotA));
    EXPECT_FALSE (restored->abCompare.getSlot (1).isValid()) << "the live parameters stand for the active slot";
    EXPECT_FALSE (restored->apvts.state.hasProperty (stateIds::stateVersion));
    EXPECT_FALSE (restored->apvts.state.hasProperty (stateIds::savedBy));
    EXPECT_FALSE (restored->apvts.state.getChildWithName (ABCompare::stateType).isValid());
    EXPECT_FALSE (restored->undoManager.canUndo());

    // Goes to slot 0 and back. Gain 7.5 comes from the restored memory, and freq 432.1 must have
    // been stored when slot 1 was left.
    restored->abCompare.select (0);
    EXPECT_FLOAT_EQ (restored->realValue ("gain"), 7.5f);
    restored->abCompare.select (1);
    EXPECT_NEAR (restored->realValue ("freq"), 432.1f, 1.0e-2f);
}

TEST (State, ProductRoundTripKeepsEveryValue)
{
    // Declared first, so it is destroyed after both processors.
    const TemporaryHome home;
    auto source = std::make_unique<vorlan::VorlanProcessor>();
    for (auto* p : source->getParameters())
    {
        p->beginChangeGesture();
        // Picks the side away from the default: a default of 0 gives 0.83 and a default of 0.5
        // gives 0.17. Each parameter thus moves by at least 0.33, enough to turn a switch over.
        p->setValueNotifyingHost (p->getDefaultValue() < 0.5f ? 0.83f : 0.17f);
        p->endChangeGesture();
    }

    auto restored = std::make_unique<vorlan::VorlanProcessor>();
    load (*restored, save (*source));
    expectSameParameters (*restored, *source);
    // Guards the comparison above, which would also pass if both processors had stayed at their
    // defaults.
    for (auto* p : restored->getParameters())
        EXPECT_GT (std::abs (snappedValue (*p) - p->getDefaultValue()), 1.0e-3f) << p->getName (64);

    const auto xml =
        juce::AudioProcessor::getXmlFromBinary (save (*restored).getData(), (int)save (*restored).getSize());
    EXPECT_EQ (xml->getChildByAttribute ("id", "bypass")->getStringAttribute ("value"), "1.0")
        << "a switch is stored as 1 or 0";
}

TEST (State, MissingParameterComesBackAtItsDefault)
{
    auto source = std::make_unique<StateTestProduct>();
    source->setAllAwayFromDefaults();
    auto xml = xmlOf (save (*source));
    // Deletes the element as well as unlinking it, so the blob looks like one saved before the
    // parameter existed.
    xml->removeChildElement (xml->getChildByAttribute ("id", "shape"), true);

    auto restored = std::make_unique<StateTestProduct>();
    // Shape must not be at its default before the load, or a restore that ignored the missing
    // entry would pass unnoticed.
    restored->setAllAwayFromDefaults();
    restored->drag ("gain", { 3.0f });
    load (*restored, blobOf (*xml));

    EXPECT_FLOAT_EQ (restored->realValue ("shape"), 1.0f);
    EXPECT_FLOAT_EQ (restored->realValue ("gain"), source->realValue ("gain"));
    EXPECT_FLOAT_EQ (restored->realValue ("voices"), source->realValue ("voices"));
    // The tree gets an entry for shape again although the blob had none.
    EXPECT_TRUE (restored->apvts.state.getChildWithProperty (stateIds::id, "shape").isValid());
}

TEST (State, ForeignRootChangesNothing)
{
    auto product = std::make_unique<StateTestProduct>();
    product->drag ("gain", { -5.0f });
    product->setUiScale (2.0f);
    // The foreign state holds a readable gain and scale under known names, so the root tag alone
    // has to stop them.
    load (*product, blobOf ("<OTHER_STATE uiScale=\"0.7\"><PARAM id=\"gain\" value=\"9\"/></OTHER_STATE>"));
    EXPECT_FLOAT_EQ (product->realValue ("gain"), -5.0f);
    EXPECT_FLOAT_EQ (product->getUiScale(), 2.0f);
    // An empty list shows that the refusal comes before any migration runs.
    EXPECT_TRUE (product->migrations.empty());
}

TEST (State, MigrationRunsOnceFromVersionZero)
{
    struct Case
    {
        const char* versionAttribute;
        std::vector<int> expected;
    };
    // A missing, zero or negative version counts as 0 and is migrated once from there. Version 1
    // is the current one, and the higher 7 is loaded without a migration.
    const Case cases[] = { { "", { 0 } },
                           { "stateVersion=\"0\"", { 0 } },
                           { "stateVersion=\"-40000000\"", { 0 } },
                           { "stateVersion=\"1\"", {} },
                           { "stateVersion=\"7\"", {} } };

    for (const auto& c : cases)
    {
        auto product = std::make_unique<StateTestProduct>();
        load (*product, blobOf (juce::String ("<TOVAN_STATE ") + c.versionAttribute +
                                "><PARAM id=\"gain\" value=\"4\"/></TOVAN_STATE>"));
        EXPECT_EQ (product->migrations, c.expected) << c.versionAttribute;
        EXPECT_FLOAT_EQ (product->realValue ("gain"), 4.0f);
        EXPECT_FALSE (product->apvts.state.hasProperty (stateIds::stateVersion));
    }
}

TEST (State, RestoreLeavesNoUndoEvenAfterTheTreeUpdates)
{
    auto product = std::make_unique<StateTestProduct>();
    product->drag ("gain", { 1.0f });
    // Nearly every value here needs correcting: 300 is clamped to 24, 1.7 and 2.3 snap to 2 and
    // 2.5, -3 is raised to 1 and 0.6 turns the switch on. The tree's timer may write such
    // corrections back later, which must not become an undo step.
    load (*product, blobOf ("<TOVAN_STATE>"
                            "<PARAM id=\"gain\" value=\"300\"/><PARAM id=\"freq\" value=\"437.123456789\"/>"
                            "<PARAM id=\"shape\" value=\"1.7\"/><PARAM id=\"step\" value=\"2.3\"/>"
                            "<PARAM id=\"voices\" value=\"-3\"/><PARAM id=\"sync\" value=\"0.6\"/>"
                            "</TOVAN_STATE>"));
    EXPECT_FALSE (product->undoManager.canUndo());
    // Lets that timer run before asking again.
    test::pumpMessages (500);
    EXPECT_FALSE (product->undoManager.canUndo());

    EXPECT_FLOAT_EQ (product->realValue ("gain"), 24.0f);
    EXPECT_FLOAT_EQ (product->realValue ("shape"), 2.0f);
    EXPECT_FLOAT_EQ (product->realValue ("step"), 2.5f);
    EXPECT_FLOAT_EQ (product->realValue ("voices"), 1.0f);
    EXPECT_FLOAT_EQ (product->realValue ("sync"), 1.0f);
}

TEST (State, UnknownEntriesStayAndDuplicatesKeepTheFirst)
{
    auto product = std::make_unique<StateTestProduct>();
    // The first gain entry, 2, wins over the later -9. This differs from ParameterSnapshot::apply,
    // where the later entry wins.
    load (*product, blobOf ("<TOVAN_STATE><PARAM id=\"gain\" value=\"2\"/><PARAM id=\"retired\" value=\"5\"/>"
                            "<PARAM id=\"gain\" value=\"-9\"/></TOVAN_STATE>"));
    EXPECT_FLOAT_EQ (product->realValue ("gain"), 2.0f);
    // An entry without a matching parameter stays in the tree and is not dropped by the restore.
    EXPECT_TRUE (product->apvts.state.getChildWithProperty (stateIds::id, "retired").isValid());

    // Undo must return to 2 and not to -9, which shows that the second gain entry is really gone
    // and not just passed over.
    product->drag ("gain", { 6.0f });
    product->undoManager.undo();
    EXPECT_FLOAT_EQ (product->realValue ("gain"), 2.0f);
    const auto xml = xmlOf (save (*product));
    int gainEntries = 0;
    for (auto* child : xml->getChildIterator())
        gainEntries += child->getStringAttribute ("id") == "gain" ? 1 : 0;
    EXPECT_EQ (gainEntries, 1);
}

TEST (State, UiScale)
{
    auto product = std::make_unique<StateTestProduct>();
    EXPECT_FLOAT_EQ (product->getUiScale(), 1.0f);
    product->setUiScale (1.25f);
    EXPECT_FLOAT_EQ (product->getUiScale(), 1.25f);
    // The scale is a property of the tree, but setting it is not something the user can undo.
    EXPECT_FALSE (product->undoManager.canUndo());

    auto restored = std::make_unique<StateTestProduct>();
    load (*restored, save (*product));
    EXPECT_FLOAT_EQ (restored->getUiScale(), 1.25f);

    // The product still holds 1.25 when the first bad text arrives, so an unusable scale leads to
    // 1 and does not keep the old one.
    for (auto* stored : { "nan", "inf", "-2", "0", "wide" })
    {
        load (*restored, blobOf (juce::String ("<TOVAN_STATE uiScale=\"") + stored + "\"/>"));
        EXPECT_FLOAT_EQ (restored->getUiScale(), 1.0f) << stored;
    }
}

TEST (State, StateWithoutABEmptiesTheMemory)
{
    auto product = std::make_unique<StateTestProduct>();
    // Fills slot 0 and makes slot 1 active, so the load has both to undo.
    product->abCompare.select (1);
    // An empty root is still a valid state: the A/B memory goes back to slot 0 active with nothing
    // stored.
    load (*product, blobOf ("<TOVAN_STATE/>"));
    EXPECT_EQ (product->abCompare.activeSlot.load(), 0);
    EXPECT_FALSE (product->abCompare.getSlot (0).isValid());
    EXPECT_FALSE (product->abCompare.getSlot (1).isValid());
}

TEST (State, SavingRightAfterSelectingBWritesAsSnapshot)
{
    auto product = std::make_unique<StateTestProduct>();
    product->drag ("gain", { -11.0f });
    product->abCompare.select (1);

    const auto xml = xmlOf (save (*product));
    const auto* ab = xml->getChildByName ("AB_COMPARE");
    ASSERT_NE (ab, nullptr);
    EXPECT_EQ (ab->getStringAttribute ("active"), "1");
    // Only the slot that is not active is written, because the live parameters already stand for
    // the active one.
    ASSERT_EQ (ab->getNumChildElements(), 1);
    const auto* slot = ab->getChildElement (0);
    EXPECT_TRUE (slot->hasTagName ("SNAPSHOT"));
    EXPECT_EQ (slot->getChildByAttribute ("id", "gain")->getDoubleAttribute ("value"), -11.0);
    // The slot comes from a capture, which leaves bypass out, so switching between A and B does
    // not change it.
    EXPECT_EQ (slot->getChildByAttribute ("id", "bypass"), nullptr);
}

TEST (State, AutoReleaseRule)
{
    auto product = std::make_unique<StateTestProduct> (true);
    // With release at its minimum 5, the saved autoRelease is written as 1, although the live
    // switch is off.
    ParameterSnapshot::setValue (product->param ("release"), 5.0f);
    auto xml = xmlOf (save (*product));
    EXPECT_EQ (xml->getChildByAttribute ("id", "autoRelease")->getDoubleAttribute ("value"), 1.0);
    EXPECT_FLOAT_EQ (product->realValue ("autoRelease"), 0.0f) << "saving leaves the live switch alone";

    struct Case
    {
        const char* autoRelease;
        float expectedRelease;
    };
    // Both cases load release 200. With autoRelease on it is pulled down to 5, and with it off the
    // 200 stays.
    for (const auto& c : { Case { "1", 5.0f }, Case { "0", 200.0f } })
    {
        load (*product, blobOf (juce::String ("<TOVAN_STATE><PARAM id=\"release\" value=\"200\"/>"
                                              "<PARAM id=\"autoRelease\" value=\"") +
                                c.autoRelease + "\"/></TOVAN_STATE>"));
        EXPECT_NEAR (product->realValue ("release"), c.expectedRelease, 1.0e-3f) << c.autoRelease;
    }

    // Above the minimum, the save writes autoRelease as 0 again.
    ParameterSnapshot::setValue (product->param ("release"), 80.0f);
    xml = xmlOf (save (*product));
    EXPECT_EQ (xml->getChildByAttribute ("id", "autoRelease")->getDoubleAttribute ("value"), 0.0);
}

// A host's autosave or undo snapshot may restore on a thread of its own while the message thread
// owns the tree: the parameters and a state saved right after hold the restored values at once, and
// the tree, the preset name and the cleared undo history follow on the message thread.
TEST (State, ARestoreOnAnotherThreadHoldsAtOnceAndReachesTheTreeOnTheMessageThread)
{
    auto source = std::make_unique<StateTestProduct>();
    source->drag ("gain", { 7.5f });
    source->abCompare.select (1);
    source->drag ("freq", { 432.1f });
    source->apvts.state.setProperty (stateIds::presetName, "Warm Wide", nullptr);
    source->setUiScale (1.75f);
    const auto blob = save (*source);

    auto restored = std::make_unique<StateTestProduct>();
    // Leaves an undo step that has to be gone once the message thread has taken over the restore.
    restored->drag ("voices", { 8.0f });
    juce::MemoryBlock savedThere;
    // Loads and saves on the same second thread, so the save has to find the restored values
    // before the message thread has run.
    std::thread host (
        [&]
        {
            load (*restored, blob);
            savedThere = save (*restored);
        });
    // After the join, savedThere can be read without a lock. No messages have been pumped yet, so
    // the checks that follow see the state before the tree was updated.
    host.join();

    expectSameParameters (*restored, *source);
    EXPECT_EQ (restored->abCompare.activeSlot.load(), 1);
    EXPECT_FLOAT_EQ (restored->getUiScale(), 1.75f);
    const auto there = xmlOf (savedThere);
    // The preset name comes from the pending restore, since the live tree gets it later.
    EXPECT_EQ (there->getStringAttribute ("presetName"), "Warm Wide");
    EXPECT_EQ (there->getDoubleAttribute ("uiScale"), 1.75);
    EXPECT_NEAR (there->getChildByAttribute ("id", "freq")->getDoubleAttribute ("value"), 432.1, 1.0e-2);

    restored->setUiScale (1.25f); // the editor resized before the message thread took the restore
    // A short pump is enough for the handed-over restore; the longer one below also gives the
    // tree's timer time to run.
    test::pumpMessages (50);
    EXPECT_EQ (restored->apvts.state[stateIds::presetName].toString(), "Warm Wide");
    EXPECT_FLOAT_EQ (restored->getUiScale(), 1.25f) << "the resize made since the restore stays";
    EXPECT_FALSE (restored->undoManager.canUndo());
    test::pumpMessages (500);
    EXPECT_FALSE (restored->undoManager.canUndo()) << "not even after the tree's periodic update";
    expectSameParameters (*restored, *source);
}

TEST (State, ARestoreOnTheMessageThreadOvertakesOneFromAnotherThreadStillOnItsWay)
{
    // Builds a blob from a product that lives only for the call; the returned block is its own
    // copy of the data.
    const auto stateWith = [] (const char* name, float gain)
    {
        StateTestProduct source;
        source.drag ("gain", { gain });
        source.apvts.state.setProperty (stateIds::presetName, name, nullptr);
        return save (source);
    };
    const auto older = stateWith ("Older", 3.0f), newer = stateWith ("Newer", -3.0f);

    auto product = std::make_unique<StateTestProduct>();
    // The parameters are set to the older state here, but its tree part still waits for the
    // message thread.
    std::thread host ([&] { load (*product, older); });
    host.join();
    // Called on the message thread while the older tree part is still pending. Pumping afterwards
    // gives that part its chance to arrive, and it must then be dropped.
    load (*product, newer);
    test::pumpMessages (50);

    EXPECT_EQ (product->apvts.state[stateIds::presetName].toString(), "Newer");
    // Saves once more, because a leftover pending restore could still put the older name into a
    // saved state even if the live tree is right.
    EXPECT_EQ (xmlOf (save (*product))->getStringAttribute ("presetName"), "Newer");
    EXPECT_FLOAT_EQ (product->realValue ("gain"), -3.0f);
}

} // namespace
} // namespace tovan
