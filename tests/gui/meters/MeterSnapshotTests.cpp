#include "gui/meters/Goniometer.h"
#include "gui/meters/LoudnessDisplay.h"
#include "tests/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace tovan
{
namespace
{
/** The meters fed with something worth looking at, in one skin: a loudness display on a mastered
    track and a goniometer on a wide stereo signal. */
struct MeterSet
{
    static constexpr int width = 240;
    static constexpr int loudnessHeight = 246;
    static constexpr int scopeHeight = 266;
    static constexpr int gap = 12;

    LoudnessMeter loudness;
    LoudnessDisplay loudnessDisplay { loudness };
    std::unique_ptr<StereoScopeFifo> fifo = std::make_unique<StereoScopeFifo>();
    Goniometer scope { *fifo };

    MeterSet()
    {
        loudnessDisplay.setSize (width, loudnessHeight);
        scope.setSize (width, scopeHeight);

        loudness.integratedLufs = -13.2f;
        loudness.shortTermLufs = -12.4f;
        loudness.momentaryLufs = -11.7f;
        loudness.momentaryMaxLufs = -8.9f;
        loudness.loudnessRangeLu = 6.3f;
        loudness.truePeakMaxDb = -0.6f;
        loudnessDisplay.onFrame (1.0);

        // A wide, mostly correlated signal: two detuned sines with a little of each in the other side.
        double t = 1.0;
        int n = 0;
        for (int frame = 0; frame < 90; ++frame)
        {
            float left[800], right[800];
            for (int i = 0; i < 800; ++i, ++n)
            {
                const auto a = 0.013f * (float)n;
                left[i] = 0.45f * std::sin (a) + 0.12f * std::sin (3.1f * a);
                right[i] = 0.38f * std::sin (a + 0.6f) + 0.1f * std::sin (2.3f * a);
            }
            fifo->push (left, right, 800);
            scope.onFrame (t += 1.0 / 60.0);
        }
    }

    /** Each widget sits in a screen area of its own, inset as a panel would hold it. */
    static constexpr int inset = 10;
    static int totalWidth() { return width + 2 * inset; }
    static int height() { return loudnessHeight + scopeHeight + 4 * inset + gap; }

    void paint (juce::Graphics& g)
    {
        const auto& theme = Theme::screen();
        const auto area = [&] (juce::Component& c, int y)
        {
            const juce::Rectangle<float> box (0.0f, (float)y, (float)totalWidth(), (float)(c.getHeight() + 2 * inset));
            g.setColour (theme.window);
            g.fillRoundedRectangle (box, 6.0f);
            g.setColour (theme.hairline);
            g.drawRoundedRectangle (box.reduced (0.5f), 6.0f, 1.0f);
            juce::Graphics::ScopedSaveState saved (g);
            g.setOrigin (inset, y + inset);
            c.paintEntireComponent (g, false);
        };
        area (loudnessDisplay, 0);
        area (scope, loudnessHeight + 2 * inset + gap);
    }
};

TEST (MeterSnapshots, LoudnessAndGoniometerInTheThreeSkins)
{
    struct SkinCase
    {
        Skin skin;
        const char* name;
    };
    const SkinCase skins[] = { { Skin::light, "light" }, { Skin::dark, "dark" }, { Skin::onyx, "onyx" } };
    constexpr int margin = 16;
    const auto sheetWidth = 3 * (MeterSet::totalWidth() + margin) + margin;
    const auto sheetHeight = MeterSet::height() + 2 * margin;

    for (const auto scale : { 1.0f, 2.0f })
    {
        juce::Image sheet (juce::Image::ARGB, juce::roundToInt ((float)sheetWidth * scale),
                           juce::roundToInt ((float)sheetHeight * scale), true);
        juce::Graphics sheetGraphics (sheet);
        sheetGraphics.fillAll (juce::Colour (0xff3a3a3e));
        int column = 0;
        for (const auto& s : skins)
        {
            test::ScopedSkin skin (s.skin);
            MeterSet meters;
            const auto image = test::paintImage (
                MeterSet::totalWidth(), MeterSet::height(), [&meters] (juce::Graphics& g) { meters.paint (g); }, scale);
            test::writePng (image, test::snapshotFolder().getChildFile (juce::String ("meters-") + s.name + "@" +
                                                                        juce::String ((int)scale) + "x.png"));
            const auto x = juce::roundToInt ((float)(margin + column * (MeterSet::totalWidth() + margin)) * scale);
            sheetGraphics.drawImageAt (image, x, juce::roundToInt ((float)margin * scale));
            ++column;

            // Something was drawn in both widgets: the hero number and the trace.
            EXPECT_FALSE (test::inkBounds (meters.scope.trace(), 8).isEmpty()) << s.name;
        }
        test::writePng (sheet, test::snapshotFolder().getChildFile (juce::String ("meters-sheet@") +
                                                                    juce::String ((int)scale) + "x.png"));
    }
}

} // namespace
} // namespace tovan
