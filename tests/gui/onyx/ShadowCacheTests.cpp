/*
 * Pins down how drop shadows are cached: which draws share an entry, when the cache empties
 * itself, and that a cached shadow looks like one drawn afresh. The tests paint through drawShadow
 * into off-screen images, then compare pixels or count entries. ShadowCache and ArtworkShelf are
 * shared instances that outlive a test, so tests that count entries clear the cache first. The
 * DropShadow tests at the end measure the blur itself, against JUCE's and at radius zero.
 */
#include "gui/ArtworkShelf.h"
#include "gui/onyx/Palette.h"
#include "gui/onyx/ShadowCache.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/onyx/ImageCompare.h"

#include <gtest/gtest.h>

namespace tovan::onyx
{
namespace
{
juce::Path roundedBox (float x, float y, float w = 40.0f, float h = 24.0f)
{
    juce::Path p;
    p.addRoundedRectangle (x, y, w, h, 3.0f);
    return p;
}

/** Draws one shadow into a fresh image and returns how many cache entries it added. */
int entriesAddedBy (const juce::Path& path, const char* name = "glass")
{
    // Counting relative to what is already there lets calls follow one another without clearing.
    // It works while the cache is below capacity; a draw that empties it first would make the
    // difference negative.
    const auto before = ShadowCache::instance().size();
    test::paintImage (120, 80,
                      [&] (juce::Graphics& g) {
                          drawShadow (g, path, juce::Colours::black.withAlpha (0.9f), 6, { 0, 2 }, name);
                      });
    return static_cast<int> (ShadowCache::instance().size() - before);
}

TEST (ShadowCache, SubPixelPositionsShareEntriesByQuarter)
{
    ShadowCache::instance().clear();
    // Positions count by their fraction in quarters: 0.05 * 4 = 0.2 and 0.1 * 4 = 0.4 round to 0,
    // while 0.2 * 4 = 0.8 rounds to 1. The order matters, as the zeros rely on entries left by
    // earlier lines.
    EXPECT_EQ (entriesAddedBy (roundedBox (10.05f, 5.0f)), 1);
    EXPECT_EQ (entriesAddedBy (roundedBox (10.1f, 5.0f)), 0) << "both fractions round to 0";
    EXPECT_EQ (entriesAddedBy (roundedBox (10.2f, 5.0f)), 1) << "0.2 rounds to a quarter";
    EXPECT_EQ (entriesAddedBy (roundedBox (30.0f, 25.0f)), 0) << "whole positions share the first entry";
    EXPECT_EQ (entriesAddedBy (roundedBox (30.0f, 25.0f), "key"), 1) << "another shape family";
    EXPECT_EQ (entriesAddedBy (roundedBox (30.0f, 25.0f, 41.0f)), 1) << "another size";
}

TEST (ShadowCache, KeysNameEveryPart)
{
    const auto key =
        ShadowCache::keyFor ("knob", { 10.3f, 4.9f, 20.0f, 18.1f }, juce::Colour (0x80000000), 8, { -1, 3 });
    // Size and position are in quarter units: 20 * 4 = 80, 18.1 * 4 = 72.4 gives 72, the fraction
    // 0.3 becomes 0.25 and 0.9 becomes 1.00. The colour is its ARGB value in decimal.
    EXPECT_EQ (key, "knob:80x72:0.25,1.00:2147483648:8:-1,3");
    EXPECT_FLOAT_EQ (ShadowCache::quarterFraction (10.125f), 0.25f) << "halves round away from zero";
    // The fraction is measured from the whole number below: -0.1 lies 0.9 above -1, and 0.9 * 4 =
    // 3.6 rounds to 4 quarters. The result can thus be 1 and is not wrapped to 0.
    EXPECT_FLOAT_EQ (ShadowCache::quarterFraction (-0.1f), 1.0f);
}

TEST (ShadowCache, AFullMapIsEmptiedBeforeTheNextEntry)
{
    auto& cache = ShadowCache::instance();
    cache.clear();
    for (int i = 0; i < static_cast<int> (ShadowCache::capacity); ++i)
        cache.find ("key" + juce::String (i), [] { return juce::Image (juce::Image::ARGB, 1, 1, true); });
    EXPECT_EQ (cache.size(), ShadowCache::capacity);
    cache.find ("key0", [] { return juce::Image(); });
    EXPECT_EQ (cache.size(), ShadowCache::capacity) << "a hit changes nothing";
    // A miss on a full map drops the old entries before adding its own, which leaves 1 rather than
    // capacity + 1. Reaching the capacity does not empty it yet.
    cache.find ("one more", [] { return juce::Image (juce::Image::ARGB, 1, 1, true); });
    EXPECT_EQ (cache.size(), 1u);
    cache.clear();
}

TEST (ShadowCache, CachedShadowMatchesADirectOne)
{
    ShadowCache::instance().clear();
    // These positions are exact quarters, so the cached shadow is kept at the very fraction it is
    // drawn at. One such as 12.1 would be moved to the nearest quarter and could differ by more
    // than rounding.
    for (const auto x : { 12.0f, 12.25f, 12.5f })
    {
        const auto path = roundedBox (x, 20.0f);
        const auto cached =
            test::paintImage (120, 80,
                              [&] (juce::Graphics& g) {
                                  drawShadow (g, path, juce::Colours::black.withAlpha (0.7f), 5, { 1, 2 }, "key");
                              });
        const auto direct =
            test::paintImage (120, 80,
                              [&] (juce::Graphics& g) {
                                  drawDropShadow (g, path, juce::Colours::black.withAlpha (0.7f), 5, { 1, 2 });
                              });
        EXPECT_EQ (test::countDifferentPixels (cached, direct, 1), 0) << x;
    }
}

TEST (ShadowCache, ShadowsKeptAtDeviceResolutionLandAsTheResampledOnes)
{
    // The same shadows drawn both ways onto the stone, at every scale an editor is shown at and
    // from component positions that fall between device pixels.
    struct Case
    {
        float scale;
        juce::Point<float> offset;
    };
    const Case cases[] = { { 1.0f, {} },
                           { 1.5f, {} },
                           { 1.5f, { 0.3f, 0.7f } },
                           { 2.0f, {} },
                           { 2.0f, { 0.25f, 0.5f } },
                           { 2.0f, { 7.0f, 3.0f } },
                           { 2.5f, { 0.1f, 0.0f } },
                           { 3.0f, { 1.0f / 3.0f, 0.0f } } };
    const auto paint = [] (const Case& c, bool onGrid)
    {
        return test::paintImage (
            150, 90,
            [&] (juce::Graphics& g)
            {
                g.fillAll (colours::stone);
                // The context and the grid must describe the same placement, or the two ways of
                // drawing would be compared at different positions. The offset is in logical
                // units: at scale 1.5 and offset 0.3, x = 12 lands at 12.3 * 1.5 = 18.45.
                g.addTransform (juce::AffineTransform::translation (c.offset));
                const DeviceGrid grid { c.scale, c.offset };
                for (const auto x : { 12.0f, 40.3f, 80.5f })
                {
                    const auto path = roundedBox (x, 20.0f + x / 10.0f);
                    if (onGrid)
                        drawShadow (g, grid, path, juce::Colours::black.withAlpha (0.8f), 6, { 0, 2 }, "glass");
                    else
                        drawShadow (g, path, juce::Colours::black.withAlpha (0.8f), 6, { 0, 2 }, "glass");
                }
            },
            c.scale);
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.scale) + " at " + c.offset.toString());
        const auto resampled = paint (c, false);
        const auto kept = paint (c, true);
        const auto again = paint (c, true); // from the device-resolution entry
        // Resampling and rendering at device resolution may round a level apart, but a repeated
        // draw copies the kept entry and has to match to the bit.
        EXPECT_EQ (test::countDifferentPixels (kept, resampled, 1), 0);
        EXPECT_EQ (test::countDifferentPixels (again, kept, 0), 0);
    }
}

TEST (ShadowCache, AShadowKeptAtDeviceResolutionIsRenderedOncePerScaleAndPosition)
{
    auto& cache = ShadowCache::instance();
    cache.clear();
    // Without a grid offset the device position is x * scale. The logical x is whole in the calls
    // below, so one logical entry serves them all and further entries are device forms.
    const auto draw = [] (float scale, float x)
    {
        test::paintImage (
            120, 80,
            [&] (juce::Graphics& g)
            {
                drawShadow (g, DeviceGrid { scale, {} }, roundedBox (x, 20.0f), juce::Colours::black.withAlpha (0.7f),
                            5, {}, "knob");
            },
            scale);
    };
    draw (2.0f, 10.0f);
    EXPECT_EQ (cache.size(), 2u) << "the logical shadow and its device form";
    draw (2.0f, 30.0f);
    EXPECT_EQ (cache.size(), 2u) << "another whole position copies the same pixels";
    // 30 * 1.5 = 45 is a whole device pixel again, so just the scale is new here. The next draw,
    // at 31 * 1.5 = 46.5, falls on a half and needs its own entry.
    draw (1.5f, 30.0f);
    EXPECT_EQ (cache.size(), 3u) << "another scale";
    draw (1.5f, 31.0f);
    EXPECT_EQ (cache.size(), 4u) << "one and a half device pixels further: another sub-pixel position";
    draw (1.0f, 31.0f);
    EXPECT_EQ (cache.size(), 4u) << "at scale 1 the logical shadow is the device one";
}

TEST (ShadowCache, AShadowDrawnAheadIsTakenInsteadOfRenderedAndLandsTheSame)
{
    // What a warm-up draws before any editor exists, put on the artwork shelf as it puts it there:
    // the paint on that grid takes it, and the window shows the same pixels as with a shadow the
    // paint rendered itself. The cases are the scales whose shadow is kept logical or at device
    // resolution, from a component that lies between device pixels too.
    struct Case
    {
        float scale;
        juce::Point<float> offset;
    };
    const Case cases[] = { { 1.0f, { 7.0f, 3.0f } }, { 2.0f, { 7.0f, 3.0f } }, { 1.5f, { 0.3f, 0.7f } } };
    auto& shelf = ArtworkShelf::instance();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.scale) + " at " + c.offset.toString());
        const DeviceGrid grid { c.scale, c.offset };
        // Starting at 12.25 puts the left edge at device x = 19.25, 38.5 and 18.825 in the three
        // cases, so it lies between pixels in each.
        const auto path = roundedBox (12.25f, 20.0f, 30.0f, 44.0f);
        const auto paint = [&]
        {
            return test::paintImage (
                150, 90,
                [&] (juce::Graphics& g)
                {
                    g.fillAll (colours::stone);
                    g.addTransform (juce::AffineTransform::translation (c.offset));
                    drawShadow (g, grid, path, juce::Colours::black.withAlpha (0.9f), 6, { 0, 2 }, "glass");
                },
                c.scale);
        };
        ShadowCache::instance().clear();
        shelf.clear();
        const auto rendered = paint();

        // The reference paint left its shadow in the cache. Without this clear the next paint
        // would hit that entry and leave the shelf untouched.
        ShadowCache::instance().clear();
        // These arguments must equal those drawShadow gets in paint, or the key would not be the
        // one that paint looks for on the shelf.
        const auto ahead = shadowAhead (path, juce::Colours::black.withAlpha (0.9f), 6, { 0, 2 }, "glass", grid);
        const std::atomic<bool> cancelled { false };
        shelf.put (ahead.key, ahead.draw (ahead.blank(), cancelled));
        const auto taken = paint();
        EXPECT_FALSE (shelf.holds (ahead.key)) << "the paint took the shadow drawn ahead";
        // Had the paint rendered the shadow itself at scale 1.5 or 2, there would be two entries:
        // the logical one and its device form.
        EXPECT_EQ (ShadowCache::instance().size(), 1u) << "and rendered none beside it";
        EXPECT_EQ (test::countDifferentPixels (taken, rendered, 0), 0);
    }
    ShadowCache::instance().clear();
    shelf.clear();
}

// A cached shadow is drawn as an image, and JUCE draws images at the opacity of the current
// colour. A context left at 20 % white must not fade it compared with opaque red.
TEST (ShadowCache, CachedShadowsIgnoreTheCurrentColour)
{
    const auto path = roundedBox (12.0f, 20.0f);
    const auto shadow = [&] (juce::Colour current)
    {
        return test::paintImage (120, 80,
                                 [&] (juce::Graphics& g)
                                 {
                                     g.setColour (current);
                                     drawShadow (g, path, juce::Colours::black.withAlpha (0.7f), 5, { 1, 2 }, "key");
                                 });
    };
    EXPECT_EQ (
        test::countDifferentPixels (shadow (juce::Colours::white.withAlpha (0.2f)), shadow (juce::Colours::red), 0), 0);
}

/** The largest and the mean difference of alpha between two images of one size. */
std::pair<int, double> alphaDifference (const juce::Image& a, const juce::Image& b)
{
    // Both images must have the same, non-empty size, since the dimensions of a drive the loops
    // and the division. The alpha bytes widen to int before the subtraction, so abs sees negative
    // differences correctly.
    int worst = 0;
    double total = 0.0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto d = std::abs (a.getPixelAt (x, y).getAlpha() - b.getPixelAt (x, y).getAlpha());
            worst = std::max (worst, d);
            total += d;
        }
    return { worst, total / (a.getWidth() * a.getHeight()) };
}

TEST (DropShadow, SpreadsLikeJucesDropShadow)
{
    // JUCE's many 8-bit passes round the faintest tail away and saturate the core a little early;
    // the three box passes follow the Gaussian more closely. The difference stays below one level
    // on average and 6 % at the worst pixel.
    struct Case
    {
        int radius;
        juce::Point<int> offset;
        float scale;
    };
    const Case cases[] = { { 1, {}, 1.0f },         { 3, { 0, 2 }, 1.0f },   { 6, { 0, 2 }, 2.0f },
                           { 12, { 2, -3 }, 1.0f }, { 22, { 0, 14 }, 1.0f }, { 30, {}, 1.5f } };
    for (const auto& c : cases)
    {
        // The shapes lie 30 units apart, so at the larger radii their shadows run into each other.
        // Their top is at y = 40, which leaves 10 units of image above even a radius of 30.
        juce::Path shape;
        shape.addRoundedRectangle (70.0f, 50.0f, 90.0f, 40.0f, 6.0f);
        shape.addEllipse (190.0f, 40.0f, 30.0f, 50.0f);
        const auto colour = juce::Colours::black.withAlpha (0.9f);
        const auto ours = test::paintImage (
            300, 160, [&] (juce::Graphics& g) { drawDropShadow (g, shape, colour, c.radius, c.offset); }, c.scale);
        const auto juces = test::paintImage (
            300, 160, [&] (juce::Graphics& g) { juce::DropShadow (colour, c.radius, c.offset).drawForPath (g, shape); },
            c.scale);
        const auto [worst, mean] = alphaDifference (ours, juces);
        EXPECT_LE (worst, 16) << "radius " << c.radius;
        EXPECT_LT (mean, 1.0) << "radius " << c.radius;
    }
}

TEST (DropShadow, ZeroRadiusCastsASharpShadow)
{
    juce::Path square;
    square.addRectangle (10.0f, 10.0f, 20.0f, 20.0f);
    const auto image = test::paintImage (40, 40,
                                         [&] (juce::Graphics& g) {
                                             drawDropShadow (g, square, juce::Colours::black, 0, { 2, 3 });
                                         });
    // The square at (10, 10) moved by (2, 3) starts at (12, 13). Threshold 254 finds fully opaque
    // pixels and 0 finds any ink, so equal bounds mean there is no soft rim.
    EXPECT_EQ (test::inkBounds (image, 254), juce::Rectangle<int> (12, 13, 20, 20));
    EXPECT_EQ (test::inkBounds (image, 0), juce::Rectangle<int> (12, 13, 20, 20));
}

TEST (DropShadow, WritesASheetToLookAt)
{
    juce::Path glass, knob, key;
    glass.addRoundedRectangle (20.0f, 20.0f, 90.0f, 30.0f, 2.5f);
    knob.addEllipse (150.0f, 15.0f, 42.0f, 38.0f);
    key.addRectangle (230.0f, 20.0f, 40.0f, 30.0f);
    const auto sheet = [&] (juce::Graphics& g)
    {
        g.fillAll (juce::Colour (0xff3a3450));
        // The shadows go down before any shape is filled, so a shape hides the part of its shadow
        // beneath it and no shadow darkens a neighbour's face.
        drawShadow (g, glass, juce::Colours::black.withAlpha (0.9f), 6, { 0, 2 }, "glass");
        drawShadow (g, knob, juce::Colours::black.withAlpha (0.7f), 8, {}, "knob");
        drawShadow (g, key, juce::Colours::black.withAlpha (0.8f), 3, {}, "key");
        g.setColour (juce::Colour (0xffc4b8f2));
        g.fillPath (glass);
        g.fillPath (knob);
        g.fillPath (key);
    };
    for (const auto scale : { 1.0f, 2.0f })
        test::writePng (
            test::paintImage (300, 80, sheet, scale),
            test::snapshotFolder().getChildFile ("shadows-x" + juce::String (static_cast<int> (scale)) + ".png"));
}
} // namespace
} // namespace tovan::onyx
