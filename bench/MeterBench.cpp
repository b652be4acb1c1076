// What one display frame of the vectorscope and the loudness display costs on the message thread.
// "goniometer/frame/N" drains N pairs, fades the 240 x 240 trace and draws the dots (800 pairs is
// 48 kHz at 60 frames a second; 16384 is the most a frame takes, drawn with stride 5);
// "goniometer/paint@S" paints the whole widget into an image at scale S; "loudness/paint@S" likewise.
// Run: taskset -c 2 build/bench/tovan_bench --benchmark_filter='goniometer|loudness' --benchmark_repetitions=5

#include "gui/meters/Goniometer.h"
#include "gui/meters/LoudnessDisplay.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
constexpr int kMeterWidth = 240;
constexpr int kScopeHeight = 266;
constexpr int kLoudnessHeight = 246;

/** A wide stereo signal, refilled into the FIFO before every frame. */
struct ScopeRig
{
    std::unique_ptr<tovan::StereoScopeFifo> fifo = std::make_unique<tovan::StereoScopeFifo>();
    tovan::Goniometer meter { *fifo };
    std::vector<float> left, right;
    double t = 1.0;

    explicit ScopeRig (int pairsPerFrame)
        : left ((size_t)pairsPerFrame)
        , right ((size_t)pairsPerFrame)
    {
        meter.setSize (kMeterWidth, kScopeHeight);
        for (int i = 0; i < pairsPerFrame; ++i)
        {
            const auto a = 0.013f * (float)i;
            left[(size_t)i] = 0.45f * std::sin (a) + 0.12f * std::sin (3.1f * a);
            right[(size_t)i] = 0.38f * std::sin (a + 0.6f) + 0.1f * std::sin (2.3f * a);
        }
    }

    void frame()
    {
        fifo->push (left.data(), right.data(), (int)left.size());
        meter.onFrame (t += 1.0 / 60.0);
    }
};

void goniometerFrame (benchmark::State& state)
{
    ScopeRig rig ((int)state.range (0));
    for (int i = 0; i < 30; ++i)
        rig.frame();
    for (auto _ : state)
        rig.frame();
}

juce::Image paintInto (juce::Component& c, float scale)
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float)c.getWidth() * scale),
                       juce::roundToInt ((float)c.getHeight() * scale), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    c.paintEntireComponent (g, false);
    return image;
}

void goniometerPaint (benchmark::State& state)
{
    ScopeRig rig (800);
    for (int i = 0; i < 30; ++i)
        rig.frame();
    const auto scale = (float)state.range (0);
    for (auto _ : state)
        benchmark::DoNotOptimize (paintInto (rig.meter, scale));
}

void loudnessPaint (benchmark::State& state)
{
    tovan::LoudnessMeter meter;
    meter.integratedLufs = -13.2f;
    meter.shortTermLufs = -12.4f;
    meter.momentaryLufs = -11.7f;
    meter.momentaryMaxLufs = -8.9f;
    meter.loudnessRangeLu = 6.3f;
    meter.truePeakMaxDb = -0.6f;
    tovan::LoudnessDisplay display (meter);
    display.setSize (kMeterWidth, kLoudnessHeight);
    display.onFrame (1.0);
    const auto scale = (float)state.range (0);
    for (auto _ : state)
        benchmark::DoNotOptimize (paintInto (display, scale));
}
} // namespace

BENCHMARK (goniometerFrame)->Name ("goniometer/frame")->Arg (800)->Arg (16384)->Unit (benchmark::kMicrosecond);
BENCHMARK (goniometerPaint)->Name ("goniometer/paint@")->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);
BENCHMARK (loudnessPaint)->Name ("loudness/paint@")->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);
