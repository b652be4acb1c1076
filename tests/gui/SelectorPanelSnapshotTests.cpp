/*
 * Draws selector controls, panels and LCD segments in three skins at two scales and writes the
 * sheets as PNG files for people to look at; no stored picture is compared. For each skin the test
 * sets the skin, builds and snapshots a gallery of panels and one of controls, and joins the two
 * side by side; the three rows then go under one another. The galleries read the current theme
 * while they are built and painted, so the skin has to stay set until the shots are taken.
 */
#include "gui/ChoiceBox.h"
#include "gui/Fonts.h"
#include "gui/Lcd.h"
#include "gui/Panel.h"
#include "gui/SegmentedChoice.h"
#include "gui/Text.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/KnobTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace tovan
{
namespace
{
/** Segmented choices and choice boxes in each of their states in the skin in force, on a window
    so that one of each can hold the keyboard focus, for people to look at. */
class SelectorGallery : public juce::Component
{
public:
    static constexpr int width = 560, margin = 10, titleHeight = 22, rowGap = 8;

    SelectorGallery()
    {
        const auto light = Theme::get().skin == Skin::light;
        const auto segmentHeight = light ? 40 : 30;

        // Segmented: settled, hovered, focused, mid-slide, disabled, long labels (capped on light).
        addSegmented ("mode", { "Chorus", "Flanger", "Phaser", "Vibrato" }, 1, 400, segmentHeight);
        auto& hovered = addSegmented ("voices", { "1", "2", "3", "4" }, 0, 240, segmentHeight);
        hover (hovered, 2);
        focusedSegments = &addSegmented ("sync", { "Free", "Tempo" }, 1, 240, segmentHeight);
        auto& sliding = addSegmented ("shape", { "Sine", "Triangle", "Square" }, 2, 300, segmentHeight);
        // parameters.back() belongs to the control just added, so this has to run before the next
        // add. The choice jumps from 2 to 0 and two frames 0.05 apart follow, which catches the
        // control on its way between the two.
        setChoice (*parameters.back(), 0);
        sliding.onFrame (1.0);
        sliding.onFrame (1.05);
        addSegmented ("route", { "Serial", "Parallel", "Mid/Side" }, 2, 300, segmentHeight).setEnabled (false);
        addSegmented ("long", { "A very long segment label", "B" }, 0, 540, segmentHeight);

        // Boxes: labelled, plain, hovered, focused, disabled, squeezed.
        addBox ("mode", "Mode", { "Chorus", "Flanger", "Through-Zero" }, 2);
        addBox ("stages", {}, { "2 stages", "4 stages", "12 stages" }, 1);
        // Since C++17 the object expression is evaluated before the arguments, so boxes.back() is
        // already the curve box when the event is built.
        addBox ("curve", "Curve", { "Linear", "Exponential" }, 1)
            .mouseEnter (test::mouseEvent (*boxes.back(), {}, {}, {}));
        focusedBox = &addBox ("division", "Sync", { "1/4", "1/8 dotted" }, 1);
        addBox ("quality", "Quality", { "Eco", "High" }, 0).setEnabled (false);
        addBox ("squeeze", "Target", { "Streaming platform", "Broadcast" }, 0);

        // Has to follow the last add: layout (false) works out the height without moving anything,
        // and setSize then calls resized, which places the children. The light skin gives a height
        // of 340, the others 282.
        setSize (width, layout (false));
    }

    void resized() override { layout (true); }

    void paint (juce::Graphics& g) override
    {
        const auto& theme = Theme::get();
        g.fillAll (theme.skin == Skin::onyx ? theme.base : theme.window);
        g.setColour (theme.textDim);
        g.setFont (Theme::label (11.0f));
        const auto name = theme.skin == Skin::light ? "Light" : theme.skin == Skin::dark ? "Dark" : "Onyx";
        text::drawText (g, printCase (juce::String (name) + " skin"),
                        getLocalBounds().removeFromTop (titleHeight).reduced (margin, 0),
                        juce::Justification::centredLeft, false);
    }

    SegmentedChoice* focusedSegments = nullptr;
    ChoiceBox* focusedBox = nullptr;

private:
    juce::AudioParameterChoice& makeParameter (const juce::String& id, const juce::StringArray& choices, int index)
    {
        // The parameter lives on the heap, so the reference handed to a control stays valid while
        // the vector grows. It starts at choice 0 and is then moved to the index.
        auto parameter = std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { id, 1 }, id, choices, 0);
        setChoice (*parameter, index);
        parameters.push_back (std::move (parameter));
        return *parameters.back();
    }

    static void setChoice (juce::AudioParameterChoice& parameter, int index)
    {
        parameter.setValueNotifyingHost (parameter.convertTo0to1 (static_cast<float> (index)));
    }

    SegmentedChoice& addSegmented (const juce::String& id, const juce::StringArray& choices, int index, int w, int h)
    {
        segments.push_back (std::make_unique<SegmentedChoice> (makeParameter (id, choices, index), nullptr));
        segmentSizes.push_back ({ w, h });
        addAndMakeVisible (*segments.back());
        return *segments.back();
    }

    ChoiceBox& addBox (const juce::String& id, const juce::String& label, const juce::StringArray& choices, int index)
    {
        boxes.push_back (std::make_unique<ChoiceBox> (makeParameter (id, choices, index), nullptr, label));
        addAndMakeVisible (*boxes.back());
        return *boxes.back();
    }

    static void hover (SegmentedChoice& control, int index)
    {
        // The control has no bounds while the gallery's constructor runs, so it gets a size before
        // its segment width is asked for; layout sets the final bounds later. Index 2 points at
        // 2.5 segment widths, the middle of the third segment.
        control.setSize (240, 30);
        const juce::Point<float> at ((static_cast<float> (index) + 0.5f) * control.segmentWidth(), 10.0f);
        control.mouseMove (test::mouseEvent (control, at, at, {}));
    }

    /** Two segmented controls a row where they fit side by side, then the boxes three a row. */
    int layout (bool place)
    {
        auto y = titleHeight;
        auto x = margin;
        for (size_t i = 0; i < segments.size(); ++i)
        {
            const auto size = segmentSizes[i];
            // A control wraps when its right edge would pass 550, unless it opens the row. The
            // widths 400, 240, 240, 300, 300 and 540 give five rows, with the two 240s sharing the
            // second.
            if (x > margin && x + size.x > width - margin)
            {
                x = margin;
                y += size.y + rowGap;
            }
            if (place)
                segments[i]->setBounds (x, y, size.x, size.y);
            x += size.x + margin;
        }
        // The loop adds a row's height when the next control wraps, so the last row is added here.
        // back() needs at least one segmented control.
        y += segmentSizes.back().y + rowGap;
        const auto third = (width - 4 * margin) / 3;
        const auto boxHeight = Theme::get().skin == Skin::light ? 30 : 26;
        for (size_t i = 0; i < boxes.size(); ++i)
        {
            const auto column = static_cast<int> (i % 3);
            const auto last = i + 1 == boxes.size();
            // A third is 173 here and caps the width of a box; the last box gets 120 whatever its
            // ideal width, which makes the squeezed state.
            const auto w = last ? 120 : std::min (third, boxes[i]->getIdealWidth());
            if (place)
                boxes[i]->setBounds (margin + column * (third + margin), y, w, boxHeight);
            if (column == 2 || last)
                y += boxHeight + rowGap;
        }
        // The gap after the last row is swapped for the bottom margin. In the light skin: 22 + 5 *
        // 48 + 2 * 38 + 10 - 8 = 340.
        return y + margin - rowGap;
    }

    std::vector<std::unique_ptr<juce::AudioParameterChoice>> parameters;
    std::vector<std::unique_ptr<SegmentedChoice>> segments; // after their parameters, so they go first
    std::vector<juce::Point<int>> segmentSizes;
    std::vector<std::unique_ptr<ChoiceBox>> boxes;
};

/** A meter-like child of a screen panel: two LCD columns with a dim background of every segment,
    then lit ranges in the screen's colours, and a readout tag below. */
class LcdColumns : public juce::Component
{
public:
    void paint (juce::Graphics& g) override
    {
        const auto& screen = Theme::screen();
        const auto grid = lcd::SegmentGrid::of (g, *this);
        const auto columns = getLocalBounds().toFloat().withTrimmedBottom (tagHeight + 4.0f);
        const float levels[] = { 0.92f, 0.64f };
        for (int i = 0; i < 2; ++i)
        {
            const auto r = columns.withX (static_cast<float> (i) * 14.0f).withWidth (10.0f);
            // The background goes first, with a start above its end; the coloured calls follow so
            // that they lie on top of it.
            lcd::paintSegments (g, grid, r, 2.0f, 1.0f, {});
            // Level 0.92 splits into 0 to 0.7, 0.7 to 0.88 and 0.88 to 0.92. Level 0.64 ends
            // inside the first band, so the two later calls get an end below their start.
            lcd::paintSegments (g, grid, r, 0.0f, std::min (levels[i], 0.7f), screen.positive);
            lcd::paintSegments (g, grid, r, 0.7f, std::min (levels[i], 0.88f), screen.warning);
            lcd::paintSegments (g, grid, r, 0.88f, levels[i], screen.danger);
        }
        // A tiny column and one thinner than a device pixel.
        lcd::paintSegments (g, grid, columns.withX (32.0f).withWidth (0.3f), 0.0f, 1.0f, screen.text);
        // Trimming leaves the bottom 1.5 units of the column. The column before it is 0.3 wide,
        // which is still under a device pixel (0.6) at a scale of 2.
        lcd::paintSegments (g, grid, columns.withX (38.0f).withWidth (6.0f).withTrimmedTop (columns.getHeight() - 1.5f),
                            0.0f, 1.0f, screen.text);

        const auto font = Theme::numeric (11.0f, Weight::semiBold);
        auto y = 0.0f;
        for (const auto emphasis : { 0.0f, 0.5f, 1.0f })
        {
            // Thresholds between the steps avoid comparing floats for equality: 0 gives -18.2 dB,
            // 0.5 gives -6.0 dB and 1 gives -0.3 dB.
            const juce::String text = emphasis > 0.9f ? "-0.3 dB" : emphasis > 0.4f ? "-6.0 dB" : "-18.2 dB";
            const auto w = static_cast<float> (Panel::readoutTagWidth (font, text));
            Panel::paintReadoutTag (g, { 56.0f, y, w, tagHeight }, text, font, emphasis);
            y += tagHeight + 4.0f;
        }
        Panel::paintReadoutTag (
            g, { 0.0f, static_cast<float> (getHeight()) - tagHeight, static_cast<float> (getWidth()), tagHeight },
            "Peak -0.3 dB", font, 1.0f);
    }

    static constexpr float tagHeight = 18.0f;
};

/** Panels of both styles, with and without titles, holding controls and LCD columns. */
class PanelGallery : public juce::Component
{
public:
    static constexpr int width = 420, margin = 10, titleHeight = 22;

    PanelGallery()
    {
        for (auto* panel : { &controls, &output, &plain, &tiny })
            addAndMakeVisible (*panel);
        controls.addAndMakeVisible (box);
        output.addAndMakeVisible (columns);
        // Two rows of 150 below the title strip and a margin make 332. The size is set last so
        // that resized runs with the children already added.
        setSize (width, titleHeight + 2 * 150 + margin);
    }

    void resized() override
    {
        const auto half = (width - 3 * margin) / 2;
        controls.setBounds (margin, titleHeight, half, 140);
        output.setBounds (2 * margin + half, titleHeight, half, 140);
        plain.setBounds (margin, titleHeight + 150, half, 70);
        tiny.setBounds (2 * margin + half, titleHeight + 150, 60, 40);
        // The content bounds are read after the panels have been given their own bounds, since the
        // children are placed inside them.
        box.setBounds (controls.getContentBounds().removeFromTop (26));
        columns.setBounds (output.getContentBounds());
    }

    void paint (juce::Graphics& g) override
    {
        const auto& theme = Theme::get();
        g.fillAll (theme.skin == Skin::onyx ? theme.base : theme.window);
        // A light screen style of a plain area: the LCD window without a panel.
        Panel::paintScreen (
            g, { static_cast<float> (2 * margin + 210), static_cast<float> (titleHeight + 200), 180.0f, 100.0f },
            12.0f);
    }

    Panel controls { "Dynamics", Panel::Style::surface };
    Panel output { "Output Level", Panel::Style::screen };
    Panel plain { {}, Panel::Style::surface };
    Panel tiny { "A title far too long", Panel::Style::screen };
    // Stands ahead of the box, which is built on it and so has to be destroyed first.
    juce::AudioParameterChoice parameter { juce::ParameterID { "knee", 1 }, "Knee", { "Hard", "Soft" }, 1 };
    ChoiceBox box { parameter, nullptr, "Knee" };
    LcdColumns columns;
};

/** The selector gallery in a window, shot twice so that one segmented control and one box each
    show their focus ring. */
juce::Image selectorShot (float scale)
{
    SelectorGallery gallery;
    // A component has to be showing to take the keyboard focus, so the window comes up before the
    // first grab.
    gallery.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    gallery.setVisible (true);
    gallery.focusedSegments->grabKeyboardFocus();
    auto shot = gallery.createComponentSnapshot (gallery.getLocalBounds(), true, scale);
    gallery.focusedBox->grabKeyboardFocus();
    EXPECT_TRUE (gallery.focusedBox->hasKeyboardFocus (false));
    const auto second = gallery.createComponentSnapshot (gallery.getLocalBounds(), true, scale);
    {
        // The box rows of the second shot over the first.
        juce::Graphics g (shot);
        // The focused box is the fourth and so opens the second box row. The cut lies 6 above it,
        // inside the gap of 8 between rows: 240 in the dark skin, pixel 480 at a scale of 2. Above
        // the cut the first shot keeps its focused segments.
        const auto top = juce::roundToInt (static_cast<float> (gallery.focusedBox->getY() - 6) * scale);
        g.drawImage (second, 0, top, second.getWidth(), second.getHeight() - top, 0, top, second.getWidth(),
                     second.getHeight() - top);
    }
    gallery.removeFromDesktop();
    return shot;
}

juce::Image panelShot (float scale)
{
    PanelGallery gallery;
    gallery.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    gallery.setVisible (true);
    auto shot = gallery.createComponentSnapshot (gallery.getLocalBounds(), true, scale);
    gallery.removeFromDesktop();
    return shot;
}

/** Images stacked (or side by side) on a sheet filled with a background colour. */
juce::Image stack (const std::vector<juce::Image>& images, bool vertical, juce::Colour background = {})
{
    int w = 0, h = 0;
    for (const auto& image : images)
    {
        w = vertical ? std::max (w, image.getWidth()) : w + image.getWidth();
        h = vertical ? h + image.getHeight() : std::max (h, image.getHeight());
    }
    juce::Image sheet (juce::Image::ARGB, w, h, true);
    juce::Graphics g (sheet);
    // Shows where the images differ in size: in the dark skin a selector shot 282 high stands
    // beside a panel shot 332 high and leaves a strip of 50.
    g.fillAll (background);
    int at = 0;
    for (const auto& image : images)
    {
        g.drawImageAt (image, vertical ? 0 : at, vertical ? at : 0);
        at += vertical ? image.getHeight() : image.getWidth();
    }
    return sheet;
}

// Its focused controls need the display's keyboard focus, which it shares with the other window tests.
TEST (SelectorGalleryWindow, SelectorsPanelsAndLcdSegmentsInThreeSkins)
{
    if (!test::prepareDisplay())
        GTEST_SKIP() << "the focused controls need a window";

    for (const auto scale : { 1.0f, 2.0f })
    {
        std::vector<juce::Image> rows;
        for (const auto skin : { Skin::light, Skin::dark, Skin::onyx })
        {
            // Has to outlive both shots and the theme colours read below; it ends with the pass,
            // before the next skin is set.
            test::ScopedSkin scoped (skin);
            const auto panels = panelShot (scale);
            EXPECT_FALSE (test::inkBounds (panels).isEmpty());
            const auto& theme = Theme::get();
            rows.push_back (
                stack ({ selectorShot (scale), panels }, false, skin == Skin::onyx ? theme.base : theme.window));
        }
        const auto suffix = juce::String (scale > 1.0f ? "@2x.png" : ".png");
        const auto file =
            test::writePng (stack (rows, true), test::snapshotFolder().getChildFile ("selectors-panels" + suffix));
        EXPECT_TRUE (file.existsAsFile());
    }
}

} // namespace
} // namespace tovan
