/*
 * Paints a meter column as evenly spaced segments on whole device pixels. paintSegments has
 * metricsFor turn the logical rectangle into device rows and columns, then converts each segment's
 * edges back to logical coordinates for filling. Both must use the same grid, or the edges fall
 * between pixels.
 */
#include "gui/Lcd.h"

#include "gui/Theme.h"
#include "gui/compat/Pixels.h"

#include <cmath>

namespace tovan::lcd
{
namespace
{
constexpr float logicalPitch = 3.0f;
constexpr int minimumPitch = 2;
constexpr float logicalHeight = 2.0f;
constexpr float edgeTolerance = 0.01f; // a hair of a device pixel, so rounding noise does not lose a row
constexpr float unlitAlpha = 0.15f;
} // namespace

SegmentGrid SegmentGrid::of (juce::Graphics& g, const juce::Component& component)
{
    const auto grid = DeviceGrid::of (g, component);
    return { grid.scale, grid.offset.x, grid.offset.y };
}

SegmentMetrics metricsFor (const SegmentGrid& grid, juce::Rectangle<float> r)
{
    const auto s = grid.scale;
    const auto device = grid.deviceGrid();

    SegmentMetrics m;
    m.pitch = std::max (compat::roundPixelToInt (logicalPitch * s), minimumPitch);
    const auto height = compat::roundPixelToInt (logicalHeight * s);
    // Capped below the pitch to keep a gap: at scale 0.8 both round to 2, so the height becomes 1.
    m.height = height < 1 ? 1 : std::min (m.pitch - 1, height);
    m.top = static_cast<int> (std::ceil ((r.getY() + grid.offsetY) * s - edgeTolerance));
    m.bottom = static_cast<int> (std::floor ((r.getBottom() + grid.offsetY) * s + edgeTolerance));
    m.left = device.deviceX (r.getX());
    m.right = std::max (device.deviceX (r.getRight()), m.left + 1);
    return m;
}

void paintSegments (juce::Graphics& g, const SegmentGrid& grid, juce::Rectangle<float> r, float lo, float hi,
                    juce::Colour colour)
{
    if (grid.scale <= 0.0f || r.getHeight() <= 0.0f)
        return;

    const auto m = metricsFor (grid, r);
    const auto device = grid.deviceGrid();
    // A segment's centre lies inside r, so its fraction stays below 1 and a lo above 1 is free to
    // mark this pass.
    const auto unlit = lo > 1.0f;
    g.setColour (unlit ? Theme::screen().text.withAlpha (unlitAlpha) : colour);

    const auto x0 = device.localX (static_cast<float> (m.left));
    const auto x1 = device.localX (static_cast<float> (m.right));
    for (int i = 0, n = m.count(); i < n; ++i)
    {
        const auto row = static_cast<float> (m.rowOf (i));
        const auto y0 = device.localY (row);
        const auto y1 = device.localY (row + static_cast<float> (m.height));
        if (!unlit)
        {
            const auto centre = device.localY (row + 0.5f * static_cast<float> (m.height));
            // At scale 1 without offset, r from 0 to 10 has segments at rows 8, 5 and 2, with
            // centres at 0.1, 0.4 and 0.7; lo 0 and hi 0.5 fill the lower two.
            const auto fraction = (r.getBottom() - centre) / r.getHeight();
            if (fraction < lo || fraction > hi)
                continue;
        }
        g.fillRect (juce::Rectangle<float>::leftTopRightBottom (x0, y0, x1, y1));
    }
}

} // namespace tovan::lcd
