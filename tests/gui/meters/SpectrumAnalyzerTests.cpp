/*
 * Checks the analyzer view from settings to pixels. The tests change the static AnalyzerSettings,
 * push samples into the pre and post FIFOs, run frames, and then look at the FIFO flags, the two
 * trace engines, the menu or a painted image. The menu and the shown axis read the settings when
 * they are asked, while the tests run a frame before they expect the flags to follow a new view.
 * DrivenAnalyzer steps its frames by count, and the on-screen test calls onFrame with its own
 * times instead. The last test paints a FrequencyAxis alone, without the fixture.
 */
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/meters/AnalyzerTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tovan
{
namespace
{
using View = AnalyzerSettings::View;
using Speed = AnalyzerSettings::Speed;

// GoogleTest builds a new fixture for each test. The analyzers in the test bodies are locals, so
// they are destroyed before these members, which matters because they hold raw pointers to the
// FIFOs.
class SpectrumAnalyzerTest : public ::testing::Test
{
protected:
    // The tests count on default settings at their start: the FIFO flag test, for one, expects
    // both flags raised before it has set a view.
    test::ScopedAnalyzerSettings settings;
    test::AnalyzerFifos fifos;
};

// A comparable copy of one menu item. The member defaults keep the expected lists short: { "Off" }
// is an unticked item and { {}, false, true } is a separator.
struct MenuLine
{
    juce::String text;
    bool ticked = false;
    bool separator = false;

    // Lets EXPECT_EQ compare whole vectors of lines, so a wrong order fails as well as a wrong
    // tick.
    bool operator== (const MenuLine& other) const
    {
        return text == other.text && ticked == other.ticked && separator == other.separator;
    }
};

// GoogleTest finds this by argument-dependent lookup and prints readable lines when two menus
// differ; separators have no text and print as dashes.
std::ostream& operator<< (std::ostream& out, const MenuLine& line)
{
    return out << (line.separator ? "---" : line.text.toStdString()) << (line.ticked ? " [x]" : "");
}

// Copies the items in menu order, separators included. It also expects each item to be enabled, so
// a test that lists a menu checks that too. The check is not fatal, so the list is complete even
// after a failure.
std::vector<MenuLine> linesOf (const juce::PopupMenu& menu)
{
    std::vector<MenuLine> lines;
    for (juce::PopupMenu::MenuItemIterator items (menu); items.next();)
    {
        const auto& item = items.getItem();
        EXPECT_TRUE (item.isEnabled) << item.text;
        lines.push_back ({ item.text, item.isTicked, item.isSeparator });
    }
    return lines;
}

/** Runs the action of the item with the given text. */
void choose (const juce::PopupMenu& menu, const juce::String& text)
{
    // The menu is never opened: the action of the first item with this text is called directly.
    // The fatal assertions need a void function and leave only this helper, so the calling test
    // carries on after a failure.
    for (juce::PopupMenu::MenuItemIterator items (menu); items.next();)
        if (items.getItem().text == text)
        {
            ASSERT_NE (items.getItem().itemID, 0) << text << ": JUCE only lets items with an id be chosen";
            ASSERT_TRUE (items.getItem().action != nullptr) << text;
            items.getItem().action();
            return;
        }
    FAIL() << "no item " << text;
}

//==================================================================================================
TEST_F (SpectrumAnalyzerTest, PointsEveryTwoPixelsReachPastTheRightEdge)
{
    // One point covers two pixels, rounded up: 401 px need 201 points, which span 402 px. The top
    // frequency therefore lies past 20 kHz, at 20 * 1000^(402/401) = 20347.5 Hz. With 3 px, two
    // points span 4 px and reach 20 * 1000^(4/3) = 200 kHz. An even width ends exactly at 20 kHz.
    struct Case
    {
        int width, points;
        float highHz;
    };
    for (const auto& c : { Case { 401, 201, 20347.5f }, Case { 800, 400, 20000.0f }, Case { 3, 2, 20000.0f * 10.0f } })
    {
        test::DrivenAnalyzer analyzer (fifos.pre.get(), fifos.post.get());
        analyzer.setSize (c.width, 200);
        EXPECT_EQ (analyzer.getNumPoints(), c.points) << c.width << " px";

        // Only the pre FIFO gets samples, yet the post engine must have its points too: the layout
        // does not depend on a signal.
        test::feedSine (analyzer, *fifos.pre, 1000.0, 2);
        EXPECT_EQ (analyzer.preTrace().engine.pointCount(), c.points);
        EXPECT_EQ (analyzer.postTrace().engine.pointCount(), c.points);
        // The tolerance is relative, about 0.2 Hz at 20 kHz, since the edge comes from a power in
        // floating point.
        EXPECT_NEAR (analyzer.preTrace().engine.highHz, c.highHz, c.highHz * 1e-5f) << c.width << " px";
        EXPECT_EQ (analyzer.preTrace().engine.lowHz, 20.0f);
    }

    // A view without width still reports one point, but frames must not hand that point to the
    // engine.
    test::DrivenAnalyzer empty (fifos.pre.get(), fifos.post.get());
    empty.setSize (0, 100);
    EXPECT_EQ (empty.getNumPoints(), 1);
    empty.frames (3);
    EXPECT_EQ (empty.preTrace().engine.pointCount(), 0) << "no width, no analysis";
}

TEST_F (SpectrumAnalyzerTest, RangeMovesTheFloorOfTheShownAxis)
{
    // Built once, before the settings change, and no frame runs: shownAxis() has to work out the
    // floor from the range at each call.
    const SpectrumAnalyzer analyzer (fifos.pre.get(), fifos.post.get());
    struct Case
    {
        float range, storedRange, minDb;
    };
    // The floor is the fixed top of +6 dB minus the range, so 60 dB gives -54. Range 0 stands for
    // the default and shows -84, the same floor as 90 dB. 200 is stored as 140, which gives 6 -
    // 140 = -134, and -10 is stored as 0, which is the default again.
    for (const auto& c :
         { Case { 0.0f, 0.0f, -84.0f }, Case { 60.0f, 60.0f, -54.0f }, Case { 90.0f, 90.0f, -84.0f },
           Case { 120.0f, 120.0f, -114.0f }, Case { 200.0f, 140.0f, -134.0f }, Case { -10.0f, 0.0f, -84.0f } })
    {
        AnalyzerSettings::setRangeDb (c.range);
        EXPECT_EQ (AnalyzerSettings::rangeDb(), c.storedRange) << c.range;
        EXPECT_EQ (analyzer.shownAxis().minDb, c.minDb) << c.range;
        EXPECT_EQ (analyzer.shownAxis().maxDb, 6.0f);
        EXPECT_EQ (analyzer.shownAxis().minHz, 20.0f);
        EXPECT_EQ (analyzer.shownAxis().maxHz, 20000.0f);
    }
}

TEST_F (SpectrumAnalyzerTest, SettingsClampAndSelectTheFeel)
{
    // The tilt clamps to 0 .. 9 dB. The 3 dB set before the NaN calls shows that NaN keeps the
    // earlier value instead of clamping to an end, and the slope check below relies on that same 3
    // dB.
    AnalyzerSettings::setTiltDb (12.0f);
    EXPECT_EQ (AnalyzerSettings::tiltDb(), 9.0f);
    AnalyzerSettings::setTiltDb (-1.0f);
    EXPECT_EQ (AnalyzerSettings::tiltDb(), 0.0f);
    AnalyzerSettings::setTiltDb (3.0f);
    AnalyzerSettings::setTiltDb (std::nanf (""));
    AnalyzerSettings::setRangeDb (std::nanf (""));
    EXPECT_EQ (AnalyzerSettings::tiltDb(), 3.0f) << "NaN is no setting";
    EXPECT_EQ (AnalyzerSettings::rangeDb(), 0.0f);

    struct Case
    {
        Speed speed;
        float averageMs, attackMs, releaseMs, smoothingOct;
    };
    // Slow smooths over an eighth of an octave, the others over a twelfth. The value 7 is outside
    // the enum and must give the medium feel, so an unknown speed still has usable times.
    for (const auto& c : { Case { Speed::slow, 110.0f, 35.0f, 650.0f, 0.125f },
                           Case { Speed::medium, 50.0f, 20.0f, 300.0f, 1.0f / 12.0f },
                           Case { Speed::fast, 20.0f, 8.0f, 130.0f, 1.0f / 12.0f },
                           Case { static_cast<Speed> (7), 50.0f, 20.0f, 300.0f, 1.0f / 12.0f } })
    {
        AnalyzerSettings::setSpeed (c.speed);
        const auto feel = AnalyzerSettings::feel();
        EXPECT_EQ (feel.averageMs, c.averageMs);
        EXPECT_EQ (feel.attackMs, c.attackMs);
        EXPECT_EQ (feel.releaseMs, c.releaseMs);
        EXPECT_EQ (feel.smoothingOct, c.smoothingOct);
        EXPECT_EQ (feel.slopeDb, 3.0f) << "the slope is the tilt setting";
    }
}

TEST_F (SpectrumAnalyzerTest, MenuAfterResetTicksTheDefaults)
{
    // Each setting is moved off its default first, so a reset that forgot one of them would show
    // in the ticks.
    AnalyzerSettings::setView (View::off);
    AnalyzerSettings::setFrozen (true);
    AnalyzerSettings::setSpeed (Speed::fast);
    AnalyzerSettings::setRangeDb (60.0f);
    AnalyzerSettings::setTiltDb (6.0f);
    const SpectrumAnalyzer analyzer (fifos.pre.get(), fifos.post.get());
    choose (analyzer.createSettingsMenu(), "Reset analyzer");

    // The second value of a line is its tick, the third marks a separator. A reset range is 0 and
    // ticks "Range: default", not "Range: 90 dB", although both show the same floor.
    const std::vector<MenuLine> expected {
        { "Show pre + post", true }, { "Show post only" },
        { "Show pre only" },         { "Off" },
        { {}, false, true },         { "Freeze" },
        { "Speed: slow" },           { "Speed: medium (default)", true },
        { "Speed: fast" },           { {}, false, true },
        { "Range: default", true },  { "Range: 60 dB" },
        { "Range: 90 dB" },          { "Range: 120 dB" },
        { {}, false, true },         { "Slope: 0 dB/oct" },
        { "Slope: 3 dB/oct" },       { "Slope: 4.5 dB/oct (default)", true },
        { "Slope: 6 dB/oct" },       { {}, false, true },
        { "Reset analyzer" },
    };
    EXPECT_EQ (linesOf (analyzer.createSettingsMenu()), expected);
}

TEST_F (SpectrumAnalyzerTest, MenuItemsChangeTheSettingsTheyTick)
{
    const SpectrumAnalyzer analyzer (fifos.pre.get(), fifos.post.get());
    // Builds a new menu at each call, because the ticks are fixed when the menu is made and an
    // older menu would show older settings.
    const auto ticked = [&analyzer]
    {
        std::vector<juce::String> texts;
        for (const auto& line : linesOf (analyzer.createSettingsMenu()))
            if (line.ticked)
                texts.push_back (line.text);
        return texts;
    };

    // One choice from each group of settings, none of them a default, so each action has to change
    // its own setting and leave the others alone.
    choose (analyzer.createSettingsMenu(), "Show post only");
    choose (analyzer.createSettingsMenu(), "Freeze");
    choose (analyzer.createSettingsMenu(), "Speed: slow");
    choose (analyzer.createSettingsMenu(), "Range: 120 dB");
    choose (analyzer.createSettingsMenu(), "Slope: 0 dB/oct");
    EXPECT_EQ (AnalyzerSettings::view(), View::postOnly);
    EXPECT_TRUE (AnalyzerSettings::frozen());
    EXPECT_EQ (AnalyzerSettings::speed(), Speed::slow);
    EXPECT_EQ (AnalyzerSettings::rangeDb(), 120.0f);
    EXPECT_EQ (AnalyzerSettings::tiltDb(), 0.0f);
    // The ticks come in menu order, and there is one for each choice made above.
    EXPECT_EQ (ticked(), (std::vector<juce::String> { "Show post only", "Freeze", "Speed: slow", "Range: 120 dB",
                                                      "Slope: 0 dB/oct" }));

    choose (analyzer.createSettingsMenu(), "Freeze");
    EXPECT_FALSE (AnalyzerSettings::frozen()) << "Freeze toggles";

    // 3.009 is 0.009 away from the 3 dB item and ticks it, while 75 dB is not among 0, 60, 90 and
    // 120. Freeze was switched off above, so three ticks are left.
    AnalyzerSettings::setTiltDb (3.009f);
    AnalyzerSettings::setRangeDb (75.0f);
    EXPECT_EQ (ticked(), (std::vector<juce::String> { "Show post only", "Speed: slow", "Slope: 3 dB/oct" }))
        << "slopes tick within 0.01; a range off the list ticks nothing";
    // 3.02 is 0.02 from the nearest slope, so only the view and the speed stay ticked.
    AnalyzerSettings::setTiltDb (3.02f);
    EXPECT_EQ (ticked().size(), 2u);
}

TEST_F (SpectrumAnalyzerTest, MenuOfASingleSignalOffersShowAndOff)
{
    // Without a pre FIFO there is nothing to choose between, so the four view items shrink to
    // "Show" and "Off". The default view of both signals counts as "Show".
    const SpectrumAnalyzer analyzer (nullptr, fifos.post.get());
    const auto lines = linesOf (analyzer.createSettingsMenu());
    ASSERT_GE (lines.size(), 3u);
    EXPECT_EQ (lines[0], (MenuLine { "Show", true }));
    EXPECT_EQ (lines[1], (MenuLine { "Off" }));
    EXPECT_TRUE (lines[2].separator);

    // The headed menu has to be a section header followed by exactly the plain menu, which is
    // compared below from the second line on.
    const auto headed = linesOf (analyzer.createHeadedSettingsMenu());
    // Held in a local because the iterator walks this very menu and a temporary would be gone by
    // the first next().
    const auto menu = analyzer.createHeadedSettingsMenu();
    juce::PopupMenu::MenuItemIterator first (menu);
    // Fatal, because without a first item there is nothing to read here and no line to skip in the
    // comparison below.
    ASSERT_TRUE (first.next());
    EXPECT_TRUE (first.getItem().isSectionHeader);
    EXPECT_EQ (first.getItem().text, "Analyzer");
    EXPECT_EQ (std::vector<MenuLine> (headed.begin() + 1, headed.end()), lines);
}

TEST_F (SpectrumAnalyzerTest, FifoFlagsFollowTheViewOverItsLife)
{
    {
        // The inner block ends the life of the analyzer while the FIFOs live on, so the flags can
        // be read after its destruction.
        test::DrivenAnalyzer analyzer (fifos.pre.get(), fifos.post.get());
        EXPECT_TRUE (fifos.pre->active) << "construction raises the flags at once";
        EXPECT_TRUE (fifos.post->active);
        analyzer.setSize (400, 200);

        struct Case
        {
            View view;
            bool pre, post;
        };
        // The list passes through "off" and comes back to both signals, so each flag is seen to
        // fall and to rise again.
        for (const auto& c : { Case { View::prePost, true, true }, Case { View::off, false, false },
                               Case { View::postOnly, false, true }, Case { View::preOnly, true, false },
                               Case { View::prePost, true, true } })
        {
            AnalyzerSettings::setView (c.view);
            // The flags are checked after one frame with the new view. They tell the writer
            // whether to store samples, so a flag that stayed up for a view that is off would fill
            // a FIFO nobody reads.
            analyzer.frames (1);
            EXPECT_EQ (fifos.pre->active.load(), c.pre) << static_cast<int> (c.view);
            EXPECT_EQ (fifos.post->active.load(), c.post) << static_cast<int> (c.view);
            EXPECT_EQ (analyzer.showsPre(), c.pre);
            EXPECT_EQ (analyzer.showsPost(), c.post);
        }

        // Frozen and hidden at once, and still no flag may drop in five frames: only the view
        // decides about the flags, not whether the samples are being read.
        AnalyzerSettings::setFrozen (true);
        analyzer.setVisible (false);
        analyzer.frames (5);
        EXPECT_TRUE (fifos.pre->active) << "a frozen or hidden view keeps its flags";
        EXPECT_TRUE (fifos.post->active);
    }
    EXPECT_FALSE (fifos.pre->active) << "destruction lowers the flags";
    EXPECT_FALSE (fifos.post->active);
}

TEST_F (SpectrumAnalyzerTest, AMissingSignalFallsBackToTheOther)
{
    // One analyzer per missing side. Both follow the same static view setting, but each needs a
    // frame of its own after a change.
    test::DrivenAnalyzer preOnly (fifos.pre.get(), nullptr);
    test::DrivenAnalyzer postOnly (nullptr, fifos.post.get());
    preOnly.setSize (400, 200);
    postOnly.setSize (400, 200);

    // Asks for the signal this analyzer lacks. It shows the one it has and keeps that FIFO active,
    // so the view does not go blank.
    AnalyzerSettings::setView (View::postOnly);
    preOnly.frames (1);
    EXPECT_TRUE (preOnly.showsPre());
    EXPECT_FALSE (preOnly.showsPost());
    EXPECT_TRUE (fifos.pre->active);

    AnalyzerSettings::setView (View::preOnly);
    postOnly.frames (1);
    EXPECT_TRUE (postOnly.showsPost());
    EXPECT_FALSE (postOnly.showsPre());
    EXPECT_TRUE (fifos.post->active);

    // "Off" has no fallback: it holds for an analyzer with a single signal as well.
    AnalyzerSettings::setView (View::off);
    preOnly.frames (1);
    EXPECT_FALSE (preOnly.showsPre());
    EXPECT_FALSE (fifos.pre->active);
    // The trace without a FIFO can still be asked for a peak and answers with 0 Hz at the floor,
    // so callers need no check of their own.
    EXPECT_EQ (preOnly.postTrace().refinePeak (100.0f, 200.0f, false), std::make_pair (0.0f, SpectrumEngine::floorDb));
}

TEST_F (SpectrumAnalyzerTest, SwitchingATraceOnAgainStartsItAfresh)
{
    test::DrivenAnalyzer analyzer (fifos.pre.get(), fifos.post.get());
    analyzer.setSize (400, 200);
    test::feedSine (analyzer, *fifos.pre, 1000.0, 20);
    // Fatal, since the restart below only means something if the trace was fully shown before.
    ASSERT_EQ (analyzer.preTrace().engine.fade, 1.0f);

    AnalyzerSettings::setView (View::off);
    analyzer.frames (1);
    // The frame above lowered the flag, so these 800 samples must not reach the FIFO at all.
    test::pushSignal (*fifos.pre, test::sine (1000.0, 48000.0, 800));
    EXPECT_EQ (fifos.pre->fifo.getNumReady(), 0) << "the writer stops while the view is off";
    EXPECT_TRUE (analyzer.preTrace().engine.hasSpectrum) << "switching off leaves the engine as it is";

    // The restart happens on switching on, not off. One frame without new samples leaves the
    // engine waiting, with its points at the floor, so the old curve does not flash up.
    AnalyzerSettings::setView (View::prePost);
    analyzer.frames (1);
    const auto& engine = analyzer.preTrace().engine;
    EXPECT_TRUE (engine.stale);
    EXPECT_EQ (engine.fade, 0.0f);
    EXPECT_FALSE (engine.hasSpectrum);
    for (auto level : engine.points)
        ASSERT_EQ (level, SpectrumEngine::floorDb);

    test::feedSine (analyzer, *fifos.pre, 1000.0, 2);
    EXPECT_TRUE (analyzer.preTrace().engine.hasSpectrum) << "and it restarts when samples come";
}

TEST_F (SpectrumAnalyzerTest, ResumingDropsWhatPiledUpMeanwhile)
{
    // While a view does not read, its FIFO fills and then drops the newest samples, so what it holds
    // is the audio of the start of the break. The first frame that reads again must not show it.
    enum class Break
    {
        freeze,
        pause
    };
    for (const auto kind : { Break::freeze, Break::pause })
    {
        // New FIFOs for each kind of break, so that samples left by the first round cannot decide
        // the second. The frozen setting is cleared when its break ends, so the pause round starts
        // unfrozen.
        test::AnalyzerFifos fresh;
        test::DrivenAnalyzer analyzer (fresh.pre.get(), fresh.post.get());
        analyzer.setSize (400, 200);
        // A normal frame before the break, so that the drop later on comes from the break and not
        // from the very first frame.
        analyzer.frames (1);

        const auto setBreak = [&] (bool on)
        {
            if (kind == Break::freeze)
                AnalyzerSettings::setFrozen (on);
            else
                analyzer.paused = on;
        };
        // The tone of the break sits on bin 43, 43 * 48000 / 4096 = 503.9 Hz, and the one after it
        // on bin 341, about 3996 Hz. On bin centres and this far apart, neither tone leaks
        // noticeably into the other's bin.
        setBreak (true);
        test::pushSignal (*fresh.pre, test::sine (43 * 48000.0 / 4096, 48000.0, 8192));
        analyzer.frames (10);
        EXPECT_EQ (fresh.pre->fifo.getNumReady(), 8192) << "nothing is read during the break";

        setBreak (false);
        // The first frame after the break empties the FIFO without handing the samples to the
        // engine, hence no spectrum yet.
        analyzer.frames (1);
        EXPECT_EQ (fresh.pre->fifo.getNumReady(), 0);
        EXPECT_FALSE (analyzer.preTrace().engine.hasSpectrum) << "the old audio is not analysed";

        test::feedSine (analyzer, *fresh.pre, 341 * 48000.0 / 4096, 6);
        const auto& power = analyzer.preTrace().engine.power;
        // The new tone must be there, above half of full power, while bin 43 stays under -40 dB.
        // Without the first check an engine that analysed nothing would pass.
        EXPECT_GT (power[341], 0.5f);
        EXPECT_LT (power[43], 1e-4f) << (kind == Break::freeze ? "freeze" : "pause");
    }
}

TEST_F (SpectrumAnalyzerTest, HoldLineEasesInWhileShownEvenWhenFrozen)
{
    test::DrivenAnalyzer analyzer (fifos.pre.get(), fifos.post.get());
    analyzer.setSize (400, 200);
    AnalyzerSettings::setFrozen (true);
    analyzer.setShowPeakHold (true);
    analyzer.frames (1);
    // One frame of 16.7 ms towards 1 with a time constant of 120 ms: 1 - exp(-0.139) = 0.13.
    EXPECT_NEAR (analyzer.getHoldAlpha(), 1.0f - std::exp (-1000.0f / 60.0f / 120.0f), 1e-5f);
    analyzer.frames (120);
    EXPECT_EQ (analyzer.getHoldAlpha(), 1.0f);
    analyzer.setShowPeakHold (false);
    // 120 frames are 2 s, or almost 17 time constants. A plain exponential would still leave about
    // 6e-8, so the exact 0 needs the easing to land on its target.
    analyzer.frames (120);
    EXPECT_EQ (analyzer.getHoldAlpha(), 0.0f);
}

TEST_F (SpectrumAnalyzerTest, PlainClickOpensNoMenu)
{
    SpectrumAnalyzer analyzer (fifos.pre.get(), fifos.post.get());
    analyzer.setSize (400, 200);
    // Both start as true, so the test sees that the call has written false to them.
    bool clicks = true, childClicks = true;
    analyzer.getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_FALSE (clicks || childClicks) << "the owner forwards the mouse";
    const auto now = juce::Time::getCurrentTime();
    // A left click made by hand, since no real mouse is involved. handlePopup() must refuse it, so
    // that the owner can use the click itself.
    const juce::MouseEvent click (juce::Desktop::getInstance().getMainMouseSource(), { 10.0f, 10.0f },
                                  juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 0.0f, 0.0f, 0.0f, 0.0f,
                                  0.0f, &analyzer, &analyzer, now, { 10.0f, 10.0f }, now, 1, false);
    EXPECT_FALSE (analyzer.handlePopup (click));
    // dismissAllActiveMenus() returns whether a menu was open, which makes it a check as well as a
    // clean-up.
    EXPECT_EQ (juce::PopupMenu::dismissAllActiveMenus(), false);
}

TEST_F (SpectrumAnalyzerTest, ReadsOnlyOnScreenAndDropsWhatCameWhileAway)
{
    // The test opens a real window, because a JUCE component only counts as showing when it is
    // visible and has one.
    if (!test::prepareDisplay())
        GTEST_SKIP() << "no display";

    SpectrumAnalyzer analyzer (fifos.pre.get(), fifos.post.get());
    analyzer.setSize (400, 200);
    const auto block = test::sine (1000.0, 48000.0, 800);
    // A reference, so the checks below follow the engine from frame to frame.
    const auto& engine = analyzer.preTrace().engine;

    // The component has no window yet. The times passed to onFrame() are seconds, mostly 20 ms
    // apart, so that only the one long step further down counts as a gap.
    test::pushSignal (*fifos.pre, block);
    analyzer.onFrame (10.0);
    EXPECT_EQ (fifos.pre->fifo.getNumReady(), 800) << "a view that is not showing reads nothing";

    // Both calls are needed to show the view. The next frame is the first one on screen and only
    // empties the FIFO.
    analyzer.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    analyzer.setVisible (true);
    analyzer.onFrame (10.02);
    EXPECT_EQ (fifos.pre->fifo.getNumReady(), 0) << "what came before it showed is dropped";
    EXPECT_FALSE (engine.hasSpectrum);
    // 800 samples are more than a hop of 512, so one reading frame is enough for a spectrum.
    test::pushSignal (*fifos.pre, block);
    analyzer.onFrame (10.04);
    EXPECT_TRUE (engine.hasSpectrum) << "then it reads";

    // Blocks shorter than a hop, so that sinceHop counts the samples analysed.
    const auto small = test::sine (1000.0, 48000.0, 300);
    analyzer.setVisible (false);
    test::pushSignal (*fifos.pre, small);
    analyzer.onFrame (10.06);
    EXPECT_EQ (fifos.pre->fifo.getNumReady(), 300);
    analyzer.setVisible (true);
    // Taken while the samples of the hidden time still wait in the FIFO: if the next frame
    // analysed them, the count would change.
    const auto hop = engine.sinceHop;
    analyzer.onFrame (10.08);
    EXPECT_EQ (fifos.pre->fifo.getNumReady(), 0);
    EXPECT_EQ (engine.sinceHop, hop) << "the samples of the hidden time are not analysed";

    // These samples arrive while the view shows, but the frame comes 0.92 s after the last one.
    // The view treats that like a break and drops them.
    test::pushSignal (*fifos.pre, small);
    analyzer.onFrame (11.0);
    EXPECT_EQ (engine.sinceHop, hop) << "nor those of a long gap between frames (a closed or minimised window)";
    test::pushSignal (*fifos.pre, small);
    analyzer.onFrame (11.02);
    // A transform sets sinceHop to 0, so 300 more samples stay below the hop of 512 and the count
    // can grow by exactly 300.
    EXPECT_EQ (engine.sinceHop, hop + 300);

    const auto now = juce::Time::getCurrentTime();
    const juce::MouseEvent rightClick (juce::Desktop::getInstance().getMainMouseSource(), { 10.0f, 10.0f },
                                       juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier), 0.0f, 0.0f, 0.0f,
                                       0.0f, 0.0f, &analyzer, &analyzer, now, { 10.0f, 10.0f }, now, 1, false);
    EXPECT_TRUE (analyzer.handlePopup (rightClick));
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus()) << "the settings menu was open";
    // The window goes first, then the message loop runs for a moment, so that messages still
    // queued after the menu closed are handled while the analyzer exists.
    analyzer.removeFromDesktop();
    test::pumpMessages (20);
}

//==================================================================================================
// Painting

juce::Image paintAnalyzer (SpectrumAnalyzer& analyzer)
{
    // Calls paint() directly on an image of the component's size, so no window is needed.
    return test::paintImage (analyzer.getWidth(), analyzer.getHeight(),
                             [&] (juce::Graphics& g) { analyzer.paint (g); });
}

bool samePixels (const juce::Image& a, const juce::Image& b)
{
    // Walks over the size of the first image, so both should have the same size, as the 400 x 200
    // images here do. It stops at the first difference.
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

/** The average colour of the trace area below a 1 kHz peak. */
juce::Colour underPeak (const juce::Image& image)
{
    // The colours are weighted by alpha, so transparent rows thin the result without darkening it.
    // The column needs some ink, because the sums are divided by the total alpha.
    float r = 0, g = 0, b = 0, a = 0;
    // 1 kHz is 50 times the lowest 20 Hz on an axis that spans a factor of 1000: 400 * log(50) /
    // log(1000) = 226.5, so column 227. This holds for images 400 px wide.
    const auto x = juce::roundToInt (400.0 * std::log (50.0) / std::log (1000.0));
    for (int y = 40; y < 200; ++y)
    {
        const auto c = image.getPixelAt (x, y);
        r += c.getFloatRed() * c.getFloatAlpha();
        g += c.getFloatGreen() * c.getFloatAlpha();
        b += c.getFloatBlue() * c.getFloatAlpha();
        a += c.getFloatAlpha();
    }
    // The mean alpha is taken over the 160 rows from 40 to 199.
    return juce::Colour::fromFloatRGBA (r / a, g / a, b / a, a / 160.0f);
}

TEST_F (SpectrumAnalyzerTest, PaintsThePreTraceAsAGhostBesideThePostTrace)
{
    const test::ScopedSkin skin (Skin::dark);
    test::DrivenAnalyzer analyzer (fifos.pre.get(), fifos.post.get());
    analyzer.setSize (400, 200);
    // Grid lines in the sampled column would mix into the average colour.
    analyzer.showGrid = false;
    test::feedSine (analyzer, *fifos.pre, 1000.0, 30, 0.5f);

    // Only the pre trace has a signal: beside the post trace it is a faint grey ghost...
    const auto ghost = underPeak (paintAnalyzer (analyzer));
    EXPECT_GT (ghost.getAlpha(), 0);
    EXPECT_NEAR (ghost.getFloatRed(), ghost.getFloatBlue(), 0.02f) << "the highlight colour";
    EXPECT_LT (ghost.getFloatAlpha(), 0.1f);

    // ...and alone it wears the accent (the test accent is blue to pink).
    AnalyzerSettings::setView (View::preOnly);
    // No frame runs after the view changes, so both pictures show the same engine data and the
    // difference comes from painting alone.
    const auto alone = underPeak (paintAnalyzer (analyzer));
    EXPECT_GT (alone.getFloatBlue(), alone.getFloatRed() + 0.2f);
    EXPECT_GT (alone.getFloatAlpha(), 2.0f * ghost.getFloatAlpha());
}

TEST_F (SpectrumAnalyzerTest, OffPaintsNothingButTheGrid)
{
    const test::ScopedSkin skin (Skin::dark);
    test::DrivenAnalyzer analyzer (fifos.pre.get(), fifos.post.get());
    analyzer.setSize (400, 200);
    // The hold line is on and the post trace has a signal, so both would appear if "off" let them
    // through.
    analyzer.setShowPeakHold (true);
    test::feedSine (analyzer, *fifos.post, 1000.0, 30);

    AnalyzerSettings::setView (View::off);
    analyzer.frames (1);
    // The reference is painted by the axis itself, without the analyzer, so any extra pixel of the
    // view counts as a difference.
    const auto grid = test::paintImage (400, 200,
                                        [&] (juce::Graphics& g) {
                                            analyzer.shownAxis().paintGrid (g, { 0, 0, 400, 200 }, true, 12.0f);
                                        });
    EXPECT_TRUE (samePixels (paintAnalyzer (analyzer), grid));
    // Two empty images would also be equal; this rules that out.
    EXPECT_GT (test::inkBounds (grid, 4).getWidth(), 300) << "the grid itself is there";
}

// Takes the points of start and line elements only. Closing a sub-path adds no vertex here, so a
// closed outline does not repeat its first point.
std::vector<juce::Point<float>> verticesOf (const juce::Path& path)
{
    std::vector<juce::Point<float>> vertices;
    for (juce::Path::Iterator it (path); it.next();)
        if (it.elementType == juce::Path::Iterator::startNewSubPath || it.elementType == juce::Path::Iterator::lineTo)
            vertices.emplace_back (it.x1, it.y1);
    return vertices;
}

TEST_F (SpectrumAnalyzerTest, PathsPutPointIUnderPixels2IAnd2IPlusOne)
{
    // The default axis over 90 px: 1 px per dB from +6 at the top to -84 at the bottom.
    const SpectrumAnalyzer analyzer (fifos.pre.get(), fifos.post.get());
    // 8 px hold four points at x = 11, 13, 15 and 17, the middle of each pair of pixels. An extra
    // vertex on the left edge repeats the first level, so the line starts at the border.
    const juce::Rectangle<float> area (10.0f, 0.0f, 8.0f, 90.0f);
    const std::vector<float> levels { 6.0f, -84.0f, -200.0f, 20.0f };

    using P = juce::Point<float>;
    EXPECT_EQ (verticesOf (analyzer.buildPath (levels, area, false)),
               (std::vector<P> { { 10, 0 }, { 11, 0 }, { 13, 90 }, { 15, 92 }, { 17, 0 } }))
        << "levels clamp to the top and to 2 px below the bottom";
    // The closed form adds a corner at each end, 2 px below the bottom, so the outline's lower
    // edge stays out of sight. It reaches the full width at x = 18, while the open line ends at
    // 17.
    EXPECT_EQ (verticesOf (analyzer.buildPath (levels, area, true)),
               (std::vector<P> { { 10, 92 }, { 10, 0 }, { 11, 0 }, { 13, 90 }, { 15, 92 }, { 17, 0 }, { 18, 92 } }));
    // Without levels not even the two corners may be added.
    EXPECT_TRUE (analyzer.buildPath ({}, area, true).isEmpty());

    // With a range of 45 dB the floor is 6 - 45 = -39, so -39 dB lands on the bottom at y = 90. On
    // the default axis it would be at y = 45.
    AnalyzerSettings::setRangeDb (45.0f);
    EXPECT_EQ (verticesOf (analyzer.buildPath ({ -39.0f }, area, false)).front(), (P { 10, 90 }))
        << "the shown axis maps the levels";
}

TEST (FrequencyAxis, GridOfTheDefaultAxis)
{
    // Area 10..610 across, 10..280 down: 3 px per dB, the level lines at y = 28, 64 .. 280.
    const test::ScopedSkin skin (Skin::dark);
    const FrequencyAxis axis;
    const juce::Rectangle<float> area (10.0f, 10.0f, 600.0f, 270.0f);
    const auto plain = test::paintImage (620, 290, [&] (juce::Graphics& g) { axis.paintGrid (g, area, false, 12.0f); });

    // Counts the lines along one row and one column that no crossing line covers, which works only
    // if each line inks a single pixel across. Row 150 lies between the level lines at 136 and
    // 172, and column 300 is at about 564 Hz.
    int columns = 0, rows = 0;
    for (int x = 0; x < plain.getWidth(); ++x)
        columns += plain.getPixelAt (x, 150).getAlpha() > 0; // between two level lines
    for (int y = 0; y < plain.getHeight(); ++y)
        rows += plain.getPixelAt (300, y).getAlpha() > 0; // between 500 and 600 Hz
    EXPECT_EQ (columns, 28) << "20, 30 .. 90, 100 .. 900, 1k .. 9k, 10k, 20k";
    EXPECT_EQ (rows, 8) << "-84, -72 .. 0 dB; +12 lies above the top";
    EXPECT_GT (plain.getPixelAt (300, 28).getAlpha(), plain.getPixelAt (300, 64).getAlpha()) << "0 dB is a major line";

    const auto labelled =
        test::paintImage (620, 290, [&] (juce::Graphics& g) { axis.paintGrid (g, area, true, 12.0f); });
    // The level lines at y = 244 and y = 28 cross the first two boxes, so some ink is there
    // without labels too; only alpha above 40 counts as text.
    const auto inkIn = [&labelled] (juce::Rectangle<int> box)
    {
        for (int y = box.getY(); y < box.getBottom(); ++y)
            for (int x = box.getX(); x < box.getRight(); ++x)
                if (labelled.getPixelAt (x, y).getAlpha() > 40)
                    return true;
        return false;
    };
    // The level labels sit right-aligned in 572..606, centred on their lines.
    EXPECT_TRUE (inkIn ({ 572, 237, 34, 15 })) << "-72";
    EXPECT_TRUE (inkIn ({ 572, 21, 34, 15 })) << "0";
    EXPECT_FALSE (inkIn ({ 572, 266, 34, 14 })) << "the -84 label on the bottom edge is skipped";
}

} // namespace
} // namespace tovan
