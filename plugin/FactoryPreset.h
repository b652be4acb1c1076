#pragma once

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

namespace tovan
{

/** A preset that the product supplies: values in real units (a choice index; 1 or 0 for a switch).
    Parameters it does not list load at their defaults. */
struct FactoryPreset
{
    juce::String name;
    juce::String category;
    std::vector<std::pair<juce::String, float>> values;
    juce::String description;
};

} // namespace tovan
