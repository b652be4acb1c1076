#include "plugin/TovanProcessor.h"

namespace tovan
{

// The plain road: meters around the product's effect; bypass hands the block to processBypassed.
void TovanProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    const auto numSamples = buffer.getNumSamples();

    inputLevels.addBlock (buffer, numSamples);
    preAnalyzer.push (buffer);

    if (bypassParameter->get())
    {
        processBypassed (buffer);
    }
    else
    {
        processEffect (buffer, nullptr);
        freshStart = false;
    }

    outputLevels.addBlock (buffer, numSamples);
    postAnalyzer.push (buffer);
}

} // namespace tovan
