/*
 * Stamps each display refresh with JUCE's high-resolution counter in seconds and passes it on with
 * the step since the previous frame.
 */
#include "gui/compat/FrameClock.h"

namespace tovan::compat
{

double FrameStep::next (double nowSeconds)
{
    // A clock that runs backwards gives 0, and a two-second stall gives 0.1.
    const auto dt = hasPrevious ? juce::jlimit (0.0, maxStep, nowSeconds - previous) : firstStep;
    previous = nowSeconds;
    hasPrevious = true;
    return dt;
}

FrameClock::FrameClock (juce::Component& component, Callback onFrameCallback)
    : callback (std::move (onFrameCallback))
    , attachment (&component, [this] { onFrame (nowSeconds()); })
{
}

void FrameClock::onFrame (double now)
{
    const auto dt = step.next (now);
    if (callback)
        callback (now, dt);
}

double FrameClock::nowSeconds() { return juce::Time::getMillisecondCounterHiRes() * 0.001; }

} // namespace tovan::compat
