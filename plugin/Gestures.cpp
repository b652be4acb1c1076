#include "plugin/ParameterSnapshot.h"
#include "plugin/StateIds.h"
#include "plugin/TovanProcessor.h"

namespace tovan
{
namespace
{
bool onMessageThread() { return juce::MessageManager::existsAndIsCurrentThread(); }
} // namespace

// One user gesture is one undo step: a gesture that begins while no other is open starts a
// transaction, and gestures that overlap it join it. While a whole-set write runs (snapshot, A/B,
// preset) its own transaction stays current, so the whole write is one step.
void TovanProcessor::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int parameterIndex)
{
    if (!onMessageThread())
        return;

    const auto startsNewStep = openGestures.empty() || openGestures.count (parameterIndex) > 0;
    if (startsNewStep)
    {
        openGestures.clear();
        if (!ParameterSnapshot::WholeSetWrite::isOpenFor (apvts))
            undoManager.beginNewTransaction();
    }
    openGestures.insert (parameterIndex);
}

void TovanProcessor::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int parameterIndex)
{
    if (onMessageThread())
        openGestures.erase (parameterIndex);
}

void TovanProcessor::audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float)
{
    if (!onMessageThread())
        return;

    reportImpliedLatency();
    endBypassCompareOnUndo (parameterIndex);

    if (openGestures.count (parameterIndex) > 0)
        recordUndoableValue (parameterIndex);
}

// The comparison switched bypass through a gesture, so undo and redo can switch it back. Ending the
// comparison there too keeps the forced loudness match from outliving it: the effect would
// otherwise play with a gain change the user never asked for.
void TovanProcessor::endBypassCompareOnUndo (int parameterIndex)
{
    if (!bypassCompareActive || !undoManager.isPerformingUndoRedo() || bypassParameter == nullptr ||
        parameterIndex != bypassParameter->getParameterIndex())
        return;

    levelMatchEnabled.exchange (savedLevelMatch);
    bypassCompareActive = false;
}

void TovanProcessor::reportImpliedLatency()
{
    if (!prepared.load() || preparing.load())
        return;

    const auto implied = latencyForCurrentParameters();
    if (implied >= 0 && implied != getLatencySamples())
        publishLatency (implied);
}

// The value is the parameter tree's own real value for the parameter (snapped for choices and
// integers), so writing it never moves the parameter again; the listener's normalised argument is
// the unsnapped value the writer asked for.
void TovanProcessor::recordUndoableValue (int parameterIndex)
{
    auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (getParameters()[parameterIndex]);
    if (parameter == nullptr)
        return;

    auto child = apvts.state.getChildWithProperty (stateIds::id, parameter->paramID);
    if (!child.isValid())
        return;

    const auto* raw = apvts.getRawParameterValue (parameter->paramID);
    const auto value = raw != nullptr ? raw->load() : parameter->convertFrom0to1 (parameter->getValue());
    child.setProperty (stateIds::value, value, &undoManager);
}

bool TovanProcessor::toggleBypassCompare()
{
    jassert (onMessageThread());

    const auto entering = !bypassCompareActive;
    if (entering)
    {
        savedLevelMatch = levelMatchEnabled.load();
        levelMatchEnabled.exchange (true);
    }
    else
    {
        levelMatchEnabled.exchange (savedLevelMatch);
    }

    bypassParameter->beginChangeGesture();
    bypassParameter->setValueNotifyingHost (entering ? 1.0f : 0.0f);
    bypassParameter->endChangeGesture();

    bypassCompareActive = entering;
    return bypassCompareActive;
}

} // namespace tovan
