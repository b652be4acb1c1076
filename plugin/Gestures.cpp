#include "plugin/TovanProcessor.h"

namespace tovan
{

void TovanProcessor::audioProcessorParameterChanged (juce::AudioProcessor*, int, float) {}

void TovanProcessor::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) {}

void TovanProcessor::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) {}

void TovanProcessor::toggleBypassCompare() {}

} // namespace tovan
