/*
 * Turns the embedded font bytes into shared typefaces and builds the fonts of each skin from them.
 * A Theme function picks the family by the current skin, adjusts the size and asks for a face; the
 * face comes from FontCache, which loads it on first use, and fontOn gives it its height. The size
 * factors differ per family and purpose, so the size a caller passes is nominal and seldom the
 * height of the font it gets. Since every face goes through the cache, these functions belong on
 * the message thread.
 */
#include "gui/Fonts.h"

#include "TovanAssets.h"

namespace tovan
{
namespace
{
struct FaceData
{
    const char* data;
    int size;
};

FaceData faceData (int slot)
{
    using namespace TovanAssets;
    // The row number is the slot number, so the rows must keep the order of FontCache::Slot: row 7
    // is interRegular, row 11 sedgwickAve. A new face needs its row and its enumerator at the same
    // place.
    static const FaceData table[FontCache::numSlots] = {
        { GeistRegular_ttf, GeistRegular_ttfSize },
        { GeistMedium_ttf, GeistMedium_ttfSize },
        { GeistSemiBold_ttf, GeistSemiBold_ttfSize },
        { GeistBold_ttf, GeistBold_ttfSize },
        { GeistExtraBold_ttf, GeistExtraBold_ttfSize },
        { RobotoCondensedMedium_ttf, RobotoCondensedMedium_ttfSize },
        { RobotoCondensedBold_ttf, RobotoCondensedBold_ttfSize },
        { InterRegular_ttf, InterRegular_ttfSize },
        { InterMedium_ttf, InterMedium_ttfSize },
        { InterSemiBold_ttf, InterSemiBold_ttfSize },
        { InterBold_ttf, InterBold_ttfSize },
        { SedgwickAveRegular_ttf, SedgwickAveRegular_ttfSize },
        { SedgwickAveDisplayRegular_ttf, SedgwickAveDisplayRegular_ttfSize },
    };
    return table[slot];
}

// The weight's numeric value is the offset into a family's run of slots, so both must stay in the
// same order. The clamp keeps a weight the family lacks from running into the next family:
// extraBold Inter stops at offset 3, its bold face.
int weightIndex (Weight weight, int heaviest) { return juce::jlimit (0, heaviest, static_cast<int> (weight)); }

juce::Typeface::Ptr geistFace (Weight weight)
{
    return FontCache::instance().typeface (FontCache::geistRegular + weightIndex (weight, 4));
}

juce::Typeface::Ptr plateFace (int index)
{
    return FontCache::instance().typeface (FontCache::robotoCondensedMedium + index);
}

juce::Typeface::Ptr interFace (Weight weight)
{
    return FontCache::instance().typeface (FontCache::interRegular + weightIndex (weight, 3));
}

juce::Font fontOn (const juce::Typeface::Ptr& face, float height)
{
    // A face that failed to load falls back to JUCE's default font rather than to nothing.
    return (face != nullptr ? juce::Font (face) : juce::Font()).withHeight (height);
}

bool onyxSkin() { return Theme::get().skin == Skin::onyx; }

/** Small sizes grow a little so that labels stay legible: under 13 becomes max(s + 1, 11). */
float smallSize (float size) { return size < 13.0f ? std::max (size + 1.0f, 11.0f) : size; }

// The limits lie halfway between the CSS hundreds, so an in-between weight goes to the nearest
// one: 640 gives semiBold, 650 bold. Everything under 450 is regular and everything from 750 up
// extraBold.
Weight weightForCss (int cssWeight)
{
    if (cssWeight < 450)
        return Weight::regular;
    if (cssWeight < 550)
        return Weight::medium;
    if (cssWeight < 650)
        return Weight::semiBold;
    if (cssWeight < 750)
        return Weight::bold;
    return Weight::extraBold;
}

bool keepsCase (const juce::String& word)
{
    // Checked first, with exact case, because dB, Hz, kHz and dBTP contain small letters and would
    // fail the capitals test below.
    static const juce::StringArray unitWords { "dB", "Hz", "kHz", "dBTP", "LUFS", "LU" };
    if (unitWords.contains (word))
        return true;

    // Only the letters A to Z count, so digits and signs neither help nor hurt: "EQ2" has two
    // capitals and keeps its case, "RESET" has five and does not. A word without such letters
    // returns false.
    int letters = 0;
    for (auto c : word)
    {
        const bool upper = c >= 'A' && c <= 'Z';
        const bool lower = c >= 'a' && c <= 'z';
        if (lower)
            return false;
        letters += upper ? 1 : 0;
    }
    return letters > 0 && letters < 5;
}
} // namespace

//==================================================================================================
FontCache& FontCache::instance()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (current == nullptr)
        current = new FontCache();
    return *current;
}

FontCache::~FontCache()
{
    // Clears the shared pointer so that a request after shutdown builds a new cache instead of
    // using the deleted one.
    if (current == this)
        current = nullptr;
}

juce::Typeface::Ptr FontCache::typeface (int slot)
{
    // The slot must be in range: the assertion checks it in debug builds only, and the array
    // access below relies on it.
    jassert (slot >= 0 && slot < numSlots);
    // A reference, so that assigning the loaded face below fills the cache itself.
    auto& face = slots[static_cast<size_t> (slot)];
    if (face == nullptr)
    {
        const auto bytes = faceData (slot);
        face = juce::Typeface::createSystemTypefaceFor (bytes.data, static_cast<size_t> (bytes.size));
        // JUCE hands back a nameless typeface for bytes it cannot parse: keep the slot empty so
        // that the next request tries again.
        if (face != nullptr && face->getName().isEmpty())
            face = nullptr;
    }
    return face;
}

//==================================================================================================
juce::Font geist (float size, Weight weight, bool /*tabular*/) { return fontOn (geistFace (weight), size); }

juce::Font plateFont (float size, Weight weight, bool /*tabular*/)
{
    const int index = weight >= Weight::extraBold ? 1 : 0;
    // The factor makes a nominal 10 a height of 13.55.
    return fontOn (plateFace (index), 1.355f * size).withExtraKerningFactor (0.02f);
}

juce::Font Theme::font (float size, Weight weight)
{
    // Inter is used at its nominal size but never under 12.5, while Geist is enlarged instead:
    // size 13 stays 13 on onyx and becomes 14.56 on the other skins.
    if (onyxSkin())
        return fontOn (interFace (weight), std::max (size, 12.5f));
    return geist (1.12f * size, weight, false);
}

juce::Font Theme::numeric (float size, Weight weight)
{
    // The small-size step comes before the family's factor: 10 becomes 11, then 14.905 on onyx or
    // 11.88 elsewhere.
    const auto s = smallSize (size);
    return onyxSkin() ? plateFont (s, weight, true) : geist (1.08f * s, weight, true);
}

juce::Font Theme::condensed (float size, Weight weight)
{
    return onyxSkin() ? plateFont (size, weight, false) : font (size, weight);
}

juce::Font Theme::label (float size)
{
    const auto s = smallSize (size);
    if (onyxSkin())
        return plateFont (s, Weight::semiBold, false);
    return geist (1.12f * s, Weight::medium, false).withExtraKerningFactor (0.01f);
}

juce::Font Theme::display (float size, int cssWeight)
{
    const auto w = weightForCss (cssWeight);
    if (onyxSkin())
        return plateFont (size, w, false);
    // Heavy weights are set visibly tighter than light ones. The onyx branch above returns earlier
    // and keeps the kerning of plateFont.
    return geist (1.12f * size, w, false).withExtraKerningFactor (w >= Weight::bold ? -0.025f : -0.005f);
}

juce::Font Theme::mono (float size, bool bold)
{
    const auto s = smallSize (size);
    if (onyxSkin())
        return plateFont (s, bold ? Weight::bold : Weight::semiBold, true);
    return geist (1.08f * s, bold ? Weight::semiBold : Weight::regular, true);
}

juce::Font Theme::screenLabel (float size)
{
    // Only the light skin differs here: it takes the smaller 1.08 factor and no extra kerning, and
    // the other skins share the label font.
    if (Theme::get().skin == Skin::light)
        return geist (1.08f * smallSize (size), Weight::medium, true);
    return label (size);
}

juce::Font Theme::pixel (float size)
{
    const auto s = smallSize (size);
    return onyxSkin() ? plateFont (s, Weight::semiBold, false) : geist (1.08f * s, Weight::medium, false);
}

juce::Font Theme::hand (float size, bool displayCut)
{
    return fontOn (FontCache::instance().typeface (displayCut ? FontCache::sedgwickAveDisplay : FontCache::sedgwickAve),
                   size);
}

juce::Typeface::Ptr Theme::typeface (Weight weight)
{
    // On onyx this is the plate face, split at extraBold as in plateFont, and not the Inter that
    // Theme::font uses. The result can be null, since the fallback to JUCE's default font happens
    // only in fontOn.
    if (onyxSkin())
        return plateFace (weight == Weight::extraBold ? 1 : 0);
    return geistFace (weight);
}

//==================================================================================================
juce::String printCase (const juce::String& text)
{
    juce::String result;
    result.preallocateBytes (text.getNumBytesAsUTF8());

    const auto appendWord = [&result] (const juce::String& word)
    { result << (keepsCase (word) ? word : word.toLowerCase()); };

    juce::String word;
    for (auto c : text)
    {
        if (c == ' ')
        {
            // Each space ends a word and is then written itself. Two spaces in a row append an
            // empty word between them, so the spacing of the text is kept.
            appendWord (word);
            result << ' ';
            word.clear();
        }
        else
        {
            word += c;
        }
    }
    // The last word has no space after it to trigger the append in the loop.
    appendWord (word);
    return result;
}

} // namespace tovan
