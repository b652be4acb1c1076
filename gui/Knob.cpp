#include "gui/Knob.h"

#include "gui/Fonts.h"
#include "gui/compat/Pixels.h"
#include "plugin/Format.h"

#include <cmath>

namespace tovan
{
namespace
{
constexpr int valueTextLength = 32;
constexpr int menuNameLength = 64;

// Dragging
constexpr int dragThreshold = 3;
constexpr float fullRangePixels = 220.0f; // upwards; a rightward drag counts a quarter
constexpr float horizontalShare = 0.25f;
constexpr float fineDrag = 0.1f;

// Wheel
constexpr float wheelNotch = 0.234375f; // wheel delta of one notch
constexpr float fineWheel = 0.125f;
constexpr int maxRuleSteps = 64;
constexpr float sameValue = 0.000001f;

// Keys
constexpr float keyStep = 0.02f;
constexpr float fineKeyStep = 0.005f;
constexpr float pageStep = 0.1f;

// Clipboard
constexpr int maxNumberLength = 23;

// Text entry
constexpr int entryMaxWidth = 84;
constexpr int entryHeight = 20;
constexpr float entryFontSize = 13.0f;

// Layout
constexpr int textBlock = 36; // label and value rows of the light and dark skins
constexpr int textRow = 17;
constexpr float dialTextGap = 4.0f;
constexpr int legendHeight = 16;
constexpr int glassHeight = 19;
constexpr int glassMaxWidth = 62;
constexpr int glassInset = 4;
constexpr int glassGap = 4;
constexpr int onyxMaxDial = 64;

enum MenuItem : int
{
    reset = 1,
    enterValue = 2,
    copyValue = 3,
    pasteValue = 4
};

float diameterOf (Knob::Emphasis emphasis)
{
    switch (emphasis)
    {
    case Knob::Emphasis::large:
        return 100.0f;
    case Knob::Emphasis::small:
        return 52.0f;
    case Knob::Emphasis::normal:
        break;
    }
    return 70.0f;
}

bool hasDigit (const juce::String& text) { return text.containsAnyOf ("0123456789"); }
} // namespace

//==================================================================================================
// The accessibility value: the knob's normalised value, its display text, and the same roads as
// the user's own actions.
class Knob::ValueInterface : public juce::AccessibilityValueInterface
{
public:
    explicit ValueInterface (Knob& owner)
        : knob (owner)
    {
    }

    bool isReadOnly() const override { return false; }
    double getCurrentValue() const override { return knob.value; }
    juce::String getCurrentValueAsString() const override { return knob.displayText(); }
    void setValue (double newValue) override { knob.setNormalised (static_cast<float> (newValue), false); }

    // A screen reader's text gets the typed-text rule: a text with no number in it leaves a float
    // parameter alone, and one that names no choice a choice parameter, instead of sending it to
    // whatever the parser makes of it (the minimum, the first choice).
    void setValueAsString (const juce::String& newValue) override
    {
        if (const auto normalised = knob.valueForText (newValue.trim()))
            knob.setNormalised (*normalised, false);
    }

    AccessibleValueRange getRange() const override { return { { 0.0, 1.0 }, 0.01 }; }

private:
    Knob& knob;
};

//==================================================================================================
Knob::OutsideClickWatcher::~OutsideClickWatcher() { setRegistered (false); }

void Knob::OutsideClickWatcher::mouseDown (const juce::MouseEvent& e)
{
    if (onMouseDown)
        onMouseDown (e);
}

void Knob::OutsideClickWatcher::setRegistered (bool shouldBeRegistered)
{
    if (shouldBeRegistered == registered)
        return;
    if (shouldBeRegistered)
        juce::Desktop::getInstance().addGlobalMouseListener (this);
    else
        juce::Desktop::getInstance().removeGlobalMouseListener (this);
    registered = shouldBeRegistered;
}

//==================================================================================================
Knob::OpaquePart::OpaquePart (Knob& owner, Painter painter)
    : knob (owner)
    , paintPart (painter)
{
    setOpaque (true);
    setInterceptsMouseClicks (false, false);
    setWantsKeyboardFocus (false);
    setAccessible (false);
}

void Knob::OpaquePart::paint (juce::Graphics& g)
{
    // In the knob's coordinates, so that everything lands on the device grid as the knob's own does.
    g.addTransform (juce::AffineTransform::translation (getPosition().toFloat()).inverted());
    (knob.*paintPart) (g);
}

//==================================================================================================
Knob::Knob (juce::RangedAudioParameter& parameterToControl, juce::UndoManager* undoManager,
            const juce::String& labelText, Style knobStyle)
    : parameter (parameterToControl)
    , label (labelText)
    , style (knobStyle)
    , frames (*this, [this] (double, double dt) { stepEases (dt); })
    , attachment (
          parameterToControl, [this] (float plain) { parameterChanged (plain); }, undoManager)
{
    setRepaintsOnMouseActivity (false);
    setWantsKeyboardFocus (true);
    setMouseClickGrabsKeyboardFocus (false); // keys work after focus traversal; a click never takes focus
    setTitle (label);
    addChildComponent (face);
    addChildComponent (glass);
    wheelRule = wheel::defaultFor (parameter);
    // The pearl's and the glass's unmoving parts depend on nothing but their geometry, which the
    // shelf key names: an editor opened again takes them instead of painting them.
    pearlBase.keepOnShelf ([] { return juce::String ("knob pearl"); });
    glassBase.keepOnShelf ([] { return juce::String ("knob glass"); });
    ridgeLight.keepOnShelf ([] { return juce::String ("knob ridge light"); });
    attachment.sendInitialUpdate();
    valueEase.snapTo (value); // a new knob does not animate in
}

Knob::~Knob()
{
    // A knob can go in the middle of a drag (an owner that rebuilds it for another parameter): the
    // gesture it opened must not stay open in the host, nor the pointer stay hidden and unbounded.
    if (dragging)
        endDrag (juce::Desktop::getInstance().getMainMouseSource());
    watcher.setRegistered (false);
    textEntry.reset();
}

void Knob::setLabel (const juce::String& newLabel)
{
    label = newLabel;
    setTitle (label);
    repaint();
}

void Knob::setAccent (std::optional<Accent> accent)
{
    accentOverride = accent;
    repaint();
}

void Knob::setEmphasis (Emphasis newEmphasis)
{
    emphasis = newEmphasis;
    resized();
    repaint();
}

Knob::Size Knob::idealSize (Emphasis emphasisClass)
{
    constexpr int minimumWidth = 68, sideMargin = 16, textHeight = 40;
    const auto d = static_cast<int> (diameterOf (emphasisClass));
    return { std::max (d, minimumWidth) + sideMargin, d + textHeight };
}

juce::String Knob::valueText() const { return parameter.getText (value, valueTextLength); }

juce::String Knob::displayText() const
{
    if (textOverride)
        if (auto text = textOverride(); text.isNotEmpty())
            return text;
    return valueText();
}

//==================================================================================================
void Knob::setNormalised (float normalised, bool inGesture)
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto v = juce::jlimit (0.0f, 1.0f, normalised);
    if (constrain)
        v = juce::jlimit (0.0f, 1.0f, constrain (v, parameter.getValue()));
    const auto plain = parameter.convertFrom0to1 (v);

    if (inGesture)
    {
        attachment.setValueAsPartOfGesture (plain);
        if (onValueChange)
            onValueChange();
        return;
    }

    attachment.beginGesture();
    attachment.setValueAsPartOfGesture (plain);
    if (onValueChange)
        onValueChange();
    attachment.endGesture();
}

void Knob::resetToDefault()
{
    const auto target = resetValue ? parameter.convertTo0to1 (resetValue()) : parameter.getDefaultValue();
    setNormalised (target, false);
}

void Knob::parameterChanged (float plainValue)
{
    value = parameter.convertTo0to1 (plainValue);
    valueEase.target = value;
    if (dragging)
    {
        valueEase.current = value; // the drawn value follows a drag without lag
        repaintMovingDial();
    }
    // Otherwise the dial follows on the next frames as its ease moves.
    repaintValueTextIfChanged();
    if (auto* handler = getAccessibilityHandler())
        handler->notifyAccessibilityEvent (juce::AccessibilityEvent::valueChanged);
}

//==================================================================================================
void Knob::onFrame (double nowSeconds) { frames.onFrame (nowSeconds); }

void Knob::stepEases (double dtSeconds)
{
    const auto valueMoved = valueEase.step (dtSeconds);
    const auto hoverMoved = hoverEase.step (dtSeconds);
    const auto dragMoved = dragEase.step (dtSeconds);
    if (valueMoved || hoverMoved || dragMoved)
        repaintMovingDial();
}

void Knob::updateOpaqueParts()
{
    const auto onyx = Theme::get().skin == Skin::onyx && !readoutOnly;
    const auto place = [] (OpaquePart& part, juce::Rectangle<int> area)
    {
        part.setBounds (area);
        part.setVisible (!area.isEmpty());
    };
    place (face, onyx ? movingDialArea() : juce::Rectangle<int>());
    place (glass, onyx && showValue ? valueArea : juce::Rectangle<int>());
}

void Knob::repaintMovingDial()
{
    if (const auto area = movingDialArea(); !area.isEmpty())
        repaint (area);
}

void Knob::repaintValueTextIfChanged()
{
    if (!showValue || textEntry != nullptr)
        return;
    if (const auto text = displayText(); text != paintedValueText)
        repaint (valueTextAreaFor (text).getUnion (paintedValueTextArea));
}

//==================================================================================================
void Knob::mouseEnter (const juce::MouseEvent&)
{
    if (isEnabled())
        hoverEase.target = 1.0f;
}

void Knob::mouseExit (const juce::MouseEvent&) { hoverEase.target = 0.0f; }

void Knob::mouseDown (const juce::MouseEvent& e)
{
    armed = false;
    if (!isEnabled())
        return;

    if (e.mods.isPopupMenu())
    {
        showMenu();
        return;
    }
    // Ctrl on Linux and Windows, Cmd on macOS; Alt-click as well, where the window manager lets it by.
    if (e.mods.isCommandDown() || e.mods.isAltDown())
    {
        resetToDefault();
        return;
    }
    armed = e.getNumberOfClicks() == 1; // the second press of a double click never drags
}

void Knob::mouseDrag (const juce::MouseEvent& e)
{
    if (!isEnabled())
        return;

    if (!dragging)
    {
        if (!armed || e.getDistanceFromDragStart() < dragThreshold)
            return;
        startDrag (e);
    }

    const auto offset = e.getOffsetFromDragStart() - dragOrigin;
    const auto fine = e.mods.isShiftDown();
    const auto delta = (horizontalShare * static_cast<float> (offset.x) - static_cast<float> (offset.y)) /
                       fullRangePixels * (fine ? fineDrag : 1.0f);
    if (fine != fineMode)
    {
        // Re-base with the new sensitivity so that the value does not jump.
        fineMode = fine;
        dragBase = value - delta;
    }
    setNormalised (dragBase + delta, true);
}

void Knob::startDrag (const juce::MouseEvent& e)
{
    dragging = true;
    dragOrigin = e.getOffsetFromDragStart();
    dragBase = value;
    fineMode = e.mods.isShiftDown();
    dragEase.target = 1.0f;
    attachment.beginGesture();
    e.source.enableUnboundedMouseMovement (true);
}

void Knob::mouseUp (const juce::MouseEvent& e)
{
    armed = false;
    if (!dragging)
        return;

    endDrag (e.source);
    // The pointer was hidden and unbounded during the drag: it comes back on the dial.
    if (isShowing())
        juce::Desktop::getInstance().getMainMouseSource().setScreenPosition (localPointToGlobal (dialArea.getCentre()));
}

void Knob::endDrag (juce::MouseInputSource source)
{
    dragging = false;
    dragEase.target = 0.0f;
    attachment.endGesture();
    source.enableUnboundedMouseMovement (false);
}

void Knob::mouseDoubleClick (const juce::MouseEvent& e)
{
    const auto& mods = e.mods;
    if (!isEnabled() || mods.isCtrlDown() || mods.isAltDown() || mods.isCommandDown() || mods.isRightButtonDown())
        return;
    showTextEntry();
}

//==================================================================================================
void Knob::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheelDetails)
{
    if (!isEnabled())
    {
        juce::Component::mouseWheelMove (e, wheelDetails); // the parent scrolls instead
        return;
    }

    auto delta = wheelDetails.deltaY != 0.0f ? wheelDetails.deltaY : wheelDetails.deltaX;
    if (wheelDetails.isReversed)
        delta = -delta;
    if (delta == 0.0f)
        return;

    int steps = 0;
    if (wheelDetails.isSmooth)
    {
        if (wheelRemainder * delta < 0.0f)
            wheelRemainder = 0.0f; // a change of direction drops what was carried
        const auto notches = delta / wheelNotch + wheelRemainder;
        steps = static_cast<int> (notches);
        wheelRemainder = notches - static_cast<float> (steps);
    }
    else
    {
        // A notched wheel always moves at least one step: X11 reports 50/256 per notch.
        wheelRemainder = 0.0f;
        const auto magnitude = std::max (1, compat::roundPixelToInt (std::abs (delta) / wheelNotch));
        steps = delta > 0.0f ? magnitude : -magnitude;
    }
    if (steps == 0)
        return;

    const auto target = wheelTarget (steps, e.mods.isShiftDown());
    if (target != value)
        setNormalised (target, false);
}

float Knob::wheelTarget (int steps, bool fine) const
{
    const auto direction = steps > 0 ? 1 : -1;
    auto v = value;
    for (int i = 0; i < std::abs (steps); ++i)
    {
        if (wheelRule)
            v = ruleStep (v, direction, fine);
        else
            v = juce::jlimit (0.0f, 1.0f, v + static_cast<float> (direction) * wheelStep * (fine ? fineWheel : 1.0f));
    }
    return v;
}

// One notch of the rule from a normalised value. A step finer than the parameter's own steps (a
// fine notch on a choice, a switch or a stepped range) comes back from convertTo0to1 unchanged, so
// it is repeated from where it got to until the value moves.
float Knob::ruleStep (float normalised, int direction, bool fine) const
{
    const auto& range = parameter.getNormalisableRange();
    auto plain = parameter.convertFrom0to1 (normalised);
    auto x = normalised;
    for (int i = 0; i < maxRuleSteps && std::abs (x - normalised) < sameValue; ++i)
    {
        const auto next = juce::jlimit (range.start, range.end, wheelRule (plain, direction, fine));
        if (next == plain)
            break;
        x = parameter.convertTo0to1 (next);
        plain = next;
    }
    return juce::jlimit (0.0f, 1.0f, x);
}

//==================================================================================================
bool Knob::keyPressed (const juce::KeyPress& key)
{
    if (!isEnabled())
        return false;

    const auto step = key.getModifiers().isShiftDown() ? fineKeyStep : keyStep;
    const auto code = key.getKeyCode();
    const auto set = [this] (float target)
    {
        setNormalised (target, false);
        return true;
    };

    if (code == juce::KeyPress::upKey || code == juce::KeyPress::rightKey)
        return set (value + step);
    if (code == juce::KeyPress::downKey || code == juce::KeyPress::leftKey)
        return set (value - step);
    if (code == juce::KeyPress::pageUpKey)
        return set (value + pageStep);
    if (code == juce::KeyPress::pageDownKey)
        return set (value - pageStep);
    if (code == juce::KeyPress::homeKey)
        return set (0.0f);
    if (code == juce::KeyPress::endKey)
        return set (1.0f);
    if (code == juce::KeyPress::deleteKey || code == juce::KeyPress::backspaceKey)
    {
        resetToDefault();
        return true;
    }
    if (code == juce::KeyPress::returnKey)
    {
        showTextEntry();
        return true;
    }
    return false;
}

void Knob::focusGained (FocusChangeType) { repaint(); }

void Knob::focusLost (FocusChangeType) { repaint(); }

void Knob::lookAndFeelChanged()
{
    // A change of skin comes this way, and the opaque parts belong to the onyx skin alone.
    updateOpaqueParts();
}

void Knob::enablementChanged()
{
    if (!isEnabled())
    {
        if (dragging)
            endDrag (juce::Desktop::getInstance().getMainMouseSource());
        armed = false;
        dragging = false;
        hoverEase.target = 0.0f;
        dragEase.target = 0.0f;
        watcher.setRegistered (false);
        textEntry.reset();
        giveAwayKeyboardFocus();
    }
    repaint();
}

//==================================================================================================
juce::PopupMenu Knob::createMenu() const
{
    juce::PopupMenu menu;
    menu.addSectionHeader (parameter.getName (menuNameLength));
    menu.addItem (MenuItem::reset, resetValue ? "Reset" : "Reset to default");
    menu.addItem (MenuItem::enterValue, "Enter value...");
    menu.addSeparator();
    menu.addItem (MenuItem::copyValue, "Copy value");
    menu.addItem (MenuItem::pasteValue, "Paste value", clipboardHasNumber());
    return menu;
}

void Knob::showMenu()
{
    const juce::Component::SafePointer<Knob> safeThis (this);
    createMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this),
                                [safeThis] (int result)
                                {
                                    if (safeThis != nullptr)
                                        safeThis->menuItemChosen (result);
                                });
}

void Knob::menuItemChosen (int itemId)
{
    switch (itemId)
    {
    case MenuItem::reset:
        resetToDefault();
        break;
    case MenuItem::enterValue:
        showTextEntry();
        break;
    case MenuItem::copyValue:
        juce::SystemClipboard::copyTextToClipboard (parameter.getText (value, valueTextLength));
        break;
    case MenuItem::pasteValue:
        // Tested again: the clipboard may have changed while the menu was open.
        if (clipboardHasNumber())
            applyTypedText (juce::SystemClipboard::getTextFromClipboard());
        break;
    default:
        break;
    }
}

bool Knob::isShortNumber (const juce::String& text)
{
    const auto trimmed = text.trim();
    return trimmed.length() <= maxNumberLength && hasDigit (trimmed);
}

bool Knob::clipboardHasNumber() { return isShortNumber (juce::SystemClipboard::getTextFromClipboard()); }

//==================================================================================================
void Knob::showTextEntry()
{
    if (!isEnabled() || textEntry != nullptr)
        return;

    hadFocusBeforeTextEntry = hasKeyboardFocus (false);
    const auto generation = ++textEntryGeneration;

    textEntry = std::make_unique<juce::TextEditor>();
    auto& editor = *textEntry;
    editor.setFont (Theme::numeric (entryFontSize, Weight::semiBold));
    editor.setJustification (juce::Justification::centred);
    editor.setText (valueText(), false);
    editor.setSelectAllWhenFocused (true);
    editor.selectAll();
    editor.setTitle (label);

    // Centred on the value, but inside the knob: a child is cut at its parent's edges, and the onyx
    // glass at the very bottom of the knob is a pixel shorter than the field.
    const auto w = std::min (getWidth(), entryMaxWidth);
    const auto x = valueArea.getX() + (valueArea.getWidth() - w) / 2;
    const auto y = valueArea.getY() + (valueArea.getHeight() - entryHeight) / 2;
    editor.setBounds (juce::jlimit (0, std::max (getWidth() - w, 0), x),
                      juce::jlimit (0, std::max (getHeight() - entryHeight, 0), y), w, entryHeight);

    const juce::Component::SafePointer<Knob> safeThis (this);
    const auto closeLater = [safeThis, generation]
    {
        juce::MessageManager::callAsync (
            [safeThis, generation]
            {
                if (safeThis != nullptr && safeThis->textEntry != nullptr &&
                    safeThis->textEntryGeneration == generation)
                    safeThis->closeTextEntry();
            });
    };

    watcher.onMouseDown = [this, closeLater] (const juce::MouseEvent& e)
    {
        const auto* target = e.eventComponent;
        if (textEntry != nullptr && target != textEntry.get() && !textEntry->isParentOf (target))
            closeLater();
    };
    watcher.setRegistered (true);

    editor.onReturnKey = [this, closeLater]
    {
        applyTypedText (textEntry->getText());
        closeLater();
    };
    editor.onEscapeKey = closeLater;
    editor.onFocusLost = closeLater;

    addAndMakeVisible (editor);
    editor.grabKeyboardFocus();
    repaint(); // the value text hides while the editor is open
}

void Knob::closeTextEntry()
{
    watcher.setRegistered (false);
    if (textEntry == nullptr)
        return;

    const auto editorHadFocus = textEntry->hasKeyboardFocus (true);
    textEntry->onFocusLost = nullptr;
    textEntry.reset();

    // Focus goes back where it was: to the knob when the knob held it (a keyboard user opened the
    // editor with Return), else nowhere, so a mouse user sees no focus ring appear.
    if (editorHadFocus || hasKeyboardFocus (false))
    {
        if (hadFocusBeforeTextEntry && isShowing())
            grabKeyboardFocus();
        else
            giveAwayKeyboardFocus();
    }
    repaint();
}

std::optional<float> Knob::valueForText (const juce::String& trimmed) const
{
    if (trimmed.isEmpty())
        return {};

    // JUCE's choice parser gives the first choice for a text it does not know: only a text that
    // names a choice may pick one.
    if (const auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (&parameter))
    {
        const auto index = format::choiceIndex (choice->choices, trimmed);
        if (index < 0)
            return {};
        return choice->convertTo0to1 (static_cast<float> (index));
    }

    if (dynamic_cast<const juce::AudioParameterFloat*> (&parameter) != nullptr && !hasDigit (trimmed) &&
        !trimmed.containsIgnoreCase ("inf") && !trimmed.contains (juce::CharPointer_UTF8 ("\xe2\x88\x9e")))
        return {};

    return parameter.getValueForText (trimmed);
}

bool Knob::applyTypedText (const juce::String& text)
{
    if (!isEnabled())
        return false;
    const auto normalised = valueForText (text.trim());
    if (!normalised)
        return false;
    setNormalised (*normalised, false);
    return true;
}

Knob::ValueAndUnit Knob::splitValueAndUnit (const juce::String& text)
{
    const auto trimmed = text.trim();
    const auto lastSpace = trimmed.lastIndexOfChar (' ');
    if (lastSpace > 0)
    {
        const auto unit = trimmed.substring (lastSpace + 1);
        if (!hasDigit (unit))
            return { trimmed.substring (0, lastSpace).trimEnd(), unit };
    }
    return { trimmed, {} };
}

//==================================================================================================
void Knob::resized()
{
    switch (Theme::get().skin)
    {
    case Skin::light:
        layoutLight();
        break;
    case Skin::onyx:
        layoutOnyx();
        break;
    case Skin::dark:
        layoutDark();
        break;
    }
    updateOpaqueParts();
}

void Knob::layoutLight()
{
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());
    const auto d = std::max (std::min (diameterOf (emphasis), std::min (std::max (h - textBlock, 0.0f), w)), 0.0f);
    const auto top = std::max ((h - d - dialTextGap - textBlock) / 2.0f, 0.0f);
    dialArea = { (w - d) / 2.0f, top, d, d };
    const auto y = compat::roundPixelToInt (top + d + dialTextGap);
    labelArea = { 0, y, getWidth(), textRow };
    valueArea = { 0, y + textRow, getWidth(), textRow };
}

void Knob::layoutDark()
{
    const auto w = getWidth(), h = getHeight();
    const auto above = std::max (h - textBlock, 0);
    const auto f = static_cast<float> (std::min (above, w));
    dialArea = { (static_cast<float> (w) - f) / 2.0f, (static_cast<float> (above) - f) / 2.0f, f, f };
    const auto t = h - std::min (h, textBlock);
    const auto labelHeight = std::min (h, textRow);
    labelArea = { 0, t, w, labelHeight };
    valueArea = { 0, t + labelHeight, w, textRow };
}

void Knob::layoutOnyx()
{
    const auto w = getWidth(), h = getHeight();
    if (readoutOnly)
    {
        dialArea = {};
        labelArea = {};
        valueArea = getLocalBounds();
        return;
    }

    const auto l = std::min (h, legendHeight);
    labelArea = { 0, 0, w, l };
    const auto r = h - l;
    const auto g = std::min (r, glassHeight);
    const auto vw = std::max (std::min (w, glassMaxWidth) - glassInset, 0);
    valueArea = { (w - vw) / 2, l + (r - g) - (glassHeight - g) / 2, vw, glassHeight };
    const auto gap = std::min (r - g, glassGap);
    const auto q = r - g - gap;
    const auto d = static_cast<float> (std::min ({ q, w, onyxMaxDial }));
    dialArea = { (static_cast<float> (w) - d) / 2.0f, static_cast<float> (l) + (static_cast<float> (q) - d) / 2.0f, d,
                 d };
}

std::unique_ptr<juce::AccessibilityHandler> Knob::createAccessibilityHandler()
{
    return std::make_unique<juce::AccessibilityHandler> (
        *this, juce::AccessibilityRole::slider,
        juce::AccessibilityActions().addAction (juce::AccessibilityActionType::showMenu, [this] { showMenu(); }),
        juce::AccessibilityHandler::Interfaces { std::make_unique<ValueInterface> (*this) });
}

//==================================================================================================
AutoReleaseLink::AutoReleaseLink (Knob& knobToLink, juce::RangedAudioParameter& release,
                                  juce::AudioParameterBool& automatic, juce::UndoManager* undoManager)
    : knob (knobToLink)
    , releaseAttachment (
          release, [this] (float) { knob.repaint(); }, undoManager)
    , automaticAttachment (
          automatic, [this] (float) { knob.repaint(); }, undoManager)
{
    constexpr float atMinimum = 0.0001f;

    knob.onValueChange = [&release, &automatic]
    {
        const auto wantsAutomatic = release.getValue() <= atMinimum;
        if (wantsAutomatic == automatic.get())
            return;
        automatic.beginChangeGesture();
        automatic.setValueNotifyingHost (wantsAutomatic ? 1.0f : 0.0f);
        automatic.endChangeGesture();
    };
    knob.textOverride = [&release]() -> juce::String
    { return release.getValue() <= atMinimum ? juce::String ("Auto") : juce::String(); };
}

AutoReleaseLink::~AutoReleaseLink()
{
    knob.onValueChange = nullptr;
    knob.textOverride = nullptr;
}

} // namespace tovan
