/*
 * Drives a processor and its editor in step from counted samples and frames, then turns the editor
 * into an image and a PNG. The constructor prepares the processor, `run` alternates one audio
 * block with one step of the two frame-driven parts, and the destructor releases the processor,
 * which must outlive the runner. The sample count and frame time carry over between calls of
 * `run`, so a second call continues the sweep.
 */
#include "EditorPortrait.h"

#include <cmath>

namespace vorlan::portrait
{
namespace
{
// An A major chord, each note a little below -16 dBFS, swelling in over the first half second so
// that the meter shows a level below full scale.
constexpr double chordHz[] = { 220.0, 277.18, 329.63 };
// Even if all three notes peak together, the sum stays at 3 * 0.15 = 0.45, about -7 dBFS.
constexpr float noteGain = 0.15f;
constexpr double swellSeconds = 0.5;
} // namespace

SweepRunner::SweepRunner (VorlanProcessor& p)
    : processor (p)
    , block (2, blockSize)
{
    processor.setPlayConfigDetails (2, 2, sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
}

SweepRunner::~SweepRunner() { processor.releaseResources(); }

void SweepRunner::fillChord (juce::AudioBuffer<float>& buffer)
{
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        // Time counts from the first sample ever played, so the sines stay in phase across blocks:
        // the second block starts at 800 / 48000 s, where the swell is about 0.033.
        const auto t = static_cast<double> (samplesPlayed + i) / sampleRate;
        const auto swell = std::min (t / swellSeconds, 1.0);
        double sum = 0.0;
        for (const auto hz : chordHz)
            sum += std::sin (juce::MathConstants<double>::twoPi * hz * t);
        const auto sample = static_cast<float> (swell * sum) * noteGain;
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            buffer.setSample (channel, i, sample);
    }
    samplesPlayed += buffer.getNumSamples();
}

void SweepRunner::run (VorlanEditor& editor, double seconds)
{
    // Rounded to whole frames: 4 s gives 240, and less than half a frame gives none.
    const auto frames = static_cast<int> (std::lround (seconds * framesPerSecond));
    for (int i = 0; i < frames; ++i)
    {
        // The processor overwrites the block in place, so it needs a fresh chord each time.
        fillChord (block);
        processor.processBlock (block, midi);
        frameTime += 1.0 / framesPerSecond;
        editor.screen.onFrame (frameTime);
        editor.outputStrip.onFrame (frameTime);
    }
}

juce::Image paintEditor (VorlanEditor& editor, float scale)
{
    return editor.createComponentSnapshot (editor.getLocalBounds(), true, scale);
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    // A `FileOutputStream` on an existing file starts at its end, so without this the new PNG
    // would follow the old data.
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    return out.openedOk() && png.writeImageToStream (image, out);
}

} // namespace vorlan::portrait
