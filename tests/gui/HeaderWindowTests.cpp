/*
 * Drives the header, its preset browser and its prompts inside a real desktop window, with mouse
 * and key events handed to the window's peer so that JUCE's own routing, focus and outside-click
 * handling take part. A test finds a point with `centreOf` or `onRow`, `click` sends it as move,
 * press and release, and the message loop is then pumped before results are read, as menus and
 * prompts finish asynchronously. The browser and the prompt come and go during a test, so they are
 * fetched again from the header after steps that may replace them.
 */
#include "gui/HeaderBar.h"
#include "tests/gui/HeaderTestSupport.h"

#include <gtest/gtest.h>

namespace tovan
{
namespace
{
using test::ShellTestEditor;

/** The shell with the real header around the preset product, on a window of the display (Xvfb in
    CI), driven by mouse events delivered to the window as the platform delivers them. */
class HeaderWindow : public test::PresetGuiFixture
{
protected:
    // Without a display the test is skipped before the editor exists. With one, the order matters:
    // the skin is locked before the editor is built, and the editor needs its place on the desktop
    // to have the peer that `send` uses.
    void SetUp() override
    {
        if (!test::prepareDisplay())
            GTEST_SKIP() << "no display";

        Theme::lockedSkin() = Skin::onyx;
        editor = std::make_unique<ShellTestEditor> (product);
        editor->setTopLeftPosition (40, 40);
        editor->addToDesktop (0);
        editor->setVisible (true);
        test::pumpMessages (50);
        // Focus checks need the window in front, as the editor a user works in is.
        ASSERT_TRUE (test::waitForSystemFocus (*editor));
    }

    // Runs after a skipped SetUp too, hence the null check. The editor is destroyed here because
    // it was built on `product`, a member of the base fixture that outlives this call; the last
    // pump lets messages still queued run while the product exists.
    void TearDown() override
    {
        if (editor != nullptr)
            editor->removeFromDesktop();
        editor.reset();
        test::pumpMessages (20);
    }

    HeaderBar& header() { return editor->header; }

    // The result is in the editor's coordinates, which are also the window's, since the editor
    // itself is the desktop component. That is what the peer expects.
    juce::Point<float> centreOf (juce::Component& c)
    {
        return editor->getLocalPoint (&c, c.getLocalBounds().getCentre()).toFloat();
    }

    void send (juce::Point<float> position, juce::ModifierKeys modifiers)
    {
        // The counter keeps timestamps apart when events fall in the same millisecond: three
        // events sent at time T with the counter at 0 get T, T + 1 and T + 2.
        editor->getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, modifiers,
                                             juce::MouseInputSource::defaultPressure,
                                             juce::MouseInputSource::defaultOrientation,
                                             juce::Time::currentTimeMillis() + eventTime++);
    }

    // The pointer first arrives with no button held, as a real one does, then presses and releases
    // on the same spot. Pumping after the press and after the release lets work posted by either
    // finish before the caller looks at the outcome.
    void click (juce::Point<float> position)
    {
        send (position, {});
        send (position, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
        test::pumpMessages (20);
        send (position, {});
        test::pumpMessages (40);
    }

    /** A point on a row of the open browser, x from the row's left edge. */
    juce::Point<float> onRow (int row, float x)
    {
        // The browser must be open, as its pointer is used unchecked. The row's position is taken
        // relative to the list component, so scrolling is accounted for; y is the middle of the
        // row.
        auto& list = header().getBrowser()->list;
        const auto rowBounds = list.getRowPosition (row, true);
        return editor->getLocalPoint (&list, juce::Point<int> (rowBounds.getX(), rowBounds.getCentreY())).toFloat() +
               juce::Point<float> (x, 0.0f);
    }

    void writeShot (const juce::String& name, float scale)
    {
        // The snapshot scale stays 1 because the editor has already been enlarged by `applyScale`;
        // only the area grows. Scale 2 reads 1640 x 1000 pixels of the editor.
        const auto area = juce::Rectangle<int> (0, 0, 820, 500) * scale;
        const auto shot = editor->createComponentSnapshot (area.toNearestInt(), true, 1.0f);
        test::writePng (shot, test::snapshotFolder().getChildFile (name));
    }

    std::unique_ptr<ShellTestEditor> editor;
    juce::int64 eventTime = 0;
};

TEST_F (HeaderWindow, BrowserOpensFromTheFieldAndClosesOnAClickElsewhere)
{
    click (centreOf (header().presetField));
    auto* browser = header().getBrowser();
    ASSERT_NE (browser, nullptr);
    EXPECT_TRUE (browser->isShowing());
    // Centred on a width of 820: 210 + 400 / 2 = 410.
    EXPECT_EQ (browser->getBounds(), juce::Rectangle<int> (210, 48, 400, 430));
    EXPECT_TRUE (test::waitForKeyboardFocus (browser->searchBox, true)) << "typing filters at once";

    click (centreOf (browser->searchBox));
    click (centreOf (browser->initKey));
    EXPECT_EQ (header().getBrowser(), browser) << "clicks inside leave it open";

    // The browser covers x 210 to 610, so the point is moved 300 to the left to miss it: from a
    // centre at 410 it lands at 110.
    click (centreOf (editor->placeholder) + juce::Point<float> (-300.0f, 120.0f));
    EXPECT_EQ (header().getBrowser(), nullptr) << "a click elsewhere in the editor closes it";

    click (centreOf (header().presetField));
    ASSERT_NE (header().getBrowser(), nullptr);
    // The field lies outside the browser, so this click could close it as an outside click and
    // then open it again as a field click. The null result shows that the two do not add up.
    click (centreOf (header().presetField));
    EXPECT_EQ (header().getBrowser(), nullptr) << "the field toggles it";
}

TEST_F (HeaderWindow, ClickOnARowLoadsThePresetAndOnItsStarStarsIt)
{
    click (centreOf (header().presetField));
    ASSERT_NE (header().getBrowser(), nullptr);
    // List rows and preset entries are numbered separately, so the entry index has to be
    // translated to a row before a point on it can be computed.
    const auto row = header().getBrowser()->rowOfEntry (entryNamed ("Square Wide"));
    ASSERT_GE (row, 0);

    click (onRow (row, 40.0f));
    EXPECT_EQ (product.presets.getCurrentName(), "Square Wide");
    // The preset's value has to reach the processor, not just the displayed name.
    EXPECT_EQ (product.real ("count"), 8.0f);
    EXPECT_EQ (header().presetField.text, "Square Wide");
    ASSERT_NE (header().getBrowser(), nullptr) << "loading leaves the browser open";

    const auto width = static_cast<float> (header().getBrowser()->list.getVisibleRowWidth());
    click (onRow (header().getBrowser()->rowOfEntry (entryNamed ("Loud")), width - 31.0f)); // the star's left point
    EXPECT_TRUE (product.presets.isFavourite (entryNamed ("Loud")));
    EXPECT_EQ (product.presets.getCurrentName(), "Square Wide") << "the star only stars";
}

TEST_F (HeaderWindow, AClickWhileTheMoreMenuIsOpenLeavesTheBrowserOpen)
{
    click (centreOf (header().presetField));
    auto* browser = header().getBrowser();
    ASSERT_NE (browser, nullptr);

    click (centreOf (browser->moreKey));
    EXPECT_TRUE (browser->isMenuOpen());
    // The same click closes the browser in the first test. Here the menu is open, and the browser
    // has to survive both the click and the menu's dismissal, whose result arrives while messages
    // are pumped.
    click (centreOf (editor->placeholder) + juce::Point<float> (-300.0f, 120.0f));
    juce::PopupMenu::dismissAllActiveMenus();
    test::pumpMessages (60);
    EXPECT_FALSE (browser->isMenuOpen());
    EXPECT_EQ (header().getBrowser(), browser);
}

TEST_F (HeaderWindow, SaveKeyOpensThePromptOverTheEditor)
{
    click (centreOf (header().presetField));
    ASSERT_NE (header().getBrowser(), nullptr);
    click (centreOf (header().getBrowser()->saveKey));
    test::pumpMessages (30);
    EXPECT_EQ (header().getBrowser(), nullptr) << "Save... closes the browser first";

    auto* prompt = header().getPrompt();
    ASSERT_NE (prompt, nullptr);
    EXPECT_EQ (prompt->getParentComponent(), editor.get());
    // Focus is awaited before the Escape key is sent, because the peer passes keys to whichever
    // component has the focus.
    EXPECT_TRUE (test::waitForKeyboardFocus (*prompt->getTextEditor ("text")));
    EXPECT_EQ (prompt->getBounds().getCentre(), editor->getLocalBounds().getCentre());

    editor->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey));
    test::pumpMessages (40);
    EXPECT_EQ (header().getPrompt(), nullptr);
}

TEST_F (HeaderWindow, ReturnOnAReservedNameAsksAgainWithTheReasonInThePrompt)
{
    product.presets.loadInit();
    test::pumpMessages (30);
    click (centreOf (header().saveButton));
    ASSERT_NE (header().getPrompt(), nullptr);
    EXPECT_EQ (header().getPrompt()->getTextEditorContents ("text"), "Init");

    editor->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
    test::pumpMessages (60);
    // Fetched again rather than kept from before Return: the refused prompt may have been replaced
    // by a new one.
    auto* again = header().getPrompt();
    ASSERT_NE (again, nullptr) << "asked again";
    EXPECT_EQ (again->getTextEditorContents ("text"), "Init");
    EXPECT_TRUE (test::waitForKeyboardFocus (*again->getTextEditor ("text")));
    EXPECT_EQ (product.presets.getCurrentName(), "Init");
    const auto shot = editor->createComponentSnapshot (again->getBounds().expanded (20), true, 2.0f);
    test::writePng (shot, test::snapshotFolder().getChildFile ("save-prompt-refused-onyx@2x.png"));

    again->getTextEditor ("text")->setText ("Night Drive");
    editor->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
    test::pumpMessages (60);
    EXPECT_EQ (header().getPrompt(), nullptr);
    EXPECT_EQ (product.presets.getCurrentName(), "Night Drive");
}

// Order is the point here: the menu is opened, the browser that opened it is destroyed, and then
// the menu is dismissed. Its late answer is delivered during the last pump and must not reach the
// destroyed browser or change the current preset.
TEST_F (HeaderWindow, MoreMenuAnsweredAfterTheBrowserIsGoneDoesNothing)
{
    ASSERT_TRUE (product.presets.load (entryNamed ("Loud")));
    click (centreOf (header().presetField));
    ASSERT_NE (header().getBrowser(), nullptr);
    header().getBrowser()->showActionsMenu();
    test::pumpMessages (30);
    header().showPresetBrowser ({}); // the field's toggle destroys it at once
    ASSERT_EQ (header().getBrowser(), nullptr);

    juce::PopupMenu::dismissAllActiveMenus();
    test::pumpMessages (60);
    EXPECT_EQ (product.presets.getCurrentName(), "Loud");
}

TEST_F (HeaderWindow, ScreenshotOfTheHeaderWithTheOpenBrowser)
{
    product.presets.setFavourite (entryNamed ("Square Wide"), true);
    ASSERT_TRUE (product.presets.load (entryNamed ("Loud")));
    product.turn ("gain", 2.0f);
    test::pumpMessages (30);

    click (centreOf (header().presetField));
    ASSERT_NE (header().getBrowser(), nullptr);
    writeShot ("header-browser-onyx@100.png", 1.0f);

    editor->applyScale (2.0f);
    test::pumpMessages (200);
    // Checked again because the browser has to stay open through the change of scale, or the
    // second picture would lack it.
    ASSERT_NE (header().getBrowser(), nullptr);
    writeShot ("header-browser-onyx@200.png", 2.0f);
}

} // namespace
} // namespace tovan
