/*
 * Shows one choice of a parameter as a box with an optional label and a chevron, and lets mouse,
 * wheel, keys and screen readers change it. Input never writes index directly: it ends in select,
 * which sets the parameter through the attachment, and the attachment's callback parameterChanged
 * then updates index and repaints. Wheel and arrow keys pass through moveTo, which keeps them
 * inside the list, while the menu answers later through a callback.
 */
#include "gui/ChoiceBox.h"

#include "gui/AccessibleText.h"
#include "gui/Draw.h"
#include "gui/Fonts.h"
#include "gui/Icons.h"
#include "gui/Text.h"
#include "gui/Theme.h"
#include "gui/compat/Pixels.h"
#include "gui/compat/StringBounds.h"
#include "plugin/Format.h"

#include <cmath>

namespace tovan
{
namespace
{
constexpr int nameLength = 64;

// Covers what paint takes from the width: two insets of 11, the chevron's 12 and its gap of 6 make
// 40, and the edges take 1 more on the dark skin or 3 on the light one. Raise it if any of these
// grow, or the widest choice gets squeezed.
constexpr int idealPadding = 44;
constexpr int labelGap = 6;

constexpr float boxCorner = 5.0f;
constexpr float keyCorner = 4.0f;
constexpr float keyDepth = 3.0f;
constexpr float hoverEdgeAlpha = 0.16f;

constexpr float contentInset = 11.0f;
constexpr float chevronSide = 12.0f;
constexpr float chevronScale = chevronSide / 24.0f;
constexpr float chevronStroke = 1.7f; // in the icon's 24-unit grid, so 0.85 px on screen
constexpr float chevronGap = 6.0f;
constexpr float minimumValueScale = 0.85f;

bool isLight() { return Theme::get().skin == Skin::light; }

juce::Font valueFont() { return Theme::font (isLight() ? 13.0f : 12.5f, Weight::semiBold); }
juce::Font labelFont() { return Theme::font (isLight() ? 11.5f : 11.0f, Weight::medium); }

/** Choice texts go through the label casing rule on the light skin only. */
juce::String choiceText (const juce::String& text) { return isLight() ? printCase (text) : text; }

void paintChevron (juce::Graphics& g, juce::Point<float> topLeft, juce::Colour colour)
{
    // Stroked in the icon's own units, then scaled with the path, so the line thins with the icon.
    juce::Path stroke;
    juce::PathStrokeType (chevronStroke, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
        .createStrokedPath (stroke, icons::chevronDown());
    g.setColour (colour);
    g.fillPath (stroke, juce::AffineTransform::scale (chevronScale).translated (topLeft));
}
} // namespace

ChoiceBox::ChoiceBox (juce::AudioParameterChoice& parameterToControl, juce::UndoManager* undoManager,
                      const juce::String& labelText)
    : parameter (parameterToControl)
    , label (labelText)
    , attachment (
          parameterToControl, [this] (float plain) { parameterChanged (plain); }, undoManager)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setWantsKeyboardFocus (true);
    setMouseClickGrabsKeyboardFocus (false); // keys work after focus traversal; a click never takes focus
    setTitle (label.isNotEmpty() ? label : parameter.getName (nameLength));
    // Runs parameterChanged once, so that index holds the parameter's present choice before the
    // first paint.
    attachment.sendInitialUpdate();
}

ChoiceBox::~ChoiceBox() = default;

void ChoiceBox::parameterChanged (float plainValue)
{
    // Rounded, not truncated: a value that arrives as 1.9999 means choice 2, and a plain cast
    // would give 1.
    index = static_cast<int> (std::lround (plainValue));
    repaint();
    if (auto* handler = getAccessibilityHandler())
        handler->notifyAccessibilityEvent (juce::AccessibilityEvent::valueChanged);
}

// Sends the change as one whole gesture and does not clamp newIndex. index stays as it is until
// parameterChanged reports the new value.
void ChoiceBox::select (int newIndex)
{
    JUCE_ASSERT_MESSAGE_THREAD
    attachment.setValueAsCompleteGesture (static_cast<float> (newIndex));
}

void ChoiceBox::moveTo (int newIndex)
{
    // An empty list would give jlimit an upper bound of -1, below its lower bound.
    if (count() == 0)
        return;
    // The ends do not wrap: with four choices and index 3, a step down asks for 4, is held at 3
    // and so starts no gesture.
    const auto target = juce::jlimit (0, count() - 1, newIndex);
    if (target != index)
        select (target);
}

void ChoiceBox::step (int delta) { moveTo (index + delta); }

// An index outside the list gives an empty string, as StringArray's operator[] checks its range.
juce::String ChoiceBox::valueText() const { return parameter.choices[index]; }

//==================================================================================================
int ChoiceBox::getIdealWidth() const
{
    // Measures every choice, not just the current one, so the ideal width stays the same when the
    // selection changes. Font and casing must match those in paint for the result to fit.
    int widest = 0;
    for (const auto& choice : parameter.choices)
        widest = std::max (widest, compat::stringWidth (valueFont(), choiceText (choice)));
    auto width = widest + idealPadding;
    if (label.isNotEmpty())
        width += compat::stringWidth (labelFont(), printCase (label)) + labelGap;
    return width;
}

juce::PopupMenu ChoiceBox::createMenu() const
{
    juce::PopupMenu menu;
    // Item ids start at 1 because a PopupMenu reports 0 when it is dismissed without a choice.
    // menuCallback subtracts the 1 again.
    for (int i = 0; i < count(); ++i)
        menu.addItem (i + 1, parameter.choices[i], true, i == index);
    return menu;
}

std::function<void (int)> ChoiceBox::menuCallback()
{
    // The menu is asynchronous and the box may be deleted while it is open; the safe pointer then
    // turns null and the result is dropped.
    const juce::Component::SafePointer<ChoiceBox> safeThis (this);
    return [safeThis] (int result)
    {
        if (safeThis != nullptr && result > 0)
            safeThis->select (result - 1);
    };
}

void ChoiceBox::showMenu()
{
    createMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withMinimumWidth (getWidth()),
                                menuCallback());
}

//==================================================================================================
void ChoiceBox::mouseEnter (const juce::MouseEvent&)
{
    hover = isEnabled();
    repaint();
}

void ChoiceBox::mouseExit (const juce::MouseEvent&)
{
    hover = false;
    repaint();
}

void ChoiceBox::enablementChanged()
{
    // A box disabled under the pointer would otherwise keep its hover face. Once enabled again, it
    // shows hover at the next mouseEnter.
    hover = false;
    repaint();
}

void ChoiceBox::mouseDown (const juce::MouseEvent&)
{
    if (isEnabled())
        showMenu();
}

// One entry per event whatever the wheel's speed, so a flick cannot race through a list. An event
// without vertical movement (a sideways swipe) leaves the choice alone.
void ChoiceBox::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheelDetails)
{
    if (!isEnabled())
    {
        juce::Component::mouseWheelMove (e, wheelDetails); // the parent scrolls instead
        return;
    }
    if (wheelDetails.deltaY == 0.0f)
        return;
    // Scrolling up goes towards the start of the list, as the up key does.
    moveTo (wheelDetails.deltaY > 0.0f ? index - 1 : index + 1);
}

bool ChoiceBox::keyPressed (const juce::KeyPress& key)
{
    if (!isEnabled())
        return false;

    // The arrows are compared by key code alone, so they work with modifiers held too, while
    // return below must come without any. An arrow counts as handled even at the end of the list,
    // so it does not travel on to the parent.
    const auto code = key.getKeyCode();
    if (code == juce::KeyPress::upKey || code == juce::KeyPress::downKey)
    {
        moveTo (code == juce::KeyPress::upKey ? index - 1 : index + 1);
        return true;
    }
    if (key == juce::KeyPress (juce::KeyPress::returnKey))
    {
        showMenu();
        return true;
    }
    return false;
}

// paint draws the focus ring from the current focus state, so both focus changes need a repaint.
void ChoiceBox::focusGained (FocusChangeType) { repaint(); }

void ChoiceBox::focusLost (FocusChangeType) { repaint(); }

std::unique_ptr<juce::AccessibilityHandler> ChoiceBox::createAccessibilityHandler()
{
    auto value =
        std::make_unique<AccessibleText> ([this] { return valueText(); },
                                          [this] (const juce::String& text)
                                          {
                                              // A text for which choiceIndex gives a negative
                                              // result leaves the parameter unchanged.
                                              if (const auto i = format::choiceIndex (parameter.choices, text); i >= 0)
                                                  select (i);
                                          });
    return std::make_unique<juce::AccessibilityHandler> (
        *this, juce::AccessibilityRole::comboBox,
        juce::AccessibilityActions().addAction (juce::AccessibilityActionType::showMenu, [this] { showMenu(); }),
        juce::AccessibilityHandler::Interfaces { std::move (value) });
}

//==================================================================================================
void ChoiceBox::paint (juce::Graphics& g)
{
    const draw::DisabledLayer layer (g, *this);
    const auto& theme = Theme::get();
    const auto light = isLight();
    // The half-pixel inset puts the 1 px outline on whole pixels. A box of 100 x 30 gives 99 x 29
    // at (0.5, 0.5); the max calls keep a zero-sized box from going negative.
    const auto r = juce::Rectangle<float> (0.5f, 0.5f, std::max (static_cast<float> (getWidth()) - 1.0f, 0.0f),
                                           std::max (static_cast<float> (getHeight()) - 1.0f, 0.0f));
    const auto face = hover ? theme.controlHover : theme.control;

    auto b = r;
    if (light)
    {
        // Leaves keyDepth free below the key's face: 99 x 29 becomes 97 x 24. The content below is
        // laid out in b, so it centres on the face and not on the whole box.
        b = { r.getX() + 1.0f, r.getY() + 1.0f, std::max (r.getWidth() - 2.0f, 0.0f),
              std::max (std::max (r.getHeight() - 2.0f, 0.0f) - keyDepth, 0.0f) };
        draw::raised (g, b, keyCorner, face, 0.0f);
        if (hover)
        {
            g.setColour (juce::Colours::black.withAlpha (hoverEdgeAlpha));
            g.drawRoundedRectangle (b.reduced (0.5f), keyCorner, 1.0f);
        }
    }
    else
    {
        g.setColour (face);
        g.fillRoundedRectangle (r, boxCorner);
        g.setColour (theme.hairline);
        g.drawRoundedRectangle (r, boxCorner, 1.0f);
    }

    if (hasKeyboardFocus (false))
        draw::focusRingInside (g, getLocalBounds().toFloat(), light ? keyCorner : boxCorner);

    // Content from the left: label, value; the chevron takes the right end.
    auto x = b.getX() + contentInset;
    // From here width is what remains for content, and each part takes its share. A dark box 100
    // wide starts with 99 - 22 = 77; the chevron and its gap leave 59 for label and value.
    auto width = std::max (b.getWidth() - 2.0f * contentInset, 0.0f);
    // In a box too narrow for the chevron, cw shrinks but the icon keeps its size. With 8 px left
    // it starts 2 px before x, centred over the space.
    const auto cw = std::min (width, chevronSide);
    paintChevron (
        g, { x + width - cw + (cw - chevronSide) / 2.0f, b.getY() + (b.getHeight() - chevronSide) / 2.0f + 0.5f },
        hover ? theme.text : theme.textDim);
    // The gap takes no more than is left, so width cannot fall below zero.
    width -= cw + std::min (width - cw, chevronGap);

    if (label.isNotEmpty())
    {
        const auto text = printCase (label);
        const auto font = labelFont();
        // The label is served before the value and includes its gap: a 40 px text takes 46 of the
        // 59, leaving 13 for the value.
        const auto lw = std::min (width, static_cast<float> (compat::stringWidth (font, text) + labelGap));
        g.setColour (theme.textFaint);
        g.setFont (font);
        text::drawText (g, text, juce::Rectangle<float> (x, b.getY(), lw, b.getHeight()),
                        juce::Justification::centredLeft, true);
        x += lw;
        width -= lw;
    }

    g.setColour (theme.text);
    g.setFont (valueFont());
    // The value gets whatever width remains, on one line, and minimumValueScale is passed as the
    // limit for squeezing it.
    text::drawFittedText (g, choiceText (valueText()), compat::roundPixelRect ({ x, b.getY(), width, b.getHeight() }),
                          juce::Justification::centredLeft, 1, minimumValueScale);
}

} // namespace tovan
