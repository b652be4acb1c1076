#include "gui/meters/LevelMeter.h"

#include "gui/Draw.h"
#include "gui/Fonts.h"
#include "gui/Help.h"
#include "gui/Text.h"
#include "gui/Theme.h"
#include "gui/meters/MeterDrawing.h"

#include <cmath>

namespace tovan
{
namespace
{
const char* const levelHelp = "Level: peak meter. Click to reset the peak hold";

/** The layout from the top: the readout strip, a gap, the clip strip, a gap, the bars; the name
    (when there is one) at the bottom. The 9 px between readout and bars match the gain-reduction
    meter's, so bars of both meters start at the same height. */
constexpr float readoutHeight = 16.0f;
constexpr float nameHeight = 14.0f;
constexpr float gapAboveClip = 2.0f;
constexpr float clipHeight = 4.0f;
constexpr float gapBelowClip = 3.0f;
constexpr float barGap = 2.0f;

/** The maximum readout reads "-inf" at or below this level. */
constexpr float readoutFloorDb = -99.0f;

/** Gradient look: the colour stops and the marks. */
constexpr float greenUntilDb = -12.0f;
constexpr float warningFromDb = -0.5f;
constexpr float peakBarOpacity = 0.35f;
constexpr float wellCorner = 2.0f;
constexpr float lampCorner = 1.5f;
constexpr float holdLineHeight = 1.5f;
/** LCD look: the peak segments beneath the brighter RMS segments. */
constexpr float peakSegmentAlpha = 0.42f;
constexpr float holdBarHeight = 2.0f;

/** Adds to an accumulator the audio thread adds to as well. */
void giveBack (std::atomic<float>& target, float value) noexcept
{
    auto stored = target.load();
    while (!target.compare_exchange_weak (stored, stored + value))
    {
    }
}
} // namespace

LevelMeter::LevelMeter (LevelMeterSource& meterSource, const juce::String& meterName)
    : source (meterSource)
    , name (meterName)
    , frameHook (*this, [this] (double, double dt) { step (dt); })
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setHelp (*this, levelHelp);
}

LevelMeter::~LevelMeter() = default;

void LevelMeter::setRange (float newMinDb, float newMaxDb)
{
    const auto scale = meters::saneScale (newMinDb, newMaxDb);
    minDb = scale.lowDb;
    maxDb = scale.highDb;
    repaint();
}

float LevelMeter::dbToY (float db, juce::Rectangle<float> area, float lowDb, float highDb)
{
    return area.getBottom() - area.getHeight() * meters::fractionOf (db, meters::saneScale (lowDb, highDb));
}

juce::String LevelMeter::readoutText (float level)
{
    return level <= readoutFloorDb ? juce::String ("-inf") : meters::oneDecimal (level);
}

void LevelMeter::onFrame (double timestampSeconds) { frameHook.onFrame (timestampSeconds); }

LevelMeter::Reading LevelMeter::drain (int index)
{
    Reading r;
    const auto count = source.sampleCount[index].exchange (0);
    r.peak = source.peak[index].exchange (0.0f);
    const auto sum = source.sumSquares[index].exchange (0.0f);

    // The audio thread raises the peak and adds the sum before it adds the count, so a read in
    // between finds a peak without its count: the peak is still new (a single clipped block must
    // light the lamp), and the sum goes back to wait for its count.
    // A sum that is not a number came with a NaN sample: that frame has no RMS reading, but its peak
    // (which skips NaNs) still counts.
    r.fresh = count > 0 || r.peak > 0.0f;
    r.hasRms = count > 0 && !std::isnan (sum);
    if (r.hasRms)
        r.rms = std::sqrt (std::max (sum, 0.0f) / (float)count);
    else if (sum > 0.0f)
        giveBack (source.sumSquares[index], sum);
    return r;
}

void LevelMeter::step (double dt)
{
    elapsed += dt;
    const auto left = drain (0);
    const auto right = source.numChannels.load (std::memory_order_relaxed) < 2 ? left : drain (1);
    update (channels[0], left, (float)dt);
    update (channels[1], right, (float)dt);
    maximumDb = std::max ({ maximumDb, meters::amplitudeToDb (left.peak), meters::amplitudeToDb (right.peak) });
    repaint();
}

void LevelMeter::update (Channel& c, const Reading& r, float dt)
{
    const auto fall = fallDbPerSecond * dt;
    const auto p = meters::amplitudeToDb (r.peak);

    c.peakDb = r.fresh ? std::max (c.peakDb - fall, p) : c.peakDb - fall;
    if (r.hasRms)
        c.rmsDb += (1.0f - std::exp (-1000.0f * dt / rmsTimeMs)) * (meters::amplitudeToDb (r.rms) - c.rmsDb);
    else
        c.rmsDb -= fall;
    c.peakDb = std::max (c.peakDb, floorDb);
    c.rmsDb = std::max (c.rmsDb, floorDb);

    // The hold follows rising peaks; when none reaches it for 1.5 s it steps down to the falling peak.
    if (p >= c.holdDb || elapsed - c.holdTime > holdSeconds)
    {
        c.holdDb = c.peakDb;
        c.holdTime = elapsed;
    }
    if (p >= clipDb)
        c.clipped = true;
}

void LevelMeter::mouseDown (const juce::MouseEvent&)
{
    for (auto& c : channels)
        c.clipped = false;
    maximumDb = floorDb;
    repaint();
}

void LevelMeter::paint (juce::Graphics& g)
{
    const draw::DisabledLayer disabled (g, *this);
    const auto& theme = Theme::screen();
    const auto grid = meters::barGrid (g, *this);
    const auto bounds = getLocalBounds().toFloat();
    auto rest = bounds;

    const auto strip = rest.removeFromTop (std::min (rest.getHeight(), readoutHeight));
    meters::paintReadout (g, readoutText (maximumDb), maximumDb >= clipDb ? theme.danger : theme.text, strip);

    if (name.isNotEmpty())
    {
        g.setColour (theme.textDim);
        g.setFont (Theme::screenLabel (11.0f));
        text::drawText (g, printCase (name), rest.removeFromBottom (std::min (rest.getHeight(), nameHeight)),
                        juce::Justification::centred, false);
    }

    rest.removeFromTop (std::min (rest.getHeight(), gapAboveClip));
    const auto clipStrip = rest.removeFromTop (std::min (rest.getHeight(), clipHeight));
    rest.removeFromTop (std::min (rest.getHeight(), gapBelowClip));

    const meters::Scale scale { minDb, maxDb };
    const auto n = [&scale] (float db) { return meters::fractionOf (db, scale); };
    const auto barWidth = std::max ((bounds.getWidth() - barGap) / 2.0f, 0.0f);
    const auto lcdLook = Theme::get().skin == Skin::light;

    for (int c = 0; c < 2; ++c)
    {
        const auto& ch = channels[(size_t)c];
        const juce::Rectangle<float> bar (bounds.getX() + (float)c * (barWidth + barGap), rest.getY(), barWidth,
                                          rest.getHeight());
        const auto bottom = bar.getBottom();
        const auto holdY = bottom - n (ch.holdDb) * bar.getHeight() - 1.0f;
        const auto lamp = clipStrip.withX (bar.getX()).withWidth (barWidth);

        if (lcdLook)
        {
            const auto zero = n (0.0f);
            lcd::paintSegments (g, grid, bar, 2.0f, 1.0f, {});
            lcd::paintSegments (g, grid, bar, 0.0f, std::min (zero, n (ch.peakDb)),
                                theme.text.withAlpha (peakSegmentAlpha));
            lcd::paintSegments (g, grid, bar, 0.0f, std::min (zero, n (ch.rmsDb)), theme.text);
            if (n (ch.peakDb) > zero)
                lcd::paintSegments (g, grid, bar, zero, n (ch.peakDb), theme.danger);
            if (ch.holdDb > minDb)
            {
                g.setColour (ch.holdDb >= clipDb ? theme.danger : theme.text);
                g.fillRect (meters::aligned (grid, bar.withY (holdY).withHeight (holdBarHeight)));
            }
            g.setColour (ch.clipped ? theme.danger : theme.text.withAlpha (0.12f));
            g.fillRect (meters::aligned (grid, lamp));
            continue;
        }

        g.setColour (theme.base.withAlpha (0.8f));
        g.fillRoundedRectangle (bar, wellCorner);

        if (bar.getHeight() > 0.0f) // a gradient needs two distinct ends
        {
            juce::ColourGradient fill (theme.accent.secondary.withAlpha (0.9f), bar.getX(), bottom, theme.danger,
                                       bar.getX(), bar.getY(), false);
            fill.addColour (n (greenUntilDb), theme.accent.primary);
            fill.addColour (n (warningFromDb), theme.warning);
            g.setGradientFill (fill);
            const auto barTo = [&] (float db) { return bar.withTop (bottom - n (db) * bar.getHeight()); };
            g.setOpacity (peakBarOpacity);
            g.fillRect (barTo (ch.peakDb));
            g.setOpacity (1.0f);
            g.fillRect (barTo (ch.rmsDb));
        }

        if (ch.holdDb > minDb)
        {
            g.setColour (ch.holdDb >= clipDb ? theme.danger : theme.text.withAlpha (0.85f));
            g.fillRect (bar.withY (holdY).withHeight (holdLineHeight));
        }
        g.setColour (ch.clipped ? theme.danger : theme.base.withAlpha (0.8f));
        g.fillRoundedRectangle (lamp, lampCorner);
    }

    g.setColour (theme.outline);
    g.fillRect (meters::aligned (
        grid, { bounds.getX(), rest.getBottom() - n (0.0f) * rest.getHeight(), bounds.getWidth(), 0.0f }));
}

} // namespace tovan
