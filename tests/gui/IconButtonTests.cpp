/*
 * Checks the icon button by calling its mouse, key, accessibility and paint functions directly,
 * with no window or message loop. `Clicked` counts what arrives at `onClick`, so the ways of
 * pressing the button can be compared by one number. The last test paints a plain level line
 * through a button and measures its thickness from the pixels.
 */
#include "gui/Help.h"
#include "gui/IconButton.h"
#include "gui/Icons.h"
#include "tests/gui/ShellTestSupport.h"

#include <gtest/gtest.h>

namespace tovan
{
namespace
{
using test::mouseEventAt;

struct Clicked
{
    IconButton button { icons::save(), "Save: store the current settings as a user preset" };
    int clicks = 0;

    Clicked()
    {
        button.setSize (28, 34);
        button.onClick = [this] { ++clicks; };
    }

    // The press is fixed at a point inside and no drag is sent between, so the release position
    // alone decides whether this counts as a click.
    void pressAndRelease (juce::Point<float> release)
    {
        button.mouseDown (mouseEventAt (button, { 10.0f, 10.0f }));
        button.mouseUp (mouseEventAt (button, release));
    }
};

TEST (IconButton, ClicksOnReleaseInsideOnly)
{
    Clicked c;
    // The button is 28 x 34, so x = 40 is outside, while (27, 33) further down is its last pixel
    // inside.
    c.pressAndRelease ({ 40.0f, 10.0f });
    EXPECT_EQ (c.clicks, 0) << "dragged off and released outside";
    c.pressAndRelease ({ 27.0f, 33.0f });
    EXPECT_EQ (c.clicks, 1);
}

// The enabled look is separate from JUCE's enabled state: without it the button keeps its focus
// and still swallows Return, but no click follows. Space is not consumed, so JUCE can offer it to
// the parent components.
TEST (IconButton, WithoutEnabledLookItConsumesReturnAndDoesNothing)
{
    Clicked c;
    c.button.setEnabledLook (false);
    c.pressAndRelease ({ 10.0f, 10.0f });
    EXPECT_TRUE (c.button.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_EQ (c.clicks, 0);
    EXPECT_TRUE (c.button.getWantsKeyboardFocus()) << "still focusable";

    c.button.setEnabledLook (true);
    EXPECT_TRUE (c.button.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_EQ (c.clicks, 1);
    EXPECT_FALSE (c.button.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
}

TEST (IconButton, DisabledDoesNotClick)
{
    Clicked c;
    c.button.setEnabled (false);
    c.pressAndRelease ({ 10.0f, 10.0f });
    EXPECT_FALSE (c.button.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    // The return value is left open here; what counts is that neither the pointer nor a key
    // produced a click.
    c.button.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_EQ (c.clicks, 0);
}

TEST (IconButton, HelpTitleFocusAndAccessibility)
{
    Clicked c;
    // The title is the part of the help text before the colon; a text without one, such as "Undo"
    // below, is used whole.
    EXPECT_EQ (c.button.getTitle(), "Save");
    EXPECT_EQ (nearestHelp (&c.button), "Save: store the current settings as a user preset");
    EXPECT_EQ (c.button.getDescription(), "Save: store the current settings as a user preset");
    EXPECT_FALSE (c.button.getMouseClickGrabsKeyboardFocus());

    IconButton undo (icons::undo(), "Undo");
    EXPECT_EQ (undo.getTitle(), "Undo");

    const auto handler = c.button.createAccessibilityHandler();
    ASSERT_NE (handler, nullptr);
    EXPECT_EQ (handler->getRole(), juce::AccessibilityRole::button);
    // The accessibility press has to reach the same handler as a mouse click and obey the enabled
    // look, so the count stays at 1 after the second press.
    handler->getActions().invoke (juce::AccessibilityActionType::press);
    EXPECT_EQ (c.clicks, 1);
    c.button.setEnabledLook (false);
    handler->getActions().invoke (juce::AccessibilityActionType::press);
    EXPECT_EQ (c.clicks, 1);
}

// Calling an empty std::function throws, so the button has to check `onClick` first. Return is
// consumed even with no handler.
TEST (IconButton, ClickWithoutHandlerIsHarmless)
{
    IconButton button (icons::copy(), "Copy");
    button.setSize (28, 28);
    button.mouseDown (mouseEventAt (button, { 5.0f, 5.0f }));
    button.mouseUp (mouseEventAt (button, { 5.0f, 5.0f }));
    EXPECT_TRUE (button.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
}

/** How thick a level line is in pixels of the component: the ink in one column across it. */
float lineThickness (const juce::Image& image, int column, float scale)
{
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    float coverage = 0.0f;
    for (int y = 0; y < image.getHeight(); ++y)
        coverage += pixels.getPixelColour (column, y).getFloatAlpha();
    return coverage / scale;
}

// The stroke width is in the icon's 24-unit grid: a key of the header's size draws its icon at 0.65
// of that grid, so 1.7 units come out at about 1.1 px, at every interface scale.
TEST (IconButton, StrokeWidthIsInIconUnits)
{
    test::ScopedSkin skin (Skin::dark); // an opaque icon colour
    juce::Path level;
    level.startNewSubPath (2.0f, 12.0f);
    level.lineTo (22.0f, 12.0f);
    IconButton button (level, "Level");
    button.setSize (28, 34);
    constexpr float iconScale = 0.65f; // the icon box: (26 - 2 x 5.2) x (32 - 2 x 5.2), its smaller side / 24
    for (const auto scale : { 1.0f, 2.0f })
    {
        const auto image = test::paintImage (
            28, 34, [&] (juce::Graphics& g) { button.paint (g); }, scale);
        // Column 14 is the middle of the 28 px button. The line is 20 x 0.65 = 13 px long, from
        // about 7.5 to 20.5, so its ends stay clear of the measured column.
        const auto column = juce::roundToInt (14.0f * scale);
        EXPECT_NEAR (lineThickness (image, column, scale), 1.7f * iconScale, 0.08f) << "at " << scale << "x";
    }
}

} // namespace
} // namespace tovan
