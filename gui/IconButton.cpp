/*
 * Turns pointer, Return-key and accessibility input into onClick calls, and draws the key from
 * four flags: hover, pressed, toggled and enabledLook. The mouse handlers and the setters change
 * the flags and ask for a repaint; paint() then reads them, with iconColour() choosing the stroke
 * colour except on a dark surface. A click does not flip toggled by itself: that flag changes only
 * through setToggled().
 */
#include "gui/IconButton.h"

#include "gui/Draw.h"
#include "gui/Help.h"
#include "gui/PressHandler.h"
#include "gui/Theme.h"

namespace tovan
{
namespace
{
constexpr float corner = 5.0f;
constexpr float iconStroke = 1.7f; // in the icon's 24-unit grid: about 1.1 px in the header's keys

// The part before the first colon, so "Undo: takes back the last change" gives "Undo"; a help text
// without a colon is used whole.
juce::String titleOf (const juce::String& help)
{
    return help.containsChar (':') ? help.upToFirstOccurrenceOf (":", false, false) : help;
}
} // namespace

IconButton::IconButton (const juce::Path& iconPath, const juce::String& help)
    : icon (iconPath)
{
    setHelp (*this, help);
    setTitle (titleOf (help));
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setWantsKeyboardFocus (true);
    setMouseClickGrabsKeyboardFocus (false);
}

void IconButton::setToggled (bool shouldBeToggled)
{
    toggled = shouldBeToggled;
    repaint();
}

void IconButton::setEnabledLook (bool shouldLookEnabled)
{
    if (enabledLook == shouldLookEnabled)
        return; // owners repeat the look on every change they hear of
    enabledLook = shouldLookEnabled;
    repaint();
}

void IconButton::mouseEnter (const juce::MouseEvent&)
{
    hover = isEnabled();
    repaint();
}

void IconButton::mouseExit (const juce::MouseEvent&)
{
    hover = false;
    repaint();
}

void IconButton::mouseDown (const juce::MouseEvent&)
{
    pressed = isEnabled();
    repaint();
}

void IconButton::mouseUp (const juce::MouseEvent& event)
{
    // The pressed state is cleared before the callback runs, so onClick already finds the key
    // released. A release outside the bounds cancels the click.
    pressed = false;
    repaint();
    if (getLocalBounds().contains (event.getPosition()) && canClick())
        onClick();
}

void IconButton::enablementChanged()
{
    // A key enabled again under a resting pointer shows no hover until the next mouseEnter.
    hover = pressed = false;
    repaint();
}

bool IconButton::keyPressed (const juce::KeyPress& key)
{
    // The comparison includes the modifiers, so Shift+Return is passed on.
    if (key != juce::KeyPress (juce::KeyPress::returnKey))
        return false;
    if (canClick())
        onClick();
    // Return counts as handled even when the key cannot click, so it does not travel on to the
    // parent.
    return true;
}

void IconButton::focusGained (FocusChangeType) { repaint(); }
void IconButton::focusLost (FocusChangeType) { repaint(); }

std::unique_ptr<juce::AccessibilityHandler> IconButton::createAccessibilityHandler()
{
    return pressHandler (*this, juce::AccessibilityRole::button,
                         [this]
                         {
                             // Both members are read when the action arrives, so later changes to
                             // them need no new handler.
                             if (onClick != nullptr && enabledLook)
                                 onClick();
                         },
                         {});
}

juce::Colour IconButton::iconColour() const
{
    const auto& theme = Theme::get();
    // The order sets the precedence: the greyed look beats toggled, and toggled beats hover.
    if (!enabledLook)
        return theme.textOff;
    if (toggled)
        return Theme::skinAccent();
    return hover ? theme.text : theme.textDim;
}

void IconButton::paint (juce::Graphics& g)
{
    const auto& theme = Theme::get();
    const auto light = theme.skin == Skin::light;
    const auto r = juce::Rectangle<float> (1.0f, 1.0f, std::max (static_cast<float> (getWidth()) - 2.0f, 0.0f),
                                           std::max (static_cast<float> (getHeight()) - 2.0f, 0.0f));
    juce::Colour colour;

    if (light && onDarkSurface)
    {
        if (hover)
        {
            g.setColour (juce::Colours::white.withAlpha (pressed ? 0.22f : 0.12f));
            g.fillRoundedRectangle (r, corner);
        }
        colour = juce::Colours::white.withAlpha (hover ? 1.0f : 0.8f);
    }
    else
    {
        // The toggled fill replaces the hover fill, so a toggled key shows the pointer by neither
        // fill nor icon colour.
        if (toggled)
        {
            g.setColour (light ? Theme::skinAccent().withAlpha (0.18f) : theme.accent.primary.withAlpha (0.16f));
            g.fillRoundedRectangle (r, corner);
        }
        else if (hover && enabledLook)
        {
            g.setColour (light ? juce::Colours::black.withAlpha (pressed ? 0.12f : 0.06f)
                               : theme.control.withAlpha (pressed ? 1.0f : 0.7f));
            g.fillRoundedRectangle (r, corner);
        }
        if (hasKeyboardFocus (false))
            draw::focusRing (g, r.reduced (3.0f), corner);
        colour = iconColour();
    }

    // A 28 px key gives r a side of 26, an icon box of 15.6 and a scale of 0.65, which makes the
    // 1.7-unit stroke about 1.1 px wide. The translation puts the grid's centre (12, 12) on the
    // centre of the box.
    const auto iconBox = r.reduced (0.2f * r.getWidth());
    const auto scale = std::min (iconBox.getWidth(), iconBox.getHeight()) / 24.0f;
    const auto transform = juce::AffineTransform::scale (scale).translated (iconBox.getCentreX() - 12.0f * scale,
                                                                            iconBox.getCentreY() - 12.0f * scale);
    // Stroked in the icon's own units, then scaled with the path, so the line thins with the icon:
    // juce::Graphics::strokePath would stroke after the transform, in the component's pixels.
    juce::Path stroke;
    juce::PathStrokeType (iconStroke, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
        .createStrokedPath (stroke, icon);
    g.setColour (colour);
    g.fillPath (stroke, transform);
}

} // namespace tovan
