/*
 * Checks the embedded assets and the fonts built on them, from the raw data upwards. The first
 * group reads the resource table, the next asks FontCache for a typeface by slot number, and the
 * theme group compares the typeface inside each font a factory returns with the cached one by
 * pointer. Skin state is process-wide, so the skin-dependent tests hold a ScopedSkin while they
 * call the factories. The slot numbers in the factory table are those listed in the cache test.
 * The last test covers the casing of printed labels and needs no font.
 */
#include "gui/Fonts.h"
#include "tests/gui/GuiTestSupport.h"

#include "TovanAssets.h"

#include <gtest/gtest.h>

namespace tovan
{
namespace
{
using test::ScopedSkin;

// The two arrays run in parallel: entry i of names is the identifier and entry i of files the
// original file name of the same resource. A new asset needs a line at the same position in both,
// and a new count.
TEST (TovanAssets, FourteenResourcesInOrder)
{
    const char* names[] = { "GeistRegular_ttf",
                            "GeistMedium_ttf",
                            "GeistSemiBold_ttf",
                            "GeistBold_ttf",
                            "GeistExtraBold_ttf",
                            "RobotoCondensedMedium_ttf",
                            "RobotoCondensedBold_ttf",
                            "InterRegular_ttf",
                            "InterMedium_ttf",
                            "InterSemiBold_ttf",
                            "InterBold_ttf",
                            "SedgwickAveRegular_ttf",
                            "SedgwickAveDisplayRegular_ttf",
                            "norvaneb_png" };
    const char* files[] = { "Geist-Regular.ttf",
                            "Geist-Medium.ttf",
                            "Geist-SemiBold.ttf",
                            "Geist-Bold.ttf",
                            "Geist-ExtraBold.ttf",
                            "RobotoCondensed-Medium.ttf",
                            "RobotoCondensed-Bold.ttf",
                            "Inter-Regular.ttf",
                            "Inter-Medium.ttf",
                            "Inter-SemiBold.ttf",
                            "Inter-Bold.ttf",
                            "SedgwickAve-Regular.ttf",
                            "SedgwickAveDisplay-Regular.ttf",
                            "norvane-b.png" };

    // Stops the test here when the count differs, because the loop below indexes both tables up to
    // 13.
    ASSERT_EQ (TovanAssets::namedResourceListSize, 14);
    for (int i = 0; i < 14; ++i)
    {
        EXPECT_STREQ (TovanAssets::namedResourceList[i], names[i]);
        EXPECT_STREQ (TovanAssets::originalFilenames[i], files[i]);
        // Starts at a value no resource can have, so a lookup that leaves size untouched fails the
        // check below.
        int size = -1;
        EXPECT_NE (TovanAssets::getNamedResource (names[i], size), nullptr) << names[i];
        EXPECT_GT (size, 1000) << names[i];
    }
}

TEST (TovanAssets, LookupByResourceNameOnly)
{
    int size = -1;
    // Compares addresses, not text: the lookup must hand out the embedded array itself.
    EXPECT_EQ (TovanAssets::getNamedResource ("InterBold_ttf", size), TovanAssets::InterBold_ttf);
    EXPECT_EQ (size, TovanAssets::InterBold_ttfSize);

    // A file name, an empty name, the wrong case and a null pointer must all miss. The cast gives
    // the list one element type; a bare nullptr would not compile here.
    for (const char* unknown : { "Inter-Bold.ttf", "", "interbold_ttf", static_cast<const char*> (nullptr) })
    {
        // Set again on each pass, otherwise the 0 written by the previous miss would hide a call
        // that writes nothing.
        size = -1;
        EXPECT_EQ (TovanAssets::getNamedResource (unknown, size), nullptr);
        EXPECT_EQ (size, 0);
    }

    EXPECT_STREQ (TovanAssets::getNamedResourceOriginalFilename ("norvaneb_png"), "norvane-b.png");
    // This lookup also takes the identifier; passing it a file name finds nothing.
    EXPECT_EQ (TovanAssets::getNamedResourceOriginalFilename ("norvane-b.png"), nullptr);
}

TEST (TovanAssets, LogoIsA90By240RgbaPng)
{
    const auto logo = juce::ImageFileFormat::loadFrom (TovanAssets::norvaneb_png,
                                                       static_cast<size_t> (TovanAssets::norvaneb_pngSize));
    ASSERT_TRUE (logo.isValid());
    EXPECT_EQ (logo.getWidth(), 90);
    EXPECT_EQ (logo.getHeight(), 240);
    EXPECT_TRUE (logo.hasAlphaChannel());
    EXPECT_EQ (logo.getPixelAt (0, 0).getAlpha(), 0) << "transparent ground";
    // Half of 90 by 240, so the very centre of the image.
    EXPECT_GT (logo.getPixelAt (45, 120).getAlpha(), 200) << "ink in the middle of the monogram";
}

//==================================================================================================
TEST (FontCache, EveryFaceLoadsWithItsFamilyAndStyle)
{
    struct Case
    {
        int slot;
        const char* family;
        const char* style;
    };
    // Slots 0 to 4 are Geist, 5 and 6 Roboto Condensed, 7 to 10 Inter, 11 and 12 the two
    // handwriting faces. That makes 13 slots for 14 resources, as the PNG has none. Reordering the
    // slots breaks the bare numbers used in the tests below.
    const Case cases[] = {
        { 0, "Geist", "Regular" },
        { 1, "Geist", "Medium" },
        { 2, "Geist", "SemiBold" },
        { 3, "Geist", "Bold" },
        { 4, "Geist", "ExtraBold" },
        { 5, "Roboto Condensed", "Medium" },
        { 6, "Roboto Condensed", "Bold" },
        { 7, "Inter", "Regular" },
        { 8, "Inter", "Medium" },
        { 9, "Inter", "SemiBold" },
        { 10, "Inter", "Bold" },
        { 11, "Sedgwick Ave", "Regular" },
        { 12, "Sedgwick Ave Display", "Regular" },
    };
    for (const auto& c : cases)
    {
        const auto face = FontCache::instance().typeface (c.slot);
        // Asserted, because the next lines dereference the pointer.
        ASSERT_NE (face, nullptr) << c.slot;
        EXPECT_EQ (face->getName(), c.family) << c.slot;
        EXPECT_EQ (face->getStyle(), c.style) << c.slot;
        EXPECT_GT (face->getStringWidth ("Mix"), 0.0f) << c.slot << " has outlines";
    }
}

TEST (FontCache, ParsesEachFaceOnce)
{
    auto& cache = FontCache::instance();
    EXPECT_EQ (&cache, &FontCache::instance());
    const auto first = cache.typeface (FontCache::interRegular);
    EXPECT_EQ (first.get(), cache.typeface (FontCache::interRegular).get());

    // Under onyx the regular text face is Inter, slot 7, which is what first holds. Under dark the
    // same factory picks Geist, slot 0, and the comparison would fail.
    ScopedSkin onyx (Skin::onyx);
    EXPECT_EQ (Theme::font (12.0f).getTypefacePtr().get(), first.get()) << "factories share the cached face";
    EXPECT_EQ (Theme::font (30.0f).getTypefacePtr().get(), first.get());
}

//==================================================================================================
struct FactoryCase
{
    const char* what;
    Skin skin;
    // A function rather than a finished font: the table is built before any skin is applied, and
    // the factory must run under the skin of its own row.
    std::function<juce::Font()> make;
    float height;
    // Index into FontCache of the expected typeface.
    int slot;
    // Extra space between letters as a proportion of the font height, so 0.02 at height 20 adds
    // 0.4 pixels.
    float kerning;
};

TEST (ThemeFonts, FactoriesPickFaceHeightAndTracking)
{
    using W = Weight;
    const float onyxFactor = 1.355f;
    // Most heights are an adjusted size times a skin factor. Numeric 12 is expected as 13, giving
    // 13 * 1.08 = 14.04 under dark and 13 * 1.355 = 17.615 under onyx; numeric 13 stays 13, and
    // numeric 9 becomes 11. The display rows pin numeric weights to faces: 449 is regular, 550
    // semi-bold, 700 bold and 800 extra-bold. The plateFont rows expect Roboto Condensed under
    // dark and the geist row expects Geist under onyx, so these two do not follow the skin.
    const FactoryCase cases[] = {
        { "font 10 onyx", Skin::onyx, [] { return Theme::font (10, W::regular); }, 12.5f, 7, 0 },
        { "font 20 onyx", Skin::onyx, [] { return Theme::font (20, W::medium); }, 20, 8, 0 },
        { "font extraBold onyx", Skin::onyx, [] { return Theme::font (14, W::extraBold); }, 14, 10, 0 },
        { "font 10 dark", Skin::dark, [] { return Theme::font (10, W::regular); }, 11.2f, 0, 0 },
        { "font semiBold light", Skin::light, [] { return Theme::font (13, W::semiBold); }, 1.12f * 13, 2, 0 },
        { "numeric 12 onyx", Skin::onyx, [] { return Theme::numeric (12, W::semiBold); }, 13 * onyxFactor, 5, 0.02f },
        { "numeric 12 dark", Skin::dark, [] { return Theme::numeric (12, W::semiBold); }, 13 * 1.08f, 2, 0 },
        { "numeric 9 dark", Skin::dark, [] { return Theme::numeric (9, W::regular); }, 11 * 1.08f, 0, 0 },
        { "numeric 13 dark", Skin::dark, [] { return Theme::numeric (13, W::regular); }, 13 * 1.08f, 0, 0 },
        { "numeric extraBold onyx", Skin::onyx, [] { return Theme::numeric (14, W::extraBold); }, 14 * onyxFactor, 6,
          0.02f },
        { "condensed onyx", Skin::onyx, [] { return Theme::condensed (10, W::bold); }, 10 * onyxFactor, 5, 0.02f },
        { "condensed dark", Skin::dark, [] { return Theme::condensed (10, W::bold); }, 11.2f, 3, 0 },
        { "label 10 onyx", Skin::onyx, [] { return Theme::label (10); }, 11 * onyxFactor, 5, 0.02f },
        { "label 10 dark", Skin::dark, [] { return Theme::label (10); }, 11 * 1.12f, 1, 0.01f },
        { "display 700 dark", Skin::dark, [] { return Theme::display (20, 700); }, 22.4f, 3, -0.025f },
        { "display 449 dark", Skin::dark, [] { return Theme::display (20, 449); }, 22.4f, 0, -0.005f },
        { "display 550 light", Skin::light, [] { return Theme::display (20, 550); }, 22.4f, 2, -0.005f },
        { "display 800 dark", Skin::dark, [] { return Theme::display (20, 800); }, 22.4f, 4, -0.025f },
        { "display 800 onyx", Skin::onyx, [] { return Theme::display (20, 800); }, 20 * onyxFactor, 6, 0.02f },
        { "mono bold onyx", Skin::onyx, [] { return Theme::mono (12, true); }, 13 * onyxFactor, 5, 0.02f },
        { "mono bold dark", Skin::dark, [] { return Theme::mono (12, true); }, 13 * 1.08f, 2, 0 },
        { "mono dark", Skin::dark, [] { return Theme::mono (14, false); }, 14 * 1.08f, 0, 0 },
        { "screenLabel light", Skin::light, [] { return Theme::screenLabel (10); }, 11 * 1.08f, 1, 0 },
        { "screenLabel dark", Skin::dark, [] { return Theme::screenLabel (10); }, 11 * 1.12f, 1, 0.01f },
        { "screenLabel onyx", Skin::onyx, [] { return Theme::screenLabel (10); }, 11 * onyxFactor, 5, 0.02f },
        { "pixel onyx", Skin::onyx, [] { return Theme::pixel (8); }, 11 * onyxFactor, 5, 0.02f },
        { "pixel light", Skin::light, [] { return Theme::pixel (8); }, 11 * 1.08f, 1, 0 },
        { "hand", Skin::dark, [] { return Theme::hand (30, false); }, 30, 11, 0 },
        { "hand display", Skin::onyx, [] { return Theme::hand (30, true); }, 30, 12, 0 },
        { "plateFont bold", Skin::dark, [] { return plateFont (10, W::bold, false); }, 13.55f, 5, 0.02f },
        { "plateFont extraBold", Skin::dark, [] { return plateFont (10, W::extraBold, false); }, 13.55f, 6, 0.02f },
        { "geist", Skin::onyx, [] { return geist (10, W::extraBold, true); }, 10, 4, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Must stand before the make call, and it ends with the loop body, so no row inherits the
        // skin of the one before.
        ScopedSkin skin (c.skin);
        const auto font = c.make();
        // The heights are products of floats, so a small tolerance replaces exact equality.
        EXPECT_NEAR (font.getHeight(), c.height, 1e-4f);
        EXPECT_EQ (font.getTypefacePtr().get(), FontCache::instance().typeface (c.slot).get());
        EXPECT_FLOAT_EQ (font.getExtraKerningFactor(), c.kerning);
    }
}

TEST (ThemeFonts, TypefacePerSkin)
{
    {
        ScopedSkin onyx (Skin::onyx);
        // Under onyx, bold maps to Roboto Condensed Medium and extra-bold to Roboto Condensed
        // Bold, one step lighter than the requested names.
        EXPECT_EQ (Theme::typeface (Weight::bold).get(), FontCache::instance().typeface (5).get());
        EXPECT_EQ (Theme::typeface (Weight::extraBold).get(), FontCache::instance().typeface (6).get());
    }
    ScopedSkin dark (Skin::dark);
    EXPECT_EQ (Theme::typeface (Weight::medium).get(), FontCache::instance().typeface (1).get());
}

TEST (ThemeFonts, HeightChangesKeepTheEmbeddedFace)
{
    // Text fitting shrinks theme fonts; the face must survive that (a restyle would not).
    ScopedSkin onyx (Skin::onyx);
    const auto font = Theme::label (12);
    // Both calls return changed copies, so font keeps its own height and face for the comparison.
    const auto smaller = font.withHeight (font.getHeight() * 0.8f).withExtraKerningFactor (0.0f);
    EXPECT_EQ (smaller.getTypefacePtr().get(), font.getTypefacePtr().get());
}

//==================================================================================================
TEST (PrintCase, LabelCasing)
{
    struct Case
    {
        const char* in;
        const char* out;
    };
    // Short capital words such as LFO, LUFS and MONO keep their case, while the six letters of
    // STEREO are lowered. Units written the usual way stay, but "Db" is not one and becomes "db".
    // Runs of spaces and trailing spaces come through unchanged.
    const Case cases[] = {
        { "", "" },
        { "  ", "  " },
        { "LUFS Target", "LUFS target" },
        { "Rate Hz", "rate Hz" },
        { "Mono Check", "mono check" },
        { "LFO Rate", "LFO rate" },
        { "A/B", "A/B" },
        { "kHz", "kHz" },
        { "dB", "dB" },
        { "dBTP", "dBTP" },
        { "LU", "LU" },
        { "HZ", "HZ" },
        { "Db", "db" },
        { "STEREO", "stereo" },
        { "MONO", "MONO" },
        { "Output  Gain ", "output  gain " },
        { "12 ms", "12 ms" },
        { "Höhe", "höhe" },
        { "ÄBC", "ÄBC" }, // only the ASCII letters count
    };
    // Both strings are wrapped as UTF-8, since a juce::String made from a plain char pointer
    // expects ASCII and would garble the umlauts.
    for (const auto& c : cases)
        EXPECT_EQ (printCase (juce::CharPointer_UTF8 (c.in)), juce::String (juce::CharPointer_UTF8 (c.out))) << c.in;
}

} // namespace
} // namespace tovan
