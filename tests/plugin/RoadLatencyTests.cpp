/*
 * Checks that a latency change keeps three things in step: the delay of the dry copy, the latency
 * told to the host, and the sound. Tests change the reported or implied latency between runs, let
 * the next blocks pick it up, then read the delay state and the recorded output. A dry copy that
 * is not heard jumps to its new delay, and a heard one crossfades. A change during a ramp-in leads
 * to a fade, a mute and a new ramp.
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

// The values are in place before preparation, which takes over the reported latency at once. A
// change made later is picked up while blocks are processed, which is what most of these tests
// examine.
std::unique_ptr<TestProduct> prepared (double rate, int latency, int implied = -1, bool bypassed = false)
{
    auto product = std::make_unique<TestProduct>();
    product->latency = latency;
    product->impliedLatency = implied;
    product->setBypass (bypassed);
    product->prepareToPlay (rate, 512);
    return product;
}

TEST (RoadLatency, UnheardDryPathJumpsAndStaysAligned)
{
    auto product = prepared (44100.0, 0);
    Stream stream (*product, test::noise (16384, 0.5f, 21));
    stream.run (4096, 64);

    product->latency = 353;
    stream.run (64, 64);
    EXPECT_EQ (product->dryDelay.delay, 353);
    EXPECT_FALSE (product->dryDelay.isFading()) << "nobody hears the dry copy: it jumps";

    // Delta fully on subtracts the dry copy from the processed one: silence when they line up.
    product->deltaListen = true;
    stream.run (16384 - stream.position(), 64);
    // Delta is switched on at sample 4160 and needs 882 samples to ramp in, so the first sample
    // with the dry copy fully subtracted is 5042.
    for (size_t i = 4096 + 64 + 882; i < 16384; ++i)
        ASSERT_EQ (stream.out[0][i], 0.0f) << "sample " << i;
}

TEST (RoadLatency, HeardDryPathCrossfadesQueuesAndCancels)
{
    struct Case
    {
        double rate;
        int fade;
    };

    for (const auto& c : { Case { 44100.0, 441 }, Case { 48000.0, 480 } })
    {
        for (const bool changeBack : { false, true })
        {
            auto product = prepared (c.rate, 0);
            product->effectGain = 0.0f; // out = dry x (1 - g): the dry copy is what is heard
            Stream stream (*product, test::sine (1000.0, c.rate, 16384, 0.5f));
            stream.run (4096, 64);

            product->setBypass (true);
            product->latency = 353;
            stream.run (64, 64);
            EXPECT_TRUE (product->dryDelay.isFading());
            EXPECT_EQ (product->dryDelay.fadeLength, c.fade);
            EXPECT_EQ (product->dryDelay.fromDelay, 0);
            EXPECT_EQ (product->dryDelay.delay, 353);

            // Comes 64 samples into a fade of at least 441, so the fade is still running and the
            // new delay has to queue.
            product->latency = 100;
            stream.run (64, 64);
            EXPECT_EQ (product->dryDelay.pendingDelay, 100) << "a second change waits for the first";
            if (changeBack)
            {
                product->latency = 353;
                stream.run (64, 64);
                EXPECT_EQ (product->dryDelay.pendingDelay, -1) << "back to the delay being faded in";
            }

            stream.run (16384 - stream.position(), 64);
            // A cancelled request leaves the running fade's target of 353 in place; otherwise a
            // second fade follows and ends at 100.
            EXPECT_EQ (product->dryDelay.delay, changeBack ? 353 : 100);
            EXPECT_FALSE (product->dryDelay.isFading());
            // A jump of the delay would step by up to the full amplitude; the fades keep to the
            // sine's own slope (2 pi 1000 / rate x 0.5 is about 0.07).
            EXPECT_LT (test::maxStep (stream.out[0], 4000), 0.08f) << c.rate;
        }
    }
}

TEST (RoadLatency, HostHearsOnlyLatenciesTheParametersAgreeWith)
{
    struct Case
    {
        int implied;
        int reported;
        int hostAfter;
    };
    const Case cases[] = {
        { 0, 353, 0 },     // the product is still on its way to what the parameters imply
        { -1, 353, 353 },  // the product does not know what its parameters imply
        { 353, 353, 353 }, // the parameters agree
    };

    for (const auto& c : cases)
    {
        auto product = prepared (44100.0, 0, c.implied);
        ASSERT_EQ (product->getLatencySamples(), 0);
        Stream stream (*product, test::noise (2048, 0.5f, 22));
        stream.run (1024, 64);

        product->latency = c.reported;
        stream.run (512, 64);
        EXPECT_EQ (product->getLatencySamples(), c.hostAfter) << "implied " << c.implied;

        product->latency = 0;
        stream.run (512, 64);
        // Going back to 0 is accepted with 0 or -1 implied. With 353 implied it is a
        // contradiction, and the host keeps 353.
        EXPECT_EQ (product->getLatencySamples(), c.implied == 353 ? 353 : 0)
            << "a report that the parameters contradict changes nothing, implied " << c.implied;
    }
}

TEST (RoadLatency, PreparingReportsUnconditionally)
{
    auto product = prepared (44100.0, 353, 0);
    EXPECT_EQ (product->getLatencySamples(), 353);
    EXPECT_EQ (product->dryDelay.delay, 353);

    // A second prepare reports the product's latency again even if the host was told otherwise.
    product->impliedLatency = 100;
    product->latency = 353;
    // Puts the host at 100, equal to the implied latency, so the return to 353 has to come from
    // the preparation that follows.
    product->setLatencySamples (100);
    product->prepareToPlay (44100.0, 512);
    EXPECT_EQ (product->getLatencySamples(), 353);
}

TEST (RoadLatency, ModeChangeWhileFullyBypassedReachesTheHostAndTheDryPath)
{
    auto product = prepared (48000.0, 0, 0, true);
    // The impulse at 6000 comes long after the latency change at 2048, so even a delay fade of 480
    // samples is over before it arrives.
    Stream stream (*product, test::impulse (16384, 6000, 0.9f));
    stream.run (2048, 64);
    ASSERT_EQ (product->getLatencySamples(), 0);

    // Automation moves a parameter that implies 384 samples while nothing is processed.
    product->impliedLatency = 384;
    stream.run (64, 64);
    EXPECT_EQ (product->getLatencySamples(), 384) << "the host compensates what the output now lags by";
    EXPECT_EQ (product->dryDelay.delay, 384);
    EXPECT_EQ (product->effectLatency, 0) << "the product itself has not yet reported it";

    stream.run (16384 - stream.position(), 64);
    EXPECT_EQ (test::peakIndex (stream.out[0]), 6000 + 384) << "the bypassed output lags by the reported latency";
    EXPECT_EQ (product->processCalls, 0);
}

TEST (RoadLatency, SnapWhileBypassedJumpsToTheImpliedLatency)
{
    auto product = prepared (48000.0, 0, 384, true);
    // The product reports 0 yet implies 384. While bypassed the implied value counts, so the
    // impulse at 1000 leaves at 1384.
    Stream stream (*product, test::impulse (4096, 1000, 0.9f));
    stream.run (4096, 512);
    EXPECT_EQ (product->dryDelay.delay, 384);
    EXPECT_EQ (test::peakIndex (stream.out[0]), 1000 + 384);
    EXPECT_EQ (product->getLatencySamples(), 384);
}

TEST (RoadLatency, ChangeSoonAfterARampInFadesOutMutesAndRampsInAgain)
{
    constexpr int release = 4096, afterRelease = 512, grown = 2000;
    auto product = prepared (44100.0, 0, -1, true);
    product->effectGain = 0.0f; // out = 1 - g on a constant input
    Stream stream (*product, std::vector<float> (16384, 1.0f));
    stream.run (release, 64);

    product->setBypass (false);
    stream.run (afterRelease, 64);
    const auto gainAtChange = product->wetGain.getCurrentValue();
    // The ramp-in is cut short after 512 of its 1323 samples, at a wet share of about 0.387.
    ASSERT_NEAR (gainAtChange, (float)afterRelease / 1323.0f, 1e-4f);

    product->latency = grown;
    stream.run (16384 - stream.position(), 64);

    // Fade of max(1, 441 / 4) = 110 samples, then a mute for the rest of the new latency.
    constexpr int fade = 110, start = release + afterRelease;
    // What is left of the new latency since the release: 2000 - 512 - 110 = 1378 samples. The new
    // ramp therefore begins at 4096 + 2000 = 6096, one full latency after bypass was released.
    constexpr int mute = grown - afterRelease - fade;
    const auto& out = stream.out[0];
    for (int k = 0; k < fade; ++k)
    {
        // Half a cosine takes the gain reached so far down to zero; at the 55th of 110 samples it
        // is half of that gain. The last sample is expected to be exactly zero.
        const auto g =
            gainAtChange * 0.5f * (1.0f + std::cos (juce::MathConstants<float>::pi * (float)(k + 1) / (float)fade));
        ASSERT_NEAR (out[(size_t)(start + k)], 1.0f - (k == fade - 1 ? 0.0f : g), 1e-5f) << "fade sample " << k;
    }
    for (int k = fade; k < fade + mute; ++k)
        ASSERT_EQ (out[(size_t)(start + k)], 1.0f) << "muted, sample " << k;
    EXPECT_NEAR (out[(size_t)(start + fade + mute)], 1.0f - 1.0f / 1323.0f, 1e-6f) << "the ramp starts anew";
    EXPECT_EQ (out[(size_t)(start + fade + mute + 1323)], 0.0f);
    // The fade and the ramps move by less than 0.006 per sample, while dropping the gain of 0.387
    // at once would break this limit.
    EXPECT_LT (test::maxStep (out, release - 1), 0.02f);
}
} // namespace
} // namespace tovan
