#pragma once

#include "gui/Theme.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace tovan
{

/** The embedded faces as typefaces, each parsed once from the plug-in's resources on first request
    and shared from then on. JUCE's shutdown deletes the cache (releasing every typeface); a later
    request builds a new one.

    Threads: message thread only, no locks. */
class FontCache : public juce::DeletedAtShutdown
{
public:
    enum Slot : int
    {
        geistRegular = 0, // Geist, weights regular to extraBold in slots 0 to 4
        robotoCondensedMedium = 5,
        robotoCondensedBold = 6,
        interRegular = 7, // Inter, weights regular to bold in slots 7 to 10
        sedgwickAve = 11,
        sedgwickAveDisplay = 12,
        numSlots = 13
    };

    static FontCache& instance();
    ~FontCache() override;

    /** The slot's typeface, or null when its bytes do not load (the next request tries again). */
    juce::Typeface::Ptr typeface (int slot);

private:
    FontCache() = default;

    std::array<juce::Typeface::Ptr, numSlots> slots;
    static inline FontCache* current = nullptr;
};

/** A Geist font of the weight at the given height. `tabular` asks for tabular digits; the JUCE
    version in use cannot switch OpenType features, so Geist keeps its proportional digits. */
juce::Font geist (float size, Weight weight, bool tabular);

/** The onyx skin's engraved-label font: Roboto Condensed (Bold only for Weight::extraBold, else
    Medium) at 1.355 x size with extra kerning 0.02. Its digits are tabular already. */
juce::Font plateFont (float size, Weight weight, bool tabular);

/** The label casing rule: each space-separated word is lower-cased unless its letters are fewer
    than five capitals or it is one of the unit words dB, Hz, kHz, dBTP, LUFS, LU. */
juce::String printCase (const juce::String& text);

} // namespace tovan
