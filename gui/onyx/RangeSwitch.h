#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

namespace tovan::onyx
{

/** A small glass key that chooses how many dB a gain-reduction lane shows: 6, 12, 24 or 48. A click,
    Return or Space opens the "GR range" menu; the arrow keys step to the next or previous range,
    wrapping from 48 to 6 and back. It knows nothing of parameters: `range` tells it the range in
    force and `onChange` hears the user's choice. It takes keyboard focus only by traversal; a
    disabled switch draws at 40 % opacity and ignores clicks and keys.

    Threads: message thread only. */
class GrRangeSwitch : public juce::Component
{
public:
    GrRangeSwitch();

    /** The range in force in dB; unset means 12. */
    std::function<float()> range;
    /** Called with the range the user chose, in dB. */
    std::function<void (float)> onChange;

    static constexpr std::array<float, 4> ranges { 6.0f, 12.0f, 24.0f, 48.0f };

    /** The index of the range nearest to `range` (ties go to the smaller range). */
    int currentIndex() const;
    /** Chooses the range `delta` places away, wrapping around the four, through onChange. */
    void step (int delta);
    /** The menu: the "GR range" header and one item per range, the current one ticked. */
    juce::PopupMenu createMenu();
    /** Opens the menu asynchronously below the switch (nothing when disabled). */
    void showMenu();

    bool isHovered() const noexcept { return hover; }

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void focusGained (FocusChangeType) override;
    void focusLost (FocusChangeType) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

private:
    bool hover = false;

    /** The current range as the switch shows it: "12" and so on. */
    juce::String rangeNumber() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GrRangeSwitch)
};

} // namespace tovan::onyx
