// What one steady display frame of the modulation screen costs on the message thread: four new
// history frames pulled, the clock advanced, and the plot repainted into a window of device scale 2
// (the two cached layers copied, the traces rebuilt and stroked), or of scale 1 ("@1": the cache,
// drawn at scale 2, is stretched to the window once and copied from then on). The screen stands where the
// product editor puts it (716 x 536, plot 682 x 188), painting into an opaque window's backing image
// (RGB, as the X11 peer makes it). The Chorus with its default two voices on two channels, and with
// four (eight traces, the most there can be), at 0.6 Hz (a 3.3 s window: 801 points per trace) and
// at 0.2 Hz (a 10 s window, thinned to 481 points). "screen/paintWhole" repaints the whole screen.
// "screen/depthFrame" moves the depth in every frame, as a host's automation does (between 30 and 70 %
// over four seconds), and repaints what the frame asked for: the static layer brought up to date
// where the band's edges and the handle group moved, and at scale 1 its stretch there too.
// Goal: a frame at scale 2 in 2 ms or less.
// Run: taskset -c 5 build/bench/tovan_bench --benchmark_filter=screen/ --benchmark_repetitions=5

#include "gui/Theme.h"
#include "product/VorlanProcessor.h"
#include "product/VorlanScreen.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace
{
using vorlan::ModulationHistory;
using vorlan::VorlanProcessor;
using vorlan::VorlanScreen;

const juce::Rectangle<int> kScreen { 0, 0, 716, 536 };
const juce::Rectangle<int> kPlot { 22, 10, 682, 188 };

void setRealValue (VorlanProcessor& processor, const juce::String& id, float value)
{
    auto* p = processor.apvts.getParameter (id);
    p->setValueNotifyingHost (p->convertTo0to1 (value));
}

/** The screen on a processor whose history is fed by hand, as the audio thread would: four voices
    on two channels sweeping at the rate, with the right channel a quarter cycle behind. */
struct ScreenRig
{
    ScreenRig (float rateHz, int voiceCount, float windowScale = 2.0f)
        : rate (rateHz)
        , voices (voiceCount)
        , scale (windowScale)
        , image (juce::Image::RGB, juce::roundToInt (716 * windowScale), juce::roundToInt (536 * windowScale), true)
    {
        tovan::Theme::apply (tovan::Skin::onyx, { juce::Colour (0xff3dffe0), juce::Colour (0xffb63dff),
                                                  juce::Colour (0xff00a6a6), juce::Colour (0xff9fcdc6) });
        setRealValue (*processor, vorlan::ids::voices, (float)voices);
        setRealValue (*processor, vorlan::ids::rate, rateHz);
        screen = std::make_unique<VorlanScreen> (*processor);
        screen->setBounds (kScreen);
        screen->setPlotArea (kPlot);
        // Ten seconds of history, then the caches warm.
        for (int i = 0; i < 600; ++i)
            frame();
        paint (kPlot);
    }

    void frame()
    {
        for (int i = 0; i < 4; ++i)
            processor->modulationHistory.push (next());
        screen->onFrame (now += 1.0 / 60.0);
    }

    /** Paints the screen at the window's scale with the clip a repaint of the area leaves. */
    void paint (juce::Rectangle<int> area)
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        g.reduceClipRegion (area);
        screen->paintEntireComponent (g, false);
    }

    ModulationHistory::Frame next()
    {
        ModulationHistory::Frame f;
        f.mode = vorlan::indexOf (vorlan::Mode::chorus);
        f.voices = voices;
        f.channels = 2;
        const auto phase = juce::MathConstants<double>::twoPi * rate * (double)produced++ / 240.0;
        for (int c = 0; c < 2; ++c)
            for (int v = 0; v < voices; ++v)
                f.value[c][v] = 12.0f + 1.5f + 1.5f * (float)std::sin (phase + 0.5 * v + 1.5 * c);
        return f;
    }

    std::unique_ptr<VorlanProcessor> processor = std::make_unique<VorlanProcessor>();
    std::unique_ptr<VorlanScreen> screen;
    float rate;
    int voices;
    float scale;
    /** An opaque window's backing image. */
    juce::Image image;
    double now = 10.0;
    long produced = 0;
};

/** One steady frame, in a function of its own so that a profiler can collect it alone, e.g.
      valgrind --tool=callgrind --toggle-collect='*measuredFrame*' build/bench/tovan_bench \
          --benchmark_filter=screen/frame/chorus2x2
    and divide by its calls. */
[[gnu::noinline]] void measuredFrame (ScreenRig& rig, juce::Rectangle<int> area)
{
    rig.frame();
    rig.paint (area);
}

void steadyFrame (benchmark::State& state, float rateHz, int voices, juce::Rectangle<int> area, float scale = 2.0f)
{
    ScreenRig rig (rateHz, voices, scale);
    const auto rendersBefore = rig.screen->staticLayerRenders();
    for (auto _ : state)
        measuredFrame (rig, area);
    // A steady frame must not render the static layer again.
    if (rig.screen->staticLayerRenders() != rendersBefore)
        state.SkipWithError ("the static layer was rendered during steady frames");
}

/** One frame that moves the depth, in a function of its own for a profiler (see measuredFrame). */
[[gnu::noinline]] void depthFrame (ScreenRig& rig, int n)
{
    constexpr double framesPerSweep = 4.0 * 60.0;
    setRealValue (*rig.processor, vorlan::ids::depth,
                  50.0f + 20.0f * (float)std::sin (juce::MathConstants<double>::twoPi * n / framesPerSweep));
    rig.frame();
    juce::Graphics g (rig.image);
    g.addTransform (juce::AffineTransform::scale (rig.scale));
    if (g.reduceClipRegion (rig.screen->lastPlotRepaintRegion()))
        rig.screen->paintEntireComponent (g, false);
}

void depthAutomated (benchmark::State& state, float scale)
{
    ScreenRig rig (0.6f, 2, scale);
    int n = 0;
    for (auto _ : state)
        depthFrame (rig, n++);
}

void defaultFrame (benchmark::State& state) { steadyFrame (state, 0.6f, 2, kPlot); }
void busiestFrame (benchmark::State& state) { steadyFrame (state, 0.6f, 4, kPlot); }
void busiestFrameTenSeconds (benchmark::State& state) { steadyFrame (state, 0.2f, 4, kPlot); }
void busiestWhole (benchmark::State& state) { steadyFrame (state, 0.6f, 4, kScreen); }
void defaultFrameAtOne (benchmark::State& state) { steadyFrame (state, 0.6f, 2, kPlot, 1.0f); }
void busiestFrameAtOne (benchmark::State& state) { steadyFrame (state, 0.6f, 4, kPlot, 1.0f); }
} // namespace

BENCHMARK (defaultFrame)->Name ("screen/frame/chorus2x2/0.6Hz@2")->Unit (benchmark::kMillisecond);
BENCHMARK (busiestFrame)->Name ("screen/frame/chorus4x2/0.6Hz@2")->Unit (benchmark::kMillisecond);
BENCHMARK (busiestFrameTenSeconds)->Name ("screen/frame/chorus4x2/0.2Hz@2")->Unit (benchmark::kMillisecond);
BENCHMARK (busiestWhole)->Name ("screen/paintWhole/chorus4x2/0.6Hz@2")->Unit (benchmark::kMillisecond);
BENCHMARK (defaultFrameAtOne)->Name ("screen/frame/chorus2x2/0.6Hz@1")->Unit (benchmark::kMillisecond);
BENCHMARK (busiestFrameAtOne)->Name ("screen/frame/chorus4x2/0.6Hz@1")->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (depthAutomated, at2, 2.0f)
    ->Name ("screen/depthFrame/chorus2x2/0.6Hz@2")
    ->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (depthAutomated, at1, 1.0f)
    ->Name ("screen/depthFrame/chorus2x2/0.6Hz@1")
    ->Unit (benchmark::kMillisecond);
