// What one display frame of each meter costs on the message thread.
// "goniometer/frame/N" drains N pairs, fades the 240 x 240 trace and draws the dots (800 pairs is
// 48 kHz at 60 frames a second; 16384 is the most a frame takes, drawn with stride 5);
// "goniometer/paint@S" paints the whole widget into an image at scale S; "loudness/paint@S" likewise.
// "level/frame" drains a stereo meter record and steps the ballistics; "level/paint@S/K" paints a
// 44 x 200 level meter with the LCD segments of the light skin (K = 0) or the gradient bars of the
// dark skin (K = 1); "gr/..." likewise for a 26 x 200 gain-reduction meter. "curve/frame" eases the
// dot; "curve/paint@S" samples the transfer function at 161 points and strokes it with its glow.
// "graph/frame" drains the two history frames of a display frame and rebuilds the hover readout;
// "graph/paint@S" paints a 300 x 150 graph of 5 s (600 frames per lane) with a threshold and a hover tag.
// Run: taskset -c 2 build/bench/tovan_bench --benchmark_filter='goniometer|loudness|level|gr|curve|graph'
//      --benchmark_repetitions=5

#include "gui/Theme.h"
#include "gui/meters/DynamicsCurve.h"
#include "gui/meters/GainReductionMeter.h"
#include "gui/meters/Goniometer.h"
#include "gui/meters/LevelMeter.h"
#include "gui/meters/LoudnessDisplay.h"
#include "gui/meters/ScrollingGraph.h"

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
/** The skin a benchmark paints in, put back to dark (the process default) at the end. */
struct SkinForBench
{
    explicit SkinForBench (tovan::Skin skin) { tovan::Theme::apply (skin, accent()); }
    ~SkinForBench() { tovan::Theme::apply (tovan::Skin::dark, accent()); }

    static tovan::Accent accent()
    {
        return { juce::Colour (0xff20a0ff), juce::Colour (0xffff2080), juce::Colours::transparentBlack,
                 juce::Colour (0xff123456) };
    }
};

tovan::Skin skinOf (const benchmark::State& state)
{
    return state.range (1) == 0 ? tovan::Skin::light : tovan::Skin::dark;
}

/** A stereo record refilled before every frame with what 800 samples of music leave in it. */
struct LevelRig
{
    tovan::LevelMeterSource source;
    tovan::LevelMeter meter { source, "Out" };
    double t = 1.0;
    int n = 0;

    LevelRig() { meter.setSize (44, 200); }

    void frame()
    {
        const auto wobble = 0.1f * std::sin (0.3f * (float)++n);
        for (int c = 0; c < 2; ++c)
        {
            source.peak[c] = 0.7f + wobble;
            source.sumSquares[c] = 800.0f * 0.06f;
            source.sampleCount[c] = 800;
        }
        meter.onFrame (t += 1.0 / 60.0);
    }
};

void levelFrame (benchmark::State& state)
{
    LevelRig rig;
    for (auto _ : state)
        rig.frame();
}

void levelPaint (benchmark::State& state)
{
    const SkinForBench skin (skinOf (state));
    LevelRig rig;
    for (int i = 0; i < 30; ++i)
        rig.frame();
    const auto scale = (float)state.range (0);
    for (auto _ : state)
        benchmark::DoNotOptimize (paintInto (rig.meter, scale));
}

struct GainRig
{
    tovan::AtomicLevel level;
    tovan::GainReductionMeter meter { level, 24.0f };
    double t = 1.0;
    int n = 0;

    GainRig() { meter.setSize (26, 200); }

    void frame()
    {
        level.publish (-6.0f + 4.0f * std::sin (0.2f * (float)++n));
        meter.onFrame (t += 1.0 / 60.0);
    }
};

void grFrame (benchmark::State& state)
{
    GainRig rig;
    for (auto _ : state)
        rig.frame();
}

void grPaint (benchmark::State& state)
{
    const SkinForBench skin (skinOf (state));
    GainRig rig;
    for (int i = 0; i < 30; ++i)
        rig.frame();
    const auto scale = (float)state.range (0);
    for (auto _ : state)
        benchmark::DoNotOptimize (paintInto (rig.meter, scale));
}

float softKnee (float in)
{
    constexpr float threshold = -24.0f, ratio = 4.0f, knee = 6.0f;
    const auto over = in - threshold;
    if (over <= -knee / 2.0f)
        return in;
    if (over >= knee / 2.0f)
        return threshold + over / ratio;
    const auto x = over + knee / 2.0f;
    return in + (1.0f / ratio - 1.0f) * x * x / (2.0f * knee);
}

void curveFrame (benchmark::State& state)
{
    tovan::AtomicLevel level { tovan::AtomicLevel::silence };
    tovan::DynamicsCurve curve (softKnee, &level);
    curve.setSize (180, 180);
    double t = 1.0;
    int n = 0;
    for (auto _ : state)
    {
        level.publish (-30.0f + 20.0f * std::sin (0.2f * (float)++n));
        curve.onFrame (t += 1.0 / 60.0);
    }
}

void curvePaint (benchmark::State& state)
{
    tovan::AtomicLevel level { -14.0f };
    tovan::DynamicsCurve curve (softKnee, &level);
    curve.setSize (180, 180);
    for (int i = 0; i < 60; ++i)
        curve.onFrame (1.0 + i / 60.0);
    const auto scale = (float)state.range (0);
    for (auto _ : state)
        benchmark::DoNotOptimize (paintInto (curve, scale));
}

/** A graph of 5 s fed two compressor frames per display frame, a threshold bound to a parameter of
    its own and the pointer resting in the plot. */
struct GraphRig
{
    std::unique_ptr<tovan::HistoryFifo> fifo = std::make_unique<tovan::HistoryFifo>();
    tovan::ScrollingGraph graph { *fifo, 5.0 };
    juce::AudioParameterFloat threshold { juce::ParameterID { "threshold", 1 }, "Threshold", -60.0f, 0.0f, -18.0f };
    juce::UndoManager undo;
    double t = 1.0;
    int n = 0;

    GraphRig()
    {
        graph.setSize (300, 150);
        graph.setThresholdParameter (&threshold, &undo);
        for (int i = 0; i < 600; ++i)
            push();
        graph.onFrame (t);
        const auto plot = graph.plotBounds();
        const juce::Point<float> pointer (plot.getX() + plot.getWidth() * 0.6f, plot.getBottom() - 20.0f);
        graph.mouseMove (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), pointer, {}, 1.0f, 0.0f,
                                           0.0f, 0.0f, 0.0f, &graph, &graph, juce::Time(), pointer, juce::Time(), 0,
                                           false));
    }

    void push()
    {
        const auto beat = (float)(n % 60) / 60.0f;
        const auto input = -6.0f - 40.0f * beat;
        const auto reduction = std::max (0.0f, input + 18.0f) * 0.75f;
        fifo->push ({ input, input - reduction, -reduction, input });
        ++n;
    }

    void frame()
    {
        push();
        push();
        graph.onFrame (t += 1.0 / 60.0);
    }
};

void graphFrame (benchmark::State& state)
{
    GraphRig rig;
    for (auto _ : state)
        rig.frame();
}

void graphPaint (benchmark::State& state)
{
    GraphRig rig;
    for (int i = 0; i < 10; ++i)
        rig.frame();
    const auto scale = (float)state.range (0);
    for (auto _ : state)
        benchmark::DoNotOptimize (paintInto (rig.graph, scale));
}
} // namespace

BENCHMARK (goniometerFrame)->Name ("goniometer/frame")->Arg (800)->Arg (16384)->Unit (benchmark::kMicrosecond);
BENCHMARK (goniometerPaint)->Name ("goniometer/paint@")->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);
BENCHMARK (loudnessPaint)->Name ("loudness/paint@")->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);
BENCHMARK (levelFrame)->Name ("level/frame")->Unit (benchmark::kMicrosecond);
BENCHMARK (levelPaint)->Name ("level/paint@")->ArgsProduct ({ { 1, 2 }, { 0, 1 } })->Unit (benchmark::kMicrosecond);
BENCHMARK (grFrame)->Name ("gr/frame")->Unit (benchmark::kMicrosecond);
BENCHMARK (grPaint)->Name ("gr/paint@")->ArgsProduct ({ { 1, 2 }, { 0, 1 } })->Unit (benchmark::kMicrosecond);
BENCHMARK (curveFrame)->Name ("curve/frame")->Unit (benchmark::kMicrosecond);
BENCHMARK (curvePaint)->Name ("curve/paint@")->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);
BENCHMARK (graphFrame)->Name ("graph/frame")->Unit (benchmark::kMicrosecond);
BENCHMARK (graphPaint)->Name ("graph/paint@")->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);
