/*
 * Saves a processor's parameters to a ValueTree and writes such a tree, or the defaults, back to
 * them. Values are stored in real units under the parameter's ID, and bypass is left out in both
 * directions. Writes go through `setValue` inside a `WholeSetWrite`, which makes the whole set one
 * undo transaction. Release and auto release are kept in agreement: `capture` derives auto release
 * from the release position, while `apply` and `applyAutoReleaseToTree` move release to its lowest
 * position when auto release is on.
 */
#include "plugin/ParameterSnapshot.h"

#include "plugin/Params.h"
#include "plugin/StateIds.h"

#include <cmath>

namespace tovan
{
namespace
{
const juce::String releaseId { "release" };
const juce::String autoReleaseId { "autoRelease" };

// Head of a per-thread chain of open writes, linked through `outer`; a write on another thread is
// not seen here.
thread_local ParameterSnapshot::WholeSetWrite* innermostWrite = nullptr;

juce::RangedAudioParameter* rangedParameter (juce::AudioProcessorValueTreeState& state, const juce::String& id)
{
    return state.getParameter (id);
}

bool isBypass (const juce::RangedAudioParameter& parameter) { return parameter.paramID == params::ids::bypass; }

template <typename Fn>
void forEachSnapshotParameter (juce::AudioProcessorValueTreeState& state, Fn&& fn)
{
    for (auto* p : state.processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p); ranged != nullptr && !isBypass (*ranged))
            fn (*ranged);
}

float currentRealValue (const juce::RangedAudioParameter& parameter)
{
    return parameter.convertFrom0to1 (parameter.getValue());
}

std::optional<double> parseNumber (const juce::String& text)
{
    auto start = text.getCharPointer();
    auto end = start;
    const auto number = juce::CharacterFunctions::readDoubleValue (end);
    // The whole text must be a number, with white space allowed around it: " 12.5 " is read, while
    // "", "abc" and "3 ms" are refused.
    if (end == start.findEndOfWhitespace() || !end.findEndOfWhitespace().isEmpty())
        return std::nullopt;
    return number;
}

/** Whether auto release is on for a parameter set that has both parameters, from live values. */
bool autoReleaseRuleApplies (juce::AudioProcessorValueTreeState& state)
{
    // Tests only that both parameters exist, not their values; callers rely on this before they
    // dereference either one.
    return rangedParameter (state, releaseId) != nullptr && rangedParameter (state, autoReleaseId) != nullptr;
}
} // namespace

//==================================================================================================
ParameterSnapshot::WholeSetWrite::WholeSetWrite (juce::AudioProcessorValueTreeState& state,
                                                 const juce::String& transactionName)
    : apvts (state)
    , outer (innermostWrite)
{
    // This must be asked before the object joins the chain, or it would find itself and never
    // begin a transaction. A nested write for the same state joins the outer one's undo step.
    const auto nested = isOpenFor (state);
    innermostWrite = this;

    if (!nested && state.undoManager != nullptr)
        state.undoManager->beginNewTransaction (transactionName);
}

ParameterSnapshot::WholeSetWrite::~WholeSetWrite()
{
    // Writes must close in the reverse order of opening, on the thread that opened them, so keep
    // them as scoped locals.
    jassert (innermostWrite == this);
    innermostWrite = outer;
}

bool ParameterSnapshot::WholeSetWrite::isOpenFor (const juce::AudioProcessorValueTreeState& state) noexcept
{
    for (auto* write = innermostWrite; write != nullptr; write = write->outer)
        if (&write->apvts == &state)
            return true;
    return false;
}

//==================================================================================================
juce::ValueTree ParameterSnapshot::capture (juce::AudioProcessorValueTreeState& state)
{
    juce::ValueTree snapshot { stateIds::snapshot };
    forEachSnapshotParameter (
        state,
        [&snapshot] (juce::RangedAudioParameter& parameter)
        {
            snapshot.appendChild (
                { stateIds::param,
                  { { stateIds::id, parameter.paramID }, { stateIds::value, (double)currentRealValue (parameter) } } },
                nullptr);
        });
    // Runs once the children exist, since it overwrites the captured auto release value and adds
    // no child of its own.
    deriveAutoRelease (state, snapshot);
    return snapshot;
}

void ParameterSnapshot::apply (juce::AudioProcessorValueTreeState& state, const juce::ValueTree& snapshot)
{
    const WholeSetWrite write { state, "Apply snapshot" };

    // Parameters the snapshot does not name keep their current values; unknown IDs and unreadable
    // values are skipped.
    for (const auto& child : snapshot)
    {
        auto* parameter = rangedParameter (state, child[stateIds::id].toString());
        if (parameter == nullptr || isBypass (*parameter))
            continue;
        if (const auto value = readValue (child))
            setValue (*parameter, *value);
    }

    if (!autoReleaseRuleApplies (state))
        return;

    // Done after the loop so that the result does not depend on the order of the children: with
    // auto release on, a stored release time gives way to the lowest position.
    auto& release = *rangedParameter (state, releaseId);
    if (rangedParameter (state, autoReleaseId)->getValue() >= 0.5f && release.getValue() > autoReleaseThreshold)
        setValue (release, release.convertFrom0to1 (0.0f));
}

void ParameterSnapshot::resetToDefaults (juce::AudioProcessorValueTreeState& state)
{
    const WholeSetWrite write { state, "Reset to defaults" };
    forEachSnapshotParameter (state, [] (juce::RangedAudioParameter& parameter)
                              { setValue (parameter, parameter.convertFrom0to1 (parameter.getDefaultValue())); });
}

void ParameterSnapshot::setValue (juce::RangedAudioParameter& parameter, float realValue)
{
    if (!std::isfinite (realValue))
        return;

    const auto normalised = parameter.convertTo0to1 (realValue);
    // Comparing normalised values gives one tolerance for all ranges, and an unchanged parameter
    // sends the host no gesture.
    if (std::abs (normalised - parameter.getValue()) < skipTolerance)
        return;

    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (normalised);
    parameter.endChangeGesture();
}

std::optional<float> ParameterSnapshot::readValue (const juce::ValueTree& paramChild)
{
    const auto& stored = paramChild[stateIds::value];

    std::optional<double> number;
    // A tree restored from XML holds its properties as strings, so numbers arrive in either form.
    // A missing value matches neither branch and yields nullopt.
    if (stored.isString())
        number = parseNumber (stored.toString());
    else if (stored.isInt() || stored.isInt64() || stored.isDouble() || stored.isBool())
        number = (double)stored;

    // The check is made after narrowing to float, so a double such as 1e39, too large for a float,
    // is refused as well.
    if (!number || !std::isfinite ((float)*number))
        return std::nullopt;
    return (float)*number;
}

void ParameterSnapshot::deriveAutoRelease (juce::AudioProcessorValueTreeState& state, juce::ValueTree& tree)
{
    if (!autoReleaseRuleApplies (state))
        return;

    // Reads the live release parameter, not the release value in the tree.
    const auto autoOn = rangedParameter (state, releaseId)->getValue() <= autoReleaseThreshold;
    // A ValueTree is a handle to shared data, so setting a property on the copy changes the tree
    // itself.
    for (auto child : tree)
        if (child[stateIds::id].toString() == autoReleaseId)
            child.setProperty (stateIds::value, autoOn ? 1.0 : 0.0, nullptr);
}

void ParameterSnapshot::applyAutoReleaseToTree (juce::AudioProcessorValueTreeState& state, juce::ValueTree& tree)
{
    if (!autoReleaseRuleApplies (state))
        return;

    auto autoRelease = tree.getChildWithProperty (stateIds::id, autoReleaseId);
    auto release = tree.getChildWithProperty (stateIds::id, releaseId);
    if (!autoRelease.isValid() || !release.isValid())
        return;

    const auto autoValue = readValue (autoRelease);
    const auto releaseValue = readValue (release);
    // The parameter serves only to convert between real and normalised values; its own value is
    // neither read nor changed.
    auto& parameter = *rangedParameter (state, releaseId);
    if (autoValue && releaseValue && *autoValue >= 0.5f &&
        parameter.convertTo0to1 (*releaseValue) > autoReleaseThreshold)
        release.setProperty (stateIds::value, (double)parameter.convertFrom0to1 (0.0f), nullptr);
}

} // namespace tovan
