#pragma once

#include <juce_graphics/juce_graphics.h>

namespace tovan::compat
{

/** Draws an image as `g.drawImageTransformed (image, transform, false)` does, byte for byte the
    same, by writing its pixels straight into the pixels of the context's image.

    JUCE's software renderer copies every image through an edge table built from the clip and blends
    it pixel by pixel, even where the image is opaque and the copy a plain translation: an RGB cache
    reaching a window's ARGB image costs several instructions a pixel, and the edge table over a
    ragged clip (a few moving traces, a turning knob) often costs more than the copy. This copy runs
    rectangle by rectangle of the clip, row by row, with vector code for the common formats.

    It is taken when the context is JUCE's own software renderer (exactly that class: a derived one
    may draw differently), the image's transform (with the context's) one that JUCE itself copies
    without resampling (a translation onto whole device pixels), the current opacity full, and both
    the image and the context's target RGB or ARGB. An ARGB image is blended as JUCE blends it
    (premultiplied "over"), so translucent pixels come out the same too. Under a clip that a path
    has made an edge table, the table is cut and walked as JUCE does it, only its full runs faster.

    Returns false, having drawn nothing, when any of that does not hold (a fractional or scaled
    transform, a faded colour, an OpenGL or recording context, a clip of another kind): the caller
    then draws through JUCE. Returns true when it drew, or when JUCE would draw nothing (an empty
    clip, an invalid image, a transparent colour). It keeps no state: any thread that draws into a
    context may use it, as with JUCE's own drawing. */
bool blitImage (juce::Graphics& g, const juce::Image& image, const juce::AffineTransform& transform);

/** Draws an image as `g.drawImageTransformed (image, transform, false)` does, byte for byte the
    same, where the whole transform draws it at exactly half its size with a translation in whole
    512ths of a device pixel: a cache kept at twice the window's scale, as at 100 % beside 200 %.

    JUCE resamples such an image through a general interpolator, pixel by pixel. There every pixel
    of the target reads the same place of its 2 x 2 source pixels with the same weights, so this
    draw walks the same edge table with the same blending, and reads the source by a plain loop.

    Taken only into JUCE's own software renderer at a resampling quality above low, with RGB or ARGB
    on both sides; any opacity. Returns false, having drawn nothing, otherwise (the caller then
    draws through JUCE), and true when it drew or JUCE would draw nothing. Keeps no state. */
bool halveImage (juce::Graphics& g, const juce::Image& image, const juce::AffineTransform& transform);

/** `g.drawImageTransformed (image, transform, false)`, through blitImage or halveImage where one of
    them can be taken. */
void drawImageTransformed (juce::Graphics& g, const juce::Image& image, const juce::AffineTransform& transform);

/** `g.drawImageAt (image, x, y)`, through blitImage where it can be taken. */
void drawImageAt (juce::Graphics& g, const juce::Image& image, int x, int y);

/** `g.endTransparencyLayer()`, for a layer begun with `g.beginTransparencyLayer`: where the context
    is JUCE's software renderer the finished layer is composited onto the image below by vector rows,
    byte for byte as JUCE composites it (JUCE's own composite blends it pixel by pixel through an
    edge table over the whole layer). */
void endTransparencyLayer (juce::Graphics& g);

} // namespace tovan::compat
