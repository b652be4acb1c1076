#pragma once

#include "gui/compat/TimedCallback.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace tovan::compat
{

/** Leaves the host's keyboard with the host while the user clicks in an editor that lives in the
    host's window.

    JUCE 7's X11 peer gives its window the X input focus on every button press (toFront (true)). An
    editor embedded in a host's window takes the host's keyboard with it: after one click on a knob
    the host's shortcuts (Space for the transport) stop, though our controls never want the keyboard
    from a click. This puts it back. It remembers which window held the X focus while the pointer
    moved over the editor (and the menus it opens), and right after a press that JUCE answered by
    focusing our window it gives the focus back to that window, unless a text field of the editor's
    window (a knob's value field, the preset search box, a name prompt) holds JUCE's keyboard focus
    then. Such a field keeps the X focus while it is open and gives it back when it closes.

    A press in one of our menus is different: JUCE closes a menu as soon as none of its windows has
    the focus once one had it, so the menu keeps the focus it took until it has gone, and then the
    host gets it back (the window system would hand it to the root).

    Left alone: an editor whose window is a top-level window of our own (the peer hangs on the root
    or in a window manager's frame), and a focus that the host itself gave our window.

    Off X11 it does nothing. Message thread only. */
class HostKeyboardFocus : private juce::MouseListener, private juce::FocusChangeListener
{
public:
    explicit HostKeyboardFocus (juce::Component& editor);
    ~HostKeyboardFocus() override;

    HostKeyboardFocus (const HostKeyboardFocus&) = delete;
    HostKeyboardFocus& operator= (const HostKeyboardFocus&) = delete;

private:
    /** Whether the editor's window is a child of a window that is not ours (cached per window). */
    bool isEmbedded (bool checkAgain);
    /** After a press: when JUCE focused the pressed window for it, give the focus back unless a
        text field of the editor's window holds the keys. `whilePressing` says that this runs inside
        the press's own event, where the window system's answer to JUCE is still unread. */
    void afterPress (const juce::MouseEvent& e, bool whilePressing);
    /** Between presses: remember whose the focus is. */
    void noteFocus();
    void giveBack();
    /** Every so often while a menu that was pressed holds the focus: once it has gone, the host gets
        the keyboard back unless something of ours took it meanwhile. */
    void watchPressedMenu();
    bool textFieldHoldsKeys() const;
    /** Whether the event happened in the editor's window (which makes this editor the one the user
        works in), or in a menu of ours while this editor is the one the user works in. */
    bool concerns (const juce::MouseEvent& e);
    void onMouse (const juce::MouseEvent& e);

    void mouseMove (const juce::MouseEvent& e) override { onMouse (e); }
    void mouseEnter (const juce::MouseEvent& e) override { onMouse (e); }
    void mouseExit (const juce::MouseEvent& e) override { onMouse (e); }
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override { onMouse (e); }
    void mouseUp (const juce::MouseEvent& e) override { onMouse (e); }
    void globalFocusChanged (juce::Component* focused) override;

    juce::Component& editor;
    /** The window that held the X focus before our window took it, and how it reverts. */
    unsigned long hostFocus = 0;
    int hostRevert = 0;
    bool knowHostFocus = false;
    /** The X focus is ours only because a text field holds the keys: it goes back when none does. */
    bool lent = false;
    /** The menu that took the X focus with a press, while it is open. */
    juce::Component::SafePointer<juce::Component> pressedMenu;
    TimedCallback menuWatch { [this] { watchPressedMenu(); } };
    /** The press last handled, from the mouse source (a press whose own event we missed is noticed by
        the next event). */
    juce::Time lastPress;
    /** The editor window for which `embedded` was found. */
    void* checkedWindow = nullptr;
    bool embedded = false;

    /** The editor the user last worked in: the menus open from it. */
    static HostKeyboardFocus* lastActive;
};

} // namespace tovan::compat
