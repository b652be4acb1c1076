/*
 * Runs a callback on its own thread in a loop that reads an atomic flag before each call and
 * counts a call only after it has returned.
 */
#include "support/RepeatingThread.h"

namespace tovan::test
{

RepeatingThread::RepeatingThread (std::chrono::microseconds pauseBetweenCalls, std::function<void (int)> call)
    : pause (pauseBetweenCalls)
    , function (std::move (call))
{
    thread = std::thread ([this] { run(); });
}

RepeatingThread::~RepeatingThread() { stop(); }

void RepeatingThread::stop()
{
    keepRunning = false;
    // The destructor calls stop() again after an explicit stop, so an already joined thread is
    // skipped.
    if (thread.joinable())
        thread.join();
}

void RepeatingThread::run()
{
    for (int call = 0; keepRunning.load(); ++call)
    {
        function (call);
        ++finished;
        std::this_thread::sleep_for (pause);
    }
}

} // namespace tovan::test
