// The modulation screen over the settings a user turns: every mode at depths from none to full, the
// control that moves the band at its ends, drift off and full, a free and a synced rate. At each,
// every text lies inside the plot and clear of the others, a sweep of half depth or more fills a
// useful share of the value grid, and the DEPTH handle gives back the depth it was grabbed at.

#include "product/EngineFixture.h"
#include "product/Modes.h"
#include "product/ScreenTestSupport.h"
#include "tests/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

namespace vorlan
{
namespace
{
using namespace vorlan::test;
using Rect = juce::Rectangle<float>;
using Point = juce::Point<float>;

struct Setting
{
    int mode;
    float depth;
    /** The delay (Chorus, Flanger, Vibrato, Through-Zero) or the Phaser's centre. */
    float control;
    float drift;
    /** 0 for a synced rate, else the free rate in Hz. */
    float rateHz;
};

juce::String describe (const Setting& s)
{
    return "mode " + juce::String (s.mode) + ", depth " + juce::String (s.depth) + " %, " +
           (s.mode == indexOf (Mode::phaser) ? "centre " : "delay ") + juce::String (s.control) + ", drift " +
           juce::String (s.drift) + " %, " + (s.rateHz > 0.0f ? "rate " + juce::String (s.rateHz) + " Hz" : "synced");
}

/** The grid: for the Flanger and the Through-Zero the delay from its floor (0.3 ms) through 2 and
    12 ms to 20 ms, the Chorus's and Vibrato's delay at its ends, the Phaser's centre from 100 Hz to
    8 kHz. */
std::vector<Setting> settingsGrid()
{
    std::vector<Setting> grid;
    const auto controlsOf = [] (int mode) -> std::vector<float>
    {
        switch (mode)
        {
        case indexOf (Mode::flanger):
        case indexOf (Mode::throughZero):
            return { 0.3f, 2.0f, 12.0f, 20.0f };
        case indexOf (Mode::phaser):
            return { 100.0f, 1700.0f, 5000.0f, 8000.0f };
        default:
            return { 0.3f, 40.0f };
        }
    };
    for (int mode = 0; mode < modeCount; ++mode)
        for (const auto depth : { 0.0f, 50.0f, 90.0f, 100.0f })
            for (const auto control : controlsOf (mode))
                for (const auto drift : { 0.0f, 100.0f })
                    for (const auto rate : { 0.6f, 10.0f, 0.0f })
                        grid.push_back ({ mode, depth, control, drift, rate });
    return grid;
}

/** A synced rate as the engine would publish it: the note 2/1 at 120 bpm. */
constexpr float syncedRateHz = 0.25f;
constexpr int syncedNote = 18;

void apply (VorlanProcessor& processor, const Setting& s)
{
    setParameter (processor, ids::mode, (float)s.mode);
    setParameter (processor, ids::depth, s.depth);
    setParameter (processor, ids::drift, s.drift);
    setParameter (processor, ids::delay, s.mode == indexOf (Mode::phaser) ? 12.0f : s.control);
    setParameter (processor, ids::centre, s.mode == indexOf (Mode::phaser) ? s.control : 800.0f);
    setParameter (processor, ids::sync, s.rateHz > 0.0f ? 0.0f : 1.0f);
    setParameter (processor, ids::note, (float)syncedNote);
    setParameter (processor, ids::rate, s.rateHz > 0.0f ? s.rateHz : 0.6f);
    processor.currentRateHz.store (s.rateHz > 0.0f ? s.rateHz : syncedRateHz);
}

/** Where the newest points of the left and right main traces end, in the axis's unit: at either
    end of the reach, both at one end, both level in the middle, and a mono picture. */
struct Ending
{
    float left, right;
    int channels;
};

std::vector<Ending> endingsFor (const screen::Span& r)
{
    const auto mid = (r.lo + r.hi) / 2.0f;
    return { { r.hi, r.lo, 2 }, { r.lo, r.hi, 2 }, { r.lo, r.lo, 2 }, { r.hi, r.hi, 2 },
             { mid, mid, 2 },   { r.lo, r.lo, 1 }, { r.hi, r.hi, 1 } };
}

/** A screen fed with a ramp of frames ending at `ending`, played back up to its newest frame. */
void feed (VorlanProcessor& processor, VorlanScreen& screen, const Ending& ending, double& now, int frames = 60)
{
    const auto s = screen.currentSettings();
    for (int i = 0; i < frames; ++i)
    {
        const auto towards = (float)(i + 1) / (float)frames;
        ModulationHistory::Frame f;
        f.mode = indexOf (s.mode);
        f.voices = s.voices;
        f.channels = ending.channels;
        for (int v = 0; v < s.voices; ++v)
        {
            f.value[0][v] = ending.left * (0.8f + 0.2f * towards);
            f.value[1][v] = ending.right * (1.2f - 0.2f * towards);
        }
        processor.modulationHistory.push (f);
    }
    screen.onFrame (now += 0.1);
    for (int i = 0; i < 40 && screen.playback().lag() > 0.0; ++i)
        screen.onFrame (now += 0.1);
}

/** How many marks the handle group has (they come first). */
constexpr std::ptrdiff_t handleMarks = 4;

/** Every text lies inside the plot and clear of every other, where the glyphs fall at the scale,
    and none but the readout (whose plate is drawn over them) lies on the marks: the handle, the
    bracket, and the lines the traces run flat along. */
void expectTextsInsideAndApart (const std::vector<screen::PlacedText>& texts, const std::vector<Rect>& marks, Rect plot,
                                float scale, const juce::String& what)
{
    std::vector<Rect> boxes;
    for (const auto& t : texts)
    {
        const auto box = screen::footprint (t, scale);
        boxes.push_back (box);
        EXPECT_TRUE (plot.contains (box)) << what << " @" << scale << ": " << t.role << " \"" << t.text << "\" at "
                                          << box.toString() << " leaves the plot";
        if (!t.plate.isEmpty())
        {
            auto bare = t;
            bare.plate = {};
            const auto glyphs = screen::footprint (bare, scale);
            EXPECT_TRUE (t.plate.contains (glyphs))
                << what << " @" << scale << ": " << t.role << " \"" << t.text
                << "\" is wider than its plate: " << glyphs.toString() << " in " << t.plate.toString();
        }
        const juce::String role (t.role);
        if (role == "readout")
            continue;
        // The channel labels stand at their traces' ends, above or below them, flat or not.
        const auto checked = role == "L" || role == "R" ? marks.begin() + handleMarks : marks.end();
        for (auto mark = marks.begin(); mark != checked; ++mark)
            EXPECT_FALSE (box.intersects (*mark)) << what << " @" << scale << ": " << t.role << " \"" << t.text << "\" "
                                                  << box.toString() << " lies on the mark at " << mark->toString();
    }
    for (size_t i = 0; i < texts.size(); ++i)
        for (size_t j = i + 1; j < texts.size(); ++j)
            EXPECT_FALSE (boxes[i].intersects (boxes[j]))
                << what << " @" << scale << ": " << texts[i].role << " \"" << texts[i].text << "\" "
                << boxes[i].toString() << " overlaps " << texts[j].role << " \"" << texts[j].text << "\" "
                << boxes[j].toString();
}

/** What no text but the readout may lie on: the handle group's marks and, where the Phaser's band
    is held at 20 Hz or 20 kHz, the line along which the traces then run flat (with their glow). */
std::vector<Rect> marksOf (const VorlanScreen& screen)
{
    const auto shown = screen.marksShown();
    std::vector<Rect> marks (shown.begin(), shown.end());
    const auto reach = screen.reach (screen.currentSettings());
    const auto flatAt = [&] (float value)
    { marks.push_back (Rect (44.0f, screen.yFor (value) - 2.0f, (float)productPlot.getWidth() - 60.0f, 4.0f)); };
    if (screen.currentAxis().log && reach.hi >= 20000.0f)
        flatAt (20000.0f);
    if (screen.currentAxis().log && reach.lo <= 20.0f)
        flatAt (20.0f);
    return marks;
}

void expectTextsInsideAndApart (const VorlanScreen& screen, const juce::String& what)
{
    const Rect plot (0.0f, 0.0f, (float)productPlot.getWidth(), (float)productPlot.getHeight());
    const auto texts = screen.textsShown();
    for (const auto scale : { 1.0f, 1.5f, 2.0f })
        expectTextsInsideAndApart (texts, marksOf (screen), plot, scale, what);
}

struct SheetCell
{
    const char* caption;
    int mode;
    std::map<juce::String, float> values;
    /** Where the mouse rests, in screen coordinates, when the cell shows the readout. */
    std::optional<Point> pointer;
};

const SheetCell sheetCells[] = {
    { "Chorus 0.3 ms, 100 %, drift 100 %",
      indexOf (Mode::chorus),
      { { ids::delay, 0.3f }, { ids::depth, 100.0f }, { ids::drift, 100.0f }, { ids::voices, 3.0f } },
      {} },
    { "Chorus 40 ms, 50 %, drift 100 %, synced 1/8",
      indexOf (Mode::chorus),
      { { ids::delay, 40.0f },
        { ids::depth, 50.0f },
        { ids::drift, 100.0f },
        { ids::sync, 1.0f },
        { ids::note, 8.0f } },
      {} },
    { "Flanger 12 ms, 100 %", indexOf (Mode::flanger), { { ids::delay, 12.0f }, { ids::depth, 100.0f } }, {} },
    { "Flanger 2 ms, 100 %", indexOf (Mode::flanger), { { ids::delay, 2.0f }, { ids::depth, 100.0f } }, {} },
    { "Flanger 20 ms, 90 %, drift 100 %, readout",
      indexOf (Mode::flanger),
      { { ids::delay, 20.0f }, { ids::depth, 90.0f }, { ids::drift, 100.0f } },
      Point (600.0f, 40.0f) },
    { "Flanger 0.3 ms, 50 %, 10 Hz",
      indexOf (Mode::flanger),
      { { ids::delay, 0.3f }, { ids::depth, 50.0f }, { ids::rate, 10.0f } },
      {} },
    { "Phaser 8 kHz, 80 %", indexOf (Mode::phaser), { { ids::centre, 8000.0f }, { ids::depth, 80.0f } }, {} },
    { "Phaser 1.7 kHz, 100 %", indexOf (Mode::phaser), { { ids::centre, 1700.0f }, { ids::depth, 100.0f } }, {} },
    { "Phaser 100 Hz, 100 %, drift 100 %, 10 Hz",
      indexOf (Mode::phaser),
      { { ids::centre, 100.0f }, { ids::depth, 100.0f }, { ids::drift, 100.0f }, { ids::rate, 10.0f } },
      {} },
    { "Phaser 5 kHz, 100 %, readout",
      indexOf (Mode::phaser),
      { { ids::centre, 5000.0f }, { ids::depth, 100.0f } },
      Point (650.0f, 150.0f) },
    { "Vibrato 100 %, drift 100 %, 10 Hz",
      indexOf (Mode::vibrato),
      { { ids::depth, 100.0f }, { ids::drift, 100.0f }, { ids::rate, 10.0f } },
      {} },
    { "Vibrato 0 %, synced 1/4",
      indexOf (Mode::vibrato),
      { { ids::depth, 0.0f }, { ids::sync, 1.0f }, { ids::note, 11.0f } },
      {} },
    { "Through-Zero 20 ms, 100 %, drift 100 %",
      indexOf (Mode::throughZero),
      { { ids::delay, 20.0f }, { ids::depth, 100.0f }, { ids::drift, 100.0f } },
      {} },
    { "Through-Zero 2 ms, 50 %", indexOf (Mode::throughZero), { { ids::delay, 2.0f }, { ids::depth, 50.0f } }, {} },
    { "Through-Zero 0.3 ms, 100 %, readout",
      indexOf (Mode::throughZero),
      { { ids::delay, 0.3f }, { ids::depth, 100.0f } },
      Point (120.0f, 60.0f) },
    { "Chorus 12 ms, 90 %, four voices, 0.01 Hz",
      indexOf (Mode::chorus),
      { { ids::depth, 90.0f }, { ids::voices, 4.0f }, { ids::rate, 0.01f } },
      {} },
};

struct ScreenSettings : ::testing::Test
{
    tovan::test::ScopedSkin skin { tovan::Skin::onyx };
    VorlanProcessor processor;
    double now = 50.0;

    std::unique_ptr<VorlanScreen> open()
    {
        auto screen = std::make_unique<VorlanScreen> (processor);
        placeAsInTheEditor (*screen);
        screen->onFrame (now += 1.0 / 60.0);
        return screen;
    }

    float depth() const { return parameterValue (processor, ids::depth); }
};

/** Where the mouse rests for the readout: the plot's corners, its middle and where the sheet's cells
    put it. */
const Point readoutPointers[] = { Point (70.0f, 12.0f),   Point (686.0f, 12.0f),  Point (686.0f, 175.0f),
                                  Point (70.0f, 175.0f),  Point (380.0f, 100.0f), Point (600.0f, 40.0f),
                                  Point (650.0f, 150.0f), Point (120.0f, 60.0f) };

/** The texts of a screen whose traces end at each place of their reach, then with the readout at
    each resting place of the mouse over a whole window of frames. */
void expectTextsApartWhereverTheTracesEndAndTheMouseRests (VorlanProcessor& processor, VorlanScreen& screen,
                                                           double& now, const juce::String& what)
{
    const auto endings = endingsFor (screen.reach (screen.currentSettings()));
    for (const auto& ending : endings)
    {
        feed (processor, screen, ending, now);
        ASSERT_GE (screen.textsShown().size(), 8u) << what;
        expectTextsInsideAndApart (screen, what + ", traces ending at " + juce::String (ending.left) + " and " +
                                               juce::String (ending.right) + " on " + juce::String (ending.channels) +
                                               " channels");
    }
    feed (processor, screen, endings.front(), now, VorlanScreen::longestLookBack + 1);
    for (const auto pointer : readoutPointers)
    {
        screen.mouseMove (mouseAt (screen, pointer));
        if (screen.isOverHandle())
            continue;
        ASSERT_EQ (juce::String (screen.textsShown().back().role), "readout") << what << " at " << pointer.toString();
        expectTextsInsideAndApart (screen, what + ", readout at " + pointer.toString());
    }
}

TEST_F (ScreenSettings, EveryTextStaysInsideThePlotAndClearOfTheOthersAtEverySetting)
{
    for (const auto& setting : settingsGrid())
    {
        apply (processor, setting);
        const auto screen = open();
        expectTextsApartWhereverTheTracesEndAndTheMouseRests (processor, *screen, now, describe (setting));
    }
}

TEST (ScreenSheetSettings, EveryTextStaysInsideThePlotAndClearOfTheOthersInEachCellOfTheSheet)
{
    tovan::test::ScopedSkin skin { tovan::Skin::onyx };
    double now = 1000.0; // after the moment played
    for (const auto& cell : sheetCells)
    {
        auto engine = engineFor (cell.mode, cell.values);
        VorlanScreen screen (*engine.processor);
        placeAsInTheEditor (screen);
        // A moment of the engine publishes the rate, synced or free, which sets the window.
        play (engine, screen, 0.1);
        expectTextsApartWhereverTheTracesEndAndTheMouseRests (*engine.processor, screen, now, cell.caption);
    }
}

TEST_F (ScreenSettings, ASweepOfHalfDepthOrMoreFillsAQuarterOfTheValueGrid)
{
    // The traces may wander over the reach (the band widened by drift), which the axis is fitted to;
    // it must fill at least a quarter of the value grid (y 22 to H - 30). The Phaser's fixed log axis
    // is excepted, and so are sweeps too narrow for even the narrowest axis, 2 ms.
    const auto grid = (float)productPlot.getHeight() - 52.0f;
    for (const auto& setting : settingsGrid())
    {
        if (setting.depth < 50.0f || setting.mode == indexOf (Mode::phaser))
            continue;
        apply (processor, setting);
        const auto screen = open();
        const auto axis = screen->currentAxis();
        const auto r = screen->reach (screen->currentSettings());
        const auto extent = screen->yFor (r.lo) - screen->yFor (r.hi);
        if (axis.hi - axis.lo <= screen::axisSpans[0])
            continue;
        EXPECT_GE (extent, grid / 4.0f) << describe (setting) << " on " << axis.lo << " to " << axis.hi << " ms";
        EXPECT_GE (screen->yFor (r.hi), 22.0f - 1e-3f) << describe (setting);
        EXPECT_LE (screen->yFor (r.lo), grid + 22.0f + 1e-3f) << describe (setting);
    }
}

TEST_F (ScreenSettings, TheHandleGivesBackTheDepthItWasGrabbedAt)
{
    for (const auto& setting : settingsGrid())
    {
        if (setting.rateHz == 10.0f)
            continue; // the rate plays no part in the depth's drag
        apply (processor, setting);
        const auto screen = open();
        const auto handle = screen->handleCentre() + productPlot.getPosition().toFloat();
        const auto what = describe (setting);
        for (const auto dy : { 0.0f, 1.0f, -7.0f, 23.0f })
        {
            screen->mouseDown (mouseAt (*screen, handle));
            ASSERT_TRUE (screen->isDragging()) << what;
            screen->mouseDrag (mouseAt (*screen, handle + Point (0.0f, dy)));
            screen->mouseDrag (mouseAt (*screen, handle));
            screen->mouseUp (mouseAt (*screen, handle));
            EXPECT_EQ (depth(), setting.depth) << what << ": " << dy << " px and back";
            apply (processor, setting);
            screen->onFrame (now += 1.0 / 60.0);
        }
    }
}

//==================================================================================================
// A sheet of pictures over the grid, each with a sweep the engine ran.

juce::Image sheetCell (const juce::Image& screenImage, float scale, const juce::String& caption)
{
    // The screen's plot strip under a caption.
    constexpr int captionHeight = 22;
    const auto strip = plotStrip (screenImage, scale);
    juce::Image cell (juce::Image::ARGB, strip.getWidth(), strip.getHeight() + juce::roundToInt (captionHeight * scale),
                      true);
    juce::Graphics g (cell);
    g.fillAll (juce::Colours::white);
    g.setColour (juce::Colours::black);
    g.setFont (juce::Font (15.0f * scale));
    g.drawText (caption, juce::Rectangle<float> (8.0f * scale, 0.0f, (float)cell.getWidth(), captionHeight * scale),
                juce::Justification::centredLeft);
    g.drawImageAt (strip, 0, juce::roundToInt (captionHeight * scale));
    return cell;
}

TEST (ScreenSheet, TheGridWithRunningSweepsAtOneOneAndAHalfAndTwoTimes)
{
    tovan::test::ScopedSkin skin { tovan::Skin::onyx };
    const Rect plot (0.0f, 0.0f, (float)productPlot.getWidth(), (float)productPlot.getHeight());
    constexpr int columns = 2;
    const auto rows = ((int)std::size (sheetCells) + columns - 1) / columns;
    std::map<float, juce::Image> sheets;
    int index = 0;
    for (const auto& cell : sheetCells)
    {
        auto engine = engineFor (cell.mode, cell.values);

        VorlanScreen screen (*engine.processor);
        placeAsInTheEditor (screen);
        // A first block publishes the synced rate, which sets the window.
        play (engine, screen, 0.1);
        play (engine, screen, screen.currentWindow() + 1.5);
        if (cell.pointer.has_value())
            screen.mouseMove (mouseAt (screen, *cell.pointer));

        const auto traces = screen.traces();
        EXPECT_FALSE (traces.left (0).path.isEmpty()) << cell.caption;
        const auto texts = screen.textsShown();
        if (cell.pointer.has_value())
        {
            EXPECT_EQ (juce::String (texts.back().role), "readout") << cell.caption;
        }

        // The traces the engine drew: at half depth or more, without drift (which wanders slowly,
        // so a window need not show all of it), they fill a quarter of the value grid.
        const auto s = screen.currentSettings();
        const auto axis = screen.currentAxis();
        const auto extent = screen::traceExtent (traces);
        ASSERT_TRUE (extent.points.has_value()) << cell.caption;
        if (s.depth >= 50.0f && s.drift == 0.0f && !axis.log && axis.hi - axis.lo > screen::axisSpans[0])
        {
            EXPECT_GE (extent.points->getHeight(), (plot.getHeight() - 52.0f) / 4.0f) << cell.caption;
        }
        EXPECT_TRUE (plot.contains (*extent.points)) << cell.caption << ": " << extent.points->toString();

        for (const auto scale : { 1.0f, 1.5f, 2.0f })
        {
            expectTextsInsideAndApart (texts, marksOf (screen), plot, scale, cell.caption);
            const auto image = sheetCell (paintScreen (screen, scale), scale, cell.caption);
            auto& sheet = sheets[scale];
            if (!sheet.isValid())
                sheet = juce::Image (juce::Image::ARGB, image.getWidth() * columns, image.getHeight() * rows, true);
            juce::Graphics g (sheet);
            g.drawImageAt (image, (index % columns) * image.getWidth(), (index / columns) * image.getHeight());
        }
        ++index;
    }
    for (const auto& [scale, sheet] : sheets)
        tovan::test::writePng (sheet, tovan::test::snapshotFolder().getChildFile ("vorlan-screen-settings@" +
                                                                                  juce::String (scale, 1) + "x.png"));
}

} // namespace
} // namespace vorlan
