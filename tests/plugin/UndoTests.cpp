/*
 * Drives parameter edits on a StateTestProduct and checks which undo steps they leave. Edits go
 * through drag, or through separate begin, set and end calls where the order of gestures matters,
 * and the tests then compare the step count, the value stored in the tree and the parameter's own
 * value. Latency reporting and the bypass comparison are checked here as well, since they too are
 * set off by parameter changes or write them.
 */
#include "plugin/StateIds.h"
#include "support/StateTestProduct.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace tovan
{
namespace
{
using test::StateTestProduct;

// Looks up the tree child whose id property matches and returns its value in real units, not
// normalised. An unknown id gives 0, because a missing child yields a void var, so an expectation
// of 0 would not prove that the record exists.
double storedValue (StateTestProduct& product, const juce::String& id)
{
    return (double)product.apvts.state.getChildWithProperty (stateIds::id, id)[stateIds::value];
}

TEST (Undo, OneDragIsOneStep)
{
    auto product = std::make_unique<StateTestProduct>();
    product->drag ("gain", { 2.0f });
    // Gain stays at 2 but the way there is forgotten, so the undo below must land on 2 and find
    // nothing further to undo.
    product->undoManager.clearUndoHistory();

    product->drag ("gain", { 4.0f, 9.0f, 15.0f, 18.0f });
    EXPECT_EQ (product->undoSteps(), 1);
    EXPECT_EQ (storedValue (*product, "gain"), 18.0);

    // The parameter tree copies values from a timer, which needs the message loop to run before
    // its effect can be seen.
    test::pumpMessages (250);
    EXPECT_EQ (product->undoSteps(), 1) << "the tree's periodic update adds no step of its own";

    ASSERT_TRUE (product->undoManager.undo());
    EXPECT_FLOAT_EQ (product->realValue ("gain"), 2.0f);
    EXPECT_FALSE (product->undoManager.canUndo());
    ASSERT_TRUE (product->undoManager.redo());
    EXPECT_FLOAT_EQ (product->realValue ("gain"), 18.0f);
}

TEST (Undo, OverlappingGesturesAreOneStepAndSeparateOnesTwo)
{
    auto product = std::make_unique<StateTestProduct>();
    auto& gain = product->param ("gain");
    auto& voices = product->param ("voices");

    // Voices begins before gain ends, so a gesture is open from the first call to the last. The
    // single step covers gain 0 -> 6 and voices 2 -> 6.
    gain.beginChangeGesture();
    gain.setValueNotifyingHost (gain.convertTo0to1 (6.0f));
    voices.beginChangeGesture();
    voices.setValueNotifyingHost (voices.convertTo0to1 (5.0f));
    gain.endChangeGesture();
    voices.setValueNotifyingHost (voices.convertTo0to1 (6.0f));
    voices.endChangeGesture();
    EXPECT_EQ (product->undoSteps(), 1);

    product->drag ("gain", { -3.0f });
    product->drag ("voices", { 1.0f });
    EXPECT_EQ (product->undoSteps(), 3);

    // The first two undos take back voices 1 and gain -3; the third takes back the overlapping
    // pair together.
    product->undoManager.undo();
    product->undoManager.undo();
    EXPECT_FLOAT_EQ (product->realValue ("gain"), 6.0f);
    EXPECT_FLOAT_EQ (product->realValue ("voices"), 6.0f);
    product->undoManager.undo();
    EXPECT_FLOAT_EQ (product->realValue ("gain"), 0.0f);
    EXPECT_FLOAT_EQ (product->realValue ("voices"), 2.0f);
}

TEST (Undo, LostGestureEndStartsANewStepAndStrayEndIsIgnored)
{
    auto product = std::make_unique<StateTestProduct>();
    auto& gain = product->param ("gain");
    const auto gainIndex = gain.getParameterIndex();
    const auto shapeIndex = product->param ("shape").getParameterIndex();

    // Marks both gestures as open without a begin, as if their ends had been lost. Beginning gain
    // again while it is in the set must drop shape too, or the set would never empty and the step
    // would never close.
    product->openGestures = { shapeIndex, gainIndex };
    gain.beginChangeGesture();
    EXPECT_EQ (product->openGestures, std::set<int> { gainIndex });
    gain.setValueNotifyingHost (gain.convertTo0to1 (3.0f));

    gain.endChangeGesture();
    // This second end has no open gesture to close, so the count must stay at one step.
    gain.endChangeGesture();
    EXPECT_TRUE (product->openGestures.empty());
    EXPECT_EQ (product->undoSteps(), 1);
}

TEST (Undo, ChoiceAndIntegerRecordsHoldTheSnappedValue)
{
    auto product = std::make_unique<StateTestProduct>();
    struct Case
    {
        const char* id;
        float normalised;
        double expected;
    };
    // Shape shows the rounding: on a scale of 0 to 3, 0.9 lies at 2.7 and snaps to 3, while 0.37
    // lies at 1.11 and snaps to 1.
    const Case cases[] = { { "shape", 0.9f, 3.0 },
                           { "shape", 0.37f, 1.0 },
                           { "voices", 0.55f, 5.0 },
                           { "step", 0.61f, 2.0 },
                           { "sync", 0.7f, 1.0 } };

    for (const auto& c : cases)
    {
        auto& parameter = product->param (c.id);
        parameter.beginChangeGesture();
        parameter.setValueNotifyingHost (c.normalised);
        parameter.endChangeGesture();
        EXPECT_EQ (storedValue (*product, c.id), c.expected) << c.id;
        EXPECT_FLOAT_EQ (product->realValue (c.id), (float)c.expected) << c.id;
    }
    EXPECT_EQ (product->undoSteps(), (int)std::size (cases));

    // Sync was the last case, so one undo reaches it and nothing before it.
    product->undoManager.undo();
    EXPECT_FLOAT_EQ (product->realValue ("step"), 2.0f) << "undo of sync leaves step alone";
    EXPECT_FLOAT_EQ (product->realValue ("sync"), 0.0f);
}

TEST (Undo, ChangesOutsideTheMessageThreadMakeNoRecord)
{
    auto product = std::make_unique<StateTestProduct>();
    auto& gain = product->param ("gain");

    std::thread automation { [&gain]
                             {
                                 gain.beginChangeGesture();
                                 gain.setValueNotifyingHost (gain.convertTo0to1 (12.0f));
                                 gain.endChangeGesture();
                             } };
    // The join comes before the checks so that they read the product after the other thread's last
    // write. The value must arrive even though no step is made.
    automation.join();

    EXPECT_FALSE (product->undoManager.canUndo());
    EXPECT_TRUE (product->openGestures.empty());
    EXPECT_FLOAT_EQ (product->realValue ("gain"), 12.0f);
}

TEST (Undo, ImpliedLatencyIsReportedOnlyWhilePrepared)
{
    auto product = std::make_unique<StateTestProduct>();
    // 10 differs from every implied latency used below, so an unwanted report would show.
    product->setLatencySamples (10);

    product->impliedLatency = 64;
    product->drag ("gain", { 1.0f });
    EXPECT_EQ (product->getLatencySamples(), 10) << "not before the first prepare";

    // Changes a parameter from inside prepareToPlay, while 64 is already implied, to show that a
    // change at that moment reports nothing.
    product->duringPrepare = [&product] { product->drag ("gain", { 2.0f }); };
    product->prepareToPlay (48000.0, 256);
    EXPECT_EQ (product->getLatencySamples(), 10) << "not while prepare runs";

    product->impliedLatency = -1;
    product->drag ("gain", { 3.0f });
    EXPECT_EQ (product->getLatencySamples(), 10) << "-1 implies nothing";

    product->impliedLatency = 64;
    product->drag ("gain", { 4.0f });
    EXPECT_EQ (product->getLatencySamples(), 64);

    product->releaseResources();
    product->impliedLatency = 32;
    product->drag ("gain", { 5.0f });
    EXPECT_EQ (product->getLatencySamples(), 64) << "not after release";
}

TEST (Undo, BypassCompareTogglesAndRestoresMatch)
{
    // Starting with match off shows that it is switched back off afterwards; starting with it on
    // shows that the earlier value is remembered, not just cleared.
    for (const auto matchBefore : { false, true })
    {
        auto product = std::make_unique<StateTestProduct>();
        product->levelMatchEnabled = matchBefore;

        EXPECT_TRUE (product->toggleBypassCompare());
        EXPECT_TRUE (product->bypassParameter->get());
        EXPECT_TRUE (product->levelMatchEnabled.load());
        EXPECT_TRUE (product->bypassCompareActive);

        EXPECT_FALSE (product->toggleBypassCompare());
        EXPECT_FALSE (product->bypassParameter->get());
        EXPECT_EQ (product->levelMatchEnabled.load(), matchBefore);
        EXPECT_FALSE (product->bypassCompareActive);
        EXPECT_EQ (product->undoSteps(), 2) << "each bypass write is a gesture of its own";
    }
}

} // namespace
} // namespace tovan
