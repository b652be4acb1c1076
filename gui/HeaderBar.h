#pragma once

#include "gui/IconButton.h"
#include "gui/PresetBrowser.h"
#include "gui/Theme.h"
#include "gui/ToggleChip.h"
#include "plugin/TovanProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace tovan
{

/** The 52-pixel bar at the top of every editor. From left to right: the brand (logo or product
    icon, product name, maker lettering), the preset navigator centred on the whole bar (previous
    key, preset field, next key, save key), and the undo and redo keys, the A and B chips, the copy
    key and the settings key. It opens the preset browser under the preset field, asks for preset
    names in a small modal prompt and builds the settings menu; its keys follow the preset model,
    the undo manager and the A/B memory.

    Menu actions, prompt results and browser requests hold a weak reference to the header and do
    nothing once it is gone. Threads: message thread only. */
class HeaderBar : public juce::Component, private juce::ChangeListener, private juce::Timer
{
public:
    /** The clickable preset name with its edit mark and chevron. */
    class PresetField : public juce::Component
    {
    public:
        PresetField();

        std::function<void()> onClick;
        juce::String text;
        bool modified = false;
        bool hover = false;

        /** The name as it fits a width in a font: its longest start followed by "..." when the
            whole name does not fit. */
        static juce::String fittedName (const juce::String& name, const juce::Font& font, int width);

        void mouseEnter (const juce::MouseEvent& event) override;
        void mouseExit (const juce::MouseEvent& event) override;
        void mouseDown (const juce::MouseEvent& event) override;
        void paint (juce::Graphics& g) override;
        std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;
    };

    /** What a prompt does with the entered name: the empty string when it is done, else a
        one-line reason why the name was refused (the prompt then asks again). */
    using PromptAction = std::function<juce::String (const juce::String&)>;

    HeaderBar (TovanProcessor& owner, const juce::String& title);
    ~HeaderBar() override;

    /** Called with an interface size chosen in the menu; set by the editor shell. */
    std::function<void (float)> onScale;
    /** Lets the product add entries to the settings menu; set by the product editor. */
    std::function<void (juce::PopupMenu&)> onSettingsMenu;
    /** Called with a skin chosen in the menu; set by the editor shell. */
    std::function<void (Skin)> onSkin;

    /** The interface sizes the menu offers. */
    static constexpr float interfaceSizes[] = { 0.75f, 1.0f, 1.25f, 1.5f, 1.75f, 2.0f };

    /** Brings the preset field, the undo and redo keys and the A/B chips in step with the model. */
    void refresh();

    /** Opens the browser under the preset field, or closes it when it is open. */
    void showPresetBrowser (const juce::String& initialSearch);
    void showSaveDialog();
    /** Replaces any open prompt by a modal name prompt on the top-level component. A reason, when
        given, stands as a line above the name. */
    void showTextPrompt (const juce::String& promptTitle, const juce::String& initialText,
                         const juce::String& buttonLabel, PromptAction action, const juce::String& reason = {});

    /** The settings menu as the settings key shows it. */
    juce::PopupMenu settingsMenu();
    void showSettingsMenu();

    PresetBrowser* getBrowser() const noexcept { return browser.get(); }
    juce::AlertWindow* getPrompt() const noexcept { return prompt.get(); }
    juce::Rectangle<int> getBrandArea() const noexcept { return brandArea; }
    IconButton& getSettingsButton() noexcept { return settingsButton; }

    void paint (juce::Graphics& g) override;
    void paintOnyx (juce::Graphics& g);
    void resized() override;

private:
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void timerCallback() override;

    TovanProcessor& processor;
    juce::String title;

public:
    PresetField presetField;
    IconButton prevButton, nextButton, saveButton, undoButton, redoButton;
    ToggleChip chipA, chipB;
    IconButton copyButton, settingsButton;

private:
    std::unique_ptr<PresetBrowser> browser;
    std::unique_ptr<juce::AlertWindow> prompt;
    juce::Rectangle<int> brandArea;
    juce::Image logo;
    bool logoLoaded = false;

    void closeBrowser();
    void discardPrompt();
    juce::Rectangle<int> navigatorArea() const;
    juce::Rectangle<int> browserBounds (juce::Rectangle<int> parentBounds) const;
    void paintLight (juce::Graphics& g);
    void paintDark (juce::Graphics& g);
    /** Draws the family word from x within rest pixels; returns the width its slot takes. */
    float paintKalden (juce::Graphics& g, float x, float rest);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HeaderBar)
};

} // namespace tovan
