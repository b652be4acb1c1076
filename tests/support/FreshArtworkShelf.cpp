#include "gui/ArtworkAhead.h"
#include "gui/ArtworkShelf.h"

#include <gtest/gtest.h>

namespace
{
/** Every test starts with an empty artwork shelf: it is process-wide, and images that an earlier
    test's components left on it would otherwise spare a later test the renders it counts. What was
    drawn ahead is forgotten too, so that a test may draw it ahead again. */
class FreshArtworkShelf : public ::testing::EmptyTestEventListener
{
    void OnTestStart (const ::testing::TestInfo&) override
    {
        tovan::ArtworkShelf::instance().clear();
        tovan::ArtworkAhead::forgetDrawn();
    }
};

[[maybe_unused]] const bool registered = []
{
    ::testing::UnitTest::GetInstance()->listeners().Append (new FreshArtworkShelf());
    return true;
}();
} // namespace
