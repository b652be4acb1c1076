/*
 * Checks the look-and-feel against the theme of the applied skin: colour ids, tooltip placement,
 * menu item sizes, and the faces and heights of fonts. A final test paints a sheet of menus,
 * tooltips, buttons, a text field and an alert box in three skins and writes it as a PNG. The skin
 * is shared state, so each test applies a ScopedSkin before it makes a LookAndFeel. After a skin
 * change on a living object, refreshColours has to be called before its results are read.
 */
#include "gui/LookAndFeel.h"
#include "gui/compat/StringBounds.h"
#include "tests/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

namespace tovan
{
namespace
{
using test::ScopedSkin;

TEST (LookAndFeel, ColourIdsFollowEachSkin)
{
    for (const auto skin : { Skin::light, Skin::dark, Skin::onyx })
    {
        ScopedSkin applied (skin);
        // Made anew for each skin and after it is applied: no refreshColours call follows here, so
        // the colours under test are those the constructor sets.
        const LookAndFeel laf;
        const auto& t = Theme::get();
        const auto light = skin == Skin::light;
        const auto accent = Theme::skinAccent();
        // On the light skin the highlight has two layers, the accent at 20 % with the text colour
        // at 4 % over it. The other skins use a single layer of the primary accent at 16 %.
        const auto highlight = light ? accent.withAlpha (0.2f).overlaidWith (t.text.withAlpha (0.04f))
                                     : t.accent.primary.withAlpha (0.16f);
        // Two entries depend on the skin beyond the theme's own values: light tooltips swap the
        // text and popup colours, and the light caret takes the text colour instead of the accent.
        const std::pair<int, juce::Colour> expected[] = {
            { juce::PopupMenu::backgroundColourId, t.popup },
            { juce::PopupMenu::textColourId, t.text },
            { juce::PopupMenu::highlightedBackgroundColourId, highlight },
            { juce::PopupMenu::highlightedTextColourId, t.text },
            { juce::TextEditor::backgroundColourId, t.base },
            { juce::TextEditor::textColourId, t.text },
            { juce::TextEditor::highlightColourId, accent.withAlpha (0.35f) },
            { juce::TextEditor::highlightedTextColourId, t.text },
            { juce::TextEditor::outlineColourId, t.outline },
            { juce::TextEditor::focusedOutlineColourId, accent },
            { juce::CaretComponent::caretColourId, light ? t.text : t.accent.primary },
            { juce::AlertWindow::backgroundColourId, t.popup },
            { juce::AlertWindow::textColourId, t.text },
            { juce::AlertWindow::outlineColourId, t.outline },
            { juce::TextButton::buttonColourId, t.control },
            { juce::TextButton::textColourOffId, t.text },
            { juce::TextButton::textColourOnId, t.text },
            { juce::ScrollBar::thumbColourId, t.outline },
            { juce::TooltipWindow::backgroundColourId, light ? t.text : t.popup },
            { juce::TooltipWindow::textColourId, light ? t.popup : t.text },
            { juce::TooltipWindow::outlineColourId, t.outline },
        };
        for (const auto& [id, colour] : expected)
            EXPECT_EQ (laf.findColour (id), colour)
                << "skin " << static_cast<int> (skin) << " id 0x" << juce::String::toHexString (id);

        // JUCE's getter is not const, hence the cast. The scheme is copied into a local and only
        // read.
        auto scheme = const_cast<LookAndFeel&> (laf).getCurrentColourScheme();
        using UI = juce::LookAndFeel_V4::ColourScheme;
        EXPECT_EQ (scheme.getUIColour (UI::windowBackground), t.window);
        EXPECT_EQ (scheme.getUIColour (UI::menuBackground), t.popup);
        EXPECT_EQ (scheme.getUIColour (UI::highlightedText), t.base);
        EXPECT_EQ (scheme.getUIColour (UI::highlightedFill), t.accent.primary);
    }
}

TEST (LookAndFeel, LightTooltipsAreDarkAndOthersUseThePopupColour)
{
    {
        // The block ends the light skin before onyx is applied, so the two scoped skins do not
        // overlap.
        ScopedSkin light (Skin::light);
        const LookAndFeel laf;
        EXPECT_LT (laf.findColour (juce::TooltipWindow::backgroundColourId).getPerceivedBrightness(), 0.3f);
    }
    ScopedSkin onyx (Skin::onyx);
    const LookAndFeel laf;
    // Literal colours, unlike the theme lookups of the previous test, so a change to the onyx
    // palette itself is noticed here.
    EXPECT_EQ (laf.findColour (juce::TooltipWindow::backgroundColourId), juce::Colour (0xff15151a));
    EXPECT_EQ (laf.findColour (juce::TooltipWindow::textColourId), juce::Colour (0xffedeaf2));
}

TEST (LookAndFeel, TooltipBoundsFlipAndStayInside)
{
    ScopedSkin skin (Skin::dark);
    LookAndFeel laf;
    const juce::Rectangle<int> parent (0, 0, 800, 600);
    const juce::String tip ("Depth: how far the sweep goes");
    const auto font = Theme::font (12.5f);
    // The padding is 12 px on the left and right and 7 px above and below, if split evenly. Both
    // sizes come from the same font the tooltip uses, so the expectations hold whichever face is
    // loaded.
    const auto w = compat::stringWidth (font, tip) + 24;
    const auto h = static_cast<int> (std::ceil (font.getHeight())) + 14;

    // The point lies left of and above the parent's centre (400, 300), so the tip goes right by 24
    // and down by 6. Past the centre the gap to the left is 12, half of that, while the vertical
    // gap stays 6.
    EXPECT_EQ (laf.getTooltipBounds (tip, { 100, 100 }, parent), juce::Rectangle<int> (124, 106, w, h));
    EXPECT_EQ (laf.getTooltipBounds (tip, { 700, 500 }, parent), juce::Rectangle<int> (700 - w - 12, 500 - h - 6, w, h))
        << "right of and below the centre: up and to the left";

    const auto corner = laf.getTooltipBounds (tip, { 799, 599 }, parent);
    EXPECT_TRUE (parent.contains (corner));
    EXPECT_LT (corner.getRight(), 799);
    EXPECT_LT (corner.getBottom(), 599);

    // The area spans y 560 to 600 with its centre at 580, so a point at 590 flips the tip upwards
    // to 590 - h - 6. For any h above 24 that is higher than 560, and the tip has to be pushed
    // back down.
    const auto nearLeft = laf.getTooltipBounds (tip, { 2, 590 }, { 0, 560, 800, 40 });
    EXPECT_TRUE (juce::Rectangle<int> (0, 560, 800, 40).contains (nearLeft)) << "clamped inside a short area";

    const auto longTip = laf.getTooltipBounds (juce::String::repeatedString ("wide ", 100), { 10, 10 }, parent);
    EXPECT_EQ (longTip.getWidth(), 336 + 24) << "the text width is capped";

    // The tip is larger than 60 by 20 in both directions, so no position fits and the bounds
    // become the area itself.
    const auto cramped = laf.getTooltipBounds (tip, { 10, 10 }, { 0, 0, 60, 20 });
    EXPECT_EQ (cramped, juce::Rectangle<int> (0, 0, 60, 20)) << "cut to the area";
}

TEST (LookAndFeel, MenuItemSizes)
{
    ScopedSkin skin (Skin::onyx);
    LookAndFeel laf;
    int w = 0, h = 0;
    // For a separator the text is empty and the standard height of 40 has no effect: the size is
    // fixed at 50 by 9.
    laf.getIdealPopupMenuItemSize ({}, true, 40, w, h);
    EXPECT_EQ (w, 50);
    EXPECT_EQ (h, 9);

    for (const auto& text : { juce::String ("Interface size"), juce::String ("Load Default preset"),
                              juce::String::repeatedString ("A very long menu entry ", 8) })
    {
        laf.getIdealPopupMenuItemSize (text, false, 17, w, h);
        EXPECT_EQ (h, 30) << "the standard height is ignored";
        // The width is measured in the semi-bold face plus 56 for the space around the text. The
        // 184 characters of the last entry follow the same formula, so the width has no upper
        // limit here.
        EXPECT_EQ (w, compat::stringWidth (Theme::font (13.0f, Weight::semiBold), text) + 56);
    }
    EXPECT_EQ (laf.getPopupMenuBorderSize(), 6);
}

TEST (LookAndFeel, DefaultFontRoutesToTheSkinsFaces)
{
    ScopedSkin skin (Skin::dark);
    {
        LookAndFeel laf;
        // A juce::Font without a named face asks the default look-and-feel for its typeface, so
        // the object must be installed before the fonts below can resolve to the theme's faces.
        juce::LookAndFeel::setDefaultLookAndFeel (&laf);
        laf.refreshColours();

        EXPECT_EQ (juce::Font (14.0f).getTypefacePtr(), Theme::typeface (Weight::regular));
        EXPECT_EQ (juce::Font (14.0f, juce::Font::bold).getTypefacePtr(), Theme::typeface (Weight::semiBold));
        // Without this the bold check above would pass even if both weights resolved to one face.
        EXPECT_NE (Theme::typeface (Weight::regular), Theme::typeface (Weight::semiBold));

        Theme::apply (Skin::onyx, ScopedSkin::testAccent());
        // JUCE caches typefaces by name and style, so a lookup after the switch could return a
        // face of the previous skin. The checks below require that refreshColours is enough to get
        // the new one.
        laf.refreshColours();
        EXPECT_EQ (juce::Font (14.0f).getTypefacePtr(), Theme::typeface (Weight::regular)) << "after a skin switch";
        EXPECT_EQ (juce::Font (14.0f, juce::Font::bold).getTypefacePtr(), Theme::typeface (Weight::regular))
            << "one plate face for every weight on onyx";

        const juce::Font named ("DejaVu Sans", 14.0f, juce::Font::plain);
        EXPECT_NE (named.getTypefacePtr(), Theme::typeface (Weight::regular)) << "named faces are left alone";

        // JUCE does not own the default look-and-feel, so it is uninstalled before laf is
        // destroyed at the end of this block.
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }
    // Drops the faces cached while laf was installed, so that later tests in the same process do
    // not pick them up.
    juce::Typeface::clearTypefaceCache();
}

TEST (LookAndFeel, FontsOfMenusButtonsAndAlerts)
{
    ScopedSkin skin (Skin::dark);
    LookAndFeel laf;
    juce::TextButton button;
    EXPECT_EQ (laf.getPopupMenuFont().getHeight(), Theme::font (13.0f).getHeight());
    // Compared by typeface instead of height, since the medium weight is what sets the button font
    // apart from the menu font of the same size.
    EXPECT_EQ (laf.getTextButtonFont (button, 24).getTypefacePtr(),
               Theme::font (13.0f, Weight::medium).getTypefacePtr());
    EXPECT_EQ (laf.getAlertWindowTitleFont().getHeight(), Theme::font (16.0f).getHeight());
    EXPECT_EQ (laf.getAlertWindowMessageFont().getHeight(), Theme::font (14.0f).getHeight());
    EXPECT_EQ (laf.getAlertWindowFont().getHeight(), Theme::font (13.5f).getHeight());
}

//==================================================================================================
/** A sheet of what the look-and-feel paints, drawn through its own functions: a menu with every
    kind of row, a tooltip, text buttons, a text editor, an alert box and the resize corner. */
juce::Image lookAndFeelSheet (float scale)
{
    constexpr int width = 300, height = 560;
    return test::paintImage (
        width, height,
        [] (juce::Graphics& g)
        {
            // Created inside the paint callback, so it takes its colours from whichever skin the
            // caller has applied at that moment.
            LookAndFeel laf;
            const auto& theme = Theme::get();
            g.fillAll (theme.window);

            // Menu: 6 px border, a section header, rows of 30 and a separator of 9.
            constexpr int menuWidth = 240;
            {
                juce::Graphics::ScopedSaveState state (g);
                g.setOrigin (10, 10);
                // The height has to agree with the rows drawn below: 6 + 22 + 6 * 30 + 9 + 6 =
                // 223. Adding or removing a row means changing the factor 6.
                laf.drawPopupMenuBackground (g, menuWidth, 6 + 22 + 6 * 30 + 9 + 6);
                int y = 6;
                laf.drawPopupMenuSectionHeader (g, { 0, y, menuWidth, 22 }, "Dezerador  v1.0.12");
                y += 22;
                // Captures y by reference and moves it on by 30 after each row, so the order of
                // the calls is the order on the sheet.
                auto row =
                    [&] (const char* text, bool active, bool highlighted, bool ticked, bool sub, const char* shortcut)
                {
                    laf.drawPopupMenuItem (g, { 0, y, menuWidth, 30 }, false, active, highlighted, ticked, sub, text,
                                           shortcut, nullptr, nullptr);
                    y += 30;
                };
                row ("Interface size", true, true, false, true, "");
                row ("Skin", true, false, false, true, "Ctrl+K");
                laf.drawPopupMenuItem (g, { 0, y, menuWidth, 9 }, true, true, false, false, false, {}, {}, nullptr,
                                       nullptr);
                y += 9;
                row ("125%", true, false, true, false, "");
                row ("Ticked, inactive, highlighted", false, true, true, false, "");
                row ("Undo", true, false, false, false, "Ctrl+Z");
                row ("A menu entry far too long for its row", true, false, false, false, "");
            }

            // Tooltip.
            {
                const juce::String tip ("Depth: how far the sweep goes");
                // Only the size is used. The position comes from the origin set below, at y 270,
                // clear of the menu that ends at 233.
                const auto bounds = laf.getTooltipBounds (tip, { 0, 0 }, { 0, 0, 800, 600 });
                juce::Graphics::ScopedSaveState state (g);
                g.setOrigin (10, 270);
                laf.drawTooltip (g, tip, bounds.getWidth(), bounds.getHeight());
            }

            // Text buttons, idle and highlighted, and a text editor.
            {
                juce::TextButton save ("Save"), cancel ("Cancel");
                juce::TextEditor field;
                for (auto* c : std::initializer_list<juce::Component*> { &save, &cancel, &field })
                    c->setLookAndFeel (&laf);
                save.setBounds (0, 0, 90, 30);
                cancel.setBounds (0, 0, 90, 30);
                // No mouse is involved, so the hover look is forced through the button's state.
                cancel.setState (juce::Button::buttonOver);
                field.setBounds (0, 0, 200, 28);
                // This also becomes the font for text inserted later, so it takes effect on the
                // text set three lines down.
                field.applyFontToAllText (Theme::font (13.0f));
                field.setJustification (juce::Justification::centredLeft);
                field.setIndents (8, 0);
                field.setText ("Wide chorus", false);
                // Painted straight into the sheet so that they are as crisp at 2x as a window is.
                const std::pair<juce::Component*, juce::Point<int>> placed[] = { { &save, { 10, 320 } },
                                                                                 { &cancel, { 110, 320 } },
                                                                                 { &field, { 10, 360 } } };
                for (const auto& [component, origin] : placed)
                {
                    juce::Graphics::ScopedSaveState state (g);
                    // Each component paints in its own coordinates, from its top left corner. The
                    // origin therefore decides where it lands, and all three can keep bounds at
                    // (0, 0).
                    g.setOrigin (origin);
                    component->paintEntireComponent (g, true);
                }
                // A look-and-feel must not be destroyed while a component still refers to it, so
                // each one is detached before the objects go.
                for (auto* c : std::initializer_list<juce::Component*> { &save, &cancel, &field })
                    c->setLookAndFeel (nullptr);
            }

            // Alert box outline with a laid-out message, and the resize corner.
            {
                juce::Graphics::ScopedSaveState state (g);
                g.setOrigin (10, 400);
                // Never shown: the window only supplies the size and colours that drawAlertBox
                // reads, while the text comes from the layout built below.
                juce::AlertWindow alert ("Save preset", "Name the preset", juce::MessageBoxIconType::NoIcon);
                alert.setLookAndFeel (&laf);
                alert.setSize (240, 110);
                juce::AttributedString message;
                message.append ("Name the preset", laf.getAlertWindowMessageFont(), theme.text);
                juce::TextLayout layout;
                layout.createLayout (message, 200.0f);
                laf.drawAlertBox (g, alert, { 20, 20, 200, 40 }, layout);
                alert.setLookAndFeel (nullptr);
            }
            {
                juce::Graphics::ScopedSaveState state (g);
                g.setOrigin (260, 520);
                laf.drawCornerResizer (g, 18, 18, false, false);
            }
        },
        scale);
}

TEST (LookAndFeel, SheetInEverySkin)
{
    // The sheet's alert box is a juce::AlertWindow, which JUCE sizes from the display's metrics.
    if (!test::prepareDisplay())
        GTEST_SKIP() << "no display: the sheet's alert box is an alert window, which needs one";

    for (const float scale : { 1.0f, 2.0f })
    {
        const auto w = juce::roundToInt (300 * scale);
        // Three sheets side by side, one per skin: 900 by 560 at scale 1 and 1800 by 1120 at scale
        // 2.
        juce::Image sheet (juce::Image::ARGB, w * 3, juce::roundToInt (560 * scale), true);
        {
            // The block ends this context before the sheet is written, so all drawing has reached
            // the image by then.
            juce::Graphics g (sheet);
            int x = 0;
            for (const auto skin : { Skin::light, Skin::dark, Skin::onyx })
            {
                ScopedSkin applied (skin);
                // The point checked below, (12, 14) before scaling, is 2 px in and 4 px down from
                // the menu's corner at (10, 10). That is inside the 6 px border above the header,
                // so only the menu background is painted there.
                const auto image = lookAndFeelSheet (scale);
                // The highlighted row and the menu background carry the skin's colours.
                EXPECT_EQ (image.getPixelAt (juce::roundToInt (12 * scale), juce::roundToInt (14 * scale)),
                           Theme::get().popup);
                g.drawImageAt (image, x, 0);
                x += w;
            }
        }
        test::writePng (sheet,
                        test::snapshotFolder().getChildFile ("look-and-feel@" + juce::String (scale, 0) + "x.png"));
    }
}

} // namespace
} // namespace tovan
