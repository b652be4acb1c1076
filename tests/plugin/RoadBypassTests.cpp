/*
 * Pins down, sample by sample, how the output moves between the processed signal and the delayed
 * dry copy when bypass or delta listening is switched. Most tests run a prepared product up to a
 * known position, flip a setting and run on, then compare the recorded output with a formula built
 * from the input. Settings change between runs, so a transition counts from the first sample of
 * the next run. Simple effect gains of 0 or 0.5 let the ramp be read straight from the output.
 */
#include "support/Signals.h"
#include "support/TestProduct.h"

#include <gtest/gtest.h>

#include <memory>

namespace tovan
{
namespace
{
using test::Stream;
using test::TestProduct;

struct RateCase
{
    double rate;
    // In samples. The bypass ramp takes 30 ms, so 1323 at 44100 Hz and 1440 at 48000 Hz; the delta
    // ramp takes 20 ms, so 882 and 960.
    int rampLength;
};

// Latency and bypass are set before preparation so that the stream begins in a settled state,
// without a ramp in its first blocks.
std::unique_ptr<TestProduct> prepared (double rate, int latency, bool bypassed = false, int blockSize = 512)
{
    auto product = std::make_unique<TestProduct>();
    product->latency = latency;
    product->setBypass (bypassed);
    product->prepareToPlay (rate, blockSize);
    return product;
}

TEST (RoadBypass, EngagingCrossfadesToTheDelayedDryThenStopsTheEffect)
{
    for (const auto& c : { RateCase { 44100.0, 1323 }, RateCase { 48000.0, 1440 } })
    {
        constexpr int latency = 100, start = 1024;
        auto product = prepared (c.rate, latency);
        product->effectGain = 0.0f; // the processed signal is silent: the output is dry x (1 - g)
        Stream stream (*product, test::noise (8192, 0.5f, 3), test::noise (8192, 0.5f, 4));
        stream.run (start, 64);

        product->setBypass (true);
        // Runs whole blocks of 64 past the end of the ramp. For 1323 the remainder is 43, so 1344
        // samples or 21 blocks run, and the call count taken next already includes the block in
        // which the ramp ends.
        stream.run (c.rampLength + 64 - c.rampLength % 64, 64);
        const auto callsAfterRamp = product->processCalls;
        stream.run (8192 - stream.position(), 64);

        for (int ch = 0; ch < 2; ++ch)
        {
            const auto dry = test::delayed (stream.in[ch], latency);
            for (int k = 0; k < c.rampLength; ++k)
            {
                // The ramp has already moved one step on its first sample: the dry share goes from
                // 1/1323 to exactly 1 on the last one.
                const auto share = (float)(k + 1) / (float)c.rampLength;
                ASSERT_NEAR (stream.out[ch][(size_t)(start + k)], dry[(size_t)(start + k)] * share, 1e-5f)
                    << "ramp sample " << k << " at " << c.rate;
            }
            EXPECT_EQ (test::maxDifference (stream.out[ch], dry, start + c.rampLength), 0.0f)
                << "after the ramp the output is the input delayed by the latency, bit for bit";
        }
        EXPECT_EQ (product->processCalls, callsAfterRamp) << "the effect is no longer called";
        EXPECT_GT (product->bypassedCalls, 50);
    }
}

TEST (RoadBypass, ReleasingPlaysTheLatencyOfDryThenRampsIn)
{
    for (const auto& c : { RateCase { 44100.0, 1323 }, RateCase { 48000.0, 1440 } })
    {
        constexpr int latency = 100, start = 1024;
        auto product = prepared (c.rate, latency, true);
        product->effectGain = 0.5f; // out = dry x (1 - g / 2)
        Stream stream (*product, test::noise (8192, 0.5f, 5));
        stream.run (start, 64);
        EXPECT_EQ (product->processCalls, 0);

        product->setBypass (false);
        stream.run (8192 - start, 64);

        const auto dry = test::delayed (stream.in[0], latency);
        const auto& out = stream.out[0];
        EXPECT_EQ (test::maxDifference (out, dry, 0, start + latency), 0.0f) << "exactly the latency of pure dry";
        for (int k = 0; k < c.rampLength; ++k)
        {
            const auto i = (size_t)(start + latency + k);
            const auto g = (float)(k + 1) / (float)c.rampLength;
            ASSERT_NEAR (out[i], dry[i] * (1.0f - 0.5f * g), 1e-5f) << "ramp sample " << k;
        }
        // With a ramp of 1323, pure dry covers samples 1024 to 1123, the ramp 1124 to 2446, and
        // the processed signal stands alone from 2447.
        const auto processed = start + latency + c.rampLength;
        for (size_t i = (size_t)processed; i < out.size(); ++i)
            ASSERT_EQ (out[i], 0.5f * dry[i]) << "fully processed from sample " << i;
        EXPECT_EQ (product->freshStartsSeen, 1) << "leaving bypass starts the effect fresh";
    }
}

TEST (RoadBypass, LatencyGrowingInTheFirstBlockOfARampInIsMuted)
{
    constexpr int start = 2048, grown = 353;
    auto product = prepared (44100.0, 0, true);
    product->effectGain = 0.0f;
    Stream stream (*product, std::vector<float> (8192, 1.0f)); // constant: the dry level is 1 whatever its delay
    stream.run (start, 64);

    product->setBypass (false);
    // Changed together with the bypass release, so the block that would begin the ramp-in is also
    // the first to see the longer latency. The ramp then begins at 2048 + 353 = 2401 and is over
    // by 3724.
    product->latency = grown;
    stream.run (4096, 64);

    const auto& out = stream.out[0];
    for (int k = 0; k < grown; ++k)
        ASSERT_EQ (out[(size_t)(start + k)], 1.0f) << "muted while the product refills, sample " << k;
    EXPECT_NEAR (out[(size_t)(start + grown)], 1.0f - 1.0f / 1323.0f, 1e-6f) << "then the ramp";
    EXPECT_EQ (out[(size_t)(start + grown + 1323)], 0.0f);
}

TEST (RoadBypass, DeltaRampsToProcessedMinusDryAndToSilenceWhenBypassed)
{
    for (const auto& c : { RateCase { 44100.0, 882 }, RateCase { 48000.0, 960 } })
    {
        for (const bool bypassed : { false, true })
        {
            constexpr int latency = 64, start = 1024;
            auto product = prepared (c.rate, latency, bypassed);
            product->effectGain = 0.5f;
            Stream stream (*product, test::sine (997.0, c.rate, 6000, 0.7f));
            stream.run (start, 128);

            product->deltaListen = true;
            stream.run (6000 - start, 128);

            const auto dry = test::delayed (stream.in[0], latency);
            const auto own = bypassed ? 1.0f : 0.5f; // what the output carries before delta
            for (int k = 0; k < c.rampLength; ++k)
            {
                const auto i = (size_t)(start + k);
                const auto d = (float)(k + 1) / (float)c.rampLength;
                // Halfway, after 441 of 882 samples, the factor is 0.5 - 0.5 = 0 for a processed
                // output and 1 - 0.5 = 0.5 for a bypassed one. It ends at -0.5 and 0.
                ASSERT_NEAR (stream.out[0][i], dry[i] * (own - d), 1e-5f) << "delta ramp sample " << k;
            }
            for (size_t i = (size_t)(start + c.rampLength); i < 6000; ++i)
            {
                if (bypassed)
                    ASSERT_EQ (stream.out[0][i], 0.0f) << "bypassed delta is silence, sample " << i;
                else
                    ASSERT_EQ (stream.out[0][i], 0.5f * dry[i] - dry[i]) << "processed minus dry, sample " << i;
            }
        }
    }
}

TEST (RoadBypass, PhaseMatchedDryBlendsInOver256SamplesAfterAFreshStart)
{
    auto product = std::make_unique<TestProduct>();
    product->effectGain = 0.0f;
    product->supplyPhaseDry = true;
    product->phaseDryValue = 0.25f;
    product->deltaListen = true; // delta fully on: the output is minus the (blended) dry
    product->prepareToPlay (48000.0, 64);

    Stream stream (*product, std::vector<float> (1024, 1.0f));
    stream.run (1024, 64);

    for (int k = 0; k < 300; ++k)
    {
        // Unlike the other ramps this one starts at zero: the output is -1 at sample 0, -0.625 at
        // 128, and -0.25 from 256 on.
        const auto w = juce::jmin (1.0f, (float)k / 256.0f);
        ASSERT_NEAR (stream.out[1][(size_t)k], -(1.0f + (0.25f - 1.0f) * w), 1e-6f) << "sample " << k;
    }
}
} // namespace
} // namespace tovan
