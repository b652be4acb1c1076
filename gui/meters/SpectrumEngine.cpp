#include "gui/meters/SpectrumEngine.h"

#include "plugin/SampleLimit.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace tovan
{
namespace
{
/** A transform runs only after this many new samples, so a fast display never analyses nearly
    the same block twice. */
constexpr int kMinHop = 512;
/** Input that has been away longer than this counts as a new start of the stream. */
constexpr float kNeverSeconds = 1000.0f;
/** The longest gap between arrivals that the stale limit learns from, and how fast it forgets. */
constexpr float kGapCeiling = 0.5f;
constexpr float kGapForgetSeconds = 3.0f;
/** The stale limit is this many times the longest recent gap, within the bounds below. */
constexpr float kStaleGapFactor = 2.5f;
constexpr float kStaleMinSeconds = 0.12f;
constexpr float kStaleMaxSeconds = 0.4f;
/** A fade takes 1 / kFadePerSecond seconds and drops the curves this fast meanwhile. */
constexpr float kFadePerSecond = 2.0f;
constexpr float kFadeDropDbPerSecond = 150.0f;
/** Held levels fall 9 dB per second: the curve per point, the bins on power (10^(-0.9 t)). */
constexpr float kHoldFallDbPerSecond = 9.0f;
/** Bin frequencies and hop times assume at least this rate. */
constexpr float kMinSampleRate = 1000.0f;
/** Powers below this read as -140 dB: no logarithm of zero. */
constexpr float kPowerFloor = 1.0e-14f;
/** Bands narrower than this many bins interpolate between the two nearest bins instead. */
constexpr float kMinAveragedBins = 1.5f;
constexpr float kTiltPivotHz = 1000.0f;

float toDb (float power) noexcept
{
    return std::max (10.0f * std::log10 (std::max (power, kPowerFloor)), SpectrumEngine::floorDb);
}

float ballisticsFactor (float dt, float timeMs) noexcept { return std::exp (-1000.0f * dt / std::max (timeMs, 0.1f)); }
} // namespace

SpectrumEngine::SpectrumEngine()
    : fft (fftOrder)
    , history (fftSize, 0.0f)
    , window (fftSize, 0.0f)
    , fftBuffer (2 * fftSize, 0.0f)
    , power (numBins, 0.0f)
    , binPeak (numBins, 0.0f)
    , cumulative (numBins + 1, 0.0)
{
    juce::dsp::WindowingFunction<float>::fillWindowingTables (
        window.data(), fftSize, juce::dsp::WindowingFunction<float>::blackmanHarris, false, 0.0f);
    windowGain = 2.0f / std::accumulate (window.begin(), window.end(), 0.0f);
}

void SpectrumEngine::push (const float* samples, int count) noexcept
{
    if (count <= 0)
        return;

    // Only the newest fftSize samples survive a longer batch: skip the rest but move on as far.
    const auto skipped = std::max (0, count - fftSize);
    writePos = (writePos + skipped) & historyMask;
    // A NaN or an infinity would stay in the averaged spectrum for good, and a square of a magnitude
    // much above the limit overflows: such samples are analysed as the road passes them on.
    for (int i = skipped; i < count; ++i)
    {
        history[static_cast<size_t> (writePos)] = limitedSample (samples[i]);
        writePos = (writePos + 1) & historyMask;
    }
    sinceHop += count;
    newSamples += count;
}

void SpectrumEngine::setPoints (int numPoints, float newLowHz, float newHighHz)
{
    lowHz = newLowHz;
    highHz = newHighHz;
    points.assign (static_cast<size_t> (std::max (0, numPoints)), floorDb);
    peakHold.assign (points.size(), floorDb);
}

void SpectrumEngine::reset() noexcept
{
    std::fill (points.begin(), points.end(), floorDb);
    std::fill (peakHold.begin(), peakHold.end(), floorDb);
    std::fill (history.begin(), history.end(), 0.0f);
    sinceHop = 0;
    std::fill (power.begin(), power.end(), 0.0f);
    std::fill (binPeak.begin(), binPeak.end(), 0.0f);
    std::fill (cumulative.begin(), cumulative.end(), 0.0);
    hasSpectrum = false;
    stale = true;
    fade = 0.0f;
    sinceData = kNeverSeconds;
}

bool SpectrumEngine::advance (float dt, float sampleRate, const Feel& feel) noexcept
{
    if (points.empty())
        return false;

    const auto arrived = newSamples;
    newSamples = 0;
    gapMax *= std::exp (-dt / kGapForgetSeconds);

    if (arrived <= 0)
    {
        sinceData += dt;
        const auto staleLimit = juce::jlimit (kStaleMinSeconds, kStaleMaxSeconds, kStaleGapFactor * gapMax);
        if (stale || sinceData > staleLimit)
        {
            stale = true;
            return advanceWithoutInput (dt);
        }
    }
    else if (stale && fade <= 0.0f)
    {
        restart (arrived);
    }
    else
    {
        gapMax = std::max (gapMax, std::min (sinceData, kGapCeiling));
        sinceData = 0.0f;
        stale = false;
    }

    const auto rate = std::max (sampleRate, kMinSampleRate);
    fade = 1.0f;

    if (sinceHop >= kMinHop)
        transform (rate, feel);
    else if (!hasSpectrum)
        return false;

    mapPoints (dt, rate, feel);
    return true;
}

bool SpectrumEngine::advanceWithoutInput (float dt) noexcept
{
    if (fade <= 0.0f)
        return false;

    fade = std::max (0.0f, fade - kFadePerSecond * dt);
    const auto drop = kFadeDropDbPerSecond * dt;
    // Sinks every level by the drop, but never lifts one that the tilt put below the floor.
    const auto sink = [this, drop] (float& level)
    { level = fade > 0.0f ? std::min (level, std::max (level - drop, floorDb)) : floorDb; };
    std::for_each (points.begin(), points.end(), sink);
    std::for_each (peakHold.begin(), peakHold.end(), sink);
    return true;
}

void SpectrumEngine::restart (int arrived) noexcept
{
    sinceData = 0.0f;
    const auto kept = std::min (arrived, fftSize);
    // Everything but the `kept` newest samples, which end just before writePos, is from the past.
    for (int i = 0; i < fftSize - kept; ++i)
        history[static_cast<size_t> ((writePos + i) & historyMask)] = 0.0f;
    sinceHop = kept;
    std::fill (power.begin(), power.end(), 0.0f);
    std::fill (binPeak.begin(), binPeak.end(), 0.0f);
    std::fill (cumulative.begin(), cumulative.end(), 0.0);
    hasSpectrum = false;
    stale = false;
}

void SpectrumEngine::transform (float sampleRate, const Feel& feel) noexcept
{
    const auto hopSeconds = static_cast<float> (sinceHop) / sampleRate;
    sinceHop = 0;

    for (int i = 0; i < fftSize; ++i)
        fftBuffer[static_cast<size_t> (i)] =
            history[static_cast<size_t> ((writePos + i) & historyMask)] * window[static_cast<size_t> (i)];
    std::fill (fftBuffer.begin() + fftSize, fftBuffer.end(), 0.0f);
    fft.performFrequencyOnlyForwardTransform (fftBuffer.data(), true);

    const auto keep = hasSpectrum ? std::exp (-1000.0f * hopSeconds / std::max (feel.averageMs, 1.0f)) : 0.0f;
    const auto holdDecay = std::pow (10.0f, -0.1f * kHoldFallDbPerSecond * hopSeconds);
    hasSpectrum = true;

    double sum = 0.0;
    cumulative[0] = 0.0;
    for (size_t k = 0; k < static_cast<size_t> (numBins); ++k)
    {
        const auto amplitude = fftBuffer[k] * windowGain;
        power[k] = amplitude * amplitude * (1.0f - keep) + power[k] * keep;
        binPeak[k] = std::max (binPeak[k] * holdDecay, power[k]);
        sum += static_cast<double> (power[k]);
        cumulative[k + 1] = sum;
    }
}

void SpectrumEngine::mapPoints (float dt, float sampleRate, const Feel& feel) noexcept
{
    const auto count = points.size();
    const auto logSpan = std::log (highHz / lowHz);
    const auto perPoint = logSpan / static_cast<float> (count);
    const auto octavesPerPoint = std::log2 (highHz / lowHz) / static_cast<float> (count);
    const auto octavesFromPivot = std::log2 (lowHz / kTiltPivotHz);
    const auto widthFactor = std::exp2 (std::max (feel.smoothingOct, 0.0f) * 0.5f);
    const auto binHz = sampleRate / static_cast<float> (fftSize);
    const auto rise = ballisticsFactor (dt, feel.attackMs);
    const auto fall = ballisticsFactor (dt, feel.releaseMs);
    const auto holdFall = kHoldFallDbPerSecond * dt;

    auto lowEdge = lowHz;
    for (size_t i = 0; i < count; ++i)
    {
        const auto highEdge = lowHz * std::exp (perPoint * static_cast<float> (i + 1));
        // The centre lies half a point above the low edge on the log axis: the edges' geometric mean.
        const auto centre = std::sqrt (lowEdge * highEdge);
        const auto level = toDb (bandPower (centre, lowEdge, highEdge, widthFactor, binHz));
        const auto octaves = octavesFromPivot + (static_cast<float> (i) + 0.5f) * octavesPerPoint;
        const auto target = level + feel.slopeDb * octaves;

        auto& point = points[i];
        const auto q = target > point ? rise : fall;
        point += (1.0f - q) * (target - point);
        peakHold[i] = std::max (peakHold[i] - holdFall, point);
        lowEdge = highEdge;
    }
}

float SpectrumEngine::bandPower (float centreHz, float lowEdgeHz, float highEdgeHz, float widthFactor,
                                 float binHz) const noexcept
{
    const auto lo = std::min (centreHz / widthFactor, lowEdgeHz) / binHz;
    const auto hi = std::max (centreHz * widthFactor, highEdgeHz) / binHz;
    const auto width = hi - lo;

    if (width < kMinAveragedBins)
    {
        const auto p = juce::jlimit (0.0f, static_cast<float> (numBins - 2), centreHz / binHz);
        const auto k = static_cast<size_t> (p);
        return power[k] + (p - static_cast<float> (k)) * (power[k + 1] - power[k]);
    }

    // Bin k covers the positions k - 0.5 .. k + 0.5, so sumUpTo (x + 0.5) is the power from position
    // -0.5 up to x, with the bin that x falls in counted in part.
    const auto sumUpTo = [this] (float x)
    {
        const auto clamped = juce::jlimit (0.0f, static_cast<float> (numBins - 1), x);
        const auto k = static_cast<size_t> (clamped);
        return cumulative[k] + static_cast<double> (clamped - static_cast<float> (k)) * static_cast<double> (power[k]);
    };
    return static_cast<float> ((sumUpTo (hi + 0.5f) - sumUpTo (lo + 0.5f)) / static_cast<double> (width));
}

std::pair<float, float> SpectrumEngine::refinePeak (float loHz, float hiHz, float sampleRate,
                                                    bool useHold) const noexcept
{
    if (!hasSpectrum)
        return { 0.0f, floorDb };

    const auto& levels = useHold ? binPeak : power;
    const auto binHz = std::max (sampleRate, kMinSampleRate) / static_cast<float> (fftSize);
    const auto limitBin = [] (float bin)
    { return !(bin > 0.0f) ? 1 : static_cast<int> (std::min (bin, static_cast<float> (numBins - 2))); };
    const auto first = limitBin (std::floor (loHz / binHz));
    const auto last = limitBin (std::ceil (hiHz / binHz));

    auto best = first;
    for (int k = first + 1; k <= last; ++k)
        if (levels[static_cast<size_t> (k)] > levels[static_cast<size_t> (best)])
            best = k;

    const auto db = [&levels] (int k)
    { return 10.0f * std::log10 (std::max (levels[static_cast<size_t> (k)], kPowerFloor)); };
    const auto below = db (best - 1), at = db (best), above = db (best + 1);
    const auto curvature = below - 2.0f * at + above;
    const auto offset =
        std::abs (curvature) > 1.0e-6f ? juce::jlimit (-0.5f, 0.5f, 0.5f * (below - above) / curvature) : 0.0f;
    return { binHz * (static_cast<float> (best) + offset), at - 0.25f * (below - above) * offset };
}

} // namespace tovan
