#include "gui/ArtworkAhead.h"
#include "gui/ArtworkShelf.h"
#include "gui/onyx/PlateRenderer.h"
#include "gui/onyx/ShadowCache.h"
#include "tests/gui/onyx/ImageCompare.h"
#include "tests/product/EditorTestSupport.h"

#include <gtest/gtest.h>

namespace vorlan
{
namespace
{
using tovan::ArtworkAhead;
using tovan::ArtworkShelf;
using tovan::onyx::Finish;

// Generous: a sanitizer build with every core busy draws the scale-3 artwork slowly. A wait ends as
// soon as its condition holds.
constexpr int waitLimitMs = 120000;
constexpr size_t imagesAhead = 6; // the stone, the two control plates, the strip's plate and glass shadows

bool pumpUntil (const std::function<bool()>& condition)
{
    for (int waited = 0; waited < waitLimitMs && !condition(); waited += 5)
        tovan::test::pumpMessages (5);
    return condition();
}

/** A processor of its own, with an editor opened and closed as a host does. */
struct Instance
{
    explicit Instance (float scale, Finish finish = Finish::purple)
    {
        processor->setUiScale (scale);
        tovan::onyx::setFinish (processor->apvts.state, finish);
    }

    ~Instance() { close(); }

    VorlanEditor& open()
    {
        editor.reset (dynamic_cast<VorlanEditor*> (processor->createEditor()));
        return *editor;
    }

    void close()
    {
        if (editor != nullptr)
            processor->editorBeingDeleted (editor.get());
        editor.reset();
    }

    /** The whole editor as its window shows it at the stored scale (the display's scale is 1). */
    juce::Image look() { return editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f); }

    std::unique_ptr<VorlanProcessor> processor = std::make_unique<VorlanProcessor>();
    std::unique_ptr<VorlanEditor> editor;
};

/** A temporary HOME and the skin state restored after, with no processor of its own: every
    processor draws ahead a moment after it is made, and the tests count what is drawn. */
class EditorWarmUp : public ::testing::Test
{
protected:
    EditorWarmUp() { tovan::UserSettings::reload(); }
    ~EditorWarmUp() override { tovan::UserSettings::reload(); }

    tovan::test::ScopedTempHome home;
    tovan::test::ScopedSkin skin { tovan::Skin::dark };
};

TEST_F (EditorWarmUp, TheFirstEditorFindsItsArtworkDrawnAndLooksAsAFreshOne)
{
    for (const auto& [scale, finish] : { std::pair { 1.0f, Finish::purple }, std::pair { 2.0f, Finish::black },
                                         std::pair { 1.5f, Finish::purple }, std::pair { 3.0f, Finish::black } })
    {
        SCOPED_TRACE (juce::String (scale) + (finish == Finish::black ? " black" : " purple"));
        ArtworkShelf::instance().clear();
        ArtworkAhead::forgetDrawn();
        tovan::onyx::ShadowCache::instance().clear();
        const auto startedBefore = ArtworkAhead::started();

        // As a host loads the plug-in, restores its state and leaves it a moment before the editor.
        Instance warmed (scale, finish);
        ASSERT_TRUE (pumpUntil ([] { return ArtworkShelf::instance().size() == imagesAhead; }));
        EXPECT_EQ (ArtworkAhead::started() - startedBefore, (int)imagesAhead);
        const auto heldBytes = ArtworkShelf::instance().bytes();

        const auto rendersBefore = tovan::onyx::plateRenderCount();
        auto& e = warmed.open();
        EXPECT_FALSE (e.plates.isDrawingPlates());
        EXPECT_FALSE (e.outputStrip.isDrawingPlate());
        EXPECT_FALSE (e.screen.isDrawingBackground());
        const auto look = warmed.look();
        EXPECT_EQ (tovan::onyx::plateRenderCount() - rendersBefore, 0) << "no plate drawn again";
        EXPECT_EQ (e.screen.backgroundRenders(), 0) << "nor the stone";
        EXPECT_EQ (ArtworkShelf::instance().size(), 0u) << "the editor took all of it";
        warmed.close();

        ArtworkShelf::instance().clear();
        tovan::onyx::ShadowCache::instance().clear(); // the fresh editor renders its shadows itself
        Instance fresh (scale, finish);
        fresh.open();
        EXPECT_EQ (tovan::test::countDifferentPixels (look, fresh.look(), 0), 0) << "the same picture";
        if (scale == 2.0f)
            std::cout << "[ warm-up ] holds " << heldBytes / 1024 << " KiB at scale 2\n";
    }
}

TEST_F (EditorWarmUp, AnEditorOpenedMidWarmUpTakesTheRendersUnderWay)
{
    for (const auto scale : { 1.0f, 2.0f })
    {
        SCOPED_TRACE (scale);
        ArtworkShelf::instance().clear();
        ArtworkAhead::forgetDrawn();
        tovan::onyx::ShadowCache::instance().clear();
        Instance host (scale);
        const auto rendersBefore = tovan::onyx::plateRenderCount();
        ArtworkAhead warmUp;
        warmUp.start (VorlanEditor::artworkAhead (*host.processor));
        ASSERT_EQ (warmUp.underWay(), imagesAhead);

        auto& e = host.open();
        EXPECT_FALSE (e.plates.isDrawingPlates()) << "no render of their own beside the one under way";
        EXPECT_FALSE (e.outputStrip.isDrawingPlate());
        EXPECT_FALSE (e.screen.isDrawingBackground());
        const auto look = host.look();
        EXPECT_EQ (tovan::onyx::plateRenderCount() - rendersBefore, 3) << "each plate once";
        EXPECT_EQ (e.screen.backgroundRenders(), 0);
        EXPECT_EQ (warmUp.underWay(), 0u) << "the paint took every image";
        host.close();

        ArtworkShelf::instance().clear();
        tovan::onyx::ShadowCache::instance().clear();
        Instance fresh (scale);
        fresh.open();
        EXPECT_EQ (tovan::test::countDifferentPixels (look, fresh.look(), 0), 0);
    }
}

TEST_F (EditorWarmUp, NothingIsDrawnAheadWhileAnEditorIsOpen)
{
    Instance host (2.0f);
    host.open();
    const auto before = ArtworkAhead::started();
    ArtworkAhead warmUp;
    warmUp.start (VorlanEditor::artworkAhead (*host.processor));
    EXPECT_EQ (ArtworkAhead::started(), before);
}

TEST_F (EditorWarmUp, AProcessorDroppedEarlyStartsNothingAndOneDroppedMidWarmUpStopsIt)
{
    const auto before = ArtworkAhead::started();
    {
        Instance scanned (2.0f); // a host that only scans the plug-in makes it and drops it
    }
    tovan::test::pumpMessages (tovan::DesktopAhead::delayMs + 100);
    EXPECT_EQ (ArtworkAhead::started(), before);

    {
        Instance dropped (2.0f);
        ASSERT_TRUE (pumpUntil ([&] { return ArtworkAhead::started() > before; }));
    } // its renders are cancelled or waited for here; the sanitizer build finds anything left
    tovan::test::pumpMessages (5 * ArtworkAhead::pollMs);
    EXPECT_LT (ArtworkShelf::instance().size(), imagesAhead) << "what was cut short never reaches the shelf";
}

TEST_F (EditorWarmUp, ASecondInstanceWithTheSameArtworkDrawsNothing)
{
    Instance first (2.0f), second (2.0f);
    const auto before = ArtworkAhead::started();
    ASSERT_TRUE (pumpUntil ([] { return ArtworkShelf::instance().size() == imagesAhead; }));
    tovan::test::pumpMessages (100);
    EXPECT_EQ (ArtworkAhead::started() - before, (int)imagesAhead);
}

} // namespace
} // namespace vorlan
