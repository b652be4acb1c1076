#pragma once

#include "gui/Theme.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <vector>

namespace tovan::onyx
{

/** Pearl screen texts kept as images of their glyphs, for texts that a screen draws again and again
    at new places (a handle's labels follow the handle frame after frame): drawing an image of the
    glyphs costs a fraction of drawing the glyphs.

    A text is laid out as paintScreenText lays it out, with every glyph on whole device pixels, so
    the same text over the same width falls on the pixels of its image wherever it goes; an image is
    taken again only when the glyphs stand the same distances apart as when it was made (a layout at
    another sub-pixel place may round one glyph the other way, and then gets an image of its own).
    The image holds each glyph blended onto nothing, which is the glyph's colour scaled by its
    coverage, and compositing that is the arithmetic of blending the glyph straight: the pixels are
    paintScreenText's, except where the soft edges of two glyphs overlap, which the image blends
    into each other first (a level or two of a channel there).

    The context's origin must lie on a whole device pixel, as for every text snapped to the grid.
    At most `capacity` images are kept; the one used longest ago goes first. Message thread only,
    inside paint calls. */
class ScreenTextCache
{
public:
    explicit ScreenTextCache (int capacity = 48);

    /** Draws what paintScreenText draws with the same arguments. */
    void paint (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, float alpha, float size,
                juce::Justification justification, Weight weight);

    /** The same drawn straight onto an RGB or ARGB image, for a painter that draws into an image of
        device pixels (a cached layer, with `scale` device pixels per logical pixel from its origin)
        and knows the part of it that it may change: only pixels inside `clip` (image pixels) change.
        The image's clear pixels are skipped, which is where most of a text's box lies. */
    void paintOnto (juce::Image& target, const juce::RectangleList<int>& clip, float scale, const juce::String& text,
                    juce::Rectangle<float> area, float alpha, float size, juce::Justification justification,
                    Weight weight);

    /** How many images are kept now, and how many were made since construction. */
    int images() const noexcept { return static_cast<int> (entries.size()); }
    int renders() const noexcept { return renderCount; }

    /** The longest text kept as an image, in glyphs; longer ones are drawn straight. */
    static constexpr int maxGlyphs = 40;

private:
    struct Entry
    {
        juce::String text;
        juce::Font font;
        float width = 0.0f, alpha = 0.0f, scale = 0.0f;
        int glyphs = 0;
        /** Every glyph's baseline origin in device pixels, from the first glyph's. */
        std::array<juce::Point<int>, maxGlyphs> offsets {};
        juce::Image image;
        /** The first glyph's baseline origin in the image. */
        juce::Point<int> origin;
        std::uint64_t lastUse = 0;
    };

    Entry& entryFor (juce::GlyphArrangement& glyphs, const juce::String& text, const juce::Font& font, float width,
                     float alpha, float scale);

    std::vector<Entry> entries;
    size_t capacity;
    std::uint64_t uses = 0;
    int renderCount = 0;
};

} // namespace tovan::onyx
