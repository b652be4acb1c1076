#pragma once

#include "gui/Theme.h"
#include "plugin/TovanProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace tovan
{

/** The framework's editor base: a content component of the product's design size, scaled as a
    whole into the window, around which the shell places header and footer. A product editor
    derives from it, adds its components to `content` and lays them out in layoutBody.

    Cached painters find the enclosing editor by walking up their parents: while `liveResizing`
    is set they keep rendering at `lastCacheScale`, otherwise they store the scale they used there.

    Threads: message thread only. */
class TovanEditor : public juce::AudioProcessorEditor
{
public:
    class Content : public juce::Component
    {
    public:
        Content() { setOpaque (true); }
    };

    TovanEditor (TovanProcessor& processor, const juce::String& title, Accent accent, int designWidth,
                 int designHeight);
    ~TovanEditor() override;

    /** Places the product's components inside the body, in design pixels. */
    virtual void layoutBody (juce::Rectangle<int> body) = 0;

    TovanProcessor& processorRef;
    const int designWidth, designHeight;
    Accent accent;
    Content content;

    bool liveResizing = false;
    float lastCacheScale = 0.0f;

protected:
    /** The derived constructor's last statement: sizes the window and runs the first layout. */
    void finishSetup();

private:
    void resized() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TovanEditor)
};

} // namespace tovan
