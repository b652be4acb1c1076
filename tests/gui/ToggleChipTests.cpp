/*
 * Drives a toggle chip directly, through toggle(), setOn(), its mouse and key handlers and
 * hand-stepped frames, and reads back its state. A chip is either bound to a parameter, whose
 * value it then follows, or built with null pointers, in which case it keeps its own state. A user
 * toggle calls onChange, while setOn(), a parameter change or an undo does not. The eased values
 * lag behind the state and move in advanceFrame, so a test has to step frames or snap an ease to
 * see them change.
 */
#include "gui/Help.h"
#include "gui/Icons.h"
#include "gui/ToggleChip.h"
#include "support/StateTestProduct.h"
#include "tests/gui/ShellTestSupport.h"

#include <gtest/gtest.h>

namespace tovan
{
namespace
{
using test::mouseEventAt;

class ChipTest : public ::testing::Test
{
protected:
    // Members are built from top to bottom and destroyed in reverse, so the skin outlasts the
    // product, and the references below need a product that already exists.
    test::ScopedSkin skin { Skin::dark };
    test::StateTestProduct product;

    juce::RangedAudioParameter& gain = product.param ("gain");
    juce::RangedAudioParameter& sync = product.param ("sync");

    void setPlain (juce::RangedAudioParameter& parameter, float plain)
    {
        // setValueNotifyingHost takes a normalised value from 0 to 1, hence the conversion. Unlike
        // a bare setValue it also tells the parameter's listeners.
        parameter.setValueNotifyingHost (parameter.convertTo0to1 (plain));
    }
};

TEST_F (ChipTest, BoundChipMirrorsItsParameterWithoutCallingOnChange)
{
    ToggleChip chip ("Gain", &gain, &product.undoManager);
    int changes = 0;
    chip.onChange = [&] (bool) { ++changes; };
    EXPECT_FALSE (chip.isOn());

    struct Case
    {
        float plain;
        bool on;
    };
    // The switch-over point belongs to on: 0.5 reads as on and 0.49 as off. The values alternate
    // so that the chip has to change in both directions.
    for (const auto& c : { Case { 0.7f, true }, Case { 0.3f, false }, Case { 0.5f, true }, Case { 0.49f, false } })
    {
        setPlain (gain, c.plain);
        EXPECT_EQ (chip.isOn(), c.on) << c.plain;
    }
    EXPECT_EQ (changes, 0) << "only the user's toggles call onChange";
}

TEST_F (ChipTest, BoundChipStartsAtItsParameterWithoutAnimation)
{
    setPlain (sync, 1.0f);
    ToggleChip chip ("Sync", &sync, &product.undoManager);
    EXPECT_TRUE (chip.isOn());
    EXPECT_FLOAT_EQ (chip.onEase.current, 1.0f);
    EXPECT_FALSE (chip.onEase.moving());
}

TEST_F (ChipTest, AToggleIsOneUndoStepAndCallsOnChangeWithTheNewState)
{
    ToggleChip chip ("Sync", &sync, &product.undoManager);
    std::vector<bool> changes;
    chip.onChange = [&] (bool on) { changes.push_back (on); };
    // Empties the history so that undoSteps() below counts the toggle alone.
    product.undoManager.clearUndoHistory();

    chip.toggle();
    EXPECT_TRUE (chip.isOn());
    EXPECT_FLOAT_EQ (product.realValue ("sync"), 1.0f);
    EXPECT_EQ (product.undoSteps(), 1);
    EXPECT_EQ (changes, std::vector<bool> { true });

    product.undoManager.undo();
    EXPECT_FALSE (chip.isOn()) << "undo moves the parameter and the chip follows";
    EXPECT_EQ (changes.size(), 1u);
}

TEST_F (ChipTest, UnboundChipKeepsItsOwnStateAndSetOnEases)
{
    ToggleChip chip ("Delta", nullptr, nullptr);
    int changes = 0;
    chip.onChange = [&] (bool) { ++changes; };

    chip.setOn (true);
    EXPECT_TRUE (chip.isOn());
    EXPECT_EQ (changes, 0) << "setOn is not a user toggle";
    EXPECT_FLOAT_EQ (chip.onEase.current, 0.0f) << "setOn eases";

    chip.advanceFrame (1.0 / 60.0);
    const auto first = chip.onEase.current;
    // One frame of 16.7 ms against a time constant of 70 ms covers 1 - exp(-0.238) = 0.212 of the
    // way.
    EXPECT_NEAR (first, 1.0f - std::exp (-1000.0f / 60.0f / 70.0f), 1.0e-5f);
    // With the first frame this makes about 1017 ms, or 14.5 time constants. A pure exponential
    // would still be some 5e-7 short there, more than EXPECT_FLOAT_EQ allows just below 1, so the
    // ease has to end exactly on its target.
    for (int i = 0; i < 60; ++i)
        chip.advanceFrame (1.0 / 60.0);
    EXPECT_FLOAT_EQ (chip.onEase.current, 1.0f) << "lands on the target";

    chip.toggle();
    EXPECT_FALSE (chip.isOn());
    EXPECT_EQ (changes, 1);
}

TEST_F (ChipTest, AltClickGoesOnlyToOnAltClick)
{
    ToggleChip chip ("Bypass", &sync, &product.undoManager);
    // The release point is tested against the chip's bounds, so the size must be set first. The
    // point (20, 10) lies inside 96 by 22.
    chip.setSize (96, 22);
    int altClicks = 0, changes = 0;
    chip.onChange = [&] (bool) { ++changes; };
    const auto alt = juce::ModifierKeys (juce::ModifierKeys::altModifier);

    chip.onAltClick = [&] { ++altClicks; };
    chip.mouseUp (mouseEventAt (chip, { 20.0f, 10.0f }, alt));
    EXPECT_EQ (altClicks, 1);
    EXPECT_EQ (changes, 0);
    EXPECT_FALSE (chip.isOn());
    EXPECT_FLOAT_EQ (product.realValue ("sync"), 0.0f);

    chip.onAltClick = nullptr;
    chip.mouseUp (mouseEventAt (chip, { 20.0f, 10.0f }, alt));
    EXPECT_TRUE (chip.isOn()) << "without a handler Alt-click toggles";
}

TEST_F (ChipTest, ReleaseOutsideOrDisabledDoesNothingAndReturnToggles)
{
    ToggleChip chip ("Match", nullptr, nullptr);
    chip.setSize (104, 22);
    chip.mouseUp (mouseEventAt (chip, { 120.0f, 10.0f }));
    EXPECT_FALSE (chip.isOn());

    chip.setEnabled (false);
    chip.mouseUp (mouseEventAt (chip, { 20.0f, 10.0f }));
    EXPECT_FALSE (chip.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_FALSE (chip.isOn());

    chip.setEnabled (true);
    EXPECT_TRUE (chip.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_TRUE (chip.isOn());
    // Returning false tells JUCE that the key was not used, so it is offered to the parent. Shift
    // with Return is a different KeyPress from plain Return and is not taken either.
    EXPECT_FALSE (chip.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey))) << "other keys pass on";
    EXPECT_FALSE (chip.keyPressed (juce::KeyPress (juce::KeyPress::returnKey, juce::ModifierKeys::shiftModifier, 0)));
}

TEST_F (ChipTest, HoverEasesInAndOutButNotWhileDisabled)
{
    ToggleChip chip ("Delta", nullptr, nullptr);
    chip.setSize (84, 22);
    chip.mouseEnter (mouseEventAt (chip, { 5.0f, 5.0f }));
    EXPECT_FLOAT_EQ (chip.hoverEase.target, 1.0f);
    chip.advanceFrame (0.05);
    EXPECT_GT (chip.hoverEase.current, 0.0f);
    EXPECT_LT (chip.hoverEase.current, 1.0f);

    chip.setEnabled (false);
    EXPECT_FLOAT_EQ (chip.hoverEase.target, 0.0f);
    chip.mouseEnter (mouseEventAt (chip, { 5.0f, 5.0f }));
    EXPECT_FLOAT_EQ (chip.hoverEase.target, 0.0f);
}

TEST_F (ChipTest, AccessibilityIsACheckableToggleThatPresses)
{
    ToggleChip chip ("Delta", nullptr, nullptr);
    // Created by hand because getAccessibilityHandler() returns nullptr for a component without a
    // native window. The handler refers to the chip, so it is declared after it and destroyed
    // first.
    const auto handler = chip.createAccessibilityHandler();
    ASSERT_NE (handler, nullptr);
    EXPECT_EQ (handler->getRole(), juce::AccessibilityRole::toggleButton);
    EXPECT_TRUE (handler->getCurrentState().isCheckable());
    EXPECT_FALSE (handler->getCurrentState().isChecked());

    EXPECT_TRUE (handler->getActions().invoke (juce::AccessibilityActionType::press));
    EXPECT_TRUE (chip.isOn());
    EXPECT_TRUE (handler->getCurrentState().isChecked());
    EXPECT_EQ (chip.getTitle(), "Delta");
}

TEST_F (ChipTest, IdealWidthFollowsTextIconAndSkin)
{
    ToggleChip plain ("Mono Check", nullptr, nullptr), withIcon ("Mono Check", nullptr, nullptr);
    withIcon.hasIcon = true;
    struct Case
    {
        Skin skin;
        int iconExtra;
    };
    for (const auto& c : { Case { Skin::dark, 14 }, Case { Skin::onyx, 14 }, Case { Skin::light, 12 } })
    {
        // Replaces the fixture's skin for one pass of the loop. The same two chips are measured
        // under each skin, so a width remembered from an earlier pass would fail here.
        test::ScopedSkin applied (c.skin);
        EXPECT_EQ (withIcon.getIdealWidth() - plain.getIdealWidth(), c.iconExtra);
        EXPECT_GT (plain.getIdealWidth(), 40);
    }
}

TEST_F (ChipTest, LightKeySinksAndLightsItsLampWhenFullyOn)
{
    test::ScopedSkin light (Skin::light);
    auto shotOf = [] (float onAmount)
    {
        ToggleChip chip ("Mono", nullptr, nullptr);
        chip.setSize (80, 30);
        // Sets the drawn amount without touching the on state, so the pictures show that the lamp
        // depends on the ease. A snapshot at scale 1 makes image pixels equal component pixels.
        chip.onEase.snapTo (onAmount);
        return chip.createComponentSnapshot (chip.getLocalBounds(), true, 1.0f);
    };
    const auto off = shotOf (0.0f), half = shotOf (0.5f), on = shotOf (1.0f);
    // The lamp sits 8.5 px in from the face's top right corner, 2.1 px lower when fully on.
    const auto lampOff = off.getPixelAt (80 - 2 - 8, 2 + 8);
    // The sample point moves down with the key: (70, 10) when off, (70, 11) halfway and (70, 12)
    // when on.
    const auto lampHalf = half.getPixelAt (80 - 2 - 8, 2 + 8 + 1);
    const auto lampOn = on.getPixelAt (80 - 2 - 8, 2 + 8 + 2);
    EXPECT_GT (lampOn.getPerceivedBrightness(), lampOff.getPerceivedBrightness() + 0.2f) << "lit";
    EXPECT_LT (lampHalf.getPerceivedBrightness(), lampOn.getPerceivedBrightness() - 0.2f) << "still dark at 0.5";
}

} // namespace
} // namespace tovan
