/*
 * Runs each meter on the test's thread while a Writer fills its source from another. runFrames
 * sets the pace: it advances the clock, paints at times, and goes on until both enough frames and
 * enough blocks have passed. It then stops the writer and takes one last frame, so the checks
 * afterwards look at settled data. Sources and counters are declared before the writer, because
 * its callback holds references to them.
 */
#include "gui/meters/DynamicsCurve.h"
#include "gui/meters/GainReductionMeter.h"
#include "gui/meters/Goniometer.h"
#include "gui/meters/LevelMeter.h"
#include "gui/meters/LoudnessDisplay.h"
#include "gui/meters/ScrollingGraph.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/meters/AnalyzerTestSupport.h"
#include "tests/support/RepeatingThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <thread>

// Every meter record crosses from the audio thread to the message thread. Each meter here takes its
// display frames and paints while another thread writes its record as the audio thread would; under
// the thread sanitizer this shows the hand-over ordered, and the meter must show what was written.
namespace tovan
{
namespace
{
constexpr float amplitude = 0.5f; // -6.02 dBFS
constexpr int blockSize = 256;

/** One record's writer on a thread of its own, called with a growing block number until stopped. */
struct Writer : test::RepeatingThread
{
    // A block holds 5.3 ms of signal at 48 kHz but the pause is 400 microseconds, so data can
    // arrive much faster than in real time.
    explicit Writer (std::function<void (int)> writeBlock)
        : RepeatingThread (std::chrono::microseconds (400), std::move (writeBlock))
    {
    }

    // Read by runFrames while the writer is still running, to tell how far it has got.
    int blocks() const noexcept { return calls(); }
};

/** A block of a 1 kHz sine at 48 kHz, continuing from the previous block. */
juce::AudioBuffer<float> sineBlock (int block)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    for (int i = 0; i < blockSize; ++i)
    {
        // The phase comes from the absolute sample index, so blocks join without a jump. One
        // period is 48 samples and sample 12 hits the full 0.5, so every block contains the peak.
        // The index is an int, which limits the block number to 8388607.
        const auto t = (double)(block * blockSize + i) / 48000.0;
        const auto value = amplitude * (float)std::sin (juce::MathConstants<double>::twoPi * 1000.0 * t);
        buffer.setSample (0, i, value);
        buffer.setSample (1, i, value);
    }
    return buffer;
}

/** Runs display frames at 60 a second (painting now and then) while the writer writes, until it has
    written at least `blocks` blocks and the meter has had `frames` frames. */
void runFrames (juce::Component& meter, const std::function<void (double)>& frame, Writer& writer, int frames = 40,
                int blocks = 40)
{
    double t = 1.0;
    // Both minimums must be met. There is no time limit, so a writer that makes no progress keeps
    // the loop running.
    for (int f = 0; f < frames || writer.blocks() < blocks; ++f)
    {
        frame (t += 1.0 / 60.0);
        if (f % 8 == 0)
            meter.createComponentSnapshot (meter.getLocalBounds(), true, 1.0f);
        test::pumpMessages (2);
    }
    // The writer must stop before the last frame. That frame can then take everything still
    // waiting, which the scrolling graph's check for an empty FIFO needs.
    writer.stop();
    frame (t += 1.0 / 60.0);
}

TEST (MetersAcrossThreads, TheLevelMeterShowsThePeakWrittenOnAnotherThread)
{
    LevelMeterSource source;
    LevelMeter meter (source, "Output");
    meter.setSize (40, 200);
    Writer writer ([&source] (int block) { source.addBlock (sineBlock (block), blockSize); });
    runFrames (
        meter, [&meter] (double t) { meter.onFrame (t); }, writer);
    // The sine reaches 0.5 exactly, so the tolerance only has to cover the rounding of -6.02 and
    // the meter's own steps.
    EXPECT_NEAR (meter.maximum(), -6.02f, 0.1f);
}

TEST (MetersAcrossThreads, TheSpectrumAnalyzerDrainsBothStreams)
{
    const test::ScopedAnalyzerSettings settings;
    test::AnalyzerFifos fifos;
    test::DrivenAnalyzer analyzer (fifos.pre.get(), fifos.post.get());
    analyzer.setSize (400, 200);
    Writer writer (
        [&fifos] (int block)
        {
            const auto buffer = sineBlock (block);
            fifos.pre->push (buffer);
            fifos.post->push (buffer);
        });
    runFrames (
        analyzer, [&analyzer] (double) { analyzer.frames (1); }, writer);
    // Below this amount the check that follows would prove little: a FIFO that nobody reads could
    // still be less than half full.
    if (writer.blocks() * blockSize <= AnalyzerFifo::capacity)
        GTEST_SKIP() << "the writing thread got too little time on a busy machine to overfill the FIFO";
    for (auto* fifo : { fifos.pre.get(), fifos.post.get() })
        EXPECT_LT (fifo->fifo.getNumReady(), AnalyzerFifo::capacity / 2) << "each frame takes what was written";
}

TEST (MetersAcrossThreads, TheScrollingGraphTakesEveryFrameWritten)
{
    auto fifo = std::make_unique<HistoryFifo>();
    ScrollingGraph graph (*fifo, 5.0);
    graph.setSize (400, 160);
    // Raised on the writer's thread and read on this one, hence atomic. It counts only the frames
    // that push accepted.
    std::atomic<int> pushed { 0 };
    Writer writer (
        [&fifo, &pushed] (int block) {
            pushed += fifo->push ({ -6.0f - (float)(block % 10), -8.0f, -2.0f, -7.0f }) ? 1 : 0;
        });
    runFrames (
        graph, [&graph] (double t) { graph.onFrame (t); }, writer);
    EXPECT_EQ (fifo->fifo.getNumReady(), 0);
    // Without this, an empty FIFO would also pass if nothing had ever been written.
    EXPECT_GT (pushed.load(), 0);
}

TEST (MetersAcrossThreads, TheGoniometerReadsAMonoStreamAsFullCorrelation)
{
    auto fifo = std::make_unique<StereoScopeFifo>();
    Goniometer scope (*fifo);
    scope.setSize (200, 226);
    Writer writer (
        [&fifo] (int block)
        {
            const auto buffer = sineBlock (block);
            fifo->push (buffer.getReadPointer (0), buffer.getReadPointer (1), blockSize);
        });
    runFrames (
        scope, [&scope] (double t) { scope.onFrame (t); }, writer);
    // Both channels carry the same samples, so the correlation has to be 1.
    EXPECT_NEAR (scope.measuredCorrelation(), 1.0f, 1.0e-3f);
}

TEST (MetersAcrossThreads, TheGainReductionMeterAndTheCurveFollowThePublishedLevel)
{
    AtomicLevel gain, input (AtomicLevel::silence);
    GainReductionMeter meter (gain, 24.0f);
    meter.setSize (40, 200);
    // An identity curve, as only the input level that it follows matters here.
    DynamicsCurve curve ([] (float db) { return db; }, &input);
    curve.setSize (200, 200);
    Writer writer (
        [&gain, &input] (int)
        {
            gain.publish (-6.0f);
            input.publish (-12.0f);
        });
    // 120 frames give two seconds of display time for both readings to settle. runFrames paints
    // only the meter it is given, so the curve gets its frames in this callback and its painting
    // after the run.
    runFrames (
        meter,
        [&] (double t)
        {
            meter.onFrame (t);
            curve.onFrame (t);
        },
        writer, 120);
    curve.createComponentSnapshot (curve.getLocalBounds(), true, 1.0f);
    EXPECT_NEAR (meter.shown(), -6.0f, 0.1f);
    EXPECT_NEAR (curve.shown(), -12.0f, 0.1f);
}

TEST (MetersAcrossThreads, TheLoudnessDisplayShowsTheReadingsAndItsResetReachesTheWriter)
{
    LoudnessMeter loudness;
    LoudnessDisplay display (loudness);
    display.setSize (260, 300);
    std::atomic<int> resetsTaken { 0 };
    Writer writer (
        [&loudness, &resetsTaken] (int)
        {
            // Taking the request clears it, so the count rises once per request however many
            // blocks follow.
            if (loudness.takeResetRequest())
                ++resetsTaken;
            // Relaxed order is enough, since each reading stands alone and no other data is handed
            // over through it. A frame may see some new values beside old ones.
            loudness.momentaryLufs.store (-12.0f, std::memory_order_relaxed);
            loudness.shortTermLufs.store (-13.0f, std::memory_order_relaxed);
            loudness.integratedLufs.store (-14.0f, std::memory_order_relaxed);
            loudness.momentaryMaxLufs.store (-10.0f, std::memory_order_relaxed);
            loudness.truePeakMaxDb.store (-1.0f, std::memory_order_relaxed);
            loudness.loudnessRangeLu.store (4.0f, std::memory_order_relaxed);
        });
    runFrames (
        display,
        [&display, &loudness] (double t)
        {
            display.onFrame (t);
            // Frames come 1/60 s apart, so only the one near 1.3167 falls inside; its neighbours
            // near 1.3 and 1.3333 stay out. That makes one request, with about twenty frames left
            // for the writer to take it.
            if (t > 1.3 && t < 1.32)
                loudness.resetRequested = true; // as the display's reset button asks
        },
        writer);
    EXPECT_EQ (resetsTaken.load(), 1);
    EXPECT_TRUE (display.integratedReadout().valid);
    EXPECT_FLOAT_EQ (display.integratedReadout().shown, -14.0f);
}

} // namespace
} // namespace tovan
