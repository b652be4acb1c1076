#pragma once

#include "gui/DevicePixels.h"

#include <juce_graphics/juce_graphics.h>

#include <initializer_list>
#include <vector>

namespace tovan::onyx
{

/** Strokes traces that are functions of x (every sub-path runs strictly left to right, one y per
    x) with round joins and caps, straight into device pixels, far cheaper than JUCE's general
    stroker and edge tables, which a screen that scrolls its traces pays on every display frame.

    The stroke of such a polyline is, at every x, one span from its top to its bottom edge: the
    segments' edges offset by half the width, and the round joins and caps where those leave a gap.
    Both edges are taken exactly at every quarter of a device pixel and joined by straight lines
    between, and every pixel is given the area of the span over it, as JUCE's anti-aliasing does; the
    two pictures differ by a level or two along the edges and a little more at sharp corners.

    A path's strokes (a glow's layers) are drawn together, column by column, each in turn. Into an
    opaque RGB image, four neighbouring columns that every stroke crosses in one straight piece (most
    columns of a smooth trace, and where a lone stroke begins or ends) are taken and blended at once,
    lane by lane with the arithmetic of one column, so that every pixel comes out the same whichever
    way it was drawn; a group of four starts wherever two of them can go together.

    Use: `begin` with the context, its device grid and the area to paint, any number of strokes,
    then `flush` to put them on the context (and again before anything else is drawn over them).
    The strokes are gathered on a transparent image at the context's device scale and composited
    only where they touched. The image is kept from frame to frame and grows to the largest area
    painted. Message thread only. */
class TraceCanvas
{
public:
    /** Starts a picture over `area` (the context's local coordinates, usually its clip within the
        plot, on the given grid of the context); paths are given in the same coordinates. */
    void begin (const DeviceGrid& grid, juce::Rectangle<int> area);

    /** Starts a picture drawn straight into an opaque image (RGB or ARGB) whose pixel (0, 0) lies on
        the device pixel `corner`: the strokes blend into it as JUCE would blend them into the
        context, and `flush` has nothing to do. The image is only written within `area` and its
        own bounds. */
    void beginOn (const juce::Image& opaque, juce::Point<int> corner, const DeviceGrid& grid,
                  juce::Rectangle<int> area);

    /** Adds the path's stroke, `width` wide, in a colour. Returns false, adding nothing, when the path
        is not a function of x; the caller then strokes it the general way. A sub-path of one point
        draws nothing, as in JUCE. */
    bool strokeRound (const juce::Path& path, float width, juce::Colour colour);

    /** One of several strokes of one path, drawn in turn. */
    struct Layer
    {
        float width;
        juce::Colour colour;
    };
    /** The path's strokes in the order given (a glow's widest first): the same as one call for each,
        but the path is read once, and where the last stroke is opaque the pixels it covers whole
        are left to it. */
    bool strokeRound (const juce::Path& path, std::initializer_list<Layer> layers);

    /** Adds the path's dashed stroke, `width` wide, with butt caps: dashes `dash` long and gaps `gap`
        long along the path, starting with a dash, as juce::PathStrokeType::createDashedStroke lays
        them out. Returns false, adding nothing, when the path is not a function of x. */
    bool strokeDashed (const juce::Path& path, float width, float dash, float gap, juce::Colour colour);

    /** Composites what was stroked since `begin` or the last flush onto the context (for a picture
        begun with `begin`), at full strength whatever the opacity of the context's colour, which is
        left as it was. */
    void flush (juce::Graphics& g);

    /** How many strokes were drawn here since the canvas was made (for tests). */
    int strokesDrawn() const noexcept { return strokeCount; }

private:
    struct Span
    {
        int top = 0, bottom = -1; ///< rows touched in a band of columns, relative to the image
    };
    /** Reads the path's points in device pixels; false when one of its sub-paths goes back in x.
        Everything is computed on the device grid itself, not relative to the image, so that a
        pixel comes out the same whatever area a paint covers. */
    bool gatherPoints (const juce::Path& path);
    void strokeLayers (int first, int last, std::initializer_list<Layer> layers);
    /** The columns a sub-path's stroke reaches, with round caps or (while `butt`) butt caps. */
    struct Extent
    {
        float left, right;
    };
    Extent extentOf (int first, int last, float radius) const noexcept;
    /** The edges' heights where a butt cap reaches furthest out, at the start or the end of a segment. */
    struct ButtEnd
    {
        float top, bottom;
    };
    ButtEnd buttEnd (int segment, float radius, bool atStart) const noexcept;
    /** The device columns a stroke reaches within the area (none when first > last). */
    struct Columns
    {
        int first = 0, last = -1;
    };
    /** One stroke of a sub-path, ready to be drawn: its edges sampled every quarter of a device
        pixel over the columns it reaches (from the sample `kLo`), and how its ends lie. */
    struct Stroke
    {
        std::vector<float> top, bottom;
        float radius = 0.0f;
        juce::PixelARGB colour;
        Columns columns;
        int kLo = 0;
        Extent extent { 0.0f, 0.0f };
        ButtEnd leftEnd { 0.0f, 0.0f }, rightEnd { 0.0f, 0.0f };
    };
    /** Strokes drawn together, column by column, each pixel written once with all of them. */
    static constexpr int mostStrokesTogether = 4;
    /** A stroke's pieces over one column, and the rows it covers there. */
    struct ColumnPieces;
    struct ColumnRows;
    /** The samples an edge holds over, from `from` to `to` (none when from > to). */
    struct SampleReach
    {
        int from, to;
    };
    /** What sampleEdges needs of each segment of a sub-path, indexed from its first: the slope, the
        edges' rise above and below the centre line and shift along it, the sine, and the samples each
        edge and the round join at the segment's start hold. Kept from call to call with its room. */
    struct SegmentTable
    {
        std::vector<float> slope, rise, shift, sine;
        std::vector<SampleReach> topSamples, bottomSamples, joinSamples;
        void reserveFor (int count);
    };
    void prepareStroke (Stroke& stroke, int first, int last, float radius, juce::PixelARGB colour);
    void sampleEdges (Stroke& stroke, int first, int last, int kHi);
    void strokeSubPath (int first, int last, float radius, juce::PixelARGB colour);
    ColumnRows takeColumn (ColumnPieces& column, const Stroke& stroke, int c, int first, int last) const noexcept;
    bool takeEnds (ColumnPieces& column, const Stroke& stroke, int c, int first, int last) const noexcept;
    void start (const DeviceGrid& grid, juce::Rectangle<int> area);
    /** Draws the first `count` of `strokes` along the sub-path, in order, over the columns they reach. */
    void fillStrokes (int count, int first, int last);
    template <typename Pixel>
    void fillStrokes (const juce::Image::BitmapData& pixels, int count, int first, int last);
    template <typename Pixel, int count>
    void fillStrokes (const juce::Image::BitmapData& pixels, int first, int last);
    /** Draws the strokes over one column. */
    template <typename Pixel, int count>
    void fillColumn (const juce::Image::BitmapData& pixels, int c, int first, int last);
    /** How many neighbouring columns are blended together where they can be. */
    static constexpr int fourColumns = 4;
    /** One stroke over four neighbouring columns, and rows of theirs that a stroke skips. */
    struct FourColumns;
    struct SkippedRows;
    /** Takes the stroke over the columns c to c + 3 where it crosses each in one straight piece;
        returns the mask of those columns (bit j for column c + j). */
    int takeFourColumns (FourColumns& four, const Stroke& stroke, int c) const noexcept;
    /** Takes the stroke over the columns c + j of the mask `lanes` that `taken` (the mask
        takeFourColumns gave) leaves out, one at a time, into the lanes of `four` where it crosses
        them in one piece or not at all; returns the mask of the columns now taken. */
    int takeLanesAlone (FourColumns& four, int taken, int lanes, const Stroke& stroke, int c, int first,
                        int last) const noexcept;
    /** Draws the strokes over the columns c to c + 3 (up to the last, cHi), together over those
        that every stroke crosses in one straight piece, the others alone, and returns 4; where fewer
        than two columns could go together, and c + 3 is not past cHi, it draws nothing and returns 0.
        Into an opaque RGB image only. */
    template <int count>
    int fillFourColumns (const juce::Image::BitmapData& pixels, int c, int cHi, int first, int last);
    /** blendRows for four neighbouring columns that the stroke crosses in one piece each. */
    static void blendFourColumns (juce::uint8* rowZero, int lineStride, const FourColumns& four, juce::PixelARGB colour,
                                  const SkippedRows& left) noexcept;
    /** Blends a stroke into the rows of a column it reaches but those from `skipFrom` to `skipTo`;
        `rowZero` is where row 0 of the column would lie. */
    template <typename Pixel>
    static void blendRows (juce::uint8* rowZero, int lineStride, const ColumnPieces& column, const ColumnRows& rows,
                           juce::PixelARGB colour, int skipFrom, int skipTo) noexcept;
    /** The band of an image column, counted from the image's first. */
    int bandOf (int column) const noexcept;
    /** A band's columns within the image. */
    juce::Rectangle<int> bandColumnsOf (int band) const noexcept;
    void touch (int column, int rowTop, int rowBottom) noexcept;
    void clearRows (juce::Rectangle<int> part);

    DeviceGrid grid;
    juce::Point<int> deviceCorner; ///< the device pixel of the image's top-left corner
    juce::Rectangle<int> deviceArea;
    juce::Image image;
    juce::Image target; ///< the opaque image drawn into directly, when there is one
    std::vector<Span> spans;
    std::vector<juce::Point<float>> points;
    std::vector<int> subPathStarts;
    /** The strokes being drawn; kept from call to call with their samples' room. */
    std::vector<Stroke> strokes = std::vector<Stroke> (mostStrokesTogether);
    SegmentTable segmentTable;
    /** While a dashed stroke is drawn: its path's points and sub-paths (the dashes go to `points`),
        and that the dashes end in butt caps. */
    std::vector<juce::Point<float>> source;
    std::vector<int> sourceStarts;
    bool butt = false;
    int strokeCount = 0;
};

} // namespace tovan::onyx
