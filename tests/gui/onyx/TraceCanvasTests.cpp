#include "gui/onyx/Palette.h"
#include "gui/onyx/ScreenDraw.h"
#include "gui/onyx/TraceCanvas.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/onyx/ImageCompare.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace tovan::onyx
{
namespace
{
const juce::Colour ground (0xff161618);
constexpr int areaWidth = 320, areaHeight = 120;

/** A trace through `y (x)` from x = 10 to 310, a point every `step` pixels; `gapAt` leaves one gap. */
juce::Path traceOf (const std::function<float (float)>& y, float step, float gapAt = -1.0f)
{
    juce::Path path;
    bool open = false;
    for (float x = 10.0f; x <= 310.0f; x += step)
    {
        if (gapAt > 0.0f && x >= gapAt && x < gapAt + step)
        {
            open = false;
            continue;
        }
        if (open)
            path.lineTo (x, y (x));
        else
            path.startNewSubPath (x, y (x));
        open = true;
    }
    return path;
}

struct Case
{
    const char* what;
    juce::Path trace;
};

std::vector<Case> cases()
{
    return {
        { "a slow sweep", traceOf ([] (float x) { return 60.0f + 35.0f * std::sin (x * 0.02f); }, 0.9f) },
        { "a steep sweep", traceOf ([] (float x) { return 60.0f + 50.0f * std::sin (x * 0.08f); }, 1.4f) },
        { "sharp corners", traceOf ([] (float x) { return std::fmod (x, 26.0f) < 13.0f ? 30.0f : 90.0f; }, 6.5f) },
        { "a gap", traceOf ([] (float x) { return 60.0f + 20.0f * std::sin (x * 0.03f); }, 1.2f, 150.0f) },
        { "off the top", traceOf ([] (float x) { return -40.0f + 120.0f * std::sin (x * 0.01f); }, 1.0f) },
    };
}

/** A plain trace a little below the glowing one. */
juce::Path plainBeside (const juce::Path& trace)
{
    auto plain = trace;
    plain.applyTransform (juce::AffineTransform::translation (0.0f, 12.0f));
    return plain;
}

/** The glowing trace and a plain one beside it, as the screen draws them, at a device scale. */
juce::Image paintTraces (const juce::Path& trace, float scale, bool throughCanvas)
{
    juce::Image image (juce::Image::RGB, (int)std::ceil (areaWidth * scale), (int)std::ceil (areaHeight * scale),
                       false);
    juce::Graphics g (image);
    g.fillAll (ground);
    g.addTransform (juce::AffineTransform::scale (scale));
    const auto plain = plainBeside (trace);
    const auto plainColour = colours::pearl.withAlpha (0.4f);
    if (!throughCanvas)
    {
        g.setColour (plainColour);
        g.strokePath (plain, juce::PathStrokeType (1.3f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        strokeTrace (g, trace, 2.0f);
        return image;
    }
    TraceCanvas canvas;
    canvas.begin ({ scale, {} }, { 0, 0, areaWidth, areaHeight });
    EXPECT_TRUE (canvas.strokeRound (plain, 1.3f, plainColour));
    EXPECT_TRUE (strokeTrace (canvas, trace, 2.0f));
    canvas.flush (g);
    return image;
}

struct Deviation
{
    int largest = 0;  ///< the largest difference of a channel, in levels
    int overFour = 0; ///< pixels that differ by more than four levels
    int drawn = 0;    ///< pixels the traces touch
};

/** The deviation over every column, or every column but those in `skipped` (device pixels). */
Deviation deviationBetween (const juce::Image& a, const juce::Image& b, juce::Range<int> skipped = {})
{
    Deviation d;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            if (skipped.contains (x))
                continue;
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            if (p != ground || q != ground)
                ++d.drawn;
            const auto diff = std::max ({ std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                          std::abs (p.getBlue() - q.getBlue()) });
            d.largest = std::max (d.largest, diff);
            if (diff > 4)
                ++d.overFour;
        }
    return d;
}

TEST (TraceCanvas, EachPixelHoldsTheAreaOfTheStrokeOverIt)
{
    // A stroke 2 wide along y = x + 20.3: its lower edge, 1.414 below the centre line, crosses
    // column 20 from 41.714 to 42.714, so row 42 holds 0.255 of a pixel and row 41 all but 0.041.
    juce::Path line;
    line.startNewSubPath (10.0f, 30.3f);
    line.lineTo (30.0f, 50.3f);
    juce::Image image (juce::Image::RGB, 60, 80, true);
    TraceCanvas canvas;
    canvas.beginOn (image, {}, { 1.0f, {} }, image.getBounds());
    ASSERT_TRUE (canvas.strokeRound (line, 2.0f, juce::Colours::white));
    EXPECT_NEAR (image.getPixelAt (20, 42).getRed(), 0.255 * 256, 2.0);
    EXPECT_NEAR (image.getPixelAt (20, 41).getRed(), 0.959 * 256, 2.0);
    EXPECT_EQ (image.getPixelAt (20, 40).getRed(), 255);
    // The round cap: a half disc of radius 1 around (10, 30.3) covers 0.933 of pixel (9, 30).
    EXPECT_NEAR (image.getPixelAt (9, 30).getRed(), 0.933 * 256, 2.0);
}

TEST (TraceCanvas, LooksAsJuceStrokesOfTheSameTracesAtEveryScale)
{
    // Both give each pixel the area of the stroke over it, but JUCE's edge tables follow a steep
    // edge in steps and its stroker flattens the round joins: where the traces turn steeply the two
    // differ by up to a few tens of levels in single edge pixels (JUCE's being the further from
    // the true area, as the test above measures), elsewhere by a level or two.
    for (const auto scale : { 1.0f, 1.5f, 2.0f })
    {
        for (const auto& c : cases())
        {
            const auto stroked = paintTraces (c.trace, scale, false);
            const auto canvas = paintTraces (c.trace, scale, true);
            const auto d = deviationBetween (stroked, canvas);
            SCOPED_TRACE (juce::String (c.what) + " at " + juce::String (scale));
            EXPECT_GT (d.drawn, 0);
            EXPECT_LE (d.overFour * 100, 20 * d.drawn) << "most drawn pixels differ by four levels or less";
            EXPECT_LE (d.largest, 40) << "no pixel strays far";
            std::cout << c.what << " @" << scale << ": largest " << d.largest << ", over four " << d.overFour << " of "
                      << d.drawn << std::endl;
            if (std::string (c.what) == "a steep sweep")
            {
                const auto name = "trace-canvas@" + juce::String (scale) + "x";
                test::writePng (canvas, test::snapshotFolder().getChildFile (name + ".png"));
                test::writePng (stroked, test::snapshotFolder().getChildFile (name + "-juce.png"));
            }
        }
    }
}

/** Every case as the screen draws its traces: a plain trace beside a glowing one, and dashed right
    channel traces, each case in a band of its own, on a grid whose origin falls between device
    pixels (a component inside a scaled editor). */
juce::Image paintSheet (float scale, bool composited, juce::Image::PixelFormat format = juce::Image::RGB,
                        juce::Rectangle<int> part = {})
{
    const auto all = cases();
    const auto rows = (int)all.size() * 2;
    juce::Image image (format, (int)std::ceil (areaWidth * scale), (int)std::ceil ((float)(areaHeight * rows) * scale),
                       false);
    image.clear (image.getBounds(), ground);
    const DeviceGrid grid { scale, { 0.3f, 0.45f } };
    const auto corner = juce::Point<int> (grid.deviceX (0.0f), grid.deviceY (0.0f));
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::translation (grid.offset)
                        .scaled (scale)
                        .translated ((float)-corner.x, (float)-corner.y));
    TraceCanvas canvas;
    const auto area = part.isEmpty() ? juce::Rectangle<int> (0, 0, areaWidth, areaHeight * rows) : part;
    if (composited)
        canvas.begin (grid, area);
    else
        canvas.beginOn (image, corner, grid, area);
    for (size_t i = 0; i < all.size(); ++i)
    {
        const auto band = juce::AffineTransform::translation (0.0f, (float)(areaHeight * 2 * (int)i));
        auto trace = all[i].trace;
        trace.applyTransform (band);
        EXPECT_TRUE (canvas.strokeRound (plainBeside (trace), 1.3f, colours::pearl.withAlpha (0.4f)));
        EXPECT_TRUE (strokeTrace (canvas, trace, 2.0f));
        auto right = trace;
        right.applyTransform (juce::AffineTransform::translation (0.0f, (float)areaHeight));
        EXPECT_TRUE (canvas.strokeDashed (plainBeside (right), 1.3f, 6.0f, 4.0f, colours::pearl.withAlpha (0.3f)));
        EXPECT_TRUE (canvas.strokeDashed (right, 1.6f, 6.0f, 4.0f, colours::pearl.withAlpha (0.6f)));
    }
    canvas.flush (g);
    return image;
}

TEST (TraceCanvas, DrawsTheSamePicturesAsEver)
{
    // The canvas is tuned for speed again and again; its pictures must not move by more than a level
    // or two, composited at every scale and drawn straight into an opaque image.
    for (const auto scale : { 1.0f, 1.5f, 2.0f })
    {
        const auto name = "trace-canvas-x" + juce::String (scale).replaceCharacter ('.', '_');
        for (const auto composited : { true, false })
        {
            const auto sheet = paintSheet (scale, composited);
            const auto golden = name + (composited ? "" : "-direct");
            test::expectMatchesGolden (sheet, golden, 2);
            const auto expected = juce::ImageFileFormat::loadFrom (
                juce::File (TOVAN_TEST_SOURCE_DIR).getChildFile ("gui/onyx/golden/" + golden + ".png"));
            if (expected.isValid())
                std::cout << golden << ": " << test::countDifferentPixels (sheet, expected, 0)
                          << " pixels differ, by at most " << deviationBetween (sheet, expected).largest << std::endl;
        }
    }
}

TEST (TraceCanvas, AnOpaqueRgbImageGetsTheSamePixelsAsAnOpaqueArgbOne)
{
    // Into an RGB image neighbouring columns are blended four at a time; into an ARGB one column by
    // column through JUCE's own blend: the two must agree to the bit.
    for (const auto scale : { 1.0f, 1.5f, 2.0f })
    {
        const auto rgb = paintSheet (scale, false, juce::Image::RGB);
        const auto argb = paintSheet (scale, false, juce::Image::ARGB);
        EXPECT_EQ (deviationBetween (rgb, argb).largest, 0) << scale;
    }
}

TEST (TraceCanvas, APartOfThePictureHasItsPixelsAsTheWholeOneAndNothingBeyond)
{
    // Columns go together four at a time from wherever a stroke or the area begins, and alone where
    // they cannot: an area cut at any column and row must still get the whole picture's pixels.
    for (const auto scale : { 1.0f, 1.5f, 2.0f })
    {
        const auto whole = paintSheet (scale, false);
        for (int shift = 0; shift < 4; ++shift)
        {
            const juce::Rectangle<int> part (37 + shift, 30 + shift, 180 + 3 * shift, 900);
            const auto cut = paintSheet (scale, false, juce::Image::RGB, part);
            const DeviceGrid grid { scale, { 0.3f, 0.45f } };
            const auto corner = juce::Point<int> (grid.deviceX (0.0f), grid.deviceY (0.0f));
            const auto inside = juce::Rectangle<int>::leftTopRightBottom (
                grid.deviceX ((float)part.getX()) - corner.x, grid.deviceY ((float)part.getY()) - corner.y,
                grid.deviceX ((float)part.getRight()) - corner.x, grid.deviceY ((float)part.getBottom()) - corner.y);
            int wrongInside = 0, drawnOutside = 0, drawnInside = 0;
            for (int y = 0; y < cut.getHeight(); ++y)
                for (int x = 0; x < cut.getWidth(); ++x)
                {
                    const auto p = cut.getPixelAt (x, y);
                    if (!inside.reduced (1).contains (x, y))
                        drawnOutside += !inside.expanded (1).contains (x, y) && p != ground ? 1 : 0;
                    else
                    {
                        wrongInside += p != whole.getPixelAt (x, y) ? 1 : 0;
                        drawnInside += p != ground ? 1 : 0;
                    }
                }
            EXPECT_EQ (wrongInside, 0) << scale << " " << shift;
            EXPECT_EQ (drawnOutside, 0) << scale << " " << shift;
            EXPECT_GT (drawnInside, 1000) << scale << " " << shift;
        }
    }
}

TEST (TraceCanvas, ItsStrokesComeThroughWhateverColourTheContextHolds)
{
    // A caller draws between strokes (the screen's dashed traces) and leaves a translucent colour in
    // the context; JUCE draws images at that colour's opacity, which must not fade what is flushed.
    for (const auto scale : { 1.0f, 1.5f, 2.0f })
    {
        const auto trace = cases()[0].trace;
        const auto reference = paintTraces (trace, scale, true);
        juce::Image faded (juce::Image::RGB, reference.getWidth(), reference.getHeight(), false);
        juce::Graphics g (faded);
        g.fillAll (ground);
        g.addTransform (juce::AffineTransform::scale (scale));
        TraceCanvas canvas;
        canvas.begin ({ scale, {} }, { 0, 0, areaWidth, areaHeight });
        EXPECT_TRUE (canvas.strokeRound (plainBeside (trace), 1.3f, colours::pearl.withAlpha (0.4f)));
        EXPECT_TRUE (strokeTrace (canvas, trace, 2.0f));
        g.setColour (colours::pearl.withAlpha (0.3f));
        canvas.flush (g);
        EXPECT_EQ (deviationBetween (reference, faded).largest, 0) << scale;
        // The caller's colour is left as it was.
        g.fillRect (0, 0, 2, 2);
        const auto expected = ground.overlaidWith (colours::pearl.withAlpha (0.3f));
        EXPECT_NEAR (faded.getPixelAt (0, 0).getRed(), expected.getRed(), 2) << scale;
    }
}

/** A dashed trace, as the screen draws a right channel's, through JUCE or the canvas. */
juce::Image paintDashed (const juce::Path& trace, float scale, bool throughCanvas)
{
    constexpr float width = 1.6f, dash = 6.0f, gap = 4.0f;
    const auto colour = colours::pearl.withAlpha (0.6f);
    juce::Image image (juce::Image::RGB, (int)std::ceil (areaWidth * scale), (int)std::ceil (areaHeight * scale),
                       false);
    juce::Graphics g (image);
    g.fillAll (ground);
    g.addTransform (juce::AffineTransform::scale (scale));
    if (!throughCanvas)
    {
        const float dashes[] = { dash, gap };
        juce::Path outline;
        juce::PathStrokeType (width, juce::PathStrokeType::mitered, juce::PathStrokeType::butt)
            .createDashedStroke (outline, trace, dashes, 2);
        g.setColour (colour);
        g.fillPath (outline);
        return image;
    }
    TraceCanvas canvas;
    canvas.begin ({ scale, {} }, { 0, 0, areaWidth, areaHeight });
    EXPECT_TRUE (canvas.strokeDashed (trace, width, dash, gap, colour));
    canvas.flush (g);
    return image;
}

TEST (TraceCanvas, DashedLooksAsJuceDashesOfTheSameTracesAtEveryScale)
{
    // The same dashes where JUCE puts them, with butt ends. The canvas joins a dash's segments round
    // where JUCE mitres them: on the gentle bends of a sweep the two differ as the round strokes do,
    // at right-angled corners by more in the corner pixels. Over a gap between sub-paths JUCE draws
    // a dash that happens to be on as a straight line across; the canvas leaves the gap empty.
    for (const auto scale : { 1.0f, 1.5f, 2.0f })
    {
        for (const auto& c : cases())
        {
            const auto stroked = paintDashed (c.trace, scale, false);
            const auto canvas = paintDashed (c.trace, scale, true);
            const auto sharp = std::string (c.what) == "sharp corners";
            const auto gap = std::string (c.what) == "a gap";
            const auto gapColumns =
                gap ? juce::Range<int> ((int)(140.0f * scale), (int)(162.0f * scale)) : juce::Range<int>();
            const auto d = deviationBetween (stroked, canvas, gapColumns);
            SCOPED_TRACE (juce::String (c.what) + " at " + juce::String (scale));
            EXPECT_GT (d.drawn, 0);
            EXPECT_LE (d.overFour * 100, 20 * d.drawn) << "most drawn pixels differ by four levels or less";
            EXPECT_LE (d.largest, sharp ? 100 : 24) << "no pixel strays far";
            if (gap)
            {
                EXPECT_GT (deviationBetween (stroked, canvas).largest, 100) << "JUCE bridged the gap";
            }
            std::cout << "dashed " << c.what << " @" << scale << ": largest " << d.largest << ", over four "
                      << d.overFour << " of " << d.drawn << std::endl;
            if (std::string (c.what) == "a steep sweep")
            {
                const auto name = "trace-canvas-dashed@" + juce::String (scale) + "x";
                test::writePng (canvas, test::snapshotFolder().getChildFile (name + ".png"));
                test::writePng (stroked, test::snapshotFolder().getChildFile (name + "-juce.png"));
            }
        }
    }
}

TEST (TraceCanvas, DashesNeverReachBeyondTheirTrace)
{
    // Dash ends fall anywhere along the segments, a hair beside a vertex too, where a segment a
    // thousandth of a pixel long has a slope made of rounding: whatever the trace, nothing is drawn
    // further from it than its half width (and a pixel of anti-aliasing).
    juce::Random random (7);
    for (int n = 0; n < 150; ++n)
    {
        const auto scale = n % 3 == 0 ? 1.0f : (n % 3 == 1 ? 1.5f : 2.0f);
        // Every other trace is flat but for a thousandth of a pixel of noise: its butt cuts stand
        // nearly upright.
        const auto flat = n % 2 == 0;
        const auto amplitude = flat ? 0.0f : random.nextFloat() * 50.0f;
        const auto frequency = 0.005f + random.nextFloat() * 0.1f;
        const auto step = 0.2f + random.nextFloat() * 2.0f;
        juce::Path trace;
        float lowest = 1.0e9f, highest = -1.0e9f;
        for (float x = 10.0f; x <= 310.0f; x += step)
        {
            const auto y = 60.0f + amplitude * std::sin (x * frequency) + (flat ? 1.0e-3f * random.nextFloat() : 0.0f);
            lowest = std::min (lowest, y);
            highest = std::max (highest, y);
            if (trace.isEmpty())
                trace.startNewSubPath (x, y);
            else
                trace.lineTo (x, y);
            if (random.nextInt (4) == 0) // a vertex a hair to the right of the last one
                trace.lineTo (x + 1.0e-3f * (0.1f + random.nextFloat()), y + 0.01f * random.nextFloat());
        }
        const auto image = paintDashed (trace, scale, true);
        const auto top = (int)std::floor ((lowest - 0.8f - 1.0f) * scale);
        const auto bottom = (int)std::ceil ((highest + 0.8f + 1.0f) * scale);
        int strays = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if ((y < top || y > bottom) && image.getPixelAt (x, y) != ground)
                    ++strays;
        EXPECT_EQ (strays, 0) << "trace " << n << " at " << scale;
    }
}

TEST (TraceCanvas, DrawnStraightIntoAnOpaqueImageItLooksAsComposited)
{
    for (const auto scale : { 1.0f, 2.0f })
    {
        const auto trace = cases()[1].trace;
        const auto composited = paintTraces (trace, scale, true);
        juce::Image direct (juce::Image::RGB, composited.getWidth(), composited.getHeight(), false);
        direct.clear (direct.getBounds(), ground);
        TraceCanvas canvas;
        canvas.beginOn (direct, {}, { scale, {} }, { 0, 0, areaWidth, areaHeight });
        const auto plain = plainBeside (trace);
        EXPECT_TRUE (canvas.strokeRound (plain, 1.3f, colours::pearl.withAlpha (0.4f)));
        EXPECT_TRUE (strokeTrace (canvas, trace, 2.0f));
        // Compositing a premultiplied picture rounds once more than blending each stroke in turn.
        EXPECT_LE (deviationBetween (composited, direct).largest, 2) << scale;
    }
}

TEST (TraceCanvas, APathThatIsNoFunctionOfXIsLeftToTheCallerAndADotDrawsNothing)
{
    juce::Image image (juce::Image::ARGB, 100, 100, true);
    TraceCanvas canvas;
    canvas.beginOn (image, {}, { 1.0f, {} }, image.getBounds());

    juce::Path back;
    back.startNewSubPath (10, 10);
    back.lineTo (30, 20);
    back.lineTo (20, 30);
    EXPECT_FALSE (canvas.strokeRound (back, 2.0f, juce::Colours::white));

    juce::Path curve;
    curve.startNewSubPath (10, 10);
    curve.quadraticTo (20, 40, 30, 10);
    EXPECT_FALSE (canvas.strokeRound (curve, 2.0f, juce::Colours::white));

    juce::Path dot;
    dot.startNewSubPath (50, 50);
    EXPECT_TRUE (canvas.strokeRound (dot, 2.0f, juce::Colours::white));
    EXPECT_EQ (test::countDifferentPixels (image, juce::Image (juce::Image::ARGB, 100, 100, true), 0), 0)
        << "nothing was drawn";
}

TEST (TraceCanvas, TracesFarOutsideTheAreaOrWithHugeValuesAreSafe)
{
    juce::Image image (juce::Image::RGB, 200, 100, false);
    image.clear (image.getBounds(), ground);
    const auto before = image.createCopy();
    TraceCanvas canvas;
    canvas.beginOn (image, {}, { 2.0f, {} }, { 0, 0, 100, 50 });
    juce::Path path;
    path.startNewSubPath (-1.0e7f, 1.0e9f);
    path.lineTo (-10.0f, -1.0e9f);
    path.lineTo (500.0f, 3.0e8f);
    path.startNewSubPath (600.0f, 20.0f);
    path.lineTo (900.0f, 20.0f);
    EXPECT_TRUE (canvas.strokeRound (path, 2.0f, juce::Colours::white));
    // A line that falls through the area from far above leaves a thin stroke there, nothing else.
    EXPECT_LT (test::countDifferentPixels (image, before, 0), 200 * 100 / 4);
}

} // namespace
} // namespace tovan::onyx
