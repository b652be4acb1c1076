#pragma once

#include <atomic>

namespace tovan
{

/** What a loudness measurement (EBU R128) publishes for a display: six readings and a reset
    request. The measuring itself (K-weighting, gating, true peak, the range statistic) is the
    writer's; nothing in this framework writes one yet, and a display needs no more than this.

    Threads: one measuring side stores the readings (relaxed atomics, any thread); the display loads
    each once per display frame and asks for a restart by setting `resetRequested`, which the
    measuring side takes with takeResetRequest. Until anything is measured the levels stand at
    -120 (silence) and the range at 0, which displays show as "no reading". */
struct LoudnessMeter
{
    static constexpr float silence = -120.0f;

    std::atomic<float> momentaryLufs { silence };
    std::atomic<float> shortTermLufs { silence };
    std::atomic<float> integratedLufs { silence };
    std::atomic<float> momentaryMaxLufs { silence };
    std::atomic<float> truePeakMaxDb { silence };
    std::atomic<float> loudnessRangeLu { 0.0f };
    std::atomic<bool> resetRequested { false };

    /** Measuring side: true once for each request, which it answers by restarting its measurement
        (and storing the silence readings until new ones exist). */
    bool takeResetRequest() noexcept { return resetRequested.exchange (false); }
};

} // namespace tovan
