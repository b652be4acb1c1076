#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tovan
{

/** The framework's titled container for grouped controls and meters, and the keeper of the
    painters that give screens their look in each skin: a dark gradient surface with a sheen edge on
    the dark and onyx skins, and on the light skin an LCD window (bezel, recessed frame, green glass
    with shading and a glare wedge) for screens. A panel ignores clicks; its children receive them.

    The static painters read Theme::get (chrome) or Theme::screen (screens, tags) at paint time.
    Threads: message thread only. */
class Panel : public juce::Component
{
public:
    enum class Style : int
    {
        surface = 0, // grouped controls: a surface on dark and onyx, nothing on light
        screen = 1   // a display: a surface on dark and onyx, an LCD window on light
    };

    Panel (const juce::String& title, Style style);
    ~Panel() override;

    /** The area inside the panel: 12 px off the sides, 10 px off the top and bottom, and below a
        title (when there is one) a further strip of up to 18 px. */
    juce::Rectangle<int> getContentBounds() const;

    Style getStyle() const noexcept { return style; }

    void paint (juce::Graphics& g) override;

    /** The dark gradient surface with its sheen edge; nothing on the light skin. */
    static void paintSurface (juce::Graphics& g, juce::Rectangle<float> r, float radius);
    /** A screen's background: the LCD window on the light skin, else the surface. */
    static void paintScreen (juce::Graphics& g, juce::Rectangle<float> r, float radius);
    /** The light skin's LCD window: bezel, recessed frame and glass (see lcdGlass). */
    static void paintLcdWindow (juce::Graphics& g, juce::Rectangle<float> r);
    /** The glass of an LCD window painted in r: r inset by 6 on every side. */
    static juce::Rectangle<float> lcdGlass (juce::Rectangle<float> r);

    /** The width of a readout tag for a text: the text's width rounded up, plus 16. */
    static int readoutTagWidth (const juce::Font& font, const juce::String& text);
    /** A small box with a value text on a screen; emphasis (0..1) strengthens its outline and text. */
    static void paintReadoutTag (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& text,
                                 const juce::Font& font, float emphasis);

    /** A coordinate of the component moved onto the device pixel grid of the context, through the
        component's position in its top-level component, so that lines of neighbouring components
        meet the same device pixels. The value comes back unchanged when the context has no scale. */
    static float snapToDevice (const juce::Component& component, juce::Graphics& g, float value, bool vertical);

private:
    void paintTitle (juce::Graphics& g);
    void paintLightSurfaceTitle (juce::Graphics& g, juce::Rectangle<int> box, const juce::String& text);

    juce::String title;
    Style style;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Panel)
};

} // namespace tovan
