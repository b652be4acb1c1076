#pragma once

#include "gui/DeviceLayer.h"
#include "gui/Ease.h"
#include "gui/Theme.h"
#include "gui/Wheel.h"
#include "gui/compat/FrameClock.h"
#include "gui/onyx/Painters.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace tovan
{

/** The framework's rotary control for one continuous or stepped parameter.

    It binds itself to the parameter through a juce::ParameterAttachment with the processor's undo
    manager and turns drags, wheel notches, keys, its context menu, typed text and accessibility
    requests into parameter gestures: every user action is one complete gesture, so one undo step.
    Every value it sends passes through setNormalised, so `constrain` sees them all. Its drawn value
    and its hover and drag highlights ease on display frames. It paints the skin in force: an analog
    dial with dots (light), a glowing arc (dark), a pearl knob with legend and value glass (onyx).
    A knob disabled or destroyed in the middle of a drag ends the drag's gesture and frees the
    hidden, unbounded pointer, so an owner may replace a knob at any moment.

    Threads: message thread only (the attachment delivers parameter changes there). */
class Knob : public juce::Component
{
public:
    enum class Style : int
    {
        unipolar = 0, // drawn from the minimum
        bipolar = 1   // drawn from the centre (12 o'clock); only the light and dark dials honour it
    };

    /** The light skin's size class; the other skins ignore it. */
    enum class Emphasis : int
    {
        large = 0,  // diameter 100
        normal = 1, // diameter 70
        small = 2   // diameter 52
    };

    using Ease = tovan::Ease;

    struct Size
    {
        int width = 0, height = 0;
    };

    /** A value text cut into its number and its trailing unit word (the unit may be empty). */
    struct ValueAndUnit
    {
        juce::String value, unit;
    };

    /** The parameter and the undo manager must outlive the knob; the undo manager may be null. */
    Knob (juce::RangedAudioParameter& parameter, juce::UndoManager* undoManager, const juce::String& label,
          Style style = Style::unipolar);
    ~Knob() override;

    /** Called after every value the knob itself sends to the parameter. */
    std::function<void()> onValueChange;
    /** Both arguments normalised (current is the parameter's own value); the result, clamped to 0..1,
        replaces the proposed value on every road. */
    std::function<float (float proposed, float current)> constrain;
    /** A non-empty result replaces the parameter's text in the value display and for accessibility. */
    std::function<juce::String()> textOverride;
    /** A plain value every reset goes to instead of the parameter's default. */
    std::function<float()> resetValue;
    /** When false no value text is drawn (and on onyx no value glass). */
    bool showValue = true;
    /** Onyx only: no dial and no legend, the whole component is the value glass. */
    bool readoutOnly = false;

    void setLabel (const juce::String& newLabel);
    void setAccent (std::optional<Accent> accent);
    void setEmphasis (Emphasis newEmphasis);
    /** The preferred size of a light-skin knob of the class: large 116 x 140, normal 86 x 110,
        small 84 x 92. */
    static Size idealSize (Emphasis emphasisClass);

    /** The parameter's text of the current value (at most 32 characters). */
    juce::String valueText() const;
    /** textOverride's text when it gives one, else valueText. */
    juce::String displayText() const;

    /** The single road by which the knob changes its parameter: clamps, applies `constrain`, and sets
        the value inside the open drag gesture or as a complete gesture of its own. */
    void setNormalised (float normalised, bool inGesture);
    /** Goes to resetValue's value when set, else to the parameter's default. */
    void resetToDefault();

    /** Opens the context menu asynchronously below the knob. */
    void showMenu();
    /** The context menu: the parameter name as header, then 1 reset, 2 enter value, 3 copy, 4 paste
        (enabled only while the clipboard holds a short number). */
    juce::PopupMenu createMenu() const;
    /** Carries out the menu item with this id (0, a dismissed menu, does nothing). */
    void menuItemChosen (int itemId);

    /** Opens a value editor over the value text (an enabled knob with no editor open only). */
    void showTextEntry();
    /** Closes the value editor at once without applying it. */
    void closeTextEntry();
    /** Sets the value from a typed or pasted text; false (value unchanged) for empty text, a disabled
        knob, a float parameter's text that holds no digit, "inf" or the infinity sign, or a choice
        parameter's text that names none of its choices (format::choiceIndex). */
    bool applyTypedText (const juce::String& text);

    /** The knob's split of a value text: when the trimmed text has a space at an index above 0 and
        no digit after its last space, the word after that space is the unit ("12 ms", "-3 dB",
        "1/4 note"); otherwise the whole text is the value ("4 : 1", "Off"). */
    static ValueAndUnit splitValueAndUnit (const juce::String& text);
    /** True for a trimmed text of at most 23 characters that holds a digit. */
    static bool isShortNumber (const juce::String& text);
    static bool clipboardHasNumber();

    /** One display frame at the given time: steps the eases and repaints while any moves. */
    void onFrame (double nowSeconds);

    // The knob's state, for its owner and for tests.
    float getNormalisedValue() const noexcept { return value; }
    const Ease& getValueEase() const noexcept { return valueEase; }
    /** How many times the onyx pearl's unmoving part was painted into its image. */
    int pearlLayerRenders() const noexcept { return pearlBase.renders(); }
    /** The same for the onyx value glass. */
    int glassLayerRenders() const noexcept { return glassBase.renders(); }
    /** The same for the light on the onyx pearl's ridge. */
    int ridgeLayerRenders() const noexcept { return ridgeLight.renders(); }
    /** The same for the images of what lies beneath the onyx pearl's turning face and its value. */
    int backdropRenders() const noexcept
    {
        return faceBackdrop.renders() + faceUnder.renders() + glassBackdrop.renders();
    }
    /** What a change of the drawn value or of the hover repaints: on the onyx skin the pearl's top
        face, elsewhere the whole knob (dial and label move together there). */
    juce::Rectangle<int> movingDialArea() const;
    /** Where the value text is drawn (what a new value text repaints, with the old text's area): the
        value area, wider only for an onyx text too wide for its glass. */
    juce::Rectangle<int> valueTextArea() const;
    const Ease& getHoverEase() const noexcept { return hoverEase; }
    const Ease& getDragEase() const noexcept { return dragEase; }
    bool isDragging() const noexcept { return dragging; }
    juce::Rectangle<float> getDialArea() const noexcept { return dialArea; }
    juce::Rectangle<int> getLabelArea() const noexcept { return labelArea; }
    juce::Rectangle<int> getValueArea() const noexcept { return valueArea; }
    juce::TextEditor* getTextEntry() const noexcept { return textEntry.get(); }
    juce::RangedAudioParameter& getParameter() const noexcept { return parameter; }

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void focusGained (FocusChangeType) override;
    void focusLost (FocusChangeType) override;
    void enablementChanged() override;
    void lookAndFeelChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

private:
    /** Calls onMouseDown for every press anywhere in the process while registered. */
    class OutsideClickWatcher : public juce::MouseListener
    {
    public:
        ~OutsideClickWatcher() override;
        void mouseDown (const juce::MouseEvent& e) override;
        void setRegistered (bool shouldBeRegistered);

        std::function<void (const juce::MouseEvent&)> onMouseDown;
        bool registered = false;
    };

    class ValueInterface;

    /** A part of the onyx knob that repaints on its own, frame after frame (the pearl's turning face,
        the value glass): an opaque child that copies one image of everything beneath it and paints
        what changes on top. Being opaque, it spares JUCE painting the stone, the plate and the knob's
        unmoving parts under it each time. It takes neither mouse nor focus: the knob handles them. */
    class OpaquePart : public juce::Component
    {
    public:
        using Painter = void (Knob::*) (juce::Graphics&);
        OpaquePart (Knob& owner, Painter painter);
        void paint (juce::Graphics& g) override;

    private:
        Knob& knob;
        Painter paintPart;
    };

    void parameterChanged (float plainValue);
    void stepEases (double dtSeconds);
    void startDrag (const juce::MouseEvent& e);
    void endDrag (juce::MouseInputSource source);
    float wheelTarget (int steps, bool fine) const;
    float ruleStep (float normalised, int direction, bool fine) const;
    /** The normalised value a trimmed user text sets, by the rule of applyTypedText; nothing when
        the text is refused. Typing, pasting and accessibility all take it. */
    std::optional<float> valueForText (const juce::String& trimmed) const;
    void closeTextEntryLater();
    void layoutLight();
    void layoutDark();
    void layoutOnyx();
    void repaintMovingDial();
    /** Places the face over the moving dial area and the glass part over the value glass, or hides
        them where there are none (other skins, a readout, no value shown). */
    void updateOpaqueParts();
    void repaintValueTextIfChanged();
    juce::Rectangle<int> valueTextAreaFor (const juce::String& text) const;
    /** The pearl's centre and radius on the onyx skin, before they are snapped to the grid. */
    std::pair<juce::Point<float>, float> onyxPearl() const;

    // Painting (KnobDials.cpp): the dial of each skin, then the texts drawn outside the disabled layer.
    juce::RectangleList<int> separateRepaintParts (juce::Graphics& g) const;
    void paintEverything (juce::Graphics& g);
    void paintAnalog (juce::Graphics& g, float angle);
    void paintDark (juce::Graphics& g, float angle);
    void paintOnyx (juce::Graphics& g, float angle);
    void paintOnyxFocusRing (juce::Graphics& g, juce::Point<float> centre, float radius);
    /** What value and hover move: the ridge with its light, the rim and the pointer. */
    void paintOnyxTop (juce::Graphics& g, const DeviceGrid& grid);
    /** The value text on its glass. */
    void paintValueText (juce::Graphics& g);
    /** The opaque parts' painting, in the knob's coordinates. */
    void paintFace (juce::Graphics& g);
    void paintGlassPart (juce::Graphics& g);
    /** The face's backdrop and moving top put together in composedFace. */
    void composeFace (const DeviceGrid& grid, const DeviceLayer::Key& key, juce::Rectangle<float> area,
                      const std::function<void (juce::Graphics&)>& paintBackdrop);
    /** Fades the composed face of a disabled knob against what lies under the knob; false when the
        two images do not line up (the face is then faded in the window). */
    bool fadeComposedFace (const DeviceGrid& grid, const DeviceLayer::Key& key, juce::Rectangle<float> area);
    /** What the face shows beneath its moving parts: everything under the knob, the pearl's body (never
        faded: a disabled face fades as a whole, see paintFace) and the focus ring. */
    void paintFaceBackdrop (juce::Graphics& g);
    /** Whether the clip reaches parts of the knob that its own frame repaints never ask for: then
        something else changed, perhaps under the face. */
    bool clipReachesBeyondFrameRepaints (juce::Graphics& g) const;
    void paintText (juce::Graphics& g, float labelSize, float valueSize);
    void paintOnyxTexts (juce::Graphics& g);
    juce::Colour lightAccent() const;
    const Accent& accentInForce() const;
    float hover() const noexcept { return hoverEase.current; }
    float drag() const noexcept { return dragEase.current; }

    juce::RangedAudioParameter& parameter;
    juce::String label;
    Style style;
    std::optional<Accent> accentOverride;
    Emphasis emphasis = Emphasis::normal;
    float value = 0.0f;
    Ease valueEase { 0.0f, 0.0f, 45.0f };
    Ease hoverEase { 0.0f, 0.0f, 80.0f };
    Ease dragEase { 0.0f, 0.0f, 60.0f };
    bool armed = false, dragging = false;
    juce::Point<int> dragOrigin;
    bool fineMode = false;
    float dragBase = 0.0f;
    juce::Rectangle<float> dialArea;
    juce::Rectangle<int> labelArea, valueArea;
    std::unique_ptr<juce::TextEditor> textEntry;
    int textEntryGeneration = 0; // tells a late close which editor it was meant for
    bool hadFocusBeforeTextEntry = false;
    OutsideClickWatcher watcher;
    float wheelStep = 0.04f;
    wheel::Rule wheelRule;
    float wheelRemainder = 0.0f;
    /** The onyx pearl's ticks, shadows and cylinder, which neither value nor hover moves. */
    DeviceLayer pearlBase;
    /** The onyx value glass, which changes only with the layout. */
    DeviceLayer glassBase;
    /** The light on the pearl's ridge, the same at every angle: each frame copies it through the
        ridge's outline instead of painting three gradients. */
    DeviceLayer ridgeLight { juce::Image::RGB };
    /** The opaque parts' images of what lies beneath what they repaint. A disabled face also keeps
        what lies under the knob alone, to fade the whole pearl against it. */
    DeviceLayer faceBackdrop { juce::Image::RGB }, faceUnder { juce::Image::RGB }, glassBackdrop { juce::Image::RGB };
    /** The face as the window copies it: its backdrop with the moving top composed onto it. */
    juce::Image composedFace;
    onyx::PearlTopComposer faceTop;
    /** Set while the knob paints into the glass part's backdrop: the value text is left out. */
    bool paintingBackdrop = false;
    /** The value text as last painted, so that a new value repaints the text only when it reads
        differently. */
    juce::String paintedValueText;
    juce::Rectangle<int> paintedValueTextArea;
    OpaquePart face { *this, &Knob::paintFace }, glass { *this, &Knob::paintGlassPart };
    compat::FrameClock frames;
    // Last, so that it is gone before anything its callback touches.
    juce::ParameterAttachment attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Knob)
};

/** Ties a knob for a release-like parameter to an automatic-mode switch: the release at its minimum
    stands for automatic release. After every change through the knob the switch follows (on at the
    minimum, off above it, each as a gesture of its own that joins the knob's undo step), and the knob
    shows "Auto" while the release sits at its minimum. The link must not outlive the knob. */
class AutoReleaseLink
{
public:
    AutoReleaseLink (Knob& knob, juce::RangedAudioParameter& release, juce::AudioParameterBool& automatic,
                     juce::UndoManager* undoManager);
    ~AutoReleaseLink();

private:
    Knob& knob;
    juce::ParameterAttachment releaseAttachment, automaticAttachment;

    JUCE_DECLARE_NON_COPYABLE (AutoReleaseLink)
};

} // namespace tovan
