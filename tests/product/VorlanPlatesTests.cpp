#include "gui/Help.h"
#include "product/Ids.h"
#include "product/VorlanPlates.h"
#include "tests/gui/KnobTestSupport.h"
#include "tests/product/EditorTestSupport.h"

#include <gtest/gtest.h>

#include <thread>

namespace vorlan
{
namespace
{
using tovan::Knob;

/** The plates alone, on the onyx skin, with the plate rectangles the product editor gives them. */
class VorlanPlatesTest : public test::EditorFixture
{
protected:
    static inline const juce::Rectangle<int> area { 0, 0, 716, 536 };
    static inline const juce::Rectangle<int> topPlate { 22, 204, 682, 150 };
    static inline const juce::Rectangle<int> bottomPlate { 22, 368, 682, 150 };

    VorlanPlatesTest()
    {
        tovan::Theme::apply (tovan::Skin::onyx, tovan::test::ScopedSkin::testAccent());
        plates = std::make_unique<VorlanPlates> (processor);
        plates->setBounds (area);
        plates->setPlates (topPlate, bottomPlate);
        clearHistory();
    }

    ~VorlanPlatesTest() override { plates.reset(); }

    /** A mode as the host sets it, and the poll that follows it. */
    void selectMode (Mode mode)
    {
        set (ids::mode, valueOf (mode));
        plates->timerCallback();
    }

    juce::Image paint (float scale = 1.0f)
    {
        return tovan::test::paintImage (
            area.getWidth(), area.getHeight(), [this] (juce::Graphics& g) { plates->paintEntireComponent (g, false); },
            scale);
    }

    std::unique_ptr<VorlanPlates> plates;
};

/** The mean brightness of an area of an image (0..255, alpha weighted). */
float brightness (const juce::Image& image, juce::Rectangle<int> area)
{
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    double sum = 0.0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = pixels.getPixelColour (x, y);
            sum += c.getBrightness() * c.getFloatAlpha() * 255.0f;
        }
    return static_cast<float> (sum / area.getWidth() / area.getHeight());
}

//==================================================================================================
TEST_F (VorlanPlatesTest, ControlsStandOnThePlates)
{
    EXPECT_EQ (plates->modeBox.getBounds(), juce::Rectangle<int> (36, 242, 104, 30));
    EXPECT_EQ (plates->syncSwitch.getBounds(), juce::Rectangle<int> (60, 310, 56, 28));
    EXPECT_EQ (plates->voicesSwitch.getBounds(), juce::Rectangle<int> (36, 410, 104, 28));
    EXPECT_EQ (plates->stagesBox.getBounds(), juce::Rectangle<int> (52, 472, 72, 26));

    const int knobX[] = { 179, 314, 450, 585 };
    const Knob* top[] = { &plates->getRateKnob(), &plates->depthKnob, &plates->driftKnob, &plates->feedbackKnob };
    const Knob* bottom[] = { &plates->delayKnob, &plates->centreKnob, &plates->spreadKnob, &plates->mixKnob };
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_EQ (top[k]->getBounds(), juce::Rectangle<int> (knobX[k], 222, 90, 120)) << k;
        EXPECT_EQ (bottom[k]->getBounds(), juce::Rectangle<int> (knobX[k], 386, 90, 120)) << k;
    }
}

TEST_F (VorlanPlatesTest, BeforeThePlatesAreSetNothingIsPlacedOrPainted)
{
    VorlanPlates fresh (processor);
    fresh.setBounds (area);
    for (auto* child : fresh.getChildren())
        EXPECT_TRUE (child->getBounds().isEmpty()) << child->getTitle();
    const auto image = tovan::test::paintImage (
        area.getWidth(), area.getHeight(), [&fresh] (juce::Graphics& g) { fresh.paintEntireComponent (g, false); });
    EXPECT_TRUE (tovan::test::inkBounds (image, 0).isEmpty());
    EXPECT_FALSE (fresh.hitTest (100, 300));
}

TEST_F (VorlanPlatesTest, TakesTheMouseOnlyInsideThePlates)
{
    struct Case
    {
        int x, y;
        bool taken;
    };
    const Case cases[] = {
        { 22, 204, true },                        // the top plate's top-left corner
        { 703, 353, true },                       // its last pixel
        { 704, 300, false },                      // right of it
        { 300, 354, false },                      // just below it
        { 300, 360, false },                      // between the plates
        { 300, 367, false }, { 300, 368, true },  // the bottom plate's top edge
        { 300, 517, true },  { 300, 518, false }, // below the bottom plate
        { 300, 100, false },                      // the plot above the plates
        { 10, 300, false },                       // left of the plates
    };
    for (const auto& c : cases)
        EXPECT_EQ (plates->hitTest (c.x, c.y), c.taken) << c.x << ", " << c.y;
}

TEST_F (VorlanPlatesTest, EachModeEnablesTheControlsThatActInIt)
{
    struct Case
    {
        Mode mode;
        bool centreAndStages, delay, voices, feedback, mix;
    };
    const Case cases[] = {
        { Mode::chorus, false, true, true, false, true },      { Mode::flanger, false, true, false, true, true },
        { Mode::phaser, true, false, false, true, true },      { Mode::vibrato, false, false, false, false, false },
        { Mode::throughZero, false, true, false, true, true }, { Mode::chorus, false, true, true, false, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (indexOf (c.mode));
        selectMode (c.mode);
        EXPECT_EQ (plates->centreKnob.isEnabled(), c.centreAndStages);
        EXPECT_EQ (plates->stagesBox.isEnabled(), c.centreAndStages);
        EXPECT_EQ (plates->delayKnob.isEnabled(), c.delay);
        EXPECT_EQ (plates->voicesSwitch.isEnabled(), c.voices);
        EXPECT_EQ (plates->feedbackKnob.isEnabled(), c.feedback);
        EXPECT_EQ (plates->mixKnob.isEnabled(), c.mix);
        for (const juce::Component* always : std::initializer_list<const juce::Component*> {
                 &plates->getRateKnob(), &plates->depthKnob, &plates->driftKnob, &plates->spreadKnob, &plates->modeBox,
                 &plates->syncSwitch })
            EXPECT_TRUE (always->isEnabled()) << always->getTitle();
    }
}

TEST_F (VorlanPlatesTest, TheStagesLegendDimsWithItsDropdown)
{
    const juce::Rectangle<int> stagesLegend (bottomPlate.getX() + 30, bottomPlate.getY() + 84, 72, 14);
    selectMode (Mode::phaser);
    const auto lit = brightness (paint(), stagesLegend);
    selectMode (Mode::chorus);
    const auto dim = brightness (paint(), stagesLegend);
    EXPECT_GT (lit, dim + 3.0f) << "alpha 0.8 against 0.45";
}

TEST_F (VorlanPlatesTest, HelpTextsOfEveryControl)
{
    struct Case
    {
        const juce::Component* control;
        const char* help;
    };
    const Case cases[] = {
        { &plates->modeBox, "Mode: Chorus, Flanger, Phaser, Vibrato, or Through-Zero tape flanging" },
        { &plates->syncSwitch, "Sync: lock the rate to the host tempo" },
        { &plates->voicesSwitch, "Voices: number of chorus voices" },
        { &plates->stagesBox, "Stages: phaser allpass stages. More = more notches" },
        { &plates->getRateKnob(),
          "Rate: modulation speed (note values when Sync is on). Drag DEPTH sideways on the screen too" },
        { &plates->depthKnob, "Depth: how far the modulation sweeps. Drag DEPTH on the screen too" },
        { &plates->driftKnob, "Drift: slow random wander of the sweep, like an unsteady analog circuit" },
        { &plates->feedbackKnob, "Feedback: stronger, more resonant flanging and phasing. Negative inverts" },
        { &plates->delayKnob, "Delay: base time (Chorus, Flanger); sweep range 0.3 to 8 ms (Through-Zero: the knob "
                              "stops at 8). Not used by Phaser and Vibrato (Vibrato swings around a fixed 8 ms)" },
        { &plates->centreKnob, "Center: middle frequency of the Phaser sweep" },
        { &plates->spreadKnob, "Spread: L/R modulation offset for stereo width" },
        { &plates->mixKnob, "Mix: dry/wet balance. 50% = classic flanger/phaser" },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (tovan::nearestHelp (c.control), c.help);
        EXPECT_EQ (c.control->getDescription(), c.help);
    }

    const char* modeLines[] = {
        "Mode Chorus: thickens with detuned voices",
        "Mode Flanger: jet-like comb sweep",
        "Mode Phaser: moving notches",
        "Mode Vibrato: pitch wobble (wet only, 8 ms latency reported to the host)",
        "Mode Through-Zero: tape flange, null where the taps cross",
    };
    for (const auto mode : { 3, 1, 4, 2, 0 })
    {
        set (ids::mode, static_cast<float> (mode));
        EXPECT_EQ (tovan::nearestHelp (&plates->modeBox), modeLines[mode]) << "a mode change puts up its own line";
    }
    EXPECT_EQ (plates->stagesBox.getTitle(), "Stages");
    EXPECT_EQ (plates->syncSwitch.getTitle(), "Sync");
    EXPECT_EQ (plates->voicesSwitch.getTitle(), "Voices");
}

TEST_F (VorlanPlatesTest, TheFinishReachesTheGlassAndIsPurpleWhenUnset)
{
    EXPECT_EQ (plates->modeBox.finish(), tovan::onyx::Finish::purple);
    plates->finish = [] { return tovan::onyx::Finish::black; };
    for (const auto* finishOf : { &plates->modeBox.finish, &plates->stagesBox.finish })
        EXPECT_EQ ((*finishOf)(), tovan::onyx::Finish::black);
    EXPECT_EQ (plates->syncSwitch.finish(), tovan::onyx::Finish::black);
    EXPECT_EQ (plates->voicesSwitch.finish(), tovan::onyx::Finish::black);
}

//==================================================================================================
// The Rate knob follows Sync.

TEST_F (VorlanPlatesTest, TheRateKnobBindsToRateOrNoteAsSyncStandsAtConstruction)
{
    EXPECT_FALSE (plates->isRateOnNote());
    EXPECT_EQ (plates->getRateKnob().getParameter().paramID, ids::rate);

    set (ids::sync, 1.0f);
    VorlanPlates synced (processor);
    EXPECT_TRUE (synced.isRateOnNote());
    EXPECT_EQ (synced.getRateKnob().getParameter().paramID, ids::note);
}

TEST_F (VorlanPlatesTest, AutomatedSyncRebindsTheRateKnobWithinAPoll)
{
    // A host automates from its own thread; the plates notice on their next 10 Hz poll.
    for (const auto on : { true, false })
    {
        SCOPED_TRACE (on ? "on" : "off");
        auto* sync = processor.apvts.getParameter (ids::sync);
        // A thread of the test's own: juce::Thread::launch's thread deletes itself, lock and all,
        // while the launching thread may still be leaving that lock.
        std::thread host ([sync, on] { sync->setValueNotifyingHost (on ? 1.0f : 0.0f); });
        host.join();
        ASSERT_EQ (processor.apvts.getRawParameterValue (ids::sync)->load(), on ? 1.0f : 0.0f);

        const auto start = juce::Time::getMillisecondCounterHiRes();
        while (plates->isRateOnNote() != on && juce::Time::getMillisecondCounterHiRes() - start < 1000.0)
            tovan::test::pumpMessages (1);
        const auto waited = juce::Time::getMillisecondCounterHiRes() - start;

        ASSERT_EQ (plates->isRateOnNote(), on);
        EXPECT_EQ (plates->getRateKnob().getParameter().paramID, on ? ids::note : ids::rate);
        // 100 ms of polling, plus what a loaded machine adds to a timer. The thread sanitizer slows
        // the message loop past any such bound; there the test shows the rebinding, with no race.
#if !defined(__SANITIZE_THREAD__)
        EXPECT_LE (waited, 160.0);
#else
        juce::ignoreUnused (waited);
#endif
        EXPECT_EQ (plates->getRateKnob().getBounds(), juce::Rectangle<int> (179, 222, 90, 120));
        EXPECT_EQ (plates->getRateKnob().getParentComponent(), plates.get());
        EXPECT_EQ (tovan::nearestHelp (&plates->getRateKnob()),
                   "Rate: modulation speed (note values when Sync is on). Drag DEPTH sideways on the screen too");
    }
}

TEST_F (VorlanPlatesTest, ARateKnobReplacedMidDragEndsItsGesture)
{
    tovan::test::GestureCounter rateGestures (*processor.apvts.getParameter (ids::rate));
    tovan::test::Pointer pointer (plates->getRateKnob());
    pointer.press();
    pointer.dragBy (0, -10);
    pointer.dragBy (0, -40);
    ASSERT_TRUE (plates->getRateKnob().isDragging());

    set (ids::sync, 1.0f);
    plates->timerCallback();
    EXPECT_TRUE (plates->isRateOnNote());
    EXPECT_EQ (rateGestures.begins, 1);
    EXPECT_EQ (rateGestures.ends, 1);
}

//==================================================================================================
// Delay in Through-Zero mode.

TEST_F (VorlanPlatesTest, InThroughZeroTheDelayKnobStopsAtEightMilliseconds)
{
    struct Case
    {
        Mode mode;
        float expectedMs;
    };
    for (const auto& c : { Case { Mode::throughZero, 8.0f }, Case { Mode::chorus, 40.0f } })
    {
        SCOPED_TRACE (indexOf (c.mode));
        selectMode (c.mode);
        set (ids::delay, 5.0f);
        tovan::test::Pointer pointer (plates->delayKnob);
        pointer.press();
        pointer.dragBy (0, -5);
        pointer.dragBy (0, -400);
        pointer.release();
        EXPECT_NEAR (value (ids::delay), c.expectedMs, 1.0e-3f);

        plates->delayKnob.setNormalised (1.0f, false); // the keys, the wheel, typed text
        EXPECT_NEAR (value (ids::delay), c.expectedMs, 1.0e-3f);
    }
}

TEST_F (VorlanPlatesTest, InThroughZeroALongerStoredDelayReadsEightMilliseconds)
{
    struct Case
    {
        Mode mode;
        float delayMs;
        bool overridden;
    };
    const Case cases[] = {
        { Mode::throughZero, 12.0f, true }, { Mode::throughZero, 8.06f, true }, { Mode::throughZero, 8.04f, false },
        { Mode::throughZero, 5.0f, false }, { Mode::chorus, 12.0f, false },     { Mode::flanger, 40.0f, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (indexOf (c.mode)) + " " + juce::String (c.delayMs));
        selectMode (c.mode);
        set (ids::delay, c.delayMs);
        auto& knob = plates->delayKnob;
        EXPECT_EQ (knob.displayText(), c.overridden ? juce::String ("8.0 ms") : knob.valueText());
        EXPECT_NE (knob.valueText(), "8.0 ms");
    }
}

//==================================================================================================
TEST_F (VorlanPlatesTest, TheVoicesSwitchShowsTheVoicesAndSetsThemInOneUndoStep)
{
    set (ids::voices, 3.0f);
    EXPECT_EQ (plates->voicesSwitch.getIndex(), 2) << "segment \"3\"";
    clearHistory();

    auto& voices = plates->voicesSwitch;
    voices.mouseDown (tovan::test::mouseEvent (voices, { 10.0f, 14.0f }, { 10.0f, 14.0f }, tovan::test::leftButton()));
    EXPECT_EQ (value (ids::voices), 1.0f);
    EXPECT_EQ (voices.getIndex(), 0);
    EXPECT_EQ (undoSteps(), 1);

    ASSERT_TRUE (processor.undoManager.undo());
    EXPECT_EQ (value (ids::voices), 3.0f);
    EXPECT_EQ (voices.getIndex(), 2);
}

TEST_F (VorlanPlatesTest, SelectorsAndSwitchesFollowTheirParameters)
{
    set (ids::mode, static_cast<float> (Mode::phaser));
    set (ids::stages, 4.0f);
    set (ids::sync, 1.0f);
    EXPECT_EQ (plates->modeBox.text(), "Phaser");
    EXPECT_EQ (plates->stagesBox.text(), "12");
    EXPECT_EQ (plates->syncSwitch.getIndex(), 1);

    clearHistory();
    plates->modeBox.select (indexOf (Mode::vibrato));
    EXPECT_EQ (value (ids::mode), static_cast<float> (Mode::vibrato));
    EXPECT_EQ (undoSteps(), 1);
}

} // namespace
} // namespace vorlan
