#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace tovan::host::test
{
/** One parameter moved by the host's automation: a raised-cosine sweep between two normalised
    values, once per period. */
struct Automation
{
    juce::AudioProcessorParameter* parameter = nullptr;
    float from = 0.0f, to = 1.0f;
    double periodSeconds = 4.0;
};

/** The plug-in processing as a host's audio thread runs it: a thread of its own calls processBlock
    once per block period (10.67 ms for 512 samples at 48 kHz) on noise, and sets the automated
    parameters before each block, as a host plays back automation. The instance is prepared here
    and released when this goes.

    Threads: construct, start, stop and destroy on the message thread; the counters may be read
    from any thread while the audio thread runs. */
class RealTimeProcessing
{
public:
    RealTimeProcessing (juce::AudioPluginInstance& plugin, double sampleRate = 48000.0, int blockSize = 512);
    ~RealTimeProcessing();
    RealTimeProcessing (const RealTimeProcessing&) = delete;
    RealTimeProcessing& operator= (const RealTimeProcessing&) = delete;

    /** Replaces the automation; only while stopped. */
    void automate (std::vector<Automation> lanes);

    void start();
    void stop();
    bool isRunning() const noexcept { return thread.joinable(); }

    int blocksProcessed() const noexcept { return blocks.load(); }
    /** Blocks that began more than one block period after their time. */
    int lateBlocks() const noexcept { return late.load(); }
    /** Whether every output sample so far was finite. */
    bool outputWasFinite() const noexcept { return finite.load(); }
    /** CPU time the audio thread has used so far, in seconds (0 when it is not running). */
    double cpuSeconds() const;
    /** The longest processBlock call so far, in milliseconds. */
    double longestBlockMs() const noexcept { return (double)longestBlockMicroseconds.load() / 1000.0; }

private:
    void run();

    juce::AudioPluginInstance& plugin;
    const double sampleRate;
    const int blockSize;
    std::vector<Automation> automation;
    std::thread thread;
    std::atomic<bool> keepRunning { false };
    std::atomic<int> blocks { 0 }, late { 0 };
    std::atomic<bool> finite { true };
    std::atomic<long> longestBlockMicroseconds { 0 };
};

/** A host's window for the plug-in's editor: the editor from createEditorIfNeeded (JUCE's VST3
    hosting embeds the plug-in's own window in it) inside a top-level window that takes the editor's
    size, as a DAW's plug-in window does. Closing deletes the editor first, telling the processor,
    then the window.

    Message thread only. */
class EditorWindow
{
public:
    /** Opens the editor at a screen position. Throws std::runtime_error when there is no editor. */
    EditorWindow (juce::AudioPluginInstance& plugin, juce::Point<int> topLeft);
    ~EditorWindow();
    EditorWindow (const EditorWindow&) = delete;
    EditorWindow& operator= (const EditorWindow&) = delete;

    /** Where the window lies on the screen. */
    juce::Rectangle<int> screenBounds() const;

    /** How long createEditorIfNeeded took, and then putting the editor on the screen (the plug-in
        attaches its window to the host's there). */
    double createMs = 0.0, showMs = 0.0;

private:
    class Frame;

    juce::AudioPluginInstance& plugin;
    std::unique_ptr<Frame> frame;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

/** Sets the interface scale the plug-in's state stores ("uiScale" on the plug-in's own state, which
    JUCE's VST3 hosting wraps with the controller's), as a project that was saved with the editor at
    that size restores it. Throws std::runtime_error when the state cannot be read. */
void setStoredInterfaceScale (juce::AudioPluginInstance& plugin, double scale);

/** The memory the process holds in RAM now, in bytes (from /proc/self/statm). */
std::size_t residentBytes();
} // namespace tovan::host::test
