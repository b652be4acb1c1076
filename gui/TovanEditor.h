#pragma once

#include "gui/FooterBar.h"
#include "gui/HeaderBar.h"
#include "gui/LookAndFeel.h"
#include "gui/Theme.h"
#include "gui/ToggleChip.h"
#include "gui/compat/HostKeyboardFocus.h"
#include "gui/compat/TimedCallback.h"
#include "plugin/TovanProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace tovan
{

/** The framework's editor base. It applies the skin, shares the look-and-feel, and holds a content
    component of the product's design size that is scaled and centred as a whole in the window, so
    every layout number of an editor is in design pixels. Around the body it places the header and
    the footer with the Bypass, Delta and Match chips. A product editor derives from it, adds its
    components to `content`, adds its footer items and calls finishSetup last; the shell calls it
    back only through layoutBody.

    Window size: the user's own resize corner keeps the design proportions; a size the host imposes
    is brought back to them once it has settled. While the window is being resized (`liveResizing`),
    cached painters keep their images at `lastCacheScale` instead of rendering again, and find the
    editor by walking up their parents.

    Threads: message thread only. */
class TovanEditor : public juce::AudioProcessorEditor
{
public:
    static constexpr float minScale = 0.6f;
    static constexpr float maxScale = 3.0f;

    /** The scaled content: parent of header, footer and the product's components. */
    class Content : public juce::Component
    {
    public:
        Content();

        /** Lays out header, footer and body in the given bounds; set by the shell. */
        std::function<void (juce::Rectangle<int>)> onLayout;
        /** The device case drawn on the light skin; empty on the others. */
        juce::Rectangle<float> caseArea;

        void paint (juce::Graphics& g) override;
        void resized() override;
        /** The light skin's background: backdrop and device case. */
        void paintAnalog (juce::Graphics& g);

    private:
        juce::Image noiseTile;
    };

    /** Limits the window size; keeps the aspect ratio only while keepAspect says so. */
    class Constrainer : public juce::ComponentBoundsConstrainer
    {
    public:
        std::function<bool()> keepAspect;

        void checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previous,
                          const juce::Rectangle<int>& limits, bool stretchingTop, bool stretchingLeft,
                          bool stretchingBottom, bool stretchingRight) override;
    };

    TovanEditor (TovanProcessor& processor, const juce::String& title, Accent accent, int designWidth,
                 int designHeight);
    ~TovanEditor() override;

    /** Places the product's components (children of `content`) inside the body, in design pixels. */
    virtual void layoutBody (juce::Rectangle<int> body) = 0;
    /** The body of an area laid out as the content's: what the header above and the footer below
        leave of it (on the dark skins the area is the whole content). */
    static juce::Rectangle<int> bodyWithin (juce::Rectangle<int> area);

    /** Sets the window to the design size times the scale, clamped to minScale..maxScale. */
    void applyScale (float scale);
    /** Re-themes the open editor for a skin. */
    void applySkin (Skin skin);
    /** Brings the Match chip's state and its loudness readout up to date. */
    void updateMatchReadout();
    /** The device scale cached painters should render at: frozen at lastCacheScale while resizing. */
    float scaleForCaches (float scale);

    void beginLiveResize();
    void endLiveResize();
    /** Asks for the design proportions after a host resize; true when a new size was requested. */
    bool requestDesignProportions();
    void resyncHostSize();

    /** The number of editors open in the process. */
    static int openEditorCount();

    /** The device scale at which the content of an editor opened at a stored interface scale will be
        painted: the content's scale in the window of that size, times the primary display's scale.
        For artwork drawn before the editor exists; needs JUCE's desktop. */
    static float expectedDeviceScale (float interfaceScale, int designWidth, int designHeight);

    TovanProcessor& processorRef;
    const int designWidth, designHeight;
    Accent accent;

private:
    juce::SharedResourcePointer<LookAndFeel> lookAndFeel;

public:
    /** The threads that draw cached artwork ahead of its first paint (onyx::ImageRender), in the
        order it was asked for: two, so that the host keeps cores of its own. Declared before the
        content, so that every render of the editor's components has ended before the pool does. */
    juce::ThreadPool artworkThreads { 2 };
    /** The artwork threads of the editor around a component; none outside an editor. */
    static juce::ThreadPool* artworkThreadsFor (const juce::Component& component);

    Content content;
    HeaderBar header;
    FooterBar footer;
    Constrainer constrainer;
    ToggleChip bypassChip, deltaChip, matchChip;

    bool liveResizing = false;
    float lastCacheScale = 0.0f;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void parentSizeChanged() override;
    std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override;
    bool keyPressed (const juce::KeyPress& key) override;

protected:
    /** The derived constructor's last statement: sets the size limits and the stored scale, which
        runs the first layoutBody. */
    void finishSetup();

private:
    compat::TimedCallback matchTimer;
    juce::Point<int> settledSize, lastRequestedSize;
    bool fitPending = false;
    int savedRenderingEngine = -1;
    compat::TimedCallback resizeSettled, hostResync;
    juce::Point<int> lastHostSize;
    /** Clicks leave the host's keyboard with the host (JUCE's X11 peer would take it). */
    compat::HostKeyboardFocus hostKeyboard { *this };

    void setupChips();
    void chooseSkin (Skin chosen);
    void layoutContent (juce::Rectangle<int> bounds);
    /** How far into the content, in design pixels, the resize corner can reach from the right edge:
        the footer's last chip ends before it at every scale. */
    int resizeCornerReach() const;
    void setScaledSize (double scale);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TovanEditor)
};

} // namespace tovan
