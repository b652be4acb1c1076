/*
 * Checks that artwork can be drawn on other threads before it is needed and handed over under its
 * key. The helpers build images whose drawing takes a known time or goes on until cancelled, so
 * that a test can look at a render before, during and after its run. Finished images are looked
 * for on the shared ArtworkShelf, and most waits pump messages meanwhile. The shelf and the count
 * of started renders outlive a single warm-up, so tests compare counts with one read beforehand
 * and use keys of their own. The last two tests cover DesktopAhead, which asks for its list of
 * images after a delay.
 */
#include "gui/ArtworkAhead.h"
#include "gui/ArtworkShelf.h"
#include "gui/DesktopAhead.h"
#include "support/StateTestProduct.h" // pumpMessages

#include <gtest/gtest.h>

#include <thread>

namespace tovan
{
namespace
{
// Generous: a sanitizer build with every core busy starts threads slowly. A wait ends as soon as
// its condition holds.
constexpr int waitLimitMs = 60000;

/** Dispatches messages until the condition holds or the limit passes; whether it holds. */
bool pumpUntil (const std::function<bool()>& condition)
{
    // The condition is asked before each pump of 5 ms, so one that already holds costs no wait;
    // the limit of 60000 allows 12000 rounds.
    for (int waited = 0; waited < waitLimitMs && !condition(); waited += 5)
        test::pumpMessages (5);
    // Asked afresh, so a condition met during the last pump still counts. It must therefore bear
    // being asked again after it has held.
    return condition();
}

/** An image of one colour, drawn slowly enough to be caught under way. */
AheadImage colourImage (const juce::String& key, juce::Colour colour, int drawMs = 30)
{
    // The first function makes the image with its pixels not cleared, the second fills it. This
    // drawing ignores the cancel flag and sleeps its full time.
    return { key, [] { return juce::Image (juce::Image::ARGB, 16, 8, false); },
             [colour, drawMs] (juce::Image image, const std::atomic<bool>&)
             {
                 // The sleep comes before the fill, so finding the colour in an image proves that
                 // the drawing was waited for to its end.
                 std::this_thread::sleep_for (std::chrono::milliseconds (drawMs));
                 image.clear (image.getBounds(), colour);
                 return image;
             } };
}

/** How many endless drawings have begun, and how many of them were cancelled. */
struct EndlessDraws
{
    // Atomic, because the drawings count on their own threads while the test reads.
    std::atomic<int> begun { 0 }, cancelled { 0 };

    /** Waits (without pumping messages) until `count` drawings have begun. */
    bool waitForBegun (int count) const
    {
        // Only sleeps, so the drawings have to begin without any help from the message loop.
        for (int waited = 0; waited < waitLimitMs && begun < count; ++waited)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        return begun >= count;
    }
};

/** An image whose drawing lasts until it is cancelled (or a long while). */
AheadImage endlessImage (const juce::String& key, EndlessDraws& draws)
{
    // The drawing keeps a reference to draws, so draws must outlive it. The tests declare it
    // before the object that runs the drawing, which is therefore destroyed first.
    return { key, [] { return juce::Image (juce::Image::ARGB, 16, 8, false); },
             [&draws] (juce::Image image, const std::atomic<bool>& cancelled)
             {
                 ++draws.begun;
                 // Ends by itself after 10000 sleeps of 1 ms, at least ten seconds. A cancel that
                 // never comes then shows as a missing count in cancelled instead of a hang.
                 for (int i = 0; i < 10000 && !cancelled; ++i)
                     std::this_thread::sleep_for (std::chrono::milliseconds (1));
                 if (cancelled)
                     ++draws.cancelled;
                 return image;
             } };
}

TEST (ArtworkAhead, PutsEachImageOnTheShelfUnderItsKeyOnceItEnds)
{
    auto& shelf = ArtworkShelf::instance();
    // The count covers earlier warm-ups too, so the tests look at the difference.
    const auto before = ArtworkAhead::started();
    ArtworkAhead warmUp;
    warmUp.start ({ colourImage ("a", juce::Colours::red), colourImage ("b", juce::Colours::blue),
                    colourImage ("c", juce::Colours::green) });
    EXPECT_EQ (ArtworkAhead::started() - before, 3);
    EXPECT_TRUE (ArtworkAhead::isUnderWay ("c"));
    EXPECT_FALSE (shelf.holds ("a")) << "nothing before it has been drawn";

    ASSERT_TRUE (pumpUntil ([&] { return warmUp.underWay() == 0; }));
    EXPECT_FALSE (ArtworkAhead::isUnderWay ("c"));
    for (const auto& [key, colour] : { std::pair { "a", juce::Colours::red }, std::pair { "b", juce::Colours::blue },
                                       std::pair { "c", juce::Colours::green } })
    {
        // Each key has its own colour, so the pixel also shows that no two images were swapped.
        const auto image = shelf.take (key);
        ASSERT_TRUE (image.isValid()) << key;
        EXPECT_EQ (image.getPixelAt (5, 5), colour) << key;
    }
}

TEST (ArtworkAhead, DrawsNothingTwiceInTheProcess)
{
    auto& shelf = ArtworkShelf::instance();
    // Put on the shelf by hand, so this key counts as held though it was never drawn ahead. That
    // difference matters at the end of the test.
    shelf.put ("kept", juce::Image (juce::Image::ARGB, 4, 4, true));
    const auto before = ArtworkAhead::started();

    ArtworkAhead first, second, later;
    first.start ({ colourImage ("kept", juce::Colours::red), colourImage ("new", juce::Colours::red) });
    EXPECT_EQ (ArtworkAhead::started() - before, 1) << "what the shelf holds is not drawn";
    second.start ({ colourImage ("new", juce::Colours::red) });
    EXPECT_EQ (ArtworkAhead::started() - before, 1) << "what another warm-up draws is not drawn again";
    // The render of "new" stays with first; second does not wait for it or count it as its own.
    EXPECT_EQ (second.underWay(), 0u);

    ASSERT_TRUE (pumpUntil ([&] { return first.underWay() == 0; }));
    shelf.clear(); // an editor took the images and the shelf let them go since
    // With the shelf empty, "kept" is drawn ahead for the first time, while "new" was already
    // drawn by first. One more start takes the difference from 1 to 2.
    later.start ({ colourImage ("kept", juce::Colours::red), colourImage ("new", juce::Colours::red) });
    EXPECT_EQ (ArtworkAhead::started() - before, 2) << "a key once drawn ahead is not drawn ahead again";
}

TEST (ArtworkAhead, AnImageUnderWayIsTakenFromItsWarmUpAndNotShelvedAfter)
{
    auto& shelf = ArtworkShelf::instance();
    ArtworkAhead warmUp;
    warmUp.start ({ colourImage ("slow", juce::Colours::orange, 100) });
    ASSERT_TRUE (ArtworkAhead::isUnderWay ("slow"));

    // Asked for while the 100 ms drawing still runs, so this call has to block until the image is
    // complete.
    const auto image = ArtworkAhead::take ("slow");
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getPixelAt (0, 0), juce::Colours::orange) << "waited for its end";
    EXPECT_FALSE (ArtworkAhead::isUnderWay ("slow"));
    EXPECT_FALSE (ArtworkAhead::take ("slow").isValid()) << "held once only";

    // Several poll periods pass, so that a late shelving of the image already taken would show up.
    test::pumpMessages (5 * ArtworkAhead::pollMs);
    EXPECT_FALSE (shelf.holds ("slow"));
    EXPECT_EQ (shelf.size(), 0u);

    // A key without a render gives an invalid image and does not wait.
    EXPECT_FALSE (ArtworkAhead::take ("never asked").isValid());
}

TEST (ArtworkAhead, AWarmUpThatGoesCancelsItsRendersAndShelvesNothing)
{
    EndlessDraws draws;
    {
        ArtworkAhead warmUp;
        warmUp.start ({ endlessImage ("one", draws), endlessImage ("two", draws), endlessImage ("queued", draws) });
        // Two of the three drawings run at once and neither ends by itself soon, so the third
        // stays queued until the warm-up goes at the end of this block.
        ASSERT_TRUE (draws.waitForBegun (2));
    }
    // Read without any wait: the destructor has to have stopped both drawings before it returned,
    // or cancelled could still be below 2.
    EXPECT_EQ (draws.begun.load(), 2);
    EXPECT_EQ (draws.cancelled.load(), 2) << "the two begun were stopped and waited for; the queued one never ran";
    EXPECT_FALSE (ArtworkAhead::isUnderWay ("one"));
    test::pumpMessages (5 * ArtworkAhead::pollMs);
    EXPECT_EQ (ArtworkShelf::instance().size(), 0u);
}

TEST (DesktopAhead, AsksForTheArtworkOnlyOnceItsMomentHasCome)
{
    int asked = 0;
    const auto list = [&asked]
    {
        ++asked;
        return std::vector<AheadImage> { colourImage ("desk", juce::Colours::white) };
    };
    {
        DesktopAhead droppedEarly (list); // a host that only scans the plug-in makes it and drops it
    }
    // Pumps past the moment at which the dropped object would have asked, so a timer left behind
    // would raise the count.
    test::pumpMessages (DesktopAhead::delayMs + 50);
    EXPECT_EQ (asked, 0);

    DesktopAhead kept (list);
    // warmUp() is null until the moment has come, so it is tested before it is used.
    ASSERT_TRUE (pumpUntil ([&] { return kept.warmUp() != nullptr && kept.warmUp()->underWay() == 0; }));
    EXPECT_EQ (asked, 1);
    EXPECT_TRUE (ArtworkShelf::instance().holds ("desk"));
}

TEST (DesktopAhead, GoesFromAHostThreadWhileItsRendersRun)
{
    EndlessDraws draws;
    auto ahead = std::make_unique<DesktopAhead> (
        [&draws] {
            return std::vector<AheadImage> { endlessImage ("host one", draws), endlessImage ("host two", draws) };
        });
    // Pumps instead of calling waitForBegun, because the renders begin only after the
    // DesktopAhead's delay has run out in the message loop.
    ASSERT_TRUE (pumpUntil ([&] { return draws.begun == 2; }));

    // The host drops its processor on a thread of its own; the message thread goes on dispatching.
    std::atomic<bool> gone { false };
    std::thread host (
        [&]
        {
            ahead.reset();
            // Set after reset returns, so it tells that the whole destructor is done, including
            // its wait for the renders.
            gone = true;
        });
    // The result is kept and asserted after the join: leaving the test with the thread still
    // joinable would end the process. Pumping goes on meanwhile, as it does in a host whose
    // message thread stays alive.
    const auto went = pumpUntil ([&] { return gone.load(); });
    host.join();
    ASSERT_TRUE (went);
    EXPECT_EQ (draws.cancelled.load(), 2) << "both renders were stopped and waited for";
    EXPECT_FALSE (ArtworkAhead::isUnderWay ("host one"));
    test::pumpMessages (5 * ArtworkAhead::pollMs);
    EXPECT_EQ (ArtworkShelf::instance().size(), 0u);
}

} // namespace
} // namespace tovan
