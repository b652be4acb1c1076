/*
 * Drives the parameters of a whole test product and checks how its A/B memory stores and brings
 * back two parameter sets. Tests drag parameters, switch slots, and then compare live values, slot
 * trees and the undo history. A slot is filled when it is left, so both start out invalid and the
 * first switch has nothing to load. Change messages are pending until takeChanges dispatches them,
 * so a test that counts them has to collect or discard earlier ones first.
 */
#include "plugin/ParameterSnapshot.h"
#include "plugin/StateIds.h"
#include "support/StateTestProduct.h"

#include <gtest/gtest.h>

#include <memory>

namespace tovan
{
namespace
{
using test::StateTestProduct;

/** A product with a listener that counts the memory's change messages. */
struct Fixture : juce::ChangeListener
{
    Fixture() { product->abCompare.addChangeListener (this); }
    // Runs before the members are destroyed, so the product still exists when the listener is
    // taken off it.
    ~Fixture() override { product->abCompare.removeChangeListener (this); }

    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++changes; }

    int takeChanges()
    {
        // Change messages are asynchronous; this delivers a pending one now, without a running
        // message loop. Several changes made before it would arrive as a single callback.
        product->abCompare.dispatchPendingMessages();
        // Returns the count and resets it, so each call reports what happened since the last one.
        return std::exchange (changes, 0);
    }

    std::unique_ptr<StateTestProduct> product = std::make_unique<StateTestProduct>();
    // Bound to a member of the product, so it must be declared after it.
    ABCompare& ab = product->abCompare;
    int changes = 0;
};

TEST (ABCompare, SelectingTheActiveSlotDoesNothing)
{
    Fixture f;
    f.ab.select (0);
    // An index below the range counts as slot 0, which is already active.
    f.ab.select (-3);
    EXPECT_EQ (f.takeChanges(), 0);
    EXPECT_EQ (f.ab.activeSlot.load(), 0);
    EXPECT_FALSE (f.ab.getSlot (0).isValid());
    EXPECT_FALSE (f.ab.getSlot (1).isValid());
}

TEST (ABCompare, FirstSwitchChangesNothingThenEachSwitchBringsItsSetBack)
{
    Fixture f;
    f.product->drag ("gain", { 5.0f });
    // Drops the step of the gain drag, so the zero steps expected below speak for the switch
    // alone.
    f.product->undoManager.clearUndoHistory();
    const auto before = ParameterSnapshot::capture (f.product->apvts);

    f.ab.select (1);
    EXPECT_EQ (f.ab.activeSlot.load(), 1);
    EXPECT_EQ (f.takeChanges(), 1);
    EXPECT_TRUE (ParameterSnapshot::capture (f.product->apvts).isEquivalentTo (before));
    EXPECT_EQ (f.product->undoSteps(), 0) << "nothing audible changed";
    EXPECT_TRUE (f.ab.getSlot (0).isEquivalentTo (before));

    f.product->drag ("gain", { -8.0f });
    f.product->drag ("shape", { 3.0f });
    f.ab.select (0);
    EXPECT_FLOAT_EQ (f.product->realValue ("gain"), 5.0f);
    EXPECT_FLOAT_EQ (f.product->realValue ("shape"), 1.0f);
    EXPECT_EQ (f.takeChanges(), 1);

    // An index above the range counts as slot 1.
    f.ab.select (7);
    EXPECT_FLOAT_EQ (f.product->realValue ("gain"), -8.0f);
    EXPECT_FLOAT_EQ (f.product->realValue ("shape"), 3.0f);
    EXPECT_EQ (f.takeChanges(), 1);
    // The steps are the gain drag to -8, the shape drag to 3, and the switches to slot 0 and back
    // to slot 1.
    EXPECT_EQ (f.product->undoSteps(), 4) << "two drags and one step per switch";
    EXPECT_EQ (f.product->undoManager.getUndoDescription(), "A/B switch");

    // Takes back the last switch as one step: both parameters return to slot 0's values together.
    f.product->undoManager.undo();
    EXPECT_FLOAT_EQ (f.product->realValue ("gain"), 5.0f);
    EXPECT_FLOAT_EQ (f.product->realValue ("shape"), 1.0f);
}

TEST (ABCompare, SwitchingNeverTouchesBypass)
{
    Fixture f;
    f.ab.select (1);
    f.product->drag ("bypass", { 1.0f });
    f.ab.select (0);
    EXPECT_TRUE (f.product->bypassParameter->get());
    // Slot 1 was stored while bypass was on, yet holds no entry for it, so recalling it can't
    // change bypass either.
    EXPECT_FALSE (f.ab.getSlot (1).getChildWithProperty (stateIds::id, "bypass").isValid());
}

TEST (ABCompare, CopyToOtherThenSwitchChangesNoParameter)
{
    Fixture f;
    f.product->drag ("voices", { 6.0f });
    f.ab.select (1);
    f.product->drag ("voices", { 3.0f });
    // Discards the message of the switch, so the next count covers the copy alone.
    f.takeChanges();

    // Overwrites slot 0's stored 6 with the live 3, so the switch below brings 3.
    f.ab.copyActiveToOther();
    EXPECT_EQ (f.takeChanges(), 1);
    EXPECT_EQ (f.ab.activeSlot.load(), 1);
    f.ab.select (0);
    EXPECT_FLOAT_EQ (f.product->realValue ("voices"), 3.0f);
}

TEST (ABCompare, StateHoldsTheActiveLetterAndTheInactiveSlot)
{
    Fixture f;
    auto state = f.ab.toState();
    EXPECT_EQ (state.getType(), ABCompare::stateType);
    EXPECT_EQ ((int)state[stateIds::active], 0);
    EXPECT_EQ (state.getNumChildren(), 0);

    f.product->drag ("gain", { 3.0f });
    f.ab.select (1);
    f.product->drag ("gain", { 9.0f });
    state = f.ab.toState();
    EXPECT_EQ ((int)state[stateIds::active], 1);
    ASSERT_EQ (state.getNumChildren(), 1);
    // The live gain of 9 belongs to the active set and is not in this tree; the one child is slot
    // 0, left at 3.
    EXPECT_EQ ((double)state.getChild (0).getChildWithProperty (stateIds::id, "gain")[stateIds::value], 3.0);

    // A juce::ValueTree is a handle to shared data, so without a deep copy this edit would reach
    // the slot.
    state.getChild (0).getChild (0).setProperty (stateIds::value, 99.0, nullptr);
    EXPECT_NE ((double)f.ab.getSlot (0).getChild (0)[stateIds::value], 99.0) << "the state is a deep copy";
}

TEST (ABCompare, FromStateRestoresOrEmpties)
{
    Fixture f;
    juce::ValueTree slotTree { stateIds::snapshot };
    // The value is text, as it is after reading XML, and must still load as the number -4.
    slotTree.appendChild ({ stateIds::param, { { stateIds::id, "gain" }, { stateIds::value, "-4" } } }, nullptr);

    // With slot 1 active, the single child is taken as the other one, slot 0.
    juce::ValueTree stored { ABCompare::stateType, { { stateIds::active, 1 } } };
    stored.appendChild (slotTree, nullptr);
    f.ab.fromState (stored);
    EXPECT_EQ (f.takeChanges(), 1);
    EXPECT_EQ (f.ab.activeSlot.load(), 1);
    EXPECT_TRUE (f.ab.getSlot (0).isEquivalentTo (slotTree));
    EXPECT_FALSE (f.ab.getSlot (1).isValid());

    f.ab.select (0);
    EXPECT_FLOAT_EQ (f.product->realValue ("gain"), -4.0f);

    // An invalid tree and one of a foreign type both reset the memory. The second pass starts from
    // an already empty memory and still expects one message.
    for (const auto& other : { juce::ValueTree(), juce::ValueTree { "SOMETHING" } })
    {
        f.ab.fromState (other);
        EXPECT_EQ (f.takeChanges(), 1);
        EXPECT_EQ (f.ab.activeSlot.load(), 0);
        EXPECT_FALSE (f.ab.getSlot (0).isValid());
        EXPECT_FALSE (f.ab.getSlot (1).isValid());
    }
}

} // namespace
} // namespace tovan
