/*
 * Turns the peaks gathered by the audio thread into two moving meter bars, hold markers, clip
 * lamps and a readout, and draws them over a picture of the parts that stand still. Each display
 * frame passes through the frame clock into the step that empties the meter record, advances both
 * channels and compares the new state with a copy of the old one to choose the areas to repaint.
 * Painting changes none of the ballistic state, so a strip may be painted many times between
 * frames. Layout has to run before either of them, because the glass areas it computes fix the
 * decibel mapping, the repaint limits and the static picture's name. Drawing ahead of the first
 * paint uses the same layout function, so its shadows fit the later strip.
 */
#include "gui/onyx/OutputStrip.h"

#include "gui/Draw.h"
#include "gui/Help.h"
#include "gui/Knob.h"
#include "gui/Text.h"
#include "gui/compat/Pixels.h"
#include "gui/onyx/ControlParts.h"
#include "gui/onyx/Painters.h"
#include "gui/onyx/ScreenDraw.h"
#include "gui/onyx/SegmentSwitch.h"

#include <cmath>

namespace tovan::onyx
{
namespace
{
// Preparing, painting and drawing the plate ahead all have to pass this same number, or a plate
// made early would not be the one the paint asks for. It is also part of the static layer's shelf
// name.
constexpr int plateVariant = 37;

// Ballistics
constexpr float silenceDb = -120.0f;
constexpr float loudestDb = 120.0f; // what an infinite peak reads, so that the bar can fall again
constexpr float fallDbPerSecond = 15.0f;
constexpr double holdSeconds = 1.5;
// One threshold serves the lamp latch, the readout's colour and the hold marker's colour, so the
// three agree on what clipping is. It lies just under full scale, at a linear peak of about
// 0.99988.
constexpr float clipDb = -0.001f;
// Has to equal minus the sum of the two meter spans, 24 + 36 = 60. With a higher value bars would
// vanish above the bottom of the tube; with a lower one they would pile up there and still count
// as drawn.
constexpr float lowestDrawnDb = -60.0f;
constexpr float lowestReadoutDb = -100.0f;

// Meter mapping: the upper 24 dB take 62 % of the height, the next 36 dB the rest.
constexpr float innerMargin = 4.8f;
constexpr float upperSpanDb = 24.0f;
constexpr float upperShare = 0.62f;
constexpr float lowerSpanDb = 36.0f;

// Layout
constexpr float readoutHalfWidth = 26.4f;
constexpr float readoutTop = 32.8f;
constexpr float readoutWidth = 52.8f;
constexpr float readoutHeight = 20.8f;
constexpr float meterX = 25.6f;
constexpr float meterTop = 83.2f;
constexpr float meterWidth = 44.0f;
// Lengths named in units are multiplied by this to give logical pixels: the knob pitch of 127
// units is 101.6 pixels, and the 40 units kept for a key are 32.
constexpr float plateUnit = 0.8f;
constexpr float knobPitchUnits = 127.0f;
constexpr float firstKnobUnits = 171.0f;
constexpr float autoKeyUnits = 40.0f;
constexpr float emptyColumn = 32.0f;
constexpr float columnBottomMargin = 14.4f;
constexpr float knobHalfWidth = 30.0f;
constexpr float knobDrop = 85.6f;
constexpr int knobWidth = 60;
constexpr int knobHeight = 86;
constexpr float keyHalfWidth = 25.6f;
// Measured from the knob's top, which lies 85.6 above the running column position, so the key
// starts 9.6 below that position. With its height of 22 it ends at 31.6, just inside the 32 pixels
// reserved for it.
constexpr float keyBelowKnob = 95.2f;
constexpr int keyWidth = 51;
constexpr int keyHeight = 22;
constexpr int repaintMargin = 4;
// Used both for the area a bar asks to repaint and for the test whether a paint touches that bar.
// The two have to match, or a cleared edge could be left without its bar.
constexpr float spanMargin = 2.0f;

// Lamps, bars and legends (fixed x positions, made for a strip 76 wide)
constexpr float lampY = 68.8f;
constexpr float lampRadius = 2.6f;
// These are the centres of the bars below, for example 30.4 + 14.4 / 2 = 37.6, and the channel
// letters use them too. Moving a bar means moving its lamp position as well.
constexpr std::array<float, 2> lampX { 37.6f, 57.6f };
constexpr std::array<float, 2> barX { 30.4f, 50.4f };
constexpr float barWidth = 14.4f;
constexpr float holdThickness = 1.5f;
constexpr float channelLegendDrop = 14.4f;

// Label and glow
constexpr float glowCentreY = 24.0f;
constexpr float glowRadius = 32.0f;
constexpr float glowTop = 14.4f;
constexpr float glowHeight = 17.6f;
constexpr float labelBaseline = 27.2f;
constexpr float labelSize = 11.5f;
constexpr float labelAlpha = 0.92f;
constexpr float labelMaxWidth = 65.6f;
constexpr float readoutSize = 13.5f;

// Scale
constexpr float tickFontSize = 10.0f;
constexpr float tickTextGap = 5.0f;
constexpr float tickTextHeight = 11.0f;
const juce::Colour scaleColour { 0xfff2f2f5 };

const juce::Colour meterBottom { 0xff6e6a80 };
const juce::Colour meterLow { 0xffa6a2b6 };  // at -24 dB
const juce::Colour meterHigh { 0xffd6d3e0 }; // at -9 dB
const juce::Colour meterTopColour { 0xfff6f4fa };
// The gradient runs from the bottom up while yForDb measures from the top, hence the 1 minus. The
// results are 0.38 for -24 dB and 0.7675 for -9 dB, which keeps the colours tied to the scale if
// the share changes.
constexpr double meterLowAt = 1.0 - upperShare;                      // from the bottom
constexpr double meterHighAt = 1.0 - 9.0 / upperSpanDb * upperShare; // from the bottom
constexpr float ghostAlpha = 0.07f;
const juce::Colour tube { 16, 14, 24 };

const char* const help = "Output: peak meter. Click it to reset the peak and the clip lamps";

float dbOf (float peak)
{
    // Written as a negated comparison so that NaN is caught along with zero and negative values. A
    // NaN let through would reach the level and the hold, where comparisons with it are all false.
    if (!(peak > 0.0f))
        return silenceDb;
    // A peak of 0.5 gives about -6 dB. Tiny peaks are raised to the silence floor and an infinite
    // one is cut to 120 dB, so what leaves here is finite.
    return juce::jlimit (silenceDb, loudestDb, 20.0f * std::log10 (peak));
}

/** The shading across a meter tube: dark edges, a faint light stripe left of the middle. */
juce::ColourGradient tubeShade (float x, float width, float alpha)
{
    // The gradient is purely horizontal, so the y of both ends does not matter. The alpha factor
    // scales the stops together: lit bars use 1 and the unlit tracks 0.5, which gives both the
    // same shape of shading.
    juce::ColourGradient shade (tube.withAlpha (0.34f * alpha), x, 0.0f, tube.withAlpha (0.42f * alpha), x + width,
                                0.0f, false);
    shade.addColour (0.16, tube.withAlpha (0.08f * alpha));
    shade.addColour (0.36, juce::Colours::white.withAlpha (0.16f * alpha));
    shade.addColour (0.58, tube.withAlpha (0.0f));
    shade.addColour (0.84, tube.withAlpha (0.18f * alpha));
    return shade;
}
} // namespace

OutputStrip::OutputStrip (LevelMeterSource& meterSource, std::vector<Knob*> hostedKnobs, const juce::String& labelText)
    : source (meterSource)
    , knobs (std::move (hostedKnobs))
    , label (labelText)
    , frames (*this, [this] (double, double dt) { step (dt); })
{
    // A null entry is allowed. It adds no child but keeps its slot in the column, since the layout
    // counts list entries and not visible knobs.
    for (auto* knob : knobs)
        if (knob != nullptr)
            addAndMakeVisible (*knob);
    setHelp (*this, help);
    // The static layer's key holds the finish; its name the rest of what it shows beyond its
    // geometry, so that an editor opened again takes it from the artwork shelf.
    staticLayer.keepOnShelf (
        [this]
        {
            // The knob count and the key are not named here because the static picture depends on
            // them only through the meter area. Whatever else paintStatic comes to depend on needs
            // a place in this name or in the layer's key, or a picture with other contents could
            // be taken from the shelf.
            return "output strip " + label + ":skin " + juce::String (static_cast<int> (Theme::get().skin)) +
                   ":variant " + juce::String (plateVariant) + ":meter " + meterArea.toString() + ":readout " +
                   readoutArea.toString();
        });
    // A frame repaints at most the readout row and, per channel, a bar span and two hold markers.
    frameRepaints.reserve (7);
}

OutputStrip::~OutputStrip() = default;

void OutputStrip::setAutoKey (SegmentSwitch* key, int knobIndex)
{
    autoKey = key;
    autoKeyIndex = knobIndex;
    if (autoKey != nullptr)
        addAndMakeVisible (*autoKey);
    // Called directly because the strip's own size has not changed, yet a key lifts its knob and
    // the ones above it and takes 32 pixels from the meter's height.
    resized();
}

void OutputStrip::setHeldReading (std::function<float()> reading, std::function<void()> reset)
{
    // While a reading is set it replaces the strip's own running maximum, so the readout may also
    // fall. An empty function goes back to the maximum, which then continues from the last value
    // shown.
    heldReading = std::move (reading);
    heldReset = std::move (reset);
}

//==================================================================================================
float OutputStrip::innerTop() const noexcept { return meterArea.getY() + innerMargin; }
float OutputStrip::innerHeight() const noexcept { return meterArea.getHeight() - 2.0f * innerMargin; }

float OutputStrip::yForDb (float db) const noexcept
{
    // Two straight lines that meet at 0.62. For -9 dB the first gives 9 / 24 * 0.62 = 0.2325 of
    // the inner height from the top; for -42 dB the second gives 0.62 + 18 / 36 * 0.38 = 0.81.
    // Levels above 0 dB come out negative and those under -60 dB above 1, so the clamp below pins
    // them to the ends.
    const auto fraction = db > -upperSpanDb ? db / -upperSpanDb * upperShare
                                            : upperShare + (-upperSpanDb - db) / lowerSpanDb * (1.0f - upperShare);
    return innerTop() + juce::jlimit (0.0f, 1.0f, fraction) * innerHeight();
}

const std::vector<int>& OutputStrip::ticksFor (float meterHeight)
{
    static const std::vector<int> tall { 0, 3, 6, 9, 12, 18, 24, 36, 48, 60 };
    static const std::vector<int> medium { 0, 3, 6, 12, 18, 24, 36, 60 };
    static const std::vector<int> small { 0, 6, 12, 24, 60 };
    // The limits are in plate units: 300 is 240 pixels and 260 is 208. A meter 220 pixels high has
    // 275 units and gets the medium list. The lists are static, so the returned reference stays
    // valid.
    const auto units = meterHeight / plateUnit;
    if (units > 300.0f)
        return tall;
    return units > 260.0f ? medium : small;
}

juce::String OutputStrip::readoutText() const
{
    return readout > lowestReadoutDb ? withMinus (juce::String (readout, 1)) : juce::String ("-");
}

//==================================================================================================
void OutputStrip::onFrame (double nowSeconds) { frames.onFrame (nowSeconds); }

void OutputStrip::step (double dt)
{
    // The sum of the frame steps is the time base for the holds, so they age only while frames
    // arrive and need no wall clock.
    clock += dt;

    // The audio thread raises the peak before it adds the count: a read between the two sees a peak
    // without a count, which must count as new all the same, or a single clipped block could be lost.
    const auto take = [this] (int c, float& db, bool& fresh)
    {
        // The count is taken before the peak because the writer works in the other order: a count
        // seen here belongs to a peak that has already been raised. Taking the peak first could
        // report a fresh block as silence and show its peak one frame late.
        const auto count = source.sampleCount[c].exchange (0);
        const auto peak = source.peak[c].exchange (0.0f);
        // Not shown by this meter, but emptied with the rest so that the sum does not keep growing
        // between frames.
        source.sumSquares[c].exchange (0.0f);
        fresh = count > 0 || peak > 0.0f;
        db = dbOf (peak);
    };

    float dbLeft = silenceDb, dbRight = silenceDb;
    bool freshLeft = false, freshRight = false;
    take (0, dbLeft, freshLeft);
    if (source.numChannels.load() >= 2)
        take (1, dbRight, freshRight);
    else
    {
        // With fewer than two channels the first one drives both bars. Its values are copied
        // because a second exchange would find the record already emptied.
        dbRight = dbLeft;
        freshRight = freshLeft;
    }

    // A copy, not a reference: the updates below change the channels in place, and the comparison
    // at the end needs the state that is on screen now.
    const auto before = channels;
    const auto readoutBefore = readout;
    update (channels[0], dbLeft, freshLeft, dt);
    update (channels[1], dbRight, freshRight, dt);

    if (heldReading)
        readout = heldReading();
    else
    {
        if (freshLeft)
            readout = std::max (readout, dbLeft);
        if (freshRight)
            readout = std::max (readout, dbRight);
    }

    repaintChanges (before, readoutBefore);
}

void OutputStrip::repaintChanges (const std::array<Channel, 2>& before, float readoutBefore)
{
    // Only what moved is repainted: the readout and lamp row when either changed, and for each bar
    // the span between its old and new top and the old and new hold markers. A silent strip stops
    // repainting once its bars and holds have left the drawn range.
    frameRepaints.clear();
    // The readout's colour depends only on its value, so comparing the value covers a change of
    // colour too. Lamps latch, so between clicks each one causes at most one repaint here.
    const auto lampsChanged = before[0].clip != channels[0].clip || before[1].clip != channels[1].clip;
    if (readout != readoutBefore || lampsChanged)
        repaintPart (animatedArea.withBottom (static_cast<int> (std::floor (meterArea.getY()))));

    for (size_t c = 0; c < channels.size(); ++c)
    {
        const auto oldTop = barTop (before[c].level), newTop = barTop (channels[c].level);
        if (oldTop != newTop)
            repaintBarSpan (barX[c], std::min (oldTop, newTop), std::max (oldTop, newTop));

        // Both values are raised to -60 dB first, so a hold that moves from -70 to -80 dB compares
        // equal and costs nothing. When a marker leaves the drawn range its old place is still
        // repainted, which erases it.
        const auto oldHold = std::max (before[c].hold, lowestDrawnDb),
                   newHold = std::max (channels[c].hold, lowestDrawnDb);
        if (oldHold != newHold)
            for (const auto hold : { oldHold, newHold })
                if (hold > lowestDrawnDb)
                    repaintBarSpan (barX[c], yForDb (hold) - holdThickness / 2.0f,
                                    yForDb (hold) + holdThickness / 2.0f);
    }
}

float OutputStrip::barTop (float level) const noexcept
{
    // Every undrawn level maps to the same bottom edge, so a bar falling from -61 to -70 dB counts
    // as unmoved.
    return level > lowestDrawnDb ? yForDb (level) : innerTop() + innerHeight();
}

void OutputStrip::repaintBarSpan (float x, float top, float bottom)
{
    // Wide enough for the snapping of bar and marker edges to device pixels and for the bar's lit
    // top edge.
    const auto span = juce::Rectangle<float>::leftTopRightBottom (x, top, x + barWidth, bottom).expanded (spanMargin);
    repaintPart (span.getSmallestIntegerContainer().getIntersection (animatedArea));
}

void OutputStrip::repaintPart (juce::Rectangle<int> area)
{
    // The list is kept for lastFrameRepaints. A frame adds at most 1 + 2 * (1 + 2) = 7 areas, the
    // number reserved in the constructor, so recording them does not allocate.
    frameRepaints.push_back (area);
    repaint (area);
}

void OutputStrip::update (Channel& channel, float db, bool fresh, double dt)
{
    // At 60 frames per second a bar falls 0.25 dB per frame. A fresh level above the fallen one
    // wins at once, and one below it leaves the fall undisturbed.
    channel.level =
        std::max ({ channel.level - fallDbPerSecond * static_cast<float> (dt), fresh ? db : silenceDb, silenceDb });
    // After a single 0 dB peak and then silence, the marker waits a little over 1.5 s while the
    // bar falls about 22.5 dB, steps down to it, and waits again from there. Setting the time at
    // each step is what makes it move in steps instead of sliding with the bar.
    if (db >= channel.hold || clock - channel.holdTime > holdSeconds)
    {
        // The level already includes a fresh db, so it exceeds db only while the bar is still
        // falling from something louder. Taking the level then keeps the marker from being set
        // below the bar.
        channel.hold = fresh && channel.level <= db ? db : channel.level;
        channel.holdTime = clock;
    }
    if (fresh && db >= clipDb)
        channel.clip = true;
}

void OutputStrip::mouseDown (const juce::MouseEvent&)
{
    for (auto& channel : channels)
    {
        channel.clip = false;
        // The hold restarts at the bar and not at silence, so a signal that is still sounding
        // keeps its marker.
        channel.hold = channel.level;
        channel.holdTime = clock;
    }
    // With a held reading the next frame overwrites this value, which is why the reset function is
    // called as well: the source of the reading has to start over too.
    readout = silenceDb;
    if (heldReset)
        heldReset();
    // These changes happen outside a frame. The next step would copy the reset state as its old
    // one and find no difference, so the whole strip is repainted here.
    repaint();
}

//==================================================================================================
void OutputStrip::resized()
{
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());
    const auto k = autoKey != nullptr ? autoKeyUnits : 0.0f;
    const auto n = static_cast<int> (knobs.size());

    const auto glass = glassAreasFor ({ getWidth(), getHeight() }, n, autoKey != nullptr);
    readoutArea = glass.readout;
    meterArea = glass.meter;

    // Knobs are stacked from the bottom up, the last in the list lowest. In a strip 600 high with
    // two knobs and no key, c starts at 585.6, the last knob's top is at 500 and the other's at
    // 398. The meter ends at 361.6, which leaves room for the channel letters between them.
    auto c = h - columnBottomMargin;
    for (int i = n - 1; i >= 0; --i)
    {
        const auto keyHere = autoKey != nullptr && i == autoKeyIndex;
        // The space for the key is taken before its knob is placed, which lifts that knob and all
        // above it by 32 pixels and lets the key fit underneath.
        if (keyHere)
            c -= plateUnit * k;
        if (auto* knob = knobs[static_cast<size_t> (i)])
            knob->setBounds (compat::roundPixelToInt (w / 2.0f - knobHalfWidth), compat::roundPixelToInt (c - knobDrop),
                             knobWidth, knobHeight);
        if (keyHere)
            autoKey->setBounds (compat::roundPixelToInt (w / 2.0f - keyHalfWidth),
                                compat::roundPixelToInt (c - knobDrop + keyBelowKnob), keyWidth, keyHeight);
        c -= knobPitchUnits * plateUnit;
    }

    // The static picture was drawn for the old areas, so it is dropped once the new ones are set.
    // Setting a key can change them without any change in size.
    staticLayer.forget();
    plate.prepare (*this, getLocalBounds(), finishOr (finish), plateVariant);
    // In a strip too short for its knobs the meter's height is cut to zero. The animated area then
    // comes from the readout alone.
    auto animated =
        meterArea.isEmpty() ? readoutArea : (readoutArea.isEmpty() ? meterArea : meterArea.getUnion (readoutArea));
    animated = animated.expanded (static_cast<float> (repaintMargin));
    animatedArea = animated.withTop (0.0f).getSmallestIntegerContainer();
}

// Static and dependent only on its arguments, so that shadows can be asked for before a strip
// exists and still match its layout. Two knobs without a key take (127 + 171) * 0.8 = 238.4 pixels
// below the meter, and a key adds 32. Without knobs only a margin of 32 is kept.
OutputStrip::GlassAreas OutputStrip::glassAreasFor (juce::Point<int> size, int knobCount, bool withKey)
{
    const auto w = static_cast<float> (size.x);
    const auto h = static_cast<float> (size.y);
    const auto k = withKey ? autoKeyUnits : 0.0f;
    const auto column = knobCount > 0
                            ? (static_cast<float> (knobCount - 1) * knobPitchUnits + firstKnobUnits + k) * plateUnit
                            : emptyColumn;
    return { { w / 2.0f - readoutHalfWidth, readoutTop, readoutWidth, readoutHeight },
             { meterX, meterTop, meterWidth, std::max (h - meterTop - column, 0.0f) } };
}

std::vector<AheadImage> OutputStrip::shadowsAhead (juce::Rectangle<int> bounds, float physicalScale, int knobCount)
{
    // The grid paint passes on: the strip's place on the window, at no less than half a pixel.
    const auto grid = DeviceGrid { physicalScale, bounds.getPosition().toFloat() }.withMinimumScale (0.5f);
    const auto glass = glassAreasFor ({ bounds.getWidth(), bounds.getHeight() }, knobCount, false);
    return { glassShadowAhead (glass.meter, grid), glassShadowAhead (glass.readout, grid) };
}

AheadImage OutputStrip::plateAhead (juce::Rectangle<int> onWindow, float physicalScale, Finish finish)
{
    return PlateCache::aheadOnWindow ({ onWindow.getWidth(), onWindow.getHeight() }, physicalScale,
                                      onWindow.getPosition(), finish, plateVariant);
}

void OutputStrip::parentHierarchyChanged() { plate.prepare (*this, getLocalBounds(), finishOr (finish), plateVariant); }

//==================================================================================================
juce::ColourGradient OutputStrip::meterGradient (float alpha) const
{
    // The ends are those of the whole inner meter, not of the bar being filled, so a given height
    // has the same colour at any level and a lit bar matches the faint track behind it.
    const auto x = meterArea.getCentreX();
    const auto top = innerTop(), bottom = innerTop() + innerHeight();
    juce::ColourGradient gradient (meterBottom.withMultipliedAlpha (alpha), x, bottom,
                                   meterTopColour.withMultipliedAlpha (alpha), x, top, false);
    if (innerHeight() > 1.0f)
    {
        gradient.addColour (meterLowAt, meterLow.withMultipliedAlpha (alpha));
        gradient.addColour (meterHighAt, meterHigh.withMultipliedAlpha (alpha));
    }
    return gradient;
}

void OutputStrip::paint (juce::Graphics& g)
{
    const draw::DisabledLayer disabled (g, *this);
    const auto grid = DeviceGrid::of (g, *this).withMinimumScale (0.5f);
    const auto plateFinish = finishOr (finish);
    // The finish is part of the key, so a change of finish alone leads to a new drawing. The unlit
    // lamps and the tracks are in this picture, so what follows only covers them where something
    // is lit.
    staticLayer.draw (g, *this, grid, { static_cast<float> (plateFinish), 0.0f, 0.0f, 0.0f },
                      [&] (juce::Graphics& layer) { paintStatic (layer, grid, plateFinish); });

    // A frame repaints only thin spans of the bars: what lies outside them is not drawn at all.
    if (g.clipRegionIntersects (animatedArea.withBottom (static_cast<int> (std::ceil (meterArea.getY())))))
    {
        paintGlassText (g, readoutArea, readoutText(), readoutSize, {}, 1.0f, juce::Justification::centred,
                        readout >= clipDb ? colours::clip : colours::pearlBright);
        for (size_t c = 0; c < channels.size(); ++c)
            if (channels[c].clip)
                paintClipLed (g, { lampX[c], lampY }, lampRadius);
    }

    // In whole pixels the two columns are 28 to 47 and 48 to 67. They do not overlap, so a repaint
    // of one bar's span does not cause the other to be drawn.
    for (size_t c = 0; c < channels.size(); ++c)
        if (g.clipRegionIntersects (juce::Rectangle<float> (barX[c], 0.0f, barWidth, static_cast<float> (getHeight()))
                                        .expanded (spanMargin, 0.0f)
                                        .getSmallestIntegerContainer()))
            paintBar (g, grid, barX[c], channels[c]);
}

void OutputStrip::paintBar (juce::Graphics& g, const DeviceGrid& grid, float x, const Channel& channel) const
{
    // Bars, holds and tracks sit on whole device pixels on every side, so that their edges stay crisp.
    const auto left = grid.snapX (x), right = grid.snapX (x + barWidth);
    const auto bottom = grid.snapY (innerTop() + innerHeight());
    if (channel.level > lowestDrawnDb)
    {
        const auto top = grid.snapY (yForDb (channel.level));
        const auto bar = juce::Rectangle<float>::leftTopRightBottom (left, top, right, bottom);
        g.setGradientFill (meterGradient (1.0f));
        g.fillRect (bar);
        g.setGradientFill (tubeShade (left, right - left, 1.0f));
        g.fillRect (bar);
        g.setColour (juce::Colours::white.withAlpha (0.55f));
        // One device pixel high whatever the scale: 0.5 logical pixels at a scale of 2. It follows
        // the shading so that the tube's dark edges do not dim it.
        g.fillRect (bar.withHeight (std::max (1.0f / grid.scale, 0.0f)));
    }
    if (channel.hold > lowestDrawnDb)
    {
        const auto y = grid.snapY (yForDb (channel.hold));
        g.setColour (channel.hold >= clipDb ? colours::clip : juce::Colours::white.withAlpha (0.95f));
        g.fillRect (grid.snap (juce::Rectangle<float>::leftTopRightBottom (left, y - holdThickness / 2.0f, right,
                                                                           y + holdThickness / 2.0f)));
    }
}

void OutputStrip::paintStatic (juce::Graphics& g, const DeviceGrid& grid, Finish plateFinish)
{
    const auto w = static_cast<float> (getWidth());
    plate.paint (g, *this, getLocalBounds(), plateFinish, plateVariant);

    // The radial glow is cut to a band from 14.4 to 32.0, which ends just above the readout glass
    // at 32.8. The label goes on after it, so the darkening lies behind the letters.
    g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.45f), w / 2.0f, glowCentreY,
                                             juce::Colours::transparentBlack, w / 2.0f + glowRadius, glowCentreY,
                                             true));
    g.fillRect (juce::Rectangle<float> (w / 2.0f - glowRadius, glowTop, 2.0f * glowRadius, glowHeight));
    paintLegend (g, label, w / 2.0f, labelBaseline, labelSize, labelAlpha, labelMaxWidth);

    paintGlass (g, readoutArea, plateFinish, &grid);
    for (const auto x : lampX)
        paintLed (g, { x, lampY }, false, lampRadius);
    paintGlass (g, meterArea, plateFinish, &grid);
    paintScale (g);

    // The tracks use the same snapping as paintBar, so a lit bar covers its track exactly, with no
    // faint line at the sides. They come after the glass because they lie inside it.
    const auto top = grid.snapY (innerTop()), bottom = grid.snapY (innerTop() + innerHeight());
    for (const auto x : barX)
    {
        const auto left = grid.snapX (x), right = grid.snapX (x + barWidth);
        const auto track = juce::Rectangle<float>::leftTopRightBottom (left, top, right, bottom);
        g.setGradientFill (meterGradient (ghostAlpha));
        g.fillRect (track);
        g.setGradientFill (tubeShade (left, right - left, 0.5f));
        g.fillRect (track);
    }

    const auto legendBaseline = meterArea.getBottom() + channelLegendDrop;
    paintLegend (g, "L", lampX[0], legendBaseline, 9.0f, 0.7f, 0.0f);
    paintLegend (g, "R", lampX[1], legendBaseline, 9.0f, 0.7f, 0.0f);
}

void OutputStrip::paintScale (juce::Graphics& g)
{
    g.setFont (Theme::numeric (tickFontSize, Weight::bold));
    const auto textWidth = meterArea.getX() - tickTextGap;
    for (const auto tick : ticksFor (meterArea.getHeight()))
    {
        // The ticks go through the same mapping as the bars, so the numbers stay level with them.
        // The figures are drawn without a minus sign, though they stand for levels below zero.
        const auto y = yForDb (static_cast<float> (-tick));
        const juce::String number (tick);
        // The dark copy is drawn first and 0.6 pixels lower, so it shows as a thin edge beneath
        // the light figures.
        g.setColour (juce::Colours::black.withAlpha (0.35f));
        text::drawText (g, number, juce::Rectangle<float> (0.0f, y - 5.4f, textWidth, tickTextHeight),
                        juce::Justification::centredRight, false);
        g.setColour (scaleColour.withAlpha (tick == 0 ? 0.9f : 0.6f));
        text::drawText (g, number, juce::Rectangle<float> (0.0f, y - 6.0f, textWidth, tickTextHeight),
                        juce::Justification::centredRight, false);
        g.setColour (scaleColour.withAlpha (0.35f));
        g.fillRect (juce::Rectangle<float> (meterArea.getX() - 3.5f, y - 0.4f, 2.5f, 0.8f));
    }
}

} // namespace tovan::onyx
