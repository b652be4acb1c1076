#pragma once

#include "product/VorlanProcessor.h"

#include <ostream>
#include <vector>

namespace vorlan::test
{
/** A configuration of the engine that the chunked loops are checked in. */
struct ChunkCase
{
    const char* what;
    float mode;
    float voices;
    float stages;
    float feedback;
};

inline void PrintTo (const ChunkCase& c, std::ostream* os) { *os << c.what; }

/** What a run of the engine gave: channel 0's output and the modulation history's frames. */
struct ChunkRun
{
    std::vector<float> output;
    std::vector<ModulationHistory::Frame> frames;
};

/** The chunked run gives the sample loop's output and frames bit for bit. */
void expectSameRuns (const ChunkRun& chunked, const ChunkRun& reference, int channels);
} // namespace vorlan::test
