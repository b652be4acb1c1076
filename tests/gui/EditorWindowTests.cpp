/*
 * Runs the shell editor as a real desktop window and checks focus order, animation, hover help and
 * scaling. Key and mouse events go straight into the window's peer, and messages are pumped so
 * that focus, hover and display frames can take effect before the components are read. A test
 * opens its editor with show and ends with close, which takes the window off the desktop. The last
 * test also writes PNG files for viewing by eye.
 */
#include "gui/Help.h"
#include "tests/gui/ShellTestSupport.h"

#include <gtest/gtest.h>

#include <set>

namespace tovan
{
namespace
{
using test::ShellTestEditor;

/** The test editor on a real window of the display (Xvfb in CI). */
class EditorWindow : public test::ShellFixture
{
protected:
    void SetUp() override
    {
        // A skip in SetUp keeps the test body from running, so no test goes on to use a window
        // that could not be opened.
        if (!test::prepareDisplay())
            GTEST_SKIP() << "no display";
    }

    // Passing nullopt leaves the skin unlocked, so that Theme::skinOverride decides, as the last
    // test needs. Adding the editor to the desktop is what creates the peer that pressTab and
    // moveMouse use, so both work only after this call.
    std::unique_ptr<ShellTestEditor> show (std::optional<Skin> locked = Skin::onyx)
    {
        auto editor = openEditor (locked);
        editor->setTopLeftPosition (20, 20);
        editor->addToDesktop (0);
        editor->setVisible (true);
        editor->toFront (true);
        test::pumpMessages (150);
        return editor;
    }

    /** A Tab on the window, as the platform delivers it. The window takes the input focus first:
        other test processes may open windows on the same display meanwhile. */
    static void pressTab (ShellTestEditor& editor, bool shift = false)
    {
        editor.getPeer()->grabFocus();
        editor.getPeer()->handleKeyPress (juce::KeyPress (
            juce::KeyPress::tabKey, shift ? juce::ModifierKeys::shiftModifier : juce::ModifierKeys(), 0));
    }

    static void close (std::unique_ptr<ShellTestEditor>& editor)
    {
        // The window is removed while the editor is still whole. The pointer is taken by
        // reference, so the caller's own is null afterwards.
        editor->removeFromDesktop();
        editor.reset();
    }

    static juce::Point<float> centreInEditor (ShellTestEditor& editor, juce::Component& c)
    {
        // The peer belongs to the editor itself, so a point in the editor's coordinates can be
        // handed to moveMouse as it is.
        return editor.getLocalPoint (&c, c.getLocalBounds().getCentre()).toFloat();
    }

    static void moveMouse (ShellTestEditor& editor, juce::Point<float> position)
    {
        // The empty modifiers mean that no button is held, which makes this a move and not a drag.
        editor.getPeer()->handleMouseEvent (
            juce::MouseInputSource::InputSourceType::mouse, position, {}, juce::MouseInputSource::defaultPressure,
            juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
        test::pumpMessages (30);
    }

    static void writeShot (ShellTestEditor& editor, const juce::String& name)
    {
        // Scale 1 gives an image of the editor's current size. After applyScale the editor itself
        // is larger, so the picture grows without a factor here.
        const auto shot = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
        test::writePng (shot, test::snapshotFolder().getChildFile (name));
    }
};

TEST_F (EditorWindow, OpensWithNothingFocusedAndTabWalksTheControls)
{
    auto editor = show();
    ASSERT_NE (editor->getPeer(), nullptr);
    ASSERT_TRUE (editor->isShowing());

    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    // Focus may be nowhere or in some other component, but neither on the editor nor on anything
    // inside it.
    EXPECT_TRUE (focused == nullptr || (focused != editor.get() && !editor->isParentOf (focused)))
        << "no control takes the focus when the editor opens";

    std::set<juce::Component*> reached;
    std::vector<juce::Component*> order;
    // The header's nine keys and chips, the footer's three chips, the body's two keys, then around.
    constexpr int focusable = 14;
    // One press more than there are controls: the fifteenth lands on the first control again, so
    // the set stays at 14 entries while the order holds 15.
    for (int i = 0; i < focusable + 1; ++i)
    {
        pressTab (*editor);
        auto* now = juce::Component::getCurrentlyFocusedComponent();
        ASSERT_NE (now, nullptr) << "Tab " << i;
        EXPECT_TRUE (editor->isParentOf (now));
        EXPECT_TRUE (now->getWantsKeyboardFocus());
        reached.insert (now);
        order.push_back (now);
    }
    auto& header = editor->header;
    for (auto* control : std::initializer_list<juce::Component*> {
             &editor->bypassChip, &editor->deltaChip, &editor->matchChip, &editor->firstKey, &editor->secondKey,
             &header.prevButton, &header.nextButton, &header.saveButton, &header.undoButton, &header.redoButton,
             &header.chipA, &header.chipB, &header.copyButton, &header.settingsButton })
        EXPECT_EQ (reached.count (control), 1u) << control->getTitle();
    // Together with the 14 controls checked above, a set of exactly this size shows that nothing
    // else takes the focus.
    EXPECT_EQ (reached.size(), (size_t)focusable) << "every key and chip once, then around again";

    pressTab (*editor, true);
    // The last Tab came back round to the first control, so the one before it is order[13], the
    // fourteenth.
    EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), order[order.size() - 2]) << "Shift-Tab goes back";
    close (editor);
}

TEST_F (EditorWindow, ChipsAnimateOnDisplayFrames)
{
    auto editor = show();
    auto& delta = editor->deltaChip;
    delta.setOn (true);
    // Switching on only sets the goal; the value has not moved yet because no frame has run.
    EXPECT_FLOAT_EQ (delta.onEase.current, 0.0f);

    std::vector<float> seen;
    const auto start = juce::Time::getMillisecondCounterHiRes();
    // The time limit ends the loop if no frames arrive, so the test fails at the check below and
    // does not hang.
    while (delta.onEase.moving() && juce::Time::getMillisecondCounterHiRes() - start < 2000.0)
    {
        test::pumpMessages (5);
        seen.push_back (delta.onEase.current);
    }
    EXPECT_FLOAT_EQ (delta.onEase.current, 1.0f) << "settled within two seconds of frames";
    const auto between = std::count_if (seen.begin(), seen.end(), [] (float v) { return v > 0.0f && v < 1.0f; });
    EXPECT_GE (between, 3) << "several frames in between: it eases rather than jumps";
    // Sampling can catch the same value twice between frames. is_sorted accepts equal neighbours
    // and rejects only a step backwards.
    EXPECT_TRUE (std::is_sorted (seen.begin(), seen.end()));
    close (editor);
}

TEST_F (EditorWindow, HoverReachesTheChipAndTheFooterHelp)
{
    auto editor = show();
    moveMouse (*editor, centreInEditor (*editor, editor->bypassChip));
    // The target changes as soon as the hover is noticed, so there is no need to wait for the
    // easing to finish.
    EXPECT_FLOAT_EQ (editor->bypassChip.hoverEase.target, 1.0f);
    EXPECT_EQ (editor->footer.getHelpText(), nearestHelp (&editor->bypassChip));

    moveMouse (*editor, centreInEditor (*editor, editor->firstKey));
    EXPECT_FLOAT_EQ (editor->bypassChip.hoverEase.target, 0.0f);
    EXPECT_EQ (editor->footer.getHelpText(), "Save: store the current settings as a user preset");

    // The shifted point falls on the body and not on one of its keys, so the help shown must be
    // the body's own.
    moveMouse (*editor, centreInEditor (*editor, editor->placeholder).translated (100.0f, 100.0f));
    EXPECT_EQ (editor->footer.getHelpText(), "Body: the product's controls stand here") << "the body's own help";
    close (editor);
}

TEST_F (EditorWindow, ScreenshotsAtOneHundredAndTwoHundredPercent)
{
    auto editor = show();
    moveMouse (*editor, centreInEditor (*editor, editor->bypassChip));
    // Gives the chip's hover easing time to run, so that the picture shows it highlighted.
    test::pumpMessages (300);
    writeShot (*editor, "editor-onyx@100.png");

    editor->applyScale (2.0f);
    test::pumpMessages (200);
    // Twice 820 x 620, the editor's size at 100 percent. The peer is checked as well, since the
    // component could grow without its window.
    EXPECT_EQ (editor->getWidth(), 1640);
    EXPECT_EQ (editor->getHeight(), 1240);
    EXPECT_EQ (editor->getPeer()->getBounds().getWidth(), 1640) << "the window follows";
    writeShot (*editor, "editor-onyx@200.png");
    {
        // The bars at full size, for a close look at edges and text.
        const auto header = editor->createComponentSnapshot ({ 0, 0, 1640, 104 }, true, 1.0f);
        // The right half of the footer: its 64 rows start at 1240 - 64 = 1176.
        const auto footer = editor->createComponentSnapshot ({ 820, 1240 - 64, 820, 64 }, true, 1.0f);
        test::writePng (header, test::snapshotFolder().getChildFile ("editor-onyx@200-header.png"));
        test::writePng (footer, test::snapshotFolder().getChildFile ("editor-onyx@200-footer.png"));
    }
    close (editor);

    for (const auto skin : { Skin::light, Skin::dark })
    {
        Theme::skinOverride() = skin;
        // The scale goes back to 1 before the next editor opens, so that the files marked @100
        // really have that size.
        product.setUiScale (1.0f);
        auto other = show (std::nullopt);
        // Confirms that the override took hold before a picture is saved under that skin's name.
        EXPECT_EQ (Theme::get().skin, skin);
        writeShot (*other, juce::String ("editor-") + (skin == Skin::light ? "light" : "dark") + "@100.png");
        close (other);
    }
}

} // namespace
} // namespace tovan
