#include "product/EngineFixture.h"
#include "product/ScreenTestSupport.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/onyx/ImageCompare.h"

#include <gtest/gtest.h>

#include <map>

namespace vorlan
{
namespace
{
using namespace vorlan::test;
using Point = juce::Point<float>;

/** A chorus frame with two voices on two channels. */
ModulationHistory::Frame stereoChorus (float ms)
{
    ModulationHistory::Frame f;
    f.mode = indexOf (Mode::chorus);
    f.voices = 2;
    f.channels = 2;
    f.value[0][0] = ms;
    f.value[0][1] = ms + 1.0f;
    f.value[1][0] = ms + 0.5f;
    f.value[1][1] = ms + 1.5f;
    return f;
}

/** A stereo chorus frame with `voices` voices spread around ms. */
ModulationHistory::Frame chorusVoices (float ms, int voices)
{
    auto f = stereoChorus (ms);
    f.voices = voices;
    for (int c = 0; c < 2; ++c)
        for (int v = 0; v < voices; ++v)
            f.value[c][v] = ms + 0.7f * (float)v + 0.4f * (float)c;
    return f;
}

struct ScreenDrawing : ::testing::Test
{
    tovan::test::ScopedSkin skin { tovan::Skin::onyx };
    VorlanProcessor processor;
    VorlanScreen screen { processor };
    double t = 20.0;
    int produced = 0;

    void SetUp() override { placeAsInTheEditor (screen); }

    /** One display frame with a few new frames of a slow sweep. */
    void frame (int frames = 4)
    {
        for (int i = 0; i < frames; ++i, ++produced)
            processor.modulationHistory.push (stereoChorus (13.5f + 1.4f * std::sin (0.02f * (float)produced)));
        screen.onFrame (t += 1.0 / 60.0);
    }

    void run (int displayFrames)
    {
        for (int i = 0; i < displayFrames; ++i)
            frame();
    }

    /** Paints into `kept` only the area the latest frame asked to repaint, if it asked since
        `requestsBefore`, as a window would; returns the area's size in pixels (0 for none). */
    int paintWhatWasAsked (juce::Image& kept, float scale, int requestsBefore)
    {
        if (screen.plotRepaintRequests() == requestsBefore)
            return 0;
        const auto region = screen.lastPlotRepaintRegion();
        juce::Graphics g (kept);
        g.addTransform (juce::AffineTransform::scale (scale));
        if (g.reduceClipRegion (region))
            screen.paintEntireComponent (g, false);
        int pixels = 0;
        for (const auto& r : region)
            pixels += r.getWidth() * r.getHeight();
        return pixels;
    }

    struct Renders
    {
        int background, plot, grid;
    };
    Renders rendersDuring (const std::function<void()>& action)
    {
        const Renders before { screen.backgroundRenders(), screen.staticLayerRenders(), screen.gridLayerRenders() };
        action();
        return { screen.backgroundRenders() - before.background, screen.staticLayerRenders() - before.plot,
                 screen.gridLayerRenders() - before.grid };
    }
};

bool same (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

TEST_F (ScreenDrawing, TheCachedLayersRenderAgainOnlyWhenTheirKeyChanges)
{
    struct Step
    {
        const char* what;
        std::function<void()> action;
        int background, plot, grid;
    };
    const auto paint = [this] (float scale) { return [this, scale] { paintScreen (screen, scale); }; };
    const auto moveTo = [this] (Point p) { screen.mouseMove (mouseAt (screen, p)); };
    const auto handle = [this] { return screen.handleCentre() + productPlot.getPosition().toFloat(); };

    const Step steps[] = {
        { "first paint", paint (2.0f), 1, 1, 1 },
        { "again", paint (2.0f), 0, 0, 0 },
        { "frames arrive: only the traces move",
          [&]
          {
              run (30);
              paintScreen (screen, 2.0f);
          },
          0, 0, 0 },
        { "a 1x display still renders at scale 2", paint (1.0f), 0, 0, 0 },
        { "scale 3", paint (3.0f), 1, 1, 1 },
        { "back to 2", paint (2.0f), 1, 1, 1 },
        { "the depth changes",
          [&]
          {
              setParameter (processor, ids::depth, 60.0f);
              frame();
              paintScreen (screen, 2.0f);
          },
          0, 1, 0 },
        { "drift changes nothing drawn in the layer",
          [&]
          {
              setParameter (processor, ids::drift, 10.0f);
              frame();
              paintScreen (screen, 2.0f);
          },
          0, 0, 0 },
        { "the mouse over the plot, away from the handle",
          [&]
          {
              moveTo ({ 400.0f, 80.0f });
              paintScreen (screen, 2.0f);
              moveTo ({ 420.0f, 90.0f });
              paintScreen (screen, 2.0f);
          },
          0, 0, 0 },
        { "the handle lights up",
          [&]
          {
              moveTo (handle());
              paintScreen (screen, 2.0f);
          },
          0, 1, 0 },
        { "and goes dark",
          [&]
          {
              moveTo (handle() + Point (40.0f, 0.0f));
              paintScreen (screen, 2.0f);
          },
          0, 1, 0 },
        { "a new plot rectangle",
          [&]
          {
              screen.setPlotArea (productPlot.withHeight (180));
              paintScreen (screen, 2.0f);
          },
          0, 1, 1 },
        { "a new size",
          [&]
          {
              screen.setSize (700, 536);
              paintScreen (screen, 2.0f);
          },
          1, 1, 1 },
    };
    for (const auto& s : steps)
    {
        const auto r = rendersDuring (s.action);
        EXPECT_EQ (r.background, s.background) << s.what;
        EXPECT_EQ (r.plot, s.plot) << s.what;
        EXPECT_EQ (r.grid, s.grid) << s.what << ": the grid under the layer";
    }
}

TEST_F (ScreenDrawing, AFrameRepaintsWhereTheTracesWereAndGoAndTheResultIsTheFullPicture)
{
    // A full paint after every frame against a picture kept up to date by painting only the area
    // each frame asked for: a trace left behind or drawn outside that area shows as a difference.
    const auto plotPixels = productPlot.getWidth() * productPlot.getHeight();
    for (const auto scale : { 1.0f, 1.5f, 2.0f, 2.25f })
    {
        setParameter (processor, ids::voices, 2.0f);
        run (250); // a window full of the slow sweep
        auto kept = paintScreen (screen, scale);
        int largestRepaint = 0;
        const auto frames = [&] (int count, const std::function<ModulationHistory::Frame (int)>& make)
        {
            for (int i = 0; i < count; ++i)
            {
                const auto requests = screen.plotRepaintRequests();
                for (int k = 0; k < 4; ++k, ++produced)
                    processor.modulationHistory.push (make (produced));
                screen.onFrame (t += 1.0 / 60.0);
                largestRepaint = std::max (largestRepaint, paintWhatWasAsked (kept, scale, requests));
            }
        };
        // Where the cached layer is copied pixel for pixel (scale 2) the pictures are the same to the
        // bit; where it is resampled, JUCE's resampler rounds a pixel by one level differently
        // depending on where the painted span starts, so one level is allowed there.
        const auto tolerance = scale == 2.0f ? 0 : 1;
        const auto expectTheFullPicture = [&] (const char* after)
        {
            EXPECT_EQ (tovan::test::countDifferentPixels (kept, paintScreen (screen, scale), tolerance), 0)
                << after << " at " << scale;
        };

        frames (60, [] (int n) { return stereoChorus (13.5f + 1.4f * std::sin (0.02f * (float)n)); });
        expectTheFullPicture ("a slow sweep");
        EXPECT_LT (largestRepaint, plotPixels * 3 / 4) << "a slow sweep repaints its band, not the plot";

        frames (60, [] (int n) { return stereoChorus (13.5f + 6.0f * std::sin (0.3f * (float)n)); });
        expectTheFullPicture ("a sweep across the whole plot and beyond");

        frames (40,
                [] (int n)
                {
                    auto f = stereoChorus (12.0f + 0.02f * (float)(n % 50));
                    f.channels = 1;
                    return f;
                });
        expectTheFullPicture ("mono frames: the right traces and the R label go");

        frames (40,
                [] (int n)
                {
                    auto f = stereoChorus (14.0f);
                    f.mode = n % 80 < 40 ? indexOf (Mode::flanger) : indexOf (Mode::chorus);
                    return f;
                });
        expectTheFullPicture ("frames of another mode leave a gap that slides");

        for (const auto voices : { 4, 1, 3 })
        {
            setParameter (processor, ids::voices, (float)voices);
            frames (50, [voices] (int n)
                    { return chorusVoices (12.5f + 1.5f * std::sin (0.05f * (float)n), n % 120 < 100 ? voices : 2); });
            expectTheFullPicture ("voices come and go, stereo");
        }
        setParameter (processor, ids::voices, 2.0f);

        frames (300, [] (int) { return stereoChorus (14.0f); });
        expectTheFullPicture ("flat traces");
        largestRepaint = 0;
        frames (10, [] (int) { return stereoChorus (14.0f); });
        EXPECT_LT (largestRepaint, plotPixels / 2) << "flat traces repaint a strip around them and their labels";
    }
}

/** Pixels of the plot whose every channel is brighter than 235: the main trace's core, in practice. */
int whitePixelsInPlot (const juce::Image& image, float scale)
{
    const auto plot = (productPlot.toFloat() * scale).getSmallestIntegerContainer();
    int count = 0;
    for (auto y = plot.getY(); y < plot.getBottom(); ++y)
        for (auto x = plot.getX(); x < plot.getRight(); ++x)
            if (const auto c = image.getPixelAt (x, y); std::min ({ c.getRed(), c.getGreen(), c.getBlue() }) > 235)
                ++count;
    return count;
}

TEST_F (ScreenDrawing, TheMainTraceKeepsItsWhiteCoreOverTheDashedRightTracesAtEveryScale)
{
    // The right channel's dashed traces are drawn between the left ones; whatever colour they
    // leave in the context, the main trace over them stays white, in whole paints and in a picture
    // kept up to date by partial repaints alone.
    for (const auto scale : { 1.0f, 1.5f, 2.0f })
    {
        run (250);
        auto kept = paintScreen (screen, scale);
        for (int i = 0; i < 120; ++i)
        {
            const auto requests = screen.plotRepaintRequests();
            frame();
            paintWhatWasAsked (kept, scale, requests);
        }
        ASSERT_TRUE (screen.traces().stereo());
        const auto whole = paintScreen (screen, scale);
        EXPECT_GT (whitePixelsInPlot (whole, scale), (int)(300 * scale)) << "a whole paint at " << scale;
        EXPECT_GT (whitePixelsInPlot (kept, scale), (int)(300 * scale)) << "partial repaints at " << scale;
    }
}

TEST_F (ScreenDrawing, AFrameThatMovesTheDepthOrRateRepaintsWhereTheGroupWasAndGoesAndTheResultIsTheFullPicture)
{
    // Automated settings move the band's edges, the reference and the handle group every frame,
    // over a grid that stays. A full paint after every frame against a picture kept up to date by
    // painting only the area each frame asked for: any part of the group left behind, or drawn
    // into the static layer outside the part brought up to date, shows as a difference.
    struct Case
    {
        const char* what;
        juce::String id;
        std::function<float (int)> value;
        /** The largest share of the plot a frame may repaint beyond what flat traces alone ask for. */
        float share;
    };
    const Case cases[] = {
        { "the depth sweeps", ids::depth, [] (int n) { return 45.0f + 10.0f * std::sin (0.05f * (float)n); }, 0.05f },
        { "the depth jumps", ids::depth, [] (int n) { return n % 20 < 10 ? 30.0f : 55.0f; }, 0.4f },
        { "the rate sweeps", ids::rate, [] (int n) { return 0.8f + 0.1f * std::sin (0.05f * (float)n); }, 0.05f },
        { "the delay moves the reference", ids::delay,
          [] (int n) { return 14.0f + 0.5f * std::sin (0.05f * (float)n); }, 0.1f },
    };
    const auto plotPixels = productPlot.getWidth() * productPlot.getHeight();
    for (const auto scale : { 1.0f, 1.5f, 2.0f })
    {
        for (const auto& c : cases)
        {
            setParameter (processor, c.id, c.value (0));
            run (250);
            auto kept = paintScreen (screen, scale);
            int largestRepaint = 0;
            const auto frames = [&] (int from, int to, float flat, bool hold = false)
            {
                for (int n = from; n <= to; ++n)
                {
                    const auto requests = screen.plotRepaintRequests();
                    setParameter (processor, c.id, c.value (hold ? from : n));
                    for (int k = 0; k < 4; ++k, ++produced)
                        processor.modulationHistory.push (
                            stereoChorus (flat > 0.0f ? flat : 13.5f + 1.4f * std::sin (0.02f * (float)produced)));
                    screen.onFrame (t += 1.0 / 60.0);
                    largestRepaint = std::max (largestRepaint, paintWhatWasAsked (kept, scale, requests));
                    if (n % 8 == 0)
                    {
                        EXPECT_EQ (tovan::test::countDifferentPixels (kept, paintScreen (screen, scale), 0), 0)
                            << c.what << ", frame " << n << " at " << scale;
                    }
                }
            };
            const auto renders = rendersDuring (
                [&]
                {
                    frames (1, 24, 0.0f);
                    // Once the window holds flat traces only, what the group alone costs shows.
                    for (int i = 0; i < 250; ++i)
                    {
                        for (int k = 0; k < 4; ++k, ++produced)
                            processor.modulationHistory.push (stereoChorus (14.0f));
                        screen.onFrame (t += 1.0 / 60.0);
                    }
                    kept = paintScreen (screen, scale);
                    largestRepaint = 0;
                    frames (25, 48, 14.0f);
                });
            // Beside what the flat traces alone ask for, with the setting held.
            const auto moving = largestRepaint;
            largestRepaint = 0;
            frames (49, 56, 14.0f, true);
            EXPECT_LE ((float)(moving - largestRepaint), c.share * (float)plotPixels) << c.what << " at " << scale;
            EXPECT_GT (renders.plot, 0) << c.what << ": the static layer follows";
            EXPECT_EQ (renders.grid, 0) << c.what << ": the grid stays";
        }
    }
}

TEST_F (ScreenDrawing, ARepaintIsABandOfRowsPerAreaAndTheHandleGroupAboveTheTracesKeepsItsOwnWidth)
{
    // Flat traces low in the plot and a depth that climbs: the handle group rises above them. No
    // two rectangles of a request share a row (side by side they would cut every drawing into
    // pieces), and the rows that only the handle group needs are repainted at its width.
    setParameter (processor, ids::depth, 40.0f);
    for (int i = 0; i < 250; ++i)
    {
        for (int k = 0; k < 4; ++k, ++produced)
            processor.modulationHistory.push (stereoChorus (12.5f));
        screen.onFrame (t += 1.0 / 60.0);
    }
    int narrowBands = 0;
    for (int n = 1; n <= 20; ++n)
    {
        setParameter (processor, ids::depth, 40.0f + (float)n);
        for (int k = 0; k < 4; ++k, ++produced)
            processor.modulationHistory.push (stereoChorus (12.5f));
        screen.onFrame (t += 1.0 / 60.0);
        const auto region = screen.lastPlotRepaintRegion();
        for (const auto& a : region)
            for (const auto& b : region)
                EXPECT_TRUE (&a == &b || a.getBottom() <= b.getY() || b.getBottom() <= a.getY())
                    << a.toString() << " and " << b.toString() << " share rows, frame " << n;
        const auto top = region.getBounds().getY();
        for (const auto& r : region)
            if (r.getY() == top && r.getWidth() < productPlot.getWidth() / 2)
                ++narrowBands;
    }
    EXPECT_EQ (narrowBands, 20) << "the rows above the traces hold only the handle group";
}

TEST_F (ScreenDrawing, AStaticLayerBroughtUpToDateInPartsIsTheLayerDrawnWhole)
{
    // Each step changes what the static layer holds; the picture it gives is compared with the one
    // after another scale has made the layer draw itself again from scratch.
    const auto handle = [this] { return screen.handleCentre() + productPlot.getPosition().toFloat(); };
    const auto moveTo = [this] (Point p) { screen.mouseMove (mouseAt (screen, p)); };
    const auto set = [this] (const juce::String& id, float value)
    {
        return [this, id, value]
        {
            setParameter (processor, id, value);
            frame();
        };
    };
    struct Step
    {
        const char* what;
        std::function<void()> action;
    };
    const Step steps[] = {
        { "the depth", set (ids::depth, 40.0f) },
        { "the depth again", set (ids::depth, 44.0f) },
        { "the rate", set (ids::rate, 0.7f) },
        { "the delay", set (ids::delay, 13.0f) },
        { "the handle lights up", [&] { moveTo (handle()); } },
        { "the depth under a lit handle", set (ids::depth, 46.0f) },
        { "and the handle goes dark", [&] { moveTo (handle() + Point (60.0f, 30.0f)); } },
        { "the mouse leaves",
          [&] {
              screen.mouseExit (mouseAt (screen, { 5.0f, 300.0f }));
          } },
        { "the depth once more", set (ids::depth, 30.0f) },
    };
    run (100);
    // A scale of 2.25 puts the band's right end inside a pixel column of the layer, and the plot's
    // edges inside pixel columns and rows of the window. Below 2 the layer is stretched to the
    // window once and then brought up to date where it changes, as the layer itself is.
    for (const auto scale : { 1.0f, 1.5f, 2.0f, 2.25f })
    {
        paintScreen (screen, scale);
        for (const auto& s : steps)
        {
            s.action();
            const auto inParts = paintScreen (screen, scale);
            paintScreen (screen, scale + 2.0f);
            EXPECT_EQ (tovan::test::countDifferentPixels (inParts, paintScreen (screen, scale), 0), 0)
                << s.what << " at " << scale;
        }
    }
}

TEST_F (ScreenDrawing, AnEmptyPlotPaintsStoneOnly)
{
    screen.setPlotArea ({});
    run (10);
    const auto image = paintScreen (screen, 1.0f);
    EXPECT_EQ (screen.staticLayerRenders(), 0);
    EXPECT_EQ (image.getPixelAt (300, 100).getAlpha(), 255) << "the screen is opaque";
}

TEST_F (ScreenDrawing, EveryPixelIsCoveredAtEveryScaleWithNoSeamAroundThePlot)
{
    // The stone is not copied under the plot, whose layer covers it; at scales and positions that
    // put the plot's edges between device pixels no gap may open there.
    run (100);
    for (const auto& plot : { productPlot, juce::Rectangle<int> (23, 11, 681, 187) })
    {
        screen.setPlotArea (plot);
        for (const auto scale : { 1.0f, 1.25f, 1.5f, 2.0f, 2.5f, 3.0f })
        {
            const auto image = paintScreen (screen, scale);
            int uncovered = 0;
            for (int y = 0; y < image.getHeight(); ++y)
                for (int x = 0; x < image.getWidth(); ++x)
                    uncovered += image.getPixelAt (x, y).getAlpha() < 255 ? 1 : 0;
            EXPECT_EQ (uncovered, 0) << plot.toString() << " at " << scale;
        }
    }
}

TEST_F (ScreenDrawing, TheHoverReadoutShowsOnlyOverRecordedFramesOfTheShownMode)
{
    run (300);
    const auto plain = paintScreen (screen, 1.0f);
    const auto readoutAt = [&] (Point p)
    {
        screen.mouseMove (mouseAt (screen, p));
        const auto image = paintScreen (screen, 1.0f);
        screen.mouseExit (mouseAt (screen, p));
        return !same (image, plain);
    };
    EXPECT_TRUE (readoutAt ({ 500.0f, 100.0f }));
    EXPECT_FALSE (readoutAt ({ 60.0f, 100.0f })) << "left of the time span";
    EXPECT_FALSE (readoutAt ({ 690.0f, 100.0f })) << "right of now";
    EXPECT_FALSE (readoutAt ({ 500.0f, 190.0f })) << "over the time labels";

    // Frames older than the recording are empty: 300 display frames hold 5 s, the window 3.3 s.
    setParameter (processor, ids::mode, valueOf (Mode::flanger));
    frame();
    const auto flanger = paintScreen (screen, 1.0f);
    screen.mouseMove (mouseAt (screen, { 500.0f, 100.0f }));
    EXPECT_TRUE (same (paintScreen (screen, 1.0f), flanger)) << "frames of another mode read nothing";
}

//==================================================================================================
// Pictures of the screen, driven by the engine itself so that the history holds real sweeps.

struct ModeScene
{
    const char* name;
    int mode;
    std::map<juce::String, float> values;
};

const ModeScene scenes[] = {
    { "chorus",
      indexOf (Mode::chorus),
      { { ids::voices, 3.0f },
        { ids::rate, 0.6f },
        { ids::depth, 55.0f },
        { ids::spread, 60.0f },
        { ids::drift, 25.0f } } },
    { "flanger",
      indexOf (Mode::flanger),
      { { ids::rate, 0.35f }, { ids::delay, 4.0f }, { ids::depth, 80.0f }, { ids::spread, 40.0f } } },
    { "phaser",
      indexOf (Mode::phaser),
      { { ids::rate, 0.5f }, { ids::centre, 1500.0f }, { ids::depth, 60.0f }, { ids::spread, 30.0f } } },
    { "vibrato", indexOf (Mode::vibrato), { { ids::rate, 4.2f }, { ids::depth, 45.0f }, { ids::spread, 0.0f } } },
    { "throughzero",
      indexOf (Mode::throughZero),
      { { ids::rate, 0.8f }, { ids::delay, 6.0f }, { ids::depth, 75.0f }, { ids::spread, 25.0f } } },
};

TEST (ScreenPictures, EachModeWithARunningSweepAtOneAndTwoTimes)
{
    tovan::test::ScopedSkin skin { tovan::Skin::onyx };
    for (const auto& scene : scenes)
    {
        auto engine = engineFor (scene.mode, scene.values);

        VorlanScreen screen (*engine.processor);
        placeAsInTheEditor (screen);
        play (engine, screen, screen.currentWindow() + 1.5);

        const auto traces = screen.traces();
        EXPECT_FALSE (traces.left (0).path.isEmpty()) << scene.name;
        EXPECT_TRUE (traces.stereo()) << scene.name;

        const auto withReadout = scene.mode == indexOf (Mode::chorus);
        for (const auto scale : { 1.0f, 2.0f })
        {
            auto image = plotStrip (paintScreen (screen, scale), scale);
            tovan::test::writePng (
                image, tovan::test::snapshotFolder().getChildFile (juce::String ("vorlan-screen-") + scene.name + "@" +
                                                                   juce::String ((int)scale) + "x.png"));
        }
        if (withReadout)
        {
            screen.mouseMove (mouseAt (screen, { 470.0f, 110.0f }));
            for (const auto scale : { 1.0f, 2.0f })
                tovan::test::writePng (plotStrip (paintScreen (screen, scale), scale),
                                       tovan::test::snapshotFolder().getChildFile (
                                           "vorlan-screen-chorus-readout@" + juce::String ((int)scale) + "x.png"));
            screen.mouseMove (mouseAt (screen, screen.handleCentre() + productPlot.getPosition().toFloat()));
            tovan::test::writePng (plotStrip (paintScreen (screen, 2.0f), 2.0f),
                                   tovan::test::snapshotFolder().getChildFile ("vorlan-screen-chorus-hot@2x.png"));
        }
    }
}

} // namespace
} // namespace vorlan
