#include "gui/Panel.h"
#include "gui/meters/DynamicsCurve.h"
#include "gui/meters/GainReductionMeter.h"
#include "gui/meters/Goniometer.h"
#include "gui/meters/LevelMeter.h"
#include "gui/meters/LoudnessDisplay.h"
#include "gui/meters/ScrollingGraph.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/KnobTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <memory>
#include <utility>

namespace tovan
{
namespace
{
/** A compressor's history for the graph: a drum-like input, its gain reduction above a threshold of
    -18 dB at 4:1 and the output, one frame per 1/120 s. */
HistoryFifo::Frame compressorFrame (int i)
{
    const auto beat = (float)(i % 60) / 60.0f;
    const auto bar = (i / 60) % 4;
    const auto input = -6.0f - 40.0f * beat - (bar == 3 ? 8.0f : 0.0f) + 2.0f * std::sin (0.7f * (float)i);
    const auto reduction = std::max (0.0f, input + 18.0f) * (1.0f - 1.0f / 4.0f);
    return { input, input - reduction + 4.0f, -reduction, input + 1.5f };
}

/** A soft-knee compressor at -24 dB, 4:1, with a knee of 6 dB. */
float compressorCurve (float in)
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

float amplitudeOf (float db) { return std::pow (10.0f, db / 20.0f); }

/** Every meter fed with something worth looking at, in one skin: the level and gain-reduction
    meters and the dynamics curve side by side, the history graph with its threshold line and a
    hover readout, a loudness display on a mastered track and a goniometer on a wide stereo signal. */
struct MeterSet
{
    static constexpr int width = 300;
    static constexpr int barsHeight = 200;
    static constexpr int curveSize = 180;
    static constexpr int graphHeight = 150;
    static constexpr int loudnessHeight = 246;
    static constexpr int scopeHeight = 266;
    static constexpr int gap = 12;

    // First made, last gone: the graph's threshold line is bound to one of its parameters.
    test::StateTestProduct product;
    LevelMeterSource levels;
    LevelMeter levelMeter { levels, "Out" };
    AtomicLevel reduction;
    GainReductionMeter grMeter { reduction, 24.0f };
    AtomicLevel input { AtomicLevel::silence };
    DynamicsCurve curve { compressorCurve, &input };
    std::unique_ptr<HistoryFifo> history = std::make_unique<HistoryFifo>();
    ScrollingGraph graph { *history, 5.0 };
    LoudnessMeter loudness;
    LoudnessDisplay loudnessDisplay { loudness };
    std::unique_ptr<StereoScopeFifo> fifo = std::make_unique<StereoScopeFifo>();
    Goniometer scope { *fifo };

    MeterSet()
    {
        levelMeter.setSize (44, barsHeight);
        grMeter.setSize (26, barsHeight);
        curve.setSize (curveSize, curveSize);
        graph.setSize (width, graphHeight);
        loudnessDisplay.setSize (width, loudnessHeight);
        scope.setSize (width, scopeHeight);

        feedBars();
        feedGraph();

        loudness.integratedLufs = -13.2f;
        loudness.shortTermLufs = -12.4f;
        loudness.momentaryLufs = -11.7f;
        loudness.momentaryMaxLufs = -8.9f;
        loudness.loudnessRangeLu = 6.3f;
        loudness.truePeakMaxDb = -0.6f;
        loudnessDisplay.onFrame (1.0);

        // A wide, mostly correlated signal: two detuned sines with a little of each in the other side.
        double t = 1.0;
        int n = 0;
        for (int frame = 0; frame < 90; ++frame)
        {
            float left[800], right[800];
            for (int i = 0; i < 800; ++i, ++n)
            {
                const auto a = 0.013f * (float)n;
                left[i] = 0.45f * std::sin (a) + 0.12f * std::sin (3.1f * a);
                right[i] = 0.38f * std::sin (a + 0.6f) + 0.1f * std::sin (2.3f * a);
            }
            fifo->push (left, right, 800);
            scope.onFrame (t += 1.0 / 60.0);
        }
    }

    /** A loud passage that clipped the left channel, then 0.4 s of quieter material, so that the hold
        lines stand above the falling peaks; a reduction that dipped to -9.5 dB and now sits at -7. */
    void feedBars()
    {
        const auto block = [this] (int channel, float peakDb, float rmsDb)
        {
            levels.peak[channel] = amplitudeOf (peakDb);
            levels.sumSquares[channel] = amplitudeOf (rmsDb) * amplitudeOf (rmsDb) * 800.0f;
            levels.sampleCount[channel] = 800;
        };
        double t = 1.0;
        block (0, 1.2f, -9.0f);
        block (1, -3.5f, -11.0f);
        reduction.publish (-9.5f);
        input.publish (-30.0f);
        for (int frame = 0; frame < 60; ++frame)
        {
            levelMeter.onFrame (t);
            grMeter.onFrame (t);
            curve.onFrame (t);
            t += 1.0 / 60.0;
            block (0, frame < 36 ? -2.0f : -9.0f, -13.0f);
            block (1, frame < 36 ? -4.0f : -12.0f, -15.0f);
            reduction.publish (-7.0f);
            input.publish (-14.0f);
        }
    }

    /** Five seconds of a compressor's history, the threshold line bound to a parameter at -18 dB, and
        the pointer resting in the plot 2 s back. */
    void feedGraph()
    {
        graph.setThresholdParameter (&product.param ("gain"), &product.undoManager);
        product.drag ("gain", { -18.0f });
        for (int i = 0; i < 600; ++i)
            history->push (compressorFrame (i));
        graph.onFrame (1.0);
        const auto plot = graph.plotBounds();
        const juce::Point<float> pointer (plot.getX() + plot.getWidth() * 0.6f, plot.getBottom() - 20.0f);
        graph.mouseMove (test::mouseEvent (graph, pointer, pointer, {}));
        graph.onFrame (1.0 + 1.0 / 60.0);
    }

    /** Each group sits in a screen area of its own, inset as a panel would hold it. */
    static constexpr int inset = 10;
    static int totalWidth() { return width + 2 * inset; }
    static int height() { return barsHeight + graphHeight + loudnessHeight + scopeHeight + 8 * inset + 3 * gap; }

    void paint (juce::Graphics& g)
    {
        int y = 0;
        const auto area =
            [&] (int contentHeight, std::initializer_list<std::pair<juce::Component*, juce::Point<int>>> parts)
        {
            const juce::Rectangle<float> box (0.0f, (float)y, (float)totalWidth(), (float)(contentHeight + 2 * inset));
            Panel::paintScreen (g, box, 6.0f);
            for (const auto& [c, at] : parts)
            {
                juce::Graphics::ScopedSaveState saved (g);
                g.setOrigin (inset + at.x, y + inset + at.y);
                c->paintEntireComponent (g, false);
            }
            y += contentHeight + 2 * inset + gap;
        };
        area (barsHeight, { { &levelMeter, { 0, 0 } },
                            { &grMeter, { 58, 0 } },
                            { &curve, { width - curveSize, (barsHeight - curveSize) / 2 } } });
        area (graphHeight, { { &graph, {} } });
        area (loudnessHeight, { { &loudnessDisplay, {} } });
        area (scopeHeight, { { &scope, {} } });
    }
};

TEST (MeterSnapshots, AllMetersInTheThreeSkins)
{
    struct SkinCase
    {
        Skin skin;
        const char* name;
    };
    const SkinCase skins[] = { { Skin::light, "light" }, { Skin::dark, "dark" }, { Skin::onyx, "onyx" } };
    constexpr int margin = 16;
    const auto sheetWidth = 3 * (MeterSet::totalWidth() + margin) + margin;
    const auto sheetHeight = MeterSet::height() + 2 * margin;

    for (const auto scale : { 1.0f, 2.0f })
    {
        juce::Image sheet (juce::Image::ARGB, juce::roundToInt ((float)sheetWidth * scale),
                           juce::roundToInt ((float)sheetHeight * scale), true);
        juce::Graphics sheetGraphics (sheet);
        sheetGraphics.fillAll (juce::Colour (0xff3a3a3e));
        int column = 0;
        for (const auto& s : skins)
        {
            test::ScopedSkin skin (s.skin);
            MeterSet meters;
            const auto image = test::paintImage (
                MeterSet::totalWidth(), MeterSet::height(), [&meters] (juce::Graphics& g) { meters.paint (g); }, scale);
            test::writePng (image, test::snapshotFolder().getChildFile (juce::String ("meters-") + s.name + "@" +
                                                                        juce::String ((int)scale) + "x.png"));
            const auto x = juce::roundToInt ((float)(margin + column * (MeterSet::totalWidth() + margin)) * scale);
            sheetGraphics.drawImageAt (image, x, juce::roundToInt ((float)margin * scale));
            ++column;

            // The feeds arrived: the trace, the clip lamp, the held reduction, the hover readout.
            EXPECT_FALSE (test::inkBounds (meters.scope.trace(), 8).isEmpty()) << s.name;
            EXPECT_TRUE (meters.levelMeter.channel (0).clipped) << s.name;
            EXPECT_EQ (meters.grMeter.readoutText(), "-9.5") << s.name;
            EXPECT_TRUE (meters.graph.readoutText().startsWith ("-2.0 s")) << meters.graph.readoutText();
        }
        test::writePng (sheet, test::snapshotFolder().getChildFile (juce::String ("meters-sheet@") +
                                                                    juce::String ((int)scale) + "x.png"));
    }
}

} // namespace
} // namespace tovan
