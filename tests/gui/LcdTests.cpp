/*
 * Paints segment columns through lcd::paintSegments into off-screen images and reads the pixels
 * back as runs of device rows. The tests compare those runs with lcd::metricsFor or with rows
 * worked out by hand. Most columns are painted in opaque red, so alpha alone tells whether a
 * segment covers a pixel, and the helpers depend on that.
 */
#include "gui/Lcd.h"
#include "gui/Theme.h"
#include "tests/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace tovan
{
namespace
{
const juce::Colour lit (0xffff0000);

/** The column painted into an image whose device grid is the segment grid's: the context is
    scaled by the grid's scale after moving by its offset, as a component at that offset in a
    window of that scale is painted. */
juce::Image paintColumn (const lcd::SegmentGrid& grid, juce::Rectangle<float> r, float lo, float hi,
                         juce::Colour colour = lit)
{
    // The canvas reaches two units past the rectangle, so paint spilling over its right or bottom
    // edge would be seen rather than cut off. For a right edge of 4 at scale 1 the width is 6. A
    // scale of 0 gives 0, which the max below raises to 1 to keep the image valid.
    const auto w = static_cast<int> (std::ceil ((r.getRight() + grid.offsetX + 2.0f) * grid.scale));
    const auto h = static_cast<int> (std::ceil ((r.getBottom() + grid.offsetY + 2.0f) * grid.scale));
    juce::Image image (juce::Image::ARGB, std::max (w, 1), std::max (h, 1), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::translation (grid.offsetX, grid.offsetY).scaled (grid.scale));
    lcd::paintSegments (g, grid, r, lo, hi, colour);
    return image;
}

/** Device rows of an image column whose alpha says "covered" (above half), and a check that every
    pixel of the column is either clear or covered: segments sit on whole device pixels. */
std::vector<int> coveredRows (const juce::Image& image, int column)
{
    std::vector<int> rows;
    for (int y = 0; y < image.getHeight(); ++y)
    {
        const auto alpha = image.getPixelAt (column, y).getAlpha();
        // Alpha between 8 and 247 would mean an antialiased edge, that is, a segment boundary
        // lying between two device rows. The small margins at both ends allow for rounding.
        EXPECT_TRUE (alpha < 8 || alpha > 247) << "row " << y << " alpha " << static_cast<int> (alpha);
        if (alpha > 127)
            rows.push_back (y);
    }
    return rows;
}

/** The runs of consecutive rows as (first row, length), bottom run last. */
std::vector<std::pair<int, int>> runsOf (const std::vector<int>& rows)
{
    std::vector<std::pair<int, int>> runs;
    for (const auto row : rows)
    {
        // A row extends the last run only if it directly follows it, so the input must be in
        // ascending order. Rows 0, 1, 3, 4 give (0, 2) and (3, 2).
        if (!runs.empty() && runs.back().first + runs.back().second == row)
            ++runs.back().second;
        else
            runs.emplace_back (row, 1);
    }
    return runs;
}

TEST (LcdSegments, PitchAndHeightFollowTheDeviceScale)
{
    struct Case
    {
        float scale;
        int pitch, height;
    };
    // In each case the pitch exceeds the height, so at least one dark row separates neighbours. At
    // scale 0.4 three units are only 1.2 device pixels, yet a pitch of 2 with a height of 1 is
    // expected, which keeps that gap.
    for (const auto& c : { Case { 1.0f, 3, 2 }, Case { 2.0f, 6, 4 }, Case { 0.4f, 2, 1 }, Case { 1.5f, 5, 3 },
                           Case { 0.75f, 2, 1 }, Case { 3.0f, 9, 6 } })
    {
        const auto m = lcd::metricsFor ({ c.scale, 0.0f, 0.0f }, { 1.0f, 2.0f, 4.0f, 20.0f });
        EXPECT_EQ (m.pitch, c.pitch) << c.scale;
        EXPECT_EQ (m.height, c.height) << c.scale;
    }
}

TEST (LcdSegments, PaintedSegmentsSitOnDeviceRowsStackedFromTheBottom)
{
    struct Case
    {
        lcd::SegmentGrid grid;
        juce::Rectangle<float> r;
    };
    for (const auto& c : { Case { { 1.0f, 0.0f, 0.0f }, { 1.0f, 2.0f, 4.0f, 20.0f } },
                           Case { { 2.0f, 0.0f, 0.0f }, { 1.0f, 2.0f, 4.0f, 20.0f } },
                           Case { { 0.4f, 0.0f, 0.0f }, { 1.0f, 2.0f, 10.0f, 40.0f } },
                           Case { { 1.0f, 0.5f, 0.5f }, { 1.0f, 2.0f, 4.0f, 20.0f } },
                           Case { { 1.5f, 3.0f, 7.0f }, { 0.3f, 1.7f, 5.0f, 31.0f } } })
    {
        const auto m = lcd::metricsFor (c.grid, c.r);
        const auto image = paintColumn (c.grid, c.r, 0.0f, 1.0f);
        const auto runs = runsOf (coveredRows (image, (m.left + m.right) / 2));
        ASSERT_EQ (static_cast<int> (runs.size()), m.count()) << c.grid.scale;
        // With at least three segments the pitch is compared more than once, and front() and
        // back() are valid. An assertion is used because the lines below would read an empty
        // vector otherwise.
        ASSERT_GT (m.count(), 2);
        EXPECT_EQ (runs.back().first + runs.back().second, m.bottom) << "the lowest ends on the bottom row";
        EXPECT_GE (runs.front().first, m.top);
        for (size_t i = 0; i < runs.size(); ++i)
        {
            EXPECT_EQ (runs[i].second, m.height) << c.grid.scale;
            if (i > 0)
            {
                EXPECT_EQ (runs[i].first - runs[i - 1].first, m.pitch) << c.grid.scale;
            }
        }
        // The device rows stay inside the rectangle.
        EXPECT_GE (static_cast<float> (m.top), (c.r.getY() + c.grid.offsetY) * c.grid.scale - 0.01f);
        EXPECT_LE (static_cast<float> (m.bottom), (c.r.getBottom() + c.grid.offsetY) * c.grid.scale + 0.01f);
        // Right and bottom are exclusive, like the edges of a juce::Rectangle: a run starting at
        // row 18 with length 2 ends at 20.
        EXPECT_EQ (test::inkBounds (image, 127).getX(), m.left);
        EXPECT_EQ (test::inkBounds (image, 127).getRight(), m.right);
    }
}

TEST (LcdSegments, AtScaleOneTheRowsAreKnown)
{
    const auto image = paintColumn ({ 1.0f, 0.0f, 0.0f }, { 0.0f, 0.0f, 4.0f, 20.0f }, 0.0f, 1.0f);
    const auto runs = runsOf (coveredRows (image, 2));
    // Pitch 3 and height 2 fill 20 rows exactly: seven segments take 7 * 3 - 1 = 20, as no gap
    // follows the topmost one.
    const std::vector<std::pair<int, int>> expected { { 0, 2 },  { 3, 2 },  { 6, 2 }, { 9, 2 },
                                                      { 12, 2 }, { 15, 2 }, { 18, 2 } };
    EXPECT_EQ (runs, expected);
}

TEST (LcdSegments, LitRangesIncludeBothEnds)
{
    // Over 20 px at scale 1 the segment centres lie at fractions 0.05, 0.2, 0.35, 0.5, 0.65, 0.8, 0.95.
    struct Case
    {
        float lo, hi;
        std::vector<std::pair<int, int>> runs;
    };
    // The segment on rows 18 and 19 has its centre 1 px above the bottom, so its fraction is 1 /
    // 20 = 0.05. A range with equal ends still lights the segment centred there, while 0.51 to
    // 0.64 falls between the centres 0.5 and 0.65 and lights none.
    for (const auto& c : { Case { 0.5f, 0.5f, { { 9, 2 } } }, Case { 0.05f, 0.05f, { { 18, 2 } } },
                           Case { 0.2f, 0.5f, { { 9, 2 }, { 12, 2 }, { 15, 2 } } }, Case { 0.51f, 0.64f, {} },
                           Case { 0.95f, 1.0f, { { 0, 2 } } } })
    {
        const auto image = paintColumn ({ 1.0f, 0.0f, 0.0f }, { 0.0f, 0.0f, 4.0f, 20.0f }, c.lo, c.hi);
        EXPECT_EQ (runsOf (coveredRows (image, 2)), c.runs) << c.lo << " " << c.hi;
    }
}

TEST (LcdSegments, TheUnlitPassUsesTheScreenInkAndIgnoresTheColour)
{
    test::ScopedSkin skin (Skin::light);
    // A low end above the high end, here 2 and 1, asks for the unlit pass: every segment is drawn
    // faintly. The red that paintColumn passes by default must not show.
    const auto image = paintColumn ({ 1.0f, 0.0f, 0.0f }, { 0.0f, 0.0f, 4.0f, 20.0f }, 2.0f, 1.0f);
    const auto expected = Theme::screen().text.withAlpha (0.15f);
    const auto pixel = image.getPixelAt (2, 18);
    EXPECT_NEAR (pixel.getAlpha(), expected.getAlpha(), 1);
    // The image stores premultiplied colour. At alpha 0.15, about 38 of 255, one stored step is
    // worth nearly 7 levels of the original channel, hence the wider tolerance than for alpha.
    EXPECT_NEAR (pixel.getRed(), expected.getRed(), 3);
    EXPECT_NEAR (pixel.getGreen(), expected.getGreen(), 3);
    EXPECT_NEAR (pixel.getBlue(), expected.getBlue(), 3);
    EXPECT_EQ (test::inkBounds (image, 0), juce::Rectangle<int> (0, 0, 4, 20));
}

TEST (LcdSegments, TinyRectanglesDrawNothingOrOneDevicePixelWide)
{
    EXPECT_TRUE (
        test::inkBounds (paintColumn ({ 1.0f, 0.0f, 0.0f }, { 0.0f, 2.0f, 4.0f, 1.5f }, 0.0f, 1.0f), 0).isEmpty())
        << "shorter than one segment";
    EXPECT_TRUE (
        test::inkBounds (paintColumn ({ 1.0f, 0.0f, 0.0f }, { 0.0f, 2.0f, 4.0f, 0.0f }, 0.0f, 1.0f), 0).isEmpty());
    EXPECT_TRUE (
        test::inkBounds (paintColumn ({ 0.0f, 0.0f, 0.0f }, { 0.0f, 2.0f, 4.0f, 20.0f }, 0.0f, 1.0f), 0).isEmpty())
        << "no device grid";

    for (const auto scale : { 1.0f, 2.0f, 0.4f })
    {
        // At scale 0.4 the width of 0.1 is 0.04 device pixels, which plain rounding would turn
        // into nothing.
        const auto image = paintColumn ({ scale, 0.0f, 0.0f }, { 3.0f, 0.0f, 0.1f, 30.0f }, 0.0f, 1.0f);
        EXPECT_EQ (test::inkBounds (image, 127).getWidth(), 1) << scale;
    }
}

} // namespace
} // namespace tovan
