// The editor of the built bundle as a host and its user meet it: opened through JUCE's VST3 hosting
// on a window of the display (Xvfb in CI), looked at on the screen, clicked and dragged with the real
// pointer, and automated from the host.

#include "HostWindowTest.h"
#include "support/GestureCounter.h"
#include "support/Snapshots.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>

namespace tovan::host::test
{
namespace
{
using tovan::test::GestureCounter;

// More of the editor's places, in design pixels (see HostWindowTest.h).
const juce::Rectangle<int> depthKnob { 314, 274, 90, 120 };
const juce::Point<int> betweenPlates { 300, 412 }; // the screen's dark stone

/** The plug-in's editor in a window of its own, the way a host shows it, closed the way a host
    closes it. */
class HostedEditor
{
public:
    HostedEditor (juce::AudioPluginInstance& pluginToShow, juce::Point<int> topLeft)
        : plugin (pluginToShow)
        , editor (plugin.createEditorIfNeeded())
    {
        if (editor == nullptr)
            return;
        editor->setTopLeftPosition (topLeft);
        editor->addToDesktop (0);
        editor->setVisible (true);
    }

    ~HostedEditor()
    {
        if (editor == nullptr)
            return;
        // The window goes with the editor: JUCE's embedding takes its own windows down first.
        plugin.editorBeingDeleted (editor.get());
        editor.reset();
        pumpMessages (50);
    }

    juce::AudioProcessorEditor* get() const noexcept { return editor.get(); }

    /** The screen point of a design point of the plug-in's editor at a scale. */
    juce::Point<int> onScreen (juce::Point<int> design, int scale = 1) const
    {
        return editor->getScreenPosition() + design * scale;
    }

    HostedEditor (const HostedEditor&) = delete;
    HostedEditor& operator= (const HostedEditor&) = delete;

private:
    juce::AudioPluginInstance& plugin;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

/** Plays a chord through the plug-in in real time on a thread of its own, the way a host's audio
    thread does while the editor is open, so that the screen sweeps and the meter moves. */
class RealTimeAudio : private juce::Thread
{
public:
    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 512;

    explicit RealTimeAudio (juce::AudioPluginInstance& pluginToPlay)
        : juce::Thread ("audio")
        , plugin (pluginToPlay)
    {
        plugin.prepareToPlay (sampleRate, blockSize);
        startThread (juce::Thread::Priority::high);
    }

    ~RealTimeAudio() override
    {
        stopThread (2000);
        plugin.releaseResources();
    }

private:
    void run() override
    {
        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;
        const auto blockMs = 1000.0 * blockSize / sampleRate;
        auto due = juce::Time::getMillisecondCounterHiRes();
        for (juce::int64 played = 0; !threadShouldExit(); played += blockSize)
        {
            for (int i = 0; i < blockSize; ++i)
            {
                const auto t = static_cast<double> (played + i) / sampleRate;
                const auto sample = 0.15 * (std::sin (juce::MathConstants<double>::twoPi * 220.0 * t) +
                                            std::sin (juce::MathConstants<double>::twoPi * 277.18 * t) +
                                            std::sin (juce::MathConstants<double>::twoPi * 329.63 * t));
                block.setSample (0, i, static_cast<float> (sample));
                block.setSample (1, i, static_cast<float> (sample));
            }
            plugin.processBlock (block, midi);
            due += blockMs;
            const auto wait = due - juce::Time::getMillisecondCounterHiRes();
            if (wait > 1.0)
                juce::Thread::sleep (static_cast<int> (wait));
        }
    }

    juce::AudioPluginInstance& plugin;
};

/** A part of the screen as an image, or an invalid image when it is not wholly on the screen. */
juce::Image grabImage (ScreenAndPointer& screen, juce::Rectangle<int> area)
{
    const auto pixels = screen.grab ({ area.getX(), area.getY(), area.getWidth(), area.getHeight() });
    if (pixels.empty())
        return {};
    juce::Image image (juce::Image::RGB, area.getWidth(), area.getHeight(), false);
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
            data.setPixelColour (x, y, juce::Colour (pixels[static_cast<size_t> (y * area.getWidth() + x)]));
    return image;
}

class HostedEditorWindow : public HostWindowTest
{
protected:
    /** Opens the editor and waits until the plug-in has painted its plates on the screen. */
    std::unique_ptr<HostedEditor> open (juce::Point<int> topLeft = { 40, 40 }, int scale = 1)
    {
        auto hosted = std::make_unique<HostedEditor> (*plugin.instance, topLeft);
        if (hosted->get() == nullptr)
            return hosted;
        waitForPlates (hosted->onScreen (plateFace, scale));
        return hosted;
    }

    /** The real pointer's left-button click at a screen point, the window under it focused first
        the way a window manager focuses a window that the user clicks into. */
    void click (juce::Point<int> at)
    {
        screen.focus (screen.deepestWindowAt (at.x, at.y));
        HostWindowTest::click (at);
    }
};

//==================================================================================================
TEST_F (HostedEditorWindow, OpensAtTheStoredScaleAndIsPhotographed)
{
    for (const auto scale : { 1, 2 })
    {
        SCOPED_TRACE (scale);
        ASSERT_TRUE (editPluginOwnState (*plugin.instance,
                                         [scale] (juce::XmlElement& own) { own.setAttribute ("uiScale", scale); }));
        RealTimeAudio audio (*plugin.instance);
        auto hosted = open ({ 0, 0 }, scale);
        auto* editor = hosted->get();
        ASSERT_NE (editor, nullptr);
        pumpMessages (3500); // the screen fills with the sweep
        EXPECT_EQ (editor->getWidth(), designWidth * scale);
        EXPECT_EQ (editor->getHeight(), designHeight * scale);

        // The design scaled as a whole: a plate where a plate belongs, dark stone between the plates.
        const auto plate = colourAt (hosted->onScreen (plateFace, scale));
        const auto gap = colourAt (hosted->onScreen (betweenPlates, scale));
        EXPECT_GT (plate.getBrightness(), gap.getBrightness() + 0.1f);
        EXPECT_GT (plate.getBlue(), plate.getGreen()) << "the purple finish of a new instance";

        // The window may be taller than the screen: what the screen cannot show at once is taken
        // after moving the window up, where the plug-in paints what comes into view.
        const auto screenHeight = screen.screenArea().height;
        juce::Image shot (juce::Image::RGB, editor->getWidth(), editor->getHeight(), true);
        {
            juce::Graphics g (shot);
            const auto visible = std::min (editor->getHeight(), screenHeight);
            g.drawImageAt (grabImage (screen, { 0, 0, editor->getWidth(), visible }), 0, 0);
            if (visible < editor->getHeight())
            {
                const auto rest = editor->getHeight() - visible;
                editor->setTopLeftPosition (0, -rest);
                pumpMessages (600);
                g.drawImageAt (grabImage (screen, { 0, screenHeight - rest, editor->getWidth(), rest }), 0, visible);
            }
        }
        tovan::test::writePng (
            shot, tovan::test::snapshotFolder().getChildFile ("hosted-editor@" + juce::String (scale * 100) + ".png"));

        // After seconds of partial repaints the main trace still shows its white core, not only its glow.
        const juce::Rectangle<int> plotInEditor (22, 62, 682, 188);
        const auto plot = plotInEditor * scale;
        int whitePixels = 0;
        for (auto y = plot.getY(); y < plot.getBottom(); ++y)
            for (auto x = plot.getX(); x < plot.getRight(); ++x)
                if (const auto c = shot.getPixelAt (x, y); std::min ({ c.getRed(), c.getGreen(), c.getBlue() }) > 235)
                    ++whitePixels;
        EXPECT_GT (whitePixels, 150 * scale) << "the main trace's core is missing";
    }
}

TEST_F (HostedEditorWindow, ClickingAModeItemChangesModeInTheHost)
{
    auto& mode = parameterWithId (*plugin.instance, "mode");
    ASSERT_FLOAT_EQ (mode.getValue(), 0.0f) << "Chorus";
    auto hosted = open();
    ASSERT_NE (hosted->get(), nullptr);
    GestureCounter gestures (mode);

    const auto windowsBefore = screen.topLevelWindows();
    click (hosted->onScreen (modeDropdownCentre));
    const auto menu = waitForNewWindow (windowsBefore);
    ASSERT_NE (menu, 0ul) << "the Mode menu opens";
    pumpMessages (300); // a menu takes no click in its first 250 ms

    // Five choices in a column: the middle of the menu is the third, Phaser.
    const auto area = screen.areaOf (menu);
    screen.moveTo (area.x + area.width / 2, area.y + area.height / 2);
    pumpMessages (100);
    screen.pressButton();
    pumpMessages (40);
    screen.releaseButton();

    EXPECT_TRUE (pumpMessagesUntil ([&] { return mode.getValue() == 0.5f; }, 5000)) << mode.getValue();
    EXPECT_EQ (mode.getCurrentValueAsText(), "Phaser");
    pumpMessagesUntil ([&] { return gestures.ends > 0; }, 5000);
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_EQ (gestures.ends, 1);
}

TEST_F (HostedEditorWindow, AControlFollowsHostAutomationWithinAFrameOrTwo)
{
    auto& depth = parameterWithId (*plugin.instance, "depth");
    auto hosted = open();
    ASSERT_NE (hosted->get(), nullptr);
    const juce::Rectangle<int> knobOnScreen (hosted->onScreen (depthKnob.getPosition()),
                                             hosted->onScreen (depthKnob.getBottomRight()));
    const auto region = [&]
    {
        return screen.grab (
            { knobOnScreen.getX(), knobOnScreen.getY(), knobOnScreen.getWidth(), knobOnScreen.getHeight() });
    };

    // The bound is on wall time, which a loaded machine stretches; a control that really lags (a
    // poll, a timer of its own) lags on every try, so each direction keeps its quickest of three.
    constexpr int triesPerDirection = 3;
    std::map<float, double> quickest;
    for (int attempt = 0; attempt < triesPerDirection; ++attempt)
    {
        for (const auto target : { 0.9f, 0.2f })
        {
            SCOPED_TRACE (target);
            pumpMessages (300); // any earlier move has come to rest
            const auto before = region();
            ASSERT_FALSE (before.empty());

            const auto start = juce::Time::getMillisecondCounterHiRes();
            depth.setValueNotifyingHost (target);
            double firstChange = -1.0;
            while (firstChange < 0.0 && juce::Time::getMillisecondCounterHiRes() - start < 1000.0)
            {
                pumpMessages (1);
                if (region() != before)
                    firstChange = juce::Time::getMillisecondCounterHiRes() - start;
            }
            ASSERT_GE (firstChange, 0.0) << "the knob moved";
            quickest[target] = attempt == 0 ? firstChange : std::min (quickest[target], firstChange);
            std::cout << "Depth knob on the screen " << firstChange << " ms after the host's change\n";
        }
    }
#if defined(__SANITIZE_THREAD__)
    // The thread sanitizer makes painting several times slower than two frames allow; there the
    // test shows only that the host's change crosses to the editor, and with no race.
    return;
#endif
    for (const auto& [target, milliseconds] : quickest)
    {
        SCOPED_TRACE (target);
        // Two frames at 60 Hz, and a little for the window system's delivery.
        EXPECT_LE (milliseconds, 2.0 * 1000.0 / 60.0 + 10.0);
    }
}

TEST_F (HostedEditorWindow, ADragOnAKnobReachesTheHostAsOneGesture)
{
    auto& depth = parameterWithId (*plugin.instance, "depth");
    const auto before = depth.getValue();
    auto hosted = open();
    ASSERT_NE (hosted->get(), nullptr);
    GestureCounter gestures (depth);

    const auto at = hosted->onScreen (depthDialCentre);
    screen.focus (screen.deepestWindowAt (at.x, at.y));
    pressAndDragUp (at, 60);
    pumpMessagesUntil ([&] { return gestures.begins > 0; }, 5000);
    EXPECT_EQ (gestures.begins, 1) << "the gesture is open during the drag";
    EXPECT_EQ (gestures.ends, 0);
    screen.releaseButton();
    pumpMessagesUntil ([&] { return gestures.ends > 0; }, 5000);
    pumpMessages (100);

    EXPECT_EQ (gestures.begins, 1);
    EXPECT_EQ (gestures.ends, 1);
    EXPECT_GT (depth.getValue(), before + 0.1f) << "dragged up";
}

} // namespace
} // namespace tovan::host::test
