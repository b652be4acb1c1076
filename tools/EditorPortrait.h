#pragma once

#include "product/VorlanEditor.h"
#include "product/VorlanProcessor.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace vorlan::portrait
{

/** Plays the processor as a host would while its editor is open, without a window or a clock of
    its own: a chord goes through the processor in blocks of one display frame, and after each block
    the editor's frame-driven parts (the screen and the output strip) take one display frame. After a
    few seconds the screen shows a running sweep and the meter a level. Everything follows from the
    simulated time, so the same settings give the same picture on every run.

    Threads: the caller's, which stands in for both the audio and the message thread. */
class SweepRunner
{
public:
    static constexpr double sampleRate = 48000.0;
    static constexpr int framesPerSecond = 60;
    static constexpr int blockSize = 800; // one display frame at 48 kHz

    /** Prepares the processor; releases it again when the runner goes. */
    explicit SweepRunner (VorlanProcessor& processor);
    ~SweepRunner();

    /** Plays the given number of seconds, stepping the editor's screen and strip once per block. */
    void run (VorlanEditor& editor, double seconds);

    SweepRunner (const SweepRunner&) = delete;
    SweepRunner& operator= (const SweepRunner&) = delete;

private:
    void fillChord (juce::AudioBuffer<float>& buffer);

    VorlanProcessor& processor;
    juce::AudioBuffer<float> block;
    juce::MidiBuffer midi;
    juce::int64 samplesPlayed = 0;
    double frameTime = 100.0;
};

/** The whole editor as its window shows it: its own size, at the device scale `scale`. */
juce::Image paintEditor (VorlanEditor& editor, float scale = 1.0f);

/** Writes an image as a PNG (replacing the file); false when the file cannot be written. */
bool writePng (const juce::Image& image, const juce::File& file);

} // namespace vorlan::portrait
