/*
 * Renders the analyzer with a sine sweep over pink noise and saves a picture for each skin at two
 * scales. A fresh view per skin is fed block by block: noise to the pre fifo, half of that noise
 * plus the sweep to the post fifo, with one frame run after each block. The checks on slope, peak
 * and hover come before painting, because the painted readout dereferences the hover peak.
 */
#include "gui/Fonts.h"
#include "gui/Text.h"
#include "gui/compat/StringBounds.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/meters/AnalyzerTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

namespace tovan
{
namespace
{
constexpr int kWidth = 800;
constexpr int kHeight = 300;
constexpr int kBlock = 800; // one 60 Hz frame at 48 kHz
constexpr int kFrames = 180;
constexpr double kSweepFrom = 40.0;
constexpr double kSweepTo = 12000.0;

/** Pink noise by a sum of three one-pole filters over white noise (flat within a dB or so). */
class PinkNoise
{
public:
    float next()
    {
        const auto white = 2.0f * random.nextFloat() - 1.0f;
        b0 = 0.99765f * b0 + white * 0.0990460f;
        b1 = 0.96300f * b1 + white * 0.2965164f;
        b2 = 0.57000f * b2 + white * 1.0526913f;
        return 0.05f * (b0 + b1 + b2 + white * 0.1848f);
    }

private:
    // The fixed seed gives the same noise in every run and for each skin.
    juce::Random random { 17 };
    float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f;
};

/** A logarithmic sine sweep over the whole run, at -12 dB. */
class Sweep
{
public:
    float next()
    {
        const auto t = static_cast<double> (n++) / (kBlock * kFrames);
        const auto hz = kSweepFrom * std::pow (kSweepTo / kSweepFrom, t);
        // The phase is summed up rather than computed as frequency times time, so the wave stays
        // continuous while its frequency changes.
        phase += juce::MathConstants<double>::twoPi * hz / test::AnalyzerFifos::rate;
        return 0.25f * static_cast<float> (std::sin (phase));
    }

    // Here n counts the samples already produced, so after the last block the exponent is 1 and
    // the result is kSweepTo.
    double frequencyNow() const
    {
        return kSweepFrom * std::pow (kSweepTo / kSweepFrom, static_cast<double> (n) / (kBlock * kFrames));
    }

private:
    double phase = 0.0;
    int n = 0;
};

/** The readout an owning editor would draw from the hover peak: a dot and a tag. */
void drawReadout (juce::Graphics& g, const SpectrumAnalyzer::Peak& peak)
{
    const auto& screen = Theme::screen();
    g.setColour (screen.text);
    g.fillEllipse (juce::Rectangle<float> (5.0f, 5.0f).withCentre (peak.position));

    const auto text = SpectrumAnalyzer::formatHz (peak.hz) + "  " + juce::String (peak.db, 1) + " dB";
    const auto font = Theme::numeric (11.0f, Weight::semiBold);
    const auto width = static_cast<float> (compat::stringWidth (font, text)) + 16.0f;
    // The tag spans 12 to 32 px above the peak. For a tag 100 px wide the left edge is then held
    // between 2 and 658, as 800 - 100 - 42 = 658.
    auto tag = juce::Rectangle<float> (width, 20.0f).withCentre (peak.position).translated (0.0f, -22.0f);
    // Clear of the level labels along the right edge.
    tag = tag.withX (juce::jlimit (2.0f, kWidth - tag.getWidth() - 42.0f, tag.getX()));
    g.setColour (screen.popup.withAlpha (0.92f));
    g.fillRoundedRectangle (tag, 4.0f);
    g.setColour (screen.outline);
    g.drawRoundedRectangle (tag.reduced (0.5f), 4.0f, 1.0f);
    g.setColour (screen.text);
    g.setFont (font);
    text::drawText (g, text, tag, juce::Justification::centred, false);
}

// Averages the decibel values of the points whose centre frequency lies in the range. The points
// are spaced logarithmically, so each octave weighs the same. A range that holds no point gives 0,
// since the divisor is at least 1.
float meanLevel (const SpectrumEngine& engine, float fromHz, float toHz)
{
    float sum = 0.0f;
    int count = 0;
    for (size_t i = 0; i < engine.points.size(); ++i)
    {
        const auto hz =
            engine.lowHz * std::pow (engine.highHz / engine.lowHz,
                                     (static_cast<float> (i) + 0.5f) / static_cast<float> (engine.points.size()));
        if (hz >= fromHz && hz <= toHz)
        {
            sum += engine.points[i];
            ++count;
        }
    }
    return sum / static_cast<float> (std::max (count, 1));
}

TEST (SpectrumSnapshot, SweepOverPinkNoiseInEverySkin)
{
    for (const auto skin : { Skin::light, Skin::dark, Skin::onyx })
    {
        const test::ScopedSkin scoped (skin);
        const test::ScopedAnalyzerSettings settings;
        test::AnalyzerFifos fifos;
        test::DrivenAnalyzer analyzer (fifos.pre.get(), fifos.post.get());
        analyzer.setSize (kWidth, kHeight);
        analyzer.setShowPeakHold (true);

        PinkNoise pink;
        Sweep sweep;
        std::vector<float> pre (kBlock), post (kBlock);
        for (int f = 0; f < kFrames; ++f)
        {
            for (int i = 0; i < kBlock; ++i)
            {
                pre[static_cast<size_t> (i)] = pink.next();
                // Halving puts the noise 6 dB lower in the post signal, so the two traces lie
                // apart and the sweep stands out.
                post[static_cast<size_t> (i)] = 0.5f * pre[static_cast<size_t> (i)] + sweep.next();
            }
            test::pushSignal (*fifos.pre, pre);
            test::pushSignal (*fifos.post, post);
            // Hovering starts with three frames left. The sweep climbs about 0.046 octave per
            // frame, so it moves only about 0.09 octave past the pointer before the end.
            if (f == kFrames - 3)
                analyzer.setHoverX (FrequencyAxis {}.xForHz (static_cast<float> (sweep.frequencyNow()),
                                                             analyzer.getLocalBounds().toFloat()));
            analyzer.frames (1);
        }

        // Pink noise falls 3 dB per octave; with the default tilt of 4.5 it rises 1.5 dB per octave.
        const auto& preEngine = analyzer.preTrace().engine;
        // The bands lie four octaves apart, which at 1.5 dB each gives 6 dB; 2 dB either way are
        // allowed.
        EXPECT_NEAR (meanLevel (preEngine, 4000.0f, 8000.0f) - meanLevel (preEngine, 250.0f, 500.0f), 1.5f * 4.0f,
                     2.0f);
        // The peak may trail the sweep by up to 0.3 octave, down to about 9750 Hz for a sweep at
        // 12000 Hz, which the radius of 0.4 octave still reaches.
        const auto peak = analyzer.findPeakNear (
            FrequencyAxis {}.xForHz (static_cast<float> (sweep.frequencyNow()), analyzer.getLocalBounds().toFloat()),
            0.4f);
        ASSERT_TRUE (peak.has_value());
        // The window (85 ms) and the averaging make the trace trail a sweep of 2.7 octaves per second.
        EXPECT_NEAR (std::log2 (peak->hz / sweep.frequencyNow()), -0.15, 0.15) << "the post trace peaks at the sweep";
        ASSERT_TRUE (analyzer.getHoverPeak().has_value());

        const auto name = juce::String ("spectrum-analyzer-") + (skin == Skin::light  ? "light"
                                                                 : skin == Skin::dark ? "dark"
                                                                                      : "onyx");
        // No frame runs between the two paintings, so they show the same state and differ only in
        // resolution.
        for (const auto scale : { 1.0f, 2.0f })
        {
            const auto image = test::paintImage (
                kWidth, kHeight,
                [&] (juce::Graphics& g)
                {
                    g.fillAll (Theme::screen().window);
                    analyzer.paint (g);
                    drawReadout (g, *analyzer.getHoverPeak());
                },
                scale);
            test::writePng (image, test::snapshotFolder().getChildFile (name + (scale > 1.0f ? "@2x" : "") + ".png"));
        }
    }
}

} // namespace
} // namespace tovan
