/*
 * Checks the layout of Panel, the pixels of its static paint functions and its snapping to device
 * pixels. Layout tests compare exact rectangles. Paint tests render into an off-screen image under
 * a chosen skin and then sample single pixels or measure the area that holds ink. Expected colours
 * are computed from the same Theme values, so a palette change alone does not break them, while a
 * change of an alpha or an inset does.
 */
#include "gui/Fonts.h"
#include "gui/Panel.h"
#include "gui/compat/StringBounds.h"
#include "tests/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

namespace tovan
{
namespace
{
// Compares channel by channel, alpha included, with the tolerance itself still accepted. One
// channel too far off is enough to fail.
bool near (juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs (a.getAlpha() - b.getAlpha()) <= tolerance && std::abs (a.getRed() - b.getRed()) <= tolerance &&
           std::abs (a.getGreen() - b.getGreen()) <= tolerance && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

juce::String describe (juce::Colour c) { return c.toDisplayString (true); }

TEST (Panel, ContentBoundsLeaveMarginsAndATitleStrip)
{
    struct Case
    {
        int w, h;
        const char* title;
        juce::Rectangle<int> content;
    };
    // The margins are 12 at the sides and 10 above and below, and a title takes 18 more from the
    // top. For 200 x 100 that gives y = 10 + 18 = 28 and height 100 - 28 - 10 = 62. At 100 x 30
    // only 10 rows remain for the title strip, so y stops at 20 with height 0. Sizes too small for
    // the margins give an empty rectangle at (12, 10).
    for (const auto& c : { Case { 100, 30, "Levels", { 12, 20, 76, 0 } }, Case { 100, 30, "", { 12, 10, 76, 10 } },
                           Case { 200, 100, "Levels", { 12, 28, 176, 62 } },
                           Case { 20, 15, "Levels", { 12, 10, 0, 0 } }, Case { 0, 0, "", { 12, 10, 0, 0 } } })
    {
        Panel panel (c.title, Panel::Style::surface);
        panel.setSize (c.w, c.h);
        EXPECT_EQ (panel.getContentBounds(), c.content) << c.w << " x " << c.h << " '" << c.title << "'";
    }
}

TEST (Panel, IgnoresClicksButItsChildrenTakeThem)
{
    Panel panel ("Meters", Panel::Style::screen);
    // Both flags start as the opposite of what is expected, so a call that left them untouched
    // would fail.
    bool self = true, children = false;
    panel.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_TRUE (children);
}

TEST (Panel, ReadoutTagAlphasFollowTheEmphasis)
{
    test::ScopedSkin skin (Skin::dark);
    const auto& theme = Theme::screen();
    const auto font = Theme::font (22.0f, Weight::extraBold);
    const juce::Rectangle<float> r (0.0f, 0.0f, 80.0f, 30.0f);
    const auto fill = theme.base.withAlpha (0.94f);

    struct Case
    {
        float emphasis, outlineScale, textAlpha;
    };
    // The outline scale runs from 0.6 to 1 and the text alpha from 0.78 to 1, both linear in the
    // emphasis: 0.5 gives 0.6 + 0.2 = 0.8 and 0.78 + 0.11 = 0.89. The last two cases show that an
    // emphasis outside 0 to 1 is clamped.
    for (const auto& c : { Case { 1.0f, 1.0f, 1.0f }, Case { 0.0f, 0.6f, 0.78f }, Case { 0.5f, 0.8f, 0.89f },
                           Case { 3.0f, 1.0f, 1.0f }, Case { -1.0f, 0.6f, 0.78f } })
    {
        const auto image = test::paintImage (
            80, 30, [&] (juce::Graphics& g) { Panel::paintReadoutTag (g, r, "MM", font, c.emphasis); });

        // Premultiplied blending over a transparent image costs a few levels of rounding.
        const auto edge = fill.overlaidWith (theme.outline.withMultipliedAlpha (c.outlineScale));
        EXPECT_TRUE (near (image.getPixelAt (40, 0), edge, 4))
            << c.emphasis << ": " << describe (image.getPixelAt (40, 0)) << " vs " << describe (edge);
        EXPECT_TRUE (near (image.getPixelAt (4, 15), fill, 1)) << "the tag's body";

        // The pixel furthest from the body colour lies inside a stroke of the text.
        auto inked = fill;
        float furthest = 0.0f;
        // The scan stays 4 rows and 10 columns inside the 80 x 30 tag, so that the outline cannot
        // be taken for text.
        for (int y = 4; y < 26; ++y)
            for (int x = 10; x < 70; ++x)
            {
                const auto p = image.getPixelAt (x, y);
                const auto d = std::abs (p.getPerceivedBrightness() - fill.getPerceivedBrightness());
                if (d > furthest)
                {
                    furthest = d;
                    inked = p;
                }
            }
        const auto ink = fill.overlaidWith (theme.text.withAlpha (c.textAlpha));
        EXPECT_TRUE (near (inked, ink, 3)) << c.emphasis << ": " << describe (inked) << " vs " << describe (ink);
    }
}

TEST (Panel, ReadoutTagWidthIsTheTextWidthPlusPadding)
{
    const auto font = Theme::font (11.0f, Weight::medium);
    EXPECT_EQ (Panel::readoutTagWidth (font, "-12.5 dB"), compat::stringWidth (font, "-12.5 dB") + 16);
    // Empty text still gets the full padding of 16.
    EXPECT_EQ (Panel::readoutTagWidth (font, ""), 16);
}

TEST (Panel, LcdGlassIsInsetBySixAndNeverNegative)
{
    EXPECT_EQ (Panel::lcdGlass ({ 10.0f, 20.0f, 100.0f, 50.0f }), juce::Rectangle<float> (16.0f, 26.0f, 88.0f, 38.0f));
    // 10 - 12 and 4 - 12 are both negative, so the size becomes 0 x 0, while the origin still
    // moves in by 6.
    EXPECT_EQ (Panel::lcdGlass ({ 0.0f, 0.0f, 10.0f, 4.0f }), juce::Rectangle<float> (6.0f, 6.0f, 0.0f, 0.0f));
}

TEST (Panel, LightSurfacePanelDrawsOnlyItsTitleAndRule)
{
    test::ScopedSkin skin (Skin::light);
    Panel untitled ({}, Panel::Style::surface), titled ("Dynamics", Panel::Style::surface);
    untitled.setSize (200, 80);
    titled.setSize (200, 80);
    EXPECT_TRUE (test::inkBounds (untitled.createComponentSnapshot (untitled.getLocalBounds()), 0).isEmpty());

    const auto ink = test::inkBounds (titled.createComponentSnapshot (titled.getLocalBounds()));
    // With the next check this keeps the ink of title and rule within rows 9 to 22.
    EXPECT_GE (ink.getY(), 9);
    EXPECT_LE (ink.getBottom(), 9 + 14);
    EXPECT_EQ (ink.getRight(), 200 - 12) << "the rule runs to the title box's right edge";

    const auto image = test::paintImage (50, 50,
                                         [] (juce::Graphics& g) {
                                             Panel::paintSurface (g, { 0, 0, 50, 50 }, 12);
                                         });
    EXPECT_TRUE (test::inkBounds (image, 0).isEmpty());
}

TEST (Panel, ScreensAreLcdWindowsOnTheLightSkinAndSurfacesElsewhere)
{
    const juce::Rectangle<float> r (0.0f, 0.0f, 120.0f, 60.0f);
    // Paints into a fresh 120 x 60 image and samples one pixel at (30, 40), well away from the
    // edges and corners.
    const auto centreOf = [&] (auto paint) { return test::paintImage (120, 60, paint).getPixelAt (30, 40); };

    {
        test::ScopedSkin skin (Skin::light);
        const auto screen = centreOf ([&] (juce::Graphics& g) { Panel::paintScreen (g, r, 12.0f); });
        const auto window = centreOf ([&] (juce::Graphics& g) { Panel::paintLcdWindow (g, r); });
        EXPECT_EQ (screen, window);
        EXPECT_TRUE (near (screen, Theme::screen().widget, 12)) << describe (screen) << " is the LCD glass";
    }
    for (const auto skin : { Skin::dark, Skin::onyx })
    {
        test::ScopedSkin applied (skin);
        const auto screen = centreOf ([&] (juce::Graphics& g) { Panel::paintScreen (g, r, 12.0f); });
        const auto surface = centreOf ([&] (juce::Graphics& g) { Panel::paintSurface (g, r, 12.0f); });
        EXPECT_EQ (screen, surface);
        // Two empty images would also compare equal; the alpha shows that something was painted.
        EXPECT_GT (screen.getAlpha(), 200);
    }
}

TEST (Panel, SnapToDeviceGoesThroughThePositionInTheTopLevel)
{
    juce::Component top, middle, child;
    top.setBounds (0, 0, 200, 200);
    top.addAndMakeVisible (middle);
    middle.setBounds (5, 3, 150, 150);
    middle.addAndMakeVisible (child);
    child.setBounds (6, 4, 100, 100); // at (11, 7) in the top level

    juce::Image image (juce::Image::ARGB, 10, 10, true);
    juce::Graphics g (image);
    // The scale of the graphics context stands for the display's pixel density: one logical unit
    // is two device pixels here.
    g.addTransform (juce::AffineTransform::scale (2.0f));

    // (0.25 + 7) x 2 = 14.5 rounds away from zero to 15: 7.5 - 7.
    EXPECT_FLOAT_EQ (Panel::snapToDevice (child, g, 0.25f, true), 0.5f);
    // (0.2 + 11) x 2 = 22.4 rounds to 22: 11 - 11.
    EXPECT_FLOAT_EQ (Panel::snapToDevice (child, g, 0.2f, false), 0.0f);
    // 0.3 x 2 = 0.6 rounds to 1 device pixel, which is 0.5 logical units, with no offset to add or
    // take away.
    EXPECT_FLOAT_EQ (Panel::snapToDevice (top, g, 0.3f, false), 0.5f) << "the top level is its own origin";

    juce::Graphics plain (image);
    EXPECT_FLOAT_EQ (Panel::snapToDevice (child, plain, 0.5f, true), 1.0f) << "(0.5 + 7) rounds away to 8";
}

} // namespace
} // namespace tovan
