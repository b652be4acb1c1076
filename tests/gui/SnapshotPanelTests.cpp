/*
 * Draws the shared look of the GUI, namely fonts, text fitting, icons and drawing primitives, as
 * one tall panel and saves a picture of it in every skin. The panel is laid out from top to bottom
 * by a single cursor, y: paint resets it, and the helpers take rows from it, so the order of the
 * calls is the layout. The test applies a skin, builds a panel, takes a snapshot and places the
 * shots side by side, once for each scale. It checks one background pixel per skin and that the
 * picture file exists and holds ink.
 */
#include "gui/Draw.h"
#include "gui/Fonts.h"
#include "gui/Icons.h"
#include "gui/Text.h"
#include "tests/gui/GuiTestSupport.h"

#include "TovanAssets.h"

#include <gtest/gtest.h>

namespace tovan
{
namespace
{
using Just = juce::Justification;

/** A panel that shows every font factory, text mode, icon and primitive of the foundation in the
    skin in force, for people to look at (and for the test to check a few pixels). */
class FoundationPanel : public juce::Component
{
public:
    static constexpr int panelWidth = 320;
    static constexpr int panelHeight = 720;

    FoundationPanel() { setSize (panelWidth, panelHeight); }

    void paint (juce::Graphics& g) override
    {
        const auto& theme = Theme::get();
        g.fillAll (theme.window);
        // A component can be painted more than once, so the cursor has to start again here;
        // otherwise a second paint would carry on below the first.
        y = 8;

        g.setColour (theme.text);
        g.setFont (Theme::hand (26.0f, false));
        text::drawText (g, "Kalden Dezerador", row (30), Just::centredLeft, false);
        g.setFont (Theme::hand (20.0f, true));
        text::drawText (g, "Norvane Engineering", row (24), Just::centredLeft, false);

        section (g, "Font factories");
        line (g, Theme::font (13.0f, Weight::regular), "font 13 regular: Mix 50%");
        line (g, Theme::font (13.0f, Weight::semiBold), "font 13 semiBold: Feedback");
        line (g, Theme::font (13.0f, Weight::extraBold), "font 13 extraBold: Depth");
        line (g, Theme::numeric (12.0f, Weight::semiBold), "numeric 12: -12.5 dB 0123456789");
        line (g, Theme::condensed (12.0f, Weight::medium), "condensed 12: Through-zero");
        line (g, Theme::label (11.0f), printCase ("Label 11: LFO Rate Hz"));
        line (g, Theme::display (16.0f, 700), "display 16/700: Chorus");
        line (g, Theme::display (16.0f, 400), "display 16/400: Vibrato");
        line (g, Theme::mono (11.0f, true), "mono 11 bold: 12.00 ms");
        line (g, Theme::pixel (10.0f), "pixel 10: 4 voices");
        {
            // The screen palette is separate from the one used by the rest of the panel, so this
            // sample fills its own background before drawing text in that palette's colour.
            const auto& screen = Theme::screen();
            const auto area = row (20);
            g.setColour (screen.window);
            g.fillRect (area);
            g.setColour (screen.text);
            g.setFont (Theme::screenLabel (11.0f));
            text::drawText (g, "screenLabel 11 on the screen palette", area.reduced (4, 0), Just::centredLeft, false);
        }

        section (g, "Text modes");
        g.setColour (theme.text);
        // The fitted helper draws in whatever font the context holds, so this font serves the next
        // two calls and the one set after them serves the three that follow.
        g.setFont (Theme::label (12.0f).withExtraKerningFactor (0.08f));
        fitted (g, "Tracked label fits", 300.0f, false);
        fitted (g, "Tracked label loses tracking", 175.0f, false);
        g.setFont (Theme::font (14.0f, Weight::medium));
        fitted (g, "Shrinks before it is cut", 150.0f, false);
        // This call and the next have the same width and differ only in the last argument, so the
        // two ways of cutting a line can be compared.
        fitted (g, "Cut without an ellipsis where it ends", 120.0f, false);
        fitted (g, "Cut with an ellipsis where it ends", 120.0f, true);
        {
            // The box is narrower than the sentence needs on one line; the call allows two lines
            // and a horizontal squeeze down to 0.8.
            const auto area = row (36).withWidth (140);
            g.setColour (theme.hairline);
            g.drawRect (area);
            g.setColour (theme.textDim);
            g.setFont (Theme::font (12.0f));
            text::drawFittedText (g, "Fitted text over two lines in a box", area, Just::centred, 2, 0.8f);
        }
        {
            const auto area = row (22);
            // The row starts at 10 and is 300 wide, so x is 160. The anchors are then 100, 160 and
            // 220: the first word ends at its anchor, the second straddles the drawn line and the
            // third starts at its anchor.
            const int x = area.getCentreX();
            g.setColour (theme.hairline);
            g.drawVerticalLine (x, static_cast<float> (area.getY()), static_cast<float> (area.getBottom()));
            g.setColour (theme.text);
            g.setFont (Theme::font (12.0f));
            text::drawSingleLineText (g, "right", x - 60, area.getBottom() - 6, Just::right);
            text::drawSingleLineText (g, "centre", x, area.getBottom() - 6, Just::horizontallyCentred);
            text::drawSingleLineText (g, "left", x + 60, area.getBottom() - 6, Just::left);
        }

        section (g, "Icons");
        {
            const juce::Path all[] = {
                icons::chevronLeft(), icons::chevronRight(),    icons::chevronDown(), icons::undo(),
                icons::redo(),        icons::headphones(),      icons::cross(),       icons::save(),
                icons::settings(),    icons::power(),           icons::copy(),        icons::logoMark(),
                icons::brandMark(),   icons::product ("Vorlan")
            };
            auto area = row (22).toFloat();
            for (const auto& icon : all)
                icons::draw (g, icon, area.removeFromLeft (22.0f), theme.text, 1.6f);
        }
        {
            auto area = row (48).toFloat();
            icons::drawBadge (g, "vorlan", area.removeFromLeft (48.0f), Theme::skinAccent(), juce::Colours::white);
            area.removeFromLeft (12.0f);
            const auto logo = juce::ImageFileFormat::loadFrom (TovanAssets::norvaneb_png,
                                                               static_cast<size_t> (TovanAssets::norvaneb_pngSize));
            g.setColour (juce::Colours::black);
            g.fillRect (area.removeFromLeft (26.0f));
            // Taking the black strip has already moved area past it, so the logo's rectangle steps
            // back by the same 26. At 18 by 44 and 2 down, it stays inside the strip of 26 by 48,
            // and the placement keeps the image's proportions.
            g.drawImage (logo, area.translated (-26.0f, 2.0f).withSize (18.0f, 44.0f),
                         juce::RectanglePlacement::centred);
        }

        section (g, "Primitives");
        {
            auto area = row (34).toFloat();
            // The two raised shapes differ only in the last argument, 0 here and 1 in the next, to
            // show both looks side by side.
            draw::raised (g, area.removeFromLeft (60.0f).withHeight (24.0f), 5.0f, theme.control, 0.0f);
            area.removeFromLeft (10.0f);
            draw::raised (g, area.removeFromLeft (60.0f).withHeight (24.0f), 5.0f, theme.control, 1.0f);
            area.removeFromLeft (14.0f);
            // Kept in a variable because the fill and the ring need the same rectangle, and each
            // removeFromLeft moves area on.
            const auto ringed = area.removeFromLeft (50.0f).withHeight (24.0f);
            g.setColour (theme.widget);
            g.fillRoundedRectangle (ringed, 4.0f);
            draw::focusRing (g, ringed, 4.0f);
            area.removeFromLeft (16.0f);
            // From here on nothing is cut off area; the shapes are placed by offsets from its left
            // edge. The earlier pieces took 210, so that edge is at 220, the two lamps are centred
            // at 224 and 240, and the last shape runs from 254 to 294, inside the row's right edge
            // at 310.
            draw::led (g, { area.getX() + 4.0f, area.getY() + 12.0f }, true, draw::ledOnColour (theme.window));
            draw::led (g, { area.getX() + 20.0f, area.getY() + 12.0f }, false, {});
            draw::hoverEdge (g, { area.getX() + 34.0f, area.getY(), 40.0f, 24.0f }, 4.0f, 1.0f);
        }
    }

private:
    // Returns the next strip across the panel and moves the cursor past it with a gap of 2. From y
    // = 8, row (30) covers 8 to 38 and leaves y at 40; row (24) then covers 40 to 64 and leaves
    // 66. Since each call moves the cursor, a caller that needs the same strip twice must keep the
    // result.
    juce::Rectangle<int> row (int height)
    {
        const juce::Rectangle<int> r (10, y, panelWidth - 20, height);
        y += height + 2;
        return r;
    }

    // Adds 6 of extra space above the title. It leaves the faint colour and the small label font
    // set in the context, so whatever is drawn next has to choose its own.
    void section (juce::Graphics& g, const juce::String& title)
    {
        y += 6;
        g.setColour (Theme::get().textFaint);
        g.setFont (Theme::label (10.0f));
        text::drawText (g, printCase (title), row (16), Just::centredLeft, false);
    }

    // Sizes the row from the font, so that samples of any height stay clear of each other: a font
    // 13.2 high gives 14 + 2 = 16, and the cursor moves on by 18.
    void line (juce::Graphics& g, const juce::Font& font, const juce::String& sample)
    {
        g.setColour (Theme::get().text);
        g.setFont (font);
        text::drawText (g, sample, row (static_cast<int> (std::ceil (font.getHeight())) + 2), Just::centredLeft, true);
    }

    // Outlines a box of the given width and draws the sample into it, so that a reader can see how
    // the text was made to fit. The frame goes first and the text over it.
    void fitted (juce::Graphics& g, const juce::String& sample, float width, bool ellipsis)
    {
        const auto area = row (20).toFloat().withWidth (width);
        // Holds the current font, not a colour; it is set again once the frame is drawn, so the
        // sample uses the font the caller chose.
        const auto colour = g.getCurrentFont();
        g.setColour (Theme::get().hairline);
        g.drawRect (area);
        g.setColour (Theme::get().text);
        g.setFont (colour);
        text::drawText (g, sample, area, Just::centredLeft, ellipsis);
    }

    // Top of the next free row, in unscaled panel units.
    int y = 0;
};

TEST (SnapshotPanel, EverySkinPaintsTheFoundationPanel)
{
    const Skin skins[] = { Skin::light, Skin::dark, Skin::onyx };
    for (const float scale : { 1.0f, 2.0f })
    {
        const auto w = juce::roundToInt (FoundationPanel::panelWidth * scale);
        // The three skins sit next to each other, so the sheet is three scaled panels wide: 960 at
        // scale 1 and 1920 at scale 2.
        juce::Image sheet (juce::Image::ARGB, w * 3, juce::roundToInt (FoundationPanel::panelHeight * scale), true);
        {
            juce::Graphics g (sheet);
            int x = 0;
            for (auto skin : skins)
            {
                // Must stay alive until the end of the loop body, because the pixel check below
                // reads the theme again after the snapshot.
                test::ScopedSkin applied (skin);
                FoundationPanel panel;
                const auto shot = panel.createComponentSnapshot (panel.getLocalBounds(), true, scale);
                g.drawImageAt (shot, x, 0);
                // Rows begin at x 10 and y 8, so this corner shows nothing but the background
                // fill. In a shot at scale 2 the pixel is at about 1, 1 of the panel, which is
                // still clear.
                EXPECT_EQ (shot.getPixelAt (2, 2), Theme::get().window) << "the skin's window colour";
                x += w;
            }
        }
        // The scale is part of the name, so the second pass does not replace the picture of the
        // first.
        const auto file = test::snapshotFolder().getChildFile ("foundation-panel@" + juce::String (scale, 0) + "x.png");
        test::writePng (sheet, file);
        EXPECT_TRUE (file.existsAsFile());
        EXPECT_FALSE (test::inkBounds (sheet).isEmpty());
    }
}

} // namespace
} // namespace tovan
