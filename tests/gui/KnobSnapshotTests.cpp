/*
 * Draws a grid of knobs in the light, dark and onyx skins and writes PNG files for people to
 * compare. The gallery's constructor makes the parameters and knobs, puts some knobs into hovered,
 * disabled or dragged states, and sets its size last so that the layout sees them all. The test
 * then puts the gallery on the desktop, gives one knob the keyboard focus, runs frames until the
 * eases rest and takes a snapshot. Snapshots of one scale are joined into a single strip, and the
 * automatic checks cover just the focus and that strip's existence.
 */
#include "gui/Fonts.h"
#include "gui/Text.h"
#include "plugin/Format.h"
#include "plugin/Params.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/KnobTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace tovan
{
namespace
{
/** Knobs of every kind and state in the skin in force, on a window so that one of them can hold
    the keyboard focus, for people to look at. */
class KnobGallery : public juce::Component
{
public:
    // These give a gallery of 2 * 8 + 4 * 92 = 384 by 22 + 4 * 116 + 8 = 494 pixels.
    static constexpr int cell = 92, rowHeight = 116, columns = 4, rows = 4, margin = 8, titleHeight = 22;

    KnobGallery()
    {
        const auto skin = Theme::get().skin;
        const auto bipolar = Knob::Style::bipolar;

        add (params::percent ("depth", "Depth", 0.0f, 100.0f, 50.0f), 0.0f);
        add (params::percent ("depth", "Depth", 0.0f, 100.0f, 50.0f), 0.25f);
        add (params::percent ("depth", "Depth", 0.0f, 100.0f, 50.0f), 0.52f);
        add (params::percent ("mix", "Dry/Wet Mix", 0.0f, 100.0f, 50.0f), 1.0f);

        add (params::decibels ("output", "Output", -24.0f, 24.0f, 0.0f, 0.1f), 0.25f, bipolar);
        add (params::decibels ("output", "Output", -24.0f, 24.0f, 0.0f, 0.1f), 0.5f, bipolar);
        add (params::decibels ("output", "Output", -24.0f, 24.0f, 0.0f, 0.1f), 0.8f, bipolar);
        add (params::timeMs ("delay", "Delay", 0.5f, 40.0f, 12.3f), 0.68f);

        auto& disabled = add (params::frequency ("rate", "Rate (off)", 0.05f, 20.0f, 1.0f), 0.6f);
        disabled.setEnabled (false);
        auto& hovered = add (params::frequency ("rate", "LFO Rate", 0.05f, 20.0f, 1.0f), 0.4f);
        // The handler is called by hand because no real pointer rests on the knob when the picture
        // is taken.
        hovered.mouseEnter (test::mouseEvent (hovered, {}, {}, {}));
        focused = &add (params::percent ("feedback", "Feedback", -100.0f, 100.0f, 0.0f), 0.7f, bipolar);
        auto& dragged = add (params::percent ("spread", "Spread", 0.0f, 100.0f, 50.0f), 0.33f);
        dragStart (dragged);

        // The first twelve knobs appear in each skin. Light adds three for the other emphases (15
        // in total) and onyx adds one readout (13), which still fits the 16 cells.
        if (skin == Skin::light)
        {
            add (params::decibels ("output", "Output", -24.0f, 24.0f, 0.0f, 0.1f), 0.62f, bipolar)
                .setEmphasis (Knob::Emphasis::large);
            add (params::percent ("depth", "Depth", 0.0f, 100.0f, 50.0f), 0.4f).setEmphasis (Knob::Emphasis::small);
            add (params::percent ("depth", "Depth", 0.0f, 100.0f, 50.0f), 0.9f).setEmphasis (Knob::Emphasis::small);
        }
        if (skin == Skin::onyx)
        {
            auto& readout = add (params::timeMs ("delay", "Delay", 0.5f, 40.0f, 12.3f), 0.3f);
            readout.readoutOnly = true;
        }

        jassert (static_cast<int> (knobs.size()) <= rows * columns);
        // setSize calls resized at once, so it must follow the last add and the readoutOnly flag;
        // a knob added later would have no bounds.
        setSize (2 * margin + columns * cell, titleHeight + rows * rowHeight + margin);
    }

    // Runs 40 rounds of frames. The clock moves on 0.1 s per knob, not per round, so with twelve
    // knobs each one sees steps of 1.2 s.
    void settle()
    {
        for (int i = 0; i < 40; ++i)
            for (auto& knob : knobs)
                knob->onFrame (frameTime += 0.1);
    }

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

    void resized() override
    {
        for (size_t i = 0; i < knobs.size(); ++i)
        {
            // Cells fill row by row in the order of the add calls: index 5 gives column 1, row 1,
            // whose corner is at (8 + 92, 22 + 116) = (100, 138).
            const auto column = static_cast<int> (i) % columns, row = static_cast<int> (i) / columns;
            const juce::Rectangle<int> area (margin + column * cell, titleHeight + row * rowHeight, cell, rowHeight);
            auto& knob = *knobs[i];
            // This is tested before the skin because the readout appears in onyx, where the next
            // branch would give it a full knob's size. Light and dark knobs get 92 - 6 by 116 - 6,
            // that is 86 by 110.
            if (knob.readoutOnly)
                knob.setBounds (area.withSizeKeepingCentre (64, 22));
            else if (Theme::get().skin == Skin::onyx)
                knob.setBounds (area.withSizeKeepingCentre (76, 100));
            else
                knob.setBounds (area.reduced (3, 3));
        }
    }

    Knob* focused = nullptr;

private:
    // Takes a normalised value, 0 to 1, not real units. It is set before the knob is made, so the
    // knob starts out showing it. Moving the pointer into the vector leaves the parameter where it
    // is, so the knob's reference stays valid.
    Knob& add (std::unique_ptr<juce::AudioParameterFloat> parameter, float value,
               Knob::Style style = Knob::Style::unipolar)
    {
        parameter->setValueNotifyingHost (value);
        knobs.push_back (std::make_unique<Knob> (*parameter, nullptr, parameter->getName (32), style));
        parameters.push_back (std::move (parameter));
        addAndMakeVisible (*knobs.back());
        return *knobs.back();
    }

    // Moves 5 pixels up, past the 3 at which a drag begins, and sends no mouseUp, so the knob is
    // still being dragged in the picture.
    static void dragStart (Knob& knob)
    {
        const juce::Point<float> at (40.0f, 40.0f);
        knob.mouseDown (test::mouseEvent (knob, at, at, test::leftButton()));
        knob.mouseDrag (test::mouseEvent (knob, at, at.translated (0.0f, -5.0f), test::leftButton()));
    }

    std::vector<std::unique_ptr<juce::AudioParameterFloat>> parameters;
    std::vector<std::unique_ptr<Knob>> knobs; // after their parameters, so they go first
    double frameTime = 1000.0;
};

// The strip is as wide as the images together and as high as the tallest; below a shorter one it
// stays transparent.
juce::Image sideBySide (const std::vector<juce::Image>& images)
{
    int width = 0, height = 0;
    for (const auto& image : images)
    {
        width += image.getWidth();
        height = std::max (height, image.getHeight());
    }
    juce::Image all (juce::Image::ARGB, width, height, true);
    juce::Graphics g (all);
    int x = 0;
    for (const auto& image : images)
    {
        g.drawImageAt (image, x, 0);
        x += image.getWidth();
    }
    return all;
}

// Its focused knob needs the display's keyboard focus, which it shares with the other window tests.
TEST (KnobGalleryWindow, ThreeSkinsAtSeveralValuesAndStates)
{
    if (!test::prepareDisplay())
        GTEST_SKIP() << "the focused knob needs a window";

    for (const auto scale : { 1.0f, 2.0f })
    {
        std::vector<juce::Image> images;
        for (const auto skin : { Skin::light, Skin::dark, Skin::onyx })
        {
            // The skin must be in force before the gallery is made, since the constructor, resized
            // and paint read it. Being declared first, it also outlives the gallery.
            test::ScopedSkin scoped (skin);
            const juce::String skinName = skin == Skin::light ? "light" : skin == Skin::dark ? "dark" : "onyx";
            KnobGallery gallery;
            gallery.addToDesktop (juce::ComponentPeer::windowIsTemporary);
            gallery.setVisible (true);
            // JUCE gives keyboard focus to a component that is showing in a window, so this has to
            // follow addToDesktop and setVisible.
            gallery.focused->grabKeyboardFocus();
            gallery.settle();
            EXPECT_TRUE (gallery.focused->hasKeyboardFocus (false));
            images.push_back (gallery.createComponentSnapshot (gallery.getLocalBounds(), true, scale));
            test::writePng (images.back(), test::snapshotFolder().getChildFile ("knobs-" + skinName +
                                                                                (scale > 1.0f ? "@2x.png" : ".png")));
            gallery.removeFromDesktop();
        }
        // At scale 1 the strip is 3 * 384 = 1152 pixels wide, with light, dark and onyx from left
        // to right.
        const auto file = test::writePng (
            sideBySide (images), test::snapshotFolder().getChildFile (scale > 1.0f ? "knobs@2x.png" : "knobs.png"));
        EXPECT_TRUE (file.existsAsFile());
    }
}

} // namespace
} // namespace tovan
