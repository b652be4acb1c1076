#include "gui/TovanEditor.h"

namespace tovan
{

TovanEditor::TovanEditor (TovanProcessor& owner, const juce::String&, Accent accentColours, int width, int height)
    : juce::AudioProcessorEditor (owner)
    , processorRef (owner)
    , designWidth (width)
    , designHeight (height)
    , accent (accentColours)
{
    addAndMakeVisible (content);
}

TovanEditor::~TovanEditor() = default;

void TovanEditor::finishSetup()
{
    content.setSize (designWidth, designHeight);
    layoutBody (content.getLocalBounds());
    setSize (designWidth, designHeight);
}

void TovanEditor::resized()
{
    const auto scale = juce::jmin (static_cast<float> (getWidth()) / static_cast<float> (designWidth),
                                   static_cast<float> (getHeight()) / static_cast<float> (designHeight));
    content.setTransform (juce::AffineTransform::scale (scale));
}

} // namespace tovan
