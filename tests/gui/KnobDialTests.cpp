#include "gui/onyx/Painters.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/KnobTestSupport.h"
#include "tests/gui/onyx/ImageCompare.h"

#include <gtest/gtest.h>

namespace tovan
{
namespace
{
using test::KnobRig;

constexpr float pixelScale = 4.0f; // dots of 2.6 px cover whole pixels at this scale

juce::Image paintKnob (Knob& knob, bool opaqueBackground = false)
{
    return test::paintImage (
        knob.getWidth(), knob.getHeight(),
        [&] (juce::Graphics& g)
        {
            if (opaqueBackground)
                g.fillAll (Theme::get().window);
            knob.paint (g);
        },
        pixelScale);
}

juce::Colour pixelAt (const juce::Image& image, juce::Point<float> logical)
{
    return image.getPixelAt (static_cast<int> (logical.x * pixelScale), static_cast<int> (logical.y * pixelScale));
}

juce::Point<float> polar (juce::Point<float> centre, float radius, float normalised)
{
    return centre.getPointOnCircumference (radius, juce::degreesToRadians (normalised * 270.0f - 135.0f));
}

/** How far a light dial's dot is lit: 0 in the dim colour, 1 in the lit colour. */
float dotLit (const juce::Image& image, const Knob& knob, int index)
{
    const auto& theme = Theme::get();
    const auto radius = knob.getDialArea().getWidth() / 2.0f;
    const auto size = index % 5 == 0 ? std::max (0.068f * radius, 3.4f) : std::max (0.05f * radius, 2.6f);
    const auto sample = pixelAt (
        image, polar (knob.getDialArea().getCentre(), radius - size / 2.0f - 0.5f, static_cast<float> (index) / 10.0f));
    const auto dim = theme.textOff.interpolatedWith (theme.textDim, 0.18f);
    const auto lit = theme.text;

    // Projects the sample onto the line from dim to lit, channel by channel.
    const float d[] = { dim.getFloatRed(), dim.getFloatGreen(), dim.getFloatBlue() };
    const float l[] = { lit.getFloatRed(), lit.getFloatGreen(), lit.getFloatBlue() };
    const float s[] = { sample.getFloatRed(), sample.getFloatGreen(), sample.getFloatBlue() };
    float along = 0.0f, length = 0.0f;
    for (int c = 0; c < 3; ++c)
    {
        along += (s[c] - d[c]) * (l[c] - d[c]);
        length += (l[c] - d[c]) * (l[c] - d[c]);
    }
    return along / length;
}

void expectLitDots (Knob::Style style, float value, std::initializer_list<float> expected)
{
    SCOPED_TRACE (juce::String (style == Knob::Style::bipolar ? "bipolar" : "unipolar") + " at " +
                  juce::String (value));
    test::ScopedSkin skin (Skin::light);
    KnobRig rig ("gain", style);
    rig.setNormalised (value);
    const auto image = paintKnob (rig.knob);
    int index = 0;
    for (const auto lit : expected)
    {
        EXPECT_NEAR (dotLit (image, rig.knob, index), lit, 0.06f) << "dot " << index;
        ++index;
    }
}

TEST (KnobDial, LightDotsLightUpToTheValue)
{
    expectLitDots (Knob::Style::unipolar, 0.0f, { 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 });
    expectLitDots (Knob::Style::unipolar, 1.0f, { 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1 });
    // 0.08 beyond the value the dot at 0.6 is dark; the dots up to 0.5 are fully lit.
    expectLitDots (Knob::Style::unipolar, 0.52f, { 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0 });
    // Within 0.05 outside the range a dot is partly lit: 0.58 lights the dot at 0.6 to 0.6.
    expectLitDots (Knob::Style::unipolar, 0.58f, { 1, 1, 1, 1, 1, 1, 0.6f, 0, 0, 0, 0 });
}

TEST (KnobDial, LightBipolarDotsLightFromTheCentre)
{
    expectLitDots (Knob::Style::bipolar, 0.5f, { 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0 });
    expectLitDots (Knob::Style::bipolar, 0.3f, { 0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0 });
    expectLitDots (Knob::Style::bipolar, 1.0f, { 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1 });
}

/** How colourful a pixel is: its largest channel minus its smallest (the dark skin's greys stay
    under about 12, the accent arc is far above). */
int chroma (juce::Colour c)
{
    const auto r = c.getRed(), g = c.getGreen(), b = c.getBlue();
    return std::max ({ r, g, b }) - std::min ({ r, g, b });
}

constexpr int colourful = 60;

/** The colour on a dark dial's track at a normalised position. */
juce::Colour trackAt (const juce::Image& image, const Knob& knob, float position)
{
    const auto radius = knob.getDialArea().getWidth() / 2.0f;
    return pixelAt (image, polar (knob.getDialArea().getCentre(), 0.86f * radius, position));
}

TEST (KnobDial, DarkDialDrawsNoArcAtRest)
{
    test::ScopedSkin skin (Skin::dark);
    struct Case
    {
        const char* what;
        Knob::Style style;
        float value;
        bool arc;
    };
    const Case cases[] = { { "unipolar at 0", Knob::Style::unipolar, 0.0f, false },
                           { "bipolar at the centre", Knob::Style::bipolar, 0.5f, false },
                           { "unipolar at 1", Knob::Style::unipolar, 1.0f, true } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        KnobRig rig ("gain", c.style);
        rig.setNormalised (c.value);
        const auto image = paintKnob (rig.knob, true);
        for (const auto position : { 0.15f, 0.35f, 0.65f, 0.85f })
        {
            const auto colour = trackAt (image, rig.knob, position);
            if (c.arc)
                EXPECT_GT (chroma (colour), colourful) << "at " << position;
            else
                EXPECT_LT (chroma (colour), colourful / 3) << "at " << position;
        }
        const auto tip = trackAt (image, rig.knob, c.value);
        EXPECT_GT (tip.getBrightness(), 0.85f) << "the tip dot is always drawn";
    }
}

TEST (KnobDial, DarkBipolarArcRunsFromTheCentre)
{
    test::ScopedSkin skin (Skin::dark);
    KnobRig rig ("gain", Knob::Style::bipolar);
    rig.setNormalised (0.2f);
    const auto image = paintKnob (rig.knob, true);
    EXPECT_GT (chroma (trackAt (image, rig.knob, 0.35f)), colourful);
    EXPECT_LT (chroma (trackAt (image, rig.knob, 0.65f)), colourful / 3);
    EXPECT_LT (chroma (trackAt (image, rig.knob, 0.1f)), colourful / 3);
}

TEST (KnobDial, DisabledDialFadesToFortyPercent)
{
    for (const auto skin : { Skin::light, Skin::dark })
    {
        test::ScopedSkin scoped (skin);
        KnobRig rig ("gain");
        const auto centre = rig.knob.getDialArea().getCentre();
        const auto enabled = pixelAt (paintKnob (rig.knob), centre).getAlpha();
        rig.knob.setEnabled (false);
        const auto disabled = pixelAt (paintKnob (rig.knob), centre).getAlpha();
        EXPECT_EQ (enabled, 255);
        EXPECT_NEAR (disabled, 102, 2);
    }
}

TEST (KnobDial, HoverRaisesTheLightCap)
{
    // The tight shadow below the cap moves down with the lift: compare the shadow's lower edge.
    test::ScopedSkin skin (Skin::light);
    KnobRig rig ("gain");
    const auto below = [&rig]
    {
        const auto image = paintKnob (rig.knob);
        const auto dial = rig.knob.getDialArea();
        const auto capBottom = dial.getCentreY() + 0.75f * dial.getWidth() / 2.0f;
        int lowest = 0;
        const auto end = static_cast<int> ((capBottom + 6.0f) * pixelScale);
        for (int y = static_cast<int> (capBottom * pixelScale); y < end; ++y)
            if (image.getPixelAt (static_cast<int> (dial.getCentreX() * pixelScale), y).getAlpha() > 30)
                lowest = y;
        return lowest;
    };
    const auto atRest = below();
    const juce::Point<float> at (43.0f, 30.0f);
    rig.knob.mouseEnter (test::mouseEvent (rig.knob, at, at, {}));
    rig.settle();
    EXPECT_GT (below(), atRest) << "the cap rises, so its shadow falls further";
}

TEST (KnobDial, OnyxDialIsThePearlKnobOneAboveTheDialCentre)
{
    test::ScopedSkin skin (Skin::onyx);
    KnobRig rig ("gain", Knob::Style::bipolar, 72, 100);
    rig.knob.resized();
    rig.setNormalised (0.3f);
    const auto dial = rig.knob.getDialArea();
    ASSERT_FALSE (dial.isEmpty());

    const auto expected = test::paintImage (
        rig.knob.getWidth(), rig.knob.getHeight(),
        [&] (juce::Graphics& g)
        {
            onyx::paintPearlKnob (g, dial.getCentre().translated (0.0f, -1.0f), dial.getWidth() / 2.0f / 1.45f,
                                  rig.parameter.getValue(), true, 0.0f);
        },
        pixelScale);
    const auto knob = paintKnob (rig.knob);

    // Compared over the dial area, which neither the legend nor the value glass reaches. The knob
    // keeps the light on the ridge in an image and copies it through the ridge's anti-aliased
    // outline once, where the painter composites three gradients through it: pixels along the
    // ridge's edges round a few levels differently.
    const auto area = (dial * pixelScale).getSmallestIntegerContainer();
    const auto knobDial = knob.getClippedImage (area), expectedDial = expected.getClippedImage (area);
    EXPECT_EQ (test::countDifferentPixels (knobDial, expectedDial, 8), 0);
    EXPECT_LE (test::countDifferentPixels (knobDial, expectedDial, 2), 2 * area.getWidth());
}

TEST (KnobDial, ReadoutOnlyOnyxKnobDrawsNoDial)
{
    test::ScopedSkin skin (Skin::onyx);
    KnobRig rig ("gain", Knob::Style::unipolar, 64, 22);
    rig.knob.readoutOnly = true;
    rig.knob.resized();
    rig.knob.showValue = false;
    EXPECT_TRUE (test::inkBounds (paintKnob (rig.knob), 0).isEmpty());
    rig.knob.showValue = true;
    EXPECT_FALSE (test::inkBounds (paintKnob (rig.knob), 0).isEmpty()) << "the value glass";
}

} // namespace
} // namespace tovan
