// JUCE's X11 declarations (its XWindowSystem, whose display connection this talks through, and the
// libX11 entry points that JUCE loads at run time) come with its module header only when asked for,
// before anything includes it.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "gui/compat/HostKeyboardFocus.h"

#if JUCE_LINUX || JUCE_BSD
#include <dlfcn.h>
#endif

namespace tovan::compat
{

HostKeyboardFocus* HostKeyboardFocus::lastActive = nullptr;

#if JUCE_LINUX || JUCE_BSD

namespace
{
using juce::X11Symbols;

constexpr int menuWatchMs = 50;

::Display* xDisplay()
{
    auto* windowing = juce::XWindowSystem::getInstanceWithoutCreating();
    return windowing != nullptr ? windowing->getDisplay() : nullptr;
}

::Window windowOf (const juce::ComponentPeer* peer)
{
    return peer != nullptr ? reinterpret_cast<::Window> (peer->getNativeHandle()) : ::Window {};
}

/** Whether a window is one of this process's JUCE windows (editors and menus of ours). */
bool isOurWindow (::Window window)
{
    for (int i = juce::ComponentPeer::getNumPeers(); --i >= 0;)
        if (windowOf (juce::ComponentPeer::getPeer (i)) == window)
            return true;
    return false;
}

/** Catches the X errors of the requests made while it lives: with a host's windows, any of them may
    vanish at any moment, and in a plug-in nothing but Xlib's default handler (which ends the
    process) or the host's own stands behind JUCE. Errors of other connections go on to the handler
    that was there before. */
class ErrorTrap
{
public:
    explicit ErrorTrap (::Display* d)
        : display (d)
    {
        X11Symbols::getInstance()->xSync (display, False); // earlier requests' errors are not ours
        trapped = display;
        errorSeen = false;
        previous = X11Symbols::getInstance()->xSetErrorHandler (&handle);
    }

    ~ErrorTrap()
    {
        X11Symbols::getInstance()->xSync (display, False);
        X11Symbols::getInstance()->xSetErrorHandler (previous);
        trapped = nullptr;
    }

    ErrorTrap (const ErrorTrap&) = delete;
    ErrorTrap& operator= (const ErrorTrap&) = delete;

    bool failed() const
    {
        X11Symbols::getInstance()->xSync (display, False);
        return errorSeen;
    }

private:
    static int handle (::Display* d, XErrorEvent* error)
    {
        if (d == trapped)
        {
            errorSeen = true;
            return 0;
        }
        return previous != nullptr ? previous (d, error) : 0;
    }

    ::Display* const display;
    static inline ::Display* trapped = nullptr;
    static inline bool errorSeen = false;
    static inline XErrorHandler previous = nullptr;
};

struct XFocus
{
    ::Window window = None;
    int revertTo = RevertToParent;
};

::Window rootWindow (::Display* display)
{
    auto& x = *X11Symbols::getInstance();
    return x.xRootWindow (display, x.xDefaultScreen (display));
}

XFocus currentFocus (::Display* display)
{
    XFocus focus;
    juce::XWindowSystemUtilities::ScopedXLock lock;
    X11Symbols::getInstance()->xGetInputFocus (display, &focus.window, &focus.revertTo);
    return focus;
}

/** Whether a window of ours hangs in a window that is not ours: in a host's window, not on the root
    and not in a window manager's frame (a manager marks the top-level windows it frames with
    WM_STATE; an embedded window has no such mark). */
bool hangsInForeignWindow (::Display* display, ::Window window)
{
    juce::XWindowSystemUtilities::ScopedXLock lock;
    const ErrorTrap trap (display);
    auto& x = *X11Symbols::getInstance();

    ::Window root = None, parent = None;
    ::Window* children = nullptr;
    unsigned int count = 0;
    if (x.xQueryTree (display, window, &root, &parent, &children, &count) == 0)
        return false;
    if (children != nullptr)
        x.xFree (children);
    if (parent == None || parent == root || isOurWindow (parent))
        return false;

    const auto wmState = x.xInternAtom (display, "WM_STATE", True);
    if (wmState == None)
        return !trap.failed(); // no window manager has ever framed a window on this display

    Atom type = None;
    int format = 0;
    unsigned long items = 0, remaining = 0;
    unsigned char* data = nullptr;
    x.xGetWindowProperty (display, window, wmState, 0, 0, False, AnyPropertyType, &type, &format, &items, &remaining,
                          &data);
    if (data != nullptr)
        x.xFree (data);
    return type == None && !trap.failed();
}

/** Whether the window system has told us, in an event not read yet, that a window of ours received
    the focus: JUCE's own request does that while it answers a press. A focus that the window had
    before the press brings no such event. The queue is only looked at (XCheckIfEvent with a test that
    takes nothing), from the libX11 that JUCE loaded. */
bool focusArrivesUnread (::Display* display, ::Window window)
{
    using Test = Bool (*) (::Display*, XEvent*, XPointer);
    using CheckIfEvent = Bool (*) (::Display*, XEvent*, Test, XPointer);
    static const auto checkIfEvent = []() -> CheckIfEvent
    {
        for (auto* name : { "libX11.so.6", "libX11.so" })
            if (auto* library = dlopen (name, RTLD_LAZY | RTLD_NOLOAD))
                return reinterpret_cast<CheckIfEvent> (dlsym (library, "XCheckIfEvent"));
        return nullptr;
    }();
    if (checkIfEvent == nullptr)
        return true; // cannot tell: as if the press brought the focus

    struct Search
    {
        ::Window window;
        bool found;
    } search { window, false };
    const Test look = [] (::Display*, XEvent* event, XPointer argument) -> Bool
    {
        auto& s = *reinterpret_cast<Search*> (argument);
        const auto& focus = event->xfocus;
        if (event->type == FocusIn && focus.window == s.window &&
            (focus.mode == NotifyNormal || focus.mode == NotifyWhileGrabbed) &&
            (focus.detail == NotifyAncestor || focus.detail == NotifyInferior || focus.detail == NotifyNonlinear))
            s.found = true;
        return False;
    };
    XEvent unused;
    juce::XWindowSystemUtilities::ScopedXLock lock;
    checkIfEvent (display, &unused, look, reinterpret_cast<XPointer> (&search));
    return search.found;
}

bool setFocus (::Display* display, const XFocus& focus)
{
    juce::XWindowSystemUtilities::ScopedXLock lock;
    const ErrorTrap trap (display);
    X11Symbols::getInstance()->xSetInputFocus (display, focus.window, focus.revertTo, CurrentTime);
    return !trap.failed();
}
} // namespace

HostKeyboardFocus::HostKeyboardFocus (juce::Component& editorToWatch)
    : editor (editorToWatch)
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto& desktop = juce::Desktop::getInstance();
    desktop.addGlobalMouseListener (this);
    desktop.addFocusChangeListener (this);
}

HostKeyboardFocus::~HostKeyboardFocus()
{
    auto& desktop = juce::Desktop::getInstance();
    desktop.removeFocusChangeListener (this);
    desktop.removeGlobalMouseListener (this);
    if (lastActive == this)
        lastActive = nullptr;

    // An editor closed while its text field held the keys: the host gets them back.
    if (auto* display = xDisplay();
        lent && display != nullptr && currentFocus (display).window == windowOf (editor.getPeer()))
        giveBack();
}

bool HostKeyboardFocus::isEmbedded (bool checkAgain)
{
    auto* peer = editor.getPeer();
    auto* display = xDisplay();
    if (peer == nullptr || display == nullptr)
        return false;
    if (checkAgain || peer->getNativeHandle() != checkedWindow)
    {
        checkedWindow = peer->getNativeHandle();
        embedded = hangsInForeignWindow (display, windowOf (peer));
    }
    return embedded;
}

bool HostKeyboardFocus::concerns (const juce::MouseEvent& e)
{
    auto* peer = e.eventComponent != nullptr ? e.eventComponent->getPeer() : nullptr;
    if (peer == nullptr)
        return false;
    if (peer == editor.getPeer())
    {
        lastActive = this;
        return true;
    }
    return lastActive == this && (peer->getStyleFlags() & juce::ComponentPeer::windowIsTemporary) != 0;
}

void HostKeyboardFocus::mouseDown (const juce::MouseEvent& e)
{
    if (concerns (e))
        afterPress (e, true);
}

void HostKeyboardFocus::onMouse (const juce::MouseEvent& e)
{
    if (!concerns (e))
        return;
    if (e.source.getLastMouseDownTime() != lastPress)
        afterPress (e, false); // the press's own event did not reach us (its component went during it)
    else
        noteFocus();
}

void HostKeyboardFocus::afterPress (const juce::MouseEvent& e, bool whilePressing)
{
    lastPress = e.source.getLastMouseDownTime();
    auto* display = xDisplay();
    if (display == nullptr || !isEmbedded (true) || !knowHostFocus)
        return;

    // Only a focus that the press moved to the pressed window goes back.
    auto* pressedPeer = e.eventComponent->getPeer();
    const auto pressed = windowOf (pressedPeer);
    if (currentFocus (display).window != pressed || (whilePressing && !focusArrivesUnread (display, pressed)))
        return;
    if (pressedPeer != editor.getPeer())
    {
        pressedMenu = &pressedPeer->getComponent();
        menuWatch.startTimer (menuWatchMs);
        return;
    }
    if (textFieldHoldsKeys())
        lent = true;
    else
        giveBack();
}

void HostKeyboardFocus::noteFocus()
{
    auto* display = xDisplay();
    if (display == nullptr || !isEmbedded (false))
        return;

    const auto focus = currentFocus (display);
    // The root holds the focus only when the window that had it went away: nobody chose it.
    if (focus.window == None || focus.window == rootWindow (display))
        return;
    if (!isOurWindow (focus.window))
    {
        hostFocus = focus.window;
        hostRevert = focus.revertTo;
        knowHostFocus = true;
        lent = false;
        return;
    }
    if (focus.window != windowOf (editor.getPeer()))
        return;

    if (textFieldHoldsKeys())
        lent = lent || knowHostFocus;
    else if (lent)
        giveBack(); // the field closed without telling JUCE's focus listeners
    else
        knowHostFocus = false; // the host gave our window the keyboard itself
}

void HostKeyboardFocus::globalFocusChanged (juce::Component*)
{
    auto* display = xDisplay();
    if (display == nullptr || !isEmbedded (false))
        return;
    if (currentFocus (display).window != windowOf (editor.getPeer()))
        return;
    if (textFieldHoldsKeys())
        lent = lent || knowHostFocus;
    else if (lent)
        giveBack();
}

void HostKeyboardFocus::giveBack()
{
    lent = false;
    auto* display = xDisplay();
    if (!knowHostFocus || display == nullptr)
        return;
    if (!setFocus (display, { static_cast<::Window> (hostFocus), hostRevert }))
        knowHostFocus = false; // that window has gone: the focus stays where it is
}

void HostKeyboardFocus::watchPressedMenu()
{
    if (pressedMenu != nullptr && pressedMenu->isShowing())
        return;
    menuWatch.stopTimer();
    pressedMenu = nullptr;

    auto* display = xDisplay();
    if (display == nullptr || textFieldHoldsKeys())
        return;
    const auto focus = currentFocus (display).window;
    if (focus == None || focus == rootWindow (display) || isOurWindow (focus))
        giveBack();
}

bool HostKeyboardFocus::textFieldHoldsKeys() const
{
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    auto* field = dynamic_cast<juce::TextEditor*> (focused);
    return field != nullptr && !field->isReadOnly() && field->isShowing() && editor.getPeer() != nullptr &&
           field->getPeer() == editor.getPeer();
}

#else

// Elsewhere a click does not move the window system's focus away from the host.
HostKeyboardFocus::HostKeyboardFocus (juce::Component& editorToWatch)
    : editor (editorToWatch)
{
}
HostKeyboardFocus::~HostKeyboardFocus() = default;
bool HostKeyboardFocus::isEmbedded (bool) { return false; }
void HostKeyboardFocus::afterPress (const juce::MouseEvent&, bool) {}
void HostKeyboardFocus::noteFocus() {}
void HostKeyboardFocus::giveBack() {}
void HostKeyboardFocus::watchPressedMenu() {}

bool HostKeyboardFocus::textFieldHoldsKeys() const { return false; }
bool HostKeyboardFocus::concerns (const juce::MouseEvent&) { return false; }
void HostKeyboardFocus::onMouse (const juce::MouseEvent&) {}
void HostKeyboardFocus::mouseDown (const juce::MouseEvent&) {}
void HostKeyboardFocus::globalFocusChanged (juce::Component*) {}

#endif

} // namespace tovan::compat
