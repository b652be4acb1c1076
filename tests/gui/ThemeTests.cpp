/*
 * Pins down the exact colours of each skin, the rules that choose a skin, and how the user's
 * choice is stored. The palette tests flatten a theme into a list of numbers and compare it with
 * the tables below, for both theme instances: the one for the window and the one for the screen.
 * The settings tests run in a temporary home folder and reload the settings to imitate a restart.
 * Theme and settings are shared state, so tests put a known skin or a fresh home in place before
 * they check anything.
 */
#include "gui/Theme.h"
#include "gui/UserSettings.h"
#include "gui/onyx/Palette.h"
#include "tests/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

namespace tovan
{
namespace
{
using test::ScopedSkin;
using C = juce::Colour;

// Turns the 20 colours of a theme into numbers in a fixed order. The tables below rely on that
// order by position, so a colour added or moved here has to be added or moved in each of them as
// well.
std::vector<juce::uint32> slots (const Theme& t)
{
    const C all[] = { t.base,     t.window,  t.raised,    t.widget,    t.popup,    t.control,  t.controlHover,
                      t.hairline, t.outline, t.gridMinor, t.gridMajor, t.text,     t.textDim,  t.textFaint,
                      t.textOff,  t.danger,  t.warning,   t.positive,  t.backdrop, t.highlight };
    std::vector<juce::uint32> values;
    for (auto c : all)
        values.push_back (c.getARGB());
    return values;
}

// Replaces the alpha of one dark green-grey, so ink (1.0f) is 0xff1c2218 and smaller values are
// see-through shades of it.
juce::uint32 ink (float alpha) { return C (0xff1c2218).withAlpha (alpha).getARGB(); }

const std::vector<juce::uint32> darkSlots { 0xff07090d, 0xff0d1117, 0xff131821, 0xff11161e, 0xff1a212c,
                                            0xff222a36, 0xff2b3442, 0x14ffffff, 0x26ffffff, 0x0dffffff,
                                            0x1affffff, 0xffe9edf3, 0xff9aa4b3, 0xff808a9a, 0xff3c4452,
                                            0xffff4d5e, 0xffffb547, 0xff3ddc97, 0xff07090d, 0xffffffff };
const std::vector<juce::uint32> lightChromeSlots { 0xffc6c6bf, 0xffd4d4ce, 0xffe2e2dc, 0xffdcdcd6, 0xffecece7,
                                                   0xffecece7, 0xfff6f6f2, 0x26141514, 0x55141514, 0x14141514,
                                                   0x33141514, 0xff141514, 0xff4a4c49, 0xff585a55, 0xffa3a59f,
                                                   0xffd93b2b, 0xffe0a106, 0xff2f9e5b, 0xffbfc1bd, 0xffdcdcd6 };
const std::vector<juce::uint32> onyxSlots { 0xff050506, 0xff0a0a0c, 0xff101013, 0xff0d0d10, 0xff15151a,
                                            0xff17171c, 0xff222229, 0x18edeaf2, 0x2cedeaf2, 0x10edeaf2,
                                            0x22edeaf2, 0xffedeaf2, 0xffaaa7b5, 0xff8a8796, 0xff3a3942,
                                            0xffff6b7a, 0xffffc46b, 0xff8db8ff, 0xff000000, 0xfff2effa };

// On this palette the lines and texts are one ink at different strengths, from 1.0 for text down
// to 0.09 for the minor grid. Danger and warning have colours of their own, and positive is the
// plain ink.
std::vector<juce::uint32> lightScreenSlots()
{
    return { 0xffc4cbb3,  0xffbac1a9,  0xffb3bba2,  0xffb3bba2, 0xffbec5ad, 0xffbec5ad,  0xffc7cdb6,
             ink (0.18f), ink (0.38f), ink (0.09f), ink (0.2f), ink (1.0f), ink (0.86f), ink (0.78f),
             ink (0.3f),  0xff7a2416,  0xff4f4210,  ink (1.0f), 0xff07090d, 0xffcfd5c0 };
}

TEST (Theme, ConstructorHoldsTheDefaultDarkPalette)
{
    const Theme t;
    // The table holds the dark skin as it is after being applied. A newly constructed theme
    // differs from it in two places, so they are changed in a copy.
    auto expected = darkSlots;
    expected[12] = 0xff8e98a8; // textDim before any skin is applied
    expected[13] = 0xff566070; // textFaint
    EXPECT_EQ (slots (t), expected);
    EXPECT_TRUE (t.isDark);
    EXPECT_EQ (t.accent.primary, C (0xffff9a3c));
    EXPECT_EQ (t.accent.secondary, C (0xffff3d6e));
    EXPECT_EQ (t.accent.deep, C (0xffffbf1a));
    EXPECT_EQ (t.accent.extra, C (0xffe4b09a));
    EXPECT_EQ (t.skin, Skin::dark);
}

TEST (Theme, ApplyBuildsBothInstancesForEverySkin)
{
    const auto a = ScopedSkin::testAccent();
    struct Case
    {
        Skin skin;
        std::vector<juce::uint32> chrome, screen;
        bool isDark;
    };
    // Only the light skin has a screen that differs from the rest of the window; in the other two,
    // both instances share one table.
    const Case cases[] = {
        { Skin::dark, darkSlots, darkSlots, true },
        { Skin::light, lightChromeSlots, lightScreenSlots(), false },
        { Skin::onyx, onyxSlots, onyxSlots, true },
    };

    for (const auto& c : cases)
    {
        // Names the skin by its number in a failure message, since the loop runs the same checks
        // for each of them.
        SCOPED_TRACE (static_cast<int> (c.skin));
        // Start from another skin each time: no value of the previous skin may survive.
        ScopedSkin previous (c.skin == Skin::light ? Skin::onyx : Skin::light);
        // Calls apply directly, because the effect of that one call on both instances is what is
        // being tested.
        Theme::apply (c.skin, a);

        EXPECT_EQ (slots (Theme::get()), c.chrome);
        EXPECT_EQ (slots (Theme::screen()), c.screen);
        EXPECT_EQ (Theme::get().isDark, c.isDark);
        EXPECT_EQ (Theme::screen().isDark, c.isDark);
        EXPECT_EQ (Theme::get().skin, c.skin);
    }
}

TEST (Theme, AccentsPerSkinAndInstance)
{
    const auto a = ScopedSkin::testAccent();
    {
        ScopedSkin dark (Skin::dark, a);
        EXPECT_EQ (Theme::get().accent.primary, a.primary);
        EXPECT_EQ (Theme::screen().accent.secondary, a.secondary);
        EXPECT_EQ (Theme::screen().skin, Skin::dark);
    }
    {
        ScopedSkin light (Skin::light, a);
        EXPECT_EQ (Theme::get().accent.primary, a.primary);
        // In the light skin the screen shows its primary accent in the text colour and its
        // secondary in the same ink at 0.8, while deep and extra still come from the accent passed
        // in.
        EXPECT_EQ (Theme::screen().accent.primary, Theme::screen().text) << "the ink";
        EXPECT_EQ (Theme::screen().accent.secondary, C (0xff1c2218).withAlpha (0.8f));
        EXPECT_EQ (Theme::screen().accent.deep, a.deep);
        EXPECT_EQ (Theme::screen().accent.extra, a.extra);
    }
    // Runs with two quite different accents and expects the same result each time, which shows
    // that this skin uses fixed colours and not those handed to it.
    for (auto accent : { a, Accent { C (0xff00ff00), C (0xff0000ff), C (0xffff0000), C (0xff000000) } })
    {
        ScopedSkin onyx (Skin::onyx, accent);
        EXPECT_EQ (Theme::get().accent.primary, C (0xffd8ccff)) << "the onyx accent ignores the product's";
        EXPECT_EQ (Theme::get().accent.secondary, C (0xff9ec0ff));
        EXPECT_EQ (Theme::get().accent.deep, C (0xffd8ccff));
        EXPECT_EQ (Theme::get().accent.extra, C (0xff1b1834));
        EXPECT_EQ (Theme::screen().accent.primary, C (0xffedeaf2));
        EXPECT_EQ (Theme::screen().accent.secondary, C (0xffc9c4dc));
        EXPECT_EQ (Theme::screen().accent.deep, C (0xffd8ccff));
        EXPECT_EQ (Theme::screen().skin, Skin::onyx);
    }
}

TEST (Theme, SkinAccent)
{
    auto a = ScopedSkin::testAccent();
    {
        ScopedSkin light (Skin::light, a);
        // With the deep colour that the test accent carries, the light skin tones down the
        // primary: saturation times 0.85 and brightness times 0.82. The next check makes sure that
        // this really changes the colour.
        EXPECT_EQ (Theme::skinAccent(), a.primary.withMultipliedSaturation (0.85f).withMultipliedBrightness (0.82f));
        EXPECT_NE (Theme::skinAccent(), a.primary);
    }
    // With this other deep colour the light skin returns it untouched instead of deriving one. The
    // value stays set for the two blocks after it, which shows that dark and onyx pay no attention
    // to it.
    a.deep = C (0xff884400);
    {
        ScopedSkin light (Skin::light, a);
        EXPECT_EQ (Theme::skinAccent(), a.deep);
    }
    {
        ScopedSkin dark (Skin::dark, a);
        EXPECT_EQ (Theme::skinAccent(), a.primary);
    }
    {
        ScopedSkin onyx (Skin::onyx, a);
        EXPECT_EQ (Theme::skinAccent(), C (0xffd8ccff));
    }
}

TEST (Theme, EffectiveSkinPrecedenceLockThenOverrideThenUser)
{
    ScopedSkin restore (Skin::dark);
    // The lock and the override are shared between tests, so both are cleared first; a value left
    // behind would decide the first result.
    Theme::lockedSkin().reset();
    Theme::skinOverride().reset();
    EXPECT_EQ (Theme::effectiveSkin (Skin::dark), Skin::dark);

    Theme::skinOverride() = Skin::light;
    EXPECT_EQ (Theme::effectiveSkin (Skin::dark), Skin::light);

    // The override is still light at this point, so getting onyx shows that the lock beats the
    // override as well as the user's choice.
    Theme::lockedSkin() = Skin::onyx;
    EXPECT_EQ (Theme::effectiveSkin (Skin::dark), Skin::onyx);
    EXPECT_EQ (Theme::effectiveSkin (Skin::light), Skin::onyx);

    // With the override gone, the lock must still win over the user's choice by itself.
    Theme::skinOverride().reset();
    EXPECT_EQ (Theme::effectiveSkin (Skin::light), Skin::onyx);
}

TEST (Theme, BandColourWrapsAndFollowsTheSkin)
{
    {
        ScopedSkin dark (Skin::dark);
        EXPECT_EQ (bandColour (0), C (0xff3de0ff));
        // Negative indexes are not wrapped: -3 gives the first colour, where wrapping by eight
        // would give the one at 5. Large ones do wrap, as 9 - 8 = 1.
        EXPECT_EQ (bandColour (-3), bandColour (0));
        EXPECT_EQ (bandColour (9), bandColour (1));
        EXPECT_EQ (bandColour (7), C (0xffff5c5c));
    }
    {
        ScopedSkin light (Skin::light);
        EXPECT_EQ (bandColour (1), C (0xff5b3fa8));
        EXPECT_EQ (bandColour (9), C (0xff5b3fa8));
    }
    {
        ScopedSkin onyx (Skin::onyx);
        // This skin has one colour for every band, so negative, ordinary and wrapped indexes must
        // all give the same.
        for (int i : { -1, 0, 3, 8 })
            EXPECT_EQ (bandColour (i), onyx::colours::lilac);
    }
}

//==================================================================================================
class UserSettingsTest : public ::testing::Test
{
protected:
    // Members are built before the constructor body runs and destroyed after the destructor body,
    // so both reloads happen while the temporary home is in place. The first drops settings held
    // from an earlier test, the second those of this one.
    UserSettingsTest() { UserSettings::reload(); }
    ~UserSettingsTest() override { UserSettings::reload(); }

    // Must name the same file that the settings class uses, because one test checks it on disk and
    // another writes it by hand.
    juce::File settingsXml() const { return home.home().getChildFile ("Norvane Engineering/settings.xml"); }

    test::ScopedTempHome home;
};

TEST_F (UserSettingsTest, MissingFileReadsLight) { EXPECT_EQ (UserSettings::getSkin(), Skin::light); }

TEST_F (UserSettingsTest, ChoiceSurvivesARestart)
{
    UserSettings::setSkin (Skin::dark);
    // Checked before the reload, so the file must have been written by setSkin itself.
    ASSERT_TRUE (settingsXml().existsAsFile()) << "saved at once";
    EXPECT_TRUE (settingsXml().loadFileAsString().contains ("dark"));

    UserSettings::reload();
    EXPECT_EQ (UserSettings::getSkin(), Skin::dark);

    // Going back to light as well shows that the stored value is replaced, and not just that a
    // first choice is kept.
    UserSettings::setSkin (Skin::light);
    UserSettings::reload();
    EXPECT_EQ (UserSettings::getSkin(), Skin::light);
}

TEST_F (UserSettingsTest, StoredValues)
{
    struct Case
    {
        Skin chosen;
        const char* stored;
    };
    // Onyx is stored with the same word as light, and that word reads back as light, so a choice
    // of onyx does not survive a reload.
    for (const auto& c :
         { Case { Skin::dark, "dark" }, Case { Skin::light, "instrument" }, Case { Skin::onyx, "instrument" } })
    {
        UserSettings::setSkin (c.chosen);
        UserSettings::reload();
        EXPECT_EQ (UserSettings::settingsFile().getValue ("skin"), c.stored);
    }
}

TEST_F (UserSettingsTest, OnlyExactlyDarkReadsDark)
{
    // The match is exact: other capitals, a trailing space or an empty value all fall back to
    // light. No reload is needed between values, because getSkin sees the change at once.
    for (auto* value : { "Dark", "DARK", "dark ", "instrument", "" })
    {
        UserSettings::settingsFile().setValue ("skin", value);
        EXPECT_EQ (UserSettings::getSkin(), Skin::light) << value;
    }
}

TEST_F (UserSettingsTest, ForeignFileReadsLight)
{
    // Nothing has been saved in this temporary home yet, so the folder is made before the file is
    // written.
    settingsXml().getParentDirectory().createDirectory();
    settingsXml().replaceWithText ("this is not xml <<<");
    // The text was written behind the settings' back, so they have to be reloaded to meet it.
    // Content that cannot be parsed must act like a missing file.
    UserSettings::reload();
    EXPECT_EQ (UserSettings::getSkin(), Skin::light);
}

TEST_F (UserSettingsTest, LockedSkinLeavesTheStoredChoiceAlone)
{
    ScopedSkin restore (Skin::dark);
    UserSettings::setSkin (Skin::dark);
    // The lock takes part only in effectiveSkin; getSkin keeps returning what the user stored,
    // even after a reload with the lock still set.
    Theme::lockedSkin() = Skin::onyx;

    EXPECT_EQ (Theme::effectiveSkin (UserSettings::getSkin()), Skin::onyx);
    UserSettings::reload();
    EXPECT_EQ (UserSettings::getSkin(), Skin::dark);
}

} // namespace
} // namespace tovan
