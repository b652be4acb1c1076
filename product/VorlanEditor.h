#pragma once

#include "gui/Knob.h"
#include "gui/ToggleChip.h"
#include "gui/TovanEditor.h"
#include "gui/onyx/OutputStrip.h"
#include "gui/onyx/Palette.h"
#include "product/VorlanPlates.h"
#include "product/VorlanScreen.h"

namespace vorlan
{

class VorlanProcessor;

/** The product's editor on the onyx skin: the modulation screen fills the body left of the output
    strip, the two control plates lie over its lower part, and the strip at the right carries the
    peak meter and the bipolar Output knob. The footer gains the Mono Check chip, the header's
    settings menu the "Colour" submenu of the onyx finish, which lives in the plug-in state so that
    a reopened editor keeps it. Every plate and glass asks for the finish at paint time, so a change
    shows at the next paint of the body.

    The components are public for the editor's tests and tools. Threads: message thread only. */
class VorlanEditor : public tovan::TovanEditor
{
public:
    /** The design size: every layout number of the editor is in these pixels. */
    static constexpr int designW = 820;
    static constexpr int designH = 620;

    explicit VorlanEditor (VorlanProcessor& owner);
    ~VorlanEditor() override;

    /** The finish stored in the plug-in state. */
    tovan::onyx::Finish getFinish() const;

    void layoutBody (juce::Rectangle<int> body) override;

    /** Where the body's parts go, in design pixels. */
    struct Layout
    {
        juce::Rectangle<int> strip, screen, topPlate, bottomPlate, plot;
    };
    static Layout layoutFor (juce::Rectangle<int> body);

    /** The costly artwork an editor of this processor will want at its first paint, for the stored
        interface scale and finish: the two control plates, the strip's plate and the screen's stone.
        Drawn ahead of the editor (tovan::DesktopAhead); asked on the message thread. */
    static std::vector<tovan::AheadImage> artworkAhead (const VorlanProcessor& owner);

    VorlanScreen screen;
    VorlanPlates plates;
    tovan::Knob outputKnob;
    tovan::onyx::OutputStrip outputStrip;
    tovan::ToggleChip monoChip;

private:
    void addFinishMenu (juce::PopupMenu& menu);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VorlanEditor)
};

} // namespace vorlan
