#include "product/VorlanProcessor.h"

#include "gui/Theme.h"
#include "plugin/Params.h"
#include "product/VorlanEditor.h"

namespace vorlan
{
namespace
{
/** The "mode" parameter's choices: the modes' names, in the table's order. */
juce::StringArray modeNames()
{
    juce::StringArray names;
    for (const auto& m : modeTable)
        names.add (m.name);
    return names;
}

/** The "stages" parameter's choices: the stage counts. */
juce::StringArray stageNames()
{
    juce::StringArray names;
    for (const auto count : formulas::stageCounts)
        names.add (juce::String (count));
    return names;
}

template <typename ParameterType>
ParameterType* lookUp (juce::AudioProcessorValueTreeState& apvts, const juce::String& id)
{
    auto* parameter = dynamic_cast<ParameterType*> (apvts.getParameter (id));
    jassert (parameter != nullptr);
    return parameter;
}
} // namespace

VorlanProcessor::VorlanProcessor()
    : tovan::TovanProcessor (createLayout(), "Vorlan", createPresets(), Options { false, true })
    , desktopAhead (editorArtwork())
{
    modeParam = lookUp<juce::AudioParameterChoice> (apvts, ids::mode);
    noteParam = lookUp<juce::AudioParameterChoice> (apvts, ids::note);
    stagesParam = lookUp<juce::AudioParameterChoice> (apvts, ids::stages);
    rateParam = lookUp<juce::AudioParameterFloat> (apvts, ids::rate);
    depthParam = lookUp<juce::AudioParameterFloat> (apvts, ids::depth);
    feedbackParam = lookUp<juce::AudioParameterFloat> (apvts, ids::feedback);
    delayParam = lookUp<juce::AudioParameterFloat> (apvts, ids::delay);
    centreParam = lookUp<juce::AudioParameterFloat> (apvts, ids::centre);
    spreadParam = lookUp<juce::AudioParameterFloat> (apvts, ids::spread);
    mixParam = lookUp<juce::AudioParameterFloat> (apvts, ids::mix);
    outputParam = lookUp<juce::AudioParameterFloat> (apvts, ids::output);
    driftParam = lookUp<juce::AudioParameterFloat> (apvts, ids::drift);
    syncParam = lookUp<juce::AudioParameterBool> (apvts, ids::sync);
    monoCheckParam = lookUp<juce::AudioParameterBool> (apvts, ids::monoCheck);
    voicesParam = lookUp<juce::AudioParameterInt> (apvts, ids::voices);
}

VorlanProcessor::~VorlanProcessor() = default;

juce::AudioProcessorValueTreeState::ParameterLayout VorlanProcessor::createLayout()
{
    using namespace tovan;
    const auto choice = [] (const juce::String& id, const juce::String& name, juce::StringArray choices, int index) {
        return std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { id, 1 }, name, choices, index);
    };
    const auto toggle = [] (const juce::String& id, const juce::String& name) {
        return std::make_unique<juce::AudioParameterBool> (juce::ParameterID { id, 1 }, name, false);
    };

    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (choice (ids::mode, "Mode", modeNames(), indexOf (Mode::chorus)));
    layout.add (params::frequency (ids::rate, "Rate", 0.01f, 10.0f, 0.6f));
    layout.add (toggle (ids::sync, "Sync"));
    layout.add (choice (ids::note, "Note", notes::names(), 17));
    layout.add (params::percent (ids::depth, "Depth", 0.0f, 100.0f, 50.0f));
    layout.add (params::percent (ids::feedback, "Feedback", -95.0f, 95.0f, 0.0f));
    layout.add (params::timeMs (ids::delay, "Delay", 0.3f, 40.0f, 12.0f));
    layout.add (params::frequency (ids::centre, "Center", 100.0f, 8000.0f, 800.0f));
    layout.add (choice (ids::stages, "Stages", stageNames(), formulas::stagesIndexOf (4)));
    layout.add (
        std::make_unique<params::IntParam> (juce::ParameterID { ids::voices, 1 }, "Voices", 1, formulas::maxVoices, 2));
    layout.add (params::percent (ids::spread, "Spread", 0.0f, 100.0f, 50.0f));
    layout.add (params::percent (ids::mix, "Mix", 0.0f, 100.0f, 50.0f));
    layout.add (params::decibels (ids::output, "Output", -24.0f, 24.0f, 0.0f, 0.0f));
    layout.add (params::percent (ids::drift, "Drift", 0.0f, 100.0f, 0.0f));
    layout.add (toggle (ids::monoCheck, "Mono Check"));
    return layout;
}

juce::RangedAudioParameter& VorlanProcessor::parameter (const juce::String& id) const
{
    auto* found = apvts.getParameter (id);
    jassert (found != nullptr);
    return *found;
}

#if TOVAN_PLAIN_EDITOR_FOR_TIMING
namespace
{
/** For measuring what opening an editor costs without ours (the host, its window and JUCE alone):
    one colour at the size the real editor takes at the stored scale. Built only into a bundle made
    with the CMake option TOVAN_PLAIN_EDITOR_FOR_TIMING, never into the product.

    While open it repaints, on every display frame, a band of the plot as wide as the plot and about
    as tall as the default sweep's traces, which is about what our screen asks for in a frame: what
    JUCE's own repaint of such an area costs, with nothing drawn but one colour. */
class PlainEditor : public juce::AudioProcessorEditor
{
public:
    explicit PlainEditor (VorlanProcessor& owner)
        : juce::AudioProcessorEditor (owner)
    {
        setOpaque (true);
        scale = juce::jlimit (tovan::TovanEditor::minScale, tovan::TovanEditor::maxScale, owner.getUiScale());
        setSize (juce::roundToInt (scale * VorlanEditor::designW), juce::roundToInt (scale * VorlanEditor::designH));
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff5a5a66)); }

private:
    /** The band, in the editor's design coordinates: the plot's width, the rows from 46 to 136 of its
        188 (the plot lies at (22, 62) below the header). */
    static constexpr int bandX = 22, bandY = 62 + 46, bandW = 682, bandH = 90;

    float scale = 1.0f;
    juce::VBlankAttachment frames { this, [this]
                                    {
                                        repaint (juce::Rectangle<float> ((float)bandX, (float)bandY, (float)bandW,
                                                                         (float)bandH)
                                                     .transformedBy (juce::AffineTransform::scale (scale))
                                                     .getSmallestIntegerContainer());
                                    } };
};
} // namespace

juce::AudioProcessorEditor* VorlanProcessor::createEditor() { return new PlainEditor (*this); }
tovan::DesktopAhead::ArtworkList VorlanProcessor::editorArtwork() const { return {}; }
#else
// The product's editor wears only the onyx skin: the lock keeps the user's skin choice away from it.
juce::AudioProcessorEditor* VorlanProcessor::createEditor()
{
    tovan::Theme::lockedSkin() = tovan::Skin::onyx;
    return new VorlanEditor (*this);
}

tovan::DesktopAhead::ArtworkList VorlanProcessor::editorArtwork() const
{
    return [this] { return VorlanEditor::artworkAhead (*this); };
}
#endif

} // namespace vorlan

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new vorlan::VorlanProcessor(); }
