#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

namespace tovan
{

/** The whole parameter set as a small "SNAPSHOT" tree and back: the format of user preset files,
    the user default and the two A/B slots.

        <SNAPSHOT>
          <PARAM id="rate" value="0.6"/>   one per ranged parameter, in the processor's order,
          ...                              values in real units (choice index; 1 or 0 for a switch)
        </SNAPSHOT>

    "bypass" is never captured, applied or reset. Every parameter write is a host gesture of its own
    and is skipped when the parameter already lies within 1e-7 (normalised) of the target, so a host
    only hears what really changes. Non-finite or unreadable values never reach a parameter.

    Whole-set writes and undo. `apply` and `resetToDefaults` each run inside a `WholeSetWrite`, so
    each leaves exactly one undo step however many parameters it changes. A caller that combines
    several whole-set writes into one user action (a preset load: reset to defaults, apply the
    preset, put the sticky parameters back) opens its own `WholeSetWrite` around all of them with
    the action's name; the inner ones then join it:

        {
            ParameterSnapshot::WholeSetWrite load (apvts, "Load preset");
            ParameterSnapshot::resetToDefaults (apvts);
            ParameterSnapshot::apply (apvts, presetTree);
            ParameterSnapshot::setValue (*sticky, stickyValue);
        } // one undo step "Load preset"

    Message thread only (the undo bookkeeping ignores other threads). The class holds no data.
*/
class ParameterSnapshot
{
public:
    /** Opens one undo transaction for a series of parameter writes. While one is alive for a
        parameter tree, `TovanProcessor`'s gesture bookkeeping records each written value into this
        transaction instead of starting a transaction per gesture. Nested instances for the same
        tree join the outermost one and their names are ignored. Instances form a chain per thread,
        so a write on another thread never joins the message thread's transaction. */
    class WholeSetWrite
    {
    public:
        WholeSetWrite (juce::AudioProcessorValueTreeState& state, const juce::String& transactionName);
        ~WholeSetWrite();

        /** True while a whole-set write for this tree runs on the calling thread. */
        static bool isOpenFor (const juce::AudioProcessorValueTreeState& state) noexcept;

    private:
        const juce::AudioProcessorValueTreeState& apvts;
        WholeSetWrite* const outer;

        JUCE_DECLARE_NON_COPYABLE (WholeSetWrite)
    };

    /** The "SNAPSHOT" tree of the current values. */
    static juce::ValueTree capture (juce::AudioProcessorValueTreeState& state);

    /** Sets the parameters that the snapshot lists (any child type; unknown ids, "bypass" and
        unreadable values are skipped). Parameters it does not list keep their values. */
    static void apply (juce::AudioProcessorValueTreeState& state, const juce::ValueTree& snapshot);

    /** Sets every ranged parameter but "bypass" to its default. */
    static void resetToDefaults (juce::AudioProcessorValueTreeState& state);

    /** The single-parameter write: a host gesture of its own, nothing when already within 1e-7
        normalised or when the value is not finite. */
    static void setValue (juce::RangedAudioParameter& parameter, float realValue);

    /** The "value" of a PARAM child as a finite number, nothing when it is absent, not a number or
        not finite. */
    static std::optional<float> readValue (const juce::ValueTree& paramChild);

    /** The auto-release rule, for a product with parameters "release" and "autoRelease" ("release"
        at its minimum stands for auto release on); without both it does nothing. The save side sets
        every "autoRelease" child of tree from the live "release". */
    static void deriveAutoRelease (juce::AudioProcessorValueTreeState& state, juce::ValueTree& tree);

    /** The load side on a stored tree: with "autoRelease" on, a stored "release" above its minimum
        is replaced by the minimum. */
    static void applyAutoReleaseToTree (juce::AudioProcessorValueTreeState& state, juce::ValueTree& tree);

    static constexpr float skipTolerance = 1.0e-7f;
    static constexpr float autoReleaseThreshold = 1.0e-4f;

private:
    ParameterSnapshot() = delete;
};

} // namespace tovan
