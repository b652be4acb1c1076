#include "gui/meters/Goniometer.h"

#include "gui/Draw.h"
#include "gui/Help.h"
#include "gui/Text.h"
#include "gui/Theme.h"

#include <algorithm>
#include <cmath>

namespace tovan
{
namespace
{
const char* const goniometerHelp =
    "Vectorscope: vertical = mono, horizontal = wide. Correlation below 0 = mono phase problems";

/** The strip under the scope: at most 26 px, with 28 px kept free at each side for the scale. */
constexpr float barStrip = 26.0f;
constexpr float barInset = 6.0f;
constexpr float scaleRoom = 28.0f;

/** The trace fades with this time constant, in seconds. */
constexpr double fadeSeconds = 0.11;

/** Automatic gain: the peak is brought to 0.8 of the scope, with a gain of 1 to 16, falling in
    0.25 s and rising in 2 s; peaks at or below the floor leave it alone. */
constexpr float gainHeadroom = 0.8f;
constexpr float lowestGain = 1.0f;
constexpr float highestGain = 16.0f;
constexpr double fallSeconds = 0.25;
constexpr double riseSeconds = 2.0;
constexpr float quietPeak = 1.0e-5f;

/** A dot: 1.5 px square, of the accent at 0.32 so that dots landing on each other build up, placed
    within 0.95 of the half width. */
constexpr float dotSize = 1.5f;
constexpr float dotAlpha = 0.32f;
constexpr float dotReach = 0.95f;
constexpr float sqrtHalf = 0.70710677f;

/** Both channels must carry more than this energy for a correlation to be measured. */
constexpr double silentEnergy = 1.0e-9;

void drawLetter (juce::Graphics& g, const juce::String& letter, float x, float y)
{
    text::drawText (g, letter, juce::Rectangle<float> (20.0f, 12.0f).withCentre ({ x, y }),
                    juce::Justification::centred, true);
}
} // namespace

Goniometer::Goniometer (StereoScopeFifo& source)
    : fifo (source)
    , frameHook (*this, [this] (double, double dt) { step (dt); })
{
    pairs.reserve ((size_t)maxPairsPerFrame);
    setHelp (*this, goniometerHelp);
}

Goniometer::~Goniometer() = default;

int Goniometer::strideFor (int count) noexcept { return std::max (1, count / dotsPerStride); }

int Goniometer::fadeFactor (double dt) noexcept
{
    return juce::jlimit (0, 256, (int)std::lround (256.0 * std::exp (-dt / fadeSeconds)));
}

void Goniometer::resized()
{
    const auto bounds = getLocalBounds().toFloat();
    const auto w = bounds.getWidth();
    const auto h = bounds.getHeight();

    const auto bh = std::min (h, barStrip);
    barArea = { bounds.getX() + scaleRoom, bounds.getY() + h - bh + barInset, std::max (w - 2.0f * scaleRoom, 0.0f),
                std::max (bh - 2.0f * barInset, 0.0f) };

    const auto rest = h - bh;
    const auto side = std::min (rest, w);
    scopeArea = { bounds.getX() + (w - side) / 2.0f, bounds.getY() + (rest - side) / 2.0f, side, side };

    // A new trace for every layout; the gain and the correlation carry over.
    const auto n = std::max ((int)side, 1);
    image = juce::Image (juce::Image::ARGB, n, n, true, juce::SoftwareImageType());
}

void Goniometer::onFrame (double timestampSeconds) { frameHook.onFrame (timestampSeconds); }

void Goniometer::step (double dt)
{
    drain();
    if (!image.isValid())
        return;

    fade (fadeFactor (dt));
    followPeak (dt);
    drawPairs();
    correlation.step (dt);
    repaint();
}

void Goniometer::drain()
{
    pairs.clear();
    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    fifo.fifo.prepareToRead (maxPairsPerFrame, start1, size1, start2, size2);
    const auto* stored = fifo.pairs.data();
    pairs.insert (pairs.end(), stored + start1, stored + start1 + size1);
    pairs.insert (pairs.end(), stored + start2, stored + start2 + size2);
    fifo.fifo.finishedRead (size1 + size2);

    // A pair with a side that is not a number has no place on the scope, and in the correlation's
    // sums it would leave NaN (inf / inf) for good: it is left out as if it never came.
    const auto broken = [] (const Pair& p) { return !std::isfinite (p.left) || !std::isfinite (p.right); };
    pairs.erase (std::remove_if (pairs.begin(), pairs.end(), broken), pairs.end());
}

void Goniometer::fade (int factor)
{
    if (factor >= 256)
        return;
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
    const auto k = (unsigned)factor;
    for (int y = 0; y < data.height; ++y)
    {
        auto* row = data.getLinePointer (y);
        for (int i = 0; i < data.width * data.pixelStride; ++i)
            row[i] = (juce::uint8) (((unsigned)row[i] * k) >> 8);
    }
}

void Goniometer::followPeak (double dt)
{
    if (pairs.empty())
        return;
    float peak = 0.0f;
    for (const auto& p : pairs)
        peak = std::max ({ peak, std::abs (p.left), std::abs (p.right) });
    if (!(peak > quietPeak))
        return;

    const auto target = juce::jlimit (lowestGain, highestGain, gainHeadroom / peak);
    const auto tau = gain > target ? fallSeconds : riseSeconds;
    gain += (target - gain) * (float)(1.0 - std::exp (-dt / tau));
}

void Goniometer::drawPairs()
{
    const auto count = (int)pairs.size();
    if (count == 0)
        return;

    juce::Graphics g (image);
    g.setColour (Theme::screen().accent.primary.withAlpha (dotAlpha));
    const auto half = (float)image.getWidth() / 2.0f;
    const auto scale = sqrtHalf * gain;
    const auto offset = dotSize / 2.0f;
    const auto stride = strideFor (count);
    double sumLR = 0.0, sumLL = 0.0, sumRR = 0.0;

    for (int i = 0; i < count; i += stride)
    {
        const auto l = pairs[(size_t)i].left;
        const auto r = pairs[(size_t)i].right;
        const auto side = juce::jlimit (-1.0f, 1.0f, (r - l) * scale);
        const auto mid = juce::jlimit (-1.0f, 1.0f, (l + r) * scale);
        const auto x = half + side * half * dotReach - offset;
        const auto y = half - mid * half * dotReach - offset;
        g.fillRect (juce::Rectangle<float> (x, y, dotSize, dotSize));
        sumLR += (double)l * r;
        sumLL += (double)l * l;
        sumRR += (double)r * r;
    }

    if (sumLL > silentEnergy && sumRR > silentEnergy)
        correlation.target = (float)(sumLR / std::sqrt (sumLL * sumRR));
}

void Goniometer::paint (juce::Graphics& g)
{
    const draw::DisabledLayer disabled (g, *this);
    paintGrid (g);
    if (image.isValid() && !scopeArea.isEmpty())
        g.drawImage (image, scopeArea, juce::RectanglePlacement::stretchToFit, false);
    paintBar (g);
}

void Goniometer::paintGrid (juce::Graphics& g) const
{
    if (scopeArea.isEmpty())
        return;
    const auto& theme = Theme::screen();
    const auto c = scopeArea.getCentre();
    const auto hw = scopeArea.getWidth() / 2.0f;

    juce::Path diamond;
    diamond.addTriangle (c.x, c.y - hw, c.x + hw, c.y, c.x, c.y + hw);
    diamond.addTriangle (c.x, c.y - hw, c.x - hw, c.y, c.x, c.y + hw);
    g.setColour (theme.gridMinor);
    g.strokePath (diamond, juce::PathStrokeType (1.0f));

    const auto d = 0.707f * hw;
    g.drawLine (c.x, scopeArea.getY(), c.x, scopeArea.getBottom(), 1.0f);
    g.drawLine (scopeArea.getX(), c.y, scopeArea.getRight(), c.y, 1.0f);
    g.drawLine (c.x - d, c.y - d, c.x + d, c.y + d, 1.0f);
    g.drawLine (c.x + d, c.y - d, c.x - d, c.y + d, 1.0f);

    // A signal on the left alone runs along the diagonal through "L", the right alone through "R".
    g.setColour (theme.textFaint);
    g.setFont (Theme::screenLabel (11.0f));
    drawLetter (g, "M", c.x, scopeArea.getY() + 8.0f);
    drawLetter (g, "L", c.x - 0.62f * hw, c.y - 0.62f * hw);
    drawLetter (g, "R", c.x + 0.62f * hw, c.y - 0.62f * hw);
    drawLetter (g, "S", scopeArea.getRight() - 8.0f, c.y - 8.0f);
}

void Goniometer::paintBar (juce::Graphics& g) const
{
    if (barArea.getWidth() <= 0.0f)
        return;
    const auto& theme = Theme::screen();
    const auto k = juce::jlimit (-1.0f, 1.0f, correlation.current);
    const auto bx = barArea.getX();
    const auto bw = barArea.getWidth();
    const auto top = barArea.getY();
    const auto bh = barArea.getHeight();

    g.setColour (theme.base.withAlpha (0.8f));
    g.fillRoundedRectangle (barArea, 3.0f);

    const auto centre = bx + bw / 2.0f;
    const auto end = bx + (k + 1.0f) / 2.0f * bw;
    g.setColour (k < 0.0f ? theme.danger : theme.positive.interpolatedWith (theme.accent.primary, 0.3f));
    g.fillRoundedRectangle (juce::Rectangle<float> (std::min (centre, end), top, std::abs (end - centre), bh), 2.0f);

    g.setColour (theme.text.withAlpha (0.6f));
    g.fillRect (juce::Rectangle<float> (centre - 0.5f, top - 2.0f, 1.0f, bh + 4.0f));

    g.setColour (theme.textDim);
    g.setFont (Theme::numeric (11.0f, Weight::medium));
    text::drawText (g, "-1", juce::Rectangle<float> (bx - 22.0f, top, 20.0f, bh), juce::Justification::centredRight,
                    true);
    text::drawText (g, "+1", juce::Rectangle<float> (bx + bw + 2.0f, top, 20.0f, bh), juce::Justification::centredLeft,
                    true);
}

} // namespace tovan
