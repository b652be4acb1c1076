/*
 * Shows a choice parameter as a row of segments and lets mouse, arrow keys and assistive text
 * change it. Input does not write the selection directly: select() and sendIndex() send an index
 * to the parameter, and the attachment reports the change back to parameterChanged(), which sets
 * selected, aims the slide and repaints. onFrame() then drives the slide through the frame clock.
 * Hit testing shares out the full width, while the segments drawn on the rounded track leave a
 * margin.
 */
#include "gui/SegmentedChoice.h"

#include "gui/AccessibleText.h"
#include "gui/Draw.h"
#include "gui/Fonts.h"
#include "gui/Help.h"
#include "gui/Text.h"
#include "gui/Theme.h"
#include "gui/compat/Pixels.h"
#include "plugin/Format.h"

#include <cmath>

namespace tovan
{
namespace
{
constexpr int nameLength = 64;

// Dark and onyx: a rounded track with the segments inside a margin.
constexpr float trackMargin = 3.0f;
constexpr float trackCorner = 8.0f;
constexpr float segmentCorner = 5.0f;
constexpr float trackAlpha = 0.6f;
constexpr float hoverAlpha = 0.6f;
constexpr float highlightFillAlpha = 0.22f;
constexpr float highlightEdgeAlpha = 0.7f;
constexpr float trackFontSize = 12.0f;

// Light: one raised key per segment.
constexpr float keyHeight = 34.0f;
constexpr float keyInset = 4.0f;
constexpr float keyDepth = 3.0f;
constexpr float keyCorner = 4.0f;
// A share of keyDepth, not pixels: a selected key's face moves down by 3 * 0.7 = 2.1 px.
constexpr float keyPressDepth = 0.7f;
constexpr float keyLamp = 8.5f;
constexpr float keyTextInset = 11.0f;
constexpr float keyLampRoom = 8.0f;
constexpr float keyFontSize = 13.0f;
constexpr float keyMinimumTextScale = 0.85f;
constexpr float hoverEdgeAlpha = 0.16f;

bool isLight() { return Theme::get().skin == Skin::light; }
} // namespace

SegmentedChoice::SegmentedChoice (juce::AudioParameterChoice& parameterToControl, juce::UndoManager* undoManager,
                                  const juce::StringArray& labels)
    : parameter (parameterToControl)
    , names (labels.isEmpty() ? parameterToControl.choices : labels)
    , frames (*this,
              [this] (double, double dt)
              {
                  if (slide.step (dt))
                      repaint();
              })
    , attachment (
          parameterToControl, [this] (float plain) { parameterChanged (plain); }, undoManager)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setWantsKeyboardFocus (true);
    setMouseClickGrabsKeyboardFocus (false); // keys work after focus traversal; a click never takes focus
    setTitle (parameter.getName (nameLength));
    // Calls parameterChanged() at once, which fills selected and the slide's target. snapTo()
    // below needs that index, so the order matters.
    attachment.sendInitialUpdate();
    slide.snapTo (static_cast<float> (selected)); // a new control does not animate in
}

SegmentedChoice::~SegmentedChoice() = default;

void SegmentedChoice::parameterChanged (float plainValue)
{
    // The value arrives as a float, so it is rounded: 1.9999 becomes 2, where a plain cast would
    // give 1.
    selected = static_cast<int> (std::lround (plainValue));
    slide.target = static_cast<float> (selected);
    repaint();
    // Null while the control is not in a window, as during the constructor's initial update.
    if (auto* handler = getAccessibilityHandler())
        handler->notifyAccessibilityEvent (juce::AccessibilityEvent::valueChanged);
}

// Takes the plain index, not a normalised value. selected is not touched here; it follows when the
// attachment calls parameterChanged().
void SegmentedChoice::select (int index)
{
    JUCE_ASSERT_MESSAGE_THREAD
    attachment.setValueAsCompleteGesture (static_cast<float> (index));
}

// The attachment's complete gesture skips a value the parameter already has; a key sends its gesture
// all the same, so the host sees the touch. No value moves, so the undo history gains no step.
void SegmentedChoice::sendIndex (int index)
{
    JUCE_ASSERT_MESSAGE_THREAD
    attachment.beginGesture();
    // The host works in 0..1, so the index is normalised first: with three choices, index 1
    // becomes 0.5.
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (static_cast<float> (index)));
    attachment.endGesture();
}

void SegmentedChoice::onFrame (double nowSeconds) { frames.onFrame (nowSeconds); }

//==================================================================================================
void SegmentedChoice::setSegmentHelp (const juce::StringArray& help)
{
    segmentHelp = help;
    updateHelp();
}

// Runs on hover changes only, not when the selection moves: the help line describes what the
// pointer is over.
void SegmentedChoice::updateHelp()
{
    const auto n = count();
    // Without segments the limits below would be 0 and -1, and a list of another length could pair
    // a text with the wrong segment.
    if (n == 0 || segmentHelp.size() != n)
        return;
    const auto i = juce::jlimit (0, n - 1, hoverIndex >= 0 ? hoverIndex : selected);
    setHelp (*this, segmentHelp[i]);
}

//==================================================================================================
float SegmentedChoice::segmentWidth() const
{
    // Counting at least one segment avoids a division by zero. Three segments in 900 px get 300
    // each, which the light skin caps at 236.
    const auto w = static_cast<float> (getWidth()) / static_cast<float> (std::max (count(), 1));
    return isLight() ? std::min (w, maxLightSegment) : w;
}

juce::Rectangle<float> SegmentedChoice::segmentBounds (float index) const
{
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());
    const auto n = static_cast<float> (std::max (count(), 1));
    if (isLight())
    {
        const auto sw = std::min (w / n, maxLightSegment);
        return { index * sw, 0.0f, sw, h };
    }
    // The margin comes off both sides before sharing: 306 px and three segments give 100 px each,
    // so index 1.5 starts at 3 + 150 = 153. A control narrower than its margins gets width 0, not
    // a negative one.
    const auto sw = std::max (w - 2.0f * trackMargin, 0.0f) / n;
    return { trackMargin + index * sw, trackMargin, sw, std::max (h - 2.0f * trackMargin, 0.0f) };
}

int SegmentedChoice::indexAt (juce::Point<float> position) const
{
    const auto sw = segmentWidth();
    if (sw <= 0.0f)
        return -1;
    const auto n = count();
    const auto e = std::trunc (position.x / sw);
    // Compared as a float, before the cast, so a position far to the right cannot overflow the
    // int. With 306 px and three segments the hit width is 102: x = 205 gives 2, while x = 306
    // gives 3 and so -1.
    if (e >= static_cast<float> (n))
        return -1;
    // A point left of the control counts as the first segment, so a caller that cares must check
    // the bounds itself, as mouseUp() does.
    return std::max (static_cast<int> (e), 0);
}

//==================================================================================================
// The cursor is set on every move, not only when the hovered segment changes: a pointer that enters
// straight into the space right of the last (capped) segment must not show the hand.
void SegmentedChoice::mouseMove (const juce::MouseEvent& e)
{
    const auto i = isEnabled() ? indexAt (e.position) : -1;
    setMouseCursor (i < 0 ? juce::MouseCursor::NormalCursor : juce::MouseCursor::PointingHandCursor);
    if (i == hoverIndex)
        return;
    hoverIndex = i;
    updateHelp();
    repaint();
}

void SegmentedChoice::mouseExit (const juce::MouseEvent&)
{
    hoverIndex = -1;
    updateHelp();
    repaint();
}

void SegmentedChoice::enablementChanged()
{
    // Drops the hover so that a disabled control keeps no lit segment; once enabled, the next
    // mouse move sets it again.
    hoverIndex = -1;
    repaint();
}

void SegmentedChoice::mouseUp (const juce::MouseEvent& e)
{
    // JUCE sends the release to the component that got the press, even when the pointer has left
    // it. Without the bounds test, a drag out to the left would select segment 0. The segment
    // under the release counts, not the one pressed.
    if (!isEnabled() || !getLocalBounds().toFloat().contains (e.position))
        return;
    if (const auto i = indexAt (e.position); i >= 0)
        select (i);
}

// An arrow key at either end still sends its (unchanged) index and is consumed: the key was meant for
// this control and does not travel on to move focus or scroll a parent.
bool SegmentedChoice::keyPressed (const juce::KeyPress& key)
{
    const auto n = count();
    if (!isEnabled() || n == 0)
        return false;

    // Only the key code is compared, so arrows with modifiers held act the same.
    const auto code = key.getKeyCode();
    if (code == juce::KeyPress::upKey || code == juce::KeyPress::leftKey)
    {
        sendIndex (std::max (selected - 1, 0));
        return true;
    }
    if (code == juce::KeyPress::downKey || code == juce::KeyPress::rightKey)
    {
        sendIndex (std::min (selected + 1, n - 1));
        return true;
    }
    return false;
}

void SegmentedChoice::focusGained (FocusChangeType) { repaint(); }

void SegmentedChoice::focusLost (FocusChangeType) { repaint(); }

std::unique_ptr<juce::AccessibilityHandler> SegmentedChoice::createAccessibilityHandler()
{
    // Lets assistive technology read the selected name and set one by text. The lambdas capture
    // this; the component owns its handler and so outlives them.
    auto value = std::make_unique<AccessibleText> ([this] { return names[selected]; },
                                                   [this] (const juce::String& text)
                                                   {
                                                       if (const auto i = format::choiceIndex (names, text); i >= 0)
                                                           select (i);
                                                   });
    return std::make_unique<juce::AccessibilityHandler> (*this, juce::AccessibilityRole::comboBox,
                                                         juce::AccessibilityActions(),
                                                         juce::AccessibilityHandler::Interfaces { std::move (value) });
}

//==================================================================================================
void SegmentedChoice::paint (juce::Graphics& g)
{
    const draw::DisabledLayer layer (g, *this);
    if (isLight())
        paintKeys (g);
    else
        paintTrack (g);
}

void SegmentedChoice::paintTrack (juce::Graphics& g)
{
    const auto& theme = Theme::get();
    const auto& accent = theme.accent;
    // Inset by half a pixel so that the 1 px outline fills whole pixels: a 200 px width gives 0.5
    // to 199.5, stroked out to 0 and 200.
    const auto track = juce::Rectangle<float> (0.5f, 0.5f, std::max (static_cast<float> (getWidth()) - 1.0f, 0.0f),
                                               std::max (static_cast<float> (getHeight()) - 1.0f, 0.0f));
    g.setColour (theme.base.withAlpha (trackAlpha));
    g.fillRoundedRectangle (track, trackCorner);
    g.setColour (hasKeyboardFocus (false) ? accent.primary : theme.hairline);
    g.drawRoundedRectangle (track, trackCorner, 1.0f);

    if (hoverIndex >= 0 && hoverIndex != selected)
    {
        g.setColour (theme.control.withAlpha (hoverAlpha));
        g.fillRoundedRectangle (segmentBounds (static_cast<float> (hoverIndex)), segmentCorner);
    }

    // Placed by slide.current, not by selected, so during a slide it may lie across two segments.
    // It is skipped when the control is too small to leave any area.
    if (const auto b = segmentBounds (slide.current); !b.isEmpty())
    {
        const auto gradient = [&] (float alpha)
        {
            return juce::ColourGradient (accent.primary.withMultipliedAlpha (alpha), b.getTopLeft(),
                                         accent.secondary.withMultipliedAlpha (alpha), b.getBottomRight(), false);
        };
        g.setGradientFill (gradient (highlightFillAlpha));
        g.fillRoundedRectangle (b, segmentCorner);
        g.setGradientFill (gradient (highlightEdgeAlpha));
        g.drawRoundedRectangle (b.reduced (0.5f), segmentCorner, 1.0f);
    }

    for (int i = 0; i < count(); ++i)
    {
        // The label brightens as the highlight nears: with the slide at 1.25, segment 1 gets 0.75,
        // segment 2 gets 0.25 and segment 0 is clamped from -0.25 to 0. The font weight below does
        // not blend; it switches with selected.
        const auto nearness = juce::jlimit (0.0f, 1.0f, 1.0f - std::abs (slide.current - static_cast<float> (i)));
        const auto base = i == hoverIndex ? theme.text : theme.textDim;
        g.setColour (base.interpolatedWith (theme.text, nearness));
        g.setFont (Theme::font (trackFontSize, i == selected ? Weight::semiBold : Weight::medium));
        text::drawText (g, printCase (names[i]), segmentBounds (static_cast<float> (i)), juce::Justification::centred,
                        true);
    }
}

// Reads selected, not the slide, so the pressed key changes at once.
void SegmentedChoice::paintKeys (juce::Graphics& g)
{
    const auto& theme = Theme::get();
    const auto h = static_cast<float> (getHeight());
    const auto kh = std::min (h, keyHeight);

    for (int i = 0; i < count(); ++i)
    {
        const auto b = segmentBounds (static_cast<float> (i));
        const auto isSelected = i == selected;
        const auto isHovered = i == hoverIndex && !isSelected;
        const auto key =
            juce::Rectangle<float> (b.getX() + keyInset, (h - kh) / 2.0f,
                                    std::max (b.getWidth() - 2.0f * keyInset, 0.0f), std::max (kh - keyDepth, 0.0f));
        const auto colour = isSelected ? Theme::skinAccent() : isHovered ? theme.controlHover : theme.control;
        draw::raised (g, key, keyCorner, colour, isSelected ? keyPressDepth : 0.0f);
        // The hover edge, lamp, focus ring and label are placed from this lowered rectangle, so
        // they move together with a pressed key.
        const auto face = key.withY (key.getY() + (isSelected ? keyDepth * keyPressDepth : 0.0f));

        if (isHovered)
        {
            g.setColour (juce::Colours::black.withAlpha (hoverEdgeAlpha));
            g.drawRoundedRectangle (face.getX() + 0.5f, face.getY() + 0.5f, std::max (face.getWidth() - 1.0f, 0.0f),
                                    std::max (face.getHeight() - 1.0f, 0.0f), keyCorner, 1.0f);
        }

        draw::led (g, { face.getRight() - keyLamp, face.getY() + keyLamp }, isSelected, draw::ledOnColour (colour));

        if (isSelected && hasKeyboardFocus (false))
            draw::focusRing (g, face, keyCorner);

        // Each subtraction is clamped at 0, so a narrow key yields an empty box, not a negative
        // one. A 100 px segment has a 92 px face and leaves 92 - 22 - 8 = 62 px for the label.
        const auto textBox = juce::Rectangle<float> (
            face.getX() + keyTextInset, face.getY(),
            std::max (std::max (face.getWidth() - 2.0f * keyTextInset, 0.0f) - keyLampRoom, 0.0f), face.getHeight());
        g.setColour (theme.text);
        g.setFont (Theme::font (keyFontSize, isSelected ? Weight::semiBold : Weight::medium));
        text::drawFittedText (g, printCase (names[i]), compat::roundPixelRect (textBox),
                              juce::Justification::centredLeft, 1, keyMinimumTextScale);
    }
}

} // namespace tovan
