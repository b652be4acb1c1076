/*
 * Turns the table of cases and modes into benchmarks, one of ours and one of the JUCE peer for
 * each pair, runs them and prints the ratios and times. The benchmark name ties the steps
 * together: runTables registers under it, BestTimeReporter stores the smallest time under it, and
 * printTables builds it again to look that time up. Input and control movement depend only on the
 * case and the block number, so repeated runs process the same signal. Registration has to come
 * before the run, and printing after it.
 */
#include "ModulationCases.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <functional>
#include <iterator>
#include <map>
#include <memory>

namespace bench
{
namespace
{
constexpr int kRepetitions = 10;
// Noise of -30 dBFS RMS: uniform noise has an RMS of its peak over sqrt(3).
constexpr float kQuietPeak = 0.0316228f * 1.7320508f;
// By the same rule these peaks give an RMS of about -10.8, -4.8 and -16.8 dBFS.
constexpr float kLoudPeak = 0.5f;
constexpr float kFullScalePeak = 1.0f;
constexpr float kEarlierPeak = 0.25f;

// One full turn takes kAutomationPeriodBlocks blocks: with 40, block 10 gives 1, block 30 gives -1
// and block 40 is back at 0.
double automationSine (int block)
{
    return std::sin (juce::MathConstants<double>::twoPi * (double)block / kAutomationPeriodBlocks);
}

// JUCE takes mix and depth as 0..1, hence the division of the percentages, but the rate in Hz as
// it is.
template <typename Effect>
void setAutomated (Effect& effect, Automated automated, int block)
{
    switch (automated)
    {
    case Automated::mix:
        effect.setMix (automatedMixPercent (block) / 100.0f);
        return;
    case Automated::depth:
        effect.setDepth (automatedDepthPercent (block) / 100.0f);
        return;
    case Automated::rate:
        effect.setRate (automatedRateHz (block));
        return;
    case Automated::none:
        return;
    }
}

// Rate, depth and mix sit at the centre of the automated curves, so at block 0, where the sine is
// 0, automation starts from these same values.
template <typename Effect>
void configurePeer (Effect& effect, const Mode& m, const Case& c)
{
    effect.setRate (0.6f);
    effect.setDepth (0.5f);
    effect.setMix (0.5f);
    effect.setFeedback (feedbackPercentOf (c, m) / 100.0f);
    // The choice must be made at compile time, since Phaser has no centre delay and Chorus no
    // centre frequency. The delay is in milliseconds: 2 for modes with feedback, 12 for the
    // others.
    if constexpr (std::is_same_v<Effect, juce::dsp::Phaser<float>>)
        effect.setCentreFrequency (800.0f);
    else
        effect.setCentreDelay (vorlan::infoOf (m.mode).controls.feedback ? 2.0f : 12.0f);
}

// Runs m.peerInstances effects in series on one buffer, each processing the output of the one
// before, so that their summed cost stands against our voices.
template <typename Effect>
void runPeer (benchmark::State& state, const Case& c, const Mode& m)
{
    std::vector<std::unique_ptr<Effect>> effects;
    for (int i = 0; i < m.peerInstances; ++i)
    {
        effects.push_back (std::make_unique<Effect>());
        configurePeer (*effects.back(), m, c);
        effects.back()->prepare ({ kRate, (juce::uint32)kBlock, 2 });
    }

    const auto noise = noiseFor (c);
    juce::AudioBuffer<float> block (2, kBlock);
    int blockCount = 0;
    const auto processOne = [&] (int b)
    {
        // Processing overwrites the block, so fresh noise is copied in each time; otherwise the
        // effects would be fed their own output. The copy is part of the measured time.
        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom (ch, 0, noise, ch, b * kBlock, kBlock);
        // Automation follows blockCount, not b: b restarts every 16 blocks and would make the
        // 40-block sine jump. The count moves on after the loop, so all instances in the chain get
        // the same value.
        for (auto& effect : effects)
            setAutomated (*effect, c.automated, blockCount);
        ++blockCount;
        juce::dsp::AudioBlock<float> audio (block);
        juce::dsp::ProcessContextReplacing<float> context (audio);
        for (auto& effect : effects)
            effect->process (context);
        benchmark::DoNotOptimize (block.getReadPointer (0));
    };

    timeBlocks (state, processOne);
}

void peer (benchmark::State& state, const Case& c, const Mode& m)
{
    if (m.peerIsPhaser)
        runPeer<juce::dsp::Phaser<float>> (state, c, m);
    else
        runPeer<juce::dsp::Chorus<float>> (state, c, m);
}

std::string nameOf (const char* side, const Case& c, const Mode& m)
{
    return std::string (side) + "/" + c.name + "/" + columnName (m);
}

/** Keeps each benchmark's best time per frame over its repetitions (short runs, of which the least
    disturbed by the rest of the machine counts). The time is the thread's own processor time, so that
    spells in which the system runs something else on its core do not count. */
class BestTimeReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns (const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns (runs);
        // The library also reports aggregates such as mean and median; only the real runs may
        // compete for the best time.
        for (const auto& run : runs)
            if (run.run_type == Run::RT_Iteration)
            {
                // The adjusted time is per iteration in the run's own unit, so dividing by the
                // unit's multiplier gives seconds. For example 819.2 us over 512 x 16 = 8192
                // frames is 100 ns per frame.
                const auto ns = run.GetAdjustedCPUTime() * 1e9 / (double)(kBlock * kBlocksPerIteration) /
                                benchmark::GetTimeUnitMultiplier (run.time_unit);
                // The function name lacks the suffixes for minimum time and repetitions, so it
                // equals what nameOf returns.
                const auto name = run.run_name.function_name;
                const auto known = nsPerFrame.find (name);
                nsPerFrame[name] = known == nsPerFrame.end() ? ns : std::min (known->second, ns);
            }
    }

    std::map<std::string, double> nsPerFrame;
};

void printTables (const BestTimeReporter& reporter, const std::string& title)
{
    const auto list = modes();
    const auto timeOf = [&] (const std::string& name)
    {
        const auto found = reporter.nsPerFrame.find (name);
        // A benchmark left out by a command line filter has no entry and reads as 0.
        return found == reporter.nsPerFrame.end() ? 0.0 : found->second;
    };
    const auto header = [&] (const char* first)
    {
        std::printf ("%-22s", first);
        for (const auto& m : list)
            std::printf (" %12s", columnName (m).c_str());
        std::printf ("\n");
    };

    // One row per case that has any time, one cell per mode, written by `cell` from ours and the
    // peer's time (0 where a time is missing); the cell says whether the row counts as measured.
    const auto rows = [&] (const std::function<bool (char*, size_t, double, double, const Mode&)>& cell)
    {
        for (const auto& c : cases())
        {
            bool any = false;
            std::string line;
            char text[32];
            for (const auto& m : list)
            {
                // The call stands left of the ||, so it runs for every mode. With `any` first, it
                // would be skipped after the first measured cell and the old text appended again.
                any =
                    cell (text, sizeof text, timeOf (nameOf ("ours", c, m)), timeOf (nameOf ("peer", c, m)), m) || any;
                line += text;
            }
            if (any)
                std::printf ("%-22s%s\n", c.name, line.c_str());
        }
    };

    std::printf ("\n%s: ours / peer (processor time, best of %d shuffled repetitions; * above target)\n", title.c_str(),
                 kRepetitions);
    header ("case");
    std::printf ("%-22s", "target");
    for (const auto& m : list)
        std::printf (" %12.2f", m.target);
    std::printf ("\n");
    rows (
        [] (char* text, size_t size, double o, double p, const Mode& m)
        {
            // A ratio needs both times. The blank cell is as wide as a filled one, which keeps
            // later columns in place.
            if (!(o > 0.0 && p > 0.0))
            {
                std::snprintf (text, size, " %12s", "");
                return false;
            }
            // The unrounded ratio is compared: with a target of 0.50, 0.504 prints as 0.50*.
            std::snprintf (text, size, " %11.2f%s", o / p, o / p <= m.target ? " " : "*");
            return true;
        });

    std::printf ("\n%s: ours ns / peer ns per stereo frame\n", title.c_str());
    header ("case");
    // One measured side is enough for a row here, the other showing as 0.0, so filtering to one
    // side fills this table but not the ratios.
    rows (
        [] (char* text, size_t size, double o, double p, const Mode&)
        {
            std::snprintf (text, size, " %5.1f / %5.1f", o, p);
            return o > 0.0 || p > 0.0;
        });
}
} // namespace

// In modes without feedback the -fb60 rows run with the same settings as their plain counterparts,
// because feedbackPercentOf returns 0 there.
std::vector<Case> cases()
{
    // Crossed only where it matters: loudness decides how hard the feedback limiter works, feedback
    // whether it is on the path at all, drift and automation whether any control moves in a block.
    return {
        { "earlier", kEarlierPeak, 0.0f, Automated::none, 30.0f },
        { "quiet", kQuietPeak, 0.0f, Automated::none, 0.0f },
        { "quiet-fb60", kQuietPeak, 0.0f, Automated::none, 60.0f },
        { "loud", kLoudPeak, 0.0f, Automated::none, 0.0f },
        { "loud-fb60", kLoudPeak, 0.0f, Automated::none, 60.0f },
        { "full", kFullScalePeak, 0.0f, Automated::none, 0.0f },
        { "full-fb60", kFullScalePeak, 0.0f, Automated::none, 60.0f },
        { "loud-drift50", kLoudPeak, 50.0f, Automated::none, 0.0f },
        { "loud-drift50-fb60", kLoudPeak, 50.0f, Automated::none, 60.0f },
        { "loud-mix-fb60", kLoudPeak, 0.0f, Automated::mix, 60.0f },
        { "loud-depth-fb60", kLoudPeak, 0.0f, Automated::depth, 60.0f },
        { "loud-rate-fb60", kLoudPeak, 0.0f, Automated::rate, 60.0f },
        { "full-drift50-mix-fb60", kFullScalePeak, 50.0f, Automated::mix, 60.0f },
    };
}

namespace
{
using Our = vorlan::Mode;
// The first entry, for instance, sets four chorus voices against four JUCE choruses and allows
// ours half their time. Columns need distinct columnName results, or their times would merge under
// one key.
constexpr Mode columns[] = {
    { Our::chorus, 4, 4, false, 4, 0.5 },      { Our::chorus, 1, 4, false, 1, 1.0 },
    { Our::flanger, 2, 4, false, 1, 1.0 },     { Our::vibrato, 2, 4, false, 1, 1.0 },
    { Our::throughZero, 2, 4, false, 1, 1.0 }, { Our::phaser, 2, 6, true, 1, 0.5 },
    { Our::phaser, 2, 12, true, 1, 0.8 },
};

constexpr bool everyModeHasAColumn()
{
    for (const auto& m : vorlan::modeTable)
    {
        auto found = false;
        for (const auto& c : columns)
            found = found || c.mode == m.mode;
        if (!found)
            return false;
    }
    return true;
}
static_assert (everyModeHasAColumn(), "every mode of the table is measured in the tables");
} // namespace

std::vector<Mode> modes() { return { std::begin (columns), std::end (columns) }; }

std::string columnName (const Mode& m)
{
    const auto& info = vorlan::infoOf (m.mode);
    std::string name;
    // The cast is needed because isalnum is undefined for negative char values.
    for (const char* letter = info.name; *letter != '\0'; ++letter)
        if (std::isalnum ((unsigned char)*letter))
            name += *letter;
    if (info.controls.voices)
        name += std::to_string (m.voices);
    else if (info.controls.stages)
        name += std::to_string (m.stages);
    return name;
}

// The fixed seed gives the same sequence on every call, so cases differ only in scale. A draw of
// 0.75 becomes 0.5, then 0.25 at a peak of 0.5. One generator fills both channels in turn, so left
// and right differ.
juce::AudioBuffer<float> noiseFor (const Case& c)
{
    juce::AudioBuffer<float> noise (2, kBlock * kBlocksPerIteration);
    juce::Random random (42);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < noise.getNumSamples(); ++i)
            noise.setSample (ch, i, (random.nextFloat() * 2.0f - 1.0f) * c.peak);
    return noise;
}

// Mix and depth swing between 30 and 70 percent.
float automatedMixPercent (int block) { return (float)(50.0 + 20.0 * automationSine (block)); }
float automatedDepthPercent (int block) { return (float)(50.0 + 20.0 * automationSine (block)); }
// The exponent makes the swing even in ratio: half an octave each way, about 0.42 to 0.85 Hz.
float automatedRateHz (int block) { return (float)(0.6 * std::exp2 (0.5 * automationSine (block))); }

float feedbackPercentOf (const Case& c, const Mode& m)
{
    return vorlan::infoOf (m.mode).controls.feedback ? c.feedbackPercent : 0.0f;
}

void countFrames (benchmark::State& state)
{
    // The rate flag scales the frames by the iterations and divides by time; the inversion turns
    // frames per second into time per frame.
    state.counters["frame"] =
        benchmark::Counter ((double)kBlock * kBlocksPerIteration,
                            benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

int runTables (int argc, char** argv, const Ours& ours, const std::string& title)
{
    // Repetitions of all the benchmarks are shuffled together, so a slow spell of the machine falls on
    // ours and the peers alike rather than on one of them.
    std::vector<char*> arguments (argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    // Placed after the program name and before the caller's arguments, so the same flag given on
    // the command line is read later and wins. argv must hold at least the program name.
    arguments.insert (arguments.begin() + 1, interleave.data());
    auto count = (int)arguments.size();
    benchmark::Initialize (&count, arguments.data());

    for (const auto& c : cases())
        for (const auto& m : modes())
        {
            // The lambdas capture by value because they run after these loops, when the vectors
            // behind c and m are gone. With 13 cases, 7 columns and 2 sides, ten repetitions of
            // 0.1 s take at least three minutes unfiltered.
            benchmark::RegisterBenchmark (nameOf ("ours", c, m).c_str(),
                                          [ours, c, m] (benchmark::State& state) { ours (state, c, m); })
                ->Unit (benchmark::kMicrosecond)
                ->Repetitions (kRepetitions)
                ->MinTime (0.1);
            benchmark::RegisterBenchmark (nameOf ("peer", c, m).c_str(),
                                          [c, m] (benchmark::State& state) { peer (state, c, m); })
                ->Unit (benchmark::kMicrosecond)
                ->Repetitions (kRepetitions)
                ->MinTime (0.1);
        }

    BestTimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);
    printTables (reporter, title);
    benchmark::Shutdown();
    return 0;
}
} // namespace bench
