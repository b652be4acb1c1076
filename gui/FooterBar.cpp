/*
 * Lays out the footer's items from the right and shows help for whatever the mouse is over in the
 * space left of them. Mouse events from the watched content arrive through a listener and set
 * helpText, and a change triggers a repaint. paint then asks helpLine for text, font and area,
 * which are worked out afresh each time from the items' current bounds and visibility. The watched
 * component must outlive the footer, whose destructor still unregisters from it.
 */
#include "gui/FooterBar.h"

#include "gui/Help.h"
#include "gui/Text.h"
#include "gui/Theme.h"
#include "gui/compat/StringBounds.h"

namespace tovan
{
namespace
{
constexpr int sideMargin = 8;
constexpr int itemGap = 8;
constexpr int helpLeft = 14;
constexpr int helpGapBeforeItems = 12;
constexpr int narrowestHelp = 90;
} // namespace

FooterBar::FooterBar (juce::Component& content)
    : watched (content)
{
    // The true asks for events from all nested children too; without it only the content's own
    // surface would bring up help.
    watched.addMouseListener (this, true);
}

FooterBar::~FooterBar() { watched.removeMouseListener (this); }

void FooterBar::addItem (juce::Component& item, int width)
{
    items.emplace_back (&item, width);
    addAndMakeVisible (item);
    resized();
}

void FooterBar::setCornerClearance (int pixels)
{
    if (pixels == cornerClearance)
        return;
    cornerClearance = pixels;
    resized();
}

void FooterBar::resized()
{
    const auto bounds = getLocalBounds();
    const auto space = std::max (bounds.getHeight() - 2, 0);
    const auto itemHeight = std::min (space, 30) - 8;
    const auto itemTop = bounds.getY() + (space - itemHeight) / 2 + 2;

    // `remaining` is the distance from the left margin to the right end of the next item. In a bar
    // 400 wide with a clearance of 20 it starts at 384 and giveUp is 12: a first item of 80 starts
    // at 312 and is cut to 68, ending at 380. The next ends at 304, one gap before it. Once space
    // runs out, items get width 0. Hidden items keep their places.
    auto remaining = std::max (bounds.getWidth() - 2 * sideMargin, 0);
    auto giveUp = std::max (cornerClearance - sideMargin, 0);
    for (auto& [item, preferredWidth] : items)
    {
        const auto width = std::min (remaining, preferredWidth);
        item->setBounds (bounds.getX() + sideMargin + remaining - width, itemTop, std::max (width - giveUp, 0),
                         itemHeight);
        giveUp = 0;
        remaining -= width;
        remaining -= std::min (remaining, itemGap);
    }
    repaint();
}

std::optional<FooterBar::HelpLine> FooterBar::helpLine() const
{
    const auto bounds = getLocalBounds();
    auto right = bounds.getRight() - helpGapBeforeItems;
    // The item added last stands furthest left, so the search runs backwards and the first visible
    // one bounds the help text.
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        if (it->first->isVisible())
        {
            right = it->first->getX() - helpGapBeforeItems;
            break;
        }

    const auto left = bounds.getX() + helpLeft;
    if (right - left < narrowestHelp)
        return std::nullopt;

    HelpLine line;
    line.area = { left, bounds.getY() + 2, right - left, std::max (bounds.getHeight() - 2, 0) };
    line.font = Theme::font (Theme::get().skin == Skin::light ? 11.5f : 12.0f, Weight::regular);
    line.isHint = helpText.isEmpty();
    line.text = helpText;
    if (line.isHint)
        line.text = compat::stringWidth (line.font, defaultHint) > line.area.getWidth() ? shortHint : defaultHint;

    // Reached by help texts and by a short hint that is still too wide. The width was measured in
    // the normal font; the fallback is nominally 11 and may take two lines. On onyx Theme::font
    // raises both sizes to 12.5, so there only the wrapping helps.
    if (compat::stringWidth (line.font, line.text) > line.area.getWidth())
    {
        line.font = Theme::font (11.0f, Weight::regular);
        line.wraps = true;
    }
    return line;
}

void FooterBar::paint (juce::Graphics& g)
{
    const auto& theme = Theme::get();
    const auto width = static_cast<float> (getWidth());
    if (theme.skin == Skin::light)
    {
        // The device case shows through; a printed rule marks the bar.
        g.setColour (theme.text);
        g.fillRect (0.0f, 1.0f, width, 1.5f);
    }
    else
    {
        g.fillAll (theme.base.withAlpha (0.7f));
        g.setColour (theme.hairline);
        g.fillRect (0.0f, 0.0f, width, 1.0f);
    }

    const auto line = helpLine();
    if (!line)
        return;

    g.setColour (line->isHint ? theme.textFaint : theme.textDim);
    g.setFont (line->font);
    if (line->wraps)
        text::drawFittedText (g, line->text, line->area, juce::Justification::centredLeft, 2, 1.0f);
    else
        text::drawText (g, line->text, line->area, juce::Justification::centredLeft, true);
}

void FooterBar::showHelpOf (const juce::Component* component)
{
    const auto text = nearestHelp (component);
    // Mouse moves arrive constantly, so an unchanged text must not cause a repaint.
    if (text == helpText)
        return;
    helpText = text;
    repaint();
}

void FooterBar::mouseMove (const juce::MouseEvent& event) { showHelpOf (event.originalComponent); }
void FooterBar::mouseEnter (const juce::MouseEvent& event) { showHelpOf (event.originalComponent); }

void FooterBar::mouseExit (const juce::MouseEvent&)
{
    if (helpText.isEmpty())
        return;
    // When the mouse passes from one component to another, the enter that follows this exit sets
    // the new text.
    helpText.clear();
    repaint();
}

} // namespace tovan
