#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tovan::onyx
{

/** The stone finish of the onyx skin. Stored with the plug-in state as the int "onyxFinish". */
enum class Finish : int
{
    black = 0,
    purple = 1
};

/** The fixed colours of one finish, read by the plate renderer and the glass painter. */
struct Palette
{
    juce::Colour stoneStart, stoneMid, stoneEnd;
    juce::Colour tint, tintAlt;
    juce::Colour bodyLight, bodyMid, bodyDark, bodyDeep;
    juce::Colour screwLight, screwMid, screwDark;
    juce::Colour glassTop, glassBottom;
};

/** The palette of a finish; any value other than purple gets the black palette. */
const Palette& paletteFor (Finish finish);

/** The colours every onyx painter, control and screen shares. */
namespace colours
{
inline const juce::Colour stone { 0xff050506 };
inline const juce::Colour pearl { 0xffeeeef1 };
inline const juce::Colour pearlBright { 0xfff4f4f7 };
inline const juce::Colour lilac { 0xffdcdde2 };
inline const juce::Colour ice { 0xffd4d5da };
inline const juce::Colour bolt { 0xffe6e6ea };
inline const juce::Colour boltBright { 0xfff4f4f7 };
inline const juce::Colour slabViolet { 0xff1b1834 };
inline const juce::Colour slabBlue { 0xff131a32 };
inline const juce::Colour clip { 0xffff3b30 };
} // namespace colours

/** The finish stored on a plug-in state tree: a missing "onyxFinish" or the integer 1 is purple,
    anything else black. */
Finish finishOf (const juce::ValueTree& state);

/** Stores the finish as "onyxFinish" (1 purple, 0 black), outside the undo history. */
void setFinish (juce::ValueTree& state, Finish finish);

/** Appends the "Colour" submenu (Purple, Black) to a menu. Choosing an item stores the finish on
    the given tree without undo, then calls onChange when it is set. Message thread only. */
void addFinishMenu (juce::PopupMenu& parent, juce::ValueTree state, std::function<void()> onChange);

} // namespace tovan::onyx
