#pragma once

#include "gui/UserSettings.h"
#include "support/PresetTestProduct.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/ShellTestSupport.h"

#include <gtest/gtest.h>

namespace tovan::test
{

/** What the header and browser tests stand on: a temporary HOME (made before the product, whose
    preset model scans the user folder when it is built), a fresh settings file, the skin state
    restored afterwards and the small preset product with its three factory presets. */
class PresetGuiFixture : public ::testing::Test
{
protected:
    PresetGuiFixture() { UserSettings::reload(); }
    ~PresetGuiFixture() override { UserSettings::reload(); }

    /** The entry index of the first preset of that name, -1 when none. */
    int entryNamed (const juce::String& name) const
    {
        const auto& entries = product.presets.entries;
        for (int i = 0; i < (int)entries.size(); ++i)
            if (entries[(size_t)i].name == name)
                return i;
        return -1;
    }

    ScopedTempHome home;
    ScopedSkin skinGuard { Skin::onyx };
    PresetTestProduct product;
};

} // namespace tovan::test
