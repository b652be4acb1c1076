#include "gui/DevicePixels.h"
#include "gui/compat/ImageBlit.h"

#include <gtest/gtest.h>

#include <functional>

namespace tovan
{
namespace
{
/** JUCE's software renderer under another name: the direct copy leaves it alone, so every draw goes
    through JUCE's own edge tables. The reference of every comparison below. */
struct JuceOnlyRenderer : juce::LowLevelGraphicsSoftwareRenderer
{
    using juce::LowLevelGraphicsSoftwareRenderer::LowLevelGraphicsSoftwareRenderer;
};

enum class Source
{
    rgb,
    opaqueArgb,
    translucentArgb, ///< premultiplied runs of every alpha, a few pixels brighter than their alpha
    clippedRgb       ///< a subsection of a larger image: its rows lie wider apart than its width
};

/** Deterministic content: colours, and for ARGB alpha in runs (empty, opaque, anything). */
juce::Image noise (juce::Image::PixelFormat format, int width, int height, bool translucent, int seed)
{
    juce::Image image (format, width, height, false, juce::SoftwareImageType());
    juce::Random random (seed);
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < height; ++y)
    {
        auto alpha = 255;
        for (int x = 0; x < width; ++x)
        {
            auto* p = pixels.getPixelPointer (x, y);
            if (translucent && random.nextInt (6) == 0)
            {
                const int kinds[] = { 0, 255, random.nextInt (256) };
                alpha = kinds[random.nextInt (3)];
            }
            const auto channel = [&] { return static_cast<juce::uint8> (random.nextInt (alpha + 1)); };
            const auto overbright = translucent && random.nextInt (40) == 0; // saturates where JUCE does
            for (int c = 0; c < 3; ++c)
                p[c] = overbright ? static_cast<juce::uint8> (random.nextInt (256)) : channel();
            if (format == juce::Image::ARGB)
                p[juce::PixelARGB::indexA] = static_cast<juce::uint8> (alpha);
        }
    }
    return image;
}

juce::Image sourceImage (Source kind, int width, int height)
{
    switch (kind)
    {
    case Source::rgb:
        return noise (juce::Image::RGB, width, height, false, 11);
    case Source::opaqueArgb:
        return noise (juce::Image::ARGB, width, height, false, 12);
    case Source::translucentArgb:
        return noise (juce::Image::ARGB, width, height, true, 13);
    case Source::clippedRgb:
        return noise (juce::Image::RGB, width + 9, height + 4, false, 14).getClippedImage ({ 5, 3, width, height });
    }
    return {};
}

const char* nameOf (Source kind)
{
    const char* names[] = { "RGB", "opaque ARGB", "translucent ARGB", "clipped RGB" };
    return names[static_cast<int> (kind)];
}

/** The number of bytes that differ between two images of one format and size. */
int differingBytes (const juce::Image& a, const juce::Image& b)
{
    const juce::Image::BitmapData pa (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData pb (b, juce::Image::BitmapData::readOnly);
    int differing = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth() * pa.pixelStride; ++x)
            differing += pa.getLinePointer (y)[x] != pb.getLinePointer (y)[x] ? 1 : 0;
    return differing;
}

/** A repaint region as a window hands it to the renderer: several rectangles in device pixels. */
juce::RectangleList<int> raggedRegion (juce::Rectangle<int> bounds)
{
    juce::RectangleList<int> region;
    region.add ({ 3, 2, 57, 19 });
    region.add ({ 70, 5, 1, 60 });    // one column
    region.add ({ 20, 30, 45, 1 });   // one row
    region.add ({ 40, 40, 200, 90 }); // reaching out of the target
    region.add ({ -8, 100, 30, 40 });
    region.clipTo (bounds.expanded (20));
    return region;
}

/** The ragged region within the target alone: JUCE's renderer keeps a resampled image's writes
    inside the clip, not inside the target, and a window's repaint never reaches beyond it. */
juce::RectangleList<int> raggedRegionInside (juce::Rectangle<int> bounds)
{
    auto region = raggedRegion (bounds);
    region.clipTo (bounds);
    return region;
}

/** Paints the same thing into two equal targets, once through `draw` with the direct copy allowed,
    once through JUCE alone, and returns both. */
struct Painted
{
    juce::Image direct, reference;
    bool copiedDirectly = false;
    int changedBytes = 0; ///< how many bytes of the target the draw changed
};

Painted paintBoth (juce::Image::PixelFormat targetFormat, const juce::RectangleList<int>& region,
                   const std::function<void (juce::Graphics&)>& setUp,
                   const std::function<bool (juce::Graphics&)>& draw)
{
    const auto start = noise (targetFormat, 160, 120, targetFormat == juce::Image::ARGB, 7);
    Painted painted { start.createCopy(), start.createCopy() };
    const juce::Point<int> origin { 2, -3 };
    {
        juce::LowLevelGraphicsSoftwareRenderer context (painted.direct, origin, region);
        juce::Graphics g (context);
        setUp (g);
        painted.copiedDirectly = draw (g);
    }
    {
        JuceOnlyRenderer context (painted.reference, origin, region);
        juce::Graphics g (context);
        setUp (g);
        EXPECT_FALSE (draw (g)) << "the reference must be drawn by JUCE";
    }
    painted.changedBytes = differingBytes (painted.reference, start);
    return painted;
}

/** Draws through the direct copy where it is taken, through JUCE elsewhere; returns whether it was. */
bool drawEitherWay (juce::Graphics& g, const juce::Image& image, const juce::AffineTransform& transform)
{
    const auto direct = compat::blitImage (g, image, transform);
    if (!direct)
        g.drawImageTransformed (image, transform, false);
    return direct;
}

struct Placement
{
    float scale;
    juce::Point<float> translation; ///< the image's top-left in logical units
};

/** A context set up some way and an image drawn with a transform: whether our copy takes the draw
    (direct) or leaves it to JUCE. Either way the pixels must be JUCE's. */
struct HandOverCase
{
    const char* name;
    std::function<void (juce::Graphics&)> setUp;
    juce::AffineTransform transform;
    bool direct;
};

template <size_t count>
void expectEachLikeJuce (const HandOverCase (&cases)[count], const juce::RectangleList<int>& region,
                         const std::function<bool (juce::Graphics&, const juce::AffineTransform&)>& draw)
{
    for (const auto& c : cases)
    {
        const auto painted = paintBoth (
            juce::Image::ARGB, region,
            [&] (juce::Graphics& g)
            {
                if (c.setUp)
                    c.setUp (g);
            },
            [&] (juce::Graphics& g) { return draw (g, c.transform); });
        EXPECT_EQ (painted.copiedDirectly, c.direct) << c.name;
        EXPECT_EQ (differingBytes (painted.direct, painted.reference), 0) << c.name;
    }
}

TEST (ImageBlit, CopiesByteForByteAsJuceDoes)
{
    const Source sources[] = { Source::rgb, Source::opaqueArgb, Source::translucentArgb, Source::clippedRgb };
    const juce::Image::PixelFormat targets[] = { juce::Image::ARGB, juce::Image::RGB };
    // Translations that land within an eighth of a device pixel of a whole one, also below zero and
    // with the image partly outside the target.
    const Placement placements[] = {
        { 1.0f, { 13.0f, 9.0f } },  { 1.0f, { -10.97f, 58.1f } },         { 1.5f, { 6.7f, 4.0f } },
        { 1.5f, { 60.0f, -6.0f } }, { 2.0f, { 5.5f + 1.0f / 64, 3.5f } }, { 2.0f, { 40.0f, 30.0f } }
    };
    juce::Path ellipse;
    ellipse.addEllipse (-20.3f, 4.6f, 150.0f, 110.5f);
    ellipse.addRectangle (-5.0f, 92.5f, 160.0f, 20.25f); // whole rows of half coverage
    for (const auto source : sources)
        for (const auto targetFormat : targets)
            for (const auto& placement : placements)
                for (const auto underPath : { false, true })
                {
                    const auto image = sourceImage (source, 83, 67);
                    const auto transform =
                        juce::AffineTransform::scale (1.0f / placement.scale).translated (placement.translation);
                    const auto painted = paintBoth (
                        targetFormat, raggedRegion ({ 160, 120 }),
                        [&] (juce::Graphics& g)
                        {
                            g.addTransform (juce::AffineTransform::scale (placement.scale));
                            g.excludeClipRegion ({ 30, 8, 6, 5 }); // a hole
                            if (underPath)                         // soft edges: the clip becomes an edge table
                                g.reduceClipRegion (ellipse);
                        },
                        [&] (juce::Graphics& g) { return drawEitherWay (g, image, transform); });

                    const auto what = juce::String (underPath ? "under a path: " : "") + nameOf (source) + " onto " +
                                      (targetFormat == juce::Image::ARGB ? "ARGB" : "RGB") + " at " +
                                      juce::String (placement.scale) + ", " + placement.translation.toString();
                    EXPECT_TRUE (painted.copiedDirectly) << what;
                    EXPECT_GT (painted.changedBytes, 1000) << what;
                    EXPECT_EQ (differingBytes (painted.direct, painted.reference), 0) << what;
                }
}

/** Draws through the halving where it is taken, through JUCE elsewhere; returns whether it was. */
bool halveEitherWay (juce::Graphics& g, const juce::Image& image, const juce::AffineTransform& transform)
{
    const auto direct = compat::halveImage (g, image, transform);
    if (!direct)
        g.drawImageTransformed (image, transform, false);
    return direct;
}

TEST (ImageBlit, HalvesByteForByteAsJuceDoes)
{
    // A cache at twice the context's scale: in a context of scale 1 drawn at half its size, in one of
    // scale 2 at a quarter. The translations put the image's corner on whole pixels, a 32nd or a few
    // 512ths past them, below zero and partly outside the target, so that the image's soft edges,
    // its last row and column and the clip's edges all meet the resampling.
    struct Case
    {
        float contextScale;
        juce::Point<float> translation;
    };
    const Case cases[] = {
        { 1.0f, { 13.0f, 9.0f } },
        { 1.0f, { 20.25f, 10.25f } }, // every pixel reads one source pixel at full weight
        { 1.0f, { 5.0f + 1.0f / 32, 7.0f + 1.0f / 32 } },
        { 1.0f, { -10.5f, 58.0f + 3.0f / 512 } },
        { 1.0f, { 90.25f, -6.0f + 1.0f / 32 } },
        { 2.0f, { 6.0f + 1.0f / 64, 4.5f } },
        { 2.0f, { 40.0f + 1.0f / 32, 30.0f } },
    };
    const Source sources[] = { Source::rgb, Source::opaqueArgb, Source::translucentArgb, Source::clippedRgb };
    const juce::Image::PixelFormat targets[] = { juce::Image::ARGB, juce::Image::RGB };
    juce::Path ellipse;
    ellipse.addEllipse (-20.3f, 4.6f, 150.0f, 110.5f);
    ellipse.addRectangle (-5.0f, 92.5f, 160.0f, 20.25f);
    for (const auto source : sources)
        for (const auto targetFormat : targets)
            for (const auto& c : cases)
                for (const auto underPath : { false, true })
                    for (const auto opacity : { 1.0f, 0.6f })
                    {
                        // Wider than a run the halving reads at once, and odd in both directions.
                        const auto image = sourceImage (source, 611, 131);
                        const auto transform =
                            juce::AffineTransform::scale (0.5f / c.contextScale).translated (c.translation);
                        const auto painted = paintBoth (
                            targetFormat, raggedRegionInside ({ 160, 120 }),
                            [&] (juce::Graphics& g)
                            {
                                g.addTransform (juce::AffineTransform::scale (c.contextScale));
                                g.excludeClipRegion ({ 30, 8, 6, 5 });
                                g.setOpacity (opacity);
                                if (underPath)
                                    g.reduceClipRegion (ellipse);
                            },
                            [&] (juce::Graphics& g) { return halveEitherWay (g, image, transform); });
                        const auto what = juce::String (underPath ? "under a path: " : "") + nameOf (source) +
                                          " onto " + (targetFormat == juce::Image::ARGB ? "ARGB" : "RGB") + " at " +
                                          juce::String (c.contextScale) + ", " + c.translation.toString() +
                                          ", opacity " + juce::String (opacity);
                        EXPECT_TRUE (painted.copiedDirectly) << what;
                        EXPECT_GT (painted.changedBytes, 1000) << what;
                        EXPECT_EQ (differingBytes (painted.direct, painted.reference), 0) << what;
                    }
}

TEST (ImageBlit, LeavesToJuceWhatItCannotHalveExactly)
{
    const HandOverCase cases[] = {
        { "a translation between 512ths", {}, juce::AffineTransform::scale (0.5f).translated (10.4f, 3.0f), false },
        { "another scale", {}, juce::AffineTransform::scale (0.75f).translated (4.0f, 4.0f), false },
        { "half the size one way only", {}, juce::AffineTransform::scale (0.5f, 1.0f).translated (4.0f, 4.0f), false },
        { "a rotated context", [] (juce::Graphics& g) { g.addTransform (juce::AffineTransform::rotation (0.3f)); },
          juce::AffineTransform::scale (0.5f), false },
        { "low quality", [] (juce::Graphics& g) { g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality); },
          juce::AffineTransform::scale (0.5f).translated (10.0f, 3.0f), false },
        { "a transparent colour (nothing drawn)", [] (juce::Graphics& g) { g.setOpacity (0.0f); },
          juce::AffineTransform::scale (0.5f), true },
    };
    const auto image = sourceImage (Source::translucentArgb, 183, 167);
    expectEachLikeJuce (cases, raggedRegionInside ({ 160, 120 }),
                        [&] (juce::Graphics& g, const juce::AffineTransform& t)
                        { return halveEitherWay (g, image, t); });
}

TEST (ImageBlit, LeavesToJuceWhatItWouldResampleOrFade)
{
    const HandOverCase cases[] = {
        { "a fractional translation", {}, juce::AffineTransform::translation (10.4f, 3.0f), false },
        { "a scaled image", {}, juce::AffineTransform::scale (1.5f).translated (4.0f, 4.0f), false },
        { "a rotated context", [] (juce::Graphics& g) { g.addTransform (juce::AffineTransform::rotation (0.3f)); },
          juce::AffineTransform::translation (20.0f, 0.0f), false },
        { "a faded colour", [] (juce::Graphics& g) { g.setOpacity (0.5f); }, {}, false },

        { "a fraction JUCE rounds away at low quality",
          [] (juce::Graphics& g) { g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality); },
          juce::AffineTransform::translation (10.4f, 3.7f), true },
        { "a transparent colour (nothing drawn)", [] (juce::Graphics& g) { g.setOpacity (0.0f); }, {}, true },
        { "an empty clip",
          [] (juce::Graphics& g) {
              g.reduceClipRegion ({ 500, 500, 4, 4 });
          },
          {},
          true },
    };
    const auto image = sourceImage (Source::translucentArgb, 83, 67);
    expectEachLikeJuce (cases, raggedRegion ({ 160, 120 }),
                        [&] (juce::Graphics& g, const juce::AffineTransform& t)
                        { return drawEitherWay (g, image, t); });
}

TEST (ImageBlit, DrawsInsideTransparencyLayersAsJuceDoes)
{
    const auto image = sourceImage (Source::rgb, 50, 40);
    const auto painted = paintBoth (
        juce::Image::ARGB, raggedRegion ({ 160, 120 }),
        [] (juce::Graphics& g) { g.addTransform (juce::AffineTransform::scale (2.0f)); },
        [&] (juce::Graphics& g)
        {
            g.beginTransparencyLayer (0.4f);
            const auto direct = drawEitherWay (g, image, juce::AffineTransform::scale (0.5f).translated (8.0f, 6.0f));
            g.endTransparencyLayer();
            return direct;
        });
    EXPECT_TRUE (painted.copiedDirectly);
    EXPECT_GT (painted.changedBytes, 1000);
    EXPECT_EQ (differingBytes (painted.direct, painted.reference), 0);
}

/** drawImageOnGrid as a component inside a scaled editor calls it: the context scaled, the component's
    origin a fraction of a device pixel off the grid, the repaint ragged. */
TEST (ImageBlit, ImagesOnTheGridLookTheSameThroughEitherPath)
{
    const Source sources[] = { Source::rgb, Source::translucentArgb };
    const juce::Image::PixelFormat targets[] = { juce::Image::ARGB, juce::Image::RGB };
    for (const auto source : sources)
        for (const auto targetFormat : targets)
            for (const auto scale : { 1.0f, 1.5f, 2.0f })
                for (const auto cacheScale : { scale, 2.0f * scale })
                {
                    const DeviceGrid grid { scale, { 3.3f, 1.7f } };
                    const auto image = sourceImage (source, 97, 131); // taller than a band of rows
                    const auto painted = paintBoth (
                        targetFormat, raggedRegion ({ 160, 120 }),
                        [&] (juce::Graphics& g)
                        {
                            g.addTransform (juce::AffineTransform::translation (grid.offset).scaled (scale));
                            g.excludeClipRegion ({ 12, 14, 9, 30 });
                        },
                        [&] (juce::Graphics& g)
                        {
                            drawImageOnGrid (g, grid, image, { 2.2f, -3.4f }, cacheScale);
                            return typeid (g.getInternalContext()) == typeid (juce::LowLevelGraphicsSoftwareRenderer);
                        });
                    EXPECT_GT (painted.changedBytes, 1000);
                    EXPECT_EQ (differingBytes (painted.direct, painted.reference), 0)
                        << nameOf (source) << " at " << scale << " from " << cacheScale
                        << (targetFormat == juce::Image::RGB ? " onto RGB" : "");
                }
}
} // namespace
} // namespace tovan

namespace tovan
{
namespace
{
/** What a disabled widget does: paint inside a layer that is composited at an opacity. */
TEST (ImageBlit, TransparencyLayersAreCompositedAsJuceDoes)
{
    const auto art = sourceImage (Source::translucentArgb, 61, 47);
    juce::Path blob;
    blob.addEllipse (14.3f, 9.1f, 70.0f, 44.0f);
    const auto paintLayer = [&] (juce::Graphics& g, float opacity, bool nested)
    {
        g.beginTransparencyLayer (opacity);
        g.setColour (juce::Colours::orange.withAlpha (0.6f));
        g.fillPath (blob);
        drawEitherWay (g, art, juce::AffineTransform::scale (0.5f).translated (20.0f, 12.0f));
        if (nested)
        {
            g.beginTransparencyLayer (0.5f);
            g.setColour (juce::Colours::white);
            g.fillRect (30, 20, 40, 9);
            compat::endTransparencyLayer (g);
        }
        compat::endTransparencyLayer (g);
        return typeid (g.getInternalContext()) == typeid (juce::LowLevelGraphicsSoftwareRenderer);
    };
    for (const auto targetFormat : { juce::Image::ARGB, juce::Image::RGB })
        for (const auto opacity : { 0.4f, 0.7f, 0.995f, 1.0f, 0.0f })
            for (const auto nested : { false, true })
            {
                const auto painted = paintBoth (
                    targetFormat, raggedRegion ({ 160, 120 }),
                    [] (juce::Graphics& g) { g.addTransform (juce::AffineTransform::scale (2.0f)); },
                    [&] (juce::Graphics& g) { return paintLayer (g, opacity, nested); });
                const auto what = juce::String (opacity) + (nested ? " nested" : "") +
                                  (targetFormat == juce::Image::RGB ? " onto RGB" : "");
                EXPECT_GT (painted.changedBytes, opacity > 0.0f ? 1000 : -1) << what;
                EXPECT_EQ (differingBytes (painted.direct, painted.reference), 0) << what;
            }
}
} // namespace
} // namespace tovan
