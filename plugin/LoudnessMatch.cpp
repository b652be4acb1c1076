/*
 * Matches the wet signal's loudness to the dry one's with a slowly moving gain. While enabled,
 * each sample of both signals is K-weighted, squared and summed; every full block goes into a
 * ring, and `finishBlock` turns the ring's totals into a new `target`. `gain` follows `target`
 * sample by sample, and its value in dB is published at the end of each `process` call. While
 * disabled, the same glide leads back to unity. `prepare` has to run first, as block length and
 * glide speed depend on the sample rate.
 */
#include "plugin/LoudnessMatch.h"

#include <algorithm>
#include <cmath>

namespace tovan
{
namespace
{
// The K-weighting of ITU-R BS.1770 in the analogue-prototype form that libebur128 publishes, so the
// filters fit any sample rate.
constexpr double kShelfFrequency = 1681.974450955533;
constexpr double kShelfGainDb = 3.999843853973347;
constexpr double kShelfQ = 0.7071752369554196;
constexpr double kShelfBandExponent = 0.4996667741545416;
constexpr double kHighPassFrequency = 38.13547087602444;
constexpr double kHighPassQ = 0.5003270373238773;

constexpr double kBlockSeconds = 0.1;
constexpr double kGlideSeconds = 1.5;
constexpr double kUnityTolerance = 1e-5;
} // namespace

void LoudnessMatch::KWeighting::setSampleRate (double sampleRate) noexcept
{
    {
        // The tangent prewarps the corner frequency for the bilinear transform. The resulting
        // shelf has a gain of 1 at DC and vh, about 1.58, at the top of the spectrum.
        const auto k = std::tan (juce::MathConstants<double>::pi * kShelfFrequency / sampleRate);
        const auto vh = std::pow (10.0, kShelfGainDb / 20.0);
        const auto vb = std::pow (vh, kShelfBandExponent);
        const auto a0 = 1.0 + k / kShelfQ + k * k;
        shelfB0 = (vh + vb * k / kShelfQ + k * k) / a0;
        shelfB1 = 2.0 * (k * k - vh) / a0;
        shelfB2 = (vh - vb * k / kShelfQ + k * k) / a0;
        shelfA1 = 2.0 * (k * k - 1.0) / a0;
        shelfA2 = (1.0 - k / kShelfQ + k * k) / a0;
    }
    {
        const auto k = std::tan (juce::MathConstants<double>::pi * kHighPassFrequency / sampleRate);
        const auto a0 = 1.0 + k / kHighPassQ + k * k;
        // This numerator is not divided by a0. The small gain offset is the same for dry and wet,
        // so it cancels in their ratio.
        highB0 = 1.0;
        highB1 = -2.0;
        highB2 = 1.0;
        highA1 = 2.0 * (k * k - 1.0) / a0;
        highA2 = (1.0 - k / kHighPassQ + k * k) / a0;
    }
    clearStates();
}

void LoudnessMatch::KWeighting::clearStates() noexcept
{
    for (auto& s : shelfState)
        s[0] = s[1] = 0.0;
    for (auto& s : highState)
        s[0] = s[1] = 0.0;
}

double LoudnessMatch::KWeighting::process (int channel, double x) noexcept
{
    auto& s = shelfState[channel];
    const auto shelved = shelfB0 * x + s[0];
    // s[0] takes the old s[1], so it must be updated before s[1] is overwritten.
    s[0] = shelfB1 * x - shelfA1 * shelved + s[1];
    s[1] = shelfB2 * x - shelfA2 * shelved;

    auto& h = highState[channel];
    const auto y = highB0 * shelved + h[0];
    h[0] = highB1 * shelved - highA1 * y + h[1];
    h[1] = highB2 * shelved - highA2 * y;
    return y;
}

void LoudnessMatch::prepare (double sampleRate) noexcept
{
    dryWeighting.setSampleRate (sampleRate);
    wetWeighting.setSampleRate (sampleRate);
    blockLength = juce::jmax (1, (int)std::lround (kBlockSeconds * sampleRate));
    // At 48 kHz this is 1 - exp(-1/72000), about 0.0000139 of the remaining distance per sample.
    coefficient = 1.0 - std::exp (-1.0 / (kGlideSeconds * sampleRate));
    gain = target = 1.0;
    clearMeasurement();
    gainDb.exchange (0.0f);
}

void LoudnessMatch::clearMeasurement() noexcept
{
    dryWeighting.clearStates();
    wetWeighting.clearStates();
    blockCounter = 0;
    blockSums[0] = blockSums[1] = 0.0;
    std::fill (std::begin (dryRing), std::end (dryRing), 0.0);
    std::fill (std::begin (wetRing), std::end (wetRing), 0.0);
    ringIndex = 0;
    ringFilled = 0;
}

void LoudnessMatch::process (const juce::AudioBuffer<float>& dry, juce::AudioBuffer<float>& wet, int numChannels,
                             int numSamples, bool enabled) noexcept
{
    const auto channels = juce::jmin (2, numChannels, dry.getNumChannels(), wet.getNumChannels());

    if (numSamples >= 1)
    {
        if (enabled)
            processEnabled (dry, wet, channels, numSamples);
        else
            processDisabled (wet, channels, numSamples);
    }

    gainDb.exchange ((float)(20.0 * std::log10 (gain)));
}

void LoudnessMatch::processEnabled (const juce::AudioBuffer<float>& dry, juce::AudioBuffer<float>& wet, int channels,
                                    int numSamples) noexcept
{
    // Each enabling measures afresh.
    if (!wasEnabled)
    {
        clearMeasurement();
        wasEnabled = true;
    }

    for (int i = 0; i < numSamples; ++i)
    {
        for (int c = 0; c < channels; ++c)
        {
            // Wet is measured before the gain is applied below, so the correction never feeds back
            // into its own measurement.
            const auto d = dryWeighting.process (c, (double)dry.getSample (c, i));
            const auto w = wetWeighting.process (c, (double)wet.getSample (c, i));
            blockSums[0] += d * d;
            blockSums[1] += w * w;
        }

        // Counting samples here keeps the blocks equally long whatever the size of the host's
        // buffers.
        if (++blockCounter == blockLength)
            finishBlock();

        gain += (target - gain) * coefficient;

        for (int c = 0; c < channels; ++c)
            wet.setSample (c, i, wet.getSample (c, i) * (float)gain);
    }
}

void LoudnessMatch::finishBlock() noexcept
{
    dryRing[ringIndex] = blockSums[0];
    wetRing[ringIndex] = blockSums[1];
    blockCounter = 0;
    blockSums[0] = blockSums[1] = 0.0;
    ringIndex = (ringIndex + 1) % ringLength;
    ringFilled = juce::jmin (ringLength, ringFilled + 1);

    // `target` keeps its earlier value for the first four blocks, so the first correction comes
    // after half a second.
    if (ringFilled < minimumBlocks)
        return;

    double drySum = 0.0, wetSum = 0.0;
    // Slots fill from index 0, so the first `ringFilled` entries are the valid ones even before
    // the ring has wrapped.
    for (int b = 0; b < ringFilled; ++b)
    {
        drySum += dryRing[b];
        wetSum += wetRing[b];
    }

    const auto samples = (double)ringFilled * (double)blockLength;
    const auto dryMean = drySum / samples;
    const auto wetMean = wetSum / samples;

    // Near silence on either side freezes the target instead of driving it to a limit.
    if (dryMean < gateMeanSquare || wetMean < gateMeanSquare)
        return;

    const auto differenceDb =
        juce::jlimit (-(float)maxCorrectionDb, (float)maxCorrectionDb, (float)(10.0 * std::log10 (dryMean / wetMean)));
    // The means are powers, hence 10 * log10 above, but the gain is an amplitude, hence 20 here. A
    // dryMean of 0.04 against a wetMean of 0.01 gives 6.02 dB and a target of 2; a ratio of 1000
    // is 30 dB, held at 24.
    target = std::pow (10.0, (double)differenceDb / 20.0);
}

void LoudnessMatch::processDisabled (juce::AudioBuffer<float>& wet, int channels, int numSamples) noexcept
{
    wasEnabled = false;
    target = 1.0;

    // The glide only approaches 1, so it is ended here, and from then on wet passes unchanged.
    // Starting from a gain of 2, that takes about 17 s.
    if (std::abs (gain - 1.0) < kUnityTolerance)
    {
        gain = 1.0;
        return;
    }

    for (int i = 0; i < numSamples; ++i)
    {
        gain += (1.0 - gain) * coefficient;
        for (int c = 0; c < channels; ++c)
            wet.setSample (c, i, wet.getSample (c, i) * (float)gain);
    }
}

} // namespace tovan
