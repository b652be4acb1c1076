#include "DisplayProbe.h"
#include "EditorHosting.h"
#include "HostTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <sstream>

namespace tovan::host::test
{
namespace
{
// JUCE reads the window-manager atoms once, when it first talks to the display: they must exist
// before main() starts JUCE.
[[maybe_unused]] const bool displayPrepared = DisplayProbe::prepare();

constexpr int kRounds = 30;
/** Rounds after which the caches that live as long as the process (fonts, shadows, the look-and-feel,
    the windowing system's images) have been built; growth is counted from here. */
constexpr int kWarmUpRounds = 5;
constexpr int kOpenMs = 250;
constexpr int kFirstShownMs = 5000;
constexpr int kClosedMs = 60;
/** What the resident memory may drift by over the rounds after warm-up: far below what one round's
    plate images alone hold (about 2.5 MB each at scale 2), well above the allocator's own wobble. */
constexpr std::size_t kAllowedGrowthBytes = 4u << 20;
const juce::Point<int> kWindowTopLeft { 1000, 300 };

/** The share of a window's area, sampled on a grid, where the screen shows more than the host's black
    (the editor's stone is nearly black too; its plates, strip and traces are not). */
double litShare (juce::Rectangle<int> window)
{
    constexpr int kColumns = 16, kRows = 12;
    int lit = 0;
    for (int row = 0; row < kRows; ++row)
        for (int column = 0; column < kColumns; ++column)
        {
            const auto point = window.getRelativePoint (((float)column + 0.5f) / kColumns, ((float)row + 0.5f) / kRows);
            const auto pixel = DisplayProbe::get()->pixelAt (point.x, point.y);
            lit += std::max ({ (pixel >> 16) & 0xffu, (pixel >> 8) & 0xffu, pixel & 0xffu }) >= 0x10u ? 1 : 0;
        }
    return (double)lit / (kColumns * kRows);
}

std::string megabytes (const std::vector<std::size_t>& values)
{
    std::ostringstream text;
    text.precision (1);
    for (const auto value : values)
        text << std::fixed << (double)value / (1 << 20) << " ";
    return text.str();
}
} // namespace

// A host opens and closes the editor whenever its user clicks, while the audio goes on. Whatever an
// editor builds must go with it: after the first rounds, the process holds no more memory however
// often the editor comes and goes. (JUCE's leak detector, in builds that have it, speaks when the
// plug-in is unloaded at the end of the process; CTest fails this test when it does.)
TEST (EditorLifeWindow, OpeningAndClosingWhileProcessingLeavesResidentMemoryFlat)
{
    if (!DisplayProbe::prepare())
        GTEST_SKIP() << "no display";

    auto loaded = loadBuiltPlugin();
    auto& plugin = *loaded.instance;
    RealTimeProcessing audio (plugin);
    audio.automate ({ { &parameterWithId (plugin, "depth"), 0.3f, 0.7f, 3.0 },
                      { &parameterWithId (plugin, "mix"), 0.2f, 0.8f, 5.0 } });
    audio.start();

    std::vector<std::size_t> resident;
    for (int round = 0; round < kRounds; ++round)
    {
        {
            EditorWindow window (plugin, kWindowTopLeft);
            // The editor was really drawn, or nothing it caches was built. The first open builds fonts
            // and artwork and may take longer than the others on a busy machine.
            if (round == 0)
            {
                EXPECT_TRUE (pumpMessagesUntil ([&] { return litShare (window.screenBounds()) > 0.3; }, kFirstShownMs))
                    << "the editor did not appear on the screen";
            }
            pumpMessages (kOpenMs);
            ASSERT_NE (plugin.getActiveEditor(), nullptr) << "round " << round;
        }
        pumpMessages (kClosedMs);
        EXPECT_EQ (plugin.getActiveEditor(), nullptr) << "round " << round;
        resident.push_back (residentBytes());
    }

    const auto blocksBefore = audio.blocksProcessed();
    EXPECT_TRUE (pumpMessagesUntil ([&] { return audio.blocksProcessed() > blocksBefore; }, 5000))
        << "the audio thread stopped";
    audio.stop();
    EXPECT_TRUE (audio.outputWasFinite());

#if defined(__SANITIZE_THREAD__)
    // The thread sanitizer's shadow memory and its record of every thread's accesses are resident
    // too and grow as the run goes on; there the test shows only that the rounds run without a race.
    return;
#endif
    const auto warm = resident[kWarmUpRounds - 1];
    const auto last = resident.back();
    EXPECT_LE (last, warm + kAllowedGrowthBytes) << "resident MB after each round: " << megabytes (resident);
    // A steady leak shows as growth in the second half as well as the first. Each half is taken at
    // its highest: the allocator hands whole huge pages back and forth, so single rounds swing by
    // one (2 MB) without any growth.
    const auto middle = resident.begin() + (kWarmUpRounds + kRounds) / 2;
    const auto firstHalf = *std::max_element (resident.begin() + kWarmUpRounds, middle);
    const auto secondHalf = *std::max_element (middle, resident.end());
    EXPECT_LE (secondHalf, firstHalf + kAllowedGrowthBytes / 2)
        << "resident MB after each round: " << megabytes (resident);
    std::cout << "resident MB after each round: " << megabytes (resident) << std::endl;
}
} // namespace tovan::host::test
