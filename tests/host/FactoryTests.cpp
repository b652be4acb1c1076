/*
 * Checks the identity the built bundle gives to hosts, by two routes. One reads the module's
 * factory directly with readVst3Factory, the other loads the plug-in and looks at the description
 * JUCE made of it. Both are compared with the same constants, so a change to the plug-in's name,
 * version or categories has to be made here too.
 */
#include "HostTestSupport.h"
#include "Vst3Factory.h"

#include <gtest/gtest.h>

namespace tovan::host::test
{
namespace
{
// What the bundle must tell every VST3 host, read back through the module's own factory.
constexpr const char* kName = "Kalden Dezerador";
constexpr const char* kVendor = "Norvane Engineering";
constexpr const char* kVersion = "1.0.12";
constexpr const char* kSubCategories = "Fx|Fx|Modulation";
constexpr const char* kSdkVersion = "VST 3.8.0";
// The adjacent literals join into 32 hex digits, one 16-byte class id. The controller's id differs
// from this one only in digits 9 to 16.
constexpr const char* kComponentClassId = "ABCDEF019182FAEB"
                                          "54766E61"
                                          "54766F72"; // "Tvna" "Tvor"
constexpr const char* kControllerClassId = "ABCDEF011234ABCD"
                                           "54766E61"
                                           "54766F72";

TEST (Vst3Factory, StatesTheVendorAndExactlyTwoClasses)
{
    const auto factory = readVst3Factory (builtBundle());
    EXPECT_EQ (factory.vendor, kVendor);
    // With exactly two classes, finding both categories below proves that there is one of each.
    ASSERT_EQ (factory.classes.size(), 2u);
    EXPECT_NE (factory.findClass ("Audio Module Class"), nullptr);
    EXPECT_NE (factory.findClass ("Component Controller Class"), nullptr);
}

TEST (Vst3Factory, DescribesBothClassesAlike)
{
    struct Case
    {
        const char* category;
        const char* classId;
    };
    const Case cases[] = { { "Audio Module Class", kComponentClassId },
                           { "Component Controller Class", kControllerClassId } };

    const auto factory = readVst3Factory (builtBundle());
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.category);
        const auto* info = factory.findClass (c.category);
        // Stops the test here, because the checks below dereference info.
        ASSERT_NE (info, nullptr);
        EXPECT_EQ (info->classIdHex(), c.classId);
        EXPECT_EQ (info->name, kName);
        EXPECT_EQ (info->vendor, kVendor);
        EXPECT_EQ (info->version, kVersion);
        EXPECT_EQ (info->subCategories, kSubCategories);
        EXPECT_EQ (info->sdkVersion, kSdkVersion);
    }
}

TEST (Vst3Factory, JuceHostingSeesTheSameDescription)
{
    const auto plugin = loadBuiltPlugin();
    const auto& description = plugin.description;
    EXPECT_EQ (description.pluginFormatName, "VST3");
    EXPECT_EQ (description.name, kName);
    EXPECT_EQ (description.manufacturerName, kVendor);
    EXPECT_EQ (description.version, kVersion);
    // JUCE's category is compared with the sub-categories string, not with a class category such
    // as "Audio Module Class".
    EXPECT_EQ (description.category, kSubCategories);
    EXPECT_FALSE (description.isInstrument);
    EXPECT_EQ (description.numInputChannels, 2);
    EXPECT_EQ (description.numOutputChannels, 2);
    EXPECT_EQ (plugin.instance->getName(), kName);
}

TEST (Vst3Factory, AMissingModuleIsReportedNotCrashedOn)
{
    EXPECT_THROW (readVst3Factory (builtBundle().getSiblingFile ("Nothing Here.vst3")), std::runtime_error);
}
} // namespace
} // namespace tovan::host::test
