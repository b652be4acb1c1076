/*
 * Keeps one process-wide set of analyzer display settings in atomics, so all callers read and
 * change the same values. Setters replace one value at a time, and the two decibel setters clamp
 * theirs first. The feel for the spectrum engine is not stored: each request builds it from the
 * current speed and tilt, so a change reaches a caller only when it asks again.
 */
#include "gui/meters/AnalyzerSettings.h"

#include <atomic>
#include <cmath>

namespace tovan
{
namespace
{
std::atomic<int> viewSetting { static_cast<int> (AnalyzerSettings::View::prePost) };
std::atomic<int> speedSetting { static_cast<int> (AnalyzerSettings::Speed::medium) };
std::atomic<bool> frozenSetting { false };
std::atomic<float> rangeSetting { 0.0f };
std::atomic<float> tiltSetting { AnalyzerSettings::defaultTiltDb };

// averageMs, attackMs, releaseMs, slope (filled from the tilt), smoothingOct
constexpr SpectrumEngine::Feel kSlowFeel { 110.0f, 35.0f, 650.0f, 0.0f, 1.0f / 8.0f };
constexpr SpectrumEngine::Feel kMediumFeel { 50.0f, 20.0f, 300.0f, 0.0f, 1.0f / 12.0f };
constexpr SpectrumEngine::Feel kFastFeel { 20.0f, 8.0f, 130.0f, 0.0f, 1.0f / 12.0f };

void storeClamped (std::atomic<float>& setting, float value, float maximum)
{
    // NaN compares false with both limits, so jlimit would hand it on to be stored; skipping it
    // keeps the previous value.
    if (!std::isnan (value))
        setting.exchange (juce::jlimit (0.0f, maximum, value));
}
} // namespace

AnalyzerSettings::View AnalyzerSettings::view() { return static_cast<View> (viewSetting.load()); }
AnalyzerSettings::Speed AnalyzerSettings::speed() { return static_cast<Speed> (speedSetting.load()); }
bool AnalyzerSettings::frozen() { return frozenSetting.load(); }
float AnalyzerSettings::rangeDb() { return rangeSetting.load(); }
float AnalyzerSettings::tiltDb() { return tiltSetting.load(); }

void AnalyzerSettings::setView (View newView) { viewSetting.exchange (static_cast<int> (newView)); }
void AnalyzerSettings::setSpeed (Speed newSpeed) { speedSetting.exchange (static_cast<int> (newSpeed)); }
void AnalyzerSettings::setFrozen (bool shouldFreeze) { frozenSetting.exchange (shouldFreeze); }
void AnalyzerSettings::setRangeDb (float newRangeDb) { storeClamped (rangeSetting, newRangeDb, maxRangeDb); }
void AnalyzerSettings::setTiltDb (float newTiltDb) { storeClamped (tiltSetting, newTiltDb, maxTiltDb); }

// These are separate stores, so a reader on another thread can see some settings reset and others
// not yet.
void AnalyzerSettings::reset()
{
    setView (View::prePost);
    setSpeed (Speed::medium);
    setFrozen (false);
    setRangeDb (0.0f);
    setTiltDb (defaultTiltDb);
}

SpectrumEngine::Feel AnalyzerSettings::feel()
{
    // Medium stays in force for any speed other than slow or fast.
    auto tuning = kMediumFeel;
    if (speed() == Speed::slow)
        tuning = kSlowFeel;
    else if (speed() == Speed::fast)
        tuning = kFastFeel;
    tuning.slopeDb = tiltDb();
    return tuning;
}

} // namespace tovan
