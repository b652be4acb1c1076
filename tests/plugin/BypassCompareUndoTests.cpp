/*
 * Checks how undo and redo interact with the bypass comparison, which switches bypass on and
 * forces loudness match on while it runs. Each test starts the comparison with
 * toggleBypassCompare, which returns true when it starts one and false when it ends one, then
 * changes bypass by undo, by the host or by a second toggle. The outcome is read from three states
 * that must agree: the bypass parameter, the comparison flag and the match setting.
 */
#include "support/StateTestProduct.h"

#include <gtest/gtest.h>

#include <memory>

namespace tovan
{
namespace
{
using test::StateTestProduct;

// Undo and redo of the bypass the comparison switched end the comparison, so the forced loudness
// match never outlives it.
TEST (BypassCompareUndo, UndoEndsTheComparisonAndRestoresTheUsersMatch)
{
    // With false, the match forced on must go off again; with true, it must stay on, so a plain
    // reset to off would fail.
    for (const auto matchBefore : { false, true })
    {
        auto product = std::make_unique<StateTestProduct>();
        product->levelMatchEnabled = matchBefore;
        // Leaves the comparison's bypass change as the sole step to undo.
        product->undoManager.clearUndoHistory();

        ASSERT_TRUE (product->toggleBypassCompare());
        ASSERT_TRUE (product->undoManager.undo());
        EXPECT_FALSE (product->bypassParameter->get());
        EXPECT_FALSE (product->bypassCompareActive);
        EXPECT_EQ (product->levelMatchEnabled.load(), matchBefore) << matchBefore;

        ASSERT_TRUE (product->undoManager.redo());
        EXPECT_TRUE (product->bypassParameter->get()) << "redo brings back the bypass itself";
        EXPECT_FALSE (product->bypassCompareActive) << "but not the comparison";
        EXPECT_EQ (product->levelMatchEnabled.load(), matchBefore);

        EXPECT_TRUE (product->toggleBypassCompare()) << "the next Alt-click starts a new comparison";
        EXPECT_TRUE (product->levelMatchEnabled.load());
    }
}

TEST (BypassCompareUndo, UndoOfAnotherParameterLeavesTheComparisonRunning)
{
    auto product = std::make_unique<StateTestProduct>();
    product->drag ("gain", { 6.0f });
    ASSERT_TRUE (product->toggleBypassCompare());
    product->drag ("voices", { 4.0f });

    // Takes back the newest step, the voices drag from 2 to 4; the bypass step below it stays in
    // place.
    ASSERT_TRUE (product->undoManager.undo());
    EXPECT_FLOAT_EQ (product->realValue ("voices"), 2.0f);
    EXPECT_TRUE (product->bypassCompareActive);
    EXPECT_TRUE (product->levelMatchEnabled.load());
    EXPECT_TRUE (product->bypassParameter->get());
}

TEST (BypassCompareUndo, HostAutomationOfBypassIsNotAnUndo)
{
    auto product = std::make_unique<StateTestProduct>();
    ASSERT_TRUE (product->toggleBypassCompare());
    // Bypass goes off as in an undo, but through the parameter alone, and the comparison flag must
    // not follow.
    product->bypassParameter->setValueNotifyingHost (0.0f);
    EXPECT_TRUE (product->bypassCompareActive) << "only undo and redo end the comparison by themselves";
}

TEST (BypassCompareUndo, UndoAfterTheComparisonEndedChangesNoMatchSetting)
{
    auto product = std::make_unique<StateTestProduct>();
    ASSERT_TRUE (product->toggleBypassCompare());
    // Ending the comparison switches bypass off as an undoable step of its own.
    ASSERT_FALSE (product->toggleBypassCompare());
    product->levelMatchEnabled = true; // the user turns Match on afterwards

    // Undoes that ending, so bypass returns to on without the comparison restarting.
    ASSERT_TRUE (product->undoManager.undo());
    EXPECT_TRUE (product->bypassParameter->get()) << "the bypass of the comparison comes back";
    EXPECT_TRUE (product->levelMatchEnabled.load()) << "the user's Match is left alone";
    EXPECT_FALSE (product->bypassCompareActive);
}

} // namespace
} // namespace tovan
