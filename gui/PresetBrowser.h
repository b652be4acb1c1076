#pragma once

#include "plugin/PresetManager.h"
#include "plugin/TovanProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace tovan
{

/** The preset popup the header opens under its preset field: a search field, the list of
    PresetManager::browse (favourites and categories, or search results) with a star on every preset
    row, and the keys Default, Init, Revert, Save... and More....

    The keyboard highlight and the mouse hover name entries, not rows: a favourite shows twice in the
    grouped view and both of its rows light up. Loads leave the browser open; it follows the preset
    model's change messages. A click elsewhere in the same window asks the owner to close it.

    Threads: message thread only; the model's change messages arrive there. */
class PresetBrowser : public juce::Component, private juce::ChangeListener, private juce::ListBoxModel
{
public:
    /** The single-line search field: arrows and page keys move the highlight, Return and Escape go
        to the browser, every other key edits the text. */
    class SearchBox : public juce::TextEditor
    {
    public:
        SearchBox();

        std::function<void (int)> onMove;
        std::function<void()> onReturn;
        std::function<void()> onEscape;

        /** Font and placeholder colour for the skin in force. */
        void applyStyle();

        bool keyPressed (const juce::KeyPress& key) override;
    };

    /** A text key of the bottom row. Its `enabled` flag is its own (the Revert key), not the
        component's enablement. */
    class Key : public juce::Component
    {
    public:
        Key (const juce::String& label, const juce::String& help);

        std::function<void()> onClick;
        juce::String label;
        bool hover = false;
        bool enabled = true;

        void setKeyEnabled (bool shouldBeEnabled);

        void mouseEnter (const juce::MouseEvent& event) override;
        void mouseExit (const juce::MouseEvent& event) override;
        void mouseUp (const juce::MouseEvent& event) override;
        void paint (juce::Graphics& g) override;
        std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;
    };

    /** The More... menu's item ids. */
    enum MenuAction : int
    {
        flipFavourite = 1,
        renamePreset = 2,
        deletePreset = 3,
        useAsDefault = 4,
        resetDefault = 5,
        showFolder = 6
    };

    static constexpr int rowHeight = 28;
    static constexpr int pageStep = 8;

    PresetBrowser (TovanProcessor& owner, juce::Component& anchorComponent);
    ~PresetBrowser() override;

    /** Asks the owner to close the browser (the owner destroys it later, not inside the call). */
    std::function<void()> onClose;
    /** Asks the owner for the save prompt. */
    std::function<void()> onSave;
    /** Asks the owner to rename the entry of that index. */
    std::function<void (int)> onRename;
    /** Opens a folder in the system's file browser; tests replace it. */
    std::function<void (const juce::File&)> onRevealFolder;

    /** Fetches the rows again, keeps or repairs the highlight and refreshes the Revert key. */
    void rebuild();
    /** Moves the highlight over the preset rows by delta, clamped at both ends. */
    void moveHighlight (int delta);
    /** Loads the highlighted entry (when there is one) and asks to close. */
    void chooseHighlighted();

    void setQuery (const juce::String& query);
    juce::String getQuery() const;
    void focusSearch();
    void close();

    /** The first row showing the entry; -1 when none does (or for a negative entry). */
    int rowOfEntry (int entry) const;
    /** The entry a preview would show: the hovered one, else the highlighted one. */
    int previewEntry() const;

    /** The More... menu for the current preset, as showActionsMenu shows it. */
    juce::PopupMenu actionsMenu() const;
    void showActionsMenu();
    /** Runs a More... menu item for the entry that was current when the menu opened. */
    void performAction (int action, int entry);

    /** True when a click at x in a preset row of that width hits the star rather than the name. */
    static bool inStarZone (float x, int rowWidth);
    /** The centre of a preset row's star. */
    static juce::Point<float> starCentre (int rowWidth, int rowHeight);

    const std::vector<PresetManager::BrowserRow>& getRows() const noexcept { return rows; }
    int getHighlight() const noexcept { return highlight; }
    int getHover() const noexcept { return hover; }
    bool isMenuOpen() const noexcept { return menuOpen; }
    juce::Component& getAnchor() const noexcept { return anchor; }

    void mouseMove (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void lookAndFeelChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent& event) override;
    juce::MouseCursor getMouseCursorForRow (int row) override;

    TovanProcessor& processor;
    juce::Component& anchor;
    std::vector<PresetManager::BrowserRow> rows;
    int highlight = -1;
    int hover = -1;
    bool menuOpen = false;
    /** The row the highlight was last moved or clicked to; it stands for highlight only while it
        still shows that entry. */
    int highlightRow = -1;

public:
    SearchBox searchBox;
    juce::ListBox list;
    Key defaultKey, initKey, revertKey, saveKey, moreKey;

private:
    PresetManager& model() const noexcept { return processor.presets; }
    bool isPresetRow (int row) const;
    /** Scrolls the list only as far as it takes to show the highlighted row whole. */
    void scrollToShowHighlight();
    bool fromList (const juce::MouseEvent& event) const;
    bool closesOnClick (const juce::Component* clicked) const;
    void setHover (int entry);
    void paintHeaderRow (juce::Graphics& g, const PresetManager::BrowserRow& row, int width, int height) const;
    void paintPresetRow (juce::Graphics& g, int entry, int width, int height) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBrowser)
};

} // namespace tovan
