/*
 * Implements an on/off chip whose state comes from a parameter or, without one, from its owner and
 * its own clicks. Mouse, Return and accessibility presses all lead to toggle, and each change of
 * state ends in showOn, which sets the target of an ease. The frame clock then calls advanceFrame,
 * which moves the eases and repaints until they rest. Painting reads the eased amounts, not the
 * state itself, and draws a key on the light skin and a pill on the others; both hand the icon and
 * text to paintContent.
 */
#include "gui/ToggleChip.h"

#include "gui/Draw.h"
#include "gui/Fonts.h"
#include "gui/PressHandler.h"
#include "gui/Text.h"
#include "gui/Theme.h"
#include "gui/compat/StringBounds.h"

namespace tovan
{
namespace
{
using Just = juce::Justification;

constexpr float keyCorner = 4.0f;
constexpr float keyPressDepth = 0.7f;
constexpr float keyDepth = 3.0f;

// getIdealWidth and paintContent both take their font from here, so the measured width and the
// drawn text agree on size when the skin changes.
juce::Font chipFont (bool bold)
{
    const auto size = Theme::get().skin == Skin::light ? 13.0f : 12.0f;
    return Theme::font (size, bold ? Weight::semiBold : Weight::medium);
}

// Icons are drawn on a 24-unit grid, so a square with a side of 12 halves them. JUCE applies the
// transform to the path's points before stroking, so the line stays 1.8 wide at every icon size.
void strokeIcon (juce::Graphics& g, const juce::Path& icon, juce::Rectangle<float> square, juce::Colour colour)
{
    const auto scale = square.getWidth() / 24.0f;
    g.setColour (colour);
    g.strokePath (icon, juce::PathStrokeType (1.8f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded),
                  juce::AffineTransform::scale (scale).translated (square.getX(), square.getY()));
}
} // namespace

ToggleChip::ToggleChip (const juce::String& chipText, juce::RangedAudioParameter* parameter,
                        juce::UndoManager* undoManager)
    : text (chipText)
    , frameClock (*this, [this] (double, double dt) { advanceFrame (dt); })
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setWantsKeyboardFocus (true);
    setMouseClickGrabsKeyboardFocus (false);
    setTitle (chipText);

    if (parameter != nullptr)
    {
        attachment = std::make_unique<juce::ParameterAttachment> (
            *parameter, [this] (float plainValue) { showOn (plainValue >= 0.5f); }, undoManager);
        // Calls showOn with the parameter's present value, which only moves the target of onEase.
        // The snap on the next line then brings the current amount there too, so a chip that opens
        // in the on state does not fade in.
        attachment->sendInitialUpdate();
        onEase.snapTo (on ? 1.0f : 0.0f);
    }
}

ToggleChip::~ToggleChip() = default;

void ToggleChip::showOn (bool shouldBeOn)
{
    // Owners tell the chip its state whenever anything might have changed it (the header on every
    // change of the undo history, which host automation moves many times a second): the same
    // state again paints nothing.
    if (on == shouldBeOn)
        return;
    on = shouldBeOn;
    onEase.target = on ? 1.0f : 0.0f;
    repaint();
}

void ToggleChip::setOn (bool shouldBeOn) { showOn (shouldBeOn); }

void ToggleChip::toggle()
{
    // Taken before the parameter is set, because the attachment can call showOn during that call
    // and flip the state. Reading it afterwards would pass onChange the wrong value.
    const auto wasOn = on;
    if (attachment != nullptr)
        attachment->setValueAsCompleteGesture (wasOn ? 0.0f : 1.0f);
    else
        showOn (!wasOn);

    if (onChange != nullptr)
        onChange (!wasOn);
}

void ToggleChip::advanceFrame (double dt)
{
    // Both steps are run before the test: written inside the || they would short-circuit, and the
    // on amount would stand still while hover moves.
    const auto hoverMoved = hoverEase.step (dt);
    const auto onMoved = onEase.step (dt);
    if (hoverMoved || onMoved)
        repaint();
}

int ToggleChip::getIdealWidth() const
{
    // Measured in the bold face of the on state, so the width holds for both states and the text
    // is not cut when the chip turns on. On the light skin painting uses up 33 pixels of the
    // width, so the 40 added without an icon leaves 7 spare.
    const auto textWidth = compat::stringWidth (chipFont (true), printCase (text));
    if (Theme::get().skin == Skin::light)
        return textWidth + (hasIcon ? 52 : 40);
    return textWidth + (hasIcon ? 40 : 26);
}

//==================================================================================================
void ToggleChip::mouseEnter (const juce::MouseEvent&) { hoverEase.target = isEnabled() ? 1.0f : 0.0f; }

void ToggleChip::mouseExit (const juce::MouseEvent&) { hoverEase.target = 0.0f; }

void ToggleChip::enablementChanged()
{
    // Drops the hover in both directions. A chip enabled again under a resting pointer lights up
    // only at the next mouseEnter.
    hoverEase.target = 0.0f;
    repaint();
}

void ToggleChip::mouseUp (const juce::MouseEvent& event)
{
    // A press that is released outside the chip is cancelled, so the user can still back out by
    // dragging away.
    if (!isEnabled() || !getLocalBounds().contains (event.getPosition()))
        return;
    if (onAltClick != nullptr && event.mods.isAltDown())
        onAltClick();
    else
        toggle();
}

bool ToggleChip::keyPressed (const juce::KeyPress& key)
{
    // KeyPress compares modifiers as well, so Shift-Return is not taken here; returning false
    // leaves the key to the parents.
    if (!isEnabled() || key != juce::KeyPress (juce::KeyPress::returnKey))
        return false;
    toggle();
    return true;
}

void ToggleChip::focusGained (FocusChangeType) { repaint(); }
void ToggleChip::focusLost (FocusChangeType) { repaint(); }

std::unique_ptr<juce::AccessibilityHandler> ToggleChip::createAccessibilityHandler()
{
    return pressHandler (
        *this, juce::AccessibilityRole::toggleButton, [this] { toggle(); },
        [this]
        {
            // Built from the state at the time of the query, so it gives the new state even while
            // onEase is still moving.
            auto state = juce::AccessibleState().withCheckable();
            return on ? state.withChecked() : state;
        });
}

//==================================================================================================
juce::Colour ToggleChip::onColour() const { return danger ? Theme::get().danger : Theme::skinAccent(); }

void ToggleChip::paint (juce::Graphics& g)
{
    const draw::DisabledLayer layer (g, *this);
    // The half-pixel inset centres the one-pixel outline on whole pixels, which keeps it sharp.
    // The max calls keep the size from going negative in a chip narrower or lower than one pixel.
    const auto r = juce::Rectangle<float> (0.5f, 0.5f, std::max (static_cast<float> (getWidth()) - 1.0f, 0.0f),
                                           std::max (static_cast<float> (getHeight()) - 1.0f, 0.0f));
    if (Theme::get().skin == Skin::light)
        paintKey (g, r, hoverEase.current, onEase.current);
    else
        paintPill (g, r, hoverEase.current, onEase.current);
}

void ToggleChip::paintPill (juce::Graphics& g, juce::Rectangle<float> r, float hover, float onAmount)
{
    const auto& theme = Theme::get();
    const auto corner = r.getHeight() / 2.0f;
    const auto accent = onColour();

    g.setColour (theme.control.interpolatedWith (theme.controlHover, hover));
    g.fillRoundedRectangle (r, corner);
    // Fill and outline grow with the on amount: halfway through, their alphas are 0.08 and 0.275.
    // Below the threshold the neutral hairline is drawn instead.
    if (onAmount > 0.001f)
    {
        g.setColour (accent.withAlpha (0.16f * onAmount));
        g.fillRoundedRectangle (r, corner);
        g.setColour (accent.withAlpha (0.55f * onAmount));
    }
    else
    {
        g.setColour (theme.hairline);
    }
    g.drawRoundedRectangle (r, corner, 1.0f);

    if (hasKeyboardFocus (false))
        draw::focusRingInside (g, r, corner);

    // Hover takes the text only halfway from dim to full. The on amount is blended last, so at 1
    // the accent replaces the hover colour entirely.
    const auto content =
        theme.textDim.interpolatedWith (theme.text, 0.5f * hover).interpolatedWith (accent.brighter (0.2f), onAmount);
    const auto box =
        juce::Rectangle<float> (r.getX() + 10.0f, r.getY(), std::max (r.getWidth() - 20.0f, 0.0f), r.getHeight());
    paintContent (g, box, std::min (box.getWidth(), 0.62f * r.getHeight()), content, onAmount, false);
}

void ToggleChip::paintKey (juce::Graphics& g, juce::Rectangle<float> r, float hover, float onAmount)
{
    const auto& theme = Theme::get();
    // Leaves keyDepth free below the face for the key to sink into. A chip 30 high gives r a
    // height of 29 and the face 24.
    const auto face = juce::Rectangle<float> (r.getX() + 1.0f, r.getY() + 1.0f, std::max (r.getWidth() - 2.0f, 0.0f),
                                              std::max (std::max (r.getHeight() - 2.0f, 0.0f) - keyDepth, 0.0f));
    const auto faceColour =
        theme.control.interpolatedWith (theme.controlHover, hover).interpolatedWith (onColour(), onAmount);
    draw::raised (g, face, keyCorner, faceColour, keyPressDepth * onAmount);
    // The same fraction goes to draw::raised, so outline, light and text move with the key: fully
    // on, they sit 3.0 * 0.7 = 2.1 pixels lower.
    const auto top = face.getY() + keyDepth * keyPressDepth * onAmount;
    const auto sunk = face.withY (top);

    // The hover outline belongs to the off state and fades out as the key goes down.
    const auto edge = hover * (1.0f - onAmount);
    if (edge > 0.001f)
    {
        g.setColour (juce::Colours::black.withAlpha (0.16f * edge));
        g.drawRoundedRectangle (sunk.getX() + 0.5f, top + 0.5f, std::max (sunk.getWidth() - 1.0f, 0.0f),
                                std::max (sunk.getHeight() - 1.0f, 0.0f), keyCorner, 1.0f);
    }

    draw::led (g, { sunk.getRight() - 8.5f, top + 8.5f }, onAmount > 0.5f, draw::ledOnColour (faceColour));

    if (hasKeyboardFocus (false))
        draw::focusRingInside (g, getLocalBounds().toFloat(), keyCorner);

    // Margins of 11 on each side plus 8 more on the right end the text 19 pixels from the face's
    // edge, clear of the light centred 8.5 from it.
    const auto box = juce::Rectangle<float> (
        sunk.getX() + 11.0f, top, std::max (std::max (sunk.getWidth() - 22.0f, 0.0f) - 8.0f, 0.0f), sunk.getHeight());
    paintContent (g, box, std::min (box.getWidth(), 0.55f * sunk.getHeight()), theme.text, onAmount, true);
}

void ToggleChip::paintContent (juce::Graphics& g, juce::Rectangle<float> content, float iconSide, juce::Colour colour,
                               float onAmount, bool fittedLabel)
{
    auto textBox = content;
    if (hasIcon)
    {
        strokeIcon (g, icon,
                    { content.getX(), content.getY() + (content.getHeight() - iconSide) / 2.0f, iconSide, iconSide },
                    colour);
        // Both callers limit iconSide to the content's width, so the gap is never negative; it
        // shrinks below 4 when little room is left.
        textBox.removeFromLeft (iconSide + std::min (content.getWidth() - iconSide, 4.0f));
    }

    const auto justification = hasIcon ? Just::centredLeft : Just::centred;
    g.setColour (colour);
    // A weight cannot be eased, so it switches at the halfway point, the same threshold at which
    // the key's light turns on.
    g.setFont (chipFont (onAmount > 0.5f));
    if (fittedLabel)
        text::drawFittedText (g, printCase (text), textBox.toNearestInt(), justification, 1, 0.85f);
    else
        text::drawText (g, printCase (text), textBox, justification, true);
}

} // namespace tovan
