#include "gui/meters/DynamicsCurve.h"
#include "gui/meters/GainReductionMeter.h"
#include "gui/meters/Goniometer.h"
#include "gui/meters/LevelMeter.h"
#include "gui/meters/LoudnessDisplay.h"
#include "gui/meters/ScrollingGraph.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/KnobTestSupport.h"
#include "tests/gui/meters/AnalyzerTestSupport.h"
#include "tests/gui/onyx/ImageCompare.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace tovan
{
namespace
{
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float huge = 1.0e30f;

constexpr double frameStep = 1.0 / 64.0; // exact in binary
constexpr double rate = 48000.0;
constexpr int blockSize = 800;
/** Where in a block (or a frame's pairs) the bad value goes. */
constexpr int badIndex = 400;

/** What stands at the bad value's place in one display frame's input: the clean value, a bad or a
    substitute value, nothing at all (the sample or pair is left out, the level not published), or the
    record's own silence. */
struct Feed
{
    enum class Kind
    {
        clean,
        value,
        dropped,
        silence
    };
    Kind kind = Kind::clean;
    float value = 0.0f;

    static Feed clean() { return {}; }
    static Feed of (float v) { return { Kind::value, v }; }
    static Feed dropped() { return { Kind::dropped, 0.0f }; }
    static Feed silence() { return { Kind::silence, 0.0f }; }
};

/** A sine of 480 Hz at 48 kHz: ten cycles in every block, so that every block is the same. */
float cleanSample (int i, float amplitude = 0.5f, float phase = 0.0f)
{
    return amplitude * std::sin (juce::MathConstants<float>::twoPi * (float)(i % 100) / 100.0f + phase);
}

juce::Image paintOf (juce::Component& c)
{
    return test::paintImage (c.getWidth(), c.getHeight(),
                             [&c] (juce::Graphics& g)
                             {
                                 g.fillAll (Theme::screen().window);
                                 c.paintEntireComponent (g, false);
                             });
}

/** One meter or analyser on its record, fed one display frame at a time. */
struct Rig
{
    virtual ~Rig() = default;
    /** One display frame of clean input with `feed` standing at the bad value's place. */
    virtual void frame (Feed feed) = 0;
    /** Every number the meter shows or eases toward. */
    virtual std::vector<float> values() const = 0;
    /** Every text a reading fills in. */
    virtual juce::StringArray texts() const { return {}; }
    /** The component that paints it, if any. */
    virtual juce::Component* view() { return nullptr; }
    /** Clears what the meter latches until a click, by design. */
    virtual void clearLatches() {}
    /** How long clean input takes to bring back the picture of a meter that never saw a bad value:
        its ballistics from the far end of its scale. */
    virtual double settleSeconds() const = 0;
    /** A frame of clean input while the meter settles: one display frame, or a longer one where the
        ballistics allow it and the frames are costly. Returns its length in seconds. */
    virtual double settleFrame()
    {
        frame (Feed::clean());
        return frameStep;
    }
};

struct LevelRig final : Rig
{
    LevelMeterSource source;
    LevelMeter meter { source, "Out" };
    double t = 1.0;

    LevelRig() { meter.setSize (44, 200); }

    void frame (Feed feed) override
    {
        // Through the measuring pass the road runs on its blocks.
        juce::AudioBuffer<float> block (2, blockSize);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
                block.setSample (c, i, cleanSample (i));
        if (feed.kind == Feed::Kind::value)
            for (int c = 0; c < 2; ++c)
                block.setSample (c, badIndex, feed.value);
        source.add (LevelMeterSource::measure (block, blockSize));
        meter.onFrame (t += frameStep);
    }

    std::vector<float> values() const override
    {
        std::vector<float> v { meter.maximum() };
        for (int c = 0; c < 2; ++c)
            v.insert (v.end(), { meter.channel (c).peakDb, meter.channel (c).rmsDb, meter.channel (c).holdDb });
        return v;
    }

    juce::StringArray texts() const override { return { LevelMeter::readoutText (meter.maximum()) }; }
    juce::Component* view() override { return &meter; }
    void clearLatches() override
    {
        meter.mouseDown (test::mouseEvent (meter, { 10, 50 }, { 10, 50 }, test::leftButton()));
    }
    double settleSeconds() const override { return 10.0; } // a fall of 126 dB at 15 dB/s after a hold
};

/** A level that wanders a little, so that a reading kept from the frame before is not the same. */
float wanderingDb (int n, float centre) { return centre + 3.0f * std::sin (0.4f * (float)n); }

/** Publishes one display frame's level: the clean one, the fed value in its place, or nothing when
    the feed drops it. */
void publish (AtomicLevel& level, Feed feed, float clean)
{
    if (feed.kind != Feed::Kind::dropped)
        level.publish (feed.kind == Feed::Kind::value ? feed.value : clean);
}

struct GainRig final : Rig
{
    AtomicLevel level;
    GainReductionMeter meter { level, 24.0f };
    double t = 1.0;
    int n = 0;

    GainRig() { meter.setSize (26, 200); }

    void frame (Feed feed) override
    {
        publish (level, feed, wanderingDb (n++, -8.0f));
        meter.onFrame (t += frameStep);
    }

    std::vector<float> values() const override { return { meter.shown(), meter.held(), meter.barFraction() }; }
    juce::StringArray texts() const override { return { meter.readoutText() }; }
    juce::Component* view() override { return &meter; }
    double settleSeconds() const override { return 4.0; }
};

struct CurveRig final : Rig
{
    AtomicLevel input { AtomicLevel::silence };
    DynamicsCurve curve { [] (float in) { return in > -24.0f ? -24.0f + (in + 24.0f) / 4.0f : in; }, &input };
    double t = 1.0;
    int n = 0;

    CurveRig() { curve.setSize (180, 180); }

    void frame (Feed feed) override
    {
        publish (input, feed, wanderingDb (n++, -20.0f));
        curve.onFrame (t += frameStep);
    }

    std::vector<float> values() const override { return { curve.shown() }; }
    juce::Component* view() override { return &curve; }
    double settleSeconds() const override { return 4.0; }
};

/** A graph of 2 s with a detector lane, fed two history frames per display frame, the pointer resting
    on the newest frames. */
struct GraphRig final : Rig
{
    std::unique_ptr<HistoryFifo> fifo = std::make_unique<HistoryFifo>();
    ScrollingGraph graph { *fifo, 2.0 };
    double t = 1.0;
    int n = 0;

    GraphRig()
    {
        graph.setSize (300, 150);
        graph.setDetector (true, 0.0f, "det", {});
    }

    void frame (Feed feed) override
    {
        for (int k = 0; k < 2; ++k)
        {
            const auto in = wanderingDb (n++, -20.0f);
            HistoryFifo::Frame f { in, in - 4.0f, -4.0f, in + 1.0f };
            if (k == 1 && feed.kind == Feed::Kind::value)
                f = { feed.value, feed.value, feed.value, feed.value };
            if (k == 1 && feed.kind == Feed::Kind::silence)
                f = {};
            fifo->push (f);
        }
        graph.onFrame (t += frameStep);
    }

    std::vector<float> values() const override { return {}; }

    juce::StringArray texts() const override
    {
        // The readout of each of the newest frames, as a pointer resting there would show it.
        const auto plot = graph.plotBounds();
        juce::StringArray readouts;
        for (int k = 1; k <= 4; ++k)
            readouts.add (graph.readoutAt (plot.getRight() - (float)k * plot.getWidth() / (float)graph.historySize()));
        return readouts;
    }

    juce::Component* view() override { return &graph; }
    double settleSeconds() const override { return 2.5; } // the whole history scrolled by
};

struct LoudnessRig final : Rig
{
    LoudnessMeter meter;
    LoudnessDisplay display { meter };
    double t = 1.0;
    int n = 0;

    LoudnessRig() { display.setSize (240, 246); }

    void frame (Feed feed) override
    {
        const auto level = wanderingDb (n++, -14.0f);
        const float clean[] = { level, level + 1.0f, level - 1.0f, -9.0f, 6.5f, -1.5f };
        std::atomic<float>* readings[] = { &meter.integratedLufs,   &meter.shortTermLufs,   &meter.momentaryLufs,
                                           &meter.momentaryMaxLufs, &meter.loudnessRangeLu, &meter.truePeakMaxDb };
        const LoudnessMeter silent;
        const float silence[] = { silent.integratedLufs,   silent.shortTermLufs,   silent.momentaryLufs,
                                  silent.momentaryMaxLufs, silent.loudnessRangeLu, silent.truePeakMaxDb };
        for (size_t i = 0; i < 6; ++i)
            readings[i]->store (feed.kind == Feed::Kind::value     ? feed.value
                                : feed.kind == Feed::Kind::silence ? silence[i]
                                                                   : clean[i]);
        display.onFrame (t += frameStep);
    }

    std::vector<float> values() const override { return { display.integratedReadout().shown }; }

    juce::StringArray texts() const override
    {
        juce::StringArray lines;
        for (int r = 0; r < LoudnessDisplay::numRows; ++r)
            lines.add (display.line ((LoudnessDisplay::Row)r).value);
        return lines;
    }

    juce::Component* view() override { return &display; }
    double settleSeconds() const override { return 1.0; }
};

/** A goniometer on a wide signal loud enough that its automatic gain rests at 1. */
struct ScopeRig final : Rig
{
    std::unique_ptr<StereoScopeFifo> fifo = std::make_unique<StereoScopeFifo>();
    Goniometer scope { *fifo };
    double t = 1.0;

    ScopeRig() { scope.setSize (200, 226); }

    void frame (Feed feed) override
    {
        std::vector<float> left, right;
        for (int i = 0; i < blockSize; ++i)
        {
            if (i == badIndex && feed.kind == Feed::Kind::dropped)
                continue;
            const auto bad = i == badIndex && feed.kind == Feed::Kind::value;
            left.push_back (bad ? feed.value : cleanSample (i, 0.9f));
            right.push_back (bad ? feed.value : cleanSample (i, 0.6f, 0.7f));
        }
        fifo->push (left.data(), right.data(), (int)left.size());
        scope.onFrame (t += frameStep);
    }

    std::vector<float> values() const override
    {
        return { scope.shownCorrelation(), scope.measuredCorrelation(), scope.displayGain() };
    }

    juce::Component* view() override { return &scope; }
    double settleSeconds() const override { return 2.0; }
};

std::vector<float> blockWith (Feed feed, int length = blockSize)
{
    std::vector<float> block ((size_t)length);
    for (int i = 0; i < length; ++i)
        block[(size_t)i] = cleanSample (i) + 0.05f * cleanSample (7 * i);
    if (feed.kind == Feed::Kind::value)
        block[(size_t)badIndex] = feed.value;
    return block;
}

void addCurves (std::vector<float>& v, const SpectrumEngine& engine)
{
    v.insert (v.end(), engine.points.begin(), engine.points.end());
    v.insert (v.end(), engine.peakHold.begin(), engine.peakHold.end());
    const auto [hz, db] = engine.refinePeak (100.0f, 20000.0f, (float)rate, true);
    v.insert (v.end(), { engine.fade, hz, db });
}

/** Settling frames of a spectrum: the transforms are what costs, one a frame however long it is. */
constexpr double longFrameSeconds = 0.125;
constexpr int longFrameSamples = 6000;

/** The spectrum view with a pre and a post trace, both streams carrying the bad sample (the road
    sanitises the input, but the post stream is the product's output), the hold line shown and the
    pointer resting on the peak. */
struct SpectrumRig final : Rig
{
    test::ScopedAnalyzerSettings settings;
    test::AnalyzerFifos fifos;
    test::DrivenAnalyzer analyzer { fifos.pre.get(), fifos.post.get() };

    SpectrumRig()
    {
        analyzer.setSize (400, 200);
        analyzer.setShowPeakHold (true);
        hover();
    }

    void hover() { analyzer.setHoverX (analyzer.shownAxis().xForHz (480.0f, analyzer.getLocalBounds().toFloat())); }

    void frame (Feed feed) override { analyse (blockWith (feed), frameStep); }

    void analyse (const std::vector<float>& block, double seconds)
    {
        test::pushSignal (*fifos.pre, block);
        test::pushSignal (*fifos.post, block);
        analyzer.frames (1, seconds);
    }

    double settleFrame() override
    {
        analyse (blockWith (Feed::clean(), longFrameSamples), longFrameSeconds);
        return longFrameSeconds;
    }

    std::vector<float> values() const override
    {
        std::vector<float> v;
        addCurves (v, analyzer.preTrace().engine);
        addCurves (v, analyzer.postTrace().engine);
        if (const auto& peak = analyzer.getHoverPeak())
            v.insert (v.end(), { peak->hz, peak->db, peak->position.x, peak->position.y });
        return v;
    }

    juce::Component* view() override { return &analyzer; }

    /** The readout keeps its level while a new one lies within a step of it: the pointer leaves and
        comes back for a fresh one. */
    void clearLatches() override
    {
        analyzer.setHoverX (std::nullopt);
        hover();
    }

    double settleSeconds() const override { return 30.0; } // a held peak falls 9 dB a second
};

/** The engine alone, fed directly. */
struct EngineRig final : Rig
{
    std::unique_ptr<SpectrumEngine> engine = std::make_unique<SpectrumEngine>();

    EngineRig() { engine->setPoints (200, 20.0f, 20000.0f); }

    void frame (Feed feed) override { analyse (blockWith (feed), frameStep); }

    void analyse (const std::vector<float>& block, double seconds)
    {
        engine->push (block.data(), (int)block.size());
        engine->advance ((float)seconds, (float)rate, AnalyzerSettings::feel());
    }

    double settleFrame() override
    {
        analyse (blockWith (Feed::clean(), longFrameSamples), longFrameSeconds);
        return longFrameSeconds;
    }

    std::vector<float> values() const override
    {
        std::vector<float> v;
        addCurves (v, *engine);
        return v;
    }

    double settleSeconds() const override { return 30.0; }
};

bool readsAsNumbers (const juce::String& text)
{
    // "-inf" is how the meters write silence; any other "inf" or "nan" is a broken number.
    return !text.containsIgnoreCase ("nan") && !text.replace ("-inf", "").containsIgnoreCase ("inf");
}

void expectSane (Rig& rig, const std::string& where)
{
    const auto values = rig.values();
    for (size_t i = 0; i < values.size(); ++i)
        ASSERT_TRUE (std::isfinite (values[i])) << where << ": value " << i << " is " << values[i];
    for (const auto& text : rig.texts())
        EXPECT_TRUE (readsAsNumbers (text)) << where << ": " << text;
}

void expectSameValues (Rig& a, Rig& b, float tolerance, const std::string& where)
{
    const auto x = a.values(), y = b.values();
    ASSERT_EQ (x.size(), y.size()) << where;
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_NEAR (x[i], y[i], tolerance) << where << ": value " << i;
    EXPECT_EQ (a.texts(), b.texts()) << where;
}

void expectSamePicture (Rig& a, Rig& b, int tolerance, const std::string& where)
{
    if (a.view() == nullptr)
        return;
    EXPECT_EQ (test::countDifferentPixels (paintOf (*a.view()), paintOf (*b.view()), tolerance), 0) << where;
}

/** What each meter is to make of a bad value: the substitute a twin is fed in its place, with which
    the meter must show exactly what the twin shows; none where no substitute says it exactly. */
using Rule = std::function<std::optional<Feed> (float bad)>;

/** Not a number keeps the last reading; anything else lands on the end of the +-120 dB scale. */
std::optional<Feed> keptOrAtTheEnd (float bad)
{
    return std::isnan (bad) ? Feed::dropped() : Feed::of (bad > 0.0f ? 120.0f : -120.0f);
}

/** Not a number reads as silence; anything else lands on the end of the +-120 dB scale. */
std::optional<Feed> silentOrAtTheEnd (float bad)
{
    return std::isnan (bad) ? Feed::silence() : Feed::of (bad > 0.0f ? 120.0f : -120.0f);
}

/** A non-finite pair is left out; a finite one is drawn as it is. */
std::optional<Feed> pairLeftOut (float bad) { return std::isfinite (bad) ? Feed::of (bad) : Feed::dropped(); }

/** A non-finite sample is analysed as 0, a huge one as +120 dBFS (1e6), as the road takes them. */
std::optional<Feed> sampleLimited (float bad)
{
    return std::isfinite (bad) ? Feed::of (std::copysign (1.0e6f, bad)) : Feed::of (0.0f);
}

struct MeterCase
{
    const char* name;
    std::function<std::unique_ptr<Rig>()> make;
    Rule twin;
};

void PrintTo (const MeterCase& m, std::ostream* out) { *out << m.name; }

template <typename R>
std::function<std::unique_ptr<Rig>()> maker()
{
    return [] { return std::make_unique<R>(); };
}

const MeterCase meters[] = {
    { "LevelMeter", maker<LevelRig>(), [] (float) { return std::optional<Feed>(); } },
    { "GainReductionMeter", maker<GainRig>(), keptOrAtTheEnd },
    { "DynamicsCurve", maker<CurveRig>(), keptOrAtTheEnd },
    { "DynamicsGraph", maker<GraphRig>(), silentOrAtTheEnd },
    { "LoudnessDisplay", maker<LoudnessRig>(), silentOrAtTheEnd },
    { "Goniometer", maker<ScopeRig>(), pairLeftOut },
    { "SpectrumView", maker<SpectrumRig>(), sampleLimited },
    { "SpectrumEngine", maker<EngineRig>(), sampleLimited },
};

/** One row of the table of meters each: they run side by side. */
class MetersWithNonFiniteInput : public ::testing::TestWithParam<MeterCase>
{
};

TEST_P (MetersWithNonFiniteInput, RecoverWithinAFrameAndDrawOnlyNumbers)
{
    test::ScopedSkin skin (Skin::dark);
    const auto& m = GetParam();
    constexpr int warmUpFrames = 40;
    // Long enough for a readout that changes five times a second to show a bad reading.
    constexpr int badFrames = 16;

    for (const auto bad : { nan, inf, -inf, huge })
    {
        const auto where = std::string (m.name) + " fed " + juce::String (bad).toStdString();
        const auto rig = m.make(), twin = m.make(), reference = m.make();
        const std::vector<Rig*> all { rig.get(), twin.get(), reference.get() };
        const auto substitute = m.twin (bad);
        const auto step = [&] (Feed forRig, Feed forTwin)
        {
            rig->frame (forRig);
            twin->frame (forTwin);
            reference->frame (Feed::clean());
        };

        for (int f = 0; f < warmUpFrames; ++f)
            step (Feed::clean(), Feed::clean());

        for (int f = 0; f < badFrames; ++f)
        {
            step (Feed::of (bad), substitute.value_or (Feed::clean()));
            expectSane (*rig, where + ", frame " + std::to_string (f));
            if (substitute)
                expectSamePicture (*rig, *twin, 0, where + ", frame " + std::to_string (f));
        }

        step (Feed::clean(), Feed::clean());
        expectSane (*rig, where + ", one clean frame later");
        if (substitute)
        {
            expectSameValues (*rig, *twin, 0.0f, where + ", one clean frame later");
            expectSamePicture (*rig, *twin, 0, where + ", one clean frame later");
        }

        for (double settled = 0.0; settled < rig->settleSeconds();)
        {
            settled += rig->settleFrame();
            twin->settleFrame();
            reference->settleFrame();
        }
        for (auto* r : all)
            r->clearLatches();
        expectSameValues (*rig, *reference, 0.01f, where + ", settled");
        expectSamePicture (*rig, *reference, 2, where + ", settled");
    }
}

INSTANTIATE_TEST_SUITE_P (Table, MetersWithNonFiniteInput, ::testing::ValuesIn (meters),
                          [] (const ::testing::TestParamInfo<MeterCase>& row) { return std::string (row.param.name); });

} // namespace
} // namespace tovan
