/*
 * Lays text out as glyphs, moves them onto the device pixel grid and draws them. The drawText()
 * overloads go through fittedFont() and layoutLine(), while the fitted and single-line variants
 * build their own arrangement and finish in snapAndDraw(). In each path snapping is the last step
 * before drawing, because a later move could take the baselines off the grid again.
 */
#include "gui/Text.h"

#include "gui/compat/Pixels.h"
#include "gui/compat/StringBounds.h"

namespace tovan::text
{
namespace
{
constexpr float minimumShrink = 0.8f;
constexpr float minimumSnapScale = 0.25f;

float measuredWidth (const juce::Font& font, const juce::String& text)
{
    return static_cast<float> (compat::stringWidth (font, text));
}

bool clipMeets (juce::Graphics& g, juce::Rectangle<float> area)
{
    // Rounded outwards so that a partly covered pixel still counts: 10.6 to 20.2 becomes 10 to 21.
    const auto x0 = static_cast<int> (std::floor (area.getX()));
    const auto y0 = static_cast<int> (std::floor (area.getY()));
    const auto x1 = static_cast<int> (std::ceil (area.getRight()));
    const auto y1 = static_cast<int> (std::ceil (area.getBottom()));
    return g.clipRegionIntersects ({ x0, y0, x1 - x0, y1 - y0 });
}

void snapAndDraw (juce::Graphics& g, juce::GlyphArrangement& glyphs)
{
    snapGlyphs (glyphs, compat::physicalScale (g));
    glyphs.draw (g);
}
} // namespace

void snapGlyphs (juce::GlyphArrangement& glyphs, float physicalScale)
{
    const auto s = std::max (physicalScale, minimumSnapScale);
    for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
    {
        auto& glyph = glyphs.getGlyph (i);
        const auto x = glyph.getLeft(); // the baseline origin
        const auto y = glyph.getBaselineY();
        // moveBy() takes an offset, hence the subtraction. At scale 1.5, x = 10.2 is 15.3 device
        // pixels, goes to 15 and so back to 10.0.
        glyph.moveBy (compat::snapToDevice (x, s) - x, compat::snapToDevice (y, s) - y);
    }
}

juce::Font fittedFont (const juce::Font& font, const juce::String& text, float width)
{
    auto fitted = font;
    // Positive kerning becomes 0, negative stays. The text is measured again afterwards, since
    // this alone may make it fit.
    if (measuredWidth (fitted, text) > width)
        fitted = fitted.withExtraKerningFactor (std::min (fitted.getExtraKerningFactor(), 0.0f));

    const auto widthAfterKerning = measuredWidth (fitted, text);
    // A 100 px line in 90 px is scaled by 0.9; in 50 px it stops at 0.8 and is still too wide,
    // which layoutLine() settles by cutting. The divisor exceeds width, so it is positive for a
    // width of 0 or more.
    if (widthAfterKerning > width)
        fitted = fitted.withHeight (fitted.getHeight() * std::max (width / widthAfterKerning, minimumShrink));
    return fitted;
}

juce::GlyphArrangement layoutLine (const juce::Font& font, const juce::String& text, juce::Rectangle<float> area,
                                   juce::Justification justification, bool useEllipses, float physicalScale)
{
    const auto w = area.getWidth();
    juce::GlyphArrangement glyphs;
    // Built at the origin and then moved into the area by justifyGlyphs(), which has to align the
    // glyphs left after the cut.
    glyphs.addCurtailedLineOfText (fittedFont (font, text, w), text, 0.0f, 0.0f, w, useEllipses);
    glyphs.justifyGlyphs (0, glyphs.getNumGlyphs(), area.getX(), area.getY(), w, area.getHeight(), justification);
    snapGlyphs (glyphs, physicalScale);
    return glyphs;
}

void drawText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
               juce::Justification justification, bool useEllipses)
{
    if (text.isEmpty() || area.getWidth() <= 0.0f || area.getHeight() <= 0.0f || !clipMeets (g, area))
        return;
    layoutLine (g.getCurrentFont(), text, area, justification, useEllipses, compat::physicalScale (g)).draw (g);
}

void drawText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
               juce::Justification justification, bool useEllipses)
{
    drawText (g, text, area.toFloat(), justification, useEllipses);
}

void drawFittedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
                     juce::Justification justification, int maximumLines, float minimumHorizontalScale)
{
    if (text.isEmpty() || area.getWidth() <= 0 || area.getHeight() <= 0 || !g.clipRegionIntersects (area))
        return;

    juce::GlyphArrangement glyphs;
    glyphs.addFittedText (g.getCurrentFont(), text, static_cast<float> (area.getX()), static_cast<float> (area.getY()),
                          static_cast<float> (area.getWidth()), static_cast<float> (area.getHeight()), justification,
                          maximumLines, minimumHorizontalScale);
    snapAndDraw (g, glyphs);
}

void drawSingleLineText (juce::Graphics& g, const juce::String& text, int x, int baselineY,
                         juce::Justification justification)
{
    if (text.isEmpty())
        return;

    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (g.getCurrentFont(), text, static_cast<float> (x), static_cast<float> (baselineY));

    const auto flags = justification.getFlags();
    const bool right = (flags & juce::Justification::right) != 0;
    const bool centred = (flags & juce::Justification::horizontallyCentred) != 0;
    if (right || centred)
    {
        // Whitespace counts towards the width, so trailing spaces shift the text as well. With x =
        // 100 and a 40 px line, right starts at 60 and centred at 80.
        const auto width = glyphs.getBoundingBox (0, -1, true).getWidth();
        glyphs.moveRangeOfGlyphs (0, -1, right ? -width : -width * 0.5f, 0.0f);
    }
    snapAndDraw (g, glyphs);
}

} // namespace tovan::text
