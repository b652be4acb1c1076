#include "plugin/ABCompare.h"

namespace tovan
{

ABCompare::ABCompare (juce::AudioProcessorValueTreeState& state)
    : apvts (state)
{
}

ABCompare::~ABCompare() = default;

} // namespace tovan
