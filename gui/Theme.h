#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace tovan
{

/** The look of the framework's interface. Light and dark are the user's choice; onyx is reached
    only through Theme::lockedSkin or Theme::skinOverride. */
enum class Skin : int
{
    light = 0,
    dark = 1,
    onyx = 2
};

/** Font weights of the embedded faces, lightest first. */
enum class Weight : int
{
    regular = 0,
    medium = 1,
    semiBold = 2,
    bold = 3,
    extraBold = 4
};

/** A product's accent colours, passed by value. */
struct Accent
{
    juce::Colour primary;   // value arcs, focus rings, on states
    juce::Colour secondary; // paired with primary in gradients and glows
    juce::Colour deep;      // the light skin's accent; may be transparent
    juce::Colour extra;     // carried along, read by no painter
};

/** The framework's palette. Painters read the slots of Theme::get (chrome) or Theme::screen
    (screens and LCD areas) at paint time rather than passing colours around.

    Threads: message thread only. Theme::apply rebuilds both instances whole; the instances, the
    locked skin and the override live for the whole process and are shared by every editor. */
struct Theme
{
    Theme();

    juce::Colour base, window, raised, widget, popup, control, controlHover, hairline, outline, gridMinor, gridMajor,
        text, textDim, textFaint, textOff, danger, warning, positive, backdrop, highlight;
    bool isDark = true;
    Accent accent;
    Skin skin = Skin::dark;

    /** The chrome instance: header, footer, controls, menus, the editor's background. */
    static Theme& get();
    /** The instance for screens and LCD areas. */
    static Theme& screen();

    /** A product that wears one skin only sets this before its editor is built. */
    static std::optional<Skin>& lockedSkin();
    static std::optional<Skin>& skinOverride();
    /** The skin in force for a user's choice: the locked skin, else the override, else the choice. */
    static Skin effectiveSkin (Skin userSkin);

    /** Rebuilds both instances for a skin and a product accent. Notifies nobody: the caller
        refreshes its look-and-feel and repaints. */
    static void apply (Skin skin, Accent accent);

    /** The accent the framework's widgets draw with, from Theme::get: on the light skin the deep
        accent (or, when that is transparent, the primary desaturated and darkened); on the dark and
        onyx skins the primary accent. */
    static juce::Colour skinAccent();

    //==============================================================================================
    // Font factories (gui/Fonts.cpp). Each picks face, height, tracking and digits for the skin in
    // force in Theme::get. Never restyle what they return (boldened, withStyle): JUCE would drop
    // the embedded typeface for a system font.
    static juce::Font font (float size, Weight weight = Weight::regular);
    static juce::Font numeric (float size, Weight weight = Weight::regular);
    static juce::Font condensed (float size, Weight weight = Weight::regular);
    static juce::Font label (float size);
    static juce::Font display (float size, int cssWeight);
    static juce::Font mono (float size, bool bold);
    static juce::Font screenLabel (float size);
    static juce::Font pixel (float size);
    static juce::Font hand (float size, bool display);
    static juce::Typeface::Ptr typeface (Weight weight);
};

/** The colour of a band of a multi-band display, by index (wraps every 8). */
juce::Colour bandColour (int index);

} // namespace tovan
