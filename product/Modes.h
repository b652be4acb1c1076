#pragma once

// The modes of the effect and what each one is, in one table: its name (the "mode" parameter's
// choice text, in the parameter's order), the signal path that runs it, which controls act in it,
// how it switches, whether it delays the whole signal (and so reports latency), and what the screen
// shows for it. Everything that depends on the mode reads its row, or switches over Mode naming
// every mode with no default, so that the compiler names each place a new mode has to reach.
// Nothing here needs JUCE: the engine, the editor, the tools and the benchmarks all read it.

#include <algorithm>
#include <cstddef>
#include <iterator>

namespace vorlan
{

/** The modes, in the order of the "mode" parameter's choices (the index is the choice's). */
enum class Mode
{
    chorus,
    flanger,
    phaser,
    vibrato,
    throughZero
};

/** The signal path a mode runs: it decides the loops compiled for the mode, its feedback loop (and so
    its tail) and what its history frames hold. */
enum class Path
{
    /** One modulated delay line per channel, a tap per voice; the feedback goes back into the line.
        Frames hold each voice's tap in ms. */
    delayLine,
    /** A cascade of all-pass stages swept around the centre frequency, with the feedback around it.
        Frames hold the swept frequency in Hz. */
    allpassCascade,
    /** A fixed reference tap of one line minus a swept tap of a second that takes the feedback. Frames
        hold the sweep plus the centre tap in ms. */
    throughZero
};

/** The value the screen's reference line stands on for a mode, which its chip names. */
enum class Anchor
{
    /** The Delay parameter's value. */
    setDelay,
    /** The fixed centre tap the mode sweeps around. */
    centreTap,
    /** The Center parameter's frequency. */
    centreFrequency
};

/** Which end of a mode's sweep moves with Depth: the screen's DEPTH handle sits on it, and its
    bracket goes below it where that end is the lower one. */
enum class Edge
{
    upper,
    lower
};

/** The controls that may act in a mode, as flags of ModeControls. */
namespace acts
{
enum : unsigned
{
    nothing = 0,
    voices = 1,
    stages = 2,
    centre = 4,
    delay = 8,
    feedback = 16,
    mix = 32
};
}

/** Which of the controls act in a mode; the editor dims the others. Feedback also says whether the
    mode has any, and a mode without Mix runs wet only. */
struct ModeControls
{
    constexpr ModeControls (unsigned flags) noexcept
        : voices ((flags & acts::voices) != 0)
        , stages ((flags & acts::stages) != 0)
        , centre ((flags & acts::centre) != 0)
        , delay ((flags & acts::delay) != 0)
        , feedback ((flags & acts::feedback) != 0)
        , mix ((flags & acts::mix) != 0)
    {
    }

    bool voices, stages, centre, delay, feedback, mix;
};

/** Whether a mode delays the whole signal, dry part included, by the centre tap and reports that as
    latency. A switch into or out of such a mode, or between two of them, fades the whole output. */
enum class Latency
{
    none,
    centreTap
};

/** How dry and wet are mixed: at equal power, or linearly. */
enum class MixLaw
{
    equalPower,
    linear
};

/** When a changed request (another mode, voice count or stage count) is taken while the mode runs:
    behind a fade of the processed signal, or, while the mode is both requested and processed, at
    every block without one. */
enum class Adoption
{
    afterFade,
    atOnce
};

/** What the screen's value axis counts: milliseconds (linear) or Hertz (logarithmic). */
enum class Unit
{
    milliseconds,
    hertz
};

/** What the screen shows for a mode: the value axis, the reference line's value with the word its
    chip begins with, and the moving edge. */
struct ModeScreen
{
    Unit unit;
    Anchor anchor;
    const char* referenceWord;
    Edge edge;
};

/** One mode's row. */
struct ModeInfo
{
    constexpr ModeInfo (Mode m, const char* modeName, const char* modeHelp, Path modePath, ModeControls acting,
                        Latency modeLatency, MixLaw law, Adoption taken, ModeScreen shown) noexcept
        : mode (m)
        , name (modeName)
        , help (modeHelp)
        , path (modePath)
        , controls (acting)
        , latency (modeLatency)
        , mixLaw (law)
        , adoption (taken)
        , screen (shown)
    {
    }

    Mode mode;
    /** The "mode" parameter's choice text. */
    const char* name;
    /** What the Mode dropdown's help says of it, after "Mode <name>: ". */
    const char* help;
    Path path;
    ModeControls controls;
    Latency latency;
    MixLaw mixLaw;
    Adoption adoption;
    ModeScreen screen;
};

// A row: the mode, its name and help, its signal path, the controls that act in it, its latency, mix
// law and switching, and what the screen shows.
inline constexpr ModeInfo modeTable[] = {
    ModeInfo (Mode::chorus, "Chorus", "thickens with detuned voices", Path::delayLine,
              acts::voices | acts::delay | acts::mix, Latency::none, MixLaw::equalPower, Adoption::afterFade,
              ModeScreen { Unit::milliseconds, Anchor::setDelay, "DELAY", Edge::upper }),
    ModeInfo (Mode::flanger, "Flanger", "jet-like comb sweep", Path::delayLine,
              acts::delay | acts::feedback | acts::mix, Latency::none, MixLaw::equalPower, Adoption::afterFade,
              ModeScreen { Unit::milliseconds, Anchor::setDelay, "DELAY", Edge::lower }),
    ModeInfo (Mode::phaser, "Phaser", "moving notches", Path::allpassCascade,
              acts::stages | acts::centre | acts::feedback | acts::mix, Latency::none, MixLaw::linear,
              Adoption::afterFade, ModeScreen { Unit::hertz, Anchor::centreFrequency, "CENTER", Edge::upper }),
    ModeInfo (Mode::vibrato, "Vibrato", "pitch wobble (wet only, 8 ms latency reported to the host)", Path::delayLine,
              acts::nothing, Latency::centreTap, MixLaw::equalPower, Adoption::afterFade,
              ModeScreen { Unit::milliseconds, Anchor::centreTap, "LATENCY", Edge::upper }),
    ModeInfo (Mode::throughZero, "Through-Zero", "tape flange, null where the taps cross", Path::throughZero,
              acts::delay | acts::feedback | acts::mix, Latency::centreTap, MixLaw::equalPower, Adoption::atOnce,
              ModeScreen { Unit::milliseconds, Anchor::centreTap, "ZERO", Edge::upper }),
};

inline constexpr int modeCount = (int)std::size (modeTable);

/** A mode's row. */
constexpr const ModeInfo& infoOf (Mode mode) noexcept { return modeTable[(std::size_t)mode]; }

/** A mode's index among the parameter's choices (and in history frames). */
constexpr int indexOf (Mode mode) noexcept { return (int)mode; }

/** The mode of a choice index; an index outside the choices (which the parameter never gives) is held
    to the nearest, so that no lookup reads past the table. */
constexpr Mode modeAt (int index) noexcept { return (Mode)std::clamp (index, 0, modeCount - 1); }

/** The "mode" parameter's value (its choice index as a real number) for a mode, as presets store it. */
constexpr float valueOf (Mode mode) noexcept { return (float)indexOf (mode); }

namespace modes
{
constexpr bool rowsInEnumOrder() noexcept
{
    for (int i = 0; i < modeCount; ++i)
        if (indexOf (modeTable[i].mode) != i)
            return false;
    return true;
}

constexpr bool rowsConsistent() noexcept
{
    for (const auto& m : modeTable)
    {
        // A mode has voices or stages or neither: the loops are compiled for one count.
        if (m.controls.voices && m.controls.stages)
            return false;
        // Voices are taps of a delay line; stages and their centre belong to the all-pass cascade.
        if (m.controls.voices && m.path != Path::delayLine)
            return false;
        if ((m.controls.stages || m.controls.centre) != (m.path == Path::allpassCascade))
            return false;
        // The screen's Hz axis and its centre-frequency reference go with the swept frequency.
        const auto hertz = m.screen.unit == Unit::hertz;
        if (hertz != (m.path == Path::allpassCascade) || (m.screen.anchor == Anchor::centreFrequency) != hertz)
            return false;
        // The reference names a control that acts in the mode, or a tap the mode delays by.
        if (m.screen.anchor == Anchor::setDelay && !m.controls.delay)
            return false;
    }
    return true;
}

/** Whether a text names every mode (for texts that list them all). */
constexpr bool namesEveryMode (const char* text) noexcept
{
    const auto contains = [text] (const char* word)
    {
        for (const char* start = text; *start != '\0'; ++start)
        {
            auto a = start;
            auto b = word;
            while (*b != '\0' && *a == *b)
                ++a, ++b;
            if (*b == '\0')
                return true;
        }
        return false;
    };
    for (const auto& m : modeTable)
        if (!contains (m.name))
            return false;
    return true;
}
} // namespace modes

static_assert (modes::rowsInEnumOrder(), "the table lists the modes in the order of the enum and the parameter");
static_assert (modes::rowsConsistent(), "a row whose facts contradict each other");

} // namespace vorlan
