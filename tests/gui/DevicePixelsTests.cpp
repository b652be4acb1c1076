/*
 * Tests the mapping between a component's local points and the window's device pixels, and the
 * snapping and image copying built on it. A device position is scale x (local + offset), with the
 * offset held in local units and the scale being display scale times UI scale. Several tests build
 * the grid inside a real paint call through a probe, then compare the snapshot with positions
 * worked out separately. The last test builds its grid by hand and paints into plain images
 * instead.
 */
#include "gui/DevicePixels.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/onyx/ImageCompare.h"

#include <gtest/gtest.h>

#include <functional>

namespace tovan
{
namespace
{
/** A component that hands its paint call to the test. */
struct Probe : juce::Component
{
    // Called synchronously while the snapshot is taken, so a test's lambda may capture its locals
    // by reference and read the results afterwards.
    std::function<void (juce::Graphics&, Probe&)> onPaint;
    void paint (juce::Graphics& g) override
    {
        if (onPaint)
            onPaint (g, *this);
    }
};

/** A window-sized top level holding a scaled panel (like the editor's content) with a probe inside. */
struct ScaledWindow
{
    juce::Component top, panel;
    Probe probe;

    ScaledWindow (float uiScale, juce::Point<float> panelShift)
    {
        top.setSize (400, 300);
        top.addAndMakeVisible (panel);
        panel.setBounds (0, 0, 300, 200);
        // Scaling comes first, so the shift is in unscaled window units. With a UI scale of 1.25
        // and a shift of 3.3, the probe's left edge is at 23 x 1.25 + 3.3 = 32.05, deliberately
        // between pixels.
        panel.setTransform (juce::AffineTransform::scale (uiScale).translated (panelShift));
        panel.addAndMakeVisible (probe);
        probe.setBounds (23, 17, 120, 80);
    }

    juce::Image snapshot (float displayScale)
    {
        // The snapshot's scale stands in for the display's: at 2 the 400 x 300 window becomes an
        // 800 x 600 image.
        return top.createComponentSnapshot (top.getLocalBounds(), true, displayScale);
    }
};

struct Scales
{
    float display, ui;
};

// Display scale x UI scale, the physical scale a widget in the editor's content paints at.
const Scales scaledCases[] = { { 1.0f, 1.0f }, { 2.0f, 1.0f },  { 2.0f, 1.25f }, { 1.5f, 2.0f },
                               { 2.0f, 1.5f }, { 1.25f, 1.7f }, { 1.0f, 0.75f }, { 2.0f, 2.0f } };

TEST (DeviceGrid, MapsLocalPointsThroughEveryTransformToTheWindow)
{
    for (const auto& c : scaledCases)
    {
        ScaledWindow window (c.ui, { 3.3f, 1.7f });
        DeviceGrid grid;
        // The grid is copied out of the paint call because the Graphics it is made from is gone
        // once the snapshot returns.
        window.probe.onPaint = [&grid] (juce::Graphics& g, Probe& self) { grid = DeviceGrid::of (g, self); };
        window.snapshot (c.display);

        EXPECT_NEAR (grid.scale, c.display * c.ui, 1e-4f);
        for (const auto p : { juce::Point<float> (0.0f, 0.0f), juce::Point<float> (10.25f, 33.5f) })
        {
            // JUCE's own conversion gives the expected value independently of the grid. At display
            // 2 and UI 1.25 the local origin is at 32.05 x 2 = 64.1 device pixels, so the offset
            // must be 64.1 / 2.5 = 25.64.
            const auto expected = window.top.getLocalPoint (&window.probe, p) * c.display;
            EXPECT_NEAR (grid.scale * (p.x + grid.offset.x), expected.x, 1e-3f) << c.display << " x " << c.ui;
            EXPECT_NEAR (grid.scale * (p.y + grid.offset.y), expected.y, 1e-3f) << c.display << " x " << c.ui;
        }
    }
}

TEST (DeviceGrid, SnappedRectanglesAreCrispInsideScaledParents)
{
    for (const auto& c : scaledCases)
    {
        ScaledWindow window (c.ui, { 3.3f, 1.7f });
        juce::Rectangle<int> expectedDevice;
        window.probe.onPaint = [&] (juce::Graphics& g, Probe& self)
        {
            const auto grid = DeviceGrid::of (g, self);
            const auto r = grid.snap (juce::Rectangle<float> (4.37f, 5.61f, 20.3f, 9.85f));
            // The expected pixels come from the snapped edges. At scale 1 the unsnapped left edge
            // would be at 23 + 3.3 + 4.37 = 30.67, which rounds to column 31.
            expectedDevice =
                juce::Rectangle<int>::leftTopRightBottom (grid.deviceX (r.getX()), grid.deviceY (r.getY()),
                                                          grid.deviceX (r.getRight()), grid.deviceY (r.getBottom()));
            g.setColour (juce::Colours::white);
            g.fillRect (r);
        };
        const auto image = window.snapshot (c.display);

        // An empty rectangle would match an image without ink, so the comparison below would prove
        // nothing.
        ASSERT_FALSE (expectedDevice.isEmpty());
        EXPECT_EQ (test::inkBounds (image, 0), expectedDevice) << c.display << " x " << c.ui;
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
        // The fill is opaque white on a transparent snapshot, so an alpha strictly between 0 and
        // 255 can only come from an edge that covers part of a pixel. The bounds check alone would
        // not reveal such an edge.
        int soft = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto alpha = pixels.getPixelColour (x, y).getAlpha();
                soft += alpha != 0 && alpha != 255 ? 1 : 0;
            }
        EXPECT_EQ (soft, 0) << "edges resampled at " << c.display << " x " << c.ui;
    }
}

// The offset counts from the top level, so the top level itself and a component without a parent
// both give zero. Without transforms a direct child's offset is simply its position.
TEST (DeviceGrid, OffsetIsZeroForATopLevelAndThePositionWithoutTransforms)
{
    juce::Component top, child;
    top.addAndMakeVisible (child);
    child.setBounds (13, 29, 10, 10);
    EXPECT_EQ (deviceOffset (top), juce::Point<float>());
    EXPECT_EQ (deviceOffset (child), juce::Point<float> (13.0f, 29.0f));

    juce::Component alone;
    EXPECT_EQ (deviceOffset (alone), juce::Point<float>());
}

TEST (DeviceGrid, RoundsHalfAwayFromZeroAndLeavesDegenerateScalesAlone)
{
    const DeviceGrid grid { 2.0f, { 0.5f, 0.0f } };
    EXPECT_FLOAT_EQ (grid.snapX (0.75f), 1.0f);   // 2 x 1.25 = 2.5 rounds up to 3, back to 1.5 - 0.5
    EXPECT_FLOAT_EQ (grid.snapX (-1.75f), -2.0f); // 2 x -1.25 = -2.5 rounds away from zero to -3
    EXPECT_FLOAT_EQ (grid.snapY (0.25f), 0.5f);   // 0.5 rounds up to 1
    // deviceX stops at the rounded pixel, and localX takes a pixel back: 3 / 2 - 0.5 = 1, the same
    // result as snapX gives in one step.
    EXPECT_EQ (grid.deviceX (0.75f), 3);
    EXPECT_FLOAT_EQ (grid.localX (3.0f), 1.0f);

    // A scale of zero cannot be divided by on the way back, so values pass through unchanged, and
    // the one-pixel minimum for lengths does not apply either.
    const DeviceGrid flat { 0.0f, { 3.0f, 3.0f } };
    EXPECT_FLOAT_EQ (flat.snapX (1.37f), 1.37f);
    EXPECT_FLOAT_EQ (flat.snapLength (0.2f), 0.2f);

    // 2 x 0.1 = 0.2 would round to nothing, so it is raised to one device pixel, 0.5 locally.
    // Below, 2 x 3.3 = 6.6 rounds to 7, which is 3.5.
    EXPECT_FLOAT_EQ (grid.snapLength (0.1f), 0.5f) << "at least one device pixel";
    EXPECT_FLOAT_EQ (grid.snapLength (3.3f), 3.5f);
    const DeviceGrid faint { 0.3f, {} };
    EXPECT_FLOAT_EQ (faint.withMinimumScale (0.5f).scale, 0.5f);
}

TEST (DeviceGrid, ImagesAtTheContextScaleAreCopiedPixelForPixel)
{
    // A fixed seed gives the same noise on each run, so a failure can be repeated.
    juce::Random random (99);
    for (const auto& c : scaledCases)
    {
        // The image's pixels per local unit. Equal to the grid's scale, it puts one image pixel on
        // one device pixel, so no resampling is needed.
        const auto s = c.display * c.ui;
        juce::Image art (juce::Image::ARGB, 37, 23, false);
        for (int y = 0; y < art.getHeight(); ++y)
            for (int x = 0; x < art.getWidth(); ++x)
                art.setPixelAt (x, y, juce::Colour (random.nextInt()).withAlpha (static_cast<juce::uint8> (255)));

        ScaledWindow window (c.ui, { 3.3f, 1.7f });
        juce::Point<int> corner;
        window.probe.onPaint = [&] (juce::Graphics& g, Probe& self)
        {
            const auto grid = DeviceGrid::of (g, self);
            const juce::Point<float> position (5.3f, 7.6f);
            // The fractional position is rounded to the pixel where the image's corner must land.
            // At scale 1, x is 23 + 3.3 + 5.3 = 31.6, giving column 32.
            corner = { grid.deviceX (position.x), grid.deviceY (position.y) };
            drawImageOnGrid (g, grid, art, position, s);
        };
        const auto image = window.snapshot (c.display);

        // Exact equality is fair because the art is opaque and fits inside the probe: even at
        // scale 0.75 it is only about 49 local units wide, against the probe's 120.
        int wrong = 0;
        for (int y = 0; y < art.getHeight(); ++y)
            for (int x = 0; x < art.getWidth(); ++x)
                wrong += image.getPixelAt (corner.x + x, corner.y + y) != art.getPixelAt (x, y) ? 1 : 0;
        EXPECT_EQ (wrong, 0) << c.display << " x " << c.ui;
    }
}
/** An image of noise in every channel, translucent or opaque, premultiplied as JUCE keeps it. */
juce::Image noise (juce::Image::PixelFormat format, int width, int height, juce::Random& random)
{
    // The pixels start uninitialised, which is fine because the loops set each of them.
    juce::Image image (format, width, height, false);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelAt (x, y,
                              juce::Colour (random.nextInt())
                                  .withAlpha (format == juce::Image::ARGB
                                                  ? static_cast<juce::uint8> (random.nextInt (256))
                                                  : static_cast<juce::uint8> (255)));
    return image;
}

TEST (DeviceGrid, AStretchDrawnOnceOnDeviceLandsAsTheStretchFromAnyClip)
{
    // A probe on whole pixels of a window at scale 1, an image kept at a whole larger scale: the
    // stretch drawn once into device pixels and copied must give every pixel the stretch itself
    // gives, under clips cut into rectangles anywhere (JUCE starts each run of a clip anew), on a
    // ground of noise for a translucent image and on the stone colour for an opaque one.
    juce::Random random (7);
    const auto ground = juce::Colour (0xff1d1b22);
    struct Case
    {
        juce::Image::PixelFormat format;
        float imageScale;
        juce::Point<float> position;
    };
    const Case cases[] = { { juce::Image::ARGB, 2.0f, { -4.0f, 3.0f } },
                           { juce::Image::ARGB, 4.0f, { 5.0f, -2.0f } },
                           { juce::Image::RGB, 2.0f, { 0.0f, 0.0f } },
                           { juce::Image::RGB, 4.0f, { 7.0f, 9.0f } } };
    // The tall strip at x = 50 crosses the wide band at y = 60. A RectangleList keeps its
    // rectangles from overlapping, so the crossing is cut into further pieces, with more places
    // where a run starts.
    const std::vector<juce::RectangleList<int>> clips { juce::RectangleList<int> ({ 0, 0, 200, 150 }), []
                                                        {
                                                            juce::RectangleList<int> l ({ 3, 5, 41, 17 });
                                                            l.add ({ 50, 0, 7, 150 });
                                                            l.add ({ 0, 60, 200, 33 });
                                                            l.add ({ 91, 101, 64, 3 });
                                                            return l;
                                                        }() };
    for (const auto& c : cases)
        for (const auto& clip : clips)
        {
            SCOPED_TRACE (juce::String (c.imageScale) + (c.format == juce::Image::RGB ? " opaque" : " translucent") +
                          " under " + juce::String (clip.getNumRectangles()) + " rectangles");
            // The odd sizes matter at the far edges: 211 / 2 = 105.5 and 211 / 4 = 52.75, so the
            // stretched image ends partway through a device pixel.
            const auto art = noise (c.format, 211, 163, random);
            const auto under = noise (juce::Image::RGB, 200, 150, random);
            juce::Component top;
            // This probe never paints. It supplies the position (13, 8) that the grid takes as its
            // offset, and the paint lambda applies the same position as a translation; the two
            // must agree.
            Probe probe;
            top.setSize (200, 150);
            top.addAndMakeVisible (probe);
            probe.setBounds (13, 8, 170, 130);
            const DeviceGrid grid { 1.0f, deviceOffset (probe) };
            ASSERT_TRUE (stretchesExactlyOnDevice (grid, c.imageScale));
            const auto opaque = c.format == juce::Image::RGB;
            // An opaque image is stretched onto the known ground colour. A translucent one has no
            // single ground, so it gets none and is blended with the noise when the copy is drawn.
            const auto copy = stretchOnDevice (art, grid, c.position, c.imageScale,
                                               stretchedSize ({ art.getWidth(), art.getHeight() }, grid, c.imageScale),
                                               opaque ? std::optional<juce::Colour> (ground) : std::nullopt);
            const auto paint = [&] (bool copied)
            {
                juce::Image window (juce::Image::RGB, 200, 150, true);
                juce::Graphics g (window);
                g.drawImageAt (under, 0, 0);
                g.reduceClipRegion (clip);
                g.addTransform (juce::AffineTransform::translation (probe.getPosition().toFloat()));
                if (opaque)
                    g.fillAll (ground); // beyond the copy as well; it covers its own area wholly
                if (copied)
                {
                    // The copy is already in device pixels, so it is drawn at the grid's scale of
                    // 1, while the original below is drawn at its own scale of 2 or 4.
                    drawImageOnGrid (g, grid, copy, c.position, grid.scale);
                    return window;
                }
                drawImageOnGrid (g, grid, art, c.position, c.imageScale);
                return window;
            };
            EXPECT_EQ (test::countDifferentPixels (paint (true), paint (false), 0), 0);
        }

    // Scales 2 and 4 pass above because one device pixel then steps over a whole number of image
    // pixels and 1/2 and 1/4 are exact in binary. Here 2 / 1.5 and 2.5 are not whole, and 1/3 has
    // to be rounded.
    EXPECT_FALSE (stretchesExactlyOnDevice ({ 1.5f, {} }, 2.0f)) << "steps of a third of a pixel";
    EXPECT_FALSE (stretchesExactlyOnDevice ({ 1.0f, { 0.5f, 0.0f } }, 2.0f)) << "a component between pixels";
    EXPECT_FALSE (stretchesExactlyOnDevice ({ 1.0f, {} }, 2.5f));
    EXPECT_FALSE (stretchesExactlyOnDevice ({ 1.0f, {} }, 3.0f)) << "a third, rounded";
    EXPECT_FALSE (stretchesExactlyOnDevice ({ 1.0f, {} }, 1.0f)) << "nothing to stretch";
}
} // namespace
} // namespace tovan
