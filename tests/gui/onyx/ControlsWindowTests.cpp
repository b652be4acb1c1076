/*
 * Puts onyx controls into a desktop window and checks what needs a live message loop: popup menus
 * that open and pick, bars that move on display frames, and repaints that come to an end. SetUp
 * shows the window and waits for the keyboard focus. A test then adds its control, sends mouse
 * events through the window's peer or key presses to a component, and pumps messages before it
 * looks, since menus, picks and frames arrive asynchronously. Real time passes here, so the checks
 * on falling levels leave wide margins.
 */
#include "gui/Knob.h"
#include "gui/onyx/Attachments.h"
#include "gui/onyx/GlassDropdown.h"
#include "gui/onyx/OutputStrip.h"
#include "gui/onyx/RangeSwitch.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/onyx/ControlTestSupport.h"

#include <gtest/gtest.h>

namespace tovan::onyx
{
namespace
{
using Mods = juce::ModifierKeys;
using Key = juce::KeyPress;

/** A window on the display holding the onyx controls, driven through its peer. */
class ControlsWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp and googletest passes over the test body, but TearDown
        // still runs, then on a window that was not put on the desktop.
        if (!test::prepareDisplay())
            GTEST_SKIP() << "no display";
        window.setWantsKeyboardFocus (true);
        window.setSize (320, 520);
        window.addToDesktop (0);
        window.setVisible (true);
        test::pumpMessages (50);
        ASSERT_TRUE (test::waitForSystemFocus (window));
    }

    void TearDown() override
    {
        // Menus go first, with messages pumped for them, so that a test that an assertion ended
        // early does not leave a modal menu in the way of the next test's input.
        juce::PopupMenu::dismissAllActiveMenus();
        test::pumpMessages (30);
        window.removeAllChildren();
        window.removeFromDesktop();
        test::pumpMessages (30);
    }

    void click (juce::Point<float> at)
    {
        // A click is three events: a move without buttons, the left button down, and its release.
        // Their times lie 200 ms apart, and `at` is in the window's own coordinates.
        auto* peer = window.getPeer();
        for (const auto mods : { 0, int (Mods::leftButtonModifier), 0 })
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, Mods (mods),
                                    juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                    eventTime += 200);
        test::pumpMessages (100);
    }

    /** The open popup menu's window, or null. */
    static juce::Component* openMenu()
    {
        // Gives the menu 50 tries of 10 ms, about half a second, to appear. Whatever component is
        // modal is taken for the menu, so nothing else modal may be open.
        for (int i = 0; i < 50; ++i)
        {
            if (auto* modal = juce::Component::getCurrentlyModalComponent())
                return modal;
            test::pumpMessages (10);
        }
        return nullptr;
    }

    /** Steps through the open menu with the arrow key and picks with Return. */
    static void pick (juce::Component& menu, int downs)
    {
        // `downs` counts from one: nothing is highlighted in a fresh menu, so the first press
        // lands on the first item that can be chosen and three presses reach index 2.
        for (int i = 0; i < downs; ++i)
            menu.keyPressed (Key (Key::downKey));
        menu.keyPressed (Key (Key::returnKey));
        test::pumpMessages (100); // the item's action arrives asynchronously
    }

    juce::Component window;
    // Static, so that event times go on rising from one test's window to the next.
    static inline juce::int64 eventTime = juce::Time::currentTimeMillis();
};

TEST_F (ControlsWindow, DropdownMenuOpensAndPicks)
{
    test::ParameterRig parameters ("shape");
    auto& choice = dynamic_cast<juce::AudioParameterChoice&> (parameters.parameter);
    GlassDropdown dropdownControl;
    auto* dropdown = &dropdownControl;
    window.addAndMakeVisible (dropdown);
    dropdown->setBounds (20, 20, 140, 26);
    // Declared after the dropdown and so destroyed before it, while the dropdown whose functions
    // it has set still exists.
    ChoiceAttachment attachment (*dropdown, choice, &parameters.product.undoManager, {});

    click ({ 60.0f, 33.0f });
    auto* menu = openMenu();
    ASSERT_NE (menu, nullptr) << "a click opens the menu";
    EXPECT_GE (menu->getWidth(), dropdown->getWidth()) << "at least as wide as the dropdown";
    EXPECT_GE (menu->getScreenY(), dropdown->getScreenY() + dropdown->getHeight() - 1) << "below the dropdown";

    pick (*menu, 3); // Sine, Triangle, Square
    EXPECT_EQ (choice.getIndex(), 2);
    EXPECT_EQ (dropdown->text(), "Square");
    EXPECT_EQ (parameters.undoSteps(), 1);
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr) << "the menu closed";

    // Return opens it as well, once the dropdown has the keyboard focus.
    dropdown->keyPressed (Key (Key::returnKey));
    menu = openMenu();
    ASSERT_NE (menu, nullptr);
    pick (*menu, 1);
    // One press gives Sine although Square was current: the highlight starts at the top of the
    // menu, not at the ticked item.
    EXPECT_EQ (choice.getIndex(), 0);
    EXPECT_EQ (parameters.undoSteps(), 2);
}

TEST_F (ControlsWindow, RangeSwitchMenuOpensAndPicks)
{
    GrRangeSwitch rangeControl;
    auto* rangeSwitch = &rangeControl;
    window.addAndMakeVisible (rangeSwitch);
    rangeSwitch->setBounds (200, 20, 44, 20);
    float range = 12.0f;
    rangeSwitch->range = [&range] { return range; };
    rangeSwitch->onChange = [&range] (float r) { range = r; };

    click ({ 220.0f, 30.0f });
    auto* menu = openMenu();
    ASSERT_NE (menu, nullptr);
    pick (*menu, 4); // 6, 12, 24, 48 dB below the header
    EXPECT_EQ (range, 48.0f);
}

TEST_F (ControlsWindow, StripAnimatesOnDisplayFrames)
{
    const test::ScopedSkin skin (Skin::onyx);
    LevelMeterSource source;
    OutputStrip stripControl (source, {}, "Peak");
    auto* strip = &stripControl;
    window.addAndMakeVisible (strip);
    strip->setBounds (0, 0, 76, 500);

    // Amplitudes 0.5 and 0.25 are -6.02 and -12.04 dB (20 log10), the holds expected below.
    source.peak[0].store (0.5f);
    source.peak[1].store (0.25f);
    source.sampleCount[0].store (512);
    source.sampleCount[1].store (512);
    test::pumpMessages (100);
    EXPECT_NEAR (strip->channel (0).hold, -6.02f, 0.01f) << "the display frames took the peak";
    EXPECT_NEAR (strip->channel (1).hold, -12.04f, 0.01f);
    EXPECT_EQ (source.sampleCount[0].load(), 0);
    const auto first = strip->channel (0).level;
    EXPECT_LT (first, -6.02f) << "and the bar has begun to fall";

    test::pumpMessages (400);
    const auto later = strip->channel (0).level;
    // The bar falls 15 dB a second, so 400 ms take about 6 dB. The limits of 3 and 9 dB stand for
    // 0.2 to 0.6 s worth of frames.
    EXPECT_LT (later, first - 3.0f) << "the bar kept falling on display frames";
    EXPECT_GT (later, first - 15.0f * 0.6f);
}

/** A strip that counts its paints. */
class CountingStrip : public OutputStrip
{
public:
    using OutputStrip::OutputStrip;

    void paint (juce::Graphics& g) override
    {
        ++paints;
        OutputStrip::paint (g);
    }

    int paints = 0;
};

TEST_F (ControlsWindow, ASilentStripStopsRepainting)
{
    const test::ScopedSkin skin (Skin::onyx);
    LevelMeterSource source;
    CountingStrip strip (source, {}, "Peak");
    window.addAndMakeVisible (strip);
    strip.setBounds (0, 0, 76, 500);

    for (int i = 0; i < 300 && strip.paints == 0; ++i)
        test::pumpMessages (10); // the first paint renders the plate

    source.peak[0].store (0.01f); // -40 dB: below the drawn range within 1.4 s
    source.sampleCount[0].store (512);
    strip.paints = 0;
    test::pumpMessages (300);
    EXPECT_GT (strip.paints, 3) << "a moving bar repaints on display frames";

    // From -40 dB the bar needs 20 / 15 = 1.33 s to reach the bottom of the scale at -60 dB. The
    // hold waits 1.5 s and then steps to a bar already at -62.5 dB. The 2.3 s pumped by the end of
    // this line cover both.
    test::pumpMessages (2000);
    strip.paints = 0;
    test::pumpMessages (400);
    EXPECT_EQ (strip.paints, 0) << "nothing drawn changes any more";
}

} // namespace
} // namespace tovan::onyx
