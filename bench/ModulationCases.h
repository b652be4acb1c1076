#pragma once

// The cases of the modulation benchmark tables, shared by the in-process table (tovan_bench) and the
// one through the built bundle in JUCE's VST3 hosting (tovan_host_bench): each row a way the effect
// is used (input level, drift, a control automated every block, feedback), each column a mode beside
// its JUCE peer at matching settings, 48 kHz stereo, block 512.

#include "product/Modes.h"

#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>
#include <string>
#include <vector>

namespace bench
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 512;
constexpr int kBlocksPerIteration = 16;
/** Blocks processed before the timed ones, past every ramp a fresh start runs. */
constexpr int kWarmUpBlocks = 32;
/** The automated controls repeat after this many blocks. */
constexpr int kAutomationPeriodBlocks = 40;

/** The control a host automates every block, or none. */
enum class Automated
{
    none,
    mix,
    depth,
    rate
};

/** One row of the table. */
struct Case
{
    const char* name;
    /** The noise is uniform in -peak..peak. */
    float peak;
    float driftPercent;
    Automated automated;
    /** Feedback in the modes that have it (see the mode table). */
    float feedbackPercent;
};

/** One column: a mode of ours with its voice and stage counts and its peer. The peer runs with
    feedback where the mode has it, and so does ours. */
struct Mode
{
    vorlan::Mode mode;
    int voices;
    int stages;
    /** The JUCE effect it is compared with: a chorus (instances of it) or a phaser. */
    bool peerIsPhaser;
    int peerInstances;
    /** The most our time may be of the peer's. */
    double target;
};

std::vector<Case> cases();
/** The columns; every mode of the table has one at least. */
std::vector<Mode> modes();
/** A column's name, as its benchmarks are named: the mode's name as the table gives it without its
    punctuation ("ThroughZero"), then the count of voices or stages where they act in the mode
    ("Chorus4", "Phaser12"). */
std::string columnName (const Mode& m);

/** Stereo noise of the case, kBlock x kBlocksPerIteration samples. */
juce::AudioBuffer<float> noiseFor (const Case& c);

/** The real values of the parameters a case automates, at block b (a slow sine across blocks). */
float automatedMixPercent (int block);
float automatedDepthPercent (int block);
float automatedRateHz (int block);

/** The feedback of a mode in a case, in percent (0 in the modes without feedback). */
float feedbackPercentOf (const Case& c, const Mode& m);

/** Sets the frame counter every run reports. */
void countFrames (benchmark::State& state);

/** Warms up with kWarmUpBlocks blocks, then times kBlocksPerIteration blocks per iteration, each
    by processOne (block index within the iteration), and sets the frame counter. */
template <typename ProcessOne>
void timeBlocks (benchmark::State& state, ProcessOne&& processOne)
{
    for (int b = 0; b < kWarmUpBlocks; ++b)
        processOne (b % kBlocksPerIteration);
    for (auto _ : state)
        for (int b = 0; b < kBlocksPerIteration; ++b)
            processOne (b);
    countFrames (state);
}

/** A benchmark of ours for one case and mode, as each executable runs it. */
using Ours = std::function<void (benchmark::State&, const Case&, const Mode&)>;

/** Registers ours and the peer for every case and mode, runs them with their repetitions shuffled
    together and prints the tables of ratios and times (best of the repetitions). Extra
    benchmarks registered before it run along. Returns the process exit code. */
int runTables (int argc, char** argv, const Ours& ours, const std::string& title);
} // namespace bench
