/*
 * Keeps one index into a fixed list of labels and draws the labels over glass, with the chosen one
 * raised. After construction every change of the index goes through show(), which clamps, stores
 * and repaints but never notifies. The user paths (clicks, keys, the accessibility press and
 * set()) check that the switch is enabled, call show() and only then onChange, so a callback that
 * reads getIndex() sees the new value. Painting derives everything from the index and the current
 * size.
 */
#include "gui/onyx/SegmentSwitch.h"

#include "gui/DevicePixels.h"
#include "gui/Fonts.h"
#include "gui/Text.h"
#include "gui/compat/StringBounds.h"
#include "gui/onyx/Accessibility.h"
#include "gui/onyx/ControlParts.h"
#include "gui/onyx/Painters.h"
#include "gui/onyx/ShadowCache.h"

namespace tovan::onyx
{
namespace
{
constexpr float glassInset = 1.0f;
constexpr float segmentInset = 2.4f;
constexpr float segmentCorner = 2.0f;
constexpr float focusCorner = 3.5f;

const juce::Colour segmentShadow = juce::Colours::black.withAlpha (0.7f);
constexpr int segmentShadowRadius = 3;
const juce::Point<int> segmentShadowOffset { 0, 1 };
const juce::Colour segmentTop = juce::Colours::white;
const juce::Colour segmentMiddle { 0xffe2e2e6 };
const juce::Colour segmentBottom { 0xffb3b3ba };
constexpr double segmentMiddleAt = 0.55;
const juce::Colour highlight = juce::Colours::white.withAlpha (0.9f);
constexpr float highlightDrop = 0.7f;
constexpr float highlightIndent = 2.0f;

constexpr float labelSize = 10.5f;
constexpr float labelMargin = 2.0f;
constexpr float smallestLabel = 0.72f;
const juce::Colour selectedLabel { 0xff1c1c20 };
const juce::Colour restingLabel = juce::Colour (0xffc8c8d0).withAlpha (0.8f);

juce::Font labelFont()
{
    // Looked up at each call, so a change of skin shows at the next paint.
    return Theme::get().skin == Skin::onyx ? plateFont (labelSize, Weight::bold, false)
                                           : Theme::font (labelSize, Weight::bold);
}

/** The label font fitted to a width: first without extra kerning, then smaller, to 72 % at most. */
juce::Font fittedLabelFont (const juce::String& label, float limit)
{
    auto font = labelFont();
    auto width = static_cast<float> (compat::stringWidth (font, label));
    if (width <= limit)
        return font;
    font = font.withExtraKerningFactor (0.0f);
    width = static_cast<float> (compat::stringWidth (font, label));
    if (width <= limit)
        return font;
    // For a 40 wide limit, a label 50 wide is scaled by 0.8, and one 80 wide stops at 0.72 instead
    // of 0.5. A zero or negative limit also ends at 0.72, so the height stays positive.
    return font.withHeight (font.getHeight() * std::max (limit / width, smallestLabel));
}
} // namespace

SegmentSwitch::SegmentSwitch (const juce::StringArray& segmentLabels, bool, const juce::String& title)
    : labels (segmentLabels)
{
    // A single label starts switched off; two or more start with the first one raised.
    index = labels.size() == 1 || labels.isEmpty() ? -1 : 0;
    setTitle (title);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setWantsKeyboardFocus (true);
    setMouseClickGrabsKeyboardFocus (false);
}

int SegmentSwitch::lowestIndex() const noexcept { return size() == 1 ? -1 : 0; }

int SegmentSwitch::clamped (int i) const noexcept
{
    // Without this exit the clamp below would give 0, an index with no label behind it.
    if (size() == 0)
        return -1;
    // With three labels, 5 becomes 2 and -4 becomes 0; with one label, -4 becomes -1 (off).
    return std::max (lowestIndex(), std::min (i, size() - 1));
}

bool SegmentSwitch::isOffOn() const { return size() == 2 && labels[0] == "OFF" && labels[1] == "ON"; }

bool SegmentSwitch::show (int newIndex)
{
    const auto target = clamped (newIndex);
    if (target == index)
        return false;
    index = target;
    repaint();
    return true;
}

void SegmentSwitch::setIndex (int newIndex) { show (newIndex); }

void SegmentSwitch::set (int newIndex)
{
    if (newIndex == index || !isEnabled() || size() == 0)
        return;
    show (newIndex);
    if (onChange)
        onChange (index);
}

int SegmentSwitch::segmentAt (float x) const noexcept
{
    if (size() == 0 || getWidth() <= 0)
        return 0;
    // The full width is divided, not the inset area that paint() uses, so the rim belongs to the
    // outer segments. With three segments over a width of 90, x = 45 gives 1.5, hence segment 1; x
    // = 90 gives 3, limited to 2.
    const auto at = static_cast<float> (size()) * (x / static_cast<float> (getWidth()));
    return std::max (0, std::min (static_cast<int> (std::max (at, 0.0f)), size() - 1));
}

int SegmentSwitch::nextIndex() const noexcept
{
    // The modulo step below can't reach -1, so a single label alternates between 0 and -1 here. An
    // empty switch gets its own index back, which advance() takes as nothing to do.
    if (size() == 1)
        return index == 0 ? -1 : 0;
    return size() == 0 ? index : (index + 1) % size();
}

void SegmentSwitch::advance()
{
    const auto next = nextIndex();
    if (next == index || !isEnabled())
        return;
    show (next);
    if (onChange)
        onChange (index);
}

void SegmentSwitch::toggle()
{
    if (!isEnabled() || size() == 0 || size() > 2)
        return;
    // With two labels, 1 - index swaps 0 and 1.
    show (size() == 1 ? (index == 0 ? -1 : 0) : 1 - index);
    if (onChange)
        onChange (index);
}

//==================================================================================================
void SegmentSwitch::mouseDown (const juce::MouseEvent& e)
{
    // segmentAt() is always 0 for a single label, so choosing by position could never switch it
    // off. Two labels other than OFF and ON take the path below, where clicking the raised segment
    // does nothing.
    if (size() == 1 || isOffOn())
    {
        toggle();
        return;
    }
    const auto segment = segmentAt (e.position.x);
    if (size() == 0 || segment == index || !isEnabled())
        return;
    show (segment);
    if (onChange)
        onChange (index);
}

bool SegmentSwitch::keyPressed (const juce::KeyPress& key)
{
    if (size() == 0)
        return false;
    if (key.isKeyCode (juce::KeyPress::returnKey))
    {
        // Return wraps from the last segment to the first, and is consumed even when the switch is
        // disabled.
        advance();
        return true;
    }

    const auto left = key.isKeyCode (juce::KeyPress::leftKey);
    // Unhandled keys return false and pass on to the parent, including the arrows on a
    // single-label switch.
    if ((!left && !key.isKeyCode (juce::KeyPress::rightKey)) || size() < 2)
        return false;
    if (!isEnabled())
        return true;
    // The clamp in show() stops arrows at the ends: at index 2 of three, right stays at 2.
    show (index + (left ? -1 : 1));
    // Sent even at the ends: an owner that listens to keys hears every press.
    if (onChange)
        onChange (index);
    return true;
}

void SegmentSwitch::focusGained (FocusChangeType) { repaint(); }
void SegmentSwitch::focusLost (FocusChangeType) { repaint(); }

std::unique_ptr<juce::AccessibilityHandler> SegmentSwitch::createAccessibilityHandler()
{
    if (size() >= 3)
        return std::make_unique<PressHandler> (
            *this, juce::AccessibilityRole::comboBox, [this] { advance(); }, nullptr,
            textValueInterfaces (
                [this] { return juce::isPositiveAndBelow (index, size()) ? labels[index] : juce::String(); }));

    return std::make_unique<PressHandler> (
        *this, juce::AccessibilityRole::toggleButton, [this] { toggle(); },
        [this]
        {
            const auto state = juce::AccessibleState().withCheckable();
            // The last index means on in both forms: 0 with one label, 1 with two.
            return index == size() - 1 ? state.withChecked() : state;
        });
}

//==================================================================================================
void SegmentSwitch::paint (juce::Graphics& g)
{
    const auto glass = insetArea (getLocalBounds().toFloat(), glassInset);
    const auto grid = DeviceGrid::of (g, *this);
    paintGlass (g, glass, finishOr (finish), &grid);

    if (size() > 0)
    {
        const auto inner = insetArea (glass, segmentInset);
        const auto segmentWidth = inner.getWidth() / static_cast<float> (size());
        const auto segment = [&] (int i)
        { return inner.withX (inner.getX() + static_cast<float> (i) * segmentWidth).withWidth (segmentWidth); };
        // A single-label switch that is off has index -1 and shows its label with no raised
        // segment.
        if (juce::isPositiveAndBelow (index, size()))
            paintSegment (g, segment (index));
        for (int i = 0; i < size(); ++i)
            paintLabel (g, labels[i], segment (i), i == index);
    }

    if (hasKeyboardFocus (false))
        paintFocusRing (g, insetArea (getLocalBounds().toFloat(), 0.5f), focusCorner);
}

void SegmentSwitch::paintSegment (juce::Graphics& g, juce::Rectangle<float> area) const
{
    // The raised segment sits on whole device pixels so that its sides stay crisp at every scale.
    const auto grid = DeviceGrid::of (g, *this);
    const auto segment = grid.snap (area);
    juce::Path key;
    key.addRoundedRectangle (segment, segmentCorner);
    // The shadow goes under the face. Its path is already snapped, so raised segments of equal
    // size and sub-pixel position share one cached image.
    drawShadow (g, grid, key, segmentShadow, segmentShadowRadius, segmentShadowOffset, "segment");

    juce::ColourGradient face (segmentTop, 0.0f, segment.getY(), segmentBottom, 0.0f, segment.getBottom(), false);
    face.addColour (segmentMiddleAt, segmentMiddle);
    g.setGradientFill (face);
    g.fillPath (key);

    // Adding the drop leaves the pixel grid again, so the line needs its own snap.
    const auto y = grid.snapY (segment.getY() + highlightDrop);
    g.setColour (highlight);
    g.fillRect (juce::Rectangle<float> (segment.getX() + highlightIndent, y,
                                        std::max (segment.getWidth() - 2.0f * highlightIndent, 0.0f), 1.0f));
}

void SegmentSwitch::paintLabel (juce::Graphics& g, const juce::String& label, juce::Rectangle<float> segment,
                                bool selected) const
{
    // Each label is fitted by itself, so a long one may be smaller than its neighbours.
    g.setFont (fittedLabelFont (label, segment.getWidth() - labelMargin));
    g.setColour (selected ? selectedLabel : restingLabel);
    text::drawText (g, label, segment, juce::Justification::centred, true);
}

} // namespace tovan::onyx
