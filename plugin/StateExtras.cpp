#include "plugin/StateExtras.h"

#include "plugin/StateIds.h"

namespace tovan
{
namespace
{
std::set<juce::String> idsOfRangedParameters (juce::AudioProcessor& processor)
{
    std::set<juce::String> ids;
    for (auto* p : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            ids.insert (ranged->paramID);
    return ids;
}
} // namespace

StateExtras::StateExtras (juce::AudioProcessorValueTreeState& state)
    : apvts (state)
    , parameterIds (idsOfRangedParameters (state.processor))
{
    copyAll();
    apvts.state.addListener (this);
}

StateExtras::~StateExtras() { apvts.state.removeListener (this); }

juce::ValueTree StateExtras::copy() const
{
    const juce::ScopedLock scope (lock);
    return extras.createCopy();
}

juce::var StateExtras::getProperty (const juce::Identifier& name, const juce::var& fallback) const
{
    const juce::ScopedLock scope (lock);
    return extras.getProperty (name, fallback);
}

void StateExtras::take (const juce::ValueTree& incoming)
{
    auto fresh = extrasOf (incoming);
    const juce::ScopedLock scope (lock);
    std::swap (extras, fresh);
}

bool StateExtras::isParameterEntry (const juce::ValueTree& child) const
{
    return child.hasType (stateIds::param) && parameterIds.count (child[stateIds::id].toString()) > 0;
}

juce::ValueTree StateExtras::extrasOf (const juce::ValueTree& tree) const
{
    juce::ValueTree result { tree.getType() };
    result.copyPropertiesFrom (tree, nullptr);
    for (const auto& child : tree)
        if (!isParameterEntry (child))
            result.appendChild (child.createCopy(), nullptr);
    return result;
}

void StateExtras::installInto (juce::ValueTree& live)
{
    const auto incoming = copy();
    const juce::ScopedValueSetter<bool> quiet (installing, true);
    live.copyPropertiesFrom (incoming, nullptr);
    for (auto i = live.getNumChildren(); --i >= 0;)
        if (!isParameterEntry (live.getChild (i)))
            live.removeChild (i, nullptr);
    for (const auto& child : incoming)
        live.appendChild (child.createCopy(), nullptr);
}

// The copy is built outside the lock, so that a reader waits only for the swap.
void StateExtras::copyAll()
{
    auto fresh = extrasOf (apvts.state);
    const juce::ScopedLock scope (lock);
    std::swap (extras, fresh);
}

// A root property alone is copied alone: a state restored on another thread may have put extras in
// the copy that the live tree does not hold yet, and a resize meanwhile must not take them back out.
void StateExtras::copyRootProperty (const juce::Identifier& property)
{
    const auto* value = apvts.state.getPropertyPointer (property);
    const juce::var copied = value != nullptr ? *value : juce::var();
    const juce::ScopedLock scope (lock);
    if (value != nullptr)
        extras.setProperty (property, copied, nullptr);
    else
        extras.removeProperty (property, nullptr);
}

// The parameters' entries change many times a second while a control moves; they are never copied.
void StateExtras::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (installing)
        return;
    if (tree == apvts.state)
        copyRootProperty (property);
    else if (!(tree.getParent() == apvts.state && isParameterEntry (tree)))
        copyAll();
}

void StateExtras::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree& child)
{
    if (installing)
        return;
    if (!(child.getParent() == apvts.state && isParameterEntry (child)))
        copyAll();
}

void StateExtras::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int)
{
    if (installing)
        return;
    if (!(parent == apvts.state && isParameterEntry (child)))
        copyAll();
}

void StateExtras::valueTreeChildOrderChanged (juce::ValueTree&, int, int)
{
    if (!installing)
        copyAll();
}

void StateExtras::valueTreeRedirected (juce::ValueTree&) { copyAll(); }

} // namespace tovan
