#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace tovan::test
{

/** A thread of a test's own that calls a function again and again with the call's number (0, 1, ...),
    pausing between calls so that the other threads get their turns, until this stops or goes: a
    host's thread that saves states, an audio thread that writes a meter's record.

    Threads: construct, stop and destroy on one thread; the count may be read anywhere. */
class RepeatingThread
{
public:
    RepeatingThread (std::chrono::microseconds pauseBetweenCalls, std::function<void (int call)> call);
    ~RepeatingThread();
    RepeatingThread (const RepeatingThread&) = delete;
    RepeatingThread& operator= (const RepeatingThread&) = delete;

    /** Returns once the call under way, if any, has finished; no call follows. */
    void stop();

    /** How many calls have finished. */
    int calls() const noexcept { return finished.load(); }

private:
    void run();

    const std::chrono::microseconds pause;
    const std::function<void (int)> function;
    std::atomic<bool> keepRunning { true };
    std::atomic<int> finished { 0 };
    std::thread thread;
};

} // namespace tovan::test
