#pragma once

#include "gui/meters/SpectrumEngine.h"

namespace tovan
{

/** The settings of every spectrum view in the process: what is shown, how fast it moves, whether
    it is frozen, its level range and its tilt. They start at their defaults when the plug-in is
    loaded, are never stored, and a change made by one view applies to all at their next frame.

    Threads: any thread; each setting is one atomic, written by exchange and read by a plain load. */
class AnalyzerSettings
{
public:
    enum class View : int
    {
        prePost = 0,
        postOnly = 1,
        preOnly = 2,
        off = 3
    };

    enum class Speed : int
    {
        slow = 0,
        medium = 1,
        fast = 2
    };

    static constexpr float maxRangeDb = 140.0f;
    static constexpr float maxTiltDb = 9.0f;
    static constexpr float defaultTiltDb = 4.5f;

    static View view();
    static Speed speed();
    static bool frozen();
    /** 0 for the view's own axis, else how many dB below its top the shown axis reaches. */
    static float rangeDb();
    /** The tilt in dB per octave about 1 kHz. */
    static float tiltDb();

    static void setView (View view);
    static void setSpeed (Speed speed);
    static void setFrozen (bool frozen);
    /** Stored clamped to 0..140; NaN leaves the setting as it is. */
    static void setRangeDb (float rangeDb);
    /** Stored clamped to 0..9; NaN leaves the setting as it is. */
    static void setTiltDb (float tiltDb);
    /** Pre and post, medium speed, not frozen, the view's own range, 4.5 dB per octave. */
    static void reset();

    /** The tuning of a frame at the current speed and tilt. */
    static SpectrumEngine::Feel feel();
};

} // namespace tovan
