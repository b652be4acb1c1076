#pragma once

#include <atomic>

namespace tovan
{

/** One level in dB that a measuring side publishes for a display: a gain change (0, or negative for
    reduction) for a gain-reduction meter, or an input level for a transfer-curve display. It holds
    only the latest value: a display reads it once per display frame and shows what it finds, so
    values published between two frames are not seen (a meter that must not miss a short dip keeps
    its own hold). Nothing in this framework writes one yet.

    Threads: one measuring side stores (relaxed, any thread, wait-free); any number of displays load
    (relaxed, message thread). It starts at the value given: 0 dB by default, which reads as no gain
    change; a publisher of input levels starts it at -120 (silence). */
struct AtomicLevel
{
    static constexpr float silence = -120.0f;

    explicit AtomicLevel (float initialDb = 0.0f) noexcept
        : db (initialDb)
    {
    }

    std::atomic<float> db;

    /** Measuring side: publishes the latest value. */
    void publish (float value) noexcept { db.store (value, std::memory_order_relaxed); }
    /** Display side: the latest value. */
    float read() const noexcept { return db.load (std::memory_order_relaxed); }
};

} // namespace tovan
