#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tovan::compat
{

/** The frame step of animated components: the time since the previous frame clamped to 0..0.1 s,
    and 1/60 s on the first frame (or the first after reset). */
class FrameStep
{
public:
    static constexpr double firstStep = 1.0 / 60.0;
    static constexpr double maxStep = 0.1;

    double next (double nowSeconds);
    void reset() { hasPrevious = false; }

private:
    double previous = 0.0;
    bool hasPrevious = false;
};

/** Display-frame callbacks with a timestamp, for the JUCE version whose VBlankAttachment passes
    none. The callback gets the frame time in seconds and the frame step. The attachment fires only
    while the component is on screen; tests drive onFrame directly. Message thread only. */
class FrameClock
{
public:
    using Callback = std::function<void (double nowSeconds, double dt)>;

    FrameClock (juce::Component& component, Callback onFrameCallback);

    /** One frame at the given time: computes the step and runs the callback. */
    void onFrame (double nowSeconds);
    /** Treats the next frame as the first (after a pause in the animation). */
    void reset() { step.reset(); }

    static double nowSeconds();

private:
    Callback callback;
    FrameStep step;
    juce::VBlankAttachment attachment;

    JUCE_DECLARE_NON_COPYABLE (FrameClock)
    JUCE_DECLARE_NON_MOVEABLE (FrameClock)
};

} // namespace tovan::compat
