// What the trace canvas costs for one frame of the modulation screen's busiest picture, alone: a
// glowing main trace (three strokes), three plain traces and four dashed ones over the plot of the
// product editor (682 x 188) at device scale 2, straight into an opaque image as the screen draws
// them. The traces sweep as the screen's do at 0.6 Hz (two cycles, 801 points each) and move on a
// little every frame; a fixed number of iterations paints the same frames every run, so that
// instruction counts of two builds compare exactly:
//   valgrind --tool=callgrind --collect-atstart=no --toggle-collect='*paintCanvasFrame*'
//       build/bench/tovan_bench --benchmark_filter=traceCanvas/
// Run: taskset -c 5 build/bench/tovan_bench --benchmark_filter=traceCanvas/ --benchmark_repetitions=5

#include "gui/onyx/Palette.h"
#include "gui/onyx/ScreenDraw.h"
#include "gui/onyx/TraceCanvas.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
constexpr float kScale = 2.0f;
constexpr float kPlotWidth = 682.0f, kPlotHeight = 188.0f;
constexpr int kPoints = 801;

juce::Path sweep (float phase, float centre, float amplitude)
{
    juce::Path path;
    for (int i = 0; i < kPoints; ++i)
    {
        const auto x = kPlotWidth * (float)i / (float)(kPoints - 1);
        const auto y =
            centre + amplitude * std::sin (phase + 2.0f * juce::MathConstants<float>::twoPi * x / kPlotWidth);
        if (i == 0)
            path.startNewSubPath (x, y);
        else
            path.lineTo (x, y);
    }
    return path;
}

/** The traces of one frame, built before it is painted (the screen builds them apart too). */
struct CanvasRig
{
    void next()
    {
        phase += 0.05f;
        for (int voice = 0; voice < 4; ++voice)
        {
            const auto offset = 0.5f * (float)voice;
            left[voice] = sweep (phase + offset, 94.0f, 70.0f);
            right[voice] = sweep (phase + offset + 1.5f, 94.0f, 70.0f);
        }
    }

    juce::Image image { juce::Image::RGB, (int)(kPlotWidth* kScale), (int)(kPlotHeight* kScale), true };
    tovan::onyx::TraceCanvas canvas;
    juce::Path left[4], right[4];
    float phase = 0.0f;
};

[[gnu::noinline]] void paintCanvasFrame (CanvasRig& rig)
{
    using namespace tovan::onyx;
    rig.canvas.beginOn (rig.image, {}, { kScale, {} }, { 0, 0, (int)kPlotWidth, (int)kPlotHeight });
    for (int voice = 3; voice >= 1; --voice)
    {
        rig.canvas.strokeDashed (rig.right[voice], 1.3f, 6.0f, 4.0f, colours::pearl.withAlpha (0.3f));
        rig.canvas.strokeRound (rig.left[voice], 1.3f, colours::pearl.withAlpha (0.4f));
    }
    rig.canvas.strokeDashed (rig.right[0], 1.6f, 6.0f, 4.0f, colours::pearl.withAlpha (0.6f));
    strokeTrace (rig.canvas, rig.left[0], 2.0f);
}

void busiestPicture (benchmark::State& state)
{
    CanvasRig rig;
    for (auto _ : state)
    {
        state.PauseTiming();
        rig.next();
        state.ResumeTiming();
        paintCanvasFrame (rig);
    }
}
} // namespace

BENCHMARK (busiestPicture)->Name ("traceCanvas/chorus4x2@2")->Unit (benchmark::kMillisecond)->Iterations (20);
