/*
 * Draws the dropdown and turns clicks and keys into a menu or a step to the next choice. Apart
 * from the hover flag it stores no state of its own: text, index, count and icon are asked for
 * when needed, so a repaint is enough to show a new value. Painting works inwards from the glass:
 * the chevron takes the right end, the icon the left if the text leaves room, and the text is then
 * sized to what remains.
 */
#include "gui/onyx/GlassDropdown.h"

#include "gui/Fonts.h"
#include "gui/Icons.h"
#include "gui/compat/StringBounds.h"
#include "gui/onyx/Accessibility.h"
#include "gui/onyx/ControlParts.h"
#include "gui/onyx/Painters.h"

namespace tovan::onyx
{
namespace
{
constexpr float glassInset = 1.0f;
constexpr float contentInset = 7.2f;
constexpr float chevronBox = 8.8f;
constexpr float chevronDesign = 24.0f;
constexpr float chevronStroke = 1.6f;
constexpr float chevronAlpha = 0.8f;

constexpr float textSize = 14.0f;
constexpr float unitSizeRatio = 0.72f;
constexpr float unitGap = 3.0f;

// 22.4 equals iconBoxWidth + iconGap (19.2 + 3.2), the width paintIcon cuts off, so the text keeps
// 4 px to spare. The three values have to change together.
constexpr float iconRoom = 22.4f + 4.0f; // room the text must leave before an icon is drawn
constexpr float iconBoxWidth = 19.2f;
constexpr float iconWidth = 17.6f;
constexpr float iconHeight = 12.8f;
constexpr float iconStroke = 1.7f;
constexpr float iconGap = 3.2f;

constexpr float disabledAlpha = 0.4f;
constexpr float hoverAlpha = 1.0f;
constexpr float restingAlpha = 0.95f;
constexpr float focusCorner = 3.5f;

juce::PathStrokeType roundStroke (float width)
{
    return { width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };
}

juce::Font unitFont()
{
    const auto size = unitSizeRatio * textSize;
    return Theme::get().skin == Skin::onyx ? plateFont (size, Weight::semiBold, false)
                                           : Theme::font (size, Weight::semiBold);
}

/** The width the value and unit need at full size: what decides whether an icon fits. */
float textWidth (const GlassDropdown::ValueAndUnit& split)
{
    auto width =
        static_cast<float> (compat::stringWidth (Theme::numeric (textSize, Weight::bold), split.value.toUpperCase()));
    if (split.unit.isNotEmpty())
        width += static_cast<float> (compat::stringWidth (unitFont(), split.unit)) + unitGap;
    return width;
}
/** The glass text shrinks to no less than 78 % and would run on beyond that, here into the
    chevron: a value still too wide at that floor ("THROUGH-ZERO" in a narrow dropdown) is drawn at
    the smaller size that fits. */
float fittingTextSize (const juce::String& value, const juce::String& unit, float width)
{
    // Each pass scales by the overshoot, with 1 % extra so that rounding does not leave the text
    // just too wide: 100 px drawn into 80 px turns 14 into 14 * 0.99 * 0.8 = 11.1. The fit is
    // measured again because text width need not follow the size exactly, and four passes bound
    // the work. An area without width keeps the full size, which also avoids a size of 0.
    auto size = textSize;
    for (int attempt = 0; attempt < 4; ++attempt)
    {
        const auto fit = fitGlassText (value, size, unit, width);
        const auto drawn = fit.valueWidth + fit.unitWidth;
        if (drawn <= width || drawn <= 0.0f || width <= 0.0f)
            break;
        size *= 0.99f * width / drawn;
    }
    return size;
}
} // namespace

GlassDropdown::GlassDropdown()
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setWantsKeyboardFocus (true);
    setMouseClickGrabsKeyboardFocus (false);
}

GlassDropdown::ValueAndUnit GlassDropdown::splitValueAndUnit (const juce::String& text)
{
    const auto space = text.indexOfChar (' ');
    // No space gives -1 and a leading space 0; both leave the text whole.
    if (space > 0)
    {
        const auto value = text.substring (0, space);
        if (value.containsOnly ("0123456789."))
            return { value, text.substring (space + 1) };
    }
    return { text, {} };
}

void GlassDropdown::showMenu()
{
    if (!isEnabled() || !buildMenu)
        return;
    // The menu is filled afresh at each opening, so its tick follows the current choice. The call
    // below returns before anything is chosen; the items act later through their own actions.
    juce::PopupMenu menu;
    buildMenu (menu);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withMinimumWidth (getWidth()));
}

//==================================================================================================
void GlassDropdown::mouseEnter (const juce::MouseEvent&)
{
    hover = true;
    repaint();
}

void GlassDropdown::mouseExit (const juce::MouseEvent&)
{
    hover = false;
    repaint();
}

void GlassDropdown::mouseDown (const juce::MouseEvent&) { showMenu(); }
void GlassDropdown::enablementChanged() { repaint(); }
void GlassDropdown::focusGained (FocusChangeType) { repaint(); }
void GlassDropdown::focusLost (FocusChangeType) { repaint(); }

bool GlassDropdown::keyPressed (const juce::KeyPress& key)
{
    if (!isEnabled())
        return false;
    if (key.isKeyCode (juce::KeyPress::returnKey))
    {
        showMenu();
        return true;
    }

    int step = 0;
    if (key.isKeyCode (juce::KeyPress::downKey) || key.isKeyCode (juce::KeyPress::rightKey))
        step = 1;
    else if (key.isKeyCode (juce::KeyPress::upKey) || key.isKeyCode (juce::KeyPress::leftKey))
        step = -1;
    // Returning false lets the parent have the key.
    if (step == 0 || !index || !count || !select)
        return false;

    const auto current = index();
    // The upper limit is applied first, so that 0 wins when there are no choices: min (0 + 1, -1)
    // is -1, then max gives 0. On the last of four choices, down gives min (4, 3) = 3, which is
    // the current one, and nothing is selected.
    const auto target = std::max (std::min (current + step, count() - 1), 0);
    if (target != current)
        select (target);
    // The key counts as used even at either end, so an arrow press there does not move on to the
    // parent.
    return true;
}

std::unique_ptr<juce::AccessibilityHandler> GlassDropdown::createAccessibilityHandler()
{
    // The component keeps its handler, so text is tested at each call and not once here: an
    // attachment may set or clear it later.
    return std::make_unique<PressHandler> (
        *this, juce::AccessibilityRole::comboBox, [this] { showMenu(); }, nullptr,
        textValueInterfaces ([this] { return text ? text() : juce::String(); }));
}

//==================================================================================================
float GlassDropdown::textAlpha() const
{
    if (!isEnabled())
        return disabledAlpha;
    return hover ? hoverAlpha : restingAlpha;
}

void GlassDropdown::paint (juce::Graphics& g)
{
    // The glass stays as it is when disabled; only the texts, chevron and icon fade.
    const auto alpha = textAlpha();
    const auto glass = insetArea (getLocalBounds().toFloat(), glassInset);
    const auto grid = DeviceGrid::of (g, *this);
    paintGlass (g, glass, finishOr (finish), &grid);

    const auto left = glass.getX() + contentInset;
    const auto width = std::max (glass.getWidth() - 2.0f * contentInset, 0.0f);
    // In a dropdown 100 px wide the glass is 98, the content 83.6 and the text area 83.6 - 8.8 =
    // 74.8. When the content is narrower than the chevron, c shrinks to it, the chevron is centred
    // over it at full size and the text area is 0 wide.
    const auto c = std::min (width, chevronBox);
    paintChevron (g,
                  { left + width - c + (c - chevronBox) / 2.0f, glass.getY() + (glass.getHeight() - chevronBox) / 2.0f,
                    chevronBox, chevronBox },
                  alpha);

    const auto split = splitValueAndUnit (text ? text() : juce::String());
    // The icon is decided on the text's full-size width, before any shrinking, so a long value
    // loses the icon first and is made smaller only if it still does not fit.
    const auto textArea = paintIcon (g, { left, glass.getY(), width - c, glass.getHeight() }, textWidth (split), alpha);
    const auto value = split.value.toUpperCase(), unit = split.unit.toUpperCase();
    paintGlassText (g, textArea, value, fittingTextSize (value, unit, textArea.getWidth()), unit, alpha,
                    juce::Justification::centredLeft, colours::pearlBright);

    if (hasKeyboardFocus (false))
        paintFocusRing (g, insetArea (getLocalBounds().toFloat(), 0.5f), focusCorner);
}

void GlassDropdown::paintChevron (juce::Graphics& g, juce::Rectangle<float> box, float alpha) const
{
    auto chevron = icons::chevronDown();
    // Scaling the path before it is stroked keeps the line at 1.6 px; scaling the finished stroke
    // by 8.8 / 24 would thin it.
    chevron.applyTransform (
        juce::AffineTransform::scale (chevronBox / chevronDesign).translated (box.getX(), box.getY()));
    g.setColour (colours::pearl.withAlpha (chevronAlpha * alpha));
    g.strokePath (chevron, roundStroke (chevronStroke));
}

juce::Rectangle<float> GlassDropdown::paintIcon (juce::Graphics& g, juce::Rectangle<float> textArea, float widthOfText,
                                                 float alpha) const
{
    // A text 40 px wide needs an area of 66.4 before the icon appears; below that the text gets
    // the whole area.
    if (!icon || textArea.getWidth() < widthOfText + iconRoom)
        return textArea;

    const auto iw = std::min (textArea.getWidth(), iconBoxWidth);
    const auto box = juce::Rectangle<float> (iconWidth, iconHeight).withCentre (textArea.withWidth (iw).getCentre());
    auto path = icon();
    // An empty path draws nothing, but its room is still cut off below, so the text starts where
    // it would beside an icon.
    if (!path.isEmpty())
    {
        path.applyTransform (path.getTransformToScaleToFit (box, true, juce::Justification::centred));
        g.setColour (colours::pearlBright.withAlpha (alpha));
        g.strokePath (path, roundStroke (iconStroke));
    }
    // With an area of 74.8 the icon box takes 19.2 and the gap 3.2, which leaves 52.4 for the
    // text.
    const auto gap = std::min (textArea.getWidth() - iw, iconGap);
    return textArea.withTrimmedLeft (iw + gap);
}

} // namespace tovan::onyx
