/*
 * Paints segmented choices and choice boxes in their different states under three skins and writes
 * one PNG per scale for people to look at. The gallery builds its controls, measures itself with
 * layout (false) and places them from resized with layout (true). The test takes two snapshots of
 * it, lays the lower part of the second over the first and stacks the results of the three skins.
 * The gallery class shares its name with the one in SelectorPanelSnapshotTests.cpp; both sit in
 * unnamed namespaces, so a change to one does not reach the other.
 */
#include "gui/ChoiceBox.h"
#include "gui/Fonts.h"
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
        // The skin is read here for the segments and again in layout for the boxes, so it has to
        // stay the same from construction to placement; one gallery serves one skin.
        const auto light = Theme::get().skin == Skin::light;
        const auto segmentHeight = light ? 40 : 30;

        // Segmented: settled, hovered, focused, mid-slide, disabled, long labels (capped on light).
        addSegmented ("mode", { "Chorus", "Flanger", "Phaser", "Vibrato" }, 1, 400, segmentHeight);
        auto& hovered = addSegmented ("voices", { "1", "2", "3", "4" }, 0, 240, segmentHeight);
        hover (hovered, 2);
        focusedSegments = &addSegmented ("sync", { "Free", "Tempo" }, 1, 240, segmentHeight);
        auto& sliding = addSegmented ("shape", { "Sine", "Triangle", "Square" }, 2, 300, segmentHeight);
        // The control was built on choice 2, so this change gives it a distance to slide before
        // the two frames are played.
        setChoice (*parameters.back(), 0);
        sliding.onFrame (1.0);
        sliding.onFrame (1.05);
        addSegmented ("route", { "Serial", "Parallel", "Mid/Side" }, 2, 300, segmentHeight).setEnabled (false);
        addSegmented ("long", { "A very long segment label", "B" }, 0, 540, segmentHeight);

        // Boxes: labelled, plain, hovered, focused, disabled, squeezed.
        addBox ("mode", "Mode", { "Chorus", "Flanger", "Through-Zero" }, 2);
        addBox ("stages", {}, { "2 stages", "4 stages", "12 stages" }, 1);
        addBox ("curve", "Curve", { "Linear", "Exponential" }, 1)
            .mouseEnter (test::mouseEvent (*boxes.back(), {}, {}, {}));
        focusedBox = &addBox ("division", "Sync", { "1/4", "1/8 dotted" }, 1);
        addBox ("quality", "Quality", { "Eco", "High" }, 0).setEnabled (false);
        addBox ("squeeze", "Target", { "Streaming platform", "Broadcast" }, 0);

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
        auto parameter = std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { id, 1 }, id, choices, 0);
        setChoice (*parameter, index);
        parameters.push_back (std::move (parameter));
        return *parameters.back();
    }

    static void setChoice (juce::AudioParameterChoice& parameter, int index)
    {
        // The parameter takes a value from 0 to 1: index 1 of four choices becomes 1/3. The index
        // has to lie within the choices.
        parameter.setValueNotifyingHost (parameter.convertTo0to1 (static_cast<float> (index)));
    }

    SegmentedChoice& addSegmented (const juce::String& id, const juce::StringArray& choices, int index, int w, int h)
    {
        segments.push_back (std::make_unique<SegmentedChoice> (makeParameter (id, choices, index), nullptr));
        // Kept in step with the segments, as layout reads both with the same index.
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
        // A temporary size, so that the segment width can be asked for before layout has run.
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
            if (x > margin && x + size.x > width - margin)
            {
                x = margin;
                // Adds the height of the control that wraps, not of the row above; the two agree
                // because the gallery gives its segmented controls one height.
                y += size.y + rowGap;
            }
            if (place)
                segments[i]->setBounds (x, y, size.x, size.y);
            x += size.x + margin;
        }
        // The boxes start at 22 + 5 * 48 = 262 in the light skin and at 22 + 5 * 38 = 212 in the
        // others.
        y += segmentSizes.back().y + rowGap;
        const auto third = (width - 4 * margin) / 3;
        const auto boxHeight = Theme::get().skin == Skin::light ? 30 : 26;
        for (size_t i = 0; i < boxes.size(); ++i)
        {
            const auto column = static_cast<int> (i % 3);
            const auto last = i + 1 == boxes.size();
            const auto w = last ? 120 : std::min (third, boxes[i]->getIdealWidth());
            if (place)
                boxes[i]->setBounds (margin + column * (third + margin), y, w, boxHeight);
            // A full row and the last box are handled by one test, so six boxes add two rows and
            // not three.
            if (column == 2 || last)
                y += boxHeight + rowGap;
        }
        return y + margin - rowGap;
    }

    // Held by pointer, so the references given to the controls survive the growth of the vector.
    std::vector<std::unique_ptr<juce::AudioParameterChoice>> parameters;
    std::vector<std::unique_ptr<SegmentedChoice>> segments; // after their parameters, so they go first
    std::vector<juce::Point<int>> segmentSizes;
    std::vector<std::unique_ptr<ChoiceBox>> boxes;
};

TEST (SelectorSnapshot, SegmentedChoicesAndChoiceBoxesInThreeSkins)
{
    if (!test::prepareDisplay())
        GTEST_SKIP() << "the focused controls need a window";

    for (const auto scale : { 1.0f, 2.0f })
    {
        std::vector<juce::Image> images;
        int height = 0;
        for (const auto skin : { Skin::light, Skin::dark, Skin::onyx })
        {
            test::ScopedSkin scoped (skin);
            // Declared after the skin guard, so the gallery is destroyed while its skin is still
            // in force.
            SelectorGallery gallery;
            gallery.addToDesktop (juce::ComponentPeer::windowIsTemporary);
            gallery.setVisible (true);
            // Two windows' worth of focus cannot be shown at once: one focused snapshot each.
            gallery.focusedSegments->grabKeyboardFocus();
            auto first = gallery.createComponentSnapshot (gallery.getLocalBounds(), true, scale);
            gallery.focusedBox->grabKeyboardFocus();
            // Passing false leaves child components out: the box itself has to hold the focus for
            // the second shot to show its ring.
            EXPECT_TRUE (gallery.focusedBox->hasKeyboardFocus (false));
            auto second = gallery.createComponentSnapshot (gallery.getLocalBounds(), true, scale);
            // The focused box's half of the second shot over the first.
            {
                juce::Graphics g (first);
                // In the light skin the focused box starts at 300, so the cut is at 294, just
                // below the first box row, which ends at 292. The snapshot is in pixels, hence the
                // scale: 588 at 2x.
                const auto top = juce::roundToInt (static_cast<float> (gallery.focusedBox->getY() - 6) * scale);
                g.drawImage (second, 0, top, second.getWidth(), second.getHeight() - top, 0, top, second.getWidth(),
                             second.getHeight() - top);
            }
            // The gallery's height depends on the skin, so it is summed: 340 + 282 + 282 = 904 at
            // a scale of 1.
            height += first.getHeight();
            // A juce::Image is a shared handle, so the pixels outlive this pass without being
            // copied.
            images.push_back (first);
            gallery.removeFromDesktop();
        }

        juce::Image sheet (juce::Image::ARGB, images.front().getWidth(), height, true);
        {
            juce::Graphics g (sheet);
            int y = 0;
            for (const auto& image : images)
            {
                g.drawImageAt (image, 0, y);
                y += image.getHeight();
            }
        }
        const auto file = test::writePng (
            sheet, test::snapshotFolder().getChildFile (scale > 1.0f ? "selectors@2x.png" : "selectors.png"));
        EXPECT_TRUE (file.existsAsFile());
    }
}

} // namespace
} // namespace tovan
