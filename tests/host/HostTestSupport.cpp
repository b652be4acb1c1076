/*
 * Gives the host tests their common ground: a temporary HOME, the built bundle, access to
 * parameters and stored state, message pumping, temporary folders and runs of the offline host.
 * Failures are reported in different ways: parameterWithId throws, the state reader and peakOf
 * return NaN, and editPluginOwnState returns false. Stored state lies in layers, the plug-in's own
 * XML being held as base64 text inside the XML that JUCE's hosting writes.
 */
#include "HostTestSupport.h"

#include "ParameterLookup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace tovan::host::test
{
namespace
{
constexpr int kToolTimeoutMs = 30000;

/** Points HOME at a temporary folder for the whole run, so that neither the hosted plug-in nor
    the offline host it starts can touch the real user's files. */
class TemporaryHome : public ::testing::Environment
{
public:
    // The old HOME is read before it is replaced, so that TearDown can put it back.
    void SetUp() override
    {
        home =
            juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("host-tests-home", "");
        home.createDirectory();
        previous = juce::SystemStats::getEnvironmentVariable ("HOME", {});
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    }

    void TearDown() override
    {
        setenv ("HOME", previous.toRawUTF8(), 1);
        home.deleteRecursively();
    }

private:
    juce::File home;
    juce::String previous;
};

// Registered while static objects are initialised, so SetUp runs before the first test. GoogleTest
// owns the object and deletes it; the pointer exists only to make the registration an initialiser.
[[maybe_unused]] auto* const temporaryHome = ::testing::AddGlobalTestEnvironment (new TemporaryHome);
} // namespace

juce::File builtBundle() { return juce::File (TOVAN_TEST_BUNDLE); }

LoadedPlugin loadBuiltPlugin (double sampleRate, int blockSize)
{
    return loadVst3Plugin (builtBundle(), sampleRate, blockSize);
}

juce::AudioProcessorParameter& parameterWithId (juce::AudioPluginInstance& plugin, const juce::String& id)
{
    auto* parameter = ParameterLookup (plugin).find (id);
    if (parameter == nullptr)
        throw std::runtime_error ("no parameter " + id.toStdString());
    return *parameter;
}

// NaN stands for a missing state, child or attribute. It equals nothing, itself included, so a
// comparison with an expected value fails instead of passing on a default.
float storedParameterValue (juce::AudioPluginInstance& plugin, const juce::String& id)
{
    if (const auto state = pluginOwnState (plugin))
        if (const auto* child = state->getChildByAttribute ("id", id))
            return static_cast<float> (child->getDoubleAttribute ("value", std::numeric_limits<double>::quiet_NaN()));
    return std::numeric_limits<float>::quiet_NaN();
}

// Unwraps both layers, lets edit change the plug-in's XML, then wraps it again and restores the
// whole state. When a layer cannot be read it returns false, without calling edit or touching the
// plug-in.
bool editPluginOwnState (juce::AudioPluginInstance& plugin, const std::function<void (juce::XmlElement&)>& edit)
{
    juce::MemoryBlock hostState;
    plugin.getStateInformation (hostState);
    auto wrapper = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), static_cast<int> (hostState.getSize()));
    auto* component = wrapper != nullptr ? wrapper->getChildByName ("IComponent") : nullptr;
    juce::MemoryBlock componentState;
    if (component == nullptr || !componentState.fromBase64Encoding (component->getAllSubText()))
        return false;

    // JUCE's binary XML: a magic number, the text's length and the text; the plug-in wrapper's own
    // data follows it and stays as it is.
    constexpr size_t headerSize = 8;
    auto own =
        juce::AudioProcessor::getXmlFromBinary (componentState.getData(), static_cast<int> (componentState.getSize()));
    // The size must be checked before the length is read from bytes 4 to 7.
    if (own == nullptr || componentState.getSize() < headerSize)
        return false;
    const auto textLength = juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (componentState.getData(), 4));
    // With a text length of 1000 in a block of 1100 bytes, ownSize is 1008 and the last 92 bytes
    // are carried over. The limit keeps the subtraction below from wrapping when the stored length
    // exceeds the block.
    const auto ownSize = std::min (headerSize + textLength, componentState.getSize());

    edit (*own);
    juce::MemoryBlock rewritten;
    juce::AudioProcessor::copyXmlToBinary (*own, rewritten);
    rewritten.append (juce::addBytesToPointer (componentState.getData(), ownSize), componentState.getSize() - ownSize);

    // The old text has to go first, since getAllSubText would read old and new joined together.
    component->deleteAllTextElements();
    component->addTextElement (rewritten.toBase64Encoding());
    juce::MemoryBlock newHostState;
    juce::AudioProcessor::copyXmlToBinary (*wrapper, newHostState);
    plugin.setStateInformation (newHostState.getData(), static_cast<int> (newHostState.getSize()));
    return true;
}

// The time counted is the sum of the 5 ms steps, not the clock, so slow conditions or messages
// lengthen the wait. The condition is tested before the first step and once more after the last; a
// timeout of 0 tests it once.
bool pumpMessagesUntil (const std::function<bool()>& condition, int timeoutMs)
{
    constexpr int kStepMs = 5;
    for (int waited = 0; waited < timeoutMs; waited += kStepMs)
    {
        if (condition())
            return true;
        pumpMessages (kStepMs);
    }
    return condition();
}

TemporaryFolder::TemporaryFolder()
    : folder (juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("host-test", ""))
{
    folder.createDirectory();
}

TemporaryFolder::~TemporaryFolder() { folder.deleteRecursively(); }

int TemporaryFolder::numberOfFiles() const
{
    // Hidden files count too: a temporary file left behind by a failed write is one.
    return folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*");
}

juce::StringArray ToolRun::lines() const
{
    auto result = juce::StringArray::fromLines (output.trimEnd());
    // Debug builds of JUCE, the host's and the plug-in's, announce their version on stderr.
    for (int i = result.size(); --i >= 0;)
        if (result[i].startsWith ("JUCE v"))
            result.remove (i);
    return result;
}

// Captures either stderr or stdout, not both. If the tool does not start or has to be killed,
// exitCode keeps the value ToolRun gave it.
ToolRun runOfflineHostTool (const juce::StringArray& arguments, bool captureErrors)
{
    juce::StringArray command { TOVAN_OFFLINE_HOST_BINARY };
    command.addArray (arguments);

    juce::ChildProcess process;
    ToolRun run;
    if (!process.start (command, captureErrors ? juce::ChildProcess::wantStdErr : juce::ChildProcess::wantStdOut))
        return run;
    // The output is drained before the wait, as a child with much to print could otherwise block
    // on a full pipe. The timeout counts from the end of the output.
    run.output = process.readAllProcessOutput();
    if (process.waitForProcessToFinish (kToolTimeoutMs))
        run.exitCode = static_cast<int> (process.getExitCode());
    else
        process.kill();
    return run;
}

float peakOf (const juce::AudioBuffer<float>& buffer)
{
    float peak = 0.0f;
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const float sample = buffer.getSample (channel, i);
            // Checked explicitly because std::max (peak, NaN) returns peak and would hide the bad
            // sample. A buffer without samples gives 0.
            if (!std::isfinite (sample))
                return std::numeric_limits<float>::quiet_NaN();
            peak = std::max (peak, std::abs (sample));
        }
    return peak;
}
} // namespace tovan::host::test
