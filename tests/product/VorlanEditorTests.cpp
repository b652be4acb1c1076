#include "gui/ArtworkShelf.h"
#include "gui/Help.h"
#include "gui/onyx/PlateRenderer.h"
#include "product/Ids.h"
#include "tests/gui/KnobTestSupport.h"
#include "tests/gui/ShellTestSupport.h"
#include "tests/gui/onyx/ImageCompare.h"
#include "tests/product/EditorTestSupport.h"
#include "tools/EditorPortrait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <typeinfo>
#include <vector>

namespace vorlan
{
namespace
{
using tovan::onyx::Finish;

class VorlanEditorTest : public test::EditorFixture
{
protected:
    static juce::StringArray texts (const juce::PopupMenu& menu)
    {
        juce::StringArray result;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            result.add (it.getItem().text);
        return result;
    }

    static const juce::PopupMenu::Item* find (const juce::PopupMenu& menu, const juce::String& text)
    {
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (it.getItem().text == text)
                return &it.getItem();
        return nullptr;
    }

    /** Chooses an item of the settings menu's "Colour" submenu as the user would. */
    void chooseFinish (VorlanEditor& e, const juce::String& item)
    {
        const auto menu = e.header.settingsMenu();
        const auto* colour = find (menu, "Colour");
        ASSERT_NE (colour, nullptr);
        ASSERT_NE (colour->subMenu, nullptr);
        const auto* choice = find (*colour->subMenu, item);
        ASSERT_NE (choice, nullptr);
        ASSERT_TRUE (choice->action != nullptr);
        choice->action();
    }

    /** The component that a click at a point of the content reaches. */
    static juce::Component* clickTarget (VorlanEditor& e, juce::Point<int> inContent)
    {
        return e.content.getComponentAt (inContent);
    }
};

TEST_F (VorlanEditorTest, TheBodyIsLaidOutAtTheDesignSize)
{
    auto& e = open();
    EXPECT_EQ (e.getWidth(), 820);
    EXPECT_EQ (e.getHeight(), 620);
    EXPECT_EQ (e.outputStrip.getBounds(), juce::Rectangle<int> (722, 70, 76, 500));
    EXPECT_EQ (e.screen.getBounds(), juce::Rectangle<int> (0, 52, 716, 536));
    EXPECT_EQ (e.plates.getBounds(), juce::Rectangle<int> (0, 52, 716, 536));
    EXPECT_EQ (e.plates.getTopPlate(), juce::Rectangle<int> (22, 204, 682, 150));
    EXPECT_EQ (e.plates.getBottomPlate(), juce::Rectangle<int> (22, 368, 682, 150));
    EXPECT_EQ (e.screen.getPlotArea(), juce::Rectangle<int> (22, 10, 682, 188));
    EXPECT_EQ (e.outputKnob.getParentComponent(), &e.outputStrip);
    EXPECT_EQ (e.outputKnob.getBounds(), juce::Rectangle<int> (8, 400, 60, 86));
}

TEST_F (VorlanEditorTest, ItsStoneIsDrawnAheadAndTheFirstPaintTakesIt)
{
    for (const auto scale : { 1.0f, 2.0f })
    {
        close();
        tovan::ArtworkShelf::instance().clear(); // a first open: nothing kept from an editor before
        const auto before = tovan::onyx::plateRenderCount();
        auto& e = open();
        EXPECT_TRUE (e.plates.isDrawingPlates()) << scale;
        EXPECT_TRUE (e.outputStrip.isDrawingPlate()) << scale;
        EXPECT_TRUE (e.screen.isDrawingBackground()) << scale;

        e.createComponentSnapshot (e.getLocalBounds(), true, scale);
        EXPECT_FALSE (e.plates.isDrawingPlates()) << scale;
        EXPECT_FALSE (e.outputStrip.isDrawingPlate()) << scale;
        EXPECT_FALSE (e.screen.isDrawingBackground()) << scale;
        EXPECT_EQ (tovan::onyx::plateRenderCount() - before, 3) << "each plate once, at " << scale;
        EXPECT_EQ (e.screen.backgroundRenders(), 1) << scale;
    }
}

TEST_F (VorlanEditorTest, AnEditorOpenedAgainShowsTheArtworkOfTheLastWithoutDrawingIt)
{
    auto& first = open();
    const auto firstLook = first.createComponentSnapshot (first.getLocalBounds(), true, 2.0f);
    close();

    const auto before = tovan::onyx::plateRenderCount();
    auto& e = open();
    EXPECT_FALSE (e.plates.isDrawingPlates());
    EXPECT_FALSE (e.outputStrip.isDrawingPlate());
    EXPECT_FALSE (e.screen.isDrawingBackground());
    const auto look = e.createComponentSnapshot (e.getLocalBounds(), true, 2.0f);
    EXPECT_EQ (tovan::onyx::plateRenderCount() - before, 0);
    EXPECT_EQ (e.screen.backgroundRenders(), 0);
    EXPECT_EQ (tovan::test::countDifferentPixels (look, firstLook, 0), 0) << "the same picture";

    // Another scale is other artwork: drawn anew, and what waits on the shelf stays bounded.
    close();
    processor.setUiScale (1.5f);
    auto& larger = open();
    larger.createComponentSnapshot (larger.getLocalBounds(), true, 3.0f);
    EXPECT_EQ (tovan::onyx::plateRenderCount() - before, 3);
    EXPECT_LE (tovan::ArtworkShelf::instance().size(), tovan::ArtworkShelf::maxImages);
}

/** Every knob inside a component, at any depth. */
std::vector<tovan::Knob*> knobsIn (juce::Component& parent)
{
    std::vector<tovan::Knob*> found;
    for (auto* child : parent.getChildren())
    {
        if (auto* knob = dynamic_cast<tovan::Knob*> (child))
            found.push_back (knob);
        const auto inner = knobsIn (*child);
        found.insert (found.end(), inner.begin(), inner.end());
    }
    return found;
}

TEST_F (VorlanEditorTest, AReopenedEditorPaintsNoKnobLayerAndLooksAsAFreshOne)
{
    auto& first = open();
    first.createComponentSnapshot (first.getLocalBounds(), true, 2.0f);
    chooseFinish (first, "Black");
    first.createComponentSnapshot (first.getLocalBounds(), true, 2.0f);
    close();
    const auto& shelf = tovan::ArtworkShelf::instance();
    EXPECT_LT (shelf.size(), tovan::ArtworkShelf::maxImages) << "one editor's artwork, none of it let go";

    auto& e = open();
    const auto reopened = e.createComponentSnapshot (e.getLocalBounds(), true, 2.0f);
    const auto knobs = knobsIn (e);
    EXPECT_EQ (knobs.size(), 9u) << "eight on the plates and the output";
    for (const auto* knob : knobs)
    {
        EXPECT_EQ (knob->pearlLayerRenders(), 0) << knob->getTitle();
        EXPECT_EQ (knob->glassLayerRenders(), 0) << knob->getTitle();
        EXPECT_EQ (knob->ridgeLayerRenders(), 0) << knob->getTitle();
    }
    EXPECT_EQ (e.outputStrip.staticLayerRenders(), 0);

    close();
    tovan::ArtworkShelf::instance().clear();
    auto& fresh = open();
    EXPECT_EQ (tovan::test::countDifferentPixels (
                   reopened, fresh.createComponentSnapshot (fresh.getLocalBounds(), true, 2.0f), 0),
               0)
        << "a reopened editor in another finish shows what a fresh one paints";
}

TEST_F (VorlanEditorTest, AtOneHundredPercentAReopenedEditorDrawsNoneOfItsStretchedArtworkAndLooksAsAFreshOne)
{
    // At 100 % the stone and the plates are kept at twice the window's scale: their stretches onto
    // the window, the plot's layers and the frame's image wait on the shelf with the rest.
    tovan::ArtworkShelf::instance().clear();
    auto& first = open();
    first.createComponentSnapshot (first.getLocalBounds(), true, 1.0f);
    EXPECT_EQ (first.screen.staticLayerRenders(), 1);
    close();

    const auto before = tovan::onyx::plateRenderCount();
    auto& e = open();
    const auto reopened = e.createComponentSnapshot (e.getLocalBounds(), true, 1.0f);
    EXPECT_EQ (tovan::onyx::plateRenderCount() - before, 0);
    EXPECT_EQ (e.screen.backgroundRenders(), 0);
    EXPECT_EQ (e.screen.gridLayerRenders(), 0);
    EXPECT_EQ (e.screen.staticLayerRenders(), 0);
    EXPECT_EQ (e.outputStrip.staticLayerRenders(), 0);
    close();

    tovan::ArtworkShelf::instance().clear();
    auto& fresh = open();
    EXPECT_EQ (tovan::test::countDifferentPixels (
                   reopened, fresh.createComponentSnapshot (fresh.getLocalBounds(), true, 1.0f), 0),
               0);
}

TEST_F (VorlanEditorTest, TheLayoutHoldsAtEveryStoredScale)
{
    for (const auto scale : { 0.6f, 1.5f, 2.0f, 3.0f })
    {
        SCOPED_TRACE (scale);
        processor.setUiScale (scale);
        auto& e = open();
        EXPECT_EQ (e.getWidth(), juce::roundToInt (820.0f * scale));
        EXPECT_EQ (e.content.getBounds(), juce::Rectangle<int> (0, 0, 820, 620)) << "scaled as a whole";
        EXPECT_EQ (e.plates.getTopPlate(), juce::Rectangle<int> (22, 204, 682, 150));
        EXPECT_EQ (e.outputStrip.getBounds(), juce::Rectangle<int> (722, 70, 76, 500));
    }
}

TEST_F (VorlanEditorTest, OpensOnTheOnyxSkinWhateverTheUserChose)
{
    tovan::UserSettings::setSkin (tovan::Skin::dark);
    auto& e = open();
    EXPECT_EQ (tovan::Theme::lockedSkin(), tovan::Skin::onyx);
    EXPECT_EQ (tovan::Theme::get().skin, tovan::Skin::onyx);

    // The product's own accent is kept for the framework's other skins.
    EXPECT_EQ (e.accent.primary, juce::Colour (0xff3dffe0));
    EXPECT_EQ (e.accent.secondary, juce::Colour (0xffb63dff));
    EXPECT_EQ (e.accent.deep, juce::Colour (0xff00a6a6));
    EXPECT_EQ (e.accent.extra, juce::Colour (0xff9fcdc6));
    EXPECT_TRUE (processor.hasEditor());
}

TEST_F (VorlanEditorTest, TheFooterReadsMonoCheckMatchDeltaBypass)
{
    auto& e = open();
    std::vector<const tovan::ToggleChip*> chips { &e.monoChip, &e.matchChip, &e.deltaChip, &e.bypassChip };
    for (auto* chip : chips)
    {
        EXPECT_EQ (chip->getParentComponent(), &e.footer);
        EXPECT_FALSE (chip->getBounds().isEmpty());
    }
    EXPECT_TRUE (
        std::is_sorted (chips.begin(), chips.end(), [] (auto* a, auto* b) { return a->getRight() <= b->getX(); }))
        << "left to right, apart";
    EXPECT_EQ (e.monoChip.text, "Mono Check");
    EXPECT_EQ (e.monoChip.getWidth(), e.monoChip.getIdealWidth());
}

TEST_F (VorlanEditorTest, MonoCheckAndOutputAreBoundWithUndo)
{
    auto& e = open();
    clearHistory();
    e.monoChip.toggle();
    EXPECT_EQ (value (ids::monoCheck), 1.0f);
    EXPECT_TRUE (e.monoChip.isOn());
    EXPECT_EQ (undoSteps(), 1);

    e.outputKnob.setNormalised (0.75f, false);
    EXPECT_NEAR (processor.apvts.getParameter (ids::output)->getValue(), 0.75f, 1.0e-6f);
    EXPECT_EQ (undoSteps(), 2);
    EXPECT_EQ (&e.outputKnob.getParameter(), processor.apvts.getParameter (ids::output));

    EXPECT_EQ (tovan::nearestHelp (&e.outputKnob), "Output: level after processing");
    EXPECT_EQ (tovan::nearestHelp (&e.monoChip), "Mono Check: hear the output summed to mono. Not for printing");
}

TEST_F (VorlanEditorTest, TheSettingsMenuHasTheColourSubmenuAndNoSkinChoice)
{
    auto& e = open();
    const auto menu = e.header.settingsMenu();
    const auto items = texts (menu);
    EXPECT_FALSE (items.contains ("Skin"));
    const auto colour = items.indexOf ("Colour");
    ASSERT_GE (colour, 0);
    EXPECT_EQ (colour, items.indexOf ("Interface size") + 1);
    EXPECT_EQ (colour + 1, items.indexOf ("Load Default preset"));
    EXPECT_EQ (texts (*find (menu, "Colour")->subMenu), juce::StringArray ("Purple", "Black"));
}

TEST_F (VorlanEditorTest, TheChosenFinishRepaintsTheBodyAndStaysInTheState)
{
    auto& e = open();
    EXPECT_EQ (e.getFinish(), Finish::purple) << "a new instance is purple";
    const juce::Point<int> plateFace (290, 330); // on the top plate, between the Rate and Depth knobs
    const auto purple = portrait::paintEditor (e).getPixelAt (plateFace.x, plateFace.y);

    chooseFinish (e, "Black");
    EXPECT_EQ (e.getFinish(), Finish::black);
    EXPECT_EQ (e.plates.finish(), Finish::black);
    EXPECT_EQ (e.outputStrip.finish(), Finish::black);
    const auto black = portrait::paintEditor (e).getPixelAt (plateFace.x, plateFace.y);
    EXPECT_NE (purple, black);
    EXPECT_LT (black.getSaturation(), purple.getSaturation()) << "the black stone is greyer";

    juce::MemoryBlock state;
    processor.getStateInformation (state);
    close();
    VorlanProcessor restored;
    restored.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    EXPECT_EQ (tovan::onyx::finishOf (restored.apvts.state), Finish::black);

    auto& reopened = open();
    EXPECT_EQ (reopened.getFinish(), Finish::black) << "a reopened editor keeps it";
}

TEST_F (VorlanEditorTest, AFinishChosenAfterTheEditorClosedTouchesNothingOfIt)
{
    auto& e = open();
    const auto menu = e.header.settingsMenu();
    const auto* black = find (*find (menu, "Colour")->subMenu, "Black");
    ASSERT_NE (black, nullptr);
    const auto action = black->action;
    close();
    action();
    EXPECT_EQ (tovan::onyx::finishOf (processor.apvts.state), Finish::black) << "the state still takes it";
}

TEST_F (VorlanEditorTest, ClicksBetweenAndAboveThePlatesReachTheScreen)
{
    auto& e = open();
    struct Case
    {
        juce::Point<int> at; // in the content
        const juce::Component* expected;
    };
    const Case cases[] = {
        { { 300, 150 }, &e.screen },           // the plot
        { { 300, 412 }, &e.screen },           // between the plates
        { { 10, 350 }, &e.screen },            // beside them
        { { 710, 300 }, &e.screen },           // right of them
        { { 100, 290 }, &e.plates },           // a plate's own face
        { { 88, 309 }, &e.plates.modeBox },    // the Mode dropdown
        { { 359, 330 }, &e.plates.depthKnob }, // a knob on the top plate
        { { 630, 500 }, &e.plates.mixKnob },   // a knob on the bottom plate
        { { 760, 500 }, &e.outputKnob },       // the Output knob on the strip
        { { 760, 200 }, &e.outputStrip },      // the meter
    };
    for (const auto& c : cases)
        EXPECT_EQ (clickTarget (e, c.at), c.expected) << c.at.toString();
}

TEST_F (VorlanEditorTest, TheResizeCornerCoversNoControlAtAnyScale)
{
    auto& e = open();
    e.setVisible (true); // as the host's window shows it: presses find their way only into what shows
    ASSERT_NE (e.resizableCorner, nullptr);

    // Every control carries a help text (the footer's convention); containers with one are held to
    // the same rule.
    const auto helpOf = [] (const juce::Component& c) { return c.getProperties()[tovan::helpProperty()].toString(); };
    std::vector<juce::Component*> controls;
    std::function<void (juce::Component&)> collect = [&] (juce::Component& parent)
    {
        for (auto* child : parent.getChildren())
        {
            if (child->isVisible() && helpOf (*child).isNotEmpty())
                controls.push_back (child);
            collect (*child);
        }
    };
    collect (e.content);
    ASSERT_GT (controls.size(), 20u);

    for (const auto scale : { 0.6f, 0.61f, 0.75f, 0.9f, 1.0f, 1.1f, 1.25f, 1.5f, 1.75f, 2.0f, 2.5f, 3.0f })
    {
        SCOPED_TRACE (scale);
        e.applyScale (scale);
        const auto corner = e.resizableCorner->getBounds();
        ASSERT_TRUE (e.resizableCorner->isVisible());
        ASSERT_EQ (corner.getBottomRight(), juce::Point<int> (e.getWidth(), e.getHeight()))
            << "the corner stays at the window's bottom right";
        // Edges may meet: at 60 % the scale's float rounding puts an edge that lies on the corner's a
        // hundred-thousandth of a pixel past it.
        for (auto* control : controls)
        {
            const auto bounds = e.getLocalArea (control, control->getLocalBounds().toFloat());
            EXPECT_FALSE (bounds.reduced (0.001f).intersects (corner.toFloat()))
                << helpOf (*control) << " at " << bounds.toString() << " lies under the corner at "
                << corner.toString();
        }

        // A press at the far end of Bypass, where the corner lay, reaches the chip and toggles bypass.
        const auto chipBounds = e.bypassChip.getLocalBounds().toFloat();
        const auto tip =
            e.getLocalPoint (&e.bypassChip, juce::Point<float> (chipBounds.getRight() - 2.0f, chipBounds.getCentreY()));
        auto* target = e.getComponentAt (tip);
        ASSERT_EQ (target, &e.bypassChip) << tip.toString() << " reaches " << juce::String (typeid (*target).name());
        const auto before = processor.bypassParameter->get();
        const auto inChip = e.bypassChip.getLocalPoint (&e, tip);
        target->mouseDown (tovan::test::mouseEventAt (*target, inChip));
        target->mouseUp (tovan::test::mouseEventAt (*target, inChip));
        EXPECT_NE (processor.bypassParameter->get(), before);
    }
}

TEST_F (VorlanEditorTest, ClosingInTheMiddleOfADragLeavesNoGestureOpen)
{
    auto& e = open();
    tovan::test::GestureCounter depth (*processor.apvts.getParameter (ids::depth));
    tovan::test::Pointer pointer (e.plates.depthKnob);
    pointer.press();
    pointer.dragBy (0, -10);
    pointer.dragBy (0, -30);
    close();
    EXPECT_EQ (depth.begins, 1);
    EXPECT_EQ (depth.ends, 1);
    EXPECT_TRUE (processor.openGestures.empty());
}

//==================================================================================================
// Pictures of the whole editor in each finish and mode, as a host shows it, for people to look at.

class VorlanEditorSnapshot : public test::EditorFixture, public ::testing::WithParamInterface<std::tuple<Finish, float>>
{
};

TEST_P (VorlanEditorSnapshot, EveryModeWithARunningSweep)
{
    const auto [finish, scale] = GetParam();
    const char* modeNames[] = { "chorus", "flanger", "phaser", "vibrato", "through-zero" };
    static_assert ((int)std::size (modeNames) == modeCount, "every mode gets its pictures");
    for (int mode = 0; mode < modeCount; ++mode)
    {
        set (ids::mode, static_cast<float> (mode));
        processor.setUiScale (scale);
        tovan::onyx::setFinish (processor.apvts.state, finish);
        auto& e = open();
        {
            portrait::SweepRunner runner (processor);
            runner.run (e, 4.0);
        }
        const auto image = portrait::paintEditor (e);
        ASSERT_EQ (image.getWidth(), juce::roundToInt (820.0f * scale));
        const auto name = juce::String ("editor-") + (finish == Finish::black ? "black-" : "purple-") +
                          modeNames[mode] + "@" + juce::String (juce::roundToInt (scale)) + "x.png";
        tovan::test::writePng (image, tovan::test::snapshotFolder().getChildFile (name));
    }
}

INSTANTIATE_TEST_SUITE_P (FinishesAndScales, VorlanEditorSnapshot, test::everyFinishAndScale(),
                          test::finishAndScaleName);

} // namespace
} // namespace vorlan
