#include "gui/meters/GainReductionMeter.h"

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
const char* const grHelp = "GR: gain reduction in dB";

/** The readout strip on top, the label at the bottom, and between readout and bar the same 9 px that
    the level meter spends on its gaps and clip strip, so bars of both meters start level. */
constexpr float readoutHeight = 16.0f;
constexpr float labelHeight = 14.0f;
constexpr float gapAboveBar = 9.0f;

constexpr float wellCorner = 2.0f;
constexpr float holdLineHeight = 1.5f;
constexpr float holdBarHeight = 2.0f;
/** On the LCD the hold marker is left out while the held reduction is this close to none. */
constexpr float holdMarkerFromDb = -0.05f;

/** The largest gain change in dB a reading is taken as; anything larger is not a real gain. */
constexpr float largestChangeDb = 120.0f;
} // namespace

GainReductionMeter::GainReductionMeter (AtomicLevel& source, float fullScale)
    : level (source)
    , fullScaleDb (fullScale >= meters::minimumSpanDb ? fullScale : meters::minimumSpanDb)
    , frameHook (*this, [this] (double, double dt) { step (dt); })
{
    setHelp (*this, grHelp);
}

GainReductionMeter::~GainReductionMeter() = default;

void GainReductionMeter::onFrame (double timestampSeconds) { frameHook.onFrame (timestampSeconds); }

void GainReductionMeter::step (double dt)
{
    elapsed += dt;

    // A reading that is not a number keeps the last one: it would stick in the eased value for good.
    const auto reading = level.read();
    const auto f = std::isnan (reading) ? shownDb.target : juce::jlimit (-largestChangeDb, largestChangeDb, reading);

    shownDb.tauMs = shownDb.current > f ? attackMs : releaseMs;
    shownDb.target = f;
    shownDb.step (dt);

    if (holdDb > f || elapsed - holdTime > holdSeconds)
    {
        holdDb = f;
        holdTime = elapsed;
    }
    repaint();
}

float GainReductionMeter::barFraction() const noexcept
{
    return juce::jlimit (0.0f, 1.0f, -shownDb.current / fullScaleDb);
}

juce::String GainReductionMeter::readoutText() const { return meters::oneDecimal (holdDb); }

juce::Rectangle<float> GainReductionMeter::barBounds() const noexcept
{
    auto rest = getLocalBounds().toFloat();
    rest.removeFromTop (std::min (rest.getHeight(), readoutHeight));
    rest.removeFromBottom (std::min (rest.getHeight(), labelHeight));
    rest.removeFromTop (std::min (rest.getHeight(), gapAboveBar));
    return rest;
}

void GainReductionMeter::paint (juce::Graphics& g)
{
    const draw::DisabledLayer disabled (g, *this);
    const auto& theme = Theme::screen();
    auto rest = getLocalBounds().toFloat();

    meters::paintReadout (g, readoutText(), theme.text,
                          rest.removeFromTop (std::min (rest.getHeight(), readoutHeight)));

    g.setColour (theme.textDim);
    g.setFont (Theme::screenLabel (11.0f));
    text::drawText (g, "GR", rest.removeFromBottom (std::min (rest.getHeight(), labelHeight)),
                    juce::Justification::centred, false);

    const auto bar = barBounds();
    const auto s = barFraction();
    const auto k = juce::jlimit (0.0f, 1.0f, -holdDb / fullScaleDb);
    const auto holdY = bar.getY() + k * bar.getHeight() - 1.0f;

    if (Theme::get().skin == Skin::light)
    {
        const auto grid = meters::barGrid (g, *this);
        lcd::paintSegments (g, grid, bar, 2.0f, 1.0f, {});
        if (s > 0.0f)
            lcd::paintSegments (g, grid, bar, 1.0f - s, 1.0f, theme.danger);
        if (holdDb < holdMarkerFromDb)
        {
            g.setColour (theme.text);
            g.fillRect (meters::aligned (grid, bar.withY (holdY).withHeight (holdBarHeight)));
        }
        return;
    }

    g.setColour (theme.base.withAlpha (0.8f));
    g.fillRoundedRectangle (bar, wellCorner);
    if (s > 0.0f && bar.getHeight() > 0.0f) // a gradient needs two distinct ends
    {
        g.setGradientFill (juce::ColourGradient (theme.danger.withAlpha (0.7f), bar.getX(), bar.getY(),
                                                 theme.danger.brighter (0.3f), bar.getX(), bar.getBottom(), false));
        g.fillRect (bar.withHeight (s * bar.getHeight()));
    }
    g.setColour (theme.text.withAlpha (0.85f));
    g.fillRect (bar.withY (holdY).withHeight (holdLineHeight));
}

} // namespace tovan
