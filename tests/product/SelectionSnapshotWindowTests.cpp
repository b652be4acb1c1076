/*
 * Puts the editor on the desktop as a real window, opens two text fields in turn, and for each
 * checks the contrast of its selection and writes a PNG of the area around it. Each reading waits
 * for keyboard focus first, because the focused look is what gets measured. The fixture skips the
 * test without a display, names the pictures and takes the window down afterwards.
 */
#include "gui/onyx/Palette.h"
#include "tests/gui/SelectionReading.h"
#include "tests/product/EditorTestSupport.h"

#include <gtest/gtest.h>

namespace vorlan
{
namespace
{
using tovan::onyx::Finish;

/** The product's editor on a window in each finish at 1x and 2x, with the Depth knob's value field
    open and then the save prompt, both with all their text selected as they open: pictures for
    people to look at, and the selection's contrast measured from the pixels. */
class SelectionSnapshotWindow : public test::EditorFixture,
                                public ::testing::WithParamInterface<std::tuple<Finish, float>>
{
protected:
    void SetUp() override
    {
        if (!tovan::test::prepareDisplay())
            GTEST_SKIP() << "no display: a field's focused look needs a window (and a prompt is an alert window)";
    }

    // Runs after a skip or a failed ASSERT too, so the editor may be null or its window still up.
    void TearDown() override
    {
        if (editor != nullptr)
            editor->removeFromDesktop();
        close();
        tovan::test::pumpMessages (20);
    }

    void write (const juce::Image& image, const juce::String& what) const
    {
        const auto [finish, scale] = GetParam();
        const auto name = what + (finish == Finish::black ? "-black@" : "-purple@") +
                          juce::String (juce::roundToInt (scale)) + "x.png";
        tovan::test::writePng (image, tovan::test::snapshotFolder().getChildFile (name));
    }
};

TEST_P (SelectionSnapshotWindow, TheValueFieldAndTheSavePrompt)
{
    const auto [finish, scale] = GetParam();
    processor.setUiScale (scale);
    tovan::onyx::setFinish (processor.apvts.state, finish);
    auto& e = open();
    e.setTopLeftPosition (20, 20);
    e.addToDesktop (0);
    e.setVisible (true);
    tovan::test::pumpMessages (50);
    ASSERT_TRUE (tovan::test::waitForSystemFocus (e));

    // The content is scaled into the window: its components' areas in window pixels.
    const auto inWindow = [&e] (juce::Component& c) { return e.getLocalArea (&c, c.getLocalBounds()); };
    // Window pixels per unit of the knob's own width: a knob 80 wide that covers 160 in the window
    // gives 2.
    const auto deviceScale = static_cast<float> (inWindow (e.plates.depthKnob).getWidth()) /
                             static_cast<float> (e.plates.depthKnob.getWidth());

    auto& knob = e.plates.depthKnob;
    knob.showTextEntry();
    auto* field = knob.getTextEntry();
    ASSERT_NE (field, nullptr);
    ASSERT_TRUE (tovan::test::waitForKeyboardFocus (*field));
    const auto fieldReading = tovan::test::readSelection (*field, deviceScale);
    // EXPECT rather than ASSERT, so a failed contrast still leaves its picture to look at.
    EXPECT_GE (fieldReading.contrast, 4.5) << "text " << fieldReading.text.toDisplayString (false) << " on "
                                           << fieldReading.highlight.toDisplayString (false);
    // The area is already in window pixels, so the snapshot's own scale stays 1. The margin of 12
    // becomes 24 at 2x, and what falls outside the editor is clipped.
    write (e.createComponentSnapshot (inWindow (knob).expanded (juce::roundToInt (12 * deviceScale)), true, 1.0f),
           "value-field");
    knob.closeTextEntry();

    e.header.showSaveDialog();
    auto* prompt = e.header.getPrompt();
    ASSERT_NE (prompt, nullptr);
    auto* name = prompt->getTextEditor ("text");
    ASSERT_NE (name, nullptr);
    ASSERT_TRUE (tovan::test::waitForKeyboardFocus (*name));
    const auto nameReading = tovan::test::readSelection (*name, deviceScale);
    EXPECT_GE (nameReading.contrast, 4.5) << "text " << nameReading.text.toDisplayString (false) << " on "
                                          << nameReading.highlight.toDisplayString (false);
    write (e.createComponentSnapshot (inWindow (*prompt).expanded (juce::roundToInt (16 * deviceScale)), true, 1.0f),
           "save-prompt");
    // The modal state's callbacks run later from the message loop, so messages are pumped while
    // the editor still exists.
    prompt->exitModalState (0);
    tovan::test::pumpMessages (30);
}

INSTANTIATE_TEST_SUITE_P (FinishesAndScales, SelectionSnapshotWindow, test::everyFinishAndScale(),
                          test::finishAndScaleName);

} // namespace
} // namespace vorlan
