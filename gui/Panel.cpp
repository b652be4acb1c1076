/*
 * Paints the background and title of a panel that holds other controls, and offers the same
 * surface, LCD window and readout tag for any rectangle. Panel::paint picks the background from
 * the panel's style and the current skin, then draws the title over it. On the light skin a panel
 * without the screen style gets no background at all, only a title followed by a rule. Title and
 * content are placed separately from the constants at the top, so getContentBounds and paintTitle
 * agree only as long as those constants do.
 */
#include "gui/Panel.h"

#include "gui/DevicePixels.h"
#include "gui/Fonts.h"
#include "gui/Text.h"
#include "gui/Theme.h"
#include "gui/compat/Pixels.h"
#include "gui/compat/StringBounds.h"

namespace tovan
{
namespace
{
using C = juce::Colour;

// Content
constexpr int sideInset = 12;
constexpr int edgeInset = 10;
// Below a title the content starts at 10 + 18 = 28, while the title box ends at 9 + 14 = 23 at the
// latest, which leaves 5 px between them.
constexpr int titleStrip = 18;

// Title
constexpr int titleTop = 9;
constexpr int titleMaxHeight = 14;
constexpr float titleFontSize = 11.0f;
constexpr float lightTitleFontSize = 12.0f;
constexpr float dotSize = 5.0f;
// Half a pixel wider than the dot on each side. Together with dotGap it puts the title text 12 px
// into the title box.
constexpr int dotColumn = 6;
constexpr int dotGap = 6;
constexpr int ruleGap = 10;
constexpr float ruleAlpha = 0.62f;

// Surface
constexpr float panelCorner = 12.0f;
// Below 1, so whatever lies behind the panel shows through a little and the panel must not be
// treated as opaque.
constexpr float surfaceAlpha = 0.92f;
constexpr float sheenTopAlpha = 0.1f;
constexpr float sheenMiddleAlpha = 0.025f;

// LCD window
constexpr float bezelCorner = 8.0f;
constexpr float bezelDarken = 0.32f;
constexpr float bezelEdgeAlpha = 0.55f;
constexpr float frameCorner = 7.0f;
// Measured from the outer edge of the window. The frame starts 1 px in, so 5 px of it stay visible
// around the glass.
constexpr float glassInset = 6.0f;
constexpr float glassCorner = 2.5f;
constexpr float glassBrighten = 0.035f;
constexpr float glassDarken = 0.025f;
constexpr float glassTopLineAlpha = 0.22f;
constexpr float topShadowAlpha = 0.13f;
constexpr float topShadowDepth = 6.0f;
constexpr float leftShadowAlpha = 0.08f;
constexpr float leftShadowDepth = 4.0f;
constexpr float bottomLineAlpha = 0.16f;
constexpr float glareAlpha = 0.06f;
const C frameTop (0xff383d33);
const C frameBottom (0xff23271f);

// Readout tag
constexpr float tagCorner = 4.0f;
// Keep this a whole number: readoutTagWidth cuts it to an int, while paintReadoutTag uses it as it
// is.
constexpr float tagPadding = 8.0f;
constexpr float tagFillAlpha = 0.94f;

bool isLight() { return Theme::get().skin == Skin::light; }

/** A vertical gradient from c1 at y1 to c2 at y2 (a flat fill of c1 when they meet). */
juce::ColourGradient vertical (C c1, float y1, C c2, float y2, float x)
{
    // The end points stay 1 px apart sideways, so the gradient never has zero length, and using c1
    // twice makes it flat.
    if (y2 <= y1)
        return juce::ColourGradient (c1, x, y1, c1, x + 1.0f, y1, false);
    return juce::ColourGradient (c1, x, y1, c2, x, y2, false);
}

/** A rectangle inset by d on every side, its size never below 0. */
juce::Rectangle<float> insetBy (juce::Rectangle<float> r, float d)
{
    // A rectangle too small for the inset collapses to size 0 instead of turning inside out: 10 x
    // 8 inset by 6 becomes 0 x 0. Callers can then test isEmpty.
    return { r.getX() + d, r.getY() + d, std::max (r.getWidth() - 2.0f * d, 0.0f),
             std::max (r.getHeight() - 2.0f * d, 0.0f) };
}

/** The glass's inner shading, glare and edge lines, clipped to the glass. */
void paintGlassShading (juce::Graphics& g, juce::Rectangle<float> glass)
{
    const auto gx = glass.getX(), gy = glass.getY(), gw = glass.getWidth(), gh = glass.getHeight();
    const auto ink = Theme::screen().text;
    const auto white = juce::Colours::white;

    const juce::Graphics::ScopedSaveState saved (g);
    // The shadows have fixed depths, so on a glass smaller than those they would spill onto the
    // frame without this clip. The saved state lifts it again on return.
    g.reduceClipRegion (compat::roundPixelRect (glass));

    g.setColour (ink.withAlpha (glassTopLineAlpha));
    g.fillRect (gx, gy, gw, 1.0f);

    // Starts 1 px down so that it does not darken the top line a second time.
    g.setGradientFill (
        vertical (ink.withAlpha (topShadowAlpha), gy + 1.0f, ink.withAlpha (0.0f), gy + 1.0f + topShadowDepth, gx));
    g.fillRect (gx, gy + 1.0f, gw, topShadowDepth);

    g.setGradientFill (juce::ColourGradient (ink.withAlpha (leftShadowAlpha), gx, gy, ink.withAlpha (0.0f),
                                             gx + leftShadowDepth, gy, false));
    g.fillRect (gx, gy, leftShadowDepth, gh);

    g.setColour (white.withAlpha (bottomLineAlpha));
    g.fillRect (gx, gy + gh - 1.0f, gw, 1.0f);

    // A slanted band, 20% of the glass wide, that leans to the right. On a glass 200 wide it runs
    // from 112 to 152 at the top and from 60 to 100 at the bottom, fading out on the way down.
    juce::Path glare;
    glare.startNewSubPath (gx + 0.56f * gw, gy);
    glare.lineTo (gx + 0.76f * gw, gy);
    glare.lineTo (gx + 0.5f * gw, gy + gh);
    glare.lineTo (gx + 0.3f * gw, gy + gh);
    glare.closeSubPath();
    g.setGradientFill (vertical (white.withAlpha (glareAlpha), gy, white.withAlpha (0.0f), gy + gh, gx));
    g.fillPath (glare);
}
} // namespace

Panel::Panel (const juce::String& titleText, Style panelStyle)
    : title (titleText)
    , style (panelStyle)
{
    // Clicks on the panel itself pass through to what lies behind it, while its child controls
    // still receive theirs.
    setInterceptsMouseClicks (false, true);
}

Panel::~Panel() = default;

juce::Rectangle<int> Panel::getContentBounds() const
{
    // A titled panel of 200 x 100 gives (12, 28) with a size of 176 x 62; without a title it is
    // (12, 10) with 176 x 80.
    auto area = getLocalBounds().reduced (sideInset, edgeInset);
    if (title.isNotEmpty())
        area.removeFromTop (std::min (area.getHeight(), titleStrip));
    return area;
}

//==================================================================================================
void Panel::paint (juce::Graphics& g)
{
    const auto b = getLocalBounds().toFloat();
    // Outside the light skin both styles share the same surface and differ only in the fonts and
    // colours of the title.
    if (style == Style::screen && isLight())
        paintLcdWindow (g, b);
    else
        paintSurface (g, b, panelCorner);
    paintTitle (g);
}

void Panel::paintTitle (juce::Graphics& g)
{
    if (title.isEmpty())
        return;

    // The height shrinks with the panel: 14 from a panel height of 32 upwards, 10 at 28, and 0 at
    // 18 or less.
    const juce::Rectangle<int> box (sideInset, titleTop, std::max (getWidth() - 2 * sideInset, 0),
                                    std::max (std::min (getHeight() - 2 * titleTop, titleMaxHeight), 0));
    // Converted once, so that the light skin's rule is measured from the very text that is drawn.
    const auto text = printCase (title);
    const auto draw = [&] (juce::Rectangle<int> area)
    { text::drawText (g, text, area, juce::Justification::centredLeft, true); };

    if (isLight())
    {
        if (style == Style::screen)
        {
            g.setFont (Theme::screenLabel (titleFontSize));
            g.setColour (Theme::screen().text);
            draw (box.withTrimmedLeft (1));
        }
        else
        {
            paintLightSurfaceTitle (g, box, text);
        }
        return;
    }

    const auto& theme = style == Style::screen ? Theme::screen() : Theme::get();
    // Dot column and gap give way as the box narrows, so the trim never exceeds its width: a box 8
    // wide gives d = 6 and a gap of 2, with nothing left for text.
    const auto d = std::min (box.getWidth(), dotColumn);
    // Centres the dot in its column. In a full-height title box at (12, 9) its top left corner is
    // at (12.5, 13.5).
    const juce::Point<float> dot (static_cast<float> (box.getX()) + (static_cast<float> (d) - dotSize) / 2.0f,
                                  static_cast<float> (box.getY()) +
                                      (static_cast<float> (box.getHeight()) - dotSize) / 2.0f);
    g.setGradientFill (juce::ColourGradient (theme.accent.primary, dot, theme.accent.secondary,
                                             dot + juce::Point<float> (dotSize, dotSize), false));
    g.fillEllipse (dot.x, dot.y, dotSize, dotSize);

    g.setFont (style == Style::screen ? Theme::screenLabel (titleFontSize) : Theme::label (titleFontSize));
    g.setColour (theme.textDim);
    const auto gap = std::min (box.getWidth() - d, dotGap);
    draw (box.withTrimmedLeft (d + gap));
}

// The light skin's grouped controls have no surface: an engraved rule after the title marks the group.
void Panel::paintLightSurfaceTitle (juce::Graphics& g, juce::Rectangle<int> box, const juce::String& text)
{
    const auto& theme = Theme::get();
    const auto font = Theme::label (lightTitleFontSize);
    g.setFont (font);
    g.setColour (theme.text);
    text::drawText (g, text, box, juce::Justification::centredLeft, true);

    // The rule takes what the title leaves. In a panel 200 wide, a title of 60 px puts x1 at 12 +
    // 60 + 10 = 82, and the rule runs on to 188. A title that fills the box gets no rule.
    const auto x1 = static_cast<float> (box.getX() + compat::stringWidth (font, text) + ruleGap);
    const auto right = static_cast<float> (box.getRight());
    if (right <= x1)
        return;

    auto y = static_cast<float> (box.getY()) + static_cast<float> (box.getHeight()) / 2.0f + 1.0f;
    // Aligned with the device's pixels, because a thin line between two pixel rows would be
    // smeared over both. Without a positive scale there is no grid to align to, and y stays as
    // computed.
    if (compat::physicalScale (g) > 0.0f)
        y = snapToDevice (*this, g, y, true);
    g.setColour (theme.text.withAlpha (ruleAlpha));
    g.fillRect (x1, y, right - x1, 1.0f);
}

//==================================================================================================
void Panel::paintSurface (juce::Graphics& g, juce::Rectangle<float> r, float radius)
{
    const auto& theme = Theme::get();
    // The light skin paints nothing here, which is why Panel::paint and paintScreen send its
    // screens to paintLcdWindow instead.
    if (theme.skin == Skin::light || r.isEmpty())
        return;

    g.setGradientFill (vertical (theme.popup.withAlpha (surfaceAlpha), r.getY(), theme.widget.withAlpha (surfaceAlpha),
                                 r.getBottom(), r.getX()));
    g.fillRoundedRectangle (r, radius);

    const auto white = juce::Colours::white;
    // Runs only to the centre; beyond its end the gradient keeps the last colour, so the lower
    // half of the outline has the fainter alpha throughout.
    g.setGradientFill (vertical (white.withAlpha (sheenTopAlpha), r.getY(), white.withAlpha (sheenMiddleAlpha),
                                 r.getCentreY(), r.getX()));
    g.drawRoundedRectangle (insetBy (r, 0.5f), radius, 1.0f);
}

void Panel::paintScreen (juce::Graphics& g, juce::Rectangle<float> r, float radius)
{
    // The radius counts only for the surface: the LCD window has fixed corners of its own.
    if (isLight())
        paintLcdWindow (g, r);
    else
        paintSurface (g, r, radius);
}

// The same rectangle paintLcdWindow fills, so a caller can place its content exactly on the glass.
juce::Rectangle<float> Panel::lcdGlass (juce::Rectangle<float> r) { return insetBy (r, glassInset); }

void Panel::paintLcdWindow (juce::Graphics& g, juce::Rectangle<float> r)
{
    if (r.isEmpty())
        return;

    const auto white = juce::Colours::white;
    // Built from back to front: bezel, frame and glass each cover the middle of the layer before,
    // and only its rim stays visible. The order of these steps therefore has to stay.
    g.setColour (Theme::get().base.darker (bezelDarken));
    g.fillRoundedRectangle (r, bezelCorner);

    // Transparent down to the centre, then brighter towards the bottom, so only the lower half of
    // the edge catches light.
    g.setGradientFill (
        vertical (white.withAlpha (0.0f), r.getCentreY(), white.withAlpha (bezelEdgeAlpha), r.getBottom(), r.getX()));
    g.drawRoundedRectangle (insetBy (r, 0.5f), bezelCorner, 1.0f);

    const auto frame = insetBy (r, 1.0f);
    g.setGradientFill (vertical (frameTop, frame.getY(), frameBottom, frame.getBottom(), frame.getX()));
    g.fillRoundedRectangle (frame, frameCorner);

    const auto glass = lcdGlass (r);
    // A window of 12 px or less in either direction has no room for glass and ends with the frame.
    if (glass.isEmpty())
        return;
    const auto lcd = Theme::screen().widget;
    g.setGradientFill (vertical (lcd.brighter (glassBrighten), glass.getY(), lcd.darker (glassDarken),
                                 glass.getBottom(), glass.getX()));
    g.fillRoundedRectangle (glass, glassCorner);
    paintGlassShading (g, glass);
}

float Panel::snapToDevice (const juce::Component& component, juce::Graphics& g, float value, bool vertical)
{
    // The flag names the axis of the coordinate, not the direction of the line: a horizontal rule
    // passes true to have its y aligned.
    const auto grid = DeviceGrid::of (g, component);
    return vertical ? grid.snapY (value) : grid.snapX (value);
}

//==================================================================================================
int Panel::readoutTagWidth (const juce::Font& font, const juce::String& text)
{
    // Text 40 px wide needs a tag of 56, and paintReadoutTag then leaves exactly 40 between its
    // paddings. Both must be given the same font.
    return compat::stringWidth (font, text) + 2 * static_cast<int> (tagPadding);
}

void Panel::paintReadoutTag (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& text,
                             const juce::Font& font, float emphasis)
{
    // Clamped for the outline as well as the text: an emphasis outside 0..1 must not make an alpha
    // outside it.
    const auto e = juce::jlimit (0.0f, 1.0f, emphasis);
    const auto& theme = Theme::screen();

    g.setColour (theme.base.withAlpha (tagFillAlpha));
    g.fillRoundedRectangle (r, tagCorner);
    // Scales the alpha the theme's outline already has, from 60% at rest to all of it at full
    // emphasis. The text below gets a fixed alpha instead, from 0.78 to 1; an emphasis of 0.5
    // gives 0.8 and 0.89.
    g.setColour (theme.outline.withMultipliedAlpha (0.6f + 0.4f * e));
    g.drawRoundedRectangle (insetBy (r, 0.5f), tagCorner, 1.0f);

    g.setColour (theme.text.withAlpha (0.78f + 0.22f * e));
    g.setFont (font);
    text::drawText (g, text,
                    juce::Rectangle<float> (r.getX() + tagPadding, r.getY(),
                                            std::max (r.getWidth() - 2.0f * tagPadding, 0.0f), r.getHeight()),
                    juce::Justification::centred, false);
}

} // namespace tovan
