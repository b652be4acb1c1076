// Peak picking and the hover peak of SpectrumAnalyzer.

#include "gui/meters/SpectrumAnalyzer.h"

#include <cmath>

namespace tovan
{
namespace
{
/** A peak must stand this far above the lowest point within half an octave. */
constexpr float kMinProminenceDb = 3.0f;
/** A peak drawn closer than this to the bottom edge is lost in the floor. */
constexpr float kMinHeightAboveBottom = 4.0f;
/** Every search radius of distance from the pointer costs this much score. */
constexpr float kDistancePenaltyDb = 6.0f;
/** A new best replaces the locked peak only when it scores at least this much higher. */
constexpr float kSwitchMarginDb = 3.0f;
/** A locked peak is looked for this many points either side of where it was. */
constexpr int kLockReach = 2;
/** The bins are searched this far either side of a point's centre: 5/48 octave. */
const float kRefineFactor = std::exp2 (5.0f / 48.0f);
constexpr float kHoverRadiusOct = 0.4f;
/** A new pick within this much of the shown peak is the same peak: its frequency stays. */
constexpr float kSamePeakOctaves = 1.0f / 24.0f;
/** The shown level follows only changes of at least this much. */
constexpr float kLevelStepDb = 1.0f;
/** A shown frequency that moves less than this is not a change. */
constexpr float kFrequencyEpsilonHz = 0.001f;
/** Display points lie every 2 px. */
constexpr float kPixelsPerPoint = 2.0f;

int pointAt (float x) { return static_cast<int> (x / kPixelsPerPoint); }

/** Which points count as peaks and how they score against a pointer, for one curve on one view. */
class PeakRules
{
public:
    PeakRules (const std::vector<float>& curve, juce::Rectangle<float> viewBounds, const FrequencyAxis& shown,
               float pointer, float radiusOct)
        : v (curve)
        , n (static_cast<int> (curve.size()))
        , bounds (viewBounds)
        , axis (shown)
    {
        const auto pixelsPerOctave = bounds.getWidth() / std::log2 (axis.maxHz / axis.minHz);
        valid = pixelsPerOctave > 0.0f && std::isfinite (pixelsPerOctave) && std::isfinite (pointer) &&
                std::isfinite (radiusOct) && axis.maxDb > axis.minDb;
        if (!valid)
            return;
        radius = static_cast<int> (juce::jlimit (0.0f, static_cast<float> (n), radiusOct * pixelsPerOctave / 2.0f));
        if (radius < 3)
            radius = 2;
        prominenceReach = static_cast<int> (std::min (pixelsPerOctave / 4.0f, static_cast<float> (n)));
        if (prominenceReach < 4)
            prominenceReach = 3;
        origin = pointAt (juce::jlimit (-kPixelsPerPoint * static_cast<float> (n),
                                        kPixelsPerPoint * static_cast<float> (2 * n), pointer));
    }

    bool valid = false;
    int radius = 2;
    int origin = 0;

    /** Candidates keep two points from either end, so that the neighbour test stays on the curve. */
    bool inReach (int j) const { return j >= 2 && j <= n - 3 && std::abs (j - origin) <= radius; }

    bool qualifies (int j) const
    {
        const auto level = at (j);
        for (int k : { j - 2, j - 1, j + 1, j + 2 })
            if (at (k) > level)
                return false;

        auto lowest = level;
        for (int k = std::max (0, j - prominenceReach); k <= std::min (n - 1, j + prominenceReach); ++k)
            lowest = std::min (lowest, at (k));
        if (level - lowest < kMinProminenceDb)
            return false;

        return axis.yForDb (level, bounds) <= bounds.getBottom() - kMinHeightAboveBottom;
    }

    float score (int j) const
    {
        return at (j) - kDistancePenaltyDb * static_cast<float> (std::abs (j - origin)) / static_cast<float> (radius);
    }

    float at (int j) const { return v[static_cast<size_t> (j)]; }

private:
    const std::vector<float>& v;
    const int n;
    const juce::Rectangle<float> bounds;
    const FrequencyAxis axis;
    int prominenceReach = 3;
};

std::optional<int> bestScoring (const PeakRules& rules, int count)
{
    std::optional<int> best;
    for (int j = std::max (rules.origin - rules.radius, 2); j <= std::min (rules.origin + rules.radius, count - 3); ++j)
        if (rules.qualifies (j) && (!best.has_value() || rules.score (j) > rules.score (*best)))
            best = j;
    return best;
}

std::optional<int> nearLocked (const PeakRules& rules, int lockedIndex)
{
    std::optional<int> found;
    if (lockedIndex < 0)
        return found;
    for (int c = lockedIndex - kLockReach; c <= lockedIndex + kLockReach; ++c)
        if (rules.inReach (c) && rules.qualifies (c) && (!found.has_value() || rules.at (c) > rules.at (*found)))
            found = c;
    return found;
}
} // namespace

std::optional<int> SpectrumAnalyzer::pickPeakIndex (const std::vector<float>& values, juce::Rectangle<float> bounds,
                                                    const FrequencyAxis& shown, float x, float radiusOct,
                                                    int lockedIndex)
{
    const auto count = static_cast<int> (values.size());
    if (count < 8 || bounds.getWidth() <= 0.0f)
        return std::nullopt;

    const PeakRules rules (values, bounds, shown, x, radiusOct);
    if (!rules.valid)
        return std::nullopt;

    const auto best = bestScoring (rules, count);
    const auto locked = nearLocked (rules, lockedIndex);
    // The locked peak holds against small changes, so the readout does not flicker between two peaks.
    if (locked.has_value() && (!best.has_value() || rules.score (*best) < rules.score (*locked) + kSwitchMarginDb))
        return locked;
    return best;
}

std::optional<SpectrumAnalyzer::Peak> SpectrumAnalyzer::pickPeak (const std::vector<float>& values, bool useHold,
                                                                  float x, float radiusOct, int locked) const
{
    const auto bounds = getLocalBounds().toFloat();
    const auto shown = shownAxis();
    const auto index = pickPeakIndex (values, bounds, shown, x, radiusOct, locked);
    const auto& trace = shownTrace();
    if (!index.has_value() || trace.fifo == nullptr)
        return std::nullopt;

    const auto exponent = (kPixelsPerPoint * static_cast<float> (*index) + 1.0f - bounds.getX()) / bounds.getWidth();
    const auto centreHz = shown.minHz * std::pow (shown.maxHz / shown.minHz, exponent);
    const auto [hz, db] = trace.refinePeak (centreHz / kRefineFactor, centreHz * kRefineFactor, useHold);
    if (!(hz > 0.0f))
        return std::nullopt;

    const juce::Point<float> position (
        juce::jlimit (bounds.getX(), bounds.getRight(), shown.xForHz (hz, bounds)),
        juce::jlimit (bounds.getY(), bounds.getBottom(), shown.yForDb (values[static_cast<size_t> (*index)], bounds)));
    return Peak { hz, db, position };
}

std::optional<SpectrumAnalyzer::Peak> SpectrumAnalyzer::findPeakNear (float x, float radiusOct) const
{
    if (!showsPre() && !showsPost())
        return std::nullopt;
    return pickPeak (shownTrace().engine.points, false, x, radiusOct, -1);
}

std::optional<SpectrumAnalyzer::Peak> SpectrumAnalyzer::findHoldPeakNear (float x, float radiusOct) const
{
    if (!showsPre() && !showsPost())
        return std::nullopt;
    return pickPeak (shownTrace().engine.peakHold, true, x, radiusOct, -1);
}

void SpectrumAnalyzer::setHoverX (std::optional<float> x)
{
    if (x.has_value())
    {
        const auto wasHovering = hoverX.has_value();
        hoverX = x;
        if (!wasHovering)
        {
            refreshHover();
            hoverTimer = 0.0f;
        }
        return;
    }

    hoverX.reset();
    lockedIndex = -1;
    if (hoverPeak.has_value())
    {
        hoverPeak.reset();
        repaint();
    }
}

void SpectrumAnalyzer::refreshHover()
{
    if (!hoverX.has_value())
        return;

    const auto clear = [this]
    {
        lockedIndex = -1;
        if (hoverPeak.has_value())
        {
            hoverPeak.reset();
            repaintVisible();
        }
    };

    if ((!showsPre() && !showsPost()) || shownTrace().engine.fade <= 0.0f)
        return clear();
    // The hold curve is steadier than the live one, so the readout does not jitter.
    const auto picked = pickPeak (shownTrace().engine.peakHold, true, *hoverX, kHoverRadiusOct, lockedIndex);
    if (!picked.has_value())
        return clear();

    lockedIndex = pointAt (picked->position.x);
    if (!hoverPeak.has_value())
    {
        hoverPeak = picked;
        repaintVisible();
        return;
    }

    const auto shown = *hoverPeak;
    auto next = *picked;
    if (std::abs (std::log2 (picked->hz / shown.hz)) < kSamePeakOctaves)
    {
        next.hz = shown.hz;
        if (std::abs (picked->db - shown.db) < kLevelStepDb)
            next.db = shown.db;
    }
    hoverPeak = next;

    const auto moved = std::abs (next.hz - shown.hz) > kFrequencyEpsilonHz || next.position != shown.position;
    if (moved || std::round (next.db) != std::round (shown.db))
        repaintVisible();
}

juce::String SpectrumAnalyzer::formatHz (float hz)
{
    if (hz < 100.0f)
        return juce::String (hz, 1) + " Hz";
    if (hz < 1000.0f)
        return juce::String (static_cast<int> (std::round (hz))) + " Hz";
    if (hz < 10000.0f)
        return juce::String (hz / 1000.0f, 2) + " kHz";
    return juce::String (hz / 1000.0f, 1) + " kHz";
}

} // namespace tovan
