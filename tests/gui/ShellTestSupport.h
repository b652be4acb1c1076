#pragma once

#include "gui/IconButton.h"
#include "gui/TovanEditor.h"
#include "support/PresetTestProduct.h" // ScopedTempHome
#include "support/TestProduct.h"
#include "tests/gui/GuiTestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace tovan::test
{

/** A product editor for the shell's tests: the framework's shell around a placeholder body with a
    help text and two focusable keys, recording every body rectangle the shell hands it. */
class ShellTestEditor : public TovanEditor
{
public:
    static constexpr int designW = 820;
    static constexpr int designH = 620;

    explicit ShellTestEditor (TovanProcessor& owner);
    ~ShellTestEditor() override;

    void layoutBody (juce::Rectangle<int> body) override;

    class Placeholder : public juce::Component
    {
    public:
        void paint (juce::Graphics& g) override;
    };

    Placeholder placeholder;
    IconButton firstKey, secondKey;
    juce::Rectangle<int> lastBody;
    int layouts = 0;
};

/** What every shell test stands on: a temporary HOME with a fresh settings file, the skin state
    restored afterwards, and a processor whose loudness match the test can set. */
class ShellFixture : public ::testing::Test
{
protected:
    ShellFixture();
    ~ShellFixture() override;

    /** Opens the test editor on the given locked skin (none: the user's choice). */
    std::unique_ptr<ShellTestEditor> openEditor (std::optional<Skin> locked = Skin::onyx);

    ScopedTempHome home;
    ScopedSkin skinGuard { Skin::dark };
    TestProduct product;
};

/** A mouse event at a position in a component, as JUCE would deliver it there. */
juce::MouseEvent mouseEventAt (juce::Component& component, juce::Point<float> position,
                               juce::ModifierKeys modifiers = {}, juce::Component* originator = nullptr);

} // namespace tovan::test
