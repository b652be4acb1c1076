/*
 * Mouse presses, Return and the action given to the accessibility handler all go through press,
 * which ignores a disabled key. The key keeps no on state of its own: painting and accessibility
 * ask isOn whenever they need it, so the owner's state is the only one. Hover and focus affect
 * just the drawing.
 */
#include "gui/onyx/PearlKey.h"

#include "gui/Draw.h"
#include "gui/onyx/Accessibility.h"
#include "gui/onyx/ControlParts.h"
#include "gui/onyx/Painters.h"

namespace tovan::onyx
{
namespace
{
constexpr float wellInset = 2.5f;
constexpr float focusCorner = 2.0f;

juce::Path stroke (juce::Path path, float x0, float y0, float x1, float y1)
{
    path.startNewSubPath (x0, y0);
    path.lineTo (x1, y1);
    return path;
}
} // namespace

juce::Path plusIcon() { return stroke (minusIcon(), 12.0f, 5.0f, 12.0f, 19.0f); }
juce::Path minusIcon() { return stroke ({}, 5.0f, 12.0f, 19.0f, 12.0f); }

PearlKey::PearlKey (const juce::Path& keyIcon, const juce::String& title)
    : icon (keyIcon)
{
    setTitle (title);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setWantsKeyboardFocus (true);
    setMouseClickGrabsKeyboardFocus (false);
}

void PearlKey::setIcon (const juce::Path& newIcon)
{
    icon = newIcon;
    repaint();
}

void PearlKey::press()
{
    if (!isEnabled())
        return;
    if (onClick)
        onClick();
    // The callback may have changed what isOn returns, and paint reads it afresh.
    repaint();
}

void PearlKey::mouseEnter (const juce::MouseEvent&)
{
    hover = true;
    repaint();
}

void PearlKey::mouseExit (const juce::MouseEvent&)
{
    hover = false;
    repaint();
}

void PearlKey::mouseDown (const juce::MouseEvent&) { press(); }

bool PearlKey::keyPressed (const juce::KeyPress& key)
{
    // Returning false leaves the key press to parent components. Only the key code is compared, so
    // Return with a modifier counts too.
    if (!isEnabled() || !key.isKeyCode (juce::KeyPress::returnKey))
        return false;
    press();
    return true;
}

void PearlKey::focusGained (FocusChangeType) { repaint(); }
void PearlKey::focusLost (FocusChangeType) { repaint(); }

std::unique_ptr<juce::AccessibilityHandler> PearlKey::createAccessibilityHandler()
{
    // The role is chosen once, when the handler is created, so isOn must be set by then for a
    // toggle; the state is worked out at each query.
    return std::make_unique<PressHandler> (
        *this, isOn ? juce::AccessibilityRole::toggleButton : juce::AccessibilityRole::button, [this] { press(); },
        [this]
        {
            if (!isOn)
                return juce::AccessibleState();
            const auto state = juce::AccessibleState().withCheckable();
            return isOn() ? state.withChecked() : state;
        });
}

void PearlKey::paint (juce::Graphics& g)
{
    const draw::DisabledLayer disabled (g, *this);
    const auto bounds = getLocalBounds().toFloat();
    // Without isOn the key is drawn up, even while the mouse button is held.
    paintPearlKey (g, insetArea (bounds, wellInset), icon, isOn ? isOn() : false, hover ? 1.0f : 0.0f);
    if (hasKeyboardFocus (false))
        paintFocusRing (g, insetArea (bounds, 0.5f), focusCorner);
}

} // namespace tovan::onyx
