/*
 * Builds the colour sets for the light, dark and onyx skins and holds them in two process-wide
 * instances, one for chrome and one for screens. The make functions start from a
 * default-constructed Theme, which already carries a full dark palette, and replace slots in it.
 * Theme::apply assigns the results into both instances, so references from Theme::get and
 * Theme::screen stay valid across a change of skin, while colours copied out of them earlier go
 * stale. skinAccent and bandColour read the chrome instance at each call and so follow the latest
 * apply.
 */
#include "gui/Theme.h"

#include "gui/onyx/Palette.h"

namespace tovan
{
namespace
{
using C = juce::Colour;

const C lightScreenInk { 0xff1c2218 };

void setSlots (Theme& t, std::initializer_list<juce::uint32> argb)
{
    // Values reach their slots by position alone, so the list must hold exactly 20 in the order of
    // the array below. The loop has no bound of its own, and jassert checks the count in debug
    // builds only.
    jassert (argb.size() == 20);
    C* slots[] = { &t.base,     &t.window,  &t.raised,    &t.widget,    &t.popup,    &t.control,  &t.controlHover,
                   &t.hairline, &t.outline, &t.gridMinor, &t.gridMajor, &t.text,     &t.textDim,  &t.textFaint,
                   &t.textOff,  &t.danger,  &t.warning,   &t.positive,  &t.backdrop, &t.highlight };
    auto* slot = std::begin (slots);
    for (auto value : argb)
        **slot++ = C (value);
}

// Keeps the constructor's dark palette and lightens just the two dimmer text colours; textDim, for
// example, goes from 8e98a8 to 9aa4b3.
Theme makeDark()
{
    Theme t;
    t.textDim = C (0xff9aa4b3);
    t.textFaint = C (0xff808a9a);
    return t;
}

Theme makeLightChrome()
{
    Theme t;
    setSlots (t, { 0xffc6c6bf, 0xffd4d4ce, 0xffe2e2dc, 0xffdcdcd6, 0xffecece7, 0xffecece7, 0xfff6f6f2,
                   0x26141514, 0x55141514, 0x14141514, 0x33141514, 0xff141514, 0xff4a4c49, 0xff585a55,
                   0xffa3a59f, 0xffd93b2b, 0xffe0a106, 0xff2f9e5b, 0xffbfc1bd, 0xffdcdcd6 });
    t.isDark = false;
    return t;
}

Theme makeLightScreen()
{
    Theme t;
    const auto ink = [] (float alpha) { return lightScreenInk.withAlpha (alpha); };
    t.base = C (0xffc4cbb3);
    t.window = C (0xffbac1a9);
    t.raised = C (0xffb3bba2);
    t.widget = C (0xffb3bba2);
    t.popup = C (0xffbec5ad);
    t.control = C (0xffbec5ad);
    t.controlHover = C (0xffc7cdb6);
    t.hairline = ink (0.18f);
    t.outline = ink (0.38f);
    t.gridMinor = ink (0.09f);
    t.gridMajor = ink (0.2f);
    t.text = lightScreenInk;
    t.textDim = ink (0.86f);
    t.textFaint = ink (0.78f);
    t.textOff = ink (0.3f);
    t.danger = C (0xff7a2416);
    t.warning = C (0xff4f4210);
    t.positive = lightScreenInk;
    // backdrop keeps the constructor's value
    t.highlight = C (0xffcfd5c0);
    t.isDark = false;
    return t;
}

Theme makeOnyx()
{
    Theme t;
    setSlots (t, { 0xff050506, 0xff0a0a0c, 0xff101013, 0xff0d0d10, 0xff15151a, 0xff17171c, 0xff222229,
                   0x18edeaf2, 0x2cedeaf2, 0x10edeaf2, 0x22edeaf2, 0xffedeaf2, 0xffaaa7b5, 0xff8a8796,
                   0xff3a3942, 0xffff6b7a, 0xffffc46b, 0xff8db8ff, 0xff000000, 0xfff2effa });
    t.isDark = true;
    return t;
}

// Onyx wears this accent whatever accent the caller hands to Theme::apply.
const Accent onyxAccent { C (0xffd8ccff), C (0xff9ec0ff), C (0xffd8ccff), C (0xff1b1834) };
} // namespace

Theme::Theme()
{
    setSlots (*this, { 0xff07090d, 0xff0d1117, 0xff131821, 0xff11161e, 0xff1a212c, 0xff222a36, 0xff2b3442,
                       0x14ffffff, 0x26ffffff, 0x0dffffff, 0x1affffff, 0xffe9edf3, 0xff8e98a8, 0xff566070,
                       0xff3c4452, 0xffff4d5e, 0xffffb547, 0xff3ddc97, 0xff07090d, 0xffffffff });
    isDark = true;
    accent = { C (0xffff9a3c), C (0xffff3d6e), C (0xffffbf1a), C (0xffe4b09a) };
    skin = Skin::dark;
}

Theme& Theme::get()
{
    // Built on the first call with the constructor's dark palette, so a read before the first
    // apply still finds every slot filled.
    static Theme chrome;
    return chrome;
}

Theme& Theme::screen()
{
    static Theme screenInstance;
    return screenInstance;
}

std::optional<Skin>& Theme::lockedSkin()
{
    static std::optional<Skin> locked;
    return locked;
}

std::optional<Skin>& Theme::skinOverride()
{
    static std::optional<Skin> overridden;
    return overridden;
}

Skin Theme::effectiveSkin (Skin userSkin)
{
    if (lockedSkin().has_value())
        return *lockedSkin();
    return skinOverride().value_or (userSkin);
}

void Theme::apply (Skin newSkin, Accent newAccent)
{
    auto& chrome = get();
    auto& screenTheme = screen();
    // Has to be read before chrome is overwritten below; afterwards the old skin is gone and the
    // test at the end could not detect a change.
    const auto previousSkin = chrome.skin;

    if (newSkin == Skin::light)
    {
        chrome = makeLightChrome();
        chrome.accent = newAccent;
        chrome.skin = Skin::light;

        screenTheme = makeLightScreen();
        screenTheme.accent = newAccent;
        // Accents on the light screen are drawn in its ink: primary takes the text colour and
        // secondary the same colour at 80 per cent. Only deep and extra still come from the
        // caller's accent.
        screenTheme.accent.primary = screenTheme.text;
        screenTheme.accent.secondary = screenTheme.text.withAlpha (0.8f);
    }
    else if (newSkin == Skin::onyx)
    {
        chrome = makeOnyx();
        chrome.accent = onyxAccent;
        chrome.skin = Skin::onyx;

        screenTheme = chrome;
        screenTheme.accent.primary = C (0xffedeaf2);
        screenTheme.accent.secondary = C (0xffc9c4dc);
    }
    else
    {
        chrome = makeDark();
        chrome.accent = newAccent;
        chrome.skin = newSkin;
        screenTheme = chrome;
    }

    // JUCE caches the typeface it routes the default sans-serif font to; that routing follows the
    // skin, so the cache must not outlive a change of skin.
    if (previousSkin != newSkin)
        juce::Typeface::clearTypefaceCache();
}

juce::Colour Theme::skinAccent()
{
    const auto& theme = get();
    if (theme.skin != Skin::light)
        return theme.accent.primary;
    if (!theme.accent.deep.isTransparent())
        return theme.accent.deep;
    // Scales the primary instead of using a fixed colour: a saturation of 0.6 becomes 0.51 and a
    // brightness of 1.0 becomes 0.82.
    return theme.accent.primary.withMultipliedSaturation (0.85f).withMultipliedBrightness (0.82f);
}

juce::Colour bandColour (int index)
{
    static const C lcd[] = { C (0xff0a5f75), C (0xff5b3fa8), C (0xff9a1f66), C (0xff8f4504),
                             C (0xff5f5300), C (0xff236b30), C (0xff2a54b8), C (0xffa02222) };
    static const C neon[] = { C (0xff3de0ff), C (0xff8f7bff), C (0xffff5fa8), C (0xffffa53d),
                              C (0xffe8e04a), C (0xff5be37d), C (0xff4d9bff), C (0xffff5c5c) };

    const auto skin = Theme::get().skin;
    if (skin == Skin::onyx)
        return onyx::colours::lilac;
    // Negative indices are raised to 0 first, so -3 gives entry 0, while 10 gives 10 & 7 = 2. The
    // mask wraps correctly only because both tables have 8 entries, a power of two.
    const auto entry = static_cast<size_t> (std::max (index, 0) & 7);
    return skin == Skin::light ? lcd[entry] : neon[entry];
}

} // namespace tovan
