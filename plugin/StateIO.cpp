#include "plugin/TovanProcessor.h"

namespace tovan
{

void TovanProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    if (auto xml = apvts.copyState().createXml())
        copyXmlToBinary (*xml, destData);
}

void TovanProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (auto xml = getXmlFromBinary (data, sizeInBytes))
        if (xml->hasTagName (apvts.state.getType()))
            apvts.replaceState (juce::ValueTree::fromXml (*xml));
}

int TovanProcessor::getStateVersion (const juce::ValueTree& state) { return (int)state.getProperty ("stateVersion", 0); }

float TovanProcessor::getUiScale() const { return 1.0f; }

void TovanProcessor::setUiScale (float) {}

} // namespace tovan
