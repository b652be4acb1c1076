/*
 * Switches the plug-in between two stored parameter sets and carries them through saved state. A
 * switch captures the live parameters into the slot being left, applies the other slot's tree,
 * then publishes the new index. Slots are touched under the lock, while applying and notifying
 * happen outside it.
 */
#include "plugin/ABCompare.h"

#include "plugin/ParameterSnapshot.h"
#include "plugin/StateIds.h"

namespace tovan
{

const juce::Identifier ABCompare::stateType { "AB_COMPARE" };

ABCompare::ABCompare (juce::AudioProcessorValueTreeState& state)
    : apvts (state)
{
}

ABCompare::~ABCompare() = default;

void ABCompare::select (int slot)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto target = slot > 0 ? 1 : 0;
    if (target == activeSlot.load())
        return;

    juce::ValueTree targetTree;
    {
        const juce::ScopedLock scope (lock);
        auto& active = slots[activeSlot.load()];
        active = ParameterSnapshot::capture (apvts);
        // A copy, because ValueTree is a shared handle: plain assignment would leave both slots on
        // one tree.
        if (!slots[target].isValid())
            slots[target] = active.createCopy();
        // This handle keeps the tree alive after the lock is released, even if fromState empties
        // the slots meanwhile.
        targetTree = slots[target];
    }

    {
        const ParameterSnapshot::WholeSetWrite write { apvts, "A/B switch" };
        ParameterSnapshot::apply (apvts, targetTree);
    }

    {
        const juce::ScopedLock scope (lock);
        activeSlot = target;
    }
    sendChangeMessage();
}

void ABCompare::copyActiveToOther()
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto live = ParameterSnapshot::capture (apvts);
    {
        const juce::ScopedLock scope (lock);
        slots[1 - activeSlot.load()] = std::move (live);
    }
    sendChangeMessage();
}

juce::ValueTree ABCompare::toState() const
{
    const juce::ScopedLock scope (lock);
    const auto active = activeSlot.load();
    juce::ValueTree state { stateType, { { stateIds::active, active } } };
    if (const auto& inactive = slots[1 - active]; inactive.isValid())
        state.appendChild (inactive.createCopy(), nullptr);
    return state;
}

void ABCompare::fromState (const juce::ValueTree& state)
{
    {
        const juce::ScopedLock scope (lock);
        slots[0] = slots[1] = juce::ValueTree();
        activeSlot = 0;

        if (state.hasType (stateType))
        {
            // Forces any stored number to a valid index: 5 becomes 1, while -3 or a missing
            // property becomes 0.
            const auto active = (int)state.getProperty (stateIds::active, 0) > 0 ? 1 : 0;
            activeSlot = active;
            if (state.getNumChildren() > 0)
                slots[1 - active] = state.getChild (0).createCopy();
        }
    }
    sendChangeMessage();
}

juce::ValueTree ABCompare::getSlot (int slot) const
{
    const juce::ScopedLock scope (lock);
    return slots[slot > 0 ? 1 : 0].createCopy();
}

} // namespace tovan
