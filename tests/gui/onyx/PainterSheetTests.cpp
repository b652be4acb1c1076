/*
 * Paints the onyx painters in two ways: a small scene without text that is compared with stored
 * golden images, and a full sheet that is written out as PNGs for people to look at. Both tests
 * hand a paint function and a scale to the test support code, so one set of logical coordinates
 * serves scales 1 and 2. In the sheet, later layers cover earlier ones, so background, plate,
 * controls and screen must be painted in that order. The sheet needs the onyx skin in force while
 * it paints; the golden scene draws no text and sets no skin.
 */
#include "gui/Icons.h"
#include "gui/Theme.h"
#include "gui/onyx/Painters.h"
#include "gui/onyx/PlateRenderer.h"
#include "gui/onyx/ScreenDraw.h"
#include "gui/onyx/Stone.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/onyx/ImageCompare.h"

#include <gtest/gtest.h>

namespace tovan::onyx
{
namespace
{
using Point = juce::Point<float>;
using Rect = juce::Rectangle<float>;

juce::Path sweepTrace (Rect area)
{
    // One full sine cycle as 61 points. With the area { 272, 20, 60, 80 } the centre line is y =
    // 60 and the swing 32, so the crest is at i = 15, point (287, 28), and the trough at i = 45,
    // point (317, 92). The minus sign turns positive values upwards, since y grows downwards.
    juce::Path trace;
    for (int i = 0; i <= 60; ++i)
    {
        const auto t = static_cast<float> (i) / 60.0f;
        const Point p { area.getX() + t * area.getWidth(),
                        area.getCentreY() -
                            0.4f * area.getHeight() * std::sin (2.0f * juce::MathConstants<float>::pi * t) };
        // The first point has to open the sub-path; a line without one would start from the
        // origin.
        if (i == 0)
            trace.startNewSubPath (p);
        else
            trace.lineTo (p);
    }
    return trace;
}

//==================================================================================================
// The painters that draw no text, on stone black: the golden images.

void paintTextFreePainters (juce::Graphics& g)
{
    g.fillAll (colours::stone);

    paintGlass (g, { 10.0f, 10.0f, 58.0f, 19.0f }, Finish::black);
    // The fractional position puts the edges between device pixels, at scale 1 on both axes and at
    // scale 2 vertically, so the golden image also covers off-grid input.
    paintGlass (g, { 80.5f, 10.25f, 58.0f, 19.0f }, Finish::purple);

    paintPearlKnob (g, { 40.0f, 72.0f }, 20.0f, 0.0f, true, 0.0f);
    // Another off-grid case, with full hover. The knob snaps its centre to device pixels, so this
    // one lands on (110, 73) at scale 1 and on (110.5, 72.5) at scale 2.
    paintPearlKnob (g, { 110.3f, 72.6f }, 20.0f, 0.62f, true, 1.0f);
    paintPearlKnob (g, { 170.0f, 72.0f }, 12.0f, 1.0f, false, 0.0f);

    paintPearlKey (g, { 10.0f, 118.0f, 28.0f, 22.0f }, icons::power(), false, 0.0f);
    paintPearlKey (g, { 50.0f, 118.0f, 28.0f, 22.0f }, icons::power(), true, 0.0f);
    paintPearlKey (g, { 90.0f, 118.0f, 28.0f, 22.0f }, icons::headphones(), false, 1.0f);

    paintLed (g, { 140.0f, 129.0f }, true, 3.5f);
    paintLed (g, { 160.0f, 129.0f }, false, 3.5f);
    paintClipLed (g, { 180.0f, 129.0f }, 3.5f);

    // The gradient is built from the same rectangle that is filled, so its first and last stops
    // meet the corners of the fill.
    g.setGradientFill (nacre ({ 200.0f, 10.0f, 40.0f, 20.0f }, 1.0f));
    g.fillRect (Rect { 200.0f, 10.0f, 40.0f, 20.0f });

    paintHandle (g, { 215.0f, 60.0f }, Handle::circle, 6.0f, false, {}, 0.0f);
    paintHandle (g, { 240.0f, 60.0f }, Handle::circle, 6.0f, true, {}, 0.0f);
    paintHandle (g, { 215.0f, 90.0f }, Handle::diamond, 6.5f, false, {}, 0.0f);
    paintHandle (g, { 240.0f, 90.0f }, Handle::diamond, 6.5f, true, {}, 0.0f);

    // At scale 1, y = 115.5 is the middle of a pixel row, so the line is not split evenly over two
    // rows.
    paintDottedLine (g, { 200.0f, 115.5f, 260.0f, 115.5f }, 0.6f);
    paintDashedRule (g, { 200.0f, 122.0f, 260.0f, 122.0f }, 0.5f, 4.0f, 3.0f);
    paintScreenEdge (g, 265.0f, 10.0f, 140.0f);

    const auto trace = sweepTrace ({ 272.0f, 20.0f, 60.0f, 80.0f });
    // The fill goes first so that the stroke stays on top of it.
    fillUnderTrace (g, trace, 130.0f, 0.3f);
    strokeTrace (g, trace, 1.6f);
}

TEST (PainterGolden, TextFreePaintersAtScalesOneAndTwo)
{
    // The cast keeps the file names free of decimals: painters-x1 and painters-x2. A fractional
    // scale would need another naming scheme, as 1.5 would also end in x1.
    for (const auto scale : { 1.0f, 2.0f })
        test::expectMatchesGolden (test::paintImage (340, 150, paintTextFreePainters, scale),
                                   "painters-x" + juce::String (static_cast<int> (scale)), 4);
}

//==================================================================================================
// Every painter, on the finish's plates and on a stone screen: the sheet people look at.

void paintPlate (juce::Graphics& g, juce::Rectangle<int> area, Finish finish, int variant)
{
    // The plate is rendered at a fixed 2x whatever the sheet's scale, so it is halved again on a
    // sheet at scale 1 and maps pixel for pixel at scale 2.
    constexpr float renderScale = 2.0f, margin = 32.0f;
    const auto image = renderPlate ({ area.getWidth(), area.getHeight() }, renderScale, finish, variant,
                                    { 0.3f * static_cast<float> (area.getWidth()), 6.4f }, 18.0f);
    // Scaling comes before the translation, so the offset is in logical units. For an area at (20,
    // 16) the image starts at (-12, -16), and the plate inside its 32-unit margin starts at (20,
    // 16).
    g.drawImageTransformed (
        image, juce::AffineTransform::scale (1.0f / renderScale)
                   .translated (static_cast<float> (area.getX()) - margin, static_cast<float> (area.getY()) - margin));
}

void paintControls (juce::Graphics& g, Finish finish)
{
    // Glass windows with their texts: plain, shrunk, left-justified, and a legend under each.
    struct Window
    {
        const char* value;
        const char* unit;
        const char* legend;
    };
    // A value with a unit, a negative one, one without a unit, and one too long for the window,
    // which makes the text fitting shrink it.
    const Window windows[] = { { "12.5", "ms", "Delay" },
                               { "-3.0", "dB", "Output" },
                               { "1/16", "", "Division" },
                               { "19999.9", "Hz", "Spread Width" } };
    float x = 40.0f;
    for (const auto& w : windows)
    {
        const Rect window { x, 50.0f, 58.0f, 19.0f };
        paintLegend (g, w.legend, window.getCentreX(), 40.0f, 11.5f, 0.92f, 62.0f);
        paintGlass (g, window, finish);
        paintGlassText (g, window, withMinus (w.value), 13.0f, w.unit, 1.0f, juce::Justification::centred,
                        colours::pearlBright);
        // A step of 72 leaves 14 between windows 58 wide; the last one ends at x = 314, inside the
        // plate's right edge at 360.
        x += 72.0f;
    }
    const Rect leftGlass { 40.0f, 84.0f, 130.0f, 22.0f };
    paintGlass (g, leftGlass, finish);
    // Only the text is inset by 6; the glass keeps the full rectangle.
    paintGlassText (g, leftGlass.withTrimmedLeft (6.0f), "Through-zero", 13.0f, {}, 1.0f, juce::Justification::left,
                    colours::pearlBright);
    paintLegend (g, "dimmed", 230.0f, 100.0f, 11.5f, 0.5f, 0.0f);

    // Knobs: the sweep, hovered, small, and without ticks.
    const float values[] = { 0.0f, 0.25f, 0.5f, 0.75f, 1.0f };
    x = 62.0f;
    for (const auto v : values)
    {
        // The exact comparison is sound because v is a copy of the literal 0.5 in the table. Just
        // the middle knob is hovered.
        paintPearlKnob (g, { x, 150.0f }, 21.0f, v, true, v == 0.5f ? 1.0f : 0.0f);
        x += 62.0f;
    }
    paintPearlKnob (g, { 62.0f, 222.0f }, 11.0f, 0.3f, true, 0.0f);
    paintPearlKnob (g, { 112.0f, 222.0f }, 15.0f, 0.8f, false, 0.0f);

    // Keys and lamps.
    paintPearlKey (g, { 150.0f, 210.0f, 30.0f, 24.0f }, icons::power(), false, 0.0f);
    paintPearlKey (g, { 190.0f, 210.0f, 30.0f, 24.0f }, icons::power(), true, 0.0f);
    paintPearlKey (g, { 230.0f, 210.0f, 30.0f, 24.0f }, icons::copy(), false, 1.0f);
    paintLed (g, { 285.0f, 222.0f }, true, 3.0f);
    paintLed (g, { 302.0f, 222.0f }, false, 3.0f);
    paintClipLed (g, { 319.0f, 222.0f }, 3.0f);

    g.setGradientFill (nacre ({ 40.0f, 250.0f, 280.0f, 8.0f }, 1.0f));
    g.fillRect (Rect { 40.0f, 250.0f, 280.0f, 8.0f });
}

void paintScreen (juce::Graphics& g, Rect screen)
{
    // The stone is the backdrop, so it comes first. What follows is placed relative to the
    // screen's corner and can move with it.
    paintStone (g, screen);
    const auto x = screen.getX(), y = screen.getY();

    // The title and the level below share one strip 16 high, one justified left and the other
    // right.
    paintScreenText (g, "Sweep", { x + 12.0f, y + 8.0f, 120.0f, 16.0f }, 0.9f, 12.0f, juce::Justification::centredLeft,
                     Weight::bold);
    paintScreenText (g, withMinus ("-6 dB"), { x + 12.0f, y + 8.0f, screen.getWidth() - 24.0f, 16.0f }, 0.6f, 11.0f,
                     juce::Justification::centredRight, Weight::regular);

    for (int i = 1; i <= 3; ++i)
        paintDottedLine (
            g,
            { x + 10.0f, y + 30.5f + 36.0f * float (i), x + screen.getWidth() - 10.0f, y + 30.5f + 36.0f * float (i) },
            0.35f);
    paintDashedRule (g, { x + 10.0f, y + 48.0f, x + screen.getWidth() - 10.0f, y + 48.0f }, 0.4f, 6.0f, 4.0f);
    paintScreenEdge (g, x + screen.getWidth() - 60.0f, y + 30.0f, y + 160.0f);

    // The trace ends at x + width - 68, which is 8 short of the screen edge drawn at x + width -
    // 60.
    const auto trace = sweepTrace ({ x + 12.0f, y + 60.0f, screen.getWidth() - 80.0f, 90.0f });
    fillUnderTrace (g, trace, y + 160.0f, 0.25f);
    strokeTrace (g, trace, 1.6f);

    paintHandle (g, { x + 40.0f, y + 190.0f }, Handle::circle, 6.0f, false, {}, 0.0f);
    paintHandle (g, { x + 70.0f, y + 190.0f }, Handle::circle, 6.0f, true, {}, 0.0f);
    paintHandle (g, { x + 100.0f, y + 190.0f }, Handle::diamond, 6.5f, false, {}, 0.0f);
    paintHandle (g, { x + 130.0f, y + 190.0f }, Handle::diamond, 6.5f, true, {}, 0.0f);
    // These two carry a label and so need a font, which is why labelled handles appear here and
    // not in the golden scene.
    paintHandle (g, { x + 165.0f, y + 190.0f }, Handle::circle, 8.0f, false, "1", 10.0f);
    paintHandle (g, { x + 200.0f, y + 190.0f }, Handle::diamond, 9.0f, true, "2", 10.0f);

    paintReadoutBadge (g, { x + 12.0f, y + 214.0f, 150.0f, 46.0f }, "Depth", "72.5", "%");
    paintReadoutBadge (g, { x + 172.0f, y + 214.0f, 150.0f, 46.0f }, "Rate", withMinus ("-123.45"), "Hz");
}

void paintSheet (juce::Graphics& g, Finish finish)
{
    g.fillAll (juce::Colour (0xff121214));
    paintPlate (g, { 20, 16, 340, 252 }, finish, 23);
    paintControls (g, finish);
    // The screen comes after the plate because the plate image's margin reaches to x = 392, past
    // the screen's left edge at 380.
    paintScreen (g, { 380.0f, 16.0f, 334.0f, 270.0f });
}

TEST (PainterSheet, EveryPainterInBothFinishes)
{
    // Declared outside the loops so that the skin holds for each image; the fonts are chosen
    // through it.
    test::ScopedSkin skin (Skin::onyx);
    for (const auto finish : { Finish::purple, Finish::black })
        for (const auto scale : { 1.0f, 2.0f })
        {
            const auto image = test::paintImage (
                730, 300, [finish] (juce::Graphics& g) { paintSheet (g, finish); }, scale);
            // The opaque background has to reach all four edges. This says nothing about how the
            // painters look, which is left to the eye. A failed EXPECT does not stop the test, so
            // the PNG is still written.
            EXPECT_EQ (test::inkBounds (image, 254), image.getBounds());
            test::writePng (
                image, test::snapshotFolder().getChildFile (juce::String ("onyx-painters-") +
                                                            (finish == Finish::purple ? "purple" : "black") + "-x" +
                                                            juce::String (static_cast<int> (scale)) + ".png"));
        }
}

} // namespace
} // namespace tovan::onyx
