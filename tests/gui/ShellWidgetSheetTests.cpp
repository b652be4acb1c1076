/*
 * Paints chips, icon buttons and a footer in fixed states and saves them as picture sheets for
 * people to look at. The component's constructor builds the widgets and forces each into its state
 * by hand, so a snapshot taken straight afterwards already shows it. The test builds a new
 * component for each skin, stacks the three shots in one image and repeats this at two scales. Its
 * one automatic check is that each shot holds some ink; judging the looks is left to the viewer.
 */
#include "gui/FooterBar.h"
#include "gui/Help.h"
#include "gui/IconButton.h"
#include "gui/Icons.h"
#include "gui/ToggleChip.h"
#include "tests/gui/ShellTestSupport.h"

#include <gtest/gtest.h>

namespace tovan
{
namespace
{
juce::Path powerIcon()
{
    juce::Path p;
    // The angles run clockwise from the top, from 40 to 320 degrees, which leaves an 80 degree gap
    // there. The upright stroke from y 3.5 to 11.5 passes through that gap.
    p.addCentredArc (12.0f, 13.0f, 7.5f, 7.5f, 0.0f, 0.6981317f, 5.5850534f, true);
    p.startNewSubPath (12.0f, 3.5f);
    p.lineTo (12.0f, 11.5f);
    return p;
}

/** Chips and icon buttons in each of their states, and a footer holding three chips, on the skin's
    window colour (the light skin's case face). */
class WidgetSheet : public juce::Component
{
public:
    static constexpr int sheetWidth = 580, sheetHeight = 160;

    WidgetSheet()
    {
        setSize (sheetWidth, sheetHeight);
        content.setBounds (0, 0, sheetWidth, sheetHeight);
        addAndMakeVisible (content);

        // The states below are set by index, so the order matters: 0 and 1 are the same chip off
        // and on, 2 and 3 at rest and hovered, 4 is on and hovered, 5 is disabled.
        const char* names[] = { "Bypass", "Bypass", "Delta", "Delta", "Match +1.5", "Mono Check" };
        for (int i = 0; i < 6; ++i)
        {
            auto& chip = *chips.add (new ToggleChip (names[i], nullptr, nullptr));
            content.addAndMakeVisible (chip);
        }
        chips[0]->hasIcon = chips[1]->hasIcon = true;
        chips[0]->icon = chips[1]->icon = powerIcon();
        chips[0]->danger = chips[1]->danger = true;
        settle (*chips[1], 1.0f, 0.0f);
        settle (*chips[3], 0.0f, 1.0f); // hovered
        settle (*chips[4], 1.0f, 1.0f);
        chips[5]->setEnabled (false);
        int x = 12;
        for (auto* chip : chips)
        {
            const auto w = chip->getIdealWidth();
            chip->setBounds (x, 12, w, 22);
            x += w + 8;
        }

        const juce::Path paths[] = { icons::save(), icons::undo(),     icons::redo(),
                                     icons::copy(), icons::settings(), icons::chevronLeft() };
        for (int i = 0; i < 6; ++i)
        {
            auto& key = *keys.add (new IconButton (paths[i], "Key"));
            key.setBounds (12 + i * 36, 50, 28, 34);
            content.addAndMakeVisible (key);
        }
        keys[1]->setEnabledLook (false);
        keys[3]->setToggled (true);
        // The handlers are called directly, as no real pointer is involved. Key 5 gets no mouseUp,
        // which leaves it in the middle of a press.
        keys[4]->mouseEnter (test::mouseEventAt (*keys[4], { 5.0f, 5.0f }));
        keys[5]->mouseEnter (test::mouseEventAt (*keys[5], { 5.0f, 5.0f }));
        keys[5]->mouseDown (test::mouseEventAt (*keys[5], { 5.0f, 5.0f }));

        content.addAndMakeVisible (footer);
        footer.setBounds (0, sheetHeight - 32 - 20, sheetWidth, 32);
        footer.addItem (footerBypass, 96);
        footer.addItem (footerDelta, 84);
        footer.addItem (footerMatch, 104);
        footerBypass.hasIcon = true;
        footerBypass.icon = powerIcon();
        footerBypass.danger = true;
        settle (footerMatch, 1.0f, 0.0f);
        setHelp (content, "Depth: how far the sweep goes");
        // The event is made for content, the component that was just given the help text, and not
        // for the footer itself.
        footer.mouseEnter (test::mouseEventAt (content, { 1.0f, 1.0f }));
    }

    // Snapping both eases after setOn means the chip is drawn at its end values and not part-way
    // through a transition.
    static void settle (ToggleChip& chip, float on, float hover)
    {
        chip.setOn (on > 0.5f);
        chip.onEase.snapTo (on);
        chip.hoverEase.snapTo (hover);
    }

    void paint (juce::Graphics& g) override
    {
        const auto& theme = Theme::get();
        g.fillAll (theme.skin == Skin::light ? theme.widget : theme.skin == Skin::onyx ? theme.base : theme.window);
    }

    juce::Component content;
    juce::OwnedArray<ToggleChip> chips;
    juce::OwnedArray<IconButton> keys;
    // Declared after content because its initialiser uses content; members are built in the order
    // of declaration.
    FooterBar footer { content };
    ToggleChip footerBypass { "Bypass", nullptr, nullptr }, footerDelta { "Delta", nullptr, nullptr },
        footerMatch { "Match 0.0", nullptr, nullptr };
};

TEST (ShellWidgets, ChipsKeysAndFooterInEverySkin)
{
    for (const float scale : { 1.0f, 2.0f })
    {
        const auto w = juce::roundToInt (WidgetSheet::sheetWidth * scale);
        juce::Image sheet (juce::Image::ARGB, w, juce::roundToInt (WidgetSheet::sheetHeight * scale) * 3, true);
        {
            // The inner scope ends the graphics context before the sheet is written out.
            juce::Graphics g (sheet);
            int y = 0;
            for (const auto skin : { Skin::light, Skin::dark, Skin::onyx })
            {
                // The skin has to be in force before the panel is built and until the shot is
                // taken, because paint reads the theme at that moment.
                test::ScopedSkin applied (skin);
                WidgetSheet panel;
                const auto shot = panel.createComponentSnapshot (panel.getLocalBounds(), true, scale);
                EXPECT_FALSE (test::inkBounds (shot).isEmpty());
                g.drawImageAt (shot, 0, y);
                y += shot.getHeight();
            }
        }
        test::writePng (sheet,
                        test::snapshotFolder().getChildFile ("shell-widgets@" + juce::String (scale, 0) + "x.png"));
    }
}

} // namespace
} // namespace tovan
