#pragma once

#include "gui/meters/AnalyzerSettings.h"
#include "gui/meters/SpectrumAnalyzer.h"
#include "support/Signals.h"

#include <memory>

namespace tovan::test
{

/** The analyzer settings are process-wide: every test starts and ends with the defaults. */
struct ScopedAnalyzerSettings
{
    ScopedAnalyzerSettings() { AnalyzerSettings::reset(); }
    ~ScopedAnalyzerSettings() { AnalyzerSettings::reset(); }
};

/** An analyzer driven frame by frame without a window (a view on screen, as far as it knows). */
struct DrivenAnalyzer : SpectrumAnalyzer
{
    using SpectrumAnalyzer::runFrame;
    using SpectrumAnalyzer::SpectrumAnalyzer;

    void frames (int count, double dt = 1.0 / 60.0)
    {
        for (int f = 0; f < count; ++f)
            runFrame (dt);
    }
};

/** Two FIFOs at 48 kHz, as a processor's pre and post analyzers. */
struct AnalyzerFifos
{
    static constexpr double rate = 48000.0;

    AnalyzerFifos()
    {
        pre->sampleRate = rate;
        post->sampleRate = rate;
    }

    std::unique_ptr<AnalyzerFifo> pre = std::make_unique<AnalyzerFifo>();
    std::unique_ptr<AnalyzerFifo> post = std::make_unique<AnalyzerFifo>();
};

/** Pushes a mono signal as a stereo block (the FIFO keeps it only while active). */
inline void pushSignal (AnalyzerFifo& fifo, const std::vector<float>& signal) { fifo.push (toBuffer (signal, 2)); }

/** Frames of 1/60 s, each after a block of a steady sine pushed into a FIFO. */
inline void feedSine (DrivenAnalyzer& analyzer, AnalyzerFifo& fifo, double hz, int frames, float amplitude = 1.0f)
{
    constexpr int block = 800;
    const auto signal = sine (hz, AnalyzerFifos::rate, block * frames, amplitude);
    for (int f = 0; f < frames; ++f)
    {
        pushSignal (fifo, std::vector<float> (signal.begin() + f * block, signal.begin() + (f + 1) * block));
        analyzer.frames (1);
    }
}

} // namespace tovan::test
