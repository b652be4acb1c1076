/*
 * Keeps the chosen finish as one integer property on a state tree and maps it to a fixed set of
 * colours. finishOf and the menu's ticks read it through the same helper, so they agree on a
 * missing or odd value. A menu choice stores the finish before it runs the callback, which can
 * therefore read the new one back.
 */
#include "gui/onyx/Palette.h"

namespace tovan::onyx
{
namespace
{
const juce::Identifier finishId { "onyxFinish" };

constexpr int purpleValue = static_cast<int> (Finish::purple);

int storedFinish (const juce::ValueTree& state)
{
    // Read as an integer so that the text "1" of a restored state counts as 1.
    return static_cast<int> (state.getProperty (finishId, purpleValue));
}

juce::Colour rgb (int r, int g, int b)
{
    return juce::Colour (static_cast<juce::uint8> (r), static_cast<juce::uint8> (g), static_cast<juce::uint8> (b));
}

juce::Colour argb (juce::uint32 value) { return juce::Colour (value); }
} // namespace

const Palette& paletteFor (Finish finish)
{
    // The values fill Palette by position, so reordering its fields would silently swap colours.
    // Static storage keeps the returned reference valid after the call.
    static const Palette dark {
        rgb (24, 24, 27),  rgb (10, 10, 12),  rgb (17, 17, 20),  rgb (232, 234, 240), rgb (214, 216, 222),
        argb (0xffcbcbd0), argb (0xff4d4d52), argb (0xff1b1b1e), argb (0xff070709),   argb (0xff8c8c92),
        argb (0xff36363c), argb (0xff0c0c0e), argb (0xff070709), argb (0xff141416),
    };
    static const Palette purple {
        rgb (32, 25, 64),  rgb (18, 14, 38),  rgb (25, 19, 52),  rgb (222, 210, 255), rgb (170, 195, 255),
        argb (0xffc4b8f2), argb (0xff4b3f86), argb (0xff1a1533), argb (0xff07060d),   argb (0xff8d84b3),
        argb (0xff3a3360), argb (0xff0d0b18), argb (0xff07060f), argb (0xff141127),
    };
    return finish == Finish::purple ? purple : dark;
}

Finish finishOf (const juce::ValueTree& state)
{
    return storedFinish (state) == purpleValue ? Finish::purple : Finish::black;
}

void setFinish (juce::ValueTree& state, Finish finish)
{
    state.setProperty (finishId, finish == Finish::purple ? 1 : 0, nullptr);
}

void addFinishMenu (juce::PopupMenu& parent, juce::ValueTree state, std::function<void()> onChange)
{
    const auto choose = [&state, &onChange] (Finish finish)
    {
        // The item runs after this function has returned, so it holds its own copies; a copied
        // ValueTree still refers to the same underlying tree.
        return [tree = state, callback = onChange, finish]() mutable
        {
            setFinish (tree, finish);
            if (callback)
                callback();
        };
    };

    juce::PopupMenu menu;
    menu.addItem ("Purple", true, storedFinish (state) == purpleValue, choose (Finish::purple));
    // Tested as "not purple", so a stored 7 ticks Black and exactly one item is ticked.
    menu.addItem ("Black", true, storedFinish (state) != purpleValue, choose (Finish::black));
    parent.addSubMenu ("Colour", menu, true);
}

} // namespace tovan::onyx
