/*
 * Paints the header bar, closed and with its preset browser open, in the three skins and writes
 * the sheets as PNG files for viewing; little is asserted. The fixture prepares the presets for a
 * test, then `sheet` builds a new stage per skin, lets the caller prepare it and stacks its
 * snapshot under the previous one. A skin must be in force before its stage is built, because the
 * stage's constructor reads the theme for its colours and for the header's position.
 */
#include "gui/HeaderBar.h"
#include "gui/LookAndFeel.h"
#include "tests/gui/HeaderTestSupport.h"

#include <gtest/gtest.h>

namespace tovan
{
namespace
{
using test::mouseEventAt;

/** A piece of the editor's content: the skin's background with the header across the top (inset
    on the light skin as the shell insets it into the device case) and room below for the browser. */
class Stage : public juce::Component
{
public:
    static constexpr int stageWidth = 820;

    Stage (TovanProcessor& processor, int height)
        : header (processor, "Vorlan")
    {
        lookAndFeel->refreshColours(); // the search field and the prompts are JUCE's, dressed by it
        setLookAndFeel (&lookAndFeel.getObject());
        setSize (stageWidth, height);
        addAndMakeVisible (header);
        if (Theme::get().skin == Skin::light)
            header.setBounds (26, 14, stageWidth - 52, 52);
        else
            header.setBounds (0, 0, stageWidth, 52);
    }

    void paint (juce::Graphics& g) override
    {
        const auto& theme = Theme::get();
        g.fillAll (theme.skin == Skin::light ? theme.widget : theme.skin == Skin::onyx ? theme.base : theme.window);
    }

    // The body runs before the members are destroyed, so the stage lets go of the look-and-feel
    // while the shared pointer still holds it. JUCE asserts when a look-and-feel is deleted while
    // a component still uses it.
    ~Stage() override { setLookAndFeel (nullptr); }

    juce::SharedResourcePointer<LookAndFeel> lookAndFeel;
    HeaderBar header;
};

class HeaderSnapshots : public test::PresetGuiFixture
{
protected:
    HeaderSnapshots()
    {
        product.presets.saveUserPreset ("Glass Corridor at Dusk with Long Tails", "a long name");
        product.presets.saveUserPreset ("Mine", "short");
        // Entries are found by name after both saves, so nothing here depends on where the new
        // presets land in the list.
        product.presets.setFavourite (entryNamed ("Square Wide"), true);
        product.presets.load (entryNamed ("Glass Corridor at Dusk with Long Tails"));
        product.turn ("gain", 3.0f); // the edit mark shows
        test::pumpMessages (20);
    }

    /** Paints one image per skin, stacked, at a scale; `make` builds and prepares the stage. */
    juce::Image sheet (float scale, int stageHeight, const std::function<void (Stage&)>& prepare)
    {
        const auto w = juce::roundToInt (Stage::stageWidth * scale);
        const auto h = juce::roundToInt (static_cast<float> (stageHeight) * scale);
        // Sized in output pixels: a stage height of 80 at scale 2 gives shots of 1640 x 160 and a
        // sheet of 1640 x 480.
        juce::Image image (juce::Image::ARGB, w, 3 * h, true);
        juce::Graphics g (image);
        int y = 0;
        for (const auto skin : { Skin::light, Skin::dark, Skin::onyx })
        {
            // Declared before the stage, so the stage is also destroyed while its own skin is
            // still applied.
            test::ScopedSkin applied (skin);
            Stage stage (product, stageHeight);
            stage.header.refresh();
            prepare (stage);
            const auto shot = stage.createComponentSnapshot (stage.getLocalBounds(), true, scale);
            g.drawImageAt (shot, 0, y);
            y += h;
        }
        return image;
    }
};

TEST_F (HeaderSnapshots, HeaderInTheThreeSkins)
{
    for (const auto scale : { 1.0f, 2.0f })
    {
        const auto image = sheet (scale, 80, [] (Stage&) {});
        EXPECT_FALSE (test::inkBounds (image).isEmpty());
        test::writePng (image,
                        test::snapshotFolder().getChildFile ("header-skins@" + juce::String (scale, 0) + "x.png"));
    }
}

TEST_F (HeaderSnapshots, OpenBrowserInTheThreeSkins)
{
    for (const auto scale : { 1.0f, 2.0f })
    {
        for (const auto& query : { juce::String(), juce::String ("a") })
        {
            const auto image =
                sheet (scale, 500,
                       [&query] (Stage& stage)
                       {
                           stage.header.showPresetBrowser (query);
                           auto* browser = stage.header.getBrowser();
                           // A failed assertion returns from this lambda, not from the test: the
                           // sheet is still painted and written, and the test is marked as failed.
                           ASSERT_NE (browser, nullptr);
                           browser->moveHighlight (2);
                           const auto hovered = browser->rowOfEntry (0);
                           // The pointer goes 9 px below the top of entry 0's row, so the hover is
                           // painted in the same picture as the moved highlight.
                           browser->mouseMove (mouseEventAt (
                               browser->list, { 40.0f, static_cast<float> (hovered * PresetBrowser::rowHeight + 9) }));
                       });
            test::writePng (image, test::snapshotFolder().getChildFile (juce::String ("browser-") +
                                                                        (query.isEmpty() ? "grouped" : "search") + "@" +
                                                                        juce::String (scale, 0) + "x.png"));
        }
    }
}

} // namespace
} // namespace tovan
