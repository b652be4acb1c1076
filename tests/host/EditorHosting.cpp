/*
 * Plays the part of a host for a plug-in under test: it processes audio in real time on a thread
 * of its own, shows the editor in a desktop window, rewrites the saved interface scale and
 * measures resident memory. `RealTimeProcessing` prepares the plug-in when constructed, takes its
 * automation before `start`, and stops the thread before releasing resources. The audio thread
 * shares a run flag and running statistics with its owner. `EditorWindow` belongs to the message
 * thread and times creating and showing the editor separately.
 */
#include "EditorHosting.h"

#include <chrono>
#include <cmath>
#include <fstream>
#include <pthread.h>
#include <stdexcept>
#include <time.h>
#include <unistd.h>

namespace tovan::host::test
{
namespace
{
using Clock = std::chrono::steady_clock;

double millisecondsSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
}

/** The plug-in's own state inside the host's: JUCE's binary XML (a magic number, the text's length,
    the text) followed by whatever the plug-in's wrapper appends after it, kept as it was. */
struct OwnState
{
    std::unique_ptr<juce::XmlElement> xml;
    juce::MemoryBlock tail;

    // The text starts at byte 8, after the magic number and a little-endian length. With a length
    // of 100 in a block of 150 bytes, the tail is the 42 bytes from offset 108. A block that is
    // not XML leaves `xml` null, which the caller must check.
    static OwnState read (const juce::MemoryBlock& block)
    {
        OwnState state;
        state.xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int)block.getSize());
        if (state.xml == nullptr || block.getSize() < 8)
            return state;
        const auto textBytes = (size_t)juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (block.getData(), 4));
        if (8 + textBytes < block.getSize())
            state.tail = juce::MemoryBlock (juce::addBytesToPointer (block.getData(), 8 + textBytes),
                                            block.getSize() - 8 - textBytes);
        return state;
    }

    // Needs a non-null `xml`. The header is written anew, so its length fits the changed text.
    juce::MemoryBlock write() const
    {
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (*xml, block);
        block.append (tail.getData(), tail.getSize());
        return block;
    }
};
} // namespace

//==================================================================================================
RealTimeProcessing::RealTimeProcessing (juce::AudioPluginInstance& instance, double rate, int block)
    : plugin (instance)
    , sampleRate (rate)
    , blockSize (block)
{
    // Enabling buses changes the channel layout, so it comes before `prepareToPlay`; `run` sizes
    // its buffer from the resulting counts.
    plugin.enableAllBuses();
    plugin.prepareToPlay (sampleRate, blockSize);
}

RealTimeProcessing::~RealTimeProcessing()
{
    // The thread must be joined first, or `processBlock` could run while resources are being
    // released.
    stop();
    plugin.releaseResources();
}

void RealTimeProcessing::automate (std::vector<Automation> lanes)
{
    // The audio thread walks the lanes without a lock, so they may change only while it is
    // stopped.
    jassert (!isRunning());
    automation = std::move (lanes);
}

void RealTimeProcessing::start()
{
    if (isRunning())
        return;
    // Set before the thread exists; otherwise `run` could see false and leave at once.
    keepRunning = true;
    thread = std::thread ([this] { run(); });
    pthread_setname_np (thread.native_handle(), "host audio");
}

void RealTimeProcessing::stop()
{
    if (!isRunning())
        return;
    keepRunning = false;
    // Waits for the current block and its sleep to end, so no `processBlock` call is under way
    // once this returns.
    thread.join();
}

// Processor time of the audio thread alone, added up since it started; sleeping does not count. It
// is 0 once the thread has stopped, so read it before `stop`.
double RealTimeProcessing::cpuSeconds() const
{
    if (!isRunning())
        return 0.0;
    clockid_t clock {};
    timespec time {};
    if (pthread_getcpuclockid (const_cast<std::thread&> (thread).native_handle(), &clock) != 0 ||
        clock_gettime (clock, &time) != 0)
        return 0.0;
    return (double)time.tv_sec + 1.0e-9 * (double)time.tv_nsec;
}

void RealTimeProcessing::run()
{
    // The buffer serves as input and output at once, so it needs the larger of the two counts.
    const auto channels = juce::jmax (2, plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels());
    juce::AudioBuffer<float> buffer (channels, blockSize);
    juce::MidiBuffer midi;
    // The fixed seed gives the same noise on each start, so runs can be compared.
    juce::Random noise (0x7e57);
    // For example, 480 samples at 48000 Hz give a period of 10 ms.
    const auto period =
        std::chrono::duration_cast<Clock::duration> (std::chrono::duration<double> (blockSize / sampleRate));

    auto due = Clock::now();
    long long samples = 0;
    while (keepRunning.load())
    {
        // Counted from samples rather than the clock, so automation follows the audio even after a
        // late block.
        const auto seconds = (double)samples / sampleRate;
        for (const auto& lane : automation)
        {
            // A raised cosine moves from `from` to `to` and back without a jump. With a period of
            // 4 s, it is halfway at 1 s, at `to` at 2 s and back at `from` at 4 s.
            const auto phase = std::fmod (seconds / lane.periodSeconds, 1.0);
            const auto shape = 0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * phase);
            lane.parameter->setValue (lane.from + (lane.to - lane.from) * (float)shape);
        }

        // Refilled for every block because the plug-in overwrote the buffer with its output. The
        // samples lie between -0.25 and 0.25.
        for (int channel = 0; channel < channels; ++channel)
        {
            auto* samplesOut = buffer.getWritePointer (channel);
            for (int i = 0; i < blockSize; ++i)
                samplesOut[i] = 0.25f * (2.0f * noise.nextFloat() - 1.0f);
        }

        const auto started = Clock::now();
        plugin.processBlock (buffer, midi);
        const auto took = std::chrono::duration_cast<std::chrono::microseconds> (Clock::now() - started).count();
        if (took > longestBlockMicroseconds.load())
            longestBlockMicroseconds = (long)took;

        // One NaN or infinity settles the matter: `finite` stays false and later blocks are no
        // longer scanned.
        for (int channel = 0; channel < channels && finite.load(); ++channel)
            for (int i = 0; i < blockSize; ++i)
                if (!std::isfinite (buffer.getSample (channel, i)))
                {
                    finite = false;
                    break;
                }

        ++blocks;
        samples += blockSize;
        // Adding a fixed period keeps sleep errors from piling up. With 10 ms blocks due from 0,
        // finishing at 15 ms only skips the sleep and catches up, while finishing at 25 ms passes
        // the 20 ms limit and counts as late.
        due += period;
        const auto now = Clock::now();
        if (now > due + period)
        {
            // More than a block behind: a real device would have dropped out. Start again from now.
            ++late;
            due = now;
        }
        std::this_thread::sleep_until (due);
    }
}

//==================================================================================================
/** The host's top-level window: black, as JUCE's own plug-in window paints behind the plug-in, and
    always the size of the editor inside it. */
class EditorWindow::Frame : public juce::Component
{
public:
    Frame() { setOpaque (true); }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }

    // An editor that resizes itself takes the window along. Setting an unchanged size does
    // nothing, so this does not loop.
    void childBoundsChanged (juce::Component* child) override
    {
        if (child != nullptr)
            setSize (child->getWidth(), child->getHeight());
    }
};

EditorWindow::EditorWindow (juce::AudioPluginInstance& instance, juce::Point<int> topLeft)
    : plugin (instance)
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto started = Clock::now();
    editor.reset (plugin.createEditorIfNeeded());
    createMs = millisecondsSince (started);
    if (editor == nullptr)
        throw std::runtime_error ("the plug-in made no editor");

    started = Clock::now();
    frame = std::make_unique<Frame>();
    // Position and size are settled before the native window exists, so it opens in place at the
    // editor's size.
    frame->setTopLeftPosition (topLeft);
    frame->setSize (editor->getWidth(), editor->getHeight());
    frame->addAndMakeVisible (*editor);
    // The window needs its native peer before it shows: the plug-in attaches its own window to it.
    frame->addToDesktop (0);
    frame->setVisible (true);
    showMs = millisecondsSince (started);
}

EditorWindow::~EditorWindow()
{
    JUCE_ASSERT_MESSAGE_THREAD
    // As JUCE's plug-in host does: the processor learns first that its editor goes.
    plugin.editorBeingDeleted (editor.get());
    // The editor goes while the frame's native window still exists, since its own window is
    // attached to that one.
    editor.reset();
    frame.reset();
}

juce::Rectangle<int> EditorWindow::screenBounds() const { return frame->getScreenBounds(); }

//==================================================================================================
void setStoredInterfaceScale (juce::AudioPluginInstance& plugin, double scale)
{
    // The state is nested: the host's XML has an `IComponent` child whose base64 text holds the
    // plug-in's own binary XML. It is unpacked layer by layer, one attribute is set, and the
    // layers are packed again in reverse. The plug-in is touched only at the end, so a throw
    // leaves it as it was.
    juce::MemoryBlock hostState;
    plugin.getStateInformation (hostState);
    auto wrapper = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int)hostState.getSize());
    auto* component = wrapper != nullptr ? wrapper->getChildByName ("IComponent") : nullptr;
    juce::MemoryBlock componentState;
    if (component == nullptr || !componentState.fromBase64Encoding (component->getAllSubText()))
        throw std::runtime_error ("the host's state of the plug-in cannot be read");

    auto own = OwnState::read (componentState);
    if (own.xml == nullptr)
        throw std::runtime_error ("the plug-in's own state is not XML");
    own.xml->setAttribute ("uiScale", scale);

    // Adding text appends, so the old text must go first or the two encodings would run together.
    component->deleteAllTextElements();
    component->addTextElement (own.write().toBase64Encoding());
    juce::MemoryBlock changed;
    juce::AudioProcessor::copyXmlToBinary (*wrapper, changed);
    plugin.setStateInformation (changed.getData(), (int)changed.getSize());
}

// The second field of statm is the resident size in pages: 1000 pages of 4096 bytes give 4096000.
// If the file cannot be read, the result is 0.
std::size_t residentBytes()
{
    std::ifstream statm ("/proc/self/statm");
    std::size_t totalPages = 0, residentPages = 0;
    statm >> totalPages >> residentPages;
    return residentPages * (std::size_t)sysconf (_SC_PAGESIZE);
}
} // namespace tovan::host::test
