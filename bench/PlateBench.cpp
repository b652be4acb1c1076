// The onyx plate renderer at the product's plate size (682 x 150 logical pixels, variant 23, purple),
// at device scales 2 and 4, and the plate's two drop shadows alone: ours (three box passes per axis)
// beside JUCE's DropShadow (2 x radius three-tap passes per axis) on the same paths and context.
// Goal: a plate at scale 2 in 40 ms or less, at scale 4 in 120 ms or less. Also the screen's stone at
// the product's screen size (716 x 536) and its lowest cache scale, 2: as the screen draws it (band by
// band) and through one scaled context.
// Run: taskset -c 3 build/bench/tovan_bench --benchmark_filter=plate/ --benchmark_repetitions=5

#include "gui/onyx/PlateRenderer.h"
#include "gui/onyx/ShadowCache.h"
#include "gui/onyx/Stone.h"

#include <benchmark/benchmark.h>

namespace
{
using namespace tovan::onyx;

constexpr int kPlateWidth = 682;
constexpr int kPlateHeight = 150;
constexpr int kPlateVariant = 23;

void renderProductPlate (benchmark::State& state, float scale, detail::PlateShortcuts shortcuts = {})
{
    for (auto _ : state)
    {
        auto image = detail::renderPlate ({ kPlateWidth, kPlateHeight }, scale, Finish::purple, kPlateVariant,
                                          { 0.3f * kPlateWidth, 6.4f }, 18.0f, shortcuts);
        benchmark::DoNotOptimize (image);
    }
}

void plateScale2 (benchmark::State& state) { renderProductPlate (state, 2.0f); }
void plateScale4 (benchmark::State& state) { renderProductPlate (state, 4.0f); }
void plateScale2NoShortcuts (benchmark::State& state)
{
    renderProductPlate (state, 2.0f, { false, false, false, false, false, false, false, false });
}

/** The plate's two shadows, drawn in plate units into a plate-sized image at a device scale. */
template <typename DrawShadow>
void plateShadows (benchmark::State& state, float scale, DrawShadow draw)
{
    const float k = 0.8f * scale;
    const float W = kPlateWidth / 0.8f, H = kPlateHeight / 0.8f;
    juce::Path body, lower;
    body.addRectangle (0.0f, 0.0f, W, H);
    lower.addRectangle (4.0f, 8.0f, W - 8.0f, H - 8.0f);
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((kPlateWidth + 64) * scale),
                       juce::roundToInt ((kPlateHeight + 64) * scale), true);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::translation (40.0f, 40.0f).scaled (k));
        draw (g, body, juce::Colours::black.withAlpha (0.55f), 30, juce::Point<int>());
        draw (g, lower, juce::Colours::black.withAlpha (0.95f), 22, juce::Point<int> (0, 14));
        benchmark::ClobberMemory();
    }
}

void drawOurs (juce::Graphics& g, const juce::Path& path, juce::Colour colour, int radius, juce::Point<int> offset)
{
    drawDropShadow (g, path, colour, radius, offset);
}

void drawJuce (juce::Graphics& g, const juce::Path& path, juce::Colour colour, int radius, juce::Point<int> offset)
{
    juce::DropShadow (colour, radius, offset).drawForPath (g, path);
}

constexpr int kStoneWidth = 716;
constexpr int kStoneHeight = 536;

template <typename Paint>
void stoneScale2 (benchmark::State& state, Paint paint)
{
    constexpr float scale = 2.0f;
    const juce::Rectangle<float> area (kStoneWidth, kStoneHeight);
    for (auto _ : state)
    {
        juce::Image image (juce::Image::RGB, static_cast<int> (kStoneWidth * scale),
                           static_cast<int> (kStoneHeight * scale), true);
        paint (image, scale, area);
        benchmark::DoNotOptimize (image);
    }
}

void stoneBanded (benchmark::State& state) { stoneScale2 (state, paintStoneInto); }

void stoneOneContext (benchmark::State& state)
{
    stoneScale2 (state,
                 [] (juce::Image& image, float scale, juce::Rectangle<float> area)
                 {
                     juce::Graphics g (image);
                     g.addTransform (juce::AffineTransform::scale (scale));
                     paintStone (g, area);
                 });
}

void shadowsOursScale2 (benchmark::State& state) { plateShadows (state, 2.0f, drawOurs); }
void shadowsJuceScale2 (benchmark::State& state) { plateShadows (state, 2.0f, drawJuce); }
void shadowsOursScale4 (benchmark::State& state) { plateShadows (state, 4.0f, drawOurs); }
void shadowsJuceScale4 (benchmark::State& state) { plateShadows (state, 4.0f, drawJuce); }
} // namespace

BENCHMARK (plateScale2)->Name ("plate/render682x150/scale2")->Unit (benchmark::kMillisecond);
BENCHMARK (plateScale4)->Name ("plate/render682x150/scale4")->Unit (benchmark::kMillisecond);
BENCHMARK (plateScale2NoShortcuts)->Name ("plate/render682x150/scale2/noShortcuts")->Unit (benchmark::kMillisecond);
BENCHMARK (stoneBanded)->Name ("plate/stone716x536/scale2")->Unit (benchmark::kMillisecond);
BENCHMARK (stoneOneContext)->Name ("plate/stone716x536/scale2/oneContext")->Unit (benchmark::kMillisecond);
BENCHMARK (shadowsOursScale2)->Name ("plate/shadows/ours/scale2")->Unit (benchmark::kMillisecond);
BENCHMARK (shadowsJuceScale2)->Name ("plate/shadows/juce/scale2")->Unit (benchmark::kMillisecond);
BENCHMARK (shadowsOursScale4)->Name ("plate/shadows/ours/scale4")->Unit (benchmark::kMillisecond);
BENCHMARK (shadowsJuceScale4)->Name ("plate/shadows/juce/scale4")->Unit (benchmark::kMillisecond);

namespace
{
void blurOnly (benchmark::State& state)
{
    juce::Image mask (juce::Image::SingleChannel, 920, 260, true);
    {
        juce::Graphics g (mask);
        g.setColour (juce::Colours::white);
        g.fillRect (31, 31, 852, 187);
    }
    for (auto _ : state)
    {
        auto copy = mask.createCopy();
        blurShadowMask (copy, static_cast<int> (state.range (0)));
        benchmark::DoNotOptimize (copy);
    }
}
} // namespace
BENCHMARK (blurOnly)->Name ("plate/blur920x260")->Arg (22)->Arg (30)->Unit (benchmark::kMillisecond);
