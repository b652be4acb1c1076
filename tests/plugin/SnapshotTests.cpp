/*
 * Checks how ParameterSnapshot copies parameter values into a value tree and writes such a tree
 * back. The tests move parameters on a StateTestProduct, capture or hand-build a snapshot, apply
 * it and read the real values back. Bypass stays outside that path: it is neither captured,
 * applied nor reset. Further cases count the host gestures and undo steps a write leaves, feed in
 * unreadable and out-of-range values, and check the rule that ties release to autoRelease. Each
 * test builds its own product, so no state passes between them.
 */
#include "plugin/ParameterSnapshot.h"
#include "plugin/StateIds.h"
#include "support/StateTestProduct.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace tovan
{
namespace
{
using test::StateTestProduct;

/** Counts the host gestures each parameter index receives. */
struct GestureCounter : juce::AudioProcessorListener
{
    // Registers itself, so gestures made before construction are not counted. The processor must
    // outlive the counter, because the destructor calls it again.
    explicit GestureCounter (juce::AudioProcessor& p)
        : processor (p)
    {
        processor.addListener (this);
    }
    ~GestureCounter() override { processor.removeListener (this); }

    // The listener interface leaves this method and the next one pure, so both need a body even
    // though value changes are not counted here.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    // operator[] starts an absent index at 0, so an index gets an entry with its first gesture.
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { ++begins[index]; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { ++ends[index]; }

    // Sums the begins only; a missing end shows up in the ends map instead.
    int total() const
    {
        int n = 0;
        for (auto& [index, count] : begins)
            n += count;
        return n;
    }

    juce::AudioProcessor& processor;
    std::map<int, int> begins, ends;
};

// Keeps the value as the var it was given, so a test can store the text "nan" as easily as the
// number 3.
juce::ValueTree paramChild (const juce::String& id, const juce::var& value)
{
    return { stateIds::param, { { stateIds::id, id }, { stateIds::value, value } } };
}

juce::ValueTree snapshotOf (std::initializer_list<juce::ValueTree> children)
{
    juce::ValueTree snapshot { stateIds::snapshot };
    for (auto& child : children)
        snapshot.appendChild (child, nullptr);
    return snapshot;
}

// The order of the children counts too, since they are compared index by index. A failed ASSERT
// leaves this helper but not the test that called it.
void expectSameValues (const juce::ValueTree& actual, const juce::ValueTree& expected)
{
    ASSERT_EQ (actual.getNumChildren(), expected.getNumChildren());
    for (int i = 0; i < expected.getNumChildren(); ++i)
    {
        EXPECT_EQ (actual.getChild (i)[stateIds::id], expected.getChild (i)[stateIds::id]);
        // The tolerance absorbs the rounding of a real value that went through the normalised
        // range and back.
        EXPECT_NEAR ((double)actual.getChild (i)[stateIds::value], (double)expected.getChild (i)[stateIds::value],
                     1.0e-3)
            << expected.getChild (i)[stateIds::id].toString();
    }
}

TEST (ParameterSnapshot, CaptureListsRealValuesInLayoutOrderWithoutBypass)
{
    auto product = std::make_unique<StateTestProduct>();
    product->drag ("shape", { 3.0f });
    product->drag ("voices", { 7.0f });
    product->drag ("sync", { 1.0f });
    product->drag ("freq", { 440.0f });

    const auto snapshot = ParameterSnapshot::capture (product->apvts);
    EXPECT_EQ (snapshot.getType(), stateIds::snapshot);

    // The layout order comes from the product itself, so a new parameter needs no change here;
    // bypass is taken out because capture omits it.
    auto ids = test::parameterIds (*product);
    ids.removeString ("bypass");
    ASSERT_EQ (snapshot.getNumChildren(), ids.size());
    for (int i = 0; i < ids.size(); ++i)
    {
        EXPECT_EQ (snapshot.getChild (i).getType(), stateIds::param);
        EXPECT_EQ (snapshot.getChild (i)[stateIds::id].toString(), ids[i]);
    }

    EXPECT_EQ ((double)snapshot.getChildWithProperty (stateIds::id, "shape")[stateIds::value], 3.0);
    EXPECT_EQ ((double)snapshot.getChildWithProperty (stateIds::id, "voices")[stateIds::value], 7.0);
    EXPECT_EQ ((double)snapshot.getChildWithProperty (stateIds::id, "sync")[stateIds::value], 1.0);
    EXPECT_NEAR ((double)snapshot.getChildWithProperty (stateIds::id, "freq")[stateIds::value], 440.0, 1.0e-3);
}

TEST (ParameterSnapshot, ApplyBringsBackCapturedValuesAndNeverTouchesBypass)
{
    auto product = std::make_unique<StateTestProduct>();
    product->drag ("gain", { -7.25f });
    product->drag ("step", { 3.5f });
    product->drag ("shape", { 2.0f });
    auto snapshot = ParameterSnapshot::capture (product->apvts);
    // Three extra entries probe what apply accepts: bypass must be ignored, an unknown id must do
    // no harm, and an entry of another type still counts. The capture already lists voices at its
    // default 2, so the expected 5 also shows that the later of two entries wins.
    snapshot.appendChild (paramChild ("bypass", 1.0), nullptr);
    snapshot.appendChild (paramChild ("unknown", 5.0), nullptr);
    snapshot.appendChild (juce::ValueTree { "OTHER", { { stateIds::id, "voices" }, { stateIds::value, 5 } } }, nullptr);

    // Moves the live values off the captured ones, so that the checks below can pass only if apply
    // wrote them back.
    product->setAllAwayFromDefaults();
    ParameterSnapshot::apply (product->apvts, snapshot);

    EXPECT_FLOAT_EQ (product->realValue ("gain"), -7.25f);
    EXPECT_FLOAT_EQ (product->realValue ("step"), 3.5f);
    EXPECT_FLOAT_EQ (product->realValue ("shape"), 2.0f);
    EXPECT_FLOAT_EQ (product->realValue ("voices"), 5.0f) << "the child type is not checked";
    EXPECT_FALSE (product->bypassParameter->get());
}

TEST (ParameterSnapshot, ApplyKeepsUnlistedParametersAndResetRestoresDefaultsButBypass)
{
    auto product = std::make_unique<StateTestProduct>();
    product->setAllAwayFromDefaults();
    // Bypass is switched on so that a reset which wrongly included it would show at the end of the
    // test.
    product->drag ("bypass", { 1.0f });
    const auto gainBefore = product->realValue ("gain");

    ParameterSnapshot::apply (product->apvts, snapshotOf ({ paramChild ("voices", 4) }));
    EXPECT_FLOAT_EQ (product->realValue ("voices"), 4.0f);
    EXPECT_FLOAT_EQ (product->realValue ("gain"), gainBefore);

    ParameterSnapshot::resetToDefaults (product->apvts);
    for (auto* p : product->getParameters())
    {
        // The reference cast throws if a parameter is not a ranged one, which ends the test with
        // an error instead of skipping the parameter.
        auto& ranged = dynamic_cast<juce::RangedAudioParameter&> (*p);
        if (ranged.paramID != "bypass")
        {
            EXPECT_FLOAT_EQ (ranged.getValue(), ranged.getDefaultValue()) << ranged.paramID;
        }
    }
    EXPECT_TRUE (product->bypassParameter->get());
}

TEST (ParameterSnapshot, EveryChangedParameterIsOneGestureAndUnchangedOnesNone)
{
    auto product = std::make_unique<StateTestProduct>();
    // Dragged before the counter exists, so this gesture is not part of the counts below.
    product->drag ("gain", { 6.0f });
    const auto gainIndex = product->param ("gain").getParameterIndex();
    const auto shapeIndex = product->param ("shape").getParameterIndex();

    GestureCounter gestures { *product };
    const auto sameGain = product->realValue ("gain");
    // Of the five entries, only shape may cause a gesture: it goes from 1 to 3. Gain is written
    // with the value it already has, and the other three hold text that gives no finite number.
    ParameterSnapshot::apply (product->apvts, snapshotOf ({ paramChild ("gain", sameGain), paramChild ("shape", 3),
                                                            paramChild ("voices", "nan"), paramChild ("freq", "inf"),
                                                            paramChild ("step", "loud") }));

    EXPECT_EQ (gestures.begins[shapeIndex], 1);
    EXPECT_EQ (gestures.ends[shapeIndex], 1);
    // Asked with count, because operator[] would insert an entry for the index and hide the
    // difference between no gesture and a zero count.
    EXPECT_EQ (gestures.begins.count (gainIndex), 0u) << "within 1e-7 normalised: no gesture";
    EXPECT_EQ (gestures.total(), 1) << "unreadable values are skipped";
    // Voices and freq still hold their defaults, 2 and 1000.
    EXPECT_FLOAT_EQ (product->realValue ("voices"), 2.0f);
    EXPECT_FLOAT_EQ (product->realValue ("freq"), 1000.0f);
}

TEST (ParameterSnapshot, SetValueSkipsNonFiniteAndClampsOutOfRange)
{
    auto product = std::make_unique<StateTestProduct>();
    auto& gain = product->param ("gain");
    const float values[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity() };
    for (auto value : values)
    {
        // Gain starts at its default 0 and has to stay there after each refused value; an infinity
        // is not clamped to an end of the range.
        ParameterSnapshot::setValue (gain, value);
        EXPECT_FLOAT_EQ (product->realValue ("gain"), 0.0f);
    }

    // A finite value beyond the range is clamped, here from 1000 to the upper end 24, while 1.7
    // for shape lands on the nearest whole step, 2.
    ParameterSnapshot::setValue (gain, 1000.0f);
    EXPECT_FLOAT_EQ (product->realValue ("gain"), 24.0f);
    ParameterSnapshot::setValue (product->param ("shape"), 1.7f);
    EXPECT_FLOAT_EQ (product->realValue ("shape"), 2.0f);
}

TEST (ParameterSnapshot, ReadValueAcceptsOnlyFiniteNumbers)
{
    struct Case
    {
        juce::var stored;
        std::optional<float> expected;
    };
    // Text may carry spaces around the number but no trailing letters. "1e400" is well formed yet
    // too large for a double, so it counts as infinite and is refused like "inf".
    const Case cases[] = {
        { "0.5", 0.5f },     { " -2.25 ", -2.25f }, { "1e3", 1000.0f }, { 3, 3.0f },   { 2.5, 2.5f },  { true, 1.0f },
        { "nan", {} },       { "-inf", {} },        { "1e400", {} },    { "abc", {} }, { "1.5x", {} }, { "", {} },
        { juce::var(), {} }, { std::nan (""), {} },
    };

    for (const auto& c : cases)
    {
        const auto child = paramChild ("gain", c.stored);
        const auto read = ParameterSnapshot::readValue (child);
        EXPECT_EQ (read.has_value(), c.expected.has_value()) << c.stored.toString();
        // EXPECT_EQ does not stop the test, so both optionals are checked again before they are
        // dereferenced.
        if (read && c.expected)
        {
            EXPECT_FLOAT_EQ (*read, *c.expected) << c.stored.toString();
        }
    }
    // An entry without any value property also reads as nothing, not as 0.
    EXPECT_FALSE (ParameterSnapshot::readValue (juce::ValueTree { stateIds::param, { { stateIds::id, "gain" } } }));
}

TEST (ParameterSnapshot, EachWholeSetWriteIsOneUndoStep)
{
    auto product = std::make_unique<StateTestProduct>();
    const auto defaults = ParameterSnapshot::capture (product->apvts);
    product->setAllAwayFromDefaults();
    const auto changed = ParameterSnapshot::capture (product->apvts);
    // Clears the steps that setting up the two snapshots may have left, so the counts below start
    // from 0.
    product->undoManager.clearUndoHistory();

    ParameterSnapshot::apply (product->apvts, defaults);
    EXPECT_EQ (product->undoSteps(), 1);
    ParameterSnapshot::apply (product->apvts, changed);
    EXPECT_EQ (product->undoSteps(), 2);
    ParameterSnapshot::resetToDefaults (product->apvts);
    EXPECT_EQ (product->undoSteps(), 3);

    {
        // The step is closed when this object leaves the scope, which is why the count is checked
        // after the brace. The three writes inside would otherwise each open a step of their own.
        ParameterSnapshot::WholeSetWrite load { product->apvts, "Load preset" };
        ParameterSnapshot::resetToDefaults (product->apvts);
        ParameterSnapshot::apply (product->apvts, changed);
        ParameterSnapshot::setValue (product->param ("gain"), 12.0f);
    }
    EXPECT_EQ (product->undoSteps(), 4) << "nested writes join the outer one";
    EXPECT_EQ (product->undoManager.getUndoDescription(), "Load preset");

    // Runs the message loop long enough for the parameter tree's timer to copy the values into the
    // tree, a write that could otherwise add a step.
    test::pumpMessages (300);
    EXPECT_EQ (product->undoSteps(), 4) << "the tree's periodic update adds nothing";

    // Walks back through the history: undoing "Load preset" returns to the defaults set by the
    // third step, undoing that reset returns to the changed values, and redo applies the reset
    // again.
    ASSERT_TRUE (product->undoManager.undo());
    expectSameValues (ParameterSnapshot::capture (product->apvts), defaults);
    ASSERT_TRUE (product->undoManager.undo());
    expectSameValues (ParameterSnapshot::capture (product->apvts), changed);
    ASSERT_TRUE (product->undoManager.redo());
    expectSameValues (ParameterSnapshot::capture (product->apvts), defaults);
}

TEST (ParameterSnapshot, AnEmptyWholeSetWriteLeavesNoStep)
{
    auto product = std::make_unique<StateTestProduct>();
    // Writes the values the product already has, then resets a product still at its defaults.
    // Neither changes anything, so no step may remain that would make an undo do nothing visible.
    ParameterSnapshot::apply (product->apvts, ParameterSnapshot::capture (product->apvts));
    ParameterSnapshot::resetToDefaults (product->apvts);
    EXPECT_EQ (product->undoSteps(), 0);
    EXPECT_FALSE (product->undoManager.canUndo());
}

TEST (ParameterSnapshot, AutoReleaseRule)
{
    // With this flag the product has the release and autoRelease parameters that the rule works
    // on.
    auto product = std::make_unique<StateTestProduct> (true);
    auto& release = product->param ("release");

    // 5 is the minimum of release. Capture then writes autoRelease as 1 into the snapshot, and at
    // 200 it writes 0.
    ParameterSnapshot::setValue (release, 5.0f);
    auto snapshot = ParameterSnapshot::capture (product->apvts);
    EXPECT_EQ ((double)snapshot.getChildWithProperty (stateIds::id, "autoRelease")[stateIds::value], 1.0);
    EXPECT_FALSE (product->realValue ("autoRelease") >= 0.5f) << "capture leaves the live parameter alone";

    ParameterSnapshot::setValue (release, 200.0f);
    snapshot = ParameterSnapshot::capture (product->apvts);
    EXPECT_EQ ((double)snapshot.getChildWithProperty (stateIds::id, "autoRelease")[stateIds::value], 0.0);

    // Release comes after autoRelease in this snapshot, so a plain write in list order would end
    // at 300; the expected 5 shows that the rule overrides the listed value.
    ParameterSnapshot::apply (product->apvts,
                              snapshotOf ({ paramChild ("autoRelease", 1), paramChild ("release", 300) }));
    EXPECT_FLOAT_EQ (product->realValue ("release"), 5.0f) << "auto release on moves release to its minimum";

    ParameterSnapshot::apply (product->apvts,
                              snapshotOf ({ paramChild ("autoRelease", 0), paramChild ("release", 300) }));
    EXPECT_NEAR (product->realValue ("release"), 300.0f, 1.0e-3f);

    // Here the rule rewrites the stored tree itself: release goes from 250 to 5 because the tree's
    // autoRelease is on.
    auto stored = snapshotOf ({ paramChild ("release", 250.0), paramChild ("autoRelease", 1.0) });
    ParameterSnapshot::applyAutoReleaseToTree (product->apvts, stored);
    EXPECT_EQ ((double)stored.getChildWithProperty (stateIds::id, "release")[stateIds::value], 5.0);
}

TEST (ParameterSnapshot, AutoReleaseRuleNeedsBothParameters)
{
    auto product = std::make_unique<StateTestProduct>();
    auto stored = snapshotOf ({ paramChild ("release", 250.0), paramChild ("autoRelease", 1.0) });
    // The stored tree names both entries, yet stays at 250: the parameters of the product decide
    // whether the rule applies, not the entries in the tree.
    ParameterSnapshot::applyAutoReleaseToTree (product->apvts, stored);
    EXPECT_EQ ((double)stored.getChildWithProperty (stateIds::id, "release")[stateIds::value], 250.0);
}

} // namespace
} // namespace tovan
