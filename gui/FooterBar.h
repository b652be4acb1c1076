#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>
#include <utility>
#include <vector>

namespace tovan
{

/** The bar at the bottom of an editor. At its right it lines up the items handed to it, the first
    one added rightmost; at its left it shows the help line: the "tovanHelp" text (gui/Help.h) of the
    component under the mouse or of its nearest ancestor that has one, or a default hint about the
    knobs when there is none.

    Threads: message thread only. */
class FooterBar : public juce::Component
{
public:
    static constexpr const char* defaultHint =
        "Knobs: drag, Shift = fine, double-click = type value, Ctrl-click = reset";
    static constexpr const char* shortHint = "Shift = fine, double-click = type, Ctrl-click = reset";

    /** Listens to the mouse over `content` and over everything nested inside it. */
    explicit FooterBar (juce::Component& content);
    ~FooterBar() override;

    /** Appends an item of the given width left of the ones already there and shows it. The footer
        does not own it: the caller keeps it alive as long as the footer. */
    void addItem (juce::Component& item, int width);

    /** How far from the bar's right end the window's resize corner reaches. The rightmost item (the
        first added) gives up whatever part of it the side margin does not already keep free, from
        its right end: it stays where it starts and the others keep their places. */
    void setCornerClearance (int pixels);

    /** The help text shown now; empty while the default hint shows. */
    const juce::String& getHelpText() const noexcept { return helpText; }

    /** What the help line draws: its text, font and area, and whether it wraps onto two lines. */
    struct HelpLine
    {
        juce::String text;
        juce::Font font;
        juce::Rectangle<int> area;
        bool isHint = false;
        bool wraps = false;
    };
    /** The help line as paint draws it now; nothing when its area is too narrow for any text. */
    std::optional<HelpLine> helpLine() const;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseMove (const juce::MouseEvent& event) override;
    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;

private:
    juce::Component& watched;
    std::vector<std::pair<juce::Component*, int>> items;
    juce::String helpText;
    int cornerClearance = 0;

    void showHelpOf (const juce::Component* component);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FooterBar)
};

} // namespace tovan
