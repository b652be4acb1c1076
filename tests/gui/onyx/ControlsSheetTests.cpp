/*
 * Lays out the selectors, keys and output strips as one component and writes its picture to a PNG
 * for each finish at two scales. The constructor does all the setup: it places the children, puts
 * them into their states and steps the meters by hand, so the sheet can be captured as soon as it
 * exists. The strips, dropdowns and segment switches ask for the finish through functions that
 * read one shared member. The test checks that the file exists and how wide the image is; the look
 * is left to the eye.
 */
#include "gui/Icons.h"
#include "gui/Knob.h"
#include "gui/onyx/GlassDropdown.h"
#include "gui/onyx/OutputStrip.h"
#include "gui/onyx/PearlKey.h"
#include "gui/onyx/PlateCache.h"
#include "gui/onyx/RangeSwitch.h"
#include "gui/onyx/SegmentSwitch.h"
#include "tests/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

namespace tovan::onyx
{
namespace
{
/** The onyx selectors, keys and the output strip on stone, in one finish: the strip with a knob,
    lit lamps, holds above falling bars and a red readout; beside it a plate with dropdowns (plain,
    with a unit, with an icon, disabled), segment switches (OFF/ON, a radio group, a one-label
    switch, labels too wide for their segments, a disabled one), pearl keys and range switches; at
    the right a strip without knobs showing a negative readout. */
class ControlsSheet : public juce::Component
{
public:
    // Three columns fill the width: the left strip spans 8 to 84, the plate 96 to 332 and the
    // right strip 340 to 416, with 8 px left at the edge. The child bounds are fixed numbers, so a
    // new size means moving them too.
    static constexpr int width = 424, height = 520;

    explicit ControlsSheet (Finish sheetFinish)
        : finish (sheetFinish)
        , outputKnob (product.param ("gain"), nullptr, "Output")
        , strip (source, { &outputKnob }, "Peak")
    {
        setSize (width, height);
        // Captures this, not a copy of the finish, so the function is valid only while the sheet
        // lives. The children that hold it are members and go with the sheet.
        const auto finishFunction = [this] { return finish; };

        strip.finish = finishFunction;
        addAndMakeVisible (strip);
        strip.setBounds (8, 10, 76, 500);
        driveStrip();

        quietStrip.finish = finishFunction;
        addAndMakeVisible (quietStrip);
        quietStrip.setBounds (340, 10, 76, 500);
        driveQuietStrip();

        const char* texts[] = { "Chorus", "12.5 Hz", "Flanger", "1/4 note" };
        for (int i = 0; i < 4; ++i)
        {
            auto& dropdown = dropdowns[static_cast<size_t> (i)];
            // The function owns its string by value, so it does not depend on the loop index,
            // which is gone by the time the dropdown is painted.
            dropdown.text = [text = juce::String (texts[i])] { return text; };
            dropdown.finish = finishFunction;
            addAndMakeVisible (dropdown);
            dropdown.setBounds (112, 36 + 34 * i, i == 2 ? 160 : 124, 26);
        }
        // The loop gave this dropdown 160 px instead of 124, which leaves room for the icon beside
        // the text.
        dropdowns[2].icon = [] { return icons::headphones(); };
        dropdowns[1].hover = true;
        dropdowns[3].setEnabled (false);

        place (offOn, 112, 180, 90, 1);
        place (sync, 212, 180, 64, 0);
        place (voices, 112, 214, 124, 2);
        place (modes, 112, 248, 164, 1);
        place (disabledSwitch, 112, 282, 124, 3);
        disabledSwitch.setEnabled (false);

        for (auto* key : { &plus, &minus, &toggle })
        {
            addAndMakeVisible (key);
            key->setSize (34, 28);
        }
        plus.setTopLeftPosition (112, 326);
        minus.setTopLeftPosition (152, 326);
        toggle.setTopLeftPosition (192, 326);
        toggle.isOn = [] { return true; };
        disabledKey.setEnabled (false);
        addAndMakeVisible (disabledKey);
        disabledKey.setBounds (232, 326, 34, 28);

        for (auto* range : { &rangeUnset, &range48, &rangeDisabled })
        {
            addAndMakeVisible (range);
            range->setSize (46, 22);
        }
        rangeUnset.setTopLeftPosition (112, 370);
        range48.setTopLeftPosition (166, 370);
        range48.range = [] { return 48.0f; };
        rangeDisabled.setTopLeftPosition (220, 370);
        rangeDisabled.setEnabled (false);
    }

    void paint (juce::Graphics& g) override
    {
        // JUCE paints child components after this method, so stone and plate end up beneath them.
        g.fillAll (colours::stone);
        plate.paint (g, *this, { 96, 10, 236, 500 }, finish, 5);
    }

private:
    void place (SegmentSwitch& segments, int x, int y, int w, int index)
    {
        segments.finish = [this] { return finish; };
        segments.setIndex (index);
        addAndMakeVisible (segments);
        segments.setBounds (x, y, w, 26);
    }

    /** A loud left channel that clipped and a quieter right one, then a moment of falling. */
    void driveStrip()
    {
        // Time is passed in, so the frames need no timer and no waiting. The first frame carries
        // 1.0 and 0.7, about 0 and -3 dB; the next 40 carry 0.3 and 0.12, about -10.5 and -18.4
        // dB, which leaves the holds above the bars.
        double now = 10.0;
        source.peak[0].store (1.0f);
        source.peak[1].store (0.7f);
        source.sampleCount[0].store (512);
        source.sampleCount[1].store (512);
        strip.onFrame (now);
        for (int i = 0; i < 40; ++i)
        {
            source.peak[0].store (0.3f);
            source.peak[1].store (0.12f);
            source.sampleCount[0].store (512);
            source.sampleCount[1].store (512);
            strip.onFrame (now += 1.0 / 60.0);
        }
        // Nothing new is stored during these 30 frames, half a second, so the bars show their
        // fall.
        for (int i = 0; i < 30; ++i)
            strip.onFrame (now += 1.0 / 60.0);
    }

    /** A mono record at -6 dB, a second later: a negative readout and a hold above a falling bar. */
    void driveQuietStrip()
    {
        double now = 10.0;
        // Set before the first frame, so the strip already sees one channel when it reads the
        // peak.
        quietSource.numChannels.store (1);
        quietSource.peak[0].store (0.5f);
        quietSource.sampleCount[0].store (512);
        quietStrip.onFrame (now);
        for (int i = 0; i < 40; ++i)
            quietStrip.onFrame (now += 1.0 / 60.0);
    }

    // The order of these members matters, as they are constructed in declaration order: the knob
    // takes a parameter from product, and the strip takes source and the knob. Moving the strip
    // above them would hand its constructor objects that do not exist yet.
    Finish finish;
    test::StateTestProduct product;
    LevelMeterSource source, quietSource;
    Knob outputKnob;
    OutputStrip strip;
    OutputStrip quietStrip { quietSource, {}, "Input" };
    PlateCache plate;
    std::array<GlassDropdown, 4> dropdowns;
    SegmentSwitch offOn { { "OFF", "ON" }, false, "Sync" };
    SegmentSwitch sync { { "Sync" }, false, "Sync" };
    SegmentSwitch voices { { "1", "2", "3", "4" }, false, "Voices" };
    SegmentSwitch modes { { "Chorus", "Flanger", "Phaser" }, false, "Mode" };
    SegmentSwitch disabledSwitch { { "1", "2", "3", "4" }, false, "Voices" };
    PearlKey plus { plusIcon(), "Add" };
    PearlKey minus { minusIcon(), "Remove" };
    PearlKey toggle { icons::power(), "Power" };
    PearlKey disabledKey { plusIcon(), "Add" };
    GrRangeSwitch rangeUnset, range48, rangeDisabled;
};

TEST (OnyxControlsSheet, BothFinishesAtOneAndTwoTimes)
{
    const test::ScopedSkin skin (Skin::onyx);
    for (const auto finish : { Finish::purple, Finish::black })
    {
        // A fresh sheet for each finish runs the meters from the same start, so the pictures
        // differ only in their finish.
        ControlsSheet sheet (finish);
        for (const auto scale : { 1.0f, 2.0f })
        {
            const auto image = sheet.createComponentSnapshot (sheet.getLocalBounds(), true, scale);
            const auto name = juce::String ("onyx-controls-") + (finish == Finish::purple ? "purple" : "black") + "-x" +
                              juce::String (static_cast<int> (scale)) + ".png";
            EXPECT_TRUE (test::writePng (image, test::snapshotFolder().getChildFile (name)).existsAsFile());
            // The scale enlarges the rendering, not the layout: at 2 the image is 848 px wide
            // while the sheet stays at 424.
            EXPECT_EQ (image.getWidth(), juce::roundToInt (ControlsSheet::width * scale));
        }
    }
}

} // namespace
} // namespace tovan::onyx
