#pragma once

#include "gui/ArtworkAhead.h"
#include "gui/DevicePixels.h"
#include "gui/onyx/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>
#include <vector>

/** The stateless painters of the onyx controls: the recessed glass window and its value text, the
    engraved legend, the pearl knob, the pearl key, the indicator and clip lamps and the
    mother-of-pearl gradient. Each draws into the context it is given, in that context's current
    (logical) coordinates, and keeps nothing between calls; the only lasting effect is the shadow
    cache entries of the glass, knob and key shadows. Colours are fixed, apart from the glass, which
    takes its gradient and lip from the finish's palette. Message thread only, inside paint calls. */
namespace tovan::onyx
{

/** A recessed glass window: dark bezel, the finish's glass gradient, an inner shadow, a faint
    reflection and a lip of the finish's tint below it. */
void paintGlass (juce::Graphics& g, juce::Rectangle<float> window, Finish finish);
/** paintGlass for a painter that knows its device grid (none: as above); its inner shadow is then
    copied from the shadow cache at device resolution (see drawShadow). */
void paintGlass (juce::Graphics& g, juce::Rectangle<float> window, Finish finish, const DeviceGrid* grid);
/** The inner shadow paintGlass (with a grid) takes from the shadow cache for this window, as an
    image to draw ahead of the first paint (see shadowAhead); the grid as the painter would pass it. */
AheadImage glassShadowAhead (juce::Rectangle<float> window, const DeviceGrid& grid);

/** A value and its unit inside a glass window, on the value font's optical centre line: the value
    in `colour` (its alpha replaced by `alpha`), the unit smaller and greyer 3 px after it. Text too
    wide for the window loses its extra kerning first, then shrinks to no less than 78 % of its size,
    and overflows beyond that. Centred unless the justification has the left flag. */
void paintGlassText (juce::Graphics& g, juce::Rectangle<float> window, const juce::String& value, float size,
                     const juce::String& unit, float alpha, juce::Justification justification, juce::Colour colour);

/** An engraved legend: the text upper-cased and widely tracked, centred on `centreX` with its
    baseline at `baselineY`, over a dark shadow 0.8 px lower. When it is wider than a positive
    `maxWidth` the tracking tightens, then the font shrinks to no less than 80 %. */
void paintLegend (juce::Graphics& g, const juce::String& text, float centreX, float baselineY, float size, float alpha,
                  float maxWidth);

/** The pearl knob: a pearl cylinder standing proud of the plate with a bright ridge across its top
    face and a dark pointer along the ridge at value x 270 degrees - 135 degrees (values outside 0..1
    are held at the ends), optionally with eleven tick dots around it. Hover (0..1) darkens only the
    rim. The centre and radius are snapped to the device grid, at a scale of at least 0.5; the
    overload without a grid assumes that the context's origin lies on a whole device pixel. */
void paintPearlKnob (juce::Graphics& g, juce::Point<float> centre, float radius, float value, bool ticks, float hover);
void paintPearlKnob (juce::Graphics& g, const DeviceGrid& grid, juce::Point<float> centre, float radius, float value,
                     bool ticks, float hover);
/** The pearl knob in two parts, which paintPearlKnob draws one after the other: what neither value
    nor hover moves (ticks, shadows, the cylinder), which a knob can keep in an image, and what they
    move (the ridge, its edges, the rim, the pointer). */
void paintPearlKnobBase (juce::Graphics& g, const DeviceGrid& grid, juce::Point<float> centre, float radius,
                         bool ticks);
void paintPearlKnobTop (juce::Graphics& g, const DeviceGrid& grid, juce::Point<float> centre, float radius, float value,
                        float hover);
/** The same, with the light on the ridge's top painted by `ridgeLight` into the context it is handed
    (clipped to the ridge): that light is the same at every angle, so a knob may keep
    paintPearlRidgeLight in an image and copy it through the clip. */
void paintPearlKnobTop (juce::Graphics& g, const DeviceGrid& grid, juce::Point<float> centre, float radius, float value,
                        float hover, const std::function<void (juce::Graphics&)>& ridgeLight);
/** The light on the ridge's top over the whole square of the pearl's face (pearlKnobFace). */
void paintPearlRidgeLight (juce::Graphics& g, const DeviceGrid& grid, juce::Point<float> centre, float radius);
/** The square of the pearl's top face as the painters place it on the grid: everything that value
    and hover move lies inside it. */
juce::Rectangle<float> pearlKnobFace (const DeviceGrid& grid, juce::Point<float> centre, float radius);

/** The pearl knob's moving top, as paintPearlKnobTop draws it with the ridge's light copied from an
    image of paintPearlRidgeLight, composed straight onto an RGB image that holds what lies beneath
    it. It runs the very fills JUCE's software renderer runs for that painting, pixel for pixel, but
    keeps what the angle does not move (the face's outline as a clip, the rim's outline) from frame
    to frame and needs no graphics context, no saved states and no clip regions rebuilt per fill.
    Message thread only. */
class PearlTopComposer
{
public:
    /** `toTarget` maps the painter's coordinates onto the target's pixels (a scale by the physical
        scale and a translation); `light` holds the ridge's light, its top-left pixel at `lightCorner`
        of the target. */
    void compose (juce::Image& target, const juce::AffineTransform& toTarget, const DeviceGrid& grid,
                  juce::Point<float> centre, float radius, float value, float hover, const juce::Image& light,
                  juce::Point<int> lightCorner);

    /** An edge table's walk as a filler sees it, kept to be replayed onto fillers of other colours. */
    struct RecordedWalk
    {
        enum class Kind
        {
            row,
            pixel,
            pixelFull,
            line,
            lineFull
        };
        struct Step
        {
            Kind kind;
            int x, width, level; // a row step holds its y in x
        };

        template <class Filler>
        void replay (Filler& filler) const noexcept
        {
            for (const auto& step : steps)
            {
                switch (step.kind)
                {
                case Kind::row:
                    filler.setEdgeTableYPos (step.x);
                    break;
                case Kind::pixel:
                    filler.handleEdgeTablePixel (step.x, step.level);
                    break;
                case Kind::pixelFull:
                    filler.handleEdgeTablePixelFull (step.x);
                    break;
                case Kind::line:
                    filler.handleEdgeTableLine (step.x, step.width, step.level);
                    break;
                case Kind::lineFull:
                    filler.handleEdgeTableLineFull (step.x, step.width);
                    break;
                }
            }
        }

        std::vector<Step> steps;
    };

private:
    juce::AffineTransform cachedTransform;
    juce::Rectangle<int> cachedArea;
    juce::Point<float> cachedCentre;
    float cachedRadius = -1.0f;
    std::optional<juce::EdgeTable> faceClip;
    RecordedWalk rimWalk;
};

/** A pearl key in its well with a line icon drawn on a 24 x 24 design grid; a key that is down sits
    lower and darker. Hover (0..1) brightens the face. */
void paintPearlKey (juce::Graphics& g, juce::Rectangle<float> key, const juce::Path& icon, bool down, float hover);

/** An indicator lamp of lens radius `radius` in a light bezel; lit, it glows white. */
void paintLed (juce::Graphics& g, juce::Point<float> centre, bool on, float radius);

/** The clip lamp: an indicator lamp always lit, in the clip red. */
void paintClipLed (juce::Graphics& g, juce::Point<float> centre, float radius);

/** The mother-of-pearl gradient across an area, top-left to bottom-right, its alphas scaled. */
juce::ColourGradient nacre (juce::Rectangle<float> area, float alpha);

//==================================================================================================
// The arithmetic behind the painters, free of pixels.

/** The fonts and widths of a glass text after fitting. `unitWidth` includes the 3 px gap before
    the unit and is 0 for an empty unit. */
struct GlassTextFit
{
    juce::Font valueFont, unitFont;
    float valueWidth = 0.0f, unitWidth = 0.0f;
};

/** Fits a value and unit at a size into a window width (see paintGlassText). */
GlassTextFit fitGlassText (const juce::String& value, float size, const juce::String& unit, float width);

/** The upper-cased text, font and drawn width of a legend after fitting (see paintLegend). */
struct LegendFit
{
    juce::String text;
    juce::Font font;
    float width = 0.0f;
};

LegendFit fitLegend (const juce::String& text, float size, float maxWidth);

/** The pearl knob's pointer angle in degrees clockwise from 12 o'clock for a value. */
float pearlKnobAngle (float value) noexcept;

/** How far the pearl knob stands above the plate for a radius: its side wall's height. */
float pearlKnobLift (float radius) noexcept;

/** The face of a pearl key, which moves right and down and shrinks while the key is down. */
juce::Rectangle<float> pearlKeyFace (juce::Rectangle<float> key, bool down) noexcept;

} // namespace tovan::onyx
