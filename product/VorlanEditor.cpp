#include "product/VorlanEditor.h"

#include "gui/Help.h"
#include "product/Ids.h"
#include "product/VorlanProcessor.h"

namespace vorlan
{
namespace
{
namespace onyx = tovan::onyx;

/** The product's accent; the onyx skin that the editor wears replaces it by its own, so it shows
    only on the framework's other skins. */
const tovan::Accent productAccent { juce::Colour (0xff3dffe0), juce::Colour (0xffb63dff), juce::Colour (0xff00a6a6),
                                    juce::Colour (0xff9fcdc6) };

// The body: the strip stands at the right, 22 pixels from the edge and 18 from top and bottom; the
// screen takes the rest less a 6-pixel gap, and its plates stand 22 pixels in from its left and
// 40 short of the strip, the bottom one 18 pixels above the body's bottom.
constexpr int stripMargin = 22;
constexpr int stripWidth = 76;
constexpr int stripInset = 18;
constexpr int screenGap = 6;
constexpr int plateLeft = 22;
constexpr int plateShortOfStrip = 40;
constexpr int plateHeight = 150;
constexpr int plateGap = 14;
constexpr int plotTop = 10;
constexpr int plotAbovePlate = 6;

constexpr const char* outputHelp = "Output: level after processing";
constexpr const char* monoHelp = "Mono Check: hear the output summed to mono. Not for printing";

} // namespace

VorlanEditor::VorlanEditor (VorlanProcessor& owner)
    : tovan::TovanEditor (owner, "Vorlan", productAccent, designW, designH)
    , screen (owner)
    , plates (owner)
    , outputKnob (owner.parameter (ids::output), &owner.undoManager, "Output", tovan::Knob::Style::bipolar)
    , outputStrip (owner.outputLevels, { &outputKnob }, "Peak")
    , monoChip ("Mono Check", &owner.parameter (ids::monoCheck), &owner.undoManager)
{
    // The plates lie above the screen; the Output knob is a child of the strip.
    content.addAndMakeVisible (screen);
    content.addAndMakeVisible (plates);
    content.addAndMakeVisible (outputStrip);

    plates.finish = [this] { return getFinish(); };
    outputStrip.finish = [this] { return getFinish(); };

    tovan::setHelp (outputKnob, outputHelp);
    tovan::setHelp (monoChip, monoHelp);
    footer.addItem (monoChip, monoChip.getIdealWidth());

    header.onSettingsMenu = [this] (juce::PopupMenu& menu) { addFinishMenu (menu); };

    finishSetup();
}

VorlanEditor::~VorlanEditor() { header.onSettingsMenu = nullptr; }

onyx::Finish VorlanEditor::getFinish() const { return onyx::finishOf (processorRef.apvts.state); }

void VorlanEditor::addFinishMenu (juce::PopupMenu& menu)
{
    // The menu may outlive the editor: its action then only stores the finish in the state.
    const juce::Component::SafePointer<VorlanEditor> self (this);
    onyx::addFinishMenu (menu, processorRef.apvts.state,
                         [self]
                         {
                             if (self != nullptr)
                                 self->content.repaint();
                         });
}

VorlanEditor::Layout VorlanEditor::layoutFor (juce::Rectangle<int> body)
{
    Layout layout;
    const auto x = body.getX(), y = body.getY(), h = body.getHeight();
    const auto w = std::max (body.getWidth(), stripMargin);
    const auto sw = std::min (w - stripMargin, stripWidth);
    const auto sx = x + w - stripMargin - sw;
    const auto e = h - 2 * stripInset;
    layout.strip = { sx, y + stripInset, sw, std::max (e, 0) };
    layout.screen = { std::min (sx - screenGap, x), y, std::max (sx - screenGap - x, 0), h };

    const auto pw = sx - layout.screen.getX() - plateShortOfStrip;
    const auto bottom = std::min (e, plateHeight);
    const auto gap = std::min (e - bottom, plateGap);
    const auto top = std::min (e - bottom - gap, plateHeight);
    const auto rest = e - bottom - gap - top;
    layout.topPlate = { plateLeft, rest + stripInset, pw, top };
    layout.bottomPlate = { plateLeft, e - bottom + stripInset, pw, bottom };
    layout.plot = { plateLeft, std::min (rest + stripInset - plotAbovePlate, plotTop), pw,
                    std::max (rest + stripInset - plotAbovePlate - plotTop, 0) };
    return layout;
}

void VorlanEditor::layoutBody (juce::Rectangle<int> body)
{
    const auto layout = layoutFor (body);
    outputStrip.setBounds (layout.strip);
    screen.setBounds (layout.screen);
    plates.setBounds (layout.screen);
    plates.setPlates (layout.topPlate, layout.bottomPlate);
    screen.setPlotArea (layout.plot);
}

std::vector<tovan::AheadImage> VorlanEditor::artworkAhead (const VorlanProcessor& owner)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto scale = tovan::TovanEditor::expectedDeviceScale (owner.getUiScale(), designW, designH);
    const auto finish = onyx::finishOf (owner.apvts.state);
    // The onyx skin, the only one this editor wears, lays the body out in the whole content.
    const auto layout = layoutFor (tovan::TovanEditor::bodyWithin ({ designW, designH }));
    const auto sizeOf = [] (juce::Rectangle<int> r) { return juce::Point<int> { r.getWidth(), r.getHeight() }; };
    // The content fills the window from its corner: everything lies where the layout puts it, the
    // plates on the screen. In the order the first paint wants them: the stone lies under everything.
    const auto onScreen = layout.screen.getPosition();
    std::vector<tovan::AheadImage> images {
        VorlanScreen::backgroundAhead (sizeOf (layout.screen), scale),
        VorlanPlates::plateAhead (layout.topPlate + onScreen, scale, finish, VorlanPlates::PlateRow::top),
        VorlanPlates::plateAhead (layout.bottomPlate + onScreen, scale, finish, VorlanPlates::PlateRow::bottom),
        onyx::OutputStrip::plateAhead (layout.strip, scale, finish)
    };
    for (auto& shadow : onyx::OutputStrip::shadowsAhead (layout.strip, scale, 1))
        images.push_back (std::move (shadow));
    return images;
}

} // namespace vorlan
