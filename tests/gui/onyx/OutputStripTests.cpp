/*
 * Drives the output strip by hand and checks its meter movement, layout and painting. The Strip
 * fixture's `feed` leaves peaks and sample counts in the record, and `frames` moves a made-up
 * clock on and calls onFrame; the tests then read the channels, the readout or a painted picture.
 * No real time passes, so levels can be worked out beforehand: a fall of 15 dB a second is 0.25 dB
 * a frame. The later tests compare pictures pixel by pixel, to show that a stored static layer and
 * partial repaints give the same result as painting everything afresh.
 */
#include "gui/ArtworkShelf.h"
#include "gui/Knob.h"
#include "gui/TovanEditor.h"
#include "gui/onyx/OutputStrip.h"
#include "gui/onyx/PlateRenderer.h"
#include "gui/onyx/SegmentSwitch.h"
#include "support/AllocationCounter.h"
#include "support/TestProduct.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/onyx/ControlTestSupport.h"
#include "tests/gui/onyx/ImageCompare.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tovan::onyx
{
namespace
{
constexpr double frame = 1.0 / 60.0;

// Decibels to linear peak: 0 dB gives 1.0 and -6.02 dB about 0.5.
float amplitude (float db) { return std::pow (10.0f, db / 20.0f); }

/** A strip 76 x 500 with one knob over a meter record that the test fills as the audio thread
    would, driven by display frames 1/60 s apart. */
class Strip : public ::testing::Test
{
protected:
    Strip()
        : knob (product.param ("gain"), &product.undoManager, "Output")
        , strip (source, { &knob }, "Peak")
    {
        strip.setSize (76, 500);
    }

    /** What the audio thread leaves between two frames: a peak per channel and a sample count. */
    void feed (float left, float right, int samples = 512)
    {
        // Peaks are stored before counts, the order in which the audio thread writes them.
        source.peak[0].store (left);
        source.peak[1].store (right);
        source.sampleCount[0].store (samples);
        source.sampleCount[1].store (samples);
    }

    void frames (int count)
    {
        for (int i = 0; i < count; ++i)
            strip.onFrame (now += frame);
    }

    float level (int c) const { return strip.channel (c).level; }
    float hold (int c) const { return strip.channel (c).hold; }

    // The order of the members counts: the skin is in place before the controls are built and goes
    // last, the knob needs the product's parameter, and the strip uses the knob and the source, so
    // it is destroyed first.
    test::ScopedSkin skin { Skin::onyx };
    test::StateTestProduct product;
    Knob knob;
    LevelMeterSource source;
    OutputStrip strip;
    double now = 100.0;
};

TEST_F (Strip, APeakFallsFifteenDecibelsASecondAndTheReadoutKeepsIt)
{
    feed (amplitude (-6.02f), amplitude (-6.02f));
    frames (1);
    EXPECT_NEAR (level (0), -6.02f, 1.0e-3f);
    // The literal is split because a hex escape takes in every hex digit that follows it: written
    // in one piece, the 6 would become part of the last escape.
    EXPECT_EQ (strip.readoutText(), juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x92"
                                                                          "6.0")));

    frames (60); // one second of silence
    // -6.02 - 15 = -21.02, which shows as -21.0 with one decimal.
    EXPECT_EQ (juce::String (level (0), 1), "-21.0");
    EXPECT_EQ (juce::String (level (1), 1), "-21.0");
    EXPECT_EQ (strip.readoutText(), juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x92"
                                                                          "6.0")))
        << "the readout keeps the highest peak, with the minus sign U+2212";
    EXPECT_FALSE (strip.channel (0).clip);
}

TEST_F (Strip, TheHoldStaysOneAndAHalfSecondsThenStepsToTheFallingBar)
{
    feed (amplitude (-6.02f), amplitude (-6.02f));
    frames (1);
    // 88 / 60 = 1.47 s, in which the bar falls 22 dB to -28.02 while the hold stands still.
    frames (88); // 88 frames: clearly inside the 1.5 s
    EXPECT_NEAR (hold (0), -6.02f, 1.0e-3f);
    EXPECT_LT (level (0), -27.0f);

    // 91 / 60 = 1.52 s. The bar is then at about -28.77, and the hold has taken the bar's level of
    // one of these frames. Checking on either side of 1.5 s keeps rounding of the summed clock out
    // of the result.
    frames (3); // 91 frames: clearly past it
    const auto stepped = hold (0);
    EXPECT_LT (stepped, -28.0f);
    EXPECT_GT (stepped, level (0) - 0.76f) << "stepped to the bar within the last three frames";

    frames (60); // the new hold stays for its own 1.5 s
    // Exactly equal: a hold is kept as it is, not recomputed, while the bar below it falls another
    // 15 dB.
    EXPECT_EQ (hold (0), stepped);
    EXPECT_LT (level (0), stepped - 14.0f);
}

TEST_F (Strip, ClipLampLatchesAtAThousandthOfADecibel)
{
    struct Case
    {
        float peak;
        bool clips;
    };
    // The lamp's limit is -0.001 dB, not 0: a peak of -0.0005 dB lights it and -0.002 dB does not.
    const Case cases[] = { { 1.0f, true },
                           { amplitude (-0.0005f), true },
                           { amplitude (-0.002f), false },
                           { 2.0f, true },
                           { amplitude (-6.0f), false } };
    for (const auto& c : cases)
    {
        // A new strip per case, as a latched lamp would carry over. They share the source, but the
        // first frame takes the peak out of it, so nothing is left for the next case.
        OutputStrip fresh (source, {}, "Peak");
        fresh.setSize (76, 500);
        source.peak[0].store (c.peak);
        source.sampleCount[0].store (64);
        fresh.onFrame (1.0);
        EXPECT_EQ (fresh.channel (0).clip, c.clips) << c.peak;
        EXPECT_FALSE (fresh.channel (1).clip) << c.peak;
        EXPECT_EQ (fresh.getReadout() >= -0.001f, c.clips) << "the readout turns red with the lamp";
        // 299 further frames are about 5 s of silence, well past the 1.5 s of a hold, so a lamp
        // tied to the hold would go out.
        for (int i = 1; i < 300; ++i)
            fresh.onFrame (1.0 + i * frame);
        EXPECT_EQ (fresh.channel (0).clip, c.clips) << "latched until a click";
    }
}

TEST_F (Strip, APeakThatArrivesBeforeItsSampleCountStillCounts)
{
    // The audio thread raises the peak, then adds the count: a frame may fall in between.
    source.peak[1].store (1.0f);
    // The sample count is still 0 here, so a strip that looked at the count first would miss this
    // peak or show it late.
    frames (1);
    EXPECT_TRUE (strip.channel (1).clip);
    EXPECT_NEAR (level (1), 0.0f, 1.0e-6f);
    EXPECT_NEAR (strip.getReadout(), 0.0f, 1.0e-6f);

    source.sampleCount[1].store (256); // the count of the same block, one frame later
    frames (1);
    // One frame of fall, 15 / 60 = 0.25 dB. The peak was taken in the frame before, so the count
    // that follows cannot raise the bar a second time.
    EXPECT_NEAR (level (1), -0.25f, 1.0e-4f) << "the late count adds nothing";
    EXPECT_EQ (source.peak[1].load(), 0.0f);
    EXPECT_EQ (source.sampleCount[1].load(), 0) << "every field is taken by exchange";
}

// With one channel in the record the strip uses channel 0 for both bars. The peaks rise, fall,
// clip and pause, so bar, hold and lamp are compared in each of these states.
TEST_F (Strip, AMonoRecordDrivesBothBarsAlike)
{
    source.numChannels.store (1);
    const float peaks[] = { 0.5f, 0.0f, 0.1f, 1.0f, 0.0f, 0.0f, 0.3f };
    for (const auto peak : peaks)
    {
        source.peak[0].store (peak);
        source.sampleCount[0].store (peak > 0.0f ? 128 : 0);
        frames (7);
        EXPECT_EQ (level (0), level (1));
        EXPECT_EQ (hold (0), hold (1));
        EXPECT_EQ (strip.channel (0).clip, strip.channel (1).clip);
    }
    // Channel 1 of the record was not written in this test, so its lamp can only have been lit
    // from channel 0.
    EXPECT_TRUE (strip.channel (1).clip);
}

TEST_F (Strip, AStalledFrameFallsAtMostOneAndAHalfDecibels)
{
    feed (amplitude (-3.0f), amplitude (-3.0f));
    frames (1);
    // Five seconds at 15 dB a second would be 75 dB. The step is capped at 1.5 dB, which is 0.1 s
    // of fall, so a pause in the frames does not make the bar drop out of sight.
    strip.onFrame (now += 5.0);
    EXPECT_NEAR (level (0), -4.5f, 1.0e-4f);
}

TEST_F (Strip, SilenceReadsMinusOneHundredAndTwentyAndADash)
{
    // Samples did arrive but their peak is 0, whose logarithm is not finite; the level stops at
    // exactly -120 instead.
    feed (0.0f, 0.0f, 512);
    frames (5);
    EXPECT_EQ (level (0), -120.0f);
    EXPECT_EQ (hold (1), -120.0f);
    EXPECT_EQ (strip.getReadout(), -120.0f);
    EXPECT_EQ (strip.readoutText(), "-");

    // NaN never reaches the record as a peak, and an infinite one reads as a finite overload.
    feed (std::numeric_limits<float>::infinity(), 0.0f);
    frames (1);
    EXPECT_TRUE (std::isfinite (level (0)));
    EXPECT_TRUE (strip.channel (0).clip);
    frames (60);
    // An infinite level would stay infinite however much is subtracted from it. A finite one loses
    // 15 dB in these 60 frames.
    EXPECT_LT (level (0), 120.0f) << "the bar falls again";
}

TEST_F (Strip, AClickResetsLampsHoldsAndReadout)
{
    int resets = 0;
    feed (1.0f, amplitude (-2.0f));
    frames (1);
    feed (0.0f, 0.0f);
    // In 20 frames the bar falls 5 dB while the hold stands still, so bar and hold differ and the
    // reset has something to do. The assertions below make sure of that.
    frames (20);
    ASSERT_TRUE (strip.channel (0).clip);
    ASSERT_GT (hold (0), level (0));

    strip.mouseDown (test::pressAt (strip, { 30.0f, 200.0f }));
    for (int c = 0; c < 2; ++c)
    {
        EXPECT_FALSE (strip.channel (c).clip);
        EXPECT_EQ (hold (c), level (c));
    }
    EXPECT_EQ (strip.readoutText(), "-");

    // The first function supplies the reading shown in place of the strip's own peak; the second
    // is called by a click, so that the owner of the reading can clear it.
    strip.setHeldReading ([] { return -3.25f; }, [&resets] { ++resets; });
    frames (1);
    EXPECT_EQ (strip.getReadout(), -3.25f) << "an external reading replaces the peak readout";
    strip.mouseDown (test::pressAt (strip, { 30.0f, 200.0f }));
    EXPECT_EQ (resets, 1);
}

TEST_F (Strip, LayoutWithOneKnob)
{
    EXPECT_FLOAT_EQ (strip.getMeterArea().getHeight(), 280.0f);
    EXPECT_EQ (OutputStrip::ticksFor (strip.getMeterArea().getHeight()).size(), 10u);
    EXPECT_EQ (knob.getBounds(), juce::Rectangle<int> (8, 400, 60, 86));
    EXPECT_EQ (strip.getReadoutArea(), juce::Rectangle<float> (11.6f, 32.8f, 52.8f, 20.8f));
    // The readout starts at x = 11.6; grown by 4 that is 7.6, rounded outwards to 7.
    EXPECT_EQ (strip.getAnimatedArea(), juce::Rectangle<int> (7, 0, 67, 368))
        << "meter and readout grown by 4, up to the top edge";

    SegmentSwitch key ({ "Auto" }, false, "Auto");
    strip.setAutoKey (&key, 0);
    // The key takes 32 px from the meter, 280 to 248, and the knob moves up by the same 32, from
    // 400 to 368.
    EXPECT_FLOAT_EQ (strip.getMeterArea().getHeight(), 248.0f);
    EXPECT_EQ (knob.getBounds(), juce::Rectangle<int> (8, 368, 60, 86));
    EXPECT_EQ (key.getBounds(), juce::Rectangle<int> (12, 463, 51, 22));
    EXPECT_EQ (key.getParentComponent(), &strip);
    // The key is local to this test and goes before the fixture's strip, so it is taken out of its
    // parent first.
    strip.removeChildComponent (&key);
}

TEST_F (Strip, MeterMappingAndTicks)
{
    // The scale leaves 4.8 px free at either end of the meter area, hence 9.6 off the height.
    const auto top = strip.getMeterArea().getY() + 4.8f;
    const auto height = strip.getMeterArea().getHeight() - 9.6f;
    struct Case
    {
        float db, fraction;
    };
    // Two straight pieces meet at -24 dB: the upper 24 dB take 62 % of the height and the 36 dB
    // down to -60 the other 38 %, so -42, halfway, lies at 0.81. Levels above 0 or below -60 stay
    // at the ends.
    const Case cases[] = { { 6.0f, 0.0f },    { 0.0f, 0.0f },   { -12.0f, 0.31f }, { -24.0f, 0.62f },
                           { -42.0f, 0.81f }, { -60.0f, 1.0f }, { -120.0f, 1.0f } };
    for (const auto& c : cases)
        EXPECT_NEAR (strip.yForDb (c.db), top + c.fraction * height, 1.0e-3f) << c.db;

    struct Ticks
    {
        float height;
        size_t count;
    };
    // Each limit is tested on both sides: more than 240 px gives ten ticks, more than 208 gives
    // eight, and anything lower five.
    const Ticks ticks[] = { { 280.0f, 10 }, { 241.0f, 10 }, { 240.0f, 8 }, { 209.0f, 8 }, { 208.0f, 5 }, { 0.0f, 5 } };
    for (const auto& t : ticks)
        EXPECT_EQ (OutputStrip::ticksFor (t.height).size(), t.count) << t.height;
}

TEST_F (Strip, FramesNeitherRenderThePlateNorAllocate)
{
    juce::Image image (juce::Image::ARGB, 76, 500, true);
    const auto paint = [&]
    {
        juce::Graphics g (image);
        strip.paintEntireComponent (g, true);
    };
    feed (0.7f, 0.4f);
    frames (1);
    paint(); // warm-up: the plate is rendered once here

    const auto rendered = plateRenderCount();
    int allocations = 0;
    for (int i = 0; i < 100; ++i)
    {
        // The peak climbs from 0.1 to about 0.89, so the left bar moves in each frame and none of
        // them is idle.
        feed (0.1f + 0.008f * static_cast<float> (i), 0.5f);
        {
            // The counter lives just around the frame, so what feeding or painting allocates is
            // left out.
            test::AllocationCounter counter;
            frames (1);
            allocations += counter.count();
        }
        paint();
    }
    EXPECT_EQ (plateRenderCount(), rendered);
    EXPECT_EQ (allocations, 0);
}

juce::Image paintStrip (OutputStrip& strip, float scale)
{
    return test::paintImage (
        strip.getWidth(), strip.getHeight(), [&strip] (juce::Graphics& g) { strip.paintEntireComponent (g, true); },
        scale);
}

TEST_F (Strip, TheStaticLayerIsDrawnOnceAndThenCopiedPixelForPixel)
{
    feed (0.5f, 0.25f);
    frames (1);
    for (const auto scale : { 1.0f, 1.5f, 2.0f })
    {
        // The first paint at a scale may render the layer; the count is read after it, so only the
        // second paint is judged. No frame runs in between, so both show the same levels.
        const auto first = paintStrip (strip, scale);
        const auto renders = strip.staticLayerRenders();
        const auto second = paintStrip (strip, scale);
        EXPECT_EQ (strip.staticLayerRenders(), renders) << "a second paint at " << scale << " renders no layer";
        EXPECT_EQ (test::countDifferentPixels (first, second, 0), 0) << scale;
        test::writePng (second,
                        test::snapshotFolder().getChildFile ("output-strip-cached@" + juce::String (scale) + "x.png"));
    }
}

/** The smallest editor around a strip without knobs, for the live-resize rule. */
class StripEditor : public TovanEditor
{
public:
    StripEditor (TovanProcessor& owner, LevelMeterSource& meter, const juce::String& label = "Peak",
                 juce::Rectangle<int> stripArea = { 722, 70, 76, 500 })
        : TovanEditor (owner, "Strip", test::ScopedSkin::testAccent(), 820, 620)
        , strip (meter, {}, label)
        , stripBounds (stripArea)
    {
        content.addAndMakeVisible (strip);
        // Comes last, once the strip is a child and `stripBounds`, which layoutBody reads, has its
        // value.
        finishSetup();
    }

    // Ignores the area offered and uses the test's own bounds, so a case can change the strip's
    // size alone.
    void layoutBody (juce::Rectangle<int>) override { strip.setBounds (stripBounds); }

    OutputStrip strip;
    juce::Rectangle<int> stripBounds;
};

// An editor is opened, painted and closed, then a second one with at most one thing changed. The
// first one's layer can reach the second only through the ArtworkShelf. It may be used if finish,
// scale, label and size all agree; otherwise one new layer is rendered.
TEST (OutputStripLayer, AStripOpenedAgainTakesItsLayerOnlyWhereItsPixelsAreTheSame)
{
    const test::ScopedSkin onyx (Skin::onyx);
    test::TestProduct product;
    LevelMeterSource meter;
    struct Case
    {
        const char* change;
        Finish finish;
        float scale;
        juce::String label;
        juce::Rectangle<int> bounds;
        bool taken;
    };
    const juce::Rectangle<int> same { 722, 70, 76, 500 };
    const Case cases[] = {
        { "nothing", Finish::purple, 2.0f, "Peak", same, true },
        { "the finish", Finish::black, 2.0f, "Peak", same, false },
        { "the scale", Finish::purple, 1.5f, "Peak", same, false },
        { "the label", Finish::purple, 2.0f, "Level", same, false },
        { "the size", Finish::purple, 2.0f, "Peak", same.withHeight (480), false },
    };
    const auto paintedBy = [&meter, &product] (const Case& c)
    {
        // The editor ends with this function, so the next call meets a closed editor, and the
        // render count starts anew with each strip.
        StripEditor editor (product, meter, c.label, c.bounds);
        editor.strip.finish = [&c] { return c.finish; };
        const auto image = editor.createComponentSnapshot (editor.getLocalBounds(), true, c.scale);
        return std::make_pair (image, editor.strip.staticLayerRenders());
    };
    for (const auto& c : cases)
    {
        // Emptied first, so that the layer on offer is the one from cases[0] and not one from an
        // earlier case.
        ArtworkShelf::instance().clear();
        paintedBy (cases[0]);
        const auto [reopened, renders] = paintedBy (c);
        EXPECT_EQ (renders, c.taken ? 0 : 1) << c.change;
        // Emptied again, so that the reference picture is drawn from nothing. Tolerance 0 then
        // shows up a wrongly reused layer even if the count were right.
        ArtworkShelf::instance().clear();
        EXPECT_EQ (test::countDifferentPixels (reopened, paintedBy (c).first, 0), 0)
            << "what a fresh strip paints: " << c.change;
    }
}

TEST (OutputStripLayer, WhileTheEditorIsResizedLiveTheStripPaintsDirectly)
{
    const test::ScopedSkin onyx (Skin::onyx); // the editor applies a skin; put the theme back after
    test::TestProduct product;
    LevelMeterSource meter;
    StripEditor editor (product, meter);
    editor.createComponentSnapshot (editor.getLocalBounds(), true, 2.0f);
    const auto renders = editor.strip.staticLayerRenders();
    EXPECT_GE (renders, 1);

    editor.liveResizing = true;
    // Scale 1.5 differs from the 2.0 painted before, so the stored layer does not fit and a new
    // one would be due if the editor were not being resized.
    const auto live = editor.strip.createComponentSnapshot (editor.strip.getLocalBounds(), true, 1.5f);
    EXPECT_EQ (editor.strip.staticLayerRenders(), renders) << "no layer is drawn for a passing size";

    editor.liveResizing = false;
    const auto settled = editor.strip.createComponentSnapshot (editor.strip.getLocalBounds(), true, 1.5f);
    EXPECT_EQ (editor.strip.staticLayerRenders(), renders + 1) << "the settled scale is drawn once";
    // Up to 2 per channel is allowed, since drawing directly and copying a layer may round blended
    // pixels differently.
    EXPECT_LE (test::countDifferentPixels (live, settled, 2), 0) << "drawn directly or copied, the same picture";
}

TEST_F (Strip, AFrameRepaintsOnlyWhatMovedAndTheResultIsTheFullPicture)
{
    // A full paint after every frame against a picture kept up to date by painting only the areas
    // each frame asked for: any pixel that a frame changes outside its areas shows as a difference.
    for (const auto scale : { 1.0f, 1.5f, 2.0f })
    {
        strip.mouseDown (test::pressAt (strip, { 30.0f, 200.0f }));
        // 200 frames are 3.3 s and 50 dB of fall, enough to carry bars left over from the previous
        // scale below -60 dB, where they are no longer drawn.
        frames (200); // everything back at rest
        auto kept = paintStrip (strip, scale);
        int largestRepaint = 0;
        const auto step = [&] (int count)
        {
            for (int i = 0; i < count; ++i)
            {
                frames (1);
                juce::Graphics g (kept);
                // The repaint areas are in the strip's own coordinates while the picture is
                // `scale` times larger.
                g.addTransform (juce::AffineTransform::scale (scale));
                for (const auto& area : strip.lastFrameRepaints())
                {
                    // Restores the clip after each area. Without it the clips would intersect, and
                    // a second area apart from the first would find nothing left to paint.
                    const juce::Graphics::ScopedSaveState saved (g);
                    if (!g.reduceClipRegion (area))
                        continue;
                    // As a window does, the area is cleared first: the plate's corners are translucent.
                    g.getInternalContext().setFill (juce::Colours::transparentBlack);
                    // `true` replaces the pixels instead of blending, as blending a transparent
                    // colour would change nothing and old translucent pixels would build up.
                    g.getInternalContext().fillRect (area, true);
                    strip.paintEntireComponent (g, true);
                    largestRepaint = std::max (largestRepaint, area.getWidth() * area.getHeight());
                }
            }
        };
        const auto expectTheFullPicture = [&] (const char* after)
        { EXPECT_EQ (test::countDifferentPixels (kept, paintStrip (strip, scale), 0), 0) << after << " at " << scale; };
        feed (amplitude (-6.0f), amplitude (-20.0f));
        step (120); // both bars fall, the holds wait 1.5 s and step down
        expectTheFullPicture ("falling bars and holds");
        // Both peaks lie above the fallen bars, so the bars jump up in a single frame and the
        // areas must cover the old position as well as the new.
        feed (1.0f, amplitude (-3.0f));
        step (1);
        expectTheFullPicture ("a clip: the left lamp latches, the readout turns red");
        feed (amplitude (-40.0f), amplitude (-70.0f));
        step (120);
        expectTheFullPicture ("bars and holds leaving the drawn range");
        const auto column = strip.getAnimatedArea();
        // The animated column is 67 x 368 px, so an area must stay under 12328 square px. Without
        // this limit, repainting the whole column each frame would pass the picture checks too.
        EXPECT_LT (largestRepaint, column.getWidth() * column.getHeight() / 2) << scale;
    }
}

} // namespace
} // namespace tovan::onyx
