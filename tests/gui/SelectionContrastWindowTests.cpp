#include "gui/HeaderBar.h"
#include "gui/LookAndFeel.h"
#include "tests/gui/HeaderTestSupport.h"
#include "tests/gui/KnobTestSupport.h"
#include "tests/gui/SelectionReading.h"

#include <gtest/gtest.h>

namespace tovan
{
namespace
{
/** Text on its highlight must read at least as well as the accessibility guidelines ask of body text. */
constexpr double minimumContrast = 4.5;

juce::String skinName (Skin skin) { return skin == Skin::light ? "light" : skin == Skin::dark ? "dark" : "onyx"; }

juce::String scaleSuffix (float scale) { return "@" + juce::String (juce::roundToInt (scale)) + "x.png"; }

/** Measures the selection in the field at 1x and 2x, and writes that area of the window at each
    scale as a picture named `name`@1x.png and `name`@2x.png. */
void expectReadableSelection (juce::TextEditor& field, juce::Component& window, juce::Rectangle<int> area,
                              const juce::String& name)
{
    for (const auto scale : { 1.0f, 2.0f })
    {
        const auto reading = test::readSelection (field, scale);
        EXPECT_GE (reading.contrast, minimumContrast)
            << "at " << scale << "x: text " << reading.text.toDisplayString (false) << " on "
            << reading.highlight.toDisplayString (false);
        test::writePng (window.createComponentSnapshot (area, true, scale),
                        test::snapshotFolder().getChildFile (name + scaleSuffix (scale)));
    }
}

/** A plain window around one knob, in the colour the skin puts behind its controls. */
class FieldWindow : public juce::Component
{
public:
    void paint (juce::Graphics& g) override
    {
        const auto& theme = Theme::get();
        g.fillAll (theme.skin == Skin::onyx ? theme.base : theme.window);
    }
};

class SelectionContrastWindow : public test::PresetGuiFixture
{
protected:
    void SetUp() override
    {
        if (!test::prepareDisplay())
            GTEST_SKIP() << "no display: a field's focused look needs a window (and a prompt is an alert window)";
    }
};

// The value field and the name prompts open with all their text selected, so the selection is the
// first thing read in them. Measured on windows, where the fields hold the keyboard focus and draw
// their highlight at full strength.
TEST_F (SelectionContrastWindow, TheKnobsValueFieldInEverySkin)
{
    struct Case
    {
        Skin skin;
        int width, height;
    };
    for (const auto& c : { Case { Skin::light, 86, 110 }, Case { Skin::dark, 80, 110 }, Case { Skin::onyx, 90, 120 } })
    {
        SCOPED_TRACE (skinName (c.skin));
        test::ScopedSkin skin (c.skin);
        test::KnobRig rig ("gain", Knob::Style::unipolar, c.width, c.height);
        rig.setNormalised (rig.parameter.convertTo0to1 (-6.5f));
        LookAndFeel lookAndFeel; // as the editor shell dresses its controls, in the skin in force
        FieldWindow window;
        window.setLookAndFeel (&lookAndFeel);
        window.setSize (c.width + 40, c.height + 40);
        window.addAndMakeVisible (rig.knob);
        rig.knob.setTopLeftPosition (20, 20);
        window.addToDesktop (juce::ComponentPeer::windowIsTemporary);
        window.setVisible (true);
        ASSERT_TRUE (test::waitForSystemFocus (window));

        rig.knob.showTextEntry();
        auto* field = rig.knob.getTextEntry();
        ASSERT_NE (field, nullptr);
        ASSERT_TRUE (test::waitForKeyboardFocus (*field));
        ASSERT_EQ (field->getHighlightedRegion().getLength(), field->getTotalNumChars()) << "all selected";

        expectReadableSelection (*field, window, window.getLocalBounds(), "value-field-" + skinName (c.skin));
        rig.knob.closeTextEntry();
        window.removeFromDesktop();
        window.removeChildComponent (&rig.knob);
        window.setLookAndFeel (nullptr);
    }
}

TEST_F (SelectionContrastWindow, TheSavePromptInEverySkin)
{
    for (const auto skin : { Skin::light, Skin::dark, Skin::onyx })
    {
        SCOPED_TRACE (skinName (skin));
        Theme::lockedSkin() = skin;
        test::ShellTestEditor editor (product);
        editor.setTopLeftPosition (40, 40);
        editor.addToDesktop (0);
        editor.setVisible (true);
        test::pumpMessages (50);
        ASSERT_TRUE (test::waitForSystemFocus (editor));

        editor.header.showSaveDialog();
        auto* prompt = editor.header.getPrompt();
        ASSERT_NE (prompt, nullptr);
        auto* field = prompt->getTextEditor ("text");
        ASSERT_NE (field, nullptr);
        ASSERT_TRUE (test::waitForKeyboardFocus (*field));
        ASSERT_EQ (field->getHighlightedRegion().getLength(), field->getTotalNumChars()) << "all selected";

        expectReadableSelection (*field, editor, prompt->getBounds().expanded (16), "save-prompt-" + skinName (skin));
        prompt->exitModalState (0);
        test::pumpMessages (30);
        editor.removeFromDesktop();
    }
}

} // namespace
} // namespace tovan
