// Fuzzed automation: every parameter moved at random while noise, sines, silence and bursts of NaN,
// infinity and huge values go through the whole road at several sample rates and block sizes. The
// output must stay finite and within a bound that follows from the road's input clamp and the gains
// the engine can apply.

#include "product/EngineFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <random>

namespace vorlan
{
namespace
{
using namespace vorlan::test;

// Under the sanitizers everything runs several times slower: a shorter stretch keeps the cases quick.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_UNDEFINED__)
constexpr double kSeconds = 2.0;
#else
constexpr double kSeconds = 6.0;
#endif

constexpr int kPreparedBlock = 512;

// The road replaces NaN and infinities by 0 and limits every finite sample to this magnitude.
constexpr float kInputLimit = 1.0e6f;
// +24 dB: the largest output gain, and the largest correction of the loudness match.
constexpr double kMostGain = 15.848931924611133;
// The Catmull-Rom read of a line: its four weights have an absolute sum of at most 1.25.
constexpr double kReadOvershoot = 1.25;
constexpr double kMostFeedback = 0.95;
constexpr int kMostVoices = 4;
// Everything the output can still remember: the longest line (51.5 ms, rounded up to a power of two),
// the 16 ms through-zero lines and the 8 ms latency of the dry path all fit well inside this.
constexpr double kMemorySeconds = 0.25;
// The phaser's stages are refreshed every 8 samples and move by at most a few hundredths of an
// octave there, so the cascade stays close to a fixed one; it is allowed twice the largest gain
// of any fixed cascade.
constexpr double kSweepAllowance = 2.0;

/** The largest magnitude a FeedbackLimiter can return, whatever it is fed. Its power and level follow
    y^2 with one attack step and one smoothing step at least, so level >= attack x smooth x y^2 and the
    estimated amplitude a = sqrt (2 level) >= k |y| with k = sqrt (2 attack smooth); the result
    |y| tanh (a) / a is then at most |y| / a <= 1 / k. */
double feedbackCeiling (double sampleRate)
{
    dsp::FeedbackLimiter limiter;
    limiter.prepare (sampleRate);
    return 1.0 / std::sqrt (2.0 * (double)limiter.attack * (double)limiter.smooth);
}

/** The largest peak gain (the absolute sum of the impulse response) of a fixed all-pass cascade of any
    stage count, with the swept frequency in octave steps from 20 Hz, the stages spread around it as the
    engine spreads them. Low frequencies give the largest sums. */
double largestCascadeGain (double sampleRate)
{
    auto largest = 1.0;
    for (const auto stages : { 2, 4, 6, 8, 12 })
    {
        for (auto f = 20.0; f <= 0.45 * sampleRate; f *= 2.0)
        {
            std::array<dsp::AllpassStage, VorlanProcessor::maxStages> cascade;
            for (int j = 0; j < stages; ++j)
            {
                cascade[(size_t)j].prepare (sampleRate);
                cascade[(size_t)j].setCutoff ((float)(f * std::exp2 (0.12 * ((double)j - (double)(stages - 1) * 0.5))));
            }
            auto sum = 0.0;
            auto tail = 0.0;
            for (int i = 0; i < 4 * (int)sampleRate && (i < stages || tail > 1e-9); ++i)
            {
                auto c = i == 0 ? 1.0f : 0.0f;
                for (int j = 0; j < stages; ++j)
                    c = cascade[(size_t)j].process (c);
                sum += std::abs ((double)c);
                tail = 0.999 * tail + std::abs ((double)c);
            }
            largest = std::max (largest, sum);
        }
    }
    return largest;
}

/** What the output may reach given the largest sanitised input m within the engine's memory:
    gains x (p m + q ceiling) + m. Inside the engine the dry and the wet coefficient of the mix law are
    each at most 1, the dry part is at most m (through-zero's reference tap reads at a whole delay, so
    exactly), and a line or a cascade is fed at most m + 0.95 x the feedback ceiling. The wet part is at
    most 2.5 x that feed (four chorus voices of 1.25 each over sqrt (4); one swept tap of 1.25 in the
    flanger and through-zero), and at most the cascade's gain x it in the phaser. The fades and the mono
    check only scale down or average. Output gain and loudness match multiply by 24 dB each; the bypass
    ramp crossfades with the dry signal (at most m), and the delta subtracts it (at most m once more). */
struct OutputBound
{
    explicit OutputBound (double sampleRate)
        : ceiling (feedbackCeiling (sampleRate))
    {
        const auto cascade = kSweepAllowance * largestCascadeGain (sampleRate);
        const auto tap = std::max (std::sqrt ((double)kMostVoices) * kReadOvershoot, cascade);
        p = 1.0 + tap;
        q = tap * kMostFeedback;
    }

    double operator() (double m) const { return kMostGain * kMostGain * (p * m + q * ceiling) + m; }

    double ceiling;
    double p = 0.0, q = 0.0;
};

/** The road's view of an input sample. */
float sanitised (float x)
{
    if (!std::isfinite (x))
        return 0.0f;
    return std::clamp (x, -kInputLimit, kInputLimit);
}

/** For each sample, the largest |sanitised input| of either channel over the last window samples. */
std::vector<float> recentPeak (const std::vector<float>& left, const std::vector<float>& right, int window)
{
    std::vector<float> peaks (left.size());
    std::deque<std::pair<int, float>> candidates;
    for (int i = 0; i < (int)left.size(); ++i)
    {
        const auto m = std::max (std::abs (sanitised (left[(size_t)i])), std::abs (sanitised (right[(size_t)i])));
        while (!candidates.empty() && candidates.back().second <= m)
            candidates.pop_back();
        candidates.emplace_back (i, m);
        while (candidates.front().first <= i - window)
            candidates.pop_front();
        peaks[(size_t)i] = candidates.front().second;
    }
    return peaks;
}

/** Stretches of noise, sines, silence and bursts (NaN, infinities, 1e30, mixed with noise), a few to
    a few hundred ms long, different in the two channels. */
struct FuzzInput
{
    FuzzInput (double sampleRate, int numSamples, std::mt19937& random)
        : left ((size_t)numSamples)
        , right ((size_t)numSamples)
    {
        std::uniform_real_distribution<float> unit (-1.0f, 1.0f);
        std::uniform_real_distribution<double> uniform (0.0, 1.0);
        constexpr float specials[] = { std::numeric_limits<float>::quiet_NaN(),
                                       std::numeric_limits<float>::infinity(),
                                       -std::numeric_limits<float>::infinity(),
                                       1.0e30f,
                                       -1.0e30f,
                                       3.0e7f };

        for (int start = 0; start < numSamples;)
        {
            const auto kind = (int)(uniform (random) * 4.0);
            const auto seconds = kind == 3 ? 0.0001 + 0.02 * uniform (random) : 0.01 + 0.3 * uniform (random);
            const auto length = std::max (1, (int)(seconds * sampleRate));
            const auto end = std::min (numSamples, start + length);
            const auto amplitude = (float)std::pow (10.0, 2.0 * uniform (random) - 1.5);
            const auto frequency = 20.0 * std::pow (1000.0, uniform (random));
            const auto special = specials[(size_t)(uniform (random) * std::size (specials)) % std::size (specials)];
            const auto bothChannels = uniform (random) < 0.5;

            for (int i = start; i < end; ++i)
            {
                float l = 0.0f, r = 0.0f;
                if (kind == 0)
                {
                    l = amplitude * unit (random);
                    r = amplitude * unit (random);
                }
                else if (kind == 1)
                {
                    l = amplitude * (float)std::sin (juce::MathConstants<double>::twoPi * frequency * i / sampleRate);
                    r = -l;
                }
                else if (kind == 3)
                {
                    l = uniform (random) < 0.7 ? special : unit (random);
                    r = bothChannels ? special : unit (random);
                }
                left[(size_t)i] = l;
                right[(size_t)i] = r;
            }
            start = end;
        }
    }

    std::vector<float> left, right;
};

/** Moves one random continuous or switch parameter every block and each of them at a few times a
    second besides; mode, stages and voices about three times a second each (so every mode gets to run
    after its switching fade), bypass about once a second and the delta and loudness-match switches
    about twice a second, as a host and a user would. A quarter of the values are range ends. */
struct Automation
{
    Automation (VorlanProcessor& processor, double sampleRate, int blockSize, std::mt19937& randomSource)
        : p (processor)
        , random (randomSource)
        , blockSeconds (blockSize / sampleRate)
    {
        for (const auto& id : { ids::mode, ids::stages, ids::voices })
            structural.push_back (p.apvts.getParameter (id));
        bypass = p.apvts.getParameter ("bypass");
        for (auto* parameter : p.getParameters())
            if (parameter != bypass && std::find (structural.begin(), structural.end(), parameter) == structural.end())
                continuous.push_back (parameter);
    }

    float randomValue()
    {
        const auto u = uniform (random);
        if (u < 0.125)
            return 0.0f;
        if (u < 0.25)
            return 1.0f;
        return (float)uniform (random);
    }

    bool chance (double perSecond) { return uniform (random) < perSecond * blockSeconds; }

    void beforeBlock()
    {
        continuous[(size_t)(uniform (random) * (double)continuous.size()) % continuous.size()]->setValueNotifyingHost (
            randomValue());
        for (auto* parameter : continuous)
            if (chance (4.0))
                parameter->setValueNotifyingHost (randomValue());
        for (auto* parameter : structural)
            if (chance (3.0))
                parameter->setValueNotifyingHost (randomValue());
        if (chance (1.0))
            bypass->setValueNotifyingHost (bypass->getValue() < 0.5f ? 1.0f : 0.0f);
        if (chance (2.0))
            p.deltaListen = !p.deltaListen.load();
        if (chance (2.0))
            p.levelMatchEnabled = !p.levelMatchEnabled.load();
    }

    VorlanProcessor& p;
    std::mt19937& random;
    std::uniform_real_distribution<double> uniform { 0.0, 1.0 };
    double blockSeconds;
    std::vector<juce::AudioProcessorParameter*> structural, continuous;
    juce::AudioProcessorParameter* bypass = nullptr;
};

struct FuzzCase
{
    double sampleRate;
    int blockSize;
};

void PrintTo (const FuzzCase& c, std::ostream* os) { *os << c.sampleRate << " Hz, blocks of " << c.blockSize; }

class FuzzedAutomation : public testing::TestWithParam<FuzzCase>
{
};

TEST_P (FuzzedAutomation, OutputStaysFiniteAndBounded)
{
    const auto [sampleRate, blockSize] = GetParam();
    std::mt19937 random (0x5eedu + (unsigned)blockSize * 131u + (unsigned)sampleRate);
    const auto numSamples = (int)(kSeconds * sampleRate);

    Engine e (sampleRate);
    ASSERT_EQ (e.processor->getParameters().size(), 16);
    e.prepare (kPreparedBlock);

    const FuzzInput input (sampleRate, numSamples, random);
    Automation automation (*e.processor, sampleRate, blockSize, random);
    const auto out = e.run (input.left, input.right, blockSize, [&] (int) { automation.beforeBlock(); });

    const OutputBound bound (sampleRate);
    const auto peaks = recentPeak (input.left, input.right, (int)(kMemorySeconds * sampleRate));
    int nonFinite = 0, beyond = 0;
    double worstShare = 0.0;
    for (int c = 0; c < 2; ++c)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const auto y = out.getSample (c, i);
            if (!std::isfinite (y))
            {
                ++nonFinite;
                continue;
            }
            const auto share = std::abs ((double)y) / bound (peaks[(size_t)i]);
            worstShare = std::max (worstShare, share);
            if (share > 1.0)
                ++beyond;
        }
    }

    EXPECT_EQ (nonFinite, 0);
    EXPECT_EQ (beyond, 0) << "worst output at " << worstShare << " x the bound";
    // The bound for the largest input the road lets through.
    EXPECT_LT (bound (kInputLimit), 1.0e10);
}

std::vector<FuzzCase> fuzzCases()
{
    std::vector<FuzzCase> cases;
    for (const auto rate : { 44100.0, 48000.0, 96000.0 })
        for (const auto block : { 1, 17, 64, 512, 4096 })
            cases.push_back ({ rate, block });
    return cases;
}

INSTANTIATE_TEST_SUITE_P (RatesAndBlocks, FuzzedAutomation, testing::ValuesIn (fuzzCases()),
                          [] (const testing::TestParamInfo<FuzzCase>& param) {
                              return std::to_string ((int)param.param.sampleRate) + "Hz_block" +
                                     std::to_string (param.param.blockSize);
                          });

} // namespace
} // namespace vorlan
