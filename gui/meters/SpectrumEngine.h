#pragma once

#include <juce_dsp/juce_dsp.h>

#include <utility>
#include <vector>

namespace tovan
{

/** The analysis behind one trace of a spectrum view: a 4096-point transform of the newest samples,
    averaged per bin, mapped onto display points spaced logarithmically in frequency, smoothed over
    a fraction of an octave, tilted about 1 kHz and moved towards its target with separate rise and
    fall times. Beside the curve it keeps a per-point peak-hold curve, a per-bin decaying peak
    spectrum for exact peak readouts, and a fade that lets the trace die away when input stops.

    States: waiting (stale, fully faded) -> flowing (input arrives) -> fading (no input for longer
    than the stale limit) -> waiting. The first samples after waiting restart the analysis; input
    that returns during a fade continues the averaged spectrum.

    Threads: message thread only; no locks, no atomics. Every buffer but `points` and `peakHold` is
    made at construction: `push` and `advance` allocate nothing, only `setPoints` may. */
class SpectrumEngine
{
public:
    static constexpr int fftOrder = 12;
    static constexpr int fftSize = 1 << fftOrder;
    static constexpr int numBins = fftSize / 2 + 1;
    /** The lowest level a point takes before the tilt, and what a faded trace shows. */
    static constexpr float floorDb = -140.0f;

    /** The tuning of every frame. */
    struct Feel
    {
        float averageMs;    // averaging time constant of the bin power
        float attackMs;     // rise time constant of a point
        float releaseMs;    // fall time constant of a point
        float slopeDb;      // tilt in dB per octave, pivot 1 kHz
        float smoothingOct; // full width of the smoothing window in octaves
    };

    SpectrumEngine();

    /** Writes a batch of samples into the history ring; of a batch longer than the ring only the
        newest samples stay, as if all had been written. NaN and infinities are written as 0,
        magnitudes above kSampleLimit as the limit. */
    void push (const float* samples, int count) noexcept;

    /** Sets the display points and their frequency span, refilling both curves with `floorDb`.
        Allocates when the count grows. */
    void setPoints (int numPoints, float newLowHz, float newHighHz);

    int pointCount() const noexcept { return static_cast<int> (points.size()); }

    /** Back to waiting with empty curves and history, for a trace that is switched on again. */
    void reset() noexcept;

    /** One display frame of dt seconds over a stream of the given rate. Returns true when the
        curves or the fade may have changed and the trace needs repainting. */
    bool advance (float dt, float sampleRate, const Feel& feel) noexcept;

    /** The strongest bin between two frequencies, refined by a parabola through the dB levels of it
        and its neighbours: (frequency in Hz, level in dB without tilt). (0, floorDb) before any
        transform. useHold reads the decaying peak spectrum instead of the averaged one. */
    std::pair<float, float> refinePeak (float loHz, float hiHz, float sampleRate, bool useHold) const noexcept;

    juce::dsp::FFT fft;
    std::vector<float> history;
    std::vector<float> window;
    std::vector<float> fftBuffer;
    std::vector<float> power;
    std::vector<float> binPeak;
    // Running sums of `power` in double: band averages are differences of two sums, and in float a
    // loud bass would bury every quiet band above it in rounding noise.
    std::vector<double> cumulative;
    std::vector<float> points;
    std::vector<float> peakHold;
    float lowHz = 20.0f;
    float highHz = 20000.0f;
    int writePos = 0;
    int sinceHop = 0;
    int newSamples = 0;
    float windowGain = 0.0f;
    bool hasSpectrum = false;
    bool stale = true;
    float fade = 0.0f;
    float sinceData = 1000.0f;
    float gapMax = 0.0f;

private:
    static constexpr int historyMask = fftSize - 1;

    bool advanceWithoutInput (float dt) noexcept;
    void restart (int arrived) noexcept;
    void transform (float sampleRate, const Feel& feel) noexcept;
    void mapPoints (float dt, float sampleRate, const Feel& feel) noexcept;
    float bandPower (float centreHz, float lowEdgeHz, float highEdgeHz, float widthFactor, float binHz) const noexcept;
};

} // namespace tovan
