#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace tovan
{

/** A ring of the newest frames of a stream that arrives in bursts, played back by a clock that runs
    at the stream's nominal frame rate and corrects itself: once a second it sets its speed from the
    smallest backlog of that second, aiming to keep about two frames in hand, speeding up by at most
    10 % when frames pile up and slowing slightly when it runs dry. The shown position never trails
    the newest frame by more than `maxLag` frames, whatever the host's block size or timing.

    The counts are doubles: after 2^24 frames (about 19 hours at 240 frames a second) a float could
    no longer tell the backlog's fraction, so the backlog is always formed in double and converted
    only once it is small.

    Frame must be default-constructible into an "empty" frame; unwritten slots hold one.
    Threads: whoever owns it (the message thread for a screen); no locks, no allocation after
    construction. */
template <typename Frame>
class ScrollingHistory
{
public:
    static constexpr double defaultFps = 240.0;
    static constexpr int defaultMaxLag = 96;

    /** The backlog the clock aims to keep in hand, in frames. */
    static constexpr double framesInHand = 2.0;
    /** The largest speed-up the correction may apply. */
    static constexpr double maxSpeedUp = 0.1;
    /** Seconds between two speed corrections. */
    static constexpr double correctionPeriod = 1.0;

    explicit ScrollingHistory (int ringSize, double framesPerSecond = defaultFps, int largestLag = defaultMaxLag)
        : fps (framesPerSecond)
        , maxLag (std::max (largestLag, 0))
        , frames ((size_t)std::max (ringSize, 1))
    {
    }

    /** Stores a frame as the newest. */
    void push (const Frame& frame) noexcept
    {
        frames[(size_t)writeIndex] = frame;
        writeIndex = (writeIndex + 1) % size();
        written += 1.0;
    }

    /** Takes every frame a source has ready (a source with a pull(callable) that hands each frame to
        the callable, oldest first, and returns their number). */
    template <typename Source>
    int pull (Source& source)
    {
        return source.pull ([this] (const Frame& frame) { push (frame); });
    }

    /** Moves the playback position on by dt seconds at the current speed, bounded to the backlog
        window, and once a second sets the speed from the smallest backlog seen since. */
    void advance (double dt) noexcept
    {
        readPos = std::clamp (readPos + dt * fps * rate, written - maxLag, written);
        minLag = std::min (minLag, lag());
        accum += dt;
        if (accum >= correctionPeriod)
        {
            const auto excess = (minLag - framesInHand) / fps;
            rate = 1.0 + std::min (excess, maxSpeedUp);
            minLag = maxLag;
            accum = 0.0;
        }
    }

    /** The frame k steps older than the shown position (the newest one for a negative age, the oldest
        slot for an age beyond the ring). An unwritten slot holds an empty frame. */
    const Frame& shownAged (int k) const noexcept
    {
        const auto n = (std::int64_t)size();
        const auto age = (std::int64_t)k + (std::int64_t)std::floor (lag());
        const auto back = age < 0 ? 0 : std::min (age, n - 1);
        return frames[(size_t)((2 * n + writeIndex - 1 - back) % n)];
    }

    /** How far the shown position trails the newest frame, in frames; formed in double. */
    double lag() const noexcept { return written - readPos; }

    /** floor(lag) - lag, in (-1, 0]: how far between two frames the shown position lies, so that a
        drawing can slide smoothly from frame to frame. Formed in double, then narrowed. */
    float shownFraction() const noexcept
    {
        const auto backlog = lag();
        return (float)(std::floor (backlog) - backlog);
    }

    int size() const noexcept { return (int)frames.size(); }
    double framesWritten() const noexcept { return written; }
    double position() const noexcept { return readPos; }
    double speed() const noexcept { return rate; }
    double framesPerSecond() const noexcept { return fps; }
    int largestLag() const noexcept { return maxLag; }

private:
    double fps;
    int maxLag;
    std::vector<Frame> frames;
    int writeIndex = 0;
    double written = 0.0;
    double readPos = 0.0;
    double rate = 1.0;
    double minLag = 1.0e9;
    double accum = 0.0;
};

} // namespace tovan
