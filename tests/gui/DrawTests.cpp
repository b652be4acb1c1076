/*
 * Paints the shared drawing helpers into small images and reads single pixels back, at spots
 * chosen to fall on one part of the shape, such as a key's side or a lamp's glow. Most colours are
 * compared with a small tolerance per channel, since blending rounds. Tests whose colours depend
 * on the skin hold a ScopedSkin while they paint and while they look up the expected Theme colour.
 */
#include "gui/Draw.h"
#include "gui/Theme.h"
#include "tests/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

namespace tovan
{
namespace
{
using test::paintImage;
using test::ScopedSkin;

const juce::Colour keyColour (0xff8090a0);

// The tolerance is inclusive and applies to each channel by itself, alpha too, so a transparent
// pixel never passes for an opaque one.
bool near (juce::Colour a, juce::Colour b, int tolerance = 3)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance &&
           std::abs (a.getBlue() - b.getBlue()) <= tolerance && std::abs (a.getAlpha() - b.getAlpha()) <= tolerance;
}

juce::Image key (float pressed)
{
    return paintImage (80, 40,
                       [pressed] (juce::Graphics& g) {
                           // The face spans rows 10 to 29 when up. Column 40 is its middle, clear
                           // of the rounded corners.
                           draw::raised (g, { 10.0f, 10.0f, 60.0f, 20.0f }, 4.0f, keyColour, pressed);
                       });
}

TEST (DrawRaised, UpKeyShowsThreeRowsOfSide)
{
    const auto up = key (0.0f);
    const auto side = keyColour.darker (0.32f);
    for (int y : { 30, 31, 32 })
        EXPECT_TRUE (near (up.getPixelAt (40, y), side)) << "row " << y << ": " << up.getPixelAt (40, y).toString();
    EXPECT_TRUE (near (up.getPixelAt (40, 20), keyColour)) << "face";
    // Row 11 lies just inside the top edge, where the face is lightened 22 percent towards white.
    EXPECT_TRUE (near (up.getPixelAt (40, 11), keyColour.interpolatedWith (juce::Colours::white, 0.22f)))
        << "highlight row on a dark key: " << up.getPixelAt (40, 11).toString();
}

TEST (DrawRaised, PressedKeyShowsNoSideBelowItsFace)
{
    const auto down = key (1.0f);
    for (int y : { 30, 31 })
        EXPECT_TRUE (near (down.getPixelAt (40, y), keyColour)) << "row " << y << " is face";
    // Sinking by 3 moves the face to rows 13 to 32, so row 12 is left bare, rows 30 and 31 turn
    // from side to face, and row 33 is the first below it.
    EXPECT_EQ (down.getPixelAt (40, 12).getAlpha(), 0) << "the face sank by 3 px";
    EXPECT_LT (down.getPixelAt (40, 33).getAlpha(), 40) << "only the faint shadow below";
}

TEST (DrawLed, OnColourFollowsTheSurface)
{
    ScopedSkin dark (Skin::dark);
    EXPECT_EQ (draw::ledOnColour (juce::Colours::white), Theme::skinAccent());
    EXPECT_EQ (draw::ledOnColour (juce::Colours::grey), juce::Colour (0xfffff8e6));
    EXPECT_EQ (draw::ledOnColour (juce::Colours::black), juce::Colour (0xfffff8e6));
}

TEST (DrawLed, LitLampGlowsUnlitDoesNot)
{
    ScopedSkin dark (Skin::dark);
    const auto lamp = [] (bool on) {
        return paintImage (20, 20,
                           [on] (juce::Graphics& g) {
                               draw::led (g, { 10.0f, 10.0f }, on, juce::Colours::red);
                           });
    };
    const auto lit = lamp (true);
    const auto unlit = lamp (false);
    EXPECT_TRUE (near (lit.getPixelAt (10, 10), juce::Colours::red));
    // Four pixels above the lamp's centre, outside its body, so only a glow can colour it.
    EXPECT_GT (lit.getPixelAt (10, 6).getAlpha(), 40) << "glow beyond the lamp";
    EXPECT_EQ (unlit.getPixelAt (10, 6).getAlpha(), 0);
    EXPECT_EQ (unlit.getPixelAt (10, 10).getRed(), Theme::get().textOff.darker (0.1f).getRed());
}

TEST (DrawFocusRing, ColourPerSkin)
{
    const auto ringPixel = []
    {
        // Row 7 is three pixels above the shape's top edge at 10, so the pixel read belongs to a
        // ring drawn outside the shape.
        return paintImage (40, 40,
                           [] (juce::Graphics& g) {
                               draw::focusRing (g, { 10.0f, 10.0f, 20.0f, 20.0f }, 2.0f);
                           })
            .getPixelAt (20, 7);
    };
    {
        ScopedSkin light (Skin::light);
        EXPECT_TRUE (near (ringPixel(), Theme::get().text, 8)) << ringPixel().toString();
    }
    ScopedSkin onyx (Skin::onyx);
    EXPECT_TRUE (near (ringPixel(), Theme::get().accent.primary, 8)) << ringPixel().toString();
}

struct Filled : juce::Component
{
    void paint (juce::Graphics& g) override
    {
        // The layer must exist before the fill and last until paint returns, since it fades what
        // is drawn during its lifetime.
        draw::DisabledLayer layer (g, *this);
        g.fillAll (juce::Colours::white);
    }
};

TEST (DrawDisabledLayer, DisabledComponentPaintsAtFortyPercent)
{
    Filled component;
    component.setBounds (0, 0, 10, 10);
    EXPECT_EQ (component.createComponentSnapshot (component.getLocalBounds()).getPixelAt (5, 5).getAlpha(), 255);

    component.setEnabled (false);
    const auto alpha = component.createComponentSnapshot (component.getLocalBounds()).getPixelAt (5, 5).getAlpha();
    // 40 percent of 255 is 102; the margin of 2 allows for rounding.
    EXPECT_NEAR (alpha, 102, 2);
}

} // namespace
} // namespace tovan
