#pragma once

#include "gui/Ease.h"
#include "gui/compat/FrameClock.h"
#include "plugin/StereoScopeFifo.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace tovan
{

/** The vectorscope: the pairs of a StereoScopeFifo plotted as dots on the mid/side plane (mono
    stands vertical, wide material spreads sideways), drawn into a square persistence image that
    fades with a 110 ms time constant; an automatic gain keeps quiet material readable, and a bar
    under the scope shows the stereo correlation from -1 to +1.

    Every display frame drains the FIFO (up to 16384 pairs), fades the image, draws every m-th pair
    (m = max(1, count / 3000), so at most 5999 dots) and measures the correlation on those same
    pairs. Pairs with a side that is not finite are left out. The image has the scope's size in
    component pixels and is drawn stretched.

    Threads: message thread; the FIFO is the only state shared with the audio thread. */
class Goniometer : public juce::Component
{
public:
    using Pair = StereoScopeFifo::Pair;

    static constexpr int maxPairsPerFrame = 16384;
    static constexpr int dotsPerStride = 3000;

    explicit Goniometer (StereoScopeFifo& source);
    ~Goniometer() override;

    /** One display frame at a time stamp in seconds (the frame clock calls it; tests drive it). */
    void onFrame (double timestampSeconds);

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Every how many pairs one is drawn, for a frame that read count pairs. */
    static int strideFor (int count) noexcept;
    /** The persistence fade of a frame step, in 256ths: round(256 x e^(-dt / 0.11)). */
    static int fadeFactor (double dt) noexcept;

    float shownCorrelation() const noexcept { return correlation.current; }
    float measuredCorrelation() const noexcept { return correlation.target; }
    float displayGain() const noexcept { return gain; }
    const juce::Image& trace() const noexcept { return image; }
    juce::Rectangle<float> scopeBounds() const noexcept { return scopeArea; }
    juce::Rectangle<float> barBounds() const noexcept { return barArea; }

private:
    void step (double dt);
    void drain();
    void fade (int factor);
    void followPeak (double dt);
    void drawPairs();
    void paintGrid (juce::Graphics& g) const;
    void paintBar (juce::Graphics& g) const;

    StereoScopeFifo& fifo;
    juce::Image image;
    juce::Rectangle<float> scopeArea;
    juce::Rectangle<float> barArea;
    std::vector<Pair> pairs;
    /** The bar's correlation easing toward the last one measured on both channels. */
    Ease correlation { 1.0f, 1.0f, 150.0f };
    float gain = 1.0f;
    compat::FrameClock frameHook;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Goniometer)
};

} // namespace tovan
