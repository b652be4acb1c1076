#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace tovan::host::test
{
/** A connection of its own to the X display, beside the ones that the host's JUCE and the plug-in's
    JUCE open: it sees the screen as the user does.

    Bare Xvfb has no window manager, and JUCE only looks up the window-manager atoms that it needs:
    when they do not exist its first window fails with an X error that ends the process. `prepare`
    interns them before either JUCE talks to the display, and keeps the connection open for the
    whole process so that the atoms stay (a server without -noreset resets when its last client
    leaves).

    libX11 and libXdamage are loaded at run time, as JUCE loads libX11, so nothing links them.
    Message thread only. */
class DisplayProbe
{
public:
    /** The process's probe, connected at the first call; nullptr when no display is reachable. */
    static DisplayProbe* get();

    /** Connects and interns the window-manager atoms; false when there is no display. */
    static bool prepare() { return get() != nullptr; }

    ~DisplayProbe();

    /** The colour on the screen at a point, as 0xRRGGBB. */
    std::uint32_t pixelAt (int x, int y) const;

    /** The colours of a rectangle of the screen, row by row, as 0xRRGGBB; empty when it cannot be read. */
    std::vector<std::uint32_t> pixels (int x, int y, int width, int height) const;

    /** Whether the server can report what is drawn (the DAMAGE extension). */
    bool canCountUpdates() const noexcept { return damage != 0; }

    /** Starts counting screen updates afresh. */
    void resetUpdates();

    /** Reads what the server reported since the last call and says whether anything on the screen
        was drawn meanwhile. Each drawing clears the record, so successive calls separate updates. */
    bool takeUpdate();

private:
    DisplayProbe() = default;
    bool connect();

    struct Library;
    std::unique_ptr<Library> x;
    void* display = nullptr;
    unsigned long root = 0;
    unsigned long damage = 0;
    int damageEventBase = 0;
};
} // namespace tovan::host::test
