/*
 * Runs a preset popup whose rows, highlight and hover are rebuilt from the processor's preset
 * model, on opening and again after each text change or change message. Keyboard input enters
 * through the search field and mouse input through the list, and both end in the shared highlight
 * pair (an entry index and the row showing it) before the model is asked to load or star
 * something. The popup never removes itself: closing, saving and renaming go out through
 * callbacks, and the owner may react by destroying it, so nothing of it may be used after a close.
 * The row geometry is computed in one place for the star and repeated with the same insets when a
 * row is painted, so drawing and hit testing must change together.
 */
#include "gui/PresetBrowser.h"

#include "gui/Fonts.h"
#include "gui/Help.h"
#include "gui/PressHandler.h"
#include "gui/Text.h"
#include "gui/Theme.h"
#include "gui/compat/Pixels.h"
#include "gui/compat/StringBounds.h"

#include <algorithm>
#include <cmath>

namespace tovan
{
namespace
{
using Just = juce::Justification;

constexpr int margin = 10;
constexpr int searchHeight = 32;
constexpr int searchGap = 8;
constexpr int keyHeight = 28;
constexpr int keyGap = 6;
constexpr int listGapAboveKeys = 8;
// Must equal the number of keys in the layout loop of resized, since the key width is divided by
// it.
constexpr int keyCount = 5;
constexpr int scrollBarThickness = 8;

constexpr float starInnerRadius = 3.4f;
// The path is built with this radius and then scaled down to starDrawnRadius, which shrinks the
// inner radius as well: 3.4 * 7 / 7.2 is about 3.31.
constexpr float starOuterRadius = 7.2f;
constexpr float starDrawnRadius = 7.0f;
constexpr float starStroke = 1.2f;
/** A click this far left of the star's centre still stars: the drawn points (radius 7 plus half
    the stroke) and a little room around them. */
constexpr float starReach = 9.0f;

// The row box starts at x = 4, so the name sits 10 px inside it; starCentre uses the same 14 as a
// literal.
constexpr float nameLeft = 14.0f;

juce::Path starPath (juce::Point<float> centre)
{
    juce::Path star;
    star.addStar ({}, 5, starInnerRadius, starOuterRadius);
    // The star is built around the origin and scaled before it is moved; scaling after the move
    // would shift its centre too.
    star.applyTransform (
        juce::AffineTransform::scale (starDrawnRadius / starOuterRadius).translated (centre.x, centre.y));
    return star;
}
} // namespace

//==================================================================================================
PresetBrowser::SearchBox::SearchBox()
    : juce::TextEditor ("search")
{
    setMultiLine (false);
    setReturnKeyStartsNewLine (false);
    setTitle ("Search presets");
    setJustification (Just::centredLeft);
    setIndents (10, 0);
    applyStyle();
}

void PresetBrowser::SearchBox::applyStyle()
{
    // Restyles text that is already typed as well as later input, so a skin change does not leave
    // old text in the former font.
    applyFontToAllText (Theme::font (14.0f, Weight::regular));
    setTextToShowWhenEmpty ("Search presets...", Theme::get().textFaint);
}

// Takes the navigation keys before the text editor can use them for the caret. A taken key counts
// as handled even when no callback is set, so it goes no further.
bool PresetBrowser::SearchBox::keyPressed (const juce::KeyPress& key)
{
    const auto move = [this] (int delta)
    {
        if (onMove != nullptr)
            onMove (delta);
        return true;
    };
    const auto run = [] (const std::function<void()>& callback)
    {
        if (callback != nullptr)
            callback();
        return true;
    };

    // Only the key code is compared, so these keys act the same with Shift or Ctrl held.
    const auto code = key.getKeyCode();
    if (code == juce::KeyPress::returnKey)
        return run (onReturn);
    if (code == juce::KeyPress::escapeKey)
        return run (onEscape);
    if (code == juce::KeyPress::upKey)
        return move (-1);
    if (code == juce::KeyPress::downKey)
        return move (1);
    if (code == juce::KeyPress::pageUpKey)
        return move (-pageStep);
    if (code == juce::KeyPress::pageDownKey)
        return move (pageStep);
    return juce::TextEditor::keyPressed (key);
}

//==================================================================================================
PresetBrowser::Key::Key (const juce::String& keyLabel, const juce::String& help)
    : label (keyLabel)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    // Keeps the keyboard focus in the search field, so typing and arrow keys go on working after a
    // key is clicked.
    setMouseClickGrabsKeyboardFocus (false);
    setTitle (keyLabel);
    setHelp (*this, help);
}

void PresetBrowser::Key::setKeyEnabled (bool shouldBeEnabled)
{
    // The component itself stays enabled in JUCE's sense and still gets mouse events, so each
    // click path has to test this flag.
    enabled = shouldBeEnabled;
    setMouseCursor (enabled ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    repaint();
}

void PresetBrowser::Key::mouseEnter (const juce::MouseEvent&)
{
    hover = true;
    repaint();
}

void PresetBrowser::Key::mouseExit (const juce::MouseEvent&)
{
    hover = false;
    repaint();
}

void PresetBrowser::Key::mouseUp (const juce::MouseEvent& event)
{
    // The click fires on release and only inside the key, so dragging off before letting go
    // cancels it.
    if (enabled && onClick != nullptr && getLocalBounds().contains (event.getPosition()))
        onClick();
}

void PresetBrowser::Key::paint (juce::Graphics& g)
{
    const auto& theme = Theme::get();
    // Shifted by half a pixel and one pixel smaller, so the 1 px outline covers whole pixels and
    // stays inside the bounds.
    const auto r = juce::Rectangle<float> (0.5f, 0.5f, std::max (static_cast<float> (getWidth()) - 1.0f, 0.0f),
                                           std::max (static_cast<float> (getHeight()) - 1.0f, 0.0f));
    // Hover is tracked while the key is off too; testing both flags here lets a key that is
    // switched on under the pointer light up at once.
    g.setColour (hover && enabled ? theme.controlHover : theme.control);
    g.fillRoundedRectangle (r, 5.0f);
    g.setColour (theme.hairline);
    g.drawRoundedRectangle (r, 5.0f, 1.0f);

    g.setColour (enabled ? theme.text : theme.textOff);
    g.setFont (Theme::font (12.5f, Weight::medium));
    text::drawFittedText (g, label, getLocalBounds(), Just::centred, 1, 0.0f);
}

std::unique_ptr<juce::AccessibilityHandler> PresetBrowser::Key::createAccessibilityHandler()
{
    // The press action repeats the guard of mouseUp without its position test, so an assistive
    // press on a disabled key does nothing.
    return pressHandler (*this, juce::AccessibilityRole::button,
                         [this]
                         {
                             if (enabled && onClick != nullptr)
                                 onClick();
                         },
                         {});
}

//==================================================================================================
PresetBrowser::PresetBrowser (TovanProcessor& owner, juce::Component& anchorComponent)
    : processor (owner)
    , anchor (anchorComponent)
    , defaultKey ("Default", "Default: your starting point (Init until you set one)")
    , initKey ("Init", "Init: every parameter at its factory value")
    , revertKey ("Revert", "Revert: discard edits and reload the loaded preset")
    , saveKey ("Save...", "Save: store the current settings as a user preset")
    , moreKey ("More...", "More: favourite, rename, delete, default, presets folder")
{
    JUCE_ASSERT_MESSAGE_THREAD
    setOpaque (false);
    // Clicks on the popup's own background must not take the focus from the search field either.
    setMouseClickGrabsKeyboardFocus (false);
    setTitle ("Preset browser");
    setHelp (*this, "Presets: type to filter, Up/Down + Enter, click loads, star = favourite");

    searchBox.onTextChange = [this] { rebuild(); };
    searchBox.onMove = [this] (int delta) { moveHighlight (delta); };
    searchBox.onReturn = [this] { chooseHighlighted(); };
    searchBox.onEscape = [this] { close(); };
    addAndMakeVisible (searchBox);

    // From here on the list may ask for rows, which is fine while they are empty: getNumRows then
    // gives 0.
    list.setModel (this);
    list.setRowHeight (rowHeight);
    list.setOutlineThickness (0);
    list.setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    list.setWantsKeyboardFocus (false);
    list.setMouseClickGrabsKeyboardFocus (false);
    list.getViewport()->setScrollBarThickness (scrollBarThickness);
    addAndMakeVisible (list);
    // The second argument includes nested components, so moves over the row components inside the
    // list reach mouseMove and mouseExit here.
    list.addMouseListener (this, true);

    defaultKey.onClick = [this] { model().loadDefault(); };
    initKey.onClick = [this] { model().loadInit(); };
    revertKey.onClick = [this] { model().revert(); };
    saveKey.onClick = [this]
    {
        // Closing may lead the owner to destroy this browser: keep what is needed on the stack.
        const auto save = onSave;
        close();
        if (save != nullptr)
            save();
    };
    moreKey.onClick = [this] { showActionsMenu(); };
    for (auto* key : { &defaultKey, &initKey, &revertKey, &saveKey, &moreKey })
        addAndMakeVisible (key);

    // The order matters: the current index and the rows are read after the rescan, and highlight
    // is set before rebuild, which then keeps the loaded preset highlighted if it is listed.
    model().rescan();
    model().addChangeListener (this);
    // Lets mouseDown see clicks on components outside this one, which is how a click elsewhere
    // closes the popup.
    juce::Desktop::getInstance().addGlobalMouseListener (this);
    highlight = model().currentIndex;
    rebuild();
}

PresetBrowser::~PresetBrowser()
{
    // The desktop and the model hold plain pointers to this object, so both registrations must end
    // here or a later event would call a destroyed browser.
    juce::Desktop::getInstance().removeGlobalMouseListener (this);
    model().removeChangeListener (this);
    list.removeMouseListener (this);
    // The list is a member and still exists after this body, so it is cut off from the model
    // interface first.
    list.setModel (nullptr);
}

//==================================================================================================
bool PresetBrowser::isPresetRow (int row) const
{
    // Rejects negative and past-the-end rows as well as headers, so callers can pass a stored or
    // looked-up row without checking it first.
    return juce::isPositiveAndBelow (row, (int)rows.size()) && !rows[(size_t)row].isHeader;
}

int PresetBrowser::rowOfEntry (int entry) const
{
    if (entry < 0)
        return -1;
    for (int row = 0; row < (int)rows.size(); ++row)
        if (!rows[(size_t)row].isHeader && rows[(size_t)row].entryIndex == entry)
            return row;
    return -1;
}

// Tests against -1, the value setHover and rebuild use for no hover; the result can still be -1
// when no preset is listed.
int PresetBrowser::previewEntry() const { return hover != -1 ? hover : highlight; }

void PresetBrowser::rebuild()
{
    // Row positions and possibly entry indices are new after this, so the highlight, its row and
    // the hover are all checked or reset below.
    rows = model().browse (searchBox.getText());

    // When the highlighted entry is not listed, the loaded preset is preferred, then the first
    // preset row. An empty result leaves -1, which Return treats as nothing to load.
    if (rowOfEntry (highlight) < 0)
    {
        highlight = -1;
        if (rowOfEntry (model().currentIndex) >= 0)
            highlight = model().currentIndex;
        else
            for (const auto& row : rows)
                if (!row.isHeader)
                {
                    highlight = row.entryIndex;
                    break;
                }
    }
    // A row that still shows the entry is kept, which preserves the second row of a favourite
    // listed twice; otherwise the first matching row is taken.
    if (!isPresetRow (highlightRow) || rows[(size_t)highlightRow].entryIndex != highlight)
        highlightRow = rowOfEntry (highlight);

    // The old hover may name an entry that is no longer under the pointer; the next mouse move
    // sets it again.
    hover = -1;
    // The list has to learn the new row count before the scroll, because the viewport limits
    // positions to the current content height.
    list.updateContent();
    list.repaint();
    scrollToShowHighlight();

    // Only here, not while parameters move: the key follows the list's rebuilds.
    const auto modified = model().isModified();
    if (modified != revertKey.enabled)
        revertKey.setKeyEnabled (modified);
}

void PresetBrowser::moveHighlight (int delta)
{
    // Positions in this vector count preset rows only, so a step of 1 passes over a header and a
    // page of 8 means eight presets.
    std::vector<int> presetRows;
    for (int row = 0; row < (int)rows.size(); ++row)
        if (!rows[(size_t)row].isHeader)
            presetRows.push_back (row);

    const auto n = (int)presetRows.size();
    if (n == 0)
        return;

    // Continue from the row the keyboard reached, so that a favourite listed twice does not hold
    // the highlight at its first row.
    auto base = delta > 0 ? -1 : n;
    // The search cannot miss: isPresetRow has just confirmed that this row is in the vector. If
    // the row is stale, base stays just outside the end the movement starts from.
    if (highlight != -1 && isPresetRow (highlightRow) && rows[(size_t)highlightRow].entryIndex == highlight)
        base = (int)(std::find (presetRows.begin(), presetRows.end(), highlightRow) - presetRows.begin());

    // With 20 preset rows, Page Down from position 3 gives 11, and from 15 the sum 23 is cut to
    // 19. Without a usable highlight, Down gives -1 + 1 = 0, the first preset, and Up gives 20 - 1
    // = 19, the last.
    const auto target = juce::jlimit (0, n - 1, base + delta);
    highlightRow = presetRows[(size_t)target];
    highlight = rows[(size_t)highlightRow].entryIndex;
    // Clears the hover so that previewEntry follows the keyboard even while the pointer rests on a
    // row.
    hover = -1;
    scrollToShowHighlight();
    list.repaint();
}

void PresetBrowser::scrollToShowHighlight()
{
    auto& viewport = *list.getViewport();
    const auto visibleHeight = viewport.getMaximumVisibleHeight();
    // Before the first layout the list shows nothing, and any row would seem out of view: resized
    // asks again once it knows the list's height.
    if (!isPresetRow (highlightRow) || visibleHeight <= 0)
        return;

    // With rows of 28 px, row 10 spans 280 to 308. In a 200 px view at position 0 the list scrolls
    // to 108, which puts the row at the bottom; from position 300 it scrolls back to 280, which
    // puts it at the top.
    const auto top = highlightRow * rowHeight, bottom = top + rowHeight;
    const auto viewTop = viewport.getViewPositionY();
    if (top < viewTop)
        viewport.setViewPosition (viewport.getViewPositionX(), top);
    else if (bottom > viewTop + visibleHeight)
        viewport.setViewPosition (viewport.getViewPositionX(), bottom - visibleHeight);
}

void PresetBrowser::chooseHighlighted()
{
    // Return closes the popup even when a search finds nothing; in that case the loaded preset
    // stays as it is.
    if (highlight != -1)
        model().load (highlight);
    close();
}

void PresetBrowser::setQuery (const juce::String& query)
{
    // The explicit rebuild after this brings the rows up to date before returning, whenever the
    // editor delivers its own change callback.
    searchBox.setText (query, true);
    rebuild();
}

juce::String PresetBrowser::getQuery() const { return searchBox.getText(); }

void PresetBrowser::focusSearch() { searchBox.grabKeyboardFocus(); }

void PresetBrowser::close()
{
    if (onClose != nullptr)
        onClose();
}

void PresetBrowser::changeListenerCallback (juce::ChangeBroadcaster*) { rebuild(); }

//==================================================================================================
juce::PopupMenu PresetBrowser::actionsMenu() const
{
    const auto entry = model().currentIndex;
    const auto name = model().getCurrentName();
    juce::PopupMenu menu;

    // With no valid current preset the items that act on an entry are left out, and only those for
    // the default and the folder remain.
    if (juce::isPositiveAndBelow (entry, (int)model().entries.size()))
    {
        menu.addItem (flipFavourite, model().isFavourite (entry) ? "Remove \"" + name + "\" from favourites"
                                                                 : "Add \"" + name + "\" to favourites");
        // Factory presets can be made favourites but offer no rename or delete.
        if (!model().entries[(size_t)entry].isFactory)
        {
            menu.addItem (renamePreset, "Rename \"" + name + "\"...");
            menu.addItem (deletePreset, "Delete \"" + name + "\" (to Recycle Bin)");
        }
    }

    menu.addSeparator();
    menu.addItem (useAsDefault, "Use current settings as Default");
    if (model().hasUserDefault())
        menu.addItem (resetDefault, "Reset Default to Init");
    menu.addItem (showFolder, "Show presets folder");
    return menu;
}

void PresetBrowser::showActionsMenu()
{
    // The menu answers later, when the browser may already be gone; the safe pointer then reads as
    // null.
    const juce::Component::SafePointer<PresetBrowser> self (this);
    // Read in the same call that builds the menu, so the action applies to the preset named in the
    // menu text even if another is loaded before the choice arrives.
    const auto entry = model().currentIndex;
    // While this is set, closesOnClick refuses every click. The callback clears it for a dismissed
    // menu too, which reports 0.
    menuOpen = true;
    actionsMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&moreKey),
                                 [self, entry] (int result)
                                 {
                                     if (self == nullptr)
                                         return;
                                     self->menuOpen = false;
                                     if (result != 0)
                                         self->performAction (result, entry);
                                 });
}

void PresetBrowser::performAction (int action, int entry)
{
    auto& presets = model();
    switch (action)
    {
    case flipFavourite:
        // The state is read again at the time of the choice, so this flips whatever holds then.
        presets.setFavourite (entry, !presets.isFavourite (entry));
        break;
    case renamePreset:
    {
        // Closing may lead the owner to destroy this browser: nothing of it is touched after.
        const auto rename = onRename;
        close();
        if (rename != nullptr)
            rename (entry);
        return;
    }
    case deletePreset:
        presets.deleteUserPreset (entry);
        break;
    case useAsDefault:
        // Loading the old default after a failed write would change the sound for nothing.
        if (presets.saveCurrentAsDefault())
            presets.loadDefault();
        break;
    case resetDefault:
        presets.clearUserDefault();
        break;
    case showFolder:
    {
        const auto folder = presets.getUserDirectory();
        // The folder may not exist yet, so it is created on demand and shown only if it is there
        // afterwards. The preset list is not affected, hence the return without a rebuild.
        if (!folder.isDirectory())
            folder.createDirectory();
        if (folder.isDirectory() && onRevealFolder != nullptr)
            onRevealFolder (folder);
        return;
    }
    default:
        return;
    }

    // The list changes with the model (the model tells of a new list at once too); a new user
    // default changes what the Revert key reverts to.
    rebuild();
}

//==================================================================================================
juce::Point<float> PresetBrowser::starCentre (int rowWidth, int height)
{
    // The 8 and 2 px taken off match the box in paintPresetRow. For a row of 300 by 28: bw = 292,
    // bh = 26, a = 272, s = 20, sx = 14 + 252 + 3 = 269, and the centre is (276, 14).
    const auto bw = std::max (rowWidth - 8, 0), bh = std::max (height - 2, 0);
    const auto a = std::max (bw - 20, 0), s = std::min (a, 20);
    const auto sx = 14.0f + static_cast<float> (a - s) + static_cast<float> (s - 14) / 2.0f;
    return { sx + 7.0f, static_cast<float> (bh - 14) / 2.0f + 1.0f + 7.0f };
}

// Everything right of the limit counts as star, up to the row's edge. In a row 300 px wide the
// zone starts at 276 - 9 = 267.
bool PresetBrowser::inStarZone (float x, int rowWidth) { return x >= starCentre (rowWidth, rowHeight).x - starReach; }

int PresetBrowser::getNumRows() { return (int)rows.size(); }

juce::MouseCursor PresetBrowser::getMouseCursorForRow (int row)
{
    return isPresetRow (row) ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor;
}

void PresetBrowser::listBoxItemClicked (int row, const juce::MouseEvent& event)
{
    if (!isPresetRow (row))
        return;

    // Copied out of the row because the model calls below can lead to a rebuild that replaces the
    // rows.
    const auto entry = rows[(size_t)row].entryIndex;
    // The highlight and its row are set together and before the model is called, so a rebuild it
    // causes keeps the clicked row, even for a favourite shown twice.
    highlight = entry;
    highlightRow = row;
    // The visible width leaves out the scroll bar, so the star is tested where it was painted.
    if (inStarZone (event.position.x, list.getVisibleRowWidth()))
        model().setFavourite (entry, !model().isFavourite (entry));
    else
        model().load (entry);
    list.repaint();
}

bool PresetBrowser::fromList (const juce::MouseEvent& event) const
{
    // The global registration also brings moves and exits from unrelated components, which must
    // not change the hover.
    return event.eventComponent == &list || list.isParentOf (event.eventComponent);
}

void PresetBrowser::setHover (int entry)
{
    // Mouse moves arrive often, and some by both the list and the global registration; only a real
    // change repaints.
    if (entry == hover)
        return;
    hover = entry;
    list.repaint();
}

void PresetBrowser::mouseMove (const juce::MouseEvent& event)
{
    if (!fromList (event))
        return;

    // The event may come from a row component with its own coordinates, so the position is
    // converted to the list's before the row is looked up.
    const auto p = event.getEventRelativeTo (&list).getPosition();
    auto entry = -1;
    if (list.getLocalBounds().contains (p))
        if (const auto row = list.getRowContainingPosition (p.x, p.y); isPresetRow (row))
            entry = rows[(size_t)row].entryIndex;
    setHover (entry);
}

void PresetBrowser::mouseExit (const juce::MouseEvent& event)
{
    // Going from one row component to the next also ends here; the move that follows sets the new
    // hover.
    if (fromList (event))
        setHover (-1);
}

bool PresetBrowser::closesOnClick (const juce::Component* clicked) const
{
    // Also covers the click that dismisses the More... menu, which would otherwise close the popup
    // with it.
    if (menuOpen || clicked == nullptr)
        return false;
    if (clicked == this || isParentOf (clicked))
        return false;
    // A press on the anchor or its children is left to the anchor and does not ask for a close
    // here.
    if (clicked == &anchor || anchor.isParentOf (clicked))
        return false;
    // Menus, dialogs and other plug-in windows are other top-level windows: they leave it open.
    return clicked->getTopLevelComponent() == getTopLevelComponent();
}

void PresetBrowser::mouseDown (const juce::MouseEvent& event)
{
    if (closesOnClick (event.eventComponent))
        close();
}

void PresetBrowser::lookAndFeelChanged()
{
    // The editor stores its font and placeholder colour, so they are set anew; the painting code
    // here reads the theme each time and needs only a repaint.
    searchBox.applyStyle();
    repaint();
}

//==================================================================================================
void PresetBrowser::resized()
{
    const auto x = 0, y = 0, w = getWidth(), h = getHeight();
    const auto f = std::max (w - 2 * margin, 0);
    const auto left = x + margin;
    const auto e = std::max (h - 2 * margin, 0);

    // Each part takes at most what is left, so a small popup gives up the list first, then the
    // keys, then the search field. At 400 px high: e = 380, the search field takes 32, the gap 8,
    // rest is 340, the keys 28 and the list 304.
    const auto s = std::min (e, searchHeight);
    searchBox.setBounds (left, y + margin, f, s);

    const auto g = std::min (e - s, searchGap);
    const auto top = y + margin + s + g;
    const auto rest = e - s - g;

    const auto k = std::min (rest, keyHeight);
    const auto listHeight = (rest - k) - std::min (rest - k, listGapAboveKeys);
    list.setBounds (left, top, f, listHeight);
    // Completes a scroll that rebuild could not do before the list had a height, and keeps the
    // highlight in view after a size change.
    scrollToShowHighlight();

    // Counted from the bottom, so the keys end at the lower margin: 50 + 340 - 28 = 362 for a
    // height of 400, ending at 390.
    const auto keyY = top + rest - k;
    // Rounds down: at 360 px wide, f = 340 and each key gets (340 - 24) / 5 = 63, which leaves 1
    // px free at the right.
    const auto keyWidth = (f - (keyCount - 1) * keyGap) / keyCount;
    auto keyX = left, remaining = f;
    for (auto* key : { &defaultKey, &initKey, &revertKey, &saveKey, &moreKey })
    {
        const auto width = std::min (remaining, keyWidth);
        key->setBounds (keyX, keyY, width, k);
        remaining -= width;
        const auto gap = std::min (remaining, keyGap);
        remaining -= gap;
        keyX += width + gap;
    }
}

void PresetBrowser::paint (juce::Graphics& g)
{
    const auto& theme = Theme::get();
    const auto light = theme.skin == Skin::light;
    const auto w = getWidth(), h = getHeight();

    // The 2 px inset leaves room for part of the shadow, which is drawn first so that the panel
    // covers its middle.
    const juce::Rectangle<int> panel (2, 2, std::max (w - 4, 0), std::max (h - 4, 0));
    juce::DropShadow (juce::Colours::black.withAlpha (0.35f), 10, { 0, 3 }).drawForRectangle (g, panel);

    const auto corner = light ? 4.0f : 12.0f;
    g.setColour (light ? theme.widget : theme.popup);
    g.fillRoundedRectangle (panel.toFloat(), corner);

    // Half a pixel inside the panel's edge, so a 1 px stroke fills the panel's outermost pixels
    // exactly.
    const juce::Rectangle<float> outline (2.5f, 2.5f, static_cast<float> (std::max (w - 5, 0)),
                                          static_cast<float> (std::max (h - 5, 0)));
    g.setColour (light ? theme.text : theme.outline);
    g.drawRoundedRectangle (outline, corner, light ? 1.5f : 1.0f);
}

// The list's own selection flag is ignored; lighting comes from highlight and hover alone, which
// lets two rows of one entry light up together.
void PresetBrowser::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool)
{
    if (!juce::isPositiveAndBelow (row, (int)rows.size()))
        return;

    const auto& browserRow = rows[(size_t)row];
    if (browserRow.isHeader)
        paintHeaderRow (g, browserRow, width, height);
    else
        paintPresetRow (g, browserRow.entryIndex, width, height);
}

void PresetBrowser::paintHeaderRow (juce::Graphics& g, const PresetManager::BrowserRow& row, int w, int h) const
{
    const auto& theme = Theme::get();
    const auto font = Theme::font (11.5f, Weight::semiBold);
    const auto label = printCase (row.text);
    const auto textWidth = static_cast<int> (std::ceil (compat::stringBounds (font, label).getWidth()));

    g.setFont (font);
    g.setColour (theme.textDim);
    text::drawText (g, label, juce::Rectangle<int> (12, 0, w - 24, h - 5), Just::bottomLeft, true);

    // The rule starts 8 px after the text, which begins at 12, and ends 12 px before the row's
    // edge. With w = 300 and text 80 px wide it runs from 100 to 288; long labels leave no room
    // and get none.
    const auto ruleWidth = w - 32 - textWidth;
    if (ruleWidth <= 0)
        return;
    g.setColour (theme.textOff.withAlpha (0.6f));
    // Raised above the text's bottom edge by a share of the ascent, so the line runs beside the
    // letters rather than under them.
    g.fillRect (static_cast<float> (textWidth + 20), static_cast<float> (h - 5) - 0.4f * font.getAscent(),
                static_cast<float> (ruleWidth), 1.0f);
}

void PresetBrowser::paintPresetRow (juce::Graphics& g, int entry, int w, int h) const
{
    // The rows follow the model in the call that changes it; this only keeps a row that somehow
    // outlived its entry from reading past the list.
    if (!juce::isPositiveAndBelow (entry, (int)model().entries.size()))
        return;

    const auto& theme = Theme::get();
    const auto light = theme.skin == Skin::light;
    const auto accent = Theme::skinAccent();
    const auto bw = std::max (w - 8, 0), bh = std::max (h - 2, 0);
    const auto box = juce::Rectangle<int> (4, 1, bw, bh).toFloat();

    // The highlight wins over the hover when both name this entry.
    if (entry == highlight)
    {
        g.setColour (accent.withAlpha (light ? 0.16f : 0.22f));
        g.fillRoundedRectangle (box, 5.0f);
        g.setColour (accent);
        g.fillRoundedRectangle (4.0f, 5.0f, 3.0f, static_cast<float> (std::max (bh - 8, 0)), 1.5f);
    }
    else if (entry == hover)
    {
        g.setColour (theme.controlHover);
        g.fillRoundedRectangle (box, 5.0f);
    }

    const auto star = starPath (starCentre (w, h));
    if (model().isFavourite (entry))
    {
        g.setColour (accent);
        g.fillPath (star);
    }
    else
    {
        g.setColour (entry == hover ? theme.textDim : theme.textOff);
        g.strokePath (star, juce::PathStrokeType (starStroke));
    }

    const auto a = std::max (bw - 20, 0);
    // The last 20 px of the inner width belong to the star. At w = 300 the name gets 272 - 20 =
    // 252 and ends at 266, just before the star zone at 267.
    auto nameWidth = static_cast<float> (a - std::min (a, 20));
    const auto& presetEntry = model().entries[(size_t)entry];

    // The category is shown only for a search with visible characters; spaces alone do not count.
    if (searchBox.getText().trim().isNotEmpty())
    {
        const auto category = PresetManager::displayCategory (presetEntry);
        const auto font = Theme::font (11.5f, Weight::regular);
        // Capped at the name's width so that the remaining width never turns negative. A category
        // 50.2 px wide takes 51 + 6 = 57, and a name width of 252 shrinks to 195.
        const auto tag = std::min (nameWidth, std::ceil (compat::stringBounds (font, category).getWidth()) + 6.0f);
        g.setFont (font);
        g.setColour (theme.textFaint);
        text::drawText (g, category,
                        juce::Rectangle<int> (compat::roundPixelToInt (nameLeft + nameWidth - tag), 1,
                                              compat::roundPixelToInt (tag), bh),
                        Just::centredRight, true);
        nameWidth -= tag;
    }

    // The loaded preset is marked by weight and colour, apart from the highlight's box, so both
    // stay readable when the keyboard has moved on to another row.
    const auto loaded = entry == model().currentIndex;
    g.setFont (Theme::font (13.5f, loaded ? Weight::semiBold : Weight::regular));
    g.setColour (loaded ? accent : theme.text);
    text::drawFittedText (
        g, presetEntry.name,
        juce::Rectangle<int> (static_cast<int> (nameLeft), 1, compat::roundPixelToInt (nameWidth), bh),
        Just::centredLeft, 1, 0.0f);
}

} // namespace tovan
