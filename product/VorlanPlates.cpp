#include "product/VorlanPlates.h"

#include "gui/Help.h"
#include "gui/compat/Pixels.h"
#include "gui/onyx/Painters.h"
#include "product/Ids.h"
#include "product/VorlanProcessor.h"

namespace vorlan
{
namespace
{
using tovan::Knob;
namespace onyx = tovan::onyx;

// Plate textures: each plate its own grain.
constexpr int topVariant = 23;
constexpr int bottomVariant = 35;

// Layout within a plate: a left column 134 wide for the selectors, centred on x + 66, then four
// knob columns that end 6 pixels before the plate's right edge.
constexpr float leftColumn = 134.0f;
constexpr float rightMargin = 6.0f;
constexpr float knobColumnsStart = 89.0f; // a 90-wide knob's left edge at a column's centre less 45
constexpr int knobTop = 18;
constexpr int knobWidth = 90;
constexpr int knobHeight = 120;
constexpr int columnCentre = 66;

// Legends and grooves.
constexpr float legendSize = 11.5f;
constexpr float upperLegendBaseline = 30.0f;
constexpr float lowerLegendBaseline = 96.0f;
constexpr float brightLegend = 0.92f;
constexpr float dimLegend = 0.8f;
constexpr float disabledLegend = 0.45f;
constexpr float grooveTop = 22.0f;
constexpr float grooveHeight = 106.0f;
constexpr float grooveAfterColumn = 132.0f;
const juce::Colour grooveShadow = juce::Colours::black.withAlpha (0.55f);
const juce::Colour grooveLight = juce::Colour (235, 235, 242).withAlpha (0.12f);

/** The Mode dropdown's line for each of its choices. */
juce::StringArray modeHelps()
{
    juce::StringArray helps;
    for (const auto& m : modeTable)
        helps.add (juce::String ("Mode ") + m.name + ": " + m.help);
    return helps;
}

/** The numbers of the Voices switch: 1 to the most voices. */
juce::StringArray voiceNumbers()
{
    juce::StringArray numbers;
    for (int v = 1; v <= formulas::maxVoices; ++v)
        numbers.add (juce::String (v));
    return numbers;
}

constexpr const char* modeHelp = "Mode: Chorus, Flanger, Phaser, Vibrato, or Through-Zero tape flanging";
static_assert (modes::namesEveryMode (modeHelp), "the Mode dropdown's help names every mode");
constexpr const char* syncHelp = "Sync: lock the rate to the host tempo";
constexpr const char* voicesHelp = "Voices: number of chorus voices";
constexpr const char* stagesHelp = "Stages: phaser allpass stages. More = more notches";
constexpr const char* rateHelp =
    "Rate: modulation speed (note values when Sync is on). Drag DEPTH sideways on the screen too";
constexpr const char* depthHelp = "Depth: how far the modulation sweeps. Drag DEPTH on the screen too";
constexpr const char* driftHelp = "Drift: slow random wander of the sweep, like an unsteady analog circuit";
constexpr const char* feedbackHelp = "Feedback: stronger, more resonant flanging and phasing. Negative inverts";
constexpr const char* centreHelp = "Center: middle frequency of the Phaser sweep";
constexpr const char* spreadHelp = "Spread: L/R modulation offset for stereo width";
constexpr const char* mixHelp = "Mix: dry/wet balance. 50% = classic flanger/phaser";

juce::AudioParameterChoice& choice (VorlanProcessor& p, const juce::String& id)
{
    return dynamic_cast<juce::AudioParameterChoice&> (p.parameter (id));
}

/** A time in ms with one decimal at most, and none where it is whole ("0.3", "8"). */
juce::String briefMs (float ms) { return juce::String (ms, 1).trimCharactersAtEnd ("0").trimCharactersAtEnd ("."); }

/** The names of the modes a row test picks, in the table's order, the last joined by `last`. */
template <typename Picks>
juce::String modesWhere (Picks picks, const char* last)
{
    juce::StringArray names;
    for (const auto& m : modeTable)
        if (picks (m))
            names.add (m.name);
    const auto allButLast = names.joinIntoString (", ", 0, names.size() - 1);
    return names.size() > 1 ? allButLast + last + names[names.size() - 1] : names.joinIntoString ({});
}

/** The Delay knob's help: which modes take it as what, with the through-zero limit and the fixed
    centre tap of the modes that sweep around it, as the mode table and the formulas have them. */
juce::String delayHelp (const juce::RangedAudioParameter& delay)
{
    const auto range = briefMs (delay.getNormalisableRange().start) + " to " + briefMs (formulas::kThroughZeroRangeMs);
    const auto throughZero = modesWhere ([] (const ModeInfo& m) { return m.path == Path::throughZero; }, " and ");
    const auto aroundTap = modesWhere (
        [] (const ModeInfo& m) { return m.path == Path::delayLine && m.screen.anchor == Anchor::centreTap; }, " and ");
    return "Delay: base time (" +
           modesWhere ([] (const ModeInfo& m) { return m.screen.anchor == Anchor::setDelay; }, ", ") +
           "); sweep range " + range + " ms (" + throughZero + ": the knob stops at " +
           briefMs (formulas::kThroughZeroRangeMs) + "). Not used by " +
           modesWhere ([] (const ModeInfo& m) { return !m.controls.delay; }, " and ") + " (" + aroundTap +
           " swings around a fixed " + briefMs (formulas::kCentreTapMs) + " ms)";
}
} // namespace

VorlanPlates::VorlanPlates (VorlanProcessor& p)
    : processor (p)
    , syncSwitch ({ "OFF", "ON" }, false, "Sync")
    , voicesSwitch (voiceNumbers(), false, "Voices")
    , depthKnob (p.parameter (ids::depth), &p.undoManager, "Depth")
    , driftKnob (p.parameter (ids::drift), &p.undoManager, "Drift")
    , feedbackKnob (p.parameter (ids::feedback), &p.undoManager, "Feedback", Knob::Style::bipolar)
    , delayKnob (p.parameter (ids::delay), &p.undoManager, "Delay")
    , centreKnob (p.parameter (ids::centre), &p.undoManager, "Center")
    , spreadKnob (p.parameter (ids::spread), &p.undoManager, "Spread")
    , mixKnob (p.parameter (ids::mix), &p.undoManager, "Mix")
    , modeAttachment (modeBox, choice (p, ids::mode), &p.undoManager, modeHelps())
    , stagesAttachment (stagesBox, choice (p, ids::stages), &p.undoManager, {})
    , syncAttachment (syncSwitch, p.parameter (ids::sync), &p.undoManager)
    , voicesAttachment (
          p.parameter (ids::voices),
          [this] (float voices)
          { voicesSwitch.setIndex (juce::jlimit (0, formulas::maxVoices - 1, juce::roundToInt (voices) - 1)); },
          &p.undoManager)
{
    const auto finishProvider = [this] { return currentFinish(); };
    modeBox.finish = finishProvider;
    stagesBox.finish = finishProvider;
    syncSwitch.finish = finishProvider;
    voicesSwitch.finish = finishProvider;

    voicesSwitch.onChange = [this] (int index) { voicesAttachment.setValueAsCompleteGesture (float (index + 1)); };
    voicesAttachment.sendInitialUpdate();

    // The mode attachment has put up its line for the current mode; the general line stands until
    // the mode next changes.
    tovan::setHelp (modeBox, modeHelp);
    tovan::setHelp (syncSwitch, syncHelp);
    tovan::setHelp (voicesSwitch, voicesHelp);
    tovan::setHelp (stagesBox, stagesHelp);
    tovan::setHelp (depthKnob, depthHelp);
    tovan::setHelp (driftKnob, driftHelp);
    tovan::setHelp (feedbackKnob, feedbackHelp);
    tovan::setHelp (delayKnob, delayHelp (p.parameter (ids::delay)));
    tovan::setHelp (centreKnob, centreHelp);
    tovan::setHelp (spreadKnob, spreadHelp);
    tovan::setHelp (mixKnob, mixHelp);

    setupDelayLimit();

    for (auto* control : std::initializer_list<juce::Component*> { &modeBox, &stagesBox, &syncSwitch, &voicesSwitch,
                                                                   &depthKnob, &driftKnob, &feedbackKnob, &delayKnob,
                                                                   &centreKnob, &spreadKnob, &mixKnob })
        addAndMakeVisible (control);

    rebuildRateKnob();
    startTimerHz (pollHz);
    timerCallback();
}

VorlanPlates::~VorlanPlates() { stopTimer(); }

void VorlanPlates::setupDelayLimit()
{
    auto& delay = processor.parameter (ids::delay);
    // In the through-zero path the Delay sets how far the sweep reaches, which stops at its range.
    const auto limited = [this] { return infoOf (currentMode()).path == Path::throughZero; };
    delayKnob.constrain = [limited, &delay] (float proposed, float)
    {
        if (!limited())
            return proposed;
        return std::min (proposed, delay.convertTo0to1 (throughZeroDelayLimitMs));
    };
    delayKnob.textOverride = [limited, &delay]() -> juce::String
    {
        const auto ms = delay.convertFrom0to1 (delay.getValue());
        if (limited() && ms > throughZeroDelayShownAboveMs)
            return juce::String (throughZeroDelayLimitMs, 1) + " ms";
        return {};
    };
}

//==================================================================================================
onyx::Finish VorlanPlates::currentFinish() const { return finish ? finish() : onyx::Finish::purple; }

bool VorlanPlates::syncIsOn() const { return processor.parameter (ids::sync).getValue() >= 0.5f; }

Mode VorlanPlates::currentMode() const { return modeAt (choice (processor, ids::mode).getIndex()); }

void VorlanPlates::rebuildRateKnob()
{
    rateIsNote = syncIsOn();
    // The old knob goes first: should it be in a drag, it ends its gesture before the new one binds.
    rateKnob.reset();
    rateKnob = std::make_unique<Knob> (processor.parameter (rateIsNote ? ids::note : ids::rate), &processor.undoManager,
                                       "Rate");
    tovan::setHelp (*rateKnob, rateHelp);
    addAndMakeVisible (*rateKnob);
    resized();
}

void VorlanPlates::timerCallback()
{
    if (syncIsOn() != rateIsNote)
        rebuildRateKnob();
    enableControlsForMode (currentMode());
}

void VorlanPlates::enableControlsForMode (Mode mode)
{
    const auto& use = infoOf (mode).controls;
    const auto stagesWereEnabled = stagesBox.isEnabled();

    centreKnob.setEnabled (use.centre);
    stagesBox.setEnabled (use.stages);
    delayKnob.setEnabled (use.delay);
    voicesSwitch.setEnabled (use.voices);
    feedbackKnob.setEnabled (use.feedback);
    mixKnob.setEnabled (use.mix);

    // The Delay knob's text depends on the mode too; its own repaints follow only its parameter.
    if (mode != shownMode)
        delayKnob.repaint();
    shownMode = mode;
    if (stagesBox.isEnabled() != stagesWereEnabled)
        repaint (bottomPlate); // the "Stages" legend dims with its dropdown
}

//==================================================================================================
void VorlanPlates::setPlates (juce::Rectangle<int> top, juce::Rectangle<int> bottom)
{
    topPlate = top;
    bottomPlate = bottom;
    resized();
    repaint();
}

bool VorlanPlates::hitTest (int x, int y) { return topPlate.contains (x, y) || bottomPlate.contains (x, y); }

void VorlanPlates::parentHierarchyChanged() { preparePlates(); }

tovan::AheadImage VorlanPlates::plateAhead (juce::Rectangle<int> onWindow, float physicalScale,
                                            tovan::onyx::Finish finish, PlateRow row)
{
    return tovan::onyx::PlateCache::aheadOnWindow ({ onWindow.getWidth(), onWindow.getHeight() }, physicalScale,
                                                   onWindow.getPosition(), finish,
                                                   row == PlateRow::top ? topVariant : bottomVariant);
}

void VorlanPlates::preparePlates()
{
    if (topPlate.isEmpty())
        return;
    const auto f = currentFinish();
    topCache.prepare (*this, topPlate, f, topVariant);
    bottomCache.prepare (*this, bottomPlate, f, bottomVariant);
}

void VorlanPlates::resized()
{
    if (topPlate.isEmpty())
        return;
    preparePlates();

    const auto column = (static_cast<float> (topPlate.getWidth()) - rightMargin - leftColumn) / 4.0f;
    const auto knobX = [column] (juce::Rectangle<int> plate, int k)
    {
        return tovan::compat::roundPixelToInt (static_cast<float> (plate.getX()) + knobColumnsStart +
                                               (static_cast<float> (k) + 0.5f) * column);
    };

    const auto tx = topPlate.getX(), ty = topPlate.getY();
    const auto bx = bottomPlate.getX(), by = bottomPlate.getY();
    modeBox.setBounds (tx + 14, ty + 38, 104, 30);
    syncSwitch.setBounds (tx + 38, ty + 106, 56, 28);
    voicesSwitch.setBounds (bx + 14, by + 42, 104, 28);
    stagesBox.setBounds (bx + 30, by + 104, 72, 26);

    Knob* topKnobs[] = { rateKnob.get(), &depthKnob, &driftKnob, &feedbackKnob };
    Knob* bottomKnobs[] = { &delayKnob, &centreKnob, &spreadKnob, &mixKnob };
    for (int k = 0; k < 4; ++k)
    {
        if (auto* knob = topKnobs[k])
            knob->setBounds (knobX (topPlate, k), ty + knobTop, knobWidth, knobHeight);
        bottomKnobs[k]->setBounds (knobX (bottomPlate, k), by + knobTop, knobWidth, knobHeight);
    }
}

//==================================================================================================
void VorlanPlates::paint (juce::Graphics& g)
{
    if (topPlate.isEmpty())
        return;

    // Repaints of the plot above (every frame) reach this component too: legends and grooves are
    // drawn only when the repaint reaches the plates, as the plate caches themselves do.
    const auto f = currentFinish();
    topCache.paint (g, *this, topPlate, f, topVariant);
    bottomCache.paint (g, *this, bottomPlate, f, bottomVariant);
    if (!g.clipRegionIntersects (topPlate.getUnion (bottomPlate)))
        return;
    paintLegends (g);
    paintGrooves (g);
}

void VorlanPlates::paintLegends (juce::Graphics& g) const
{
    // Each legend is drawn only when the repaint reaches it (a knob turning on the same plate does not).
    constexpr int legendAscent = 14, legendDescent = 4;
    const auto legend = [&g] (const char* text, juce::Rectangle<int> plate, float baseline, float alpha)
    {
        const auto baselineY = plate.getY() + static_cast<int> (baseline);
        if (!g.clipRegionIntersects ({ plate.getX(), baselineY - legendAscent, static_cast<int> (leftColumn),
                                       legendAscent + legendDescent }))
            return;
        onyx::paintLegend (g, text, static_cast<float> (plate.getX() + columnCentre),
                           static_cast<float> (plate.getY()) + baseline, legendSize, alpha, 0.0f);
    };
    legend ("Mode", topPlate, upperLegendBaseline, brightLegend);
    legend ("Sync", topPlate, lowerLegendBaseline, dimLegend);
    legend ("Voices", bottomPlate, upperLegendBaseline, brightLegend);
    legend ("Stages", bottomPlate, lowerLegendBaseline, stagesBox.isEnabled() ? dimLegend : disabledLegend);
}

void VorlanPlates::paintGrooves (juce::Graphics& g) const
{
    const auto groove = [&g] (float x, juce::Rectangle<int> plate)
    {
        const auto top = static_cast<float> (plate.getY()) + grooveTop;
        g.setColour (grooveShadow);
        g.fillRect (x, top, 1.0f, grooveHeight);
        g.setColour (grooveLight);
        g.fillRect (x + 1.0f, top, 1.0f, grooveHeight);
    };
    const auto afterColumn = [] (juce::Rectangle<int> plate)
    { return tovan::compat::roundPixel (static_cast<float> (plate.getX()) + grooveAfterColumn); };

    groove (afterColumn (topPlate), topPlate);
    groove (afterColumn (bottomPlate), bottomPlate);
    // Before the Mix column: three knob columns after the left column.
    const auto bx = static_cast<float> (bottomPlate.getX()), bw = static_cast<float> (bottomPlate.getWidth());
    groove (tovan::compat::roundPixel (bx + leftColumn + 3.0f * (bw - leftColumn - rightMargin) / 4.0f), bottomPlate);
}

} // namespace vorlan
