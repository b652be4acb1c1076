#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <set>

namespace tovan
{

/** The parts of the parameter tree's state that are not live parameters, copied where a thread other
    than the message thread can read them: the root's type and properties (the preset's name, the
    interface scale, the finish) and every child that is not the entry of a live parameter (entries
    of parameters that no longer exist, anything else a product keeps there).

    The tree itself belongs to the message thread: the editor, the preset model, undo and JUCE's own
    timer write it there without any lock. A host may save or restore the plug-in's state on any
    thread at the same moment; the state it saves is this copy plus the parameters' own values, which
    are atomics.

    Threads: the copy follows every change of the tree as a listener on the thread that makes the
    change (the message thread); `copy`, `getProperty` and `take` may be called on any thread but the
    audio thread, which never needs them. `lock` guards the copy alone and is held only while it is
    read or replaced. */
class StateExtras : private juce::ValueTree::Listener
{
public:
    explicit StateExtras (juce::AudioProcessorValueTreeState& state);
    ~StateExtras() override;

    /** A tree of the root's type and properties holding a copy of every child that is not a live
        parameter's entry, in the tree's order. Any thread. */
    juce::ValueTree copy() const;

    /** A property of the root, or fallback when it has none. Any thread. */
    juce::var getProperty (const juce::Identifier& name, const juce::var& fallback) const;

    /** Takes its copy from a tree that is about to replace the live one, for a state restored on a
        thread that must not touch the live tree: until the message thread installs the tree, a
        state saved meanwhile carries the restored extras. Any thread. */
    void take (const juce::ValueTree& incoming);

    /** Gives the live tree the copy's root properties and other children, leaving the parameters'
        entries alone (the parameters already hold the restored values, or later ones), for a state
        restored on another thread. Message thread. The copy does not follow these changes back, so
        that a restore a host thread makes meanwhile keeps its extras. */
    void installInto (juce::ValueTree& live);

private:
    bool isParameterEntry (const juce::ValueTree& child) const;
    juce::ValueTree extrasOf (const juce::ValueTree& tree) const;
    void copyAll();
    void copyRootProperty (const juce::Identifier& property);

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int) override;
    void valueTreeChildOrderChanged (juce::ValueTree& parent, int, int) override;
    void valueTreeRedirected (juce::ValueTree&) override;

    juce::AudioProcessorValueTreeState& apvts;
    const std::set<juce::String> parameterIds;
    juce::CriticalSection lock;
    juce::ValueTree extras;
    bool installing = false; // message thread

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StateExtras)
};

} // namespace tovan
