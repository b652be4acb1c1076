/*
 * Opens the editor on a test product and checks its layout, window scaling, skins, chips and
 * settings menu. The content is laid out at a design size of 820 by 620 and transformed to fit the
 * window, so bounds inside it are design pixels while the editor's own size is in window pixels.
 * Once a cached painter has painted, a resize freezes the cache scale until endLiveResize() finds
 * nothing more to correct, and that method may first ask for the design proportions. The tests
 * call these steps by hand instead of waiting for them. Stored settings and processor flags that
 * an editor should start from are set before openEditor().
 */
#include "gui/TovanEditor.h"
#include "gui/UserSettings.h"
#include "tests/gui/ShellTestSupport.h"

#include <gtest/gtest.h>

namespace tovan
{
namespace
{
using test::ShellTestEditor;

class EditorShell : public test::ShellFixture
{
};

juce::Rectangle<int> contentArea (const TovanEditor& editor)
{
    return editor.content.getBoundsInParent(); // includes the content's transform
}

TEST_F (EditorShell, StoredScaleIsClampedToTheLimits)
{
    struct Case
    {
        float stored;
        int width, height;
    };
    // The limits are 0.6 and 3.0 times 820 by 620: a stored 5.0 opens at 2460 by 1860 and 0.2 at
    // 492 by 372. The scale is stored first because the editor reads it while opening.
    for (const auto& c :
         { Case { 5.0f, 2460, 1860 }, Case { 0.2f, 492, 372 }, Case { 1.0f, 820, 620 }, Case { 1.5f, 1230, 930 } })
    {
        product.setUiScale (c.stored);
        auto editor = openEditor();
        EXPECT_EQ (editor->getWidth(), c.width) << c.stored;
        EXPECT_EQ (editor->getHeight(), c.height) << c.stored;
        EXPECT_EQ (editor->content.getWidth(), 820) << "the content keeps its design size";
    }
}

TEST_F (EditorShell, OnyxBodyHeaderFooterAndChips)
{
    auto editor = openEditor (Skin::onyx);
    EXPECT_EQ (editor->lastBody, juce::Rectangle<int> (0, 52, 820, 536));
    EXPECT_EQ (editor->header.getBounds(), juce::Rectangle<int> (0, 0, 820, 52));
    EXPECT_EQ (editor->footer.getBounds(), juce::Rectangle<int> (0, 588, 820, 32));
    // Bypass starts where its 96 pixels would, and ends 30 pixels before the edge: as far as the
    // resize corner's 18 window pixels reach at the smallest scale, 60 %.
    EXPECT_EQ (editor->bypassChip.getBounds(), juce::Rectangle<int> (716, 6, 74, 22));
    // The chips are 8 pixels apart: Delta ends at 624 + 84 = 708, before Bypass at 716, and Match
    // ends at 512 + 104 = 616, before Delta at 624.
    EXPECT_EQ (editor->deltaChip.getBounds(), juce::Rectangle<int> (624, 6, 84, 22));
    EXPECT_EQ (editor->matchChip.getBounds(), juce::Rectangle<int> (512, 6, 104, 22));
    EXPECT_TRUE (editor->content.caseArea.isEmpty());
}

TEST_F (EditorShell, TheResizeCornerNeverCoversAChipOnAnySkin)
{
    for (const auto skin : { Skin::onyx, Skin::dark, Skin::light })
    {
        SCOPED_TRACE (static_cast<int> (skin));
        auto editor = openEditor (skin);
        ASSERT_NE (editor->resizableCorner, nullptr);
        for (const auto scale : { TovanEditor::minScale, 0.75f, 1.0f, 1.5f, 2.0f, TovanEditor::maxScale })
        {
            SCOPED_TRACE (scale);
            editor->applyScale (scale);
            // Read after applyScale, since resizing moves the corner. The corner is measured in
            // window pixels and the chips in design pixels, so the chips are mapped into the
            // editor's coordinates before the two are compared.
            const auto corner = editor->resizableCorner->getBounds().toFloat();
            for (auto* chip : { &editor->bypassChip, &editor->deltaChip, &editor->matchChip })
            {
                // Edges may meet (at 60 % a hundred-thousandth of a pixel apart, by float rounding).
                const auto bounds = editor->getLocalArea (chip, chip->getLocalBounds().toFloat());
                EXPECT_FALSE (bounds.reduced (0.001f).intersects (corner)) << chip->text << " " << bounds.toString();
            }
        }
    }
    // The light skin's case keeps the footer 26 pixels from the edge: its Bypass keeps its width.
    EXPECT_EQ (openEditor (Skin::light)->bypassChip.getWidth(), 96);
}

TEST_F (EditorShell, LightSkinInsetsTheWorkingAreaInsideTheCase)
{
    auto editor = openEditor (Skin::light);
    // The case spans 12 to 808 across and 10 to 604 down. Header, body and footer stack without
    // gaps inside it: 14 + 52 = 66, 66 + 502 = 568, and 568 + 32 = 600.
    EXPECT_EQ (editor->content.caseArea, juce::Rectangle<float> (12.0f, 10.0f, 796.0f, 594.0f));
    EXPECT_EQ (editor->header.getBounds(), juce::Rectangle<int> (26, 14, 768, 52));
    EXPECT_EQ (editor->footer.getBounds(), juce::Rectangle<int> (26, 568, 768, 32));
    EXPECT_EQ (editor->lastBody, juce::Rectangle<int> (26, 66, 768, 502));
}

TEST_F (EditorShell, SkinChoiceIsStoredAppliedAndLaidOutAgain)
{
    auto editor = openEditor (std::nullopt);
    EXPECT_EQ (Theme::get().skin, Skin::light) << "no stored choice reads the light skin";

    ASSERT_TRUE (editor->header.onSkin != nullptr);
    editor->header.onSkin (Skin::dark);
    EXPECT_EQ (Theme::get().skin, Skin::dark);
    EXPECT_EQ (UserSettings::getSkin(), Skin::dark);
    EXPECT_EQ (editor->lastBody, juce::Rectangle<int> (0, 52, 820, 536)) << "no case insets on the dark skin";
    // Popup menus take their colours from JUCE's default look and feel, so a skin change has to
    // reach that object as well as the theme.
    EXPECT_EQ (juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::PopupMenu::backgroundColourId),
               Theme::get().popup);

    Theme::skinOverride() = Skin::onyx;
    editor->header.onSkin (Skin::light);
    EXPECT_EQ (Theme::get().skin, Skin::onyx) << "the override wins over the choice";
    EXPECT_EQ (UserSettings::getSkin(), Skin::light) << "but the choice is stored";
}

TEST_F (EditorShell, ApplyScaleClampsAndRoundsAndResizeStoresTheActualScale)
{
    auto editor = openEditor();
    editor->applyScale (1.25f);
    EXPECT_EQ (editor->getWidth(), 1025);
    EXPECT_EQ (editor->getHeight(), 775);
    EXPECT_FLOAT_EQ (product.getUiScale(), 1.25f);

    editor->applyScale (9.0f);
    EXPECT_EQ (editor->getWidth(), 2460);
    editor->applyScale (0.1f);
    EXPECT_EQ (editor->getWidth(), 492);

    // The smaller of the two ratios decides: 1000 / 820 = 1.22 and 620 / 620 = 1, so the content
    // is drawn at 1.0 and the rest of the width stays empty.
    editor->setSize (1000, 620);
    EXPECT_FLOAT_EQ (product.getUiScale(), 1.0f) << "the scale the content is drawn at, not clamped to a menu size";
}

TEST_F (EditorShell, WideWindowKeepsScaleOneWithBarsThenSettlesIntoProportion)
{
    auto editor = openEditor();
    editor->lastCacheScale = 2.0f; // a cached painter has painted

    editor->setSize (1000, 620);
    EXPECT_EQ (contentArea (*editor), juce::Rectangle<int> (90, 0, 820, 620)) << "90 px bars left and right";
    EXPECT_FLOAT_EQ (product.getUiScale(), 1.0f);
    EXPECT_TRUE (editor->liveResizing);
    EXPECT_FLOAT_EQ (editor->scaleForCaches (3.0f), 2.0f) << "frozen while resizing";

    editor->endLiveResize();
    // 1000 * 620 / 820 = 756.1, rounded to 756. This correction is itself a resize, so the live
    // resize goes on and it takes a second endLiveResize() to find the proportions right and
    // release the caches.
    EXPECT_EQ (editor->getWidth(), 1000);
    EXPECT_EQ (editor->getHeight(), 756) << "the width changed more, so it leads";
    EXPECT_TRUE (editor->liveResizing);

    editor->endLiveResize();
    EXPECT_EQ (editor->getHeight(), 756) << "in proportion now: nothing more is asked";
    EXPECT_FALSE (editor->liveResizing);
    EXPECT_FLOAT_EQ (editor->scaleForCaches (3.0f), 3.0f) << "caches follow the scale again";
}

TEST_F (EditorShell, WithoutAPaintedCacheAResizeStartsNoLiveResize)
{
    auto editor = openEditor();
    editor->setSize (1000, 620);
    EXPECT_FALSE (editor->liveResizing);
}

TEST_F (EditorShell, TheDimensionThatChangedMoreLeads)
{
    auto editor = openEditor();
    editor->lastCacheScale = 1.0f;
    // The width moves by 20 and the height by 180, so the height is kept and the width becomes 800
    // * 820 / 620 = 1058.
    editor->setSize (840, 800);
    editor->endLiveResize();
    EXPECT_EQ (editor->getWidth(), 1058);
    EXPECT_EQ (editor->getHeight(), 800);
}

TEST_F (EditorShell, NearProportionIsLeftAlone)
{
    auto editor = openEditor();
    editor->lastCacheScale = 1.0f;
    editor->setSize (1000, 758); // 0.25 % off the design proportion
    // The exact height for a width of 1000 would be 756. Two pixels off is within the tolerance,
    // so no new size is requested and the live resize ends at the first call.
    EXPECT_FALSE (editor->requestDesignProportions());
    editor->endLiveResize();
    EXPECT_EQ (editor->getHeight(), 758);
    EXPECT_FALSE (editor->liveResizing);
}

TEST_F (EditorShell, AHostThatKeepsItsSizeIsFollowedAndNotAskedTwice)
{
    auto editor = openEditor();
    // A plain parent plays the host's window. It stays at 1000 by 620 whatever size the editor
    // asks for, which is how a host that refuses a request looks from inside.
    juce::Component host;
    host.setSize (1000, 620);
    host.addAndMakeVisible (*editor);
    editor->lastCacheScale = 1.0f;
    editor->setSize (1000, 620);

    editor->endLiveResize();
    EXPECT_EQ (editor->getHeight(), 756) << "asked once";

    editor->endLiveResize(); // the host did not adopt it
    EXPECT_EQ (editor->getBounds(), host.getLocalBounds()) << "the editor takes the window the host kept";
    EXPECT_FALSE (editor->liveResizing) << "the same size is never requested twice";
    // Still refused after the editor has gone back to 1000 by 620. Without a memory of the last
    // request, the editor and such a host would trade sizes forever.
    EXPECT_FALSE (editor->requestDesignProportions());
    host.removeChildComponent (editor.get());
}

TEST_F (EditorShell, ZeroHeightRequestsNothing)
{
    auto editor = openEditor();
    editor->setSize (500, 0);
    // A height of 0 gives no width-to-height ratio to correct, so the request is turned down.
    EXPECT_FALSE (editor->requestDesignProportions());
}

TEST_F (EditorShell, HostResyncNudgesOncePerParentSize)
{
    auto editor = openEditor();
    juce::Component host;
    host.setSize (900, 600);
    host.addAndMakeVisible (*editor);

    struct Counter : juce::ComponentListener
    {
        int resizes = 0;
        // Adds 1 for a change of size and 0 for a mere move.
        void componentMovedOrResized (juce::Component&, bool, bool wasResized) override { resizes += wasResized; }
    } counter;
    // Attached after the editor has joined its parent, so that the set-up is not counted.
    editor->addComponentListener (&counter);

    editor->resyncHostSize();
    EXPECT_EQ (counter.resizes, 2) << "one step away and back";
    EXPECT_EQ (editor->getWidth(), 820);
    EXPECT_EQ (editor->getHeight(), 620);
    editor->resyncHostSize();
    EXPECT_EQ (counter.resizes, 2) << "a parent size already handled is not nudged again";

    // This parent size is new, but it differs from the editor's 820 by 620 by just 1 and 2 pixels,
    // which counts as in step.
    host.setSize (821, 622);
    editor->resyncHostSize();
    EXPECT_EQ (counter.resizes, 2) << "within two pixels nothing happens";

    // The counter is a local that dies before the editor does, so it must be detached or the
    // editor would call a destroyed listener.
    editor->removeComponentListener (&counter);
    host.removeChildComponent (editor.get());
}

TEST_F (EditorShell, ConstrainerKeepsTheProportionsOnlyForTheEditorsOwnCorner)
{
    auto editor = openEditor();
    auto& constrainer = editor->constrainer;
    const juce::Rectangle<int> previous (0, 0, 820, 620), screen (0, 0, 5000, 5000);

    juce::Rectangle<int> hostSize (0, 0, 1000, 620);
    // The bounds are changed in place. The four flags say which edge is being stretched, in the
    // order top, left, bottom, right, so this is a pull on the right edge.
    constrainer.checkBounds (hostSize, previous, screen, false, false, false, true);
    EXPECT_EQ (hostSize, juce::Rectangle<int> (0, 0, 1000, 620)) << "a host's size keeps its shape";
    juce::Rectangle<int> huge (0, 0, 4000, 4000);
    constrainer.checkBounds (huge, previous, screen, false, false, true, true);
    EXPECT_EQ (huge.getWidth(), 2460) << "but the limits hold";
    EXPECT_EQ (huge.getHeight(), 1860);
    EXPECT_DOUBLE_EQ (constrainer.getFixedAspectRatio(), 820.0 / 620.0) << "the ratio is put back";

    // Stands in for a drag of the editor's own corner. The same input as hostSize now comes out as
    // 1000 by 756.
    constrainer.keepAspect = [] { return true; };
    juce::Rectangle<int> dragged (0, 0, 1000, 620);
    constrainer.checkBounds (dragged, previous, screen, false, false, false, true);
    EXPECT_EQ (dragged.getWidth(), 1000);
    EXPECT_EQ (dragged.getHeight(), 756) << "dragging the corner keeps the design proportions";
}

TEST_F (EditorShell, MatchReadoutInHalfDecibelSteps)
{
    auto editor = openEditor();
    struct Case
    {
        bool enabled;
        float gainDb;
        const char* text;
    };
    // The gain is rounded to the nearest half: 1.26 * 2 = 2.52 rounds to 3, giving +1.5, and -3.74
    // * 2 = -7.48 rounds to -7, giving -3.5. A tie goes away from zero, so -0.25 shows -0.5, and
    // zero carries no sign. With matching off the gain is left out of the text.
    for (const auto& c :
         { Case { true, 1.26f, "Match +1.5" }, Case { true, 0.24f, "Match 0.0" }, Case { true, -0.25f, "Match -0.5" },
           Case { true, -3.74f, "Match -3.5" }, Case { false, 1.26f, "Match" } })
    {
        product.levelMatchEnabled = c.enabled;
        product.loudnessMatch.gainDb = c.gainDb;
        editor->updateMatchReadout();
        EXPECT_EQ (editor->matchChip.text, c.text) << c.gainDb;
        EXPECT_EQ (editor->matchChip.isOn(), c.enabled) << "the chip follows the processor";
    }
}

TEST_F (EditorShell, AltClickOnBypassComparesAndMatchChipEndsTheComparison)
{
    auto editor = openEditor();
    auto& bypass = editor->bypassChip;
    const auto alt = juce::ModifierKeys (juce::ModifierKeys::altModifier | juce::ModifierKeys::leftButtonModifier);
    bypass.mouseUp (test::mouseEventAt (bypass, { 10.0f, 10.0f }, alt));

    EXPECT_TRUE (product.bypassCompareActive);
    EXPECT_TRUE (product.bypassParameter->get());
    EXPECT_TRUE (bypass.isOn());
    EXPECT_TRUE (editor->matchChip.isOn()) << "refreshed at once";
    EXPECT_TRUE (editor->matchChip.text.startsWith ("Match "));

    // The comparison had switched the match chip on, so this toggle turns it off. That ends the
    // comparison and level matching together but leaves bypass on.
    editor->matchChip.toggle();
    EXPECT_FALSE (product.bypassCompareActive);
    EXPECT_FALSE (product.levelMatchEnabled.load());
    EXPECT_TRUE (product.bypassParameter->get()) << "bypass stays where it is";
    EXPECT_EQ (editor->matchChip.text, "Match");
}

TEST_F (EditorShell, DeltaChipWritesTheProcessorFlag)
{
    // Set before the editor opens, because the chip takes its first state from this flag. The two
    // toggles below then check both directions.
    product.deltaListen = true;
    auto editor = openEditor();
    EXPECT_TRUE (editor->deltaChip.isOn()) << "starts from the processor";
    editor->deltaChip.toggle();
    EXPECT_FALSE (product.deltaListen.load());
    editor->deltaChip.toggle();
    EXPECT_TRUE (product.deltaListen.load());
}

TEST_F (EditorShell, BypassChipFollowsTheParameterAndTogglesAsOneUndoStep)
{
    auto editor = openEditor();
    product.undoManager.clearUndoHistory();
    editor->bypassChip.toggle();
    EXPECT_TRUE (product.bypassParameter->get());
    EXPECT_EQ (product.undoManager.getUndoDescriptions().size(), 1);

    product.undoManager.undo();
    EXPECT_FALSE (editor->bypassChip.isOn());
}

TEST_F (EditorShell, TwoEditorsShareTheLookAndFeelAndTheLastClearsIt)
{
    // JUCE returns a look and feel of its own when none has been set, so the reference stays valid
    // after the last editor has gone and the cast then gives nullptr.
    auto isOurs = [] { return dynamic_cast<LookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()) != nullptr; };
    auto first = openEditor();
    auto second = openEditor();
    EXPECT_EQ (TovanEditor::openEditorCount(), 2);
    EXPECT_EQ (&first->getLookAndFeel(), &second->getLookAndFeel()) << "one instance for the process";
    EXPECT_TRUE (isOurs());

    first.reset();
    EXPECT_TRUE (isOurs()) << "closing one keeps it";
    EXPECT_EQ (TovanEditor::openEditorCount(), 1);

    second.reset();
    EXPECT_FALSE (isOurs()) << "the last one clears JUCE's default";
    EXPECT_EQ (TovanEditor::openEditorCount(), 0);
}

TEST_F (EditorShell, SettingsMenuOffersSizesAndSkinUnlessLocked)
{
    auto collect = [] (juce::PopupMenu& menu)
    {
        juce::StringArray texts;
        // The iterator stays on the top level by default, so entries of submenus such as the sizes
        // do not appear in this list.
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            texts.add (it.getItem().text);
        return texts;
    };

    // No menu entry is 124%, so the tick has to go to the nearest one, 125%.
    product.setUiScale (1.24f);
    auto editor = openEditor (std::nullopt);
    editor->header.onSettingsMenu = [] (juce::PopupMenu& menu) { menu.addItem ("Product entry", [] {}); };
    auto menu = editor->header.settingsMenu();
    const auto texts = collect (menu);
    EXPECT_TRUE (texts.contains ("Interface size"));
    EXPECT_TRUE (texts.contains ("Skin"));
    EXPECT_TRUE (texts.contains ("Product entry"));
    EXPECT_TRUE (texts.contains ("Load Default preset"));
    EXPECT_EQ (texts[0], "Dezerador  v1.0.12");

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().text == "Interface size")
        {
            juce::StringArray sizes, ticked;
            for (juce::PopupMenu::MenuItemIterator sub (*it.getItem().subMenu); sub.next();)
            {
                sizes.add (sub.getItem().text);
                if (sub.getItem().isTicked)
                    ticked.add (sub.getItem().text);
                if (sub.getItem().text == "200%")
                    sub.getItem().action();
            }
            EXPECT_EQ (sizes, juce::StringArray ("75%", "100%", "125%", "150%", "175%", "200%"));
            EXPECT_EQ (ticked, juce::StringArray ("125%"));
        }
    EXPECT_EQ (editor->getWidth(), 1640) << "choosing 200% scales the window";

    editor.reset();
    // Opening with a fixed skin sets the override. A choice in the menu could not take effect
    // then, so the entry is left out.
    auto locked = openEditor (Skin::onyx);
    auto lockedMenu = locked->header.settingsMenu();
    EXPECT_FALSE (collect (lockedMenu).contains ("Skin"));
}

TEST_F (EditorShell, NothingTakesTheFocusByDefault)
{
    auto editor = openEditor();
    auto traverser = editor->createKeyboardFocusTraverser();
    ASSERT_NE (traverser, nullptr);
    // No default component means that opening the window focuses none of the controls, though they
    // remain in the traverser's list.
    EXPECT_EQ (traverser->getDefaultComponent (editor.get()), nullptr);
    const auto all = traverser->getAllComponents (editor.get());
    EXPECT_GE (all.size(), 5u) << "chips and keys are still reached by Tab";
}

} // namespace
} // namespace tovan
