#pragma once

#include "gui/IconButton.h"
#include "gui/Theme.h"
#include "plugin/TovanProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tovan
{

/** The bar at the top of an editor: the product's name at the left and, at the right, the settings
    key whose menu offers the interface size, the skin (unless the product locks it), the product's
    own entries and the default preset. Preset navigation, undo and A/B keys are not here yet.

    Threads: message thread only. */
class HeaderBar : public juce::Component
{
public:
    HeaderBar (TovanProcessor& processor, const juce::String& title);
    ~HeaderBar() override;

    /** Called with an interface size chosen in the menu. */
    std::function<void (float)> onScale;
    /** Lets the product add its own entries to the settings menu. */
    std::function<void (juce::PopupMenu&)> onSettingsMenu;
    /** Called with a skin chosen in the menu. */
    std::function<void (Skin)> onSkin;

    /** The interface sizes the menu offers. */
    static constexpr float interfaceSizes[] = { 0.75f, 1.0f, 1.25f, 1.5f, 1.75f, 2.0f };

    /** The settings menu as the settings key shows it. */
    juce::PopupMenu settingsMenu();
    void showSettingsMenu();

    IconButton& getSettingsButton() noexcept { return settingsButton; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    TovanProcessor& owner;
    juce::String title;
    IconButton settingsButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HeaderBar)
};

} // namespace tovan
