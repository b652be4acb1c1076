#include "gui/compat/OpenFolder.h"

#include <gtest/gtest.h>

namespace tovan
{
namespace
{
// A folder name is data, never shell syntax: a shell command line built from this path would run the
// command substitution and leave the marker file behind in the working folder.
TEST (OpenFolder, HandsThePathOverWithoutAShell)
{
    const juce::TemporaryFile scratch;
    const auto root = scratch.getFile();
    ASSERT_TRUE (root.createDirectory());
    const auto folder = root.getChildFile ("Presets $(touch marker) `touch marker2`");
    ASSERT_TRUE (folder.createDirectory());

    const auto previous = juce::File::getCurrentWorkingDirectory();
    root.setAsCurrentWorkingDirectory();
    const auto started = compat::openFolder (folder);
    juce::Thread::sleep (300);
    previous.setAsCurrentWorkingDirectory();

    EXPECT_TRUE (started);
    EXPECT_FALSE (root.getChildFile ("marker").exists());
    EXPECT_FALSE (root.getChildFile ("marker2").exists());
    root.deleteRecursively();
}

TEST (OpenFolder, RefusesWhatIsNotAFolder)
{
    const juce::TemporaryFile scratch;
    EXPECT_FALSE (compat::openFolder (scratch.getFile()));
    ASSERT_TRUE (scratch.getFile().replaceWithText ("x"));
    EXPECT_FALSE (compat::openFolder (scratch.getFile()));
}
} // namespace
} // namespace tovan
