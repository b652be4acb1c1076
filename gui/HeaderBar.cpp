/*
 * Lays out, paints and wires the bar at the top of the editor: brand, preset navigator, undo and
 * redo keys, A/B chips and settings. Key presses go to the processor's preset model, undo manager
 * and A/B memory, whose change messages come back through refresh(), while a slow timer follows
 * the edit mark between messages. resized() places the children and the brand area, and the
 * painting code for the three skins reads those bounds, so layout has to come before painting. The
 * browser and the name prompt are owned here but live in other components, so their callbacks
 * reach the header through weak pointers and closing them from their own code is put off to a
 * later message.
 */
#include "gui/HeaderBar.h"

#include "TovanAssets.h"
#include "gui/Draw.h"
#include "gui/Help.h"
#include "gui/Icons.h"
#include "gui/PressHandler.h"
#include "gui/Text.h"
#include "gui/compat/OpenFolder.h"
#include "gui/compat/Pixels.h"
#include "gui/compat/StringBounds.h"
#include "gui/onyx/Painters.h"
#include "gui/onyx/Palette.h"
#include "plugin/PresetFile.h"

#include <cmath>
#include <map>

namespace tovan
{
namespace
{
using Just = juce::Justification;

constexpr int sideMargin = 12;
constexpr int rowTop = 8;
// The edit mark may lag an edit by up to about a quarter of a second when no change message
// announces it.
constexpr int modifiedPollHz = 4;

// The navigator's parts add up to this width, measured from its left end: previous key 0 to 28,
// field 32 to 270, next key 274 to 302, save key 302 to 330. Changing one width or offset means
// changing those after it and this total.
constexpr int navigatorWidth = 330;
constexpr int navigatorClearance = 8;
constexpr int brandClearance = 8;
constexpr int stepKeyWidth = 28;
constexpr int fieldOffset = 32;
constexpr int fieldWidth = 238;
constexpr int nextKeyOffset = 274;
constexpr int saveKeyOffset = 302;

constexpr int settingsKeyWidth = 30;
constexpr int smallKeyWidth = 28;
constexpr int chipWidthDefault = 30;
constexpr int chipWidthLight = 40;
constexpr int chipMaxHeight = 28;

// Outer limits, from which browserBounds() takes the edges and the height allowance: the browser
// is at most 416 - 2 * 8 = 400 wide and between 268 - 48 = 220 and 478 - 48 = 430 high.
constexpr int browserMaxWidth = 416;
constexpr int browserEdge = 8;
constexpr int browserOverlap = 4;
constexpr int browserMinSpace = 268;
constexpr int browserMaxSpace = 478;
constexpr int browserHeightAllowance = 48;

/** A size chosen in the menu comes back as the window's scale: that size or a hair below it,
    since the window's sides round to whole pixels and the smaller of the two ratios wins. A scale
    up to 2 % below a size ticks it; one above it (by more than the rounding) does not. */
constexpr float tickTolerance = 0.02f;
constexpr float roundingSlack = 0.002f;

// The difference is absolute, not a ratio: size 1.5 is ticked for scales between 1.48 and 1.502.
// The offered sizes lie at least 0.25 apart, so no two can be ticked together.
bool isCurrentSize (float scale, float size)
{
    const auto below = size - scale;
    return below > -roundingSlack && below < tickTolerance;
}

constexpr float kaldenTurn = -0.05235988f; // -3 degrees
constexpr const char* makerName = "Norvane Engineering";
constexpr const char* familyWord = "Kalden";

/** What kind of product a short name stands for, as the maker names it; unknown names stay. */
juce::String displayName (const juce::String& shortName)
{
    // The lookup is case-sensitive. Its result is for text that is shown; icons::product() is
    // given the short title itself, so the two must not be swapped.
    static const std::map<juce::String, juce::String> kinds { { "Vorlan", "Dezerador" } };
    const auto row = kinds.find (shortName);
    return row != kinds.end() ? row->second : shortName;
}

// This width also fixes where the right group's span begins, so a wider brand leaves less room for
// the keys. On the light skin the keys keep their full widths from a bar of 12 + 330 + 232 + 12 =
// 586 pixels upwards.
int brandWidthFor (Skin skin) { return skin == Skin::light ? 330 : skin == Skin::dark ? 200 : 300; }

/** Why the preset model refused a name, as one line for the prompt. */
juce::String refusalReason (const juce::String& name, const juce::String& otherwise)
{
    // The model answers a save or rename with success or failure, so the cause is worked out again
    // here from the name. The order matters: a name with nothing legal left is reported first,
    // then a reserved one, and what remains gets the caller's own explanation.
    const auto legal = presetfile::legalName (name);
    if (legal.isEmpty())
        return "A preset name needs letters or digits that a file name can hold.";
    // The check and the message both use the legal form, which may differ from what was typed.
    if (PresetManager::isReservedName (legal))
        return "\"" + legal + "\" is reserved: please choose another name.";
    return otherwise;
}

int textWidth (const juce::Font& font, const juce::String& text) { return compat::stringWidth (font, text); }

// Centres the span from ascent to descent, not the letters themselves. With ascent 12, descent 4,
// top 0 and height 34 the baseline is 17 + 4 = 21, so the line covers 9 to 25, evenly about 17.
int baselineFor (const juce::Font& font, float top, float height)
{
    return compat::roundPixelToInt (top + height / 2.0f + (font.getAscent() - font.getDescent()) / 2.0f);
}
} // namespace

//==================================================================================================
HeaderBar::PresetField::PresetField()
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    // A click opens the browser without moving keyboard focus to the field; the browser then puts
    // the focus in its search box.
    setMouseClickGrabsKeyboardFocus (false);
    setTitle ("Preset");
    setHelp (*this, "Presets: click to browse and search; * = edited (Revert in the panel)");
}

// Drops one character at a time and measures with the dots included. At least one character stays,
// so a very small or negative width gives a result wider than asked for.
juce::String HeaderBar::PresetField::fittedName (const juce::String& name, const juce::Font& font, int width)
{
    if (textWidth (font, name) <= width)
        return name;

    auto start = name;
    while (start.length() > 1 && textWidth (font, start + "...") > width)
        start = start.dropLastCharacters (1);
    // Trimming comes after the fit, which it can only improve: a cut just behind a space gives
    // "Warm..." and not "Warm ...".
    return start.trimEnd() + "...";
}

void HeaderBar::PresetField::mouseEnter (const juce::MouseEvent&)
{
    hover = true;
    repaint();
}

void HeaderBar::PresetField::mouseExit (const juce::MouseEvent&)
{
    hover = false;
    repaint();
}

// Acts on the press, not on the release. The header's handler toggles, so a second press with the
// browser open closes it.
void HeaderBar::PresetField::mouseDown (const juce::MouseEvent&)
{
    if (onClick != nullptr)
        onClick();
}

std::unique_ptr<juce::AccessibilityHandler> HeaderBar::PresetField::createAccessibilityHandler()
{
    // Gives assistive technology the same action as the mouse. The callback is read when it runs,
    // so it may be set after the handler has been created.
    return pressHandler (*this, juce::AccessibilityRole::button,
                         [this]
                         {
                             if (onClick != nullptr)
                                 onClick();
                         },
                         {});
}

void HeaderBar::PresetField::paint (juce::Graphics& g)
{
    const auto& theme = Theme::get();
    const auto w = getWidth(), h = getHeight();

    if (hover)
    {
        g.setColour (theme.skin == Skin::light ? juce::Colours::black.withAlpha (0.05f)
                                               : theme.control.withAlpha (0.7f));
        g.fillRoundedRectangle (getLocalBounds().toFloat(), 5.0f);
    }

    // Ten pixels are kept free at both ends and the chevron takes the last 12 of the span. In the
    // 238-pixel field the span is 218, the chevron is centred at x = 222 and 202 pixels are left
    // for the name.
    const auto span = std::max (w - 20, 0);
    const auto box = std::min (span, 12);
    const auto scale = static_cast<float> (std::min (h, box)) / 24.0f;
    g.setColour (theme.textDim);
    // Moves the middle of a 24-unit icon to the origin, scales it and then places it. The
    // transform acts on the path before it is stroked, so the line stays 1.8 wide at this smaller
    // size.
    g.strokePath (icons::chevronDown(),
                  juce::PathStrokeType (1.8f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded),
                  juce::AffineTransform::translation (-12.0f, -12.0f)
                      .scaled (scale)
                      .translated (static_cast<float> (10 + span - box) + static_cast<float> (box) / 2.0f,
                                   static_cast<float> (h) / 2.0f));

    const auto nameFont = Theme::font (14.0f, Weight::medium);
    const auto markFont = Theme::font (15.0f, Weight::bold);
    // Room for the mark is reserved twice because the name is centred: an equal share falls on
    // both sides, and the right one holds the star and its 3-pixel gap. Reserving it once would
    // let the star of a long name run towards the chevron.
    const auto markNeed = modified ? (textWidth (markFont, "*") + 3) * 2 : 0;
    const auto available = std::max (span - box - 4, 0);

    const auto name = fittedName (text, nameFont, available - markNeed);
    const auto nameWidth = textWidth (nameFont, name);
    // Centres the name in the space left of the chevron, not in the whole field, so it sits a
    // little left of the field's middle.
    const auto left = 10 + (available - nameWidth) / 2;
    const auto baseline = baselineFor (nameFont, 0.0f, static_cast<float> (h));

    g.setFont (nameFont);
    g.setColour (theme.text);
    text::drawSingleLineText (g, name, left, baseline);

    if (modified)
    {
        g.setFont (markFont);
        g.setColour (Theme::skinAccent());
        text::drawSingleLineText (g, "*", left + nameWidth + 3, baseline);
    }
}

//==================================================================================================
HeaderBar::HeaderBar (TovanProcessor& owner, const juce::String& productTitle)
    : processor (owner)
    , title (productTitle)
    , prevButton (icons::chevronLeft(), "Previous preset")
    , nextButton (icons::chevronRight(), "Next preset")
    , saveButton (icons::save(), "Save: store the current settings as a user preset")
    , undoButton (icons::undo(), "Undo")
    , redoButton (icons::redo(), "Redo")
    , chipA ("A", nullptr, nullptr)
    , chipB ("B", nullptr, nullptr)
    , copyButton (icons::copy(), "Copy A to B (or B to A)")
    , settingsButton (icons::settings(), "Settings: interface size, skin and default preset")
{
    // Listeners, timer and child components are set up here without locks, which relies on being
    // on the message thread.
    JUCE_ASSERT_MESSAGE_THREAD

    presetField.onClick = [this] { showPresetBrowser ({}); };
    prevButton.onClick = [this] { processor.presets.step (-1); };
    nextButton.onClick = [this] { processor.presets.step (1); };
    saveButton.onClick = [this] { showSaveDialog(); };
    undoButton.onClick = [this] { processor.undoManager.undo(); };
    redoButton.onClick = [this] { processor.undoManager.redo(); };
    copyButton.onClick = [this] { processor.abCompare.copyActiveToOther(); };
    settingsButton.onClick = [this] { showSettingsMenu(); };

    // The chips show the active slot, whatever their own toggle did.
    for (auto* chip : { &chipA, &chipB })
        setHelp (*chip, "A/B: switch between two settings to compare them");
    // The chip has already flipped itself, so its value is ignored. Calling refresh() directly
    // puts the chips right even when this slot was active before and the press changed nothing in
    // the model.
    chipA.onChange = [this] (bool)
    {
        processor.abCompare.select (0);
        refresh();
    };
    chipB.onChange = [this] (bool)
    {
        processor.abCompare.select (1);
        refresh();
    };

    for (auto* child :
         std::initializer_list<juce::Component*> { &presetField, &prevButton, &nextButton, &saveButton, &undoButton,
                                                   &redoButton, &chipA, &chipB, &copyButton, &settingsButton })
        addAndMakeVisible (child);

    processor.presets.addChangeListener (this);
    processor.undoManager.addChangeListener (this);
    processor.abCompare.addChangeListener (this);
    // The listeners and the timer are in place before the first refresh(), so a model change after
    // it is not missed.
    startTimerHz (modifiedPollHz);
    refresh();
    // Must follow refresh(), which sets the chip states read here.
    for (auto* chip : { &chipA, &chipB })
        chip->onEase.snapTo (chip->isOn() ? 1.0f : 0.0f); // the editor opens on the active slot, not easing to it
}

HeaderBar::~HeaderBar()
{
    // Callbacks into the header stop before its members go. The browser was built with references
    // to the processor and the preset field, so it is destroyed while both still exist.
    stopTimer();
    browser.reset();
    processor.presets.removeChangeListener (this);
    processor.undoManager.removeChangeListener (this);
    processor.abCompare.removeChangeListener (this);
    prompt.reset();
}

// Copies the model's state into the widgets and writes nothing back, so it may be called at any
// time on the message thread, also when nothing has changed.
void HeaderBar::refresh()
{
    // Host automation changes the undo history many times a second: only a changed field repaints.
    auto& presets = processor.presets;
    const auto name = presets.getCurrentName();
    const auto modified = presets.isModified();
    if (name != presetField.text || modified != presetField.modified)
    {
        presetField.text = name;
        presetField.modified = modified;
        presetField.repaint();
    }

    undoButton.setEnabledLook (processor.undoManager.canUndo());
    redoButton.setEnabledLook (processor.undoManager.canRedo());

    // Read once, so that both chips judge the same value and cannot both light up if the slot
    // changes in between.
    const auto active = processor.abCompare.activeSlot.load();
    chipA.setOn (active == 0);
    chipB.setOn (active == 1);
}

void HeaderBar::changeListenerCallback (juce::ChangeBroadcaster*) { refresh(); }

// Compares the edit state alone; a new preset name arrives through refresh(). Returning early
// keeps an idle bar from repainting four times a second.
void HeaderBar::timerCallback()
{
    const auto modified = processor.presets.isModified();
    if (modified == presetField.modified)
        return;
    presetField.modified = modified;
    presetField.repaint();
}

//==================================================================================================
void HeaderBar::resized()
{
    const auto x = 0, y = 0, w = getWidth(), h = getHeight();
    // Brand and chip widths depend on the skin, so a skin change needs a new layout as well as a
    // repaint.
    const auto skin = Theme::get().skin;
    // Leaves 8 pixels above the row and 10 below it: a 52-pixel bar has keys 34 high. The clamps
    // keep a bar that is not yet sized from giving negative heights.
    const auto row = std::max (std::max (h - 16, 0) - 2, 0);
    const auto keyY = y + rowTop;

    const auto brandWidth = brandWidthFor (skin);
    brandArea = { x + sideMargin, keyY, std::min (std::max (w - 2 * sideMargin, 0), brandWidth), row };

    // The right group, placed leftwards from the end of the span after the brand.
    const auto spanStart = x + sideMargin + brandWidth;
    // The free space runs from spanStart to spanStart + remaining, and its right end moves left as
    // items are placed. On a 1000-pixel bar with a 300-pixel brand it starts as 312 to 988, so the
    // settings key lands at 958 and the undo key at 776.
    auto remaining = std::max (std::max (w - 2 * sideMargin, 0) - brandWidth, 0);
    const auto take = [&] (juce::Component& item, int width, int top, int height)
    {
        // When space runs out an item gets what is left, then zero width at spanStart, so the keys
        // placed last (undo, then redo) shrink first and none reaches into the brand's width.
        const auto taken = std::min (remaining, width);
        item.setBounds (spanStart + remaining - taken, top, taken, height);
        remaining -= taken;
    };
    const auto gap = [&] (int width) { remaining -= std::min (remaining, width); };

    const auto chipWidth = skin == Skin::light ? chipWidthLight : chipWidthDefault;
    const auto chipHeight = std::min (row, chipMaxHeight);
    const auto chipY = keyY + (row - chipHeight) / 2;

    // The order of these calls is the order on screen from right to left. The navigator below
    // depends on the undo key's final position, so this group has to be placed first.
    take (settingsButton, settingsKeyWidth, keyY, row);
    gap (12);
    take (copyButton, smallKeyWidth, keyY, row);
    gap (4);
    take (chipB, chipWidth, chipY, chipHeight);
    gap (4);
    take (chipA, chipWidth, chipY, chipHeight);
    gap (16);
    take (redoButton, smallKeyWidth, keyY, row);
    gap (2);
    take (undoButton, smallKeyWidth, keyY, row);

    // Centred on the whole bar, unless that would reach into the right group (the light skin's
    // narrower bar): then it ends a little before the undo key.
    auto c = x + (w - navigatorWidth) / 2;
    // On a 700-pixel bar in the light skin the centred navigator would cover 185 to 515, but the
    // undo key starts at 456. It moves to 456 - 8 - 330 = 118 and ends at 448. The lower limit
    // keeps it from leaving the bar on the left, where it may then cover the brand.
    if (c + navigatorWidth > undoButton.getX())
        c = std::max (undoButton.getX() - navigatorClearance - navigatorWidth, x);
    prevButton.setBounds (c, keyY, stepKeyWidth, row);
    presetField.setBounds (c + fieldOffset, keyY, fieldWidth, row);
    nextButton.setBounds (c + nextKeyOffset, keyY, stepKeyWidth, row);
    saveButton.setBounds (c + saveKeyOffset, keyY, stepKeyWidth, row);

    // The browser is a child of the header's parent, so it does not move with the header and is
    // placed again here.
    if (browser != nullptr)
        if (auto* parent = getParentComponent())
            browser->setBounds (browserBounds (parent->getLocalBounds()));
}

// The next key needs no mention, as it lies between the field and the save key. The result is in
// the header's own coordinates.
juce::Rectangle<int> HeaderBar::navigatorArea() const
{
    // JUCE's union skips an empty rectangle.
    return presetField.getBounds().getUnion (prevButton.getBounds()).getUnion (saveButton.getBounds());
}

// Works in the parent's coordinates, hence the header's own position added to both x and y.
juce::Rectangle<int> HeaderBar::browserBounds (juce::Rectangle<int> parentBounds) const
{
    const auto parentWidth = parentBounds.getWidth(), parentHeight = parentBounds.getHeight();
    const auto anchor = navigatorArea();

    const auto width = std::min (parentWidth, browserMaxWidth) - 2 * browserEdge;
    auto x = getX() + anchor.getX() + anchor.getWidth() / 2 - width / 2;
    // Keeps an 8-pixel margin at both sides. In a parent 1000 wide the 400-pixel browser may start
    // at 592 at most and so end at 992. If the parent is too narrow for both margins, the left one
    // wins.
    x = x < browserEdge ? browserEdge : std::min (x, std::max (parentWidth - width, 2 * browserEdge) - browserEdge);

    // Starts slightly above the header's lower edge, so that the two overlap and no gap shows
    // between them.
    const auto y = getY() + getHeight() - browserOverlap;
    // The limits apply to the space below y before the allowance comes off. With y = 48, a parent
    // 400 high gives 352 - 48 = 304 and one 600 high gives the full 430. Below the minimum the
    // browser stays 220 high, even if that reaches past the parent.
    const auto height =
        std::min (std::max (parentHeight - y, browserMinSpace), browserMaxSpace) - browserHeightAllowance;
    return { x, y, width, height };
}

//==================================================================================================
void HeaderBar::showPresetBrowser (const juce::String& initialSearch)
{
    // An open browser is closed and initialSearch is ignored; a caller who wants a new search
    // shown has to call again.
    if (browser != nullptr)
    {
        closeBrowser();
        return;
    }

    auto* parent = getParentComponent();
    if (parent == nullptr)
        return;

    // The callbacks are set before the browser becomes visible, so no request from it can arrive
    // unhandled.
    browser = std::make_unique<PresetBrowser> (processor, presetField);
    const juce::Component::SafePointer<HeaderBar> self (this);
    const juce::Component::SafePointer<PresetBrowser> opened (browser.get());

    browser->onClose = [self, opened]
    {
        // The request comes from the browser's own code, and deleting it there would pull the
        // object from under the running call. By the time the message arrives the user may have
        // closed this browser and opened another, so it closes just the one that asked.
        juce::MessageManager::callAsync (
            [self, opened]
            {
                if (self != nullptr && opened != nullptr && self->browser.get() == opened.getComponent())
                    self->closeBrowser();
            });
    };
    // The browser stays open behind the prompt, since nothing here closes it.
    browser->onSave = [self]
    {
        if (self != nullptr)
            self->showSaveDialog();
    };
    browser->onRename = [self] (int entry)
    {
        if (self == nullptr)
            return;
        // The entry number is captured with the request and used again if a refused name makes the
        // prompt return.
        self->showTextPrompt ("Rename preset", self->processor.presets.getCurrentName(), "Rename",
                              [self, entry] (const juce::String& name) -> juce::String
                              {
                                  // A header that has gone counts as done: the empty string ends
                                  // the exchange instead of asking again.
                                  if (self == nullptr || self->processor.presets.renameUserPreset (entry, name))
                                      return {};
                                  return refusalReason (name,
                                                        "That name is taken, or the preset file could not be renamed.");
                              });
    };
    browser->onRevealFolder = [] (const juce::File& folder) { compat::openFolder (folder); };

    browser->setBounds (browserBounds (parent->getLocalBounds()));
    parent->addAndMakeVisible (*browser);
    // Raises the browser without giving it focus; focusSearch() below places the focus itself.
    browser->toFront (false);
    if (initialSearch.isNotEmpty())
        browser->setQuery (initialSearch);
    browser->focusSearch();
}

void HeaderBar::closeBrowser() { browser.reset(); }

void HeaderBar::showSaveDialog()
{
    const juce::Component::SafePointer<HeaderBar> self (this);
    // The suggested text is the current name, so confirming it unchanged passes that same name to
    // saveUserPreset().
    showTextPrompt ("Save preset", processor.presets.getCurrentName(), "Save",
                    [self] (const juce::String& name) -> juce::String
                    {
                        if (self == nullptr || self->processor.presets.saveUserPreset (name, {}))
                            return {};
                        return refusalReason (name, "The preset could not be written to the presets folder.");
                    });
}

void HeaderBar::discardPrompt()
{
    if (prompt == nullptr)
        return;

    // The prompt may be the caller of this: it goes on the next message, not inside its own code.
    std::shared_ptr<juce::AlertWindow> closing (prompt.release());
    if (auto* parent = closing->getParentComponent())
        parent->removeChildComponent (closing.get());
    juce::MessageManager::callAsync ([closing] {});
}

void HeaderBar::showTextPrompt (const juce::String& promptTitle, const juce::String& initialText,
                                const juce::String& buttonLabel, PromptAction action, const juce::String& reason)
{
    // A component without a parent is its own top level. The header then has no window to host a
    // prompt, so nothing is shown and the action is not called.
    auto* top = getTopLevelComponent();
    if (top == nullptr || top == this)
        return;

    // The new window is built before the assignment deletes an open one, so their addresses
    // differ. The callback of the old prompt can tell by its pointer that it has been replaced.
    prompt = std::make_unique<juce::AlertWindow> (promptTitle, reason, juce::MessageBoxIconType::NoIcon);
    prompt->addTextEditor ("text", initialText);
    // The numbers are the modal results tested in the callback: 1 confirms, while 0 cancels.
    prompt->addButton (buttonLabel, 1, juce::KeyPress (juce::KeyPress::returnKey));
    prompt->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    top->addAndMakeVisible (*prompt);

    // The prompt takes the interface's scale, so that it reads like the rest of the editor.
    const auto scale = juce::Component::getApproximateScaleFactorForComponent (this) /
                       juce::Component::getApproximateScaleFactorForComponent (top);
    const auto centre = top->getLocalBounds().getCentre().toFloat();
    if (std::abs (scale - 1.0f) > 0.01f && scale > 0.0f)
    {
        // The transform scales about the top-level component's origin, so the position is divided
        // by the scale beforehand. With scale 1.5 and a centre of (450, 300) the prompt is centred
        // at (300, 200), which the transform brings back to (450, 300).
        prompt->setCentrePosition ((centre / scale).roundToInt());
        prompt->setTransform (juce::AffineTransform::scale (scale));
    }
    else
    {
        prompt->setCentrePosition (centre.roundToInt());
    }

    const juce::Component::SafePointer<HeaderBar> self (this);
    auto* shown = prompt.get();
    // The last argument is false because prompt owns the window; letting the modal manager delete
    // it too would free it twice.
    prompt->enterModalState (true,
                             juce::ModalCallbackFunction::create (
                                 [self, shown, promptTitle, buttonLabel, action] (int result)
                                 {
                                     // The raw pointer is compared before it is used: a match with
                                     // prompt shows that the window still exists. A replaced
                                     // prompt or a destroyed header ends here.
                                     if (self == nullptr || self->prompt.get() != shown)
                                         return;
                                     // The text is read before discardPrompt() gives the window
                                     // away.
                                     const auto name = shown->getTextEditorContents ("text").trim();
                                     self->discardPrompt();
                                     // A name of nothing but spaces is treated like Cancel: the
                                     // prompt closes without a reason and without calling the
                                     // action.
                                     if (result != 1 || name.isEmpty() || action == nullptr)
                                         return;

                                     const auto refusal = action (name);
                                     // The header is checked again because the action has run in
                                     // between. The new prompt keeps the refused name, not the
                                     // first suggestion, so that it can be corrected.
                                     if (refusal.isNotEmpty() && self != nullptr)
                                         self->showTextPrompt (promptTitle, name, buttonLabel, action, refusal);
                                 }),
                             false);

    // Comes last because a component must be showing to take keyboard focus. With the text
    // selected, typing replaces the suggestion at once.
    if (auto* editor = prompt->getTextEditor ("text"))
    {
        editor->selectAll();
        editor->grabKeyboardFocus();
    }
}

//==================================================================================================
juce::PopupMenu HeaderBar::settingsMenu()
{
    const juce::Component::SafePointer<HeaderBar> self (this);

    juce::PopupMenu sizes;
    // Ticks come from the scale in force, not from the last choice, so a window dragged to a size
    // in between has no size ticked.
    const auto current = processor.getUiScale();
    for (const auto size : interfaceSizes)
        sizes.addItem (juce::String (juce::roundToInt (size * 100.0f)) + "%", true, isCurrentSize (current, size),
                       [self, size]
                       {
                           if (self != nullptr && self->onScale != nullptr)
                               self->onScale (size);
                       });

    juce::PopupMenu menu;
    menu.addSectionHeader (displayName (title) + "  v" + TOVAN_PLUGIN_VERSION);
    menu.addSubMenu ("Interface size", sizes);

    // With a locked skin there is nothing to choose, so the submenu is left out altogether.
    if (!Theme::lockedSkin().has_value())
    {
        // Makes one action per skin; the inner function holds its own copies, as it runs long
        // after this method has returned.
        const auto chooseSkin = [self] (Skin skin)
        {
            return [self, skin]
            {
                if (self != nullptr && self->onSkin != nullptr)
                    self->onSkin (skin);
            };
        };
        const auto light = Theme::get().skin == Skin::light;
        juce::PopupMenu skins;
        skins.addItem ("Instrument (light)", true, light, chooseSkin (Skin::light));
        skins.addItem ("Studio (dark)", true, !light, chooseSkin (Skin::dark));
        menu.addSubMenu ("Skin", skins);
    }

    // The product's entries land between the interface settings and the default preset.
    if (onSettingsMenu != nullptr)
        onSettingsMenu (menu);

    menu.addItem ("Load Default preset",
                  [self]
                  {
                      if (self != nullptr)
                          self->processor.presets.loadDefault();
                  });
    return menu;
}

void HeaderBar::showSettingsMenu()
{
    // Returns at once. The choice arrives later, possibly after the editor has closed, which is
    // why the menu's actions test their weak pointer.
    settingsMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&settingsButton));
}

//==================================================================================================
void HeaderBar::paint (juce::Graphics& g)
{
    // The navigator frames are drawn in these methods and not by a child: child components paint
    // after their parent, so the keys and the field appear on top.
    switch (Theme::get().skin)
    {
    case Skin::onyx:
        paintOnyx (g);
        break;
    case Skin::dark:
        paintDark (g);
        break;
    case Skin::light:
        paintLight (g);
        break;
    }
}

void HeaderBar::paintOnyx (juce::Graphics& g)
{
    const auto& theme = Theme::get();
    const auto w = static_cast<float> (getWidth()), h = static_cast<float> (getHeight());
    g.fillAll (onyx::colours::stone);
    g.setColour (theme.hairline);
    g.fillRect (0.0f, h - 1.0f, w, 1.0f);

    const auto brand = brandArea.toFloat();
    const auto bx = brand.getX(), by = brand.getY(), bw = brand.getWidth(), bh = brand.getHeight();

    if (!logoLoaded)
    {
        // Set before decoding, so an image that fails to load is not tried again at every repaint.
        // The logo's slot stays reserved either way and the lettering does not shift.
        logoLoaded = true;
        logo = juce::ImageFileFormat::loadFrom (TovanAssets::norvaneb_png, TovanAssets::norvaneb_pngSize);
    }
    const auto slot = std::min (bw, 46.0f);
    if (logo.isValid())
    {
        // The height follows the row, 34 - 8 = 26 in a 52-pixel bar, and the width follows from
        // the image's proportions, so the stretching below does not distort it.
        const auto lh = std::min (bh - 8.0f, 42.0f);
        const auto lw = static_cast<float> (logo.getWidth()) * lh / static_cast<float> (logo.getHeight());
        g.setOpacity (1.0f); // images take the alpha of the colour in force
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.drawImage (logo, juce::Rectangle<float> (lw, lh).withCentre ({ bx + slot / 2.0f, by + bh / 2.0f }),
                     juce::RectanglePlacement::stretchToFit);
    }

    // The brand reaches under the navigator on this bar: its lettering stops short of the frame
    // (the maker line then shrinks a little rather than running into it).
    const auto right = std::min (bx + bw, static_cast<float> (navigatorArea().getX() - brandClearance));
    const auto kaldenX = bx + slot + std::min (bw - slot, 8.0f);
    const auto kaldenWidth = paintKalden (g, kaldenX, std::max (right - kaldenX, 0.0f));

    const auto nameX = kaldenX + kaldenWidth + std::min (std::max (right - kaldenX - kaldenWidth, 0.0f), 10.0f);
    const auto nameWidth = std::max (right - nameX, 0.0f);
    // Both lines meet at this height: the product name sits on it from above and the maker line
    // hangs from it.
    const auto split = std::max (0.52f * bh, 0.0f);

    g.setColour (theme.text);
    g.setFont (Theme::font (14.0f, Weight::bold));
    text::drawText (g, displayName (title), juce::Rectangle<float> (nameX, by, nameWidth, split), Just::bottomLeft,
                    true);

    g.setColour (theme.textFaint);
    g.setFont (Theme::font (11.0f, Weight::semiBold));
    text::drawText (g, makerName, juce::Rectangle<float> (nameX, by + split, nameWidth, std::max (bh - split, 0.0f)),
                    Just::topLeft, true);

    const auto frame = navigatorArea().toFloat();
    g.setColour (theme.hairline);
    // Half a pixel of inset puts the middle of the 1-pixel line at pixel centres, so at scale 1
    // its straight sides stay sharp and inside the frame.
    g.drawRoundedRectangle (frame.getX() + 0.5f, frame.getY() + 0.5f, std::max (frame.getWidth() - 1.0f, 0.0f),
                            std::max (frame.getHeight() - 1.0f, 0.0f), 4.0f, 1.0f);
}

float HeaderBar::paintKalden (juce::Graphics& g, float x, float rest)
{
    const auto font = Theme::hand (31.0f, true);
    const auto brand = brandArea.toFloat();
    // Lowers the baseline from the row's middle by a share of the ascent, which centres the
    // letters by eye: with an ascent of 25 it lies 9 pixels below the middle.
    const auto baseline = brand.getY() + brand.getHeight() / 2.0f + 0.36f * font.getAscent();
    // The slot is the word's width rounded up plus 8 pixels, capped at rest. The caller starts the
    // product name after it, and its middle is the pivot of the turn.
    const auto slot = std::min (rest, std::ceil (compat::stringBounds (font, familyWord).getWidth()) + 8.0f);

    // Glyph outlines rather than text: the word is a filled, turned shape, not a line of type.
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, familyWord, x, baseline);
    juce::Path word;
    glyphs.createPath (word);
    word.applyTransform (juce::AffineTransform::rotation (kaldenTurn, x + slot / 2.0f, brand.getCentreY()));

    // Uses the bounds after the turn, so the gradient spans the shape as it is drawn.
    g.setGradientFill (onyx::nacre (word.getBounds(), 1.0f));
    g.fillPath (word);
    return slot;
}

void HeaderBar::paintDark (juce::Graphics& g)
{
    const auto& theme = Theme::get();
    const auto w = static_cast<float> (getWidth()), h = static_cast<float> (getHeight());
    // Both colours are slightly transparent, so what lies behind the bar shows through a little.
    g.setGradientFill (
        juce::ColourGradient::vertical (theme.raised.withAlpha (0.9f), 0.0f, theme.window.withAlpha (0.9f), h));
    g.fillAll();
    g.setColour (theme.hairline);
    g.fillRect (0.0f, h - 1.0f, w, 1.0f);

    const auto brand = brandArea.toFloat();
    const auto bx = brand.getX(), by = brand.getY(), bw = brand.getWidth(), bh = brand.getHeight();

    const auto slot = std::min (bw, 34.0f);
    const auto tile = juce::Rectangle<float> (32.0f, 32.0f).withCentre ({ bx + slot / 2.0f, by + bh / 2.0f });
    g.setGradientFill (juce::ColourGradient (theme.accent.primary.withMultipliedAlpha (0.2f), tile.getTopLeft(),
                                             theme.accent.secondary.withMultipliedAlpha (0.2f), tile.getBottomRight(),
                                             false));
    g.fillRoundedRectangle (tile, 8.0f);
    g.setColour (theme.accent.primary);
    // Scales the 24-unit icon to 20 pixels; the offset of 6 is (32 - 20) / 2 and centres it in the
    // tile.
    g.strokePath (icons::product (title),
                  juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded),
                  juce::AffineTransform::scale (20.0f / 24.0f).translated (tile.getX() + 6.0f, tile.getY() + 6.0f));

    const auto columnX = bx + slot + std::min (bw - slot, 10.0f);
    const auto columnWidth = std::max (bx + bw - columnX, 0.0f);
    // The upper 40 percent holds the small maker line and the rest the product name. With a
    // 34-pixel row the split falls at 13.6.
    const auto topHeight = 0.4f * bh;
    const auto markSlot = std::min (columnWidth, 12.0f);
    icons::draw (g, icons::brandMark(), { columnX, by, markSlot, topHeight }, theme.textFaint, 1.8f);

    const auto wordX = columnX + markSlot + std::min (columnWidth - markSlot, 4.0f);
    g.setColour (theme.textFaint);
    g.setFont (Theme::label (9.5f));
    text::drawText (g, "TOVAN AUDIO", juce::Rectangle<float> (wordX, by, std::max (bx + bw - wordX, 0.0f), topHeight),
                    Just::centredLeft, true);

    g.setColour (theme.text);
    g.setFont (Theme::font (17.0f, Weight::bold));
    text::drawText (g, displayName (title),
                    juce::Rectangle<float> (columnX, by + topHeight, columnWidth, bh - topHeight), Just::topLeft, true);

    const auto frame = navigatorArea().toFloat();
    g.setColour (theme.base.withAlpha (0.55f));
    g.fillRoundedRectangle (frame, 8.0f);
    g.setColour (theme.hairline);
    g.drawRoundedRectangle (frame.getX() + 0.5f, frame.getY() + 0.5f, std::max (frame.getWidth() - 1.0f, 0.0f),
                            std::max (frame.getHeight() - 1.0f, 0.0f), 8.0f, 1.0f);
}

// Draws no background of its own, so the parent's shows behind the bar.
void HeaderBar::paintLight (juce::Graphics& g)
{
    const auto& theme = Theme::get();
    const auto w = static_cast<float> (getWidth()), h = static_cast<float> (getHeight());
    const auto brand = brandArea.toFloat();
    const auto bx = brand.getX(), by = brand.getY(), bw = brand.getWidth(), bh = brand.getHeight();

    const auto slot = std::min (bw, 26.0f);
    icons::draw (g, icons::product (title),
                 juce::Rectangle<float> (24.0f, 24.0f).withCentre ({ bx + slot / 2.0f, by + bh / 2.0f }), theme.text,
                 2.1f);

    const auto nameX = bx + slot + std::min (bw - slot, 10.0f);
    // Measured to the previous key and not to the brand area, because the navigator may have moved
    // left. On a 700-pixel bar that key is at 118 and the name starts at 48, which leaves 118 - 16
    // - 48 = 54 pixels.
    const auto space = static_cast<float> (prevButton.getX() - 16) - nameX;
    const auto name = displayName (title).toLowerCase();
    auto size = 26.0f;
    auto font = Theme::display (size, 800);
    // Steps down from 26 one point at a time until the name fits, and stops at 17, where it is
    // drawn whatever its width.
    while (size > 17.0f && static_cast<float> (textWidth (font, name)) > space)
        font = Theme::display (size -= 1.0f, 800);
    g.setColour (theme.text);
    g.setFont (font);
    text::drawSingleLineText (g, name, compat::roundPixelToInt (nameX), baselineFor (font, by, bh));

    const auto wordFont = Theme::font (11.5f, Weight::medium);
    const juce::Rectangle<int> wordArea (saveButton.getRight() + 14, 0,
                                         undoButton.getX() - 12 - saveButton.getRight() - 14, getHeight());
    // The width is negative when the navigator sits close to the undo key (448 and 456 on a
    // 700-pixel bar give -18). The test then fails and the lettering is left out instead of being
    // squeezed.
    if (textWidth (wordFont, "tovan audio") <= wordArea.getWidth())
    {
        g.setColour (theme.textDim);
        g.setFont (wordFont);
        text::drawText (g, "tovan audio", wordArea, Just::centredRight, false);
    }

    g.setColour (theme.text);
    g.fillRect (0.0f, h - 2.0f, w, 1.5f);

    const auto frame = navigatorArea().toFloat();
    draw::raised (g, frame.withHeight (std::max (frame.getHeight() - 3.0f, 0.0f)), 4.0f, theme.control, 0.0f);
}

} // namespace tovan
