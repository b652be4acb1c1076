/*
 * Checks the stone background by its pixels and the ornaments mainly by the points of their paths.
 * The stone must be repeatable, opaque and the same whether painted through a scaled context or
 * straight into an image, and it is held against stored pictures. For the ornaments, vertices()
 * reads the corners back out of a finished path, to be compared with values worked out by hand. A
 * ribbon has two vertices for each point of its centre line, which explains the expected counts.
 */
#include "gui/onyx/Palette.h"
#include "gui/onyx/Stone.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/onyx/ImageCompare.h"

#include <gtest/gtest.h>

namespace tovan::onyx
{
namespace
{
using Point = juce::Point<float>;
constexpr float pi = juce::MathConstants<float>::pi;

/** The vertices of a path made of straight lines, in order (closing adds none). */
std::vector<Point> vertices (const juce::Path& path)
{
    std::vector<Point> points;
    // Only the starts of sub-paths and line ends are collected. Curve elements would be skipped
    // without notice, so the counts hold for straight-lined paths alone.
    for (juce::Path::Iterator it (path); it.next();)
        if (it.elementType == juce::Path::Iterator::startNewSubPath || it.elementType == juce::Path::Iterator::lineTo)
            points.emplace_back (it.x1, it.y1);
    return points;
}

juce::Image stone (int width, int height, float scale)
{
    return test::paintImage (
        width, height,
        [&] (juce::Graphics& g) {
            paintStone (g, { 0.0f, 0.0f, static_cast<float> (width), static_cast<float> (height) });
        },
        scale);
}

TEST (Stone, SameAreaSamePixels)
{
    EXPECT_EQ (test::countDifferentPixels (stone (300, 180, 1.0f), stone (300, 180, 1.0f), 0), 0);
    EXPECT_EQ (test::countDifferentPixels (stone (300, 180, 2.0f), stone (300, 180, 2.0f), 0), 0);
}

TEST (Stone, FillsTheAreaOpaqueWithFaintStrata)
{
    const auto image = stone (682, 188, 1.0f);
    EXPECT_EQ (test::inkBounds (image, 254), image.getBounds());
    // The strata are faint, lighter than the stone, and the vignette darkens the top-left corner.
    const auto corner = image.getPixelAt (0, 0), middle = image.getPixelAt (341, 85);
    EXPECT_LE (corner.getBrightness(), middle.getBrightness());
    EXPECT_LT (middle.getBrightness(), 0.1f);
}

TEST (Stone, DrawnIntoAnImageBandByBandGivesThePixelsOfOneScaledContext)
{
    struct Case
    {
        int width, height;
        float scale;
    };
    // The product's screen at its cache scales, and sizes and scales whose rows do not fall on whole
    // bands or whole logical pixels.
    for (const auto& c : { Case { 716, 536, 2.0f }, Case { 716, 536, 3.0f }, Case { 341, 94, 1.0f },
                           Case { 341, 94, 2.5f }, Case { 300, 181, 3.0f }, Case { 97, 33, 1.37f } })
    {
        SCOPED_TRACE (juce::String (c.width) + "x" + juce::String (c.height) + "@" + juce::String (c.scale));
        // The pixel size is rounded, so it need not be an exact multiple: 97 x 33 at 1.37 is
        // 132.89 x 45.21 and becomes 133 x 45. The last row and column may then cover part of a
        // logical unit.
        const auto w = std::max (1, juce::roundToInt (static_cast<float> (c.width) * c.scale));
        const auto h = std::max (1, juce::roundToInt (static_cast<float> (c.height) * c.scale));
        const juce::Rectangle<float> area (static_cast<float> (c.width), static_cast<float> (c.height));
        juce::Image reference (juce::Image::RGB, w, h, true), banded (juce::Image::RGB, w, h, true);
        {
            // The inner block ends the context before the image is read, so that any drawing still
            // pending has reached the pixels.
            juce::Graphics g (reference);
            g.addTransform (juce::AffineTransform::scale (c.scale));
            paintStone (g, area);
        }
        paintStoneInto (banded, c.scale, area);
        EXPECT_EQ (test::countDifferentPixels (reference, banded, 0), 0);
    }
}

TEST (Stone, GoldenAtScalesOneAndTwo)
{
    // Half the product's screen: wide enough for the outer strata to cross it.
    test::expectMatchesGolden (stone (341, 94, 1.0f), "stone-x1", 4);
    test::expectMatchesGolden (stone (341, 94, 2.0f), "stone-x2", 4);
}

TEST (Ornaments, RibbonNeedsTwoPoints)
{
    const auto width = [] (float) { return 2.0f; };
    EXPECT_TRUE (ribbon ({}, width).isEmpty());
    EXPECT_TRUE (ribbon ({ { 1.0f, 1.0f } }, width).isEmpty());

    // The outline runs along one edge and back along the other. A width of 2 puts the edges 1 to
    // either side of the centre line, so two points give four vertices.
    const auto quad = vertices (ribbon ({ { 0.0f, 0.0f }, { 10.0f, 0.0f } }, width));
    ASSERT_EQ (quad.size(), 4u);
    EXPECT_EQ (quad[0], Point (0.0f, 1.0f));  // left edge, first point
    EXPECT_EQ (quad[1], Point (10.0f, 1.0f)); // left edge, last point
    EXPECT_EQ (quad[2], Point (10.0f, -1.0f));
    EXPECT_EQ (quad[3], Point (0.0f, -1.0f));
}

TEST (Ornaments, RibbonWithAnEmptyProfileThrows)
{
    // Two points are needed to get as far as asking for a width; fewer give an empty path. Calling
    // the empty std::function then throws.
    EXPECT_THROW (ribbon ({ { 0.0f, 0.0f }, { 1.0f, 0.0f } }, WidthProfile()), std::bad_function_call);
}

TEST (Ornaments, LightningBetweenEqualPointsStaysThere)
{
    // A line of no length has no direction, and dividing by its length would give NaN, which
    // compares unequal to everything. The amplitude of 12 must have no effect either.
    const auto points = vertices (lightning ({ 5.0f, 7.0f }, { 5.0f, 7.0f }, 12.0f));
    ASSERT_EQ (points.size(), 7u);
    for (const auto& p : points)
        EXPECT_EQ (p, Point (5.0f, 7.0f));
}

TEST (Ornaments, LightningZigZagsAcrossItsLine)
{
    const auto points = vertices (lightning ({ 0.0f, 0.0f }, { 60.0f, 0.0f }, 4.0f));
    ASSERT_EQ (points.size(), 7u);
    // Six equal steps of 60 / 6 = 10 make seven points. The ends lie on the line itself and the
    // five between them alternate, starting on the positive side.
    const float expectedY[] = { 0.0f, 4.0f, -4.0f, 4.0f, -4.0f, 4.0f, 0.0f };
    for (size_t i = 0; i < points.size(); ++i)
    {
        EXPECT_NEAR (points[i].x, 10.0f * static_cast<float> (i), 1e-4f);
        EXPECT_NEAR (points[i].y, expectedY[i], 1e-4f);
    }
}

TEST (Ornaments, CurvesWithoutStepsAreTheirStartPoint)
{
    // A count of n steps gives n + 1 points, so 0 leaves the start: radius 5 at a quarter turn
    // from (10, 20) is (10, 25), as y grows downwards. A negative count gives no points at all.
    const auto spiralPoints = spiral ({ 10.0f, 20.0f }, 5.0f, pi / 2.0f, 1.0f, 1.0f, 0);
    ASSERT_EQ (spiralPoints.size(), 1u);
    EXPECT_NEAR (spiralPoints[0].x, 10.0f, 1e-5f);
    EXPECT_NEAR (spiralPoints[0].y, 25.0f, 1e-5f);
    EXPECT_TRUE (spiral ({}, 5.0f, 0.0f, 1.0f, 1.0f, -1).empty());

    const auto curve = detail::bezier ({ 1.0f, 2.0f }, { 5.0f, 5.0f }, { 9.0f, 2.0f }, 0);
    ASSERT_EQ (curve.size(), 1u);
    EXPECT_EQ (curve[0], Point (1.0f, 2.0f));
    EXPECT_TRUE (detail::bezier ({}, {}, {}, -3).empty());
}

TEST (Ornaments, SpiralShrinksTowardsItsCentre)
{
    const auto points = spiral ({ 0.0f, 0.0f }, 10.0f, 0.0f, 1.0f, -1.0f, 4);
    ASSERT_EQ (points.size(), 5u);
    EXPECT_NEAR (points[0].getDistanceFromOrigin(), 10.0f, 1e-4f);
    // The spiral stops short of its centre, at 0.18 of the starting radius: 10 * 0.18 = 1.8. One
    // turn in four steps is a quarter turn each, which the next check relies on.
    EXPECT_NEAR (points[4].getDistanceFromOrigin(), 1.8f, 1e-4f);
    EXPECT_NEAR (points[1].x, 0.0f, 1e-4f); // a quarter turn backwards: straight up
    EXPECT_LT (points[1].y, 0.0f);
}

TEST (Ornaments, BezierRunsFromStartToEnd)
{
    const auto curve = detail::bezier ({ 0.0f, 0.0f }, { 5.0f, 10.0f }, { 10.0f, 0.0f }, 2);
    ASSERT_EQ (curve.size(), 3u);
    EXPECT_EQ (curve[0], Point (0.0f, 0.0f));
    EXPECT_EQ (curve[1], Point (5.0f, 5.0f));
    EXPECT_EQ (curve[2], Point (10.0f, 0.0f));
}

TEST (Ornaments, CloudIsBuiltOnceAndNeverChanges)
{
    const auto& first = cloud();
    // The copy keeps the contents as they were after the first call. Comparing first with second
    // would compare an object with itself and show no change.
    const auto copy = first;
    const auto& second = cloud();
    EXPECT_EQ (&first, &second);
    EXPECT_TRUE (copy == second);
    EXPECT_FALSE (first.isEmpty());
    // Tail (31 + 80 points) and curl (15 + 56 points): two closed ribbons, both sides of each.
    EXPECT_EQ (vertices (first).size(), static_cast<size_t> (2 * 111 + 2 * 71));
}

TEST (Ornaments, ClawAndCurlAreClosedRibbons)
{
    // At two vertices a point, 38 means 19 points along the claw and 82 means 41 along the curl.
    EXPECT_EQ (vertices (claw ({ 20.0f, 20.0f }, 1.0f, 2.0f)).size(), 38u);
    EXPECT_EQ (vertices (curl ({ 20.0f, 20.0f }, 12.0f)).size(), 82u);
    const auto mirrored = claw ({ 20.0f, 20.0f }, -1.0f, 2.0f).getBounds();
    const auto plain = claw ({ 20.0f, 20.0f }, 1.0f, 2.0f).getBounds();
    EXPECT_NEAR (mirrored.getCentreX() - 20.0f, -(plain.getCentreX() - 20.0f), 1e-3f);
}

TEST (Ornaments, ScalesOfNoSizeDrawNothing)
{
    // NaN needs a case of its own, because a test such as size <= 0 is false for it.
    for (const auto size : { 0.0f, -4.0f, std::numeric_limits<float>::quiet_NaN() })
    {
        const auto image =
            test::paintImage (40, 40,
                              [&] (juce::Graphics& g) {
                                  paintScales (g, { 0.0f, 0.0f, 40.0f, 40.0f }, juce::Colours::white, size);
                              });
        EXPECT_TRUE (test::inkBounds (image, 0).isEmpty());
    }
}

TEST (Ornaments, ScalesStayInsideTheirArea)
{
    // A size of 12 divides neither 50 nor 30, so scales have to be cut at the edges. The area
    // leaves free space on all four sides, where stray ink would widen the bounds.
    const auto image =
        test::paintImage (80, 60,
                          [] (juce::Graphics& g) {
                              paintScales (g, { 10.0f, 10.0f, 50.0f, 30.0f }, juce::Colours::white, 12.0f);
                          });
    EXPECT_EQ (test::inkBounds (image, 0), juce::Rectangle<int> (10, 10, 50, 30));
}

TEST (Ornaments, WritesASheetToLookAt)
{
    const auto sheet = [] (juce::Graphics& g)
    {
        paintStone (g, { 0.0f, 0.0f, 420.0f, 140.0f });
        paintScales (g, { 300.0f, 10.0f, 110.0f, 120.0f }, colours::pearl.withAlpha (0.25f), 14.0f);
        g.setColour (colours::pearlBright);
        // The cloud is moved first and then enlarged about the point it was moved to, so it stays
        // there: its point (10, 0) goes to (90, 60) and then to (95, 60).
        g.fillPath (cloud(), juce::AffineTransform::translation (80.0f, 60.0f).scaled (1.5f, 1.5f, 80.0f, 60.0f));
        g.fillPath (claw ({ 170.0f, 70.0f }, 1.0f, 3.0f));
        g.fillPath (claw ({ 215.0f, 70.0f }, -1.0f, 3.0f));
        g.fillPath (curl ({ 260.0f, 70.0f }, 22.0f));
        g.strokePath (lightning ({ 150.0f, 115.0f }, { 280.0f, 125.0f }, 5.0f), juce::PathStrokeType (1.5f));
    };
    for (const auto scale : { 1.0f, 2.0f })
        test::writePng (
            test::paintImage (420, 140, sheet, scale),
            test::snapshotFolder().getChildFile ("ornaments-x" + juce::String (static_cast<int> (scale)) + ".png"));
}
} // namespace
} // namespace tovan::onyx
