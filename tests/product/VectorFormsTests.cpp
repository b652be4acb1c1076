// The chunked loops use forms of the DSP blocks that handle two channels or many samples at once.
// Each must give exactly what the per-sample form gives, bit for bit, including the rare branches
// (loud limiter input, reads across the end of the ring, clamped and NaN delays).

#include "product/dsp/AllpassStage.h"
#include "product/dsp/FastMath.h"
#include "product/dsp/FeedbackLimiter.h"
#include "product/dsp/LimiterGain.h"
#include "product/dsp/Line.h"
#include "product/dsp/RunningSum.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace vorlan::dsp
{
namespace
{
bool sameBits (float a, float b) { return std::memcmp (&a, &b, sizeof a) == 0; }
bool sameBits (double a, double b) { return std::memcmp (&a, &b, sizeof a) == 0; }

TEST (FastMath, SineAndCosineAgreeWithTheLibraryAndPairsWithScalars)
{
    std::mt19937 random (5);
    std::uniform_real_distribution<double> turns (-3.0, 3.0);
    std::vector<double> xs { 0.0, 0.125, 0.25, 0.375, 0.5, 0.625, 0.75, 0.875, 1.0, -0.125, -0.25, 1e-9, 0.9999999 };
    for (int k = 0; k < 20000; ++k)
        xs.push_back (turns (random));

    for (size_t k = 0; k + 1 < xs.size(); ++k)
    {
        const auto x = xs[k];
        const auto scalar = fastmath::sinCosTwoPi (x);
        EXPECT_NEAR (scalar.sin, std::sin (2.0 * M_PI * x), 1e-11) << x;
        EXPECT_NEAR (scalar.cos, std::cos (2.0 * M_PI * x), 1e-11) << x;

        EXPECT_NEAR (fastmath::sinTwoPi (x), std::sin (2.0 * M_PI * x), 1e-11) << x;
        const auto pair = fastmath::sinCosTwoPi (DoublePair { x, xs[k + 1] });
        const auto second = fastmath::sinCosTwoPi (xs[k + 1]);
        ASSERT_TRUE (sameBits (pair.sin[0], scalar.sin) && sameBits (pair.cos[0], scalar.cos)) << x;
        ASSERT_TRUE (sameBits (pair.sin[1], second.sin) && sameBits (pair.cos[1], second.cos)) << xs[k + 1];
        const auto sines = fastmath::sinTwoPi (DoublePair { x, xs[k + 1] });
        ASSERT_TRUE (sameBits (sines[0], fastmath::sinTwoPi (x)) && sameBits (sines[1], fastmath::sinTwoPi (xs[k + 1])))
            << x;
    }
}

/** Every 4001st float from -30 to 30: as a float, `ours` must be the exact function's rounding but
    within 1e-14 of a tie, and the pair form must give the scalar form's bits for x and -x. */
template <typename Ours, typename Exact, typename Pair, typename Scalar>
void expectRoundsAsTheExactOne (Ours ours, Exact exact, Pair pair, Scalar scalar)
{
    int n = 0, differing = 0;
    for (auto x = -30.0f; x <= 30.0f;)
    {
        const auto wanted = (float)exact ((long double)x);
        const auto got = ours (x);
        ASSERT_LE (std::abs (got - wanted), std::abs (std::nextafter (wanted, 0.0f) - wanted)) << x;
        differing += got != wanted;
        ++n;
        const auto both = pair (DoublePair { (double)x, -(double)x });
        ASSERT_TRUE (sameBits (both[0], scalar ((double)x)) && sameBits (both[1], scalar (-(double)x))) << x;
        for (int k = 0; k < 4001; ++k)
            x = std::nextafter (x, 100.0f);
    }
    EXPECT_LT (differing, n / 100000) << "of " << n;
}

TEST (FastMath, ExponentialRoundsAsTheExactOneAndPairsMatchScalars)
{
    // The smoothed logarithms of delay, rate, centre and gain lie well inside -30..30.
    expectRoundsAsTheExactOne (
        [] (float x) { return fastmath::expOf (x); }, [] (long double x) { return std::exp (x); },
        [] (DoublePair x) { return fastmath::exp (x); }, [] (double x) { return fastmath::exp (x); });
    EXPECT_EQ (fastmath::expOf (0.0f), 1.0f);
}

TEST (FastMath, PowerOfTwoRoundsAsTheExactOneAndPairsMatchScalars)
{
    // The phaser's sweep spans a few octaves; whole numbers and halves are checked exactly too.
    expectRoundsAsTheExactOne (
        [] (float x) { return fastmath::exp2Of (x); }, [] (long double x) { return std::exp2 (x); },
        [] (DoublePair x) { return fastmath::exp2 (x); }, [] (double x) { return fastmath::exp2 (x); });
    for (auto whole = -20; whole <= 20; ++whole)
    {
        EXPECT_EQ (fastmath::exp2Of ((float)whole), std::ldexp (1.0f, whole)) << whole;
        EXPECT_EQ (fastmath::exp2Of ((float)whole + 0.5f), (float)std::exp2 ((long double)whole + 0.5L)) << whole;
    }
}

TEST (FastMath, ExponentialsOfAChunkAreExpOfBitForBit)
{
    // Chunks of smoothed logarithms as the engine glides them (rates, delays, centres, gains): slow and
    // fast glides, still ones, glides that turn, values far apart and not numbers. Over millions of
    // values some lie near a tie between two floats, where the series must give way to expOf.
    std::mt19937 random (31);
    std::uniform_real_distribution<double> unit (0.0, 1.0);
    std::vector<float> logs (64), values (64);
    long long compared = 0;
    for (int chunk = 0; chunk < 60000; ++chunk)
    {
        const auto count = 1 + (int)(unit (random) * 64.0);
        auto x = (float)(-8.0 + 16.0 * unit (random));
        const auto slope = (float)((unit (random) - 0.5) * std::exp2 (-4.0 - 16.0 * unit (random)));
        const auto turn = (float)((unit (random) - 0.5) * 1e-5);
        for (int i = 0; i < count; ++i)
            logs[(size_t)i] = x + slope * (float)i + turn * (float)(i * i);
        if (chunk % 97 == 0)
            logs[(size_t)(count - 1)] = chunk % 2 == 0 ? std::nanf ("") : x + 3.0f;
        fastmath::expOfEach (count, logs.data(), values.data());
        for (int i = 0; i < count; ++i)
            ASSERT_TRUE (sameBits (values[(size_t)i], fastmath::expOf (logs[(size_t)i])))
                << "chunk " << chunk << ", value " << i << ": exp of " << logs[(size_t)i];
        compared += count;
    }
    EXPECT_GT (compared, 1000000);
}

TEST (FastMath, TanhRatioAgreesWithTheLibraryAndTheUndoubledSeriesIsExact)
{
    for (double u = 0.0; u < 2000.0; u = u * 1.07 + 1e-6)
    {
        const auto a = std::sqrt (u);
        const auto expected = a == 0.0 ? 1.0 : std::tanh (a) / a;
        // Far below a float's rounding step (6e-8), which is all the limiter keeps.
        EXPECT_NEAR (fastmath::tanhRatioOfSquare (u), expected, 1e-9 * expected) << u;
    }
    EXPECT_TRUE (std::isnan (fastmath::tanhRatioOfSquare (std::numeric_limits<double>::quiet_NaN())));
    EXPECT_EQ (fastmath::tanhRatioOfSquare (std::numeric_limits<double>::infinity()), 0.0);

    std::mt19937 random (11);
    std::uniform_real_distribution<double> levels (0.0, 0.125);
    std::vector<double> ls { 0.0, 1e-12, 0.0625, 0.125 - 1e-17 };
    for (int k = 0; k < 100000; ++k)
        ls.push_back (levels (random));
    for (auto l : ls)
        ASSERT_TRUE (sameBits (fastmath::tanhRatioSeriesOfTwice (l), fastmath::tanhRatioSeries (2.0 * l))) << l;
}

TEST (LimiterGain, TableGivesTheExactRatioToAFloatsRounding)
{
    // Levels across every row and either side of each row's edges, from silence to beyond the table.
    std::mt19937 random (17);
    std::uniform_real_distribution<float> position (1.0f, 2.0f);
    std::vector<float> levels { 0.0f, 1e-12f, 0.1249999f, 0.125f, 0.15625f, 65535.99f, 65536.0f, 1e30f };
    for (int octave = -4; octave <= 17; ++octave)
        for (int k = 0; k < 20000; ++k)
            levels.push_back (std::ldexp (position (random), octave));
    for (float edge = 0.125f; edge < 70000.0f; edge *= 1.25f)
        for (auto l : { std::nextafter (edge, 0.0f), edge, std::nextafter (edge, 1e9f) })
            levels.push_back (l);

    int differing = 0;
    for (auto level : levels)
    {
        const auto exact = (long double)fastmath::tanhRatioOfSquare (2.0 * (double)level);
        const auto gain = limiterGain::of (level);
        const auto formula = (float)exact;
        // At most one rounding step from the exact formula's float, and that only near a tie.
        ASSERT_LE (std::abs ((long double)gain - exact), std::abs (std::nextafter (formula, 0.0f) - formula)) << level;
        differing += gain != formula;
    }
    EXPECT_LT (differing, (int)levels.size() / 10000) << "of " << levels.size();

    const auto a = std::sqrt (2.0 * 4.5);
    EXPECT_NEAR (limiterGain::of (4.5f), std::tanh (a) / a, 1e-7);
    EXPECT_TRUE (std::isnan (limiterGain::of (std::numeric_limits<float>::quiet_NaN())));
    EXPECT_EQ (limiterGain::of (std::numeric_limits<float>::infinity()), 0.0f);
}

TEST (LimiterGain, PairsMatchScalarsInEveryMixOfRows)
{
    const float levels[] = { 0.0f,   0.01f,    0.124f,
                             0.125f, 0.3f,     7.7f,
                             900.0f, 70000.0f, std::numeric_limits<float>::infinity() };
    for (auto a : levels)
        for (auto b : levels)
        {
            const auto pair = limiterGain::of (pairOf (a, b));
            ASSERT_TRUE (sameBits (pair[0], limiterGain::of (a)) && sameBits (pair[1], limiterGain::of (b)))
                << a << ", " << b;
        }
}

/** A signal that is quiet, then loud enough to leave the series, then silent. */
std::vector<float> limiterTestSignal()
{
    auto signal = tovan::test::noise (6000, 0.05f, 3);
    const auto loud = tovan::test::noise (6000, 4.0f, 4);
    signal.insert (signal.end(), loud.begin(), loud.end());
    signal.resize (signal.size() + 6000, 0.0f);
    return signal;
}

TEST (FeedbackLimiter, PairAndBlockFormsMatchTheScalarForm)
{
    const auto left = limiterTestSignal();
    auto right = tovan::test::noise ((int)left.size(), 1.5f, 9);

    FeedbackLimiter scalar[2];
    for (auto& l : scalar)
        l.prepare (48000.0);
    auto pair = FeedbackLimiterPair::of (scalar[0], scalar[1]);
    auto blockPair = pair;
    std::vector<float> levels[2], expected[2];
    for (size_t i = 0; i < left.size(); ++i)
    {
        const auto a = scalar[0].process (left[i]);
        const auto b = scalar[1].process (right[i]);
        expected[0].push_back (a);
        expected[1].push_back (b);
        const auto p = pair.process (pairOf (left[i], right[i]));
        ASSERT_TRUE (sameBits (p[0], a) && sameBits (p[1], b)) << "sample " << i;
        ASSERT_TRUE (sameBits (pair.level[0], scalar[0].level) && sameBits (pair.power[1], scalar[1].power));
    }

    // processBlock (with applyBlock where a level left the series) in stretches of 37, and followBlock
    // (the state alone) beside it.
    auto followed = blockPair;
    for (size_t start = 0; start < left.size(); start += 37)
    {
        const auto n = (int)std::min<size_t> (37, left.size() - start);
        float out[2][37], noted[2][37];
        if (!blockPair.processBlock (left.data() + start, right.data() + start, n, out[0], out[1], noted[0], noted[1]))
        {
            limiterGain::applyBlock (noted[0], left.data() + start, n, out[0]);
            limiterGain::applyBlock (noted[1], right.data() + start, n, out[1]);
        }
        followed.followBlock (left.data() + start, right.data() + start, n);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
                ASSERT_TRUE (sameBits (out[c][i], expected[c][start + (size_t)i]))
                    << "channel " << c << " sample " << start + i;
        ASSERT_TRUE (sameBits (followed.level[0], blockPair.level[0]) &&
                     sameBits (followed.power[1], blockPair.power[1]));
    }
}

TEST (RunningSum, SameBinadeGivesTheSumsOfAddsOneByOne)
{
    // Increments of LFO rates and drift steps, exactly halfway ties, starts low in a binade and just
    // below its top and below 1.
    std::mt19937 random (23);
    std::uniform_real_distribution<double> unit (0.0, 1.0);
    std::vector<std::pair<double, double>> cases { { 0.5, 0x1p-53 * 1.5 }, { 0.25, 0x1p-54 * 2.5 },
                                                   { 0.999999, 1e-5 },     { 0.4999999, 2e-7 },
                                                   { 1e-6, 1.25e-5 },      { 0.75, 0x1p-20 + 0x1p-54 } };
    for (int n = 0; n < 20000; ++n)
        cases.emplace_back (unit (random) * std::exp2 (-(int)(unit (random) * 20.0)),
                            std::exp2 (-8.0 - unit (random) * 22.0));

    int shortcuts = 0;
    for (const auto& [start, inc] : cases)
    {
        double sums[64];
        const auto steps = RunningSum::sameBinade (start, inc, 1.0, 64, sums);
        shortcuts += steps > 0;
        auto sum = start;
        for (int k = 0; k < steps; ++k)
        {
            sum += inc;
            ASSERT_TRUE (sameBits (sums[k], sum)) << start << " + " << inc << ", step " << k;
            ASSERT_LT (sum, 1.0);
        }
    }
    EXPECT_GT (shortcuts, (int)cases.size() / 2);
}

TEST (Line, BlockReadsMatchTheScalarRead)
{
    // A small ring, so the writes and reads cross its end again and again.
    Line a, b;
    a.prepare (Line::sizeFor (40));
    b.prepare (Line::sizeFor (40));
    const auto input = tovan::test::noise (700, 1.0f, 21);
    const float delays[] = { 1.0f, 1.5f, 2.25f, 3.999f, 17.3f, 44.9f, 0.3f, 1.0e9f, std::nanf (""), -5.0f };
    constexpr int count = (int)(sizeof (delays) / sizeof (delays[0]));

    for (size_t n = 0; n + count < input.size(); n += count)
    {
        // Scalar: write then read, sample by sample.
        float expected[count], expectedWhole[count];
        const auto first = a.writePos;
        const auto whole = 1 + (int)(n % 13);
        for (int i = 0; i < count; ++i)
        {
            a.write (input[n + (size_t)i]);
            expected[i] = a.read (delays[i]);
            expectedWhole[i] = a.readWhole (whole);
        }

        // Block: write the whole stretch ahead, then read each sample from where it stood.
        b.writeBlock (input.data() + n, count);
        float values[count], sums[count] {}, wholes[count];
        b.readsBefore (first, delays, count, values);
        b.addReadsBefore (first, delays, count, sums);
        b.readsWholeBefore (first, whole, count, wholes);
        for (int i = 0; i < count; ++i)
        {
            ASSERT_TRUE (sameBits (values[i], expected[i])) << "sample " << n + i << ", delay " << delays[i];
            ASSERT_TRUE (sameBits (wholes[i], expectedWhole[i])) << "sample " << n + i << ", whole delay " << whole;
            ASSERT_TRUE (sameBits (sums[i], 0.0f + expected[i])) << "sample " << n + i;
            ASSERT_EQ (a.readBefore ((first + i + 1) & (a.size - 1), delays[i]), expected[i]);
        }
        ASSERT_EQ (a.writePos, b.writePos);
        ASSERT_EQ (a.readWhole (5), b.readWhole (5));
    }
}

TEST (AllpassStage, CoefficientsForManyCutoffsMatchSetCutoff)
{
    std::vector<float> cutoffs;
    for (float f = 5.0f; f < 60000.0f; f *= 1.013f)
        cutoffs.push_back (f);
    const auto n = (int)cutoffs.size();
    std::vector<float> G ((size_t)n), twoG ((size_t)n), inputGain ((size_t)n), stateGain ((size_t)n);
    AllpassStage::coefficientsFor (cutoffs.data(), n, 44100.0, G.data(), twoG.data(), inputGain.data(),
                                   stateGain.data());
    AllpassStage stage;
    stage.prepare (44100.0);
    for (int k = 0; k < n; ++k)
    {
        stage.setCutoff (cutoffs[(size_t)k]);
        ASSERT_TRUE (sameBits (stage.G, G[(size_t)k]) && sameBits (stage.twoG, twoG[(size_t)k]) &&
                     sameBits (stage.inputGain, inputGain[(size_t)k]) &&
                     sameBits (stage.stateGain, stateGain[(size_t)k]))
            << cutoffs[(size_t)k];
    }
}

// The coefficients are the exact formula's (tan in long double here) rounded to float: every one of
// them, at every rate, over the whole range of cutoffs including those clamped at 0.49 x the rate.
TEST (AllpassStage, CoefficientsAreTheExactFormulaRounded)
{
    const long double pi = 3.14159265358979323846264338327950288L;
    std::vector<float> cutoffs;
    for (float f = 5.0f; f < 100000.0f; f *= 1.007f)
        cutoffs.push_back (f);
    const auto n = (int)cutoffs.size();
    for (const auto rate : { 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        std::vector<float> G ((size_t)n), twoG ((size_t)n), inputGain ((size_t)n), stateGain ((size_t)n);
        AllpassStage::coefficientsFor (cutoffs.data(), n, rate, G.data(), twoG.data(), inputGain.data(),
                                       stateGain.data());
        const auto floatRate = (float)rate;
        for (size_t k = 0; k < (size_t)n; ++k)
        {
            const auto angle = pi * (long double)std::min (cutoffs[k], 0.49f * floatRate) / (long double)floatRate;
            const auto g = std::tan (angle);
            const long double exact[] = { g / (1.0L + g), 2.0L * g / (1.0L + g), (g - 1.0L) / (g + 1.0L),
                                          2.0L / (1.0L + g) };
            const float got[] = { G[k], twoG[k], inputGain[k], stateGain[k] };
            for (int c = 0; c < 4; ++c)
                ASSERT_TRUE (sameBits (got[c], (float)exact[c]))
                    << "rate " << rate << ", cutoff " << cutoffs[k] << ", coefficient " << c << ": " << got[c]
                    << " for " << (double)exact[c];
        }
    }
}

} // namespace
} // namespace vorlan::dsp
