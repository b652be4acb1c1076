/*
 * Checks how the footer lays out its items and what its help line shows. Items are placed from the
 * right edge inwards, and the help text gets what is left of them, so each layout change is also
 * read back through helpLine. Hovering is simulated by calling the mouse handlers directly with
 * events made for a given component; the footer then looks up the help of that component.
 */
#include "gui/FooterBar.h"
#include "gui/Help.h"
#include "tests/gui/ShellTestSupport.h"

#include <gtest/gtest.h>

namespace tovan
{
namespace
{
using test::mouseEventAt;

// A footer 32 pixels high at the bottom of a content area of 120 (88 + 32).
struct FooterRig
{
    explicit FooterRig (int width)
    {
        content.setSize (width, 120);
        content.addAndMakeVisible (footer);
        footer.setBounds (0, 88, width, 32);
    }

    // Declared before the footer, which takes it in its constructor and is destroyed first.
    juce::Component content;
    FooterBar footer { content };
};

TEST (FooterBar, ItemsStandFromTheRight)
{
    test::ScopedSkin skin (Skin::onyx);
    FooterRig rig (820);
    juce::Component bypass, delta, match;
    rig.footer.addItem (bypass, 96);
    rig.footer.addItem (delta, 84);
    rig.footer.addItem (match, 104);

    // The side margin and the gaps are 8 pixels: 820 - 8 - 96 = 716, then 716 - 8 - 84 = 624, then
    // 624 - 8 - 104 = 512.
    EXPECT_EQ (bypass.getBounds(), juce::Rectangle<int> (716, 6, 96, 22));
    EXPECT_EQ (delta.getBounds(), juce::Rectangle<int> (624, 6, 84, 22));
    EXPECT_EQ (match.getBounds(), juce::Rectangle<int> (512, 6, 104, 22));
    EXPECT_TRUE (match.isVisible());
    EXPECT_EQ (match.getParentComponent(), &rig.footer);

    const auto line = rig.footer.helpLine();
    ASSERT_TRUE (line.has_value());
    // Runs from x 14 to 12 pixels before the leftmost item, here 486 wide.
    EXPECT_EQ (line->area, juce::Rectangle<int> (14, 2, 512 - 12 - 14, 30));
    EXPECT_TRUE (line->isHint);
    EXPECT_EQ (line->text, FooterBar::defaultHint);

    match.setVisible (false);
    EXPECT_EQ (rig.footer.helpLine()->area.getRight(), 624 - 12) << "the help follows the leftmost visible item";
    EXPECT_EQ (match.getX(), 512) << "a hidden item keeps its place";
}

TEST (FooterBar, TheRightmostItemEndsBeforeTheCornerAndTheOthersStay)
{
    FooterRig rig (820);
    juce::Component bypass, delta;
    rig.footer.addItem (bypass, 96);
    rig.footer.addItem (delta, 84);

    struct Case
    {
        int clearance;
        juce::Rectangle<int> bypass;
    };
    // The item keeps its left edge at 716 and loses width on the right. A clearance of 30 ends it
    // at 820 - 30 = 790, leaving 74; a clearance of 200 ends left of 716, so the width stops at 0
    // instead of going negative.
    for (const auto& c : { Case { 0, { 716, 6, 96, 22 } }, Case { 8, { 716, 6, 96, 22 } },
                           Case { 30, { 716, 6, 74, 22 } }, Case { 200, { 716, 6, 0, 22 } } })
    {
        SCOPED_TRACE (c.clearance);
        rig.footer.setCornerClearance (c.clearance);
        EXPECT_EQ (bypass.getBounds(), c.bypass) << "the side margin already keeps 8 pixels free";
        EXPECT_EQ (delta.getBounds(), juce::Rectangle<int> (624, 6, 84, 22));
        EXPECT_EQ (rig.footer.helpLine()->area.getRight(), 624 - 12);
    }
}

TEST (FooterBar, ItemsShrinkToWhatRemains)
{
    FooterRig rig (200);
    juce::Component a, b, c;
    rig.footer.addItem (a, 120);
    rig.footer.addItem (b, 100);
    rig.footer.addItem (c, 50);
    // The first item takes its full 120 and starts at 200 - 8 - 120 = 72. The second may reach
    // from the left margin 8 to 64, so it gets 56 of its 100. Nothing remains for the third.
    EXPECT_EQ (a.getBounds(), juce::Rectangle<int> (72, 6, 120, 22));
    EXPECT_EQ (b.getBounds(), juce::Rectangle<int> (8, 6, 56, 22));
    EXPECT_EQ (c.getWidth(), 0);
}

TEST (FooterBar, HelpOfTheNearestAncestorAndBackToTheHint)
{
    FooterRig rig (820);
    juce::Component panel, knob, plain;
    setHelp (panel, "Depth: how far the sweep goes");
    // No bounds are needed, as the events below name their component directly.
    panel.addAndMakeVisible (knob);
    rig.content.addAndMakeVisible (panel);
    rig.content.addAndMakeVisible (plain);

    rig.footer.mouseEnter (mouseEventAt (knob, { 1.0f, 1.0f }));
    EXPECT_EQ (rig.footer.getHelpText(), "Depth: how far the sweep goes") << "a child without help shows its parent's";
    EXPECT_FALSE (rig.footer.helpLine()->isHint);

    setHelp (knob, "Rate: how fast");
    // The new help is picked up by the next mouse event over the knob.
    rig.footer.mouseMove (mouseEventAt (knob, { 2.0f, 1.0f }));
    EXPECT_EQ (rig.footer.getHelpText(), "Rate: how fast");

    rig.footer.mouseMove (mouseEventAt (plain, { 2.0f, 1.0f }));
    EXPECT_TRUE (rig.footer.getHelpText().isEmpty()) << "nothing in the chain has help: the hint returns";

    // Enters the knob again first, so that the exit has a text to clear.
    rig.footer.mouseEnter (mouseEventAt (knob, { 1.0f, 1.0f }));
    rig.footer.mouseExit (mouseEventAt (rig.content, { -1.0f, 1.0f }));
    EXPECT_TRUE (rig.footer.getHelpText().isEmpty()) << "leaving clears the line";
}

TEST (FooterBar, NarrowHelpAreaShowsNothing)
{
    // One item of 100 at the right: the help runs from 14 to 12 px before the item.
    auto helpWidthFor = [] (int footerWidth)
    {
        FooterRig rig (footerWidth);
        juce::Component item;
        rig.footer.addItem (item, 100);
        const auto line = rig.footer.helpLine();
        // Reports a missing help line as -1, which no real width can be.
        return line.has_value() ? line->area.getWidth() : -1;
    };
    // The item starts at 223 - 8 - 100 = 115, so the help would span 14 to 103. One more pixel of
    // footer reaches the minimum of 90.
    EXPECT_EQ (helpWidthFor (223), -1) << "89 px: no text at all";
    EXPECT_EQ (helpWidthFor (224), 90);
}

TEST (FooterBar, HintShortensAndLongHelpWrapsOntoTwoSmallerLines)
{
    // Fixes the skin, because text sizes and with them what fits depend on it.
    test::ScopedSkin skin (Skin::dark);
    FooterRig rig (420);
    juce::Component item;
    rig.footer.addItem (item, 100);

    auto line = rig.footer.helpLine();
    ASSERT_TRUE (line.has_value());
    EXPECT_EQ (line->text, FooterBar::shortHint) << "the full hint does not fit " << line->area.getWidth();
    EXPECT_FALSE (line->wraps);

    juce::Component knob;
    rig.content.addAndMakeVisible (knob);
    setHelp (knob, "Feedback: how much of the delayed signal returns to the line; negative values invert it");
    rig.footer.mouseEnter (mouseEventAt (knob, { 1.0f, 1.0f }));
    // Asked for again, since the value read earlier describes the hint.
    line = rig.footer.helpLine();
    EXPECT_TRUE (line->wraps);
    // Compared with the theme's own font, as the dark skin scales the nominal 11.
    EXPECT_EQ (line->font.getHeight(), Theme::font (11.0f).getHeight());

    const auto shot = rig.footer.createComponentSnapshot (rig.footer.getLocalBounds(), true, 2.0f);
    test::writePng (shot, test::snapshotFolder().getChildFile ("footer-wrapped-help@2x.png"));
}

} // namespace
} // namespace tovan
