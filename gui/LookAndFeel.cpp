/*
 * Dresses stock JUCE components in the current skin by overriding JUCE's paint, font and size
 * callbacks. Colour travels by two routes: refreshColours copies theme values into JUCE colour
 * ids, which the tooltip painter and JUCE's own drawing look up, while the other painters here ask
 * Theme at each call. So refreshColours has to run after a skin change, or tooltips keep the old
 * colours next to menus that already show the new ones. JUCE asks for menu item sizes and tooltip
 * bounds before it paints, and those methods allow for the paddings the painters use, so a change
 * on one side needs the matching change on the other.
 */
#include "gui/LookAndFeel.h"

#include "gui/Draw.h"
#include "gui/Text.h"
#include "gui/Theme.h"
#include "gui/compat/StringBounds.h"

namespace tovan
{
namespace
{
using Just = juce::Justification;

// Corner of the highlight behind a menu item outside the light skin, which uses 4 instead.
constexpr float popupCorner = 5.0f;
constexpr int menuBorder = 6;
constexpr int separatorWidth = 50, separatorHeight = 9;
// The extra 56 covers 28 of side margins, 12 of tick column and 16 spare at the right end of the
// text, enough for the chevron's slot of 10 and a gap of 6.
constexpr int itemHeight = 30, itemExtraWidth = 56;
// With the 12 px padding on either side, this caps a tooltip at 360 px wide.
constexpr int tooltipMaxTextWidth = 336;
constexpr float tooltipFontSize = 12.5f;

bool lightSkin() { return Theme::get().skin == Skin::light; }

// Translucent on either path, so it must be painted over the menu's fill. Both the JUCE colour id
// and drawPopupMenuItem take it from here, which keeps them equal.
juce::Colour menuHighlight()
{
    const auto& theme = Theme::get();
    if (theme.skin == Skin::light)
        return Theme::skinAccent().withAlpha (0.2f).overlaidWith (theme.text.withAlpha (0.04f));
    return theme.accent.primary.withAlpha (0.16f);
}

// Used both to measure a tooltip and to draw it; with two different fonts the box would not match
// its text.
juce::Font tooltipFont() { return Theme::font (tooltipFontSize, Weight::regular); }

/** (x, y, w, h) with negative sizes raised to 0. */
juce::Rectangle<int> box (int x, int y, int w, int h) { return { x, y, std::max (w, 0), std::max (h, 0) }; }
// The arguments must be all int or all float: a mixture makes the call ambiguous between the two
// overloads, hence the casts at the call sites.
juce::Rectangle<float> box (float x, float y, float w, float h)
{
    return { x, y, std::max (w, 0.0f), std::max (h, 0.0f) };
}

// A 1 px stroke lies half on each side of its path. With the path moved in by 0.5, the stroke
// fills the outermost pixel row exactly instead of being blurred and cut off at the edge. The
// result starts at (0.5, 0.5), so it suits only areas whose origin is 0, 0.
juce::Rectangle<float> halfPixelInset (float width, float height)
{
    return box (0.5f, 0.5f, width - 1.0f, height - 1.0f);
}

void drawTickDot (juce::Graphics& g, juce::Rectangle<float> tickColumn)
{
    const auto dot = juce::Rectangle<float> (6.0f, 6.0f).withCentre (tickColumn.getCentre());
    const auto& theme = Theme::get();
    if (theme.skin == Skin::light)
        g.setColour (Theme::skinAccent());
    else
        g.setGradientFill (juce::ColourGradient (theme.accent.primary, dot.getTopLeft(), theme.accent.secondary,
                                                 dot.getBottomRight(), false));
    g.fillEllipse (dot);
}

void drawSubmenuChevron (juce::Graphics& g, juce::Rectangle<float> textColumn, juce::Rectangle<float> row)
{
    // The chevron is 6 wide and 8 high, centred in a slot of up to 10 px at the right end of the
    // text column. With the column ending at 200, ax is 200 - 10 + 2 = 192 and the tip lies at
    // 198.
    const auto slot = std::min (textColumn.getWidth(), 10.0f);
    const auto ax = textColumn.getRight() - slot + (slot - 6.0f) / 2.0f;
    const auto ay = row.getY() + (row.getHeight() - 8.0f) / 2.0f;
    juce::Path chevron;
    chevron.startNewSubPath (ax, ay);
    chevron.lineTo (ax + 6.0f, ay + 4.0f);
    chevron.lineTo (ax, ay + 8.0f);
    g.setColour (Theme::get().textDim);
    g.strokePath (chevron, juce::PathStrokeType (1.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
} // namespace

// Fills the colour ids at once, so a component that looks one up before the first skin change
// already gets theme colours.
LookAndFeel::LookAndFeel() { refreshColours(); }

LookAndFeel::~LookAndFeel() = default;

void LookAndFeel::refreshColours()
{
    const auto& theme = Theme::get();
    const auto light = theme.skin == Skin::light;
    const auto accent = Theme::skinAccent();

    // Has to come before the table below: LookAndFeel_V4 rewrites its component colour ids from
    // the scheme, which would undo the individual settings. The nine colours are matched by
    // position, so their order matters.
    setColourScheme ({ theme.window, theme.widget, theme.popup, theme.hairline, theme.text, theme.popup, theme.base,
                       theme.accent.primary, theme.text });

    // Overrides where the scheme's own choice does not fit. The light skin turns tooltips around,
    // with the text colour as background and the popup colour as text; drawTooltip relies on these
    // ids for that.
    const std::pair<int, juce::Colour> ids[] = {
        { juce::PopupMenu::backgroundColourId, theme.popup },
        { juce::PopupMenu::textColourId, theme.text },
        { juce::PopupMenu::highlightedBackgroundColourId, menuHighlight() },
        { juce::PopupMenu::highlightedTextColourId, theme.text },
        { juce::TextEditor::backgroundColourId, theme.base },
        { juce::TextEditor::textColourId, theme.text },
        { juce::TextEditor::highlightColourId, accent.withAlpha (0.35f) },
        // Selected text keeps the text colour: the scheme's highlighted text (the base colour, for
        // text on a solid accent) reads at little over 2:1 on this translucent highlight.
        { juce::TextEditor::highlightedTextColourId, theme.text },
        { juce::TextEditor::outlineColourId, theme.outline },
        { juce::TextEditor::focusedOutlineColourId, accent },
        { juce::CaretComponent::caretColourId, light ? theme.text : theme.accent.primary },
        { juce::AlertWindow::backgroundColourId, theme.popup },
        { juce::AlertWindow::textColourId, theme.text },
        { juce::AlertWindow::outlineColourId, theme.outline },
        { juce::TextButton::buttonColourId, theme.control },
        { juce::TextButton::textColourOffId, theme.text },
        { juce::TextButton::textColourOnId, theme.text },
        { juce::ScrollBar::thumbColourId, theme.outline },
        { juce::TooltipWindow::backgroundColourId, light ? theme.text : theme.popup },
        { juce::TooltipWindow::textColourId, light ? theme.popup : theme.text },
        { juce::TooltipWindow::outlineColourId, theme.outline },
    };
    // Storing a colour here repaints nothing; visible components show the change at their next
    // paint.
    for (const auto& [id, colour] : ids)
        setColour (id, colour);

    // JUCE remembers the typeface it found for its default font; the skin decides which face that
    // is, so after a change it must ask again.
    juce::Typeface::clearTypefaceCache();
}

juce::Typeface::Ptr LookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    // Only JUCE's placeholder name for the default sans-serif is redirected. A font that names a
    // typeface of its own goes straight to JUCE's lookup.
    if (font.getTypefaceName() == juce::Font::getDefaultSansSerifFontName())
    {
        // On onyx every weight maps to the one plate face (Theme::typeface gives it for anything but
        // extra bold); on the other skins bold becomes semi-bold Geist.
        auto face = Theme::typeface (font.isBold() ? Weight::semiBold : Weight::regular);
        // Without a face from the theme, JUCE's own lookup below still supplies one, so text is
        // drawn either way.
        if (face != nullptr)
            return face;
    }
    return juce::LookAndFeel::getTypefaceForFont (font);
}

//==================================================================================================
void LookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool highlighted,
                                        bool down)
{
    // The background colour JUCE hands over is ignored, so a colour set on a single button has no
    // effect here.
    const auto& theme = Theme::get();
    const auto r = halfPixelInset (static_cast<float> (button.getWidth()), static_cast<float> (button.getHeight()));

    if (!lightSkin())
    {
        // Pressed is tested before hovered because a button under the pointer is usually both, and
        // the press has to win.
        g.setColour (down ? theme.popup : highlighted ? theme.controlHover : theme.control);
        g.fillRoundedRectangle (r, 5.0f);
        g.setColour (theme.outline);
        g.drawRoundedRectangle (r, 5.0f, 1.0f);
        return;
    }

    // Leaves more room below the key than above it. A button of 80 x 24 gives r a size of 79 x 23
    // and the key 77 x 18 at (1.5, 1.5), so the key ends at 19.5, with 4.5 px free beneath it.
    const auto key = box (r.getX() + 1.0f, r.getY() + 1.0f, r.getWidth() - 2.0f, r.getHeight() - 5.0f);
    draw::raised (g, key, 4.0f, highlighted ? theme.controlHover : theme.control, down ? 0.7f : 0.0f);
    // Passing false asks about the button itself and leaves out focus held by a child.
    if (button.hasKeyboardFocus (false))
        draw::focusRing (g, key, 4.0f);
}

// The button's height is not used: a taller button keeps the same text size.
juce::Font LookAndFeel::getTextButtonFont (juce::TextButton&, int) { return Theme::font (13.0f, Weight::medium); }

//==================================================================================================
void LookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>& textArea,
                                juce::TextLayout& layout)
{
    const auto& theme = Theme::get();
    // JUCE has already laid out the title and message with the fonts returned below, so the layout
    // only needs drawing into its area. The pixels outside the rounded corners are left unpainted.
    const auto bounds = alert.getLocalBounds().toFloat();
    g.setColour (theme.popup);
    g.fillRoundedRectangle (bounds, 8.0f);
    g.setColour (theme.outline);
    g.drawRoundedRectangle (halfPixelInset (bounds.getWidth(), bounds.getHeight()), 8.0f, 1.0f);
    layout.draw (g, textArea.toFloat());
}

juce::Font LookAndFeel::getAlertWindowTitleFont() { return Theme::font (16.0f, Weight::semiBold); }
juce::Font LookAndFeel::getAlertWindowMessageFont() { return Theme::font (14.0f, Weight::regular); }
juce::Font LookAndFeel::getAlertWindowFont() { return Theme::font (13.5f, Weight::regular); }

//==================================================================================================
void LookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor&)
{
    // The theme is read directly, so a background colour set on one editor does not show. The
    // radius of 5 matches the outline's; a different one would let the fill stick out at the
    // corners or leave gaps there.
    g.setColour (Theme::get().base);
    g.fillRoundedRectangle (box (0.0f, 0.0f, static_cast<float> (width), static_cast<float> (height)), 5.0f);
}

void LookAndFeel::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    // Passing true also counts focus held by a child of the editor.
    g.setColour (editor.hasKeyboardFocus (true) ? Theme::skinAccent() : Theme::get().outline);
    g.drawRoundedRectangle (halfPixelInset (static_cast<float> (width), static_cast<float> (height)), 5.0f, 1.0f);
}

//==================================================================================================
void LookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    const auto& theme = Theme::get();
    g.setColour (theme.popup);
    // Filled to the square corners, so no pixel of the menu's area is left unpainted.
    g.fillRect (0, 0, width, height);
    g.setColour (theme.outline);
    g.drawRect (0, 0, width, height, 1);
}

void LookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                     bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                     const juce::String& text, const juce::String& shortcutKeyText,
                                     const juce::Drawable*, const juce::Colour*)
{
    const auto& theme = Theme::get();
    const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();

    if (isSeparator)
    {
        g.setColour (theme.hairline);
        // One pixel high, in the middle: with the separator height of 9 it lies at y + 4, with 4
        // px on either side.
        g.fillRect (box (x + 8, y + h / 2, w - 16, 1));
        return;
    }

    // The inset of 1 px above and below keeps the highlights of neighbouring items 2 px apart.
    const auto row = box (x + 4, y + 1, w - 8, h - 2);
    // A disabled item gets no highlight even under the pointer, so it does not look as if it could
    // be chosen.
    if (isHighlighted && isActive)
    {
        g.setColour (menuHighlight());
        g.fillRoundedRectangle (row.toFloat(), lightSkin() ? 4.0f : popupCorner);
    }

    // Takes off the row's inset of 4 and a padding of 10 on each side. For w = 156 that leaves
    // 128: a tick column of 12 from x + 14 and a text column of 116 from x + 26. The tick column
    // is kept for unticked items too, so all labels line up. In an item of 28 px or less both
    // columns are empty.
    const auto usable = std::max (w - 8 - 20, 0);
    const auto tickWidth = std::min (usable, 12);
    const auto tickColumn = juce::Rectangle<int> (x + 14, row.getY(), tickWidth, row.getHeight());
    const auto textColumn = juce::Rectangle<int> (x + 14 + tickWidth, row.getY(), usable - tickWidth, row.getHeight());

    if (isTicked)
        drawTickDot (g, tickColumn.toFloat());

    g.setFont (isTicked ? Theme::font (13.0f, Weight::semiBold) : getPopupMenuFont());
    g.setColour (isActive ? theme.text : theme.textFaint);
    text::drawFittedText (g, text, textColumn, Just::centredLeft, 1);

    // Chevron and shortcut share the right end of the text column, so only one is drawn, and the
    // submenu takes precedence.
    if (hasSubMenu)
    {
        drawSubmenuChevron (g, textColumn.toFloat(), row.toFloat());
    }
    else if (shortcutKeyText.isNotEmpty())
    {
        g.setColour (theme.textFaint);
        text::drawText (g, shortcutKeyText, textColumn, Just::centredRight, true);
    }
}

void LookAndFeel::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area,
                                              const juce::String& sectionName)
{
    // The name starts at x + 14, in line with the tick column, and sits 3 px above the bottom
    // edge. Raising the height to 3 before taking 3 off keeps it from going negative in a very low
    // header.
    g.setFont (Theme::font (11.5f, Weight::semiBold));
    g.setColour (Theme::get().textFaint);
    text::drawFittedText (g, sectionName,
                          box (area.getX() + 14, area.getY(), area.getWidth() - 28, std::max (area.getHeight(), 3) - 3),
                          Just::bottomLeft, 1);
}

juce::Font LookAndFeel::getPopupMenuFont() { return Theme::font (13.0f, Weight::regular); }

void LookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int, int& idealWidth,
                                             int& idealHeight)
{
    if (isSeparator)
    {
        idealWidth = separatorWidth;
        idealHeight = separatorHeight;
        return;
    }
    // Measured in semi-bold, the weight of a ticked item, so the width also holds when the item is
    // ticked. A text 100 px wide gives 156.
    idealWidth = compat::stringWidth (Theme::font (13.0f, Weight::semiBold), text) + itemExtraWidth;
    idealHeight = itemHeight;
}

int LookAndFeel::getPopupMenuBorderSize() { return menuBorder; }

//==================================================================================================
juce::Rectangle<int> LookAndFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> mouse,
                                                    juce::Rectangle<int> parentArea)
{
    // The box is the text plus 12 px on each side, and one line of text plus 14 in height.
    // drawTooltip uses the same 12 and takes only 8 off the height, so the line has 6 px to spare.
    const auto font = tooltipFont();
    const auto textWidth = std::min (compat::stringWidth (font, tipText), tooltipMaxTextWidth);
    const auto width = textWidth + 24;
    const auto height = static_cast<int> (std::ceil (font.getHeight())) + 14;

    // Opens towards the roomier half of the parent. With the centre at 500 and a width of 100, a
    // pointer at 600 gives x = 488, so the box ends 12 px left of it; a pointer at 400 gives x =
    // 424.
    const auto x = mouse.x > parentArea.getCentreX() ? mouse.x - width - 12 : mouse.x + 24;
    const auto y = mouse.y > parentArea.getCentreY() ? mouse.y - height - 6 : mouse.y + 6;

    // Moves the box back inside the parent, and shrinks it if it is larger than the parent.
    return juce::Rectangle<int> (x, y, width, height).constrainedWithin (parentArea);
}

void LookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    // The colours come from the ids set in refreshColours, where the light skin's reversed pair is
    // chosen, so this code needs no skin test.
    const auto bounds = box (0.0f, 0.0f, static_cast<float> (width), static_cast<float> (height));
    g.setColour (findColour (juce::TooltipWindow::backgroundColourId));
    g.fillRoundedRectangle (bounds, 5.0f);
    g.setColour (findColour (juce::TooltipWindow::outlineColourId));
    g.drawRoundedRectangle (halfPixelInset (bounds.getWidth(), bounds.getHeight()), 5.0f, 1.0f);

    g.setColour (findColour (juce::TooltipWindow::textColourId));
    g.setFont (tooltipFont());
    text::drawFittedText (g, text, box (12, 4, width - 24, height - 8), Just::centredLeft, 1);
}

//==================================================================================================
void LookAndFeel::drawCornerResizer (juce::Graphics& g, int width, int height, bool mouseOver, bool dragging)
{
    // Only the picture is dropped on the light skin; this method has no part in how the corner
    // handles the mouse.
    if (lightSkin())
        return;

    g.setColour (Theme::get().textDim.withAlpha (mouseOver || dragging ? 0.9f : 0.45f));
    const auto w = static_cast<float> (width), h = static_cast<float> (height);
    // Three dots, 5 px apart, form a right angle pointing into the corner. For 16 x 16 their
    // centres are (10, 10), (5, 10) and (10, 5).
    for (const auto centre : { juce::Point<float> (w - 6.0f, h - 6.0f), juce::Point<float> (w - 11.0f, h - 6.0f),
                               juce::Point<float> (w - 6.0f, h - 11.0f) })
        g.fillEllipse (juce::Rectangle<float> (2.4f, 2.4f).withCentre (centre));
}

} // namespace tovan
