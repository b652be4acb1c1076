/*
 * Shows one of four dB ranges on a small key and turns clicks, keys and menu picks into calls of
 * onChange. No range is stored here: currentIndex asks the `range` provider each time, and the
 * painted number, the menu's tick, the arrow steps and the accessibility text all come from it. A
 * choice thus shows only when the provider returns it, so the owner has to update what `range`
 * reads for the repaint after onChange to draw the new number.
 */
#include "gui/onyx/RangeSwitch.h"

#include "gui/Draw.h"
#include "gui/Help.h"
#include "gui/Text.h"
#include "gui/Theme.h"
#include "gui/onyx/Accessibility.h"
#include "gui/onyx/ControlParts.h"

#include <cmath>

namespace tovan::onyx
{
namespace
{
constexpr float unsetRange = 12.0f;
constexpr int rangeCount = static_cast<int> (GrRangeSwitch::ranges.size());

constexpr float corner = 4.0f;
constexpr float outlineWidth = 1.0f;
constexpr float numberSize = 13.0f;
constexpr float numberWidth = 28.0f;

/** The true (never negative) remainder, so that a step of any size and sign lands on a range. */
int wrapped (int current, int delta) noexcept
{
    // With current from 0 to 3 the sum stays within -3 to 6. A C++ remainder takes the sign of its
    // dividend, hence the added rangeCount: index 0 with delta -1 gives -1, then 3, the last
    // range; index 3 with delta 1 gives 4, then 0.
    const auto sum = current + delta % rangeCount; // no overflow for any delta
    return ((sum % rangeCount) + rangeCount) % rangeCount;
}

juce::String dbText (float range) { return juce::String (juce::roundToInt (range)) + " dB"; }
} // namespace

GrRangeSwitch::GrRangeSwitch()
{
    setTitle ("Gain reduction range");
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setWantsKeyboardFocus (true);
    setMouseClickGrabsKeyboardFocus (false);
    setHelp (*this, "GR range: how many dB the gain reduction lane shows. Click to choose 6 / 12 / 24 / 48 dB");
}

int GrRangeSwitch::currentIndex() const
{
    const auto v = range ? range() : unsetRange;
    // Each contender must be strictly nearer to win, so a tie keeps the smaller range (and a NaN
    // keeps 12, the range of an unset provider).
    int best = std::abs (v - ranges[0]) <= std::abs (v - ranges[1]) ? 0 : 1;
    // A reading of 18 is 6 away from both 12 and 24: the first test picks 12, and 24 is not
    // strictly nearer, so 12 stays.
    for (int i = 2; i < rangeCount; ++i)
        if (std::abs (v - ranges[static_cast<size_t> (i)]) < std::abs (v - ranges[static_cast<size_t> (best)]))
            best = i;
    return best;
}

void GrRangeSwitch::step (int delta)
{
    // The step counts from the nearest listed range, not from the provider's raw value: a reading
    // of 20 counts as 24, so one step up asks for 48.
    if (onChange)
        onChange (ranges[static_cast<size_t> (wrapped (currentIndex(), delta))]);
    repaint();
}

juce::PopupMenu GrRangeSwitch::createMenu()
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("GR range");
    // The menu outlives this call and the switch may be deleted while it is open; the pointer then
    // reads as null and a picked item does nothing.
    const juce::Component::SafePointer<GrRangeSwitch> safeThis (this);
    const auto current = currentIndex();
    for (int i = 0; i < rangeCount; ++i)
    {
        const auto value = ranges[static_cast<size_t> (i)];
        juce::PopupMenu::Item item (dbText (value));
        item.itemID = i + 1; // the menu triggers only items with a non-zero id
        // The tick is fixed when the menu is built and does not follow a range that changes while
        // it is open.
        item.isTicked = i == current;
        item.action = [safeThis, value]
        {
            if (safeThis != nullptr && safeThis->onChange)
            {
                safeThis->onChange (value);
                safeThis->repaint();
            }
        };
        menu.addItem (std::move (item));
    }
    return menu;
}

void GrRangeSwitch::showMenu()
{
    // The test for enabled sits here because mouseDown and the accessibility press both call this
    // without one of their own.
    if (isEnabled())
        createMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this));
}

//==================================================================================================
void GrRangeSwitch::mouseEnter (const juce::MouseEvent&)
{
    hover = true;
    repaint();
}

void GrRangeSwitch::mouseExit (const juce::MouseEvent&)
{
    hover = false;
    repaint();
}

void GrRangeSwitch::mouseDown (const juce::MouseEvent&) { showMenu(); }

bool GrRangeSwitch::keyPressed (const juce::KeyPress& key)
{
    // False passes the key on to the parent components; a disabled switch must not swallow it.
    if (!isEnabled())
        return false;
    if (key.isKeyCode (juce::KeyPress::returnKey) || key.isKeyCode (juce::KeyPress::spaceKey))
        showMenu();
    else if (key.isKeyCode (juce::KeyPress::upKey) || key.isKeyCode (juce::KeyPress::rightKey))
        step (1);
    else if (key.isKeyCode (juce::KeyPress::downKey) || key.isKeyCode (juce::KeyPress::leftKey))
        step (-1);
    else
        return false;
    return true;
}

// Both focus changes repaint because paint draws the focus ring from the focus at that moment.
void GrRangeSwitch::focusGained (FocusChangeType) { repaint(); }
void GrRangeSwitch::focusLost (FocusChangeType) { repaint(); }

std::unique_ptr<juce::AccessibilityHandler> GrRangeSwitch::createAccessibilityHandler()
{
    // The value text is computed when it is asked for, so it follows the provider without being
    // told of changes.
    return std::make_unique<PressHandler> (
        *this, juce::AccessibilityRole::comboBox, [this] { showMenu(); }, nullptr,
        textValueInterfaces ([this] { return dbText (ranges[static_cast<size_t> (currentIndex())]); }));
}

//==================================================================================================
juce::String GrRangeSwitch::rangeNumber() const
{
    return juce::String (juce::roundToInt (ranges[static_cast<size_t> (currentIndex())]));
}

void GrRangeSwitch::paint (juce::Graphics& g)
{
    const draw::DisabledLayer disabled (g, *this);
    const auto r = insetArea (getLocalBounds().toFloat(), 0.5f);
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.fillRoundedRectangle (r, corner);
    g.setColour (colours::pearl.withAlpha (hover ? 0.5f : 0.3f));
    g.drawRoundedRectangle (r, corner, outlineWidth);

    g.setFont (Theme::numeric (numberSize, Weight::bold));
    g.setColour (colours::pearl.withAlpha (0.9f));
    text::drawText (g, rangeNumber(), r.withWidth (numberWidth), juce::Justification::centred, true);

    juce::Path arrow;
    const auto right = r.getRight(), middle = r.getCentreY();
    // Points down, 8 px wide and 5 px high, with its right corner 4 px inside the key's right
    // edge.
    arrow.addTriangle (right - 12.0f, middle - 2.0f, right - 4.0f, middle - 2.0f, right - 8.0f, middle + 3.0f);
    g.setColour (colours::pearl.withAlpha (0.6f));
    g.fillPath (arrow);

    // False asks about this component alone, not about focus in a child.
    if (hasKeyboardFocus (false))
        paintFocusRing (g, r, corner);
}

} // namespace tovan::onyx
