#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace tovan::compat
{

/** A juce::Timer that runs a std::function: start it with startTimer, startTimerHz or, for a
    one-shot, call stopTimer inside the callback. Message thread only, like every juce::Timer. */
class TimedCallback final : public juce::Timer
{
public:
    TimedCallback() = default;
    explicit TimedCallback (std::function<void()> callbackToRun)
        : callback (std::move (callbackToRun))
    {
    }
    ~TimedCallback() override { stopTimer(); }

    std::function<void()> callback;

private:
    void timerCallback() override
    {
        if (callback)
            callback();
    }
};

} // namespace tovan::compat
