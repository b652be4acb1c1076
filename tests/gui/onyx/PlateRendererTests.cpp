/*
 * Renders stone plates and checks the pixels that come out: image size and format, repeatability,
 * what the variant and the finish may change, and how far the shadows stray from JUCE's own. The
 * tests that compare images go through render, which fills in glow and chamfer so that each names
 * just what it varies. To tell the plate's body from its margin, a test rebuilds the outline in
 * the plate's units, maps it with unitsToDevice and reads a coverage mask beside the image. The
 * last test checks nothing and leaves PNG files for the eye.
 */
#include "gui/onyx/PlateRenderer.h"
#include "gui/onyx/ShadowCache.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/onyx/ImageCompare.h"

#include <gtest/gtest.h>

namespace tovan::onyx
{
namespace
{
constexpr juce::Point<int> productPlate { 682, 150 };
constexpr float productChamfer = 18.0f;

juce::Point<float> glowFor (juce::Point<int> size) { return { 0.3f * static_cast<float> (size.x), 6.4f }; }

// The chamfer follows from the width: under 120 it is 12, so the strip 76 wide gets 12 and the
// plate 150 wide gets 18. A test that rebuilds the outline with productChamfer therefore needs a
// plate at least 120 wide.
juce::Image render (juce::Point<int> size, float scale, Finish finish, int variant,
                    detail::PlateShortcuts shortcuts = {})
{
    return detail::renderPlate (size, scale, finish, variant, glowFor (size), size.x < 120 ? 12.0f : productChamfer,
                                shortcuts);
}

/** The plate's drawing transform: units to device pixels. */
juce::AffineTransform unitsToDevice (float scale)
{
    // The margin is added before the scaling, so at scale 2 the plate's corner (0, 0) lands on
    // device pixel 40 * 1.6 = 64. Sizes have to be divided by 0.8 before they are used with this
    // transform, as W and H are below.
    return juce::AffineTransform::translation (40.0f, 40.0f).scaled (0.8f * scale);
}

using onyx::detail::chamfered;

TEST (PlateRenderer, ImageHoldsThePlateAndItsShadowMargin)
{
    struct Case
    {
        juce::Point<int> size;
        float scale;
        int width, height;
    };
    // Each side is size * scale plus two margins of 40 * 0.8 * scale. The first width is 682 * 2 +
    // 2 * 64 = 1492, and the second is 76 * 4 + 2 * 128 = 560. An empty plate still has its
    // margins, which gives 128.
    const Case cases[] = {
        { { 682, 150 }, 2.0f, 1492, 428 },
        { { 76, 500 }, 4.0f, 560, 2256 },
        { { 0, 0 }, 2.0f, 128, 128 },
    };
    for (const auto& c : cases)
    {
        const auto image = renderPlate (c.size, c.scale, Finish::purple, 37, glowFor (c.size), 12.0f);
        EXPECT_EQ (image.getWidth(), c.width);
        EXPECT_EQ (image.getHeight(), c.height);
        EXPECT_EQ (image.getFormat(), juce::Image::ARGB);
    }
}

TEST (PlateRenderer, AScaleThatIsNotPositiveGivesATransparentImage)
{
    // The image must be valid and not null, with no pixel that holds ink.
    const auto image = renderPlate ({ 100, 50 }, 0.0f, Finish::purple, 1, {}, 12.0f);
    EXPECT_TRUE (image.isValid());
    EXPECT_TRUE (test::inkBounds (image, 0).isEmpty());
}

TEST (PlateRandom, FirstDrawsOfVariantZero)
{
    // The three draws come from one generator, so they pin its step as well as its seeding. A
    // change to either would alter the texture of plates already in use.
    detail::PlateRandom random (0);
    EXPECT_FLOAT_EQ (random.next(), 0.69550526f);
    EXPECT_FLOAT_EQ (random.next(), 0.15381312f);
    EXPECT_FLOAT_EQ (random.next(), 0.05719143f);
}

TEST (PlateRandom, SeedArithmeticWrapsAroundInThirtyTwoBits)
{
    // Each value is the first draw of a fresh generator, so these two lines test the seeding of a
    // large and of a negative variant apart from each other.
    EXPECT_FLOAT_EQ (detail::PlateRandom (23).next(), 0.19761353f);
    EXPECT_FLOAT_EQ (detail::PlateRandom (-1).next(), 0.67367446f);
}

TEST (PlateRenderer, SameArgumentsGiveTheSameBytes)
{
    const auto first = render (productPlate, 2.0f, Finish::purple, 23);
    const auto second = render (productPlate, 2.0f, Finish::purple, 23);
    EXPECT_EQ (test::countDifferentPixels (first, second, 0), 0);
}

TEST (PlateRenderer, WorkSavingShortcutsChangeNoPixel)
{
    struct Case
    {
        juce::Point<int> size;
        float scale;
        Finish finish;
    };
    const Case cases[] = { { productPlate, 2.0f, Finish::purple },
                           { { 76, 300 }, 3.0f, Finish::black },
                           { { 150, 90 }, 2.5f, Finish::purple } };
    for (const auto& c : cases)
    {
        const auto quick = render (c.size, c.scale, c.finish, 35);
        // One false for each shortcut, against the defaults used by the quick image. The flags are
        // given by position, so one added later has to be switched off here too, or both images
        // would be drawn with it.
        const auto plain =
            render (c.size, c.scale, c.finish, 35, { false, false, false, false, false, false, false, false });
        EXPECT_EQ (test::countDifferentPixels (quick, plain, 0), 0) << c.size.toString() << " at " << c.scale;
    }
}

TEST (PlateRenderer, VariantsDifferOnlyInsideTheStoneField)
{
    constexpr float scale = 2.0f;
    const auto a = render (productPlate, scale, Finish::purple, 23);
    const auto b = render (productPlate, scale, Finish::purple, 35);

    // The stone field's clip, with the device pixel it touches at its anti-aliased edge.
    const auto W = 682.0f / 0.8f, H = 150.0f / 0.8f;
    // The field lies 3 units inside the plate on every side, and its chamfer is one unit smaller
    // than the plate's.
    const auto field = chamfered ({ 3.0f, 3.0f, W - 6.0f, H - 6.0f }, productChamfer - 1.0f);
    const auto coverage = test::pathCoverage (field, unitsToDevice (scale), a.getWidth(), a.getHeight());

    // Pixels whose surroundings are partly covered count on neither side, since the soft edge may
    // or may not show the texture. The outermost rows and columns are skipped so that each pixel
    // looked at has neighbours all round.
    int outsideDifferent = 0, inside = 0, insideDifferent = 0;
    for (int y = 1; y < a.getHeight() - 1; ++y)
        for (int x = 1; x < a.getWidth() - 1; ++x)
        {
            const bool differs = a.getPixelAt (x, y) != b.getPixelAt (x, y);
            if (test::maxCoverageAround (coverage, x, y) == 0)
                outsideDifferent += differs ? 1 : 0;
            else if (test::minCoverageAround (coverage, x, y) == 255)
            {
                ++inside;
                insideDifferent += differs ? 1 : 0;
            }
        }
    EXPECT_EQ (outsideDifferent, 0);
    EXPECT_GT (insideDifferent, inside / 2) << "the texture, blobs, strata and scratches follow the variant";
}

TEST (PlateRenderer, FinishesShareEveryAlphaAndDifferInColour)
{
    const auto purple = render ({ 200, 80 }, 2.0f, Finish::purple, 23);
    const auto black = render ({ 200, 80 }, 2.0f, Finish::black, 23);
    int alphaDifferent = 0, colourDifferent = 0;
    for (int y = 0; y < purple.getHeight(); ++y)
        for (int x = 0; x < purple.getWidth(); ++x)
        {
            const auto p = purple.getPixelAt (x, y), b = black.getPixelAt (x, y);
            alphaDifferent += p.getAlpha() != b.getAlpha() ? 1 : 0;
            // This comparison takes in alpha as well, but the check that no alpha differs leaves
            // colour as the sole cause.
            colourDifferent += p != b ? 1 : 0;
        }
    EXPECT_EQ (alphaDifferent, 0);
    // The body is 400 x 160 = 64000 of the image's 528 x 288 = 152064 pixels. A quarter of the
    // image, 38016, is thus more than half of the body's pixel count.
    EXPECT_GT (colourDifferent, purple.getWidth() * purple.getHeight() / 4);
}

TEST (PlateRenderer, ShadowsLookLikeJuceDropShadows)
{
    // Outside the body only the two drop shadows are drawn: compare them with JUCE's own.
    for (const auto scale : { 2.0f, 3.0f })
    {
        const auto plate = render (productPlate, scale, Finish::purple, 23);
        const auto W = 682.0f / 0.8f, H = 150.0f / 0.8f;
        juce::Image reference (juce::Image::ARGB, plate.getWidth(), plate.getHeight(), true);
        {
            juce::Graphics g (reference);
            g.addTransform (unitsToDevice (scale));
            juce::DropShadow (juce::Colours::black.withAlpha (0.55f), 30, {})
                .drawForPath (g, chamfered ({ 0.0f, 0.0f, W, H }, productChamfer));
            juce::DropShadow (juce::Colours::black.withAlpha (0.95f), 22, { 0, 14 })
                .drawForPath (g, chamfered ({ 4.0f, 8.0f, W - 8.0f, H - 8.0f }, productChamfer));
        }
        const auto body = test::pathCoverage (chamfered ({ 0.0f, 0.0f, W, H }, productChamfer), unitsToDevice (scale),
                                              plate.getWidth(), plate.getHeight());
        // Two measures are kept because they catch different faults: the worst pixel shows a local
        // break, the mean a shadow that is slightly too dark or too light all over.
        int worst = 0;
        double total = 0.0;
        int counted = 0;
        for (int y = 1; y < plate.getHeight() - 1; ++y)
            for (int x = 1; x < plate.getWidth() - 1; ++x)
                if (test::maxCoverageAround (body, x, y) == 0)
                {
                    const auto difference =
                        std::abs (plate.getPixelAt (x, y).getAlpha() - reference.getPixelAt (x, y).getAlpha());
                    worst = std::max (worst, difference);
                    total += difference;
                    ++counted;
                }
        EXPECT_LE (worst, 16) << "at scale " << scale; // see DropShadow.SpreadsLikeJucesDropShadow
        EXPECT_LT (total / counted, 1.0) << "at scale " << scale;
    }
}

TEST (PlateRenderer, WritesBothFinishesToLookAt)
{
    for (const auto finish : { Finish::purple, Finish::black })
        for (const auto scale : { 2.0f, 4.0f })
        {
            const auto name = juce::String ("plate-") + (finish == Finish::purple ? "purple" : "black") + "-x" +
                              juce::String (static_cast<int> (scale)) + ".png";
            // Each finish has its own variant, 23 for purple and 35 for black, and the scale goes
            // into the name, as in plate-purple-x2.png, so that no image overwrites another.
            test::writePng (render (productPlate, scale, finish, finish == Finish::purple ? 23 : 35),
                            test::snapshotFolder().getChildFile (name));
        }
    test::writePng (render ({ 76, 500 }, 2.0f, Finish::purple, 37),
                    test::snapshotFolder().getChildFile ("plate-strip-purple-x2.png"));
}
} // namespace
} // namespace tovan::onyx
