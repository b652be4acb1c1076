/*
 * Lays out channels back to back in one block that grows when needed and is otherwise reused.
 */
#include "plugin/AudioMemoryBuffer.h"

#include <vector>

namespace tovan
{

void AudioMemoryBuffer::setSize (int channelCount, int sampleCount)
{
    channelCount = juce::jmax (0, channelCount);
    sampleCount = juce::jmax (0, sampleCount);
    const auto needed = (size_t)channelCount * (size_t)sampleCount;
    if (storage.size() < needed)
        storage.assign (needed, 0.0f);

    std::vector<float*> starts;
    for (int c = 0; c < channelCount; ++c)
        starts.push_back (storage.data() + (size_t)c * (size_t)sampleCount);
    // JUCE copies the channel pointers, so the local list may go afterwards.
    setDataToReferTo (starts.data(), channelCount, sampleCount);
}

} // namespace tovan
