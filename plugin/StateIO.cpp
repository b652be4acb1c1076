#include "plugin/ParameterSnapshot.h"
#include "plugin/StateIds.h"
#include "plugin/TovanProcessor.h"

#include <cmath>

namespace tovan
{
namespace
{
const juce::String savedByVersion { TOVAN_PLUGIN_VERSION };

std::vector<juce::RangedAudioParameter*> rangedParameters (juce::AudioProcessor& processor)
{
    std::vector<juce::RangedAudioParameter*> result;
    for (auto* p : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            result.push_back (ranged);
    return result;
}

/** Orders the PARAM children like the processor's parameter list; other children keep their
    order after them. The parameter tree itself keeps its children sorted by id. */
struct LayoutOrder
{
    explicit LayoutOrder (juce::AudioProcessor& processor)
    {
        for (auto* ranged : rangedParameters (processor))
            rank.set (ranged->paramID, (int)rank.size());
    }

    int rankOf (const juce::ValueTree& child) const
    {
        const auto id = child[stateIds::id].toString();
        return rank.contains (id) ? rank[id] : std::numeric_limits<int>::max();
    }

    int compareElements (const juce::ValueTree& a, const juce::ValueTree& b) const
    {
        const auto ra = rankOf (a), rb = rankOf (b);
        return ra < rb ? -1 : (ra > rb ? 1 : 0);
    }

    juce::HashMap<juce::String, int> rank;
};

/** Removes every direct child whose id is `id` except the first, which it returns (invalid when
    there is none). Two entries for one parameter would leave the tree and the parameter apart. */
juce::ValueTree keepFirstChildWithId (juce::ValueTree& state, const juce::String& id)
{
    auto first = state.getChildWithProperty (stateIds::id, id);
    for (auto i = state.getNumChildren(); --i > state.indexOf (first);)
        if (state.getChild (i)[stateIds::id].toString() == id)
            state.removeChild (i, nullptr);
    return first;
}

/** Gives every parameter exactly one entry with a finite, legal value: a missing entry is added
    at the default, an unreadable or non-finite value is replaced by the default, and a value out
    of range is brought into it. */
void giveEveryParameterALegalEntry (juce::AudioProcessor& processor, juce::ValueTree& state)
{
    for (auto* parameter : rangedParameters (processor))
    {
        const auto defaultValue = parameter->convertFrom0to1 (parameter->getDefaultValue());
        auto child = keepFirstChildWithId (state, parameter->paramID);
        if (!child.isValid())
        {
            state.appendChild ({ stateIds::param,
                                 { { stateIds::id, parameter->paramID }, { stateIds::value, (double)defaultValue } } },
                               nullptr);
            continue;
        }

        const auto stored = ParameterSnapshot::readValue (child);
        const auto legal = stored ? parameter->getNormalisableRange().snapToLegalValue (*stored) : defaultValue;
        if (!stored || legal != *stored)
            child.setProperty (stateIds::value, (double)legal, nullptr);
    }
}

/** Stores each parameter as its real value: a choice index, 1 or 0 for a switch. The parameter
    tree keeps the unsnapped value a host or control wrote (0.83 for a switch that is on). */
void storeRealValues (juce::AudioProcessor& processor, juce::ValueTree& state)
{
    for (auto* parameter : rangedParameters (processor))
        if (auto child = state.getChildWithProperty (stateIds::id, parameter->paramID); child.isValid())
            child.setProperty (stateIds::value, (double)parameter->convertFrom0to1 (parameter->getValue()), nullptr);
}

/** Takes every "AB_COMPARE" child out of the tree and returns the first. */
juce::ValueTree takeABCompare (juce::ValueTree& state)
{
    auto first = state.getChildWithName (ABCompare::stateType);
    for (auto child = first; child.isValid(); child = state.getChildWithName (ABCompare::stateType))
        state.removeChild (child, nullptr);
    return first;
}

/** The tree of a state: the extras as the message thread's tree holds them (or as a restore on
    another thread left them) and an entry of each parameter at its current value. */
juce::ValueTree currentStateTree (TovanProcessor& processor)
{
    auto state = processor.stateExtras.copy();
    for (auto* parameter : rangedParameters (processor))
        state.appendChild ({ stateIds::param, { { stateIds::id, parameter->paramID } } }, nullptr);
    storeRealValues (processor, state);
    return state;
}

/** The state of a blob read and repaired into a tree of its own, invalid when the blob is not one
    of ours. */
juce::ValueTree readState (TovanProcessor& processor, const void* data, int sizeInBytes)
{
    const auto xml = juce::AudioProcessor::getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr || !xml->hasTagName (stateIds::stateRoot.toString()))
        return {};

    auto state = juce::ValueTree::fromXml (*xml);
    if (!state.isValid())
        return {};

    // A version below 0 is damage, not history: it migrates like a versionless state.
    for (auto version = juce::jmax (0, TovanProcessor::getStateVersion (state));
         version < TovanProcessor::currentStateVersion; ++version)
        processor.migrateState (state, version);

    giveEveryParameterALegalEntry (processor, state);
    ParameterSnapshot::applyAutoReleaseToTree (processor.apvts, state);
    state.removeProperty (stateIds::stateVersion, nullptr);
    state.removeProperty (stateIds::savedBy, nullptr);
    return state;
}
} // namespace

// Any thread. The live tree is never read here: the message thread writes it without a lock.
void TovanProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto state = currentStateTree (*this);
    ParameterSnapshot::deriveAutoRelease (apvts, state);

    LayoutOrder order { *this };
    state.sort (order, nullptr, true);
    state.appendChild (abCompare.toState(), nullptr);

    state.removeProperty (stateIds::stateVersion, nullptr);
    state.removeProperty (stateIds::savedBy, nullptr);
    state.setProperty (stateIds::stateVersion, currentStateVersion, nullptr);
    state.setProperty (stateIds::savedBy, savedByVersion, nullptr);

    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

// Any thread. Nothing changes until the whole blob has been read and repaired into a separate tree,
// so a blob that fails to parse leaves the instance exactly as it was. Off the message thread the
// parameters take their values at once, as from a host's automation, and a state saved right after
// holds the restored one; the live tree follows on the message thread.
void TovanProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    auto state = readState (*this, data, sizeInBytes);
    if (!state.isValid())
        return;
    const auto abState = takeABCompare (state);

    if (ownsMessageThreadState())
    {
        // A restore from another thread still on its way to the tree is older than this one.
        restorePending.exchange (false);
        installLiveTree (state);
    }
    else
    {
        stateExtras.take (state);
        applyParameterValues (state);
        restorePending.exchange (true);
        triggerAsyncUpdate();
    }

    abCompare.fromState (abState);
}

bool TovanProcessor::ownsMessageThreadState()
{
    const auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    return messageManager == nullptr || messageManager->currentThreadHasLockedMessageManager();
}

void TovanProcessor::installLiveTree (const juce::ValueTree& state)
{
    apvts.replaceState (state);
    // The tree's periodic update would otherwise write values it brought into range after the
    // history was cleared, and Undo would be offered right after a project opens.
    apvts.copyState();
    undoManager.clearUndoHistory();
}

void TovanProcessor::applyParameterValues (const juce::ValueTree& state)
{
    for (auto* parameter : rangedParameters (*this))
        if (const auto value =
                ParameterSnapshot::readValue (state.getChildWithProperty (stateIds::id, parameter->paramID)))
            if (const auto normalised = parameter->convertTo0to1 (*value); normalised != parameter->getValue())
                parameter->setValueNotifyingHost (normalised);
}

// What a restore on another thread left for the message thread: the extras as they stand now (a
// resize since then is kept) go into the live tree in place. The tree is never replaced here: its
// replacement would push its parameter values back into the parameters, over a newer restore that a
// host thread made meanwhile; the parameters' entries follow the parameters by the tree's update.
void TovanProcessor::installPendingRestore()
{
    if (!restorePending.exchange (false))
        return;
    stateExtras.installInto (apvts.state);
    // Brings the parameters' entries in the tree up to their values at once: JUCE keeps the flush it
    // runs on its timer private, and copying the state is the public road to it.
    apvts.copyState();
    undoManager.clearUndoHistory();
}

int TovanProcessor::getStateVersion (const juce::ValueTree& state)
{
    return (int)state.getProperty (stateIds::stateVersion, 0);
}

float TovanProcessor::getUiScale() const
{
    const auto scale = (double)stateExtras.getProperty (stateIds::uiScale, 1.0);
    return std::isfinite (scale) && scale > 0.0 ? (float)scale : 1.0f;
}

void TovanProcessor::setUiScale (float scale)
{
    JUCE_ASSERT_MESSAGE_THREAD
    apvts.state.setProperty (stateIds::uiScale, (double)scale, nullptr);
}

} // namespace tovan
