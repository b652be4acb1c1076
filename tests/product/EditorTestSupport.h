#pragma once

#include "gui/UserSettings.h"
#include "gui/onyx/Palette.h"
#include "product/VorlanEditor.h"
#include "product/VorlanProcessor.h"
#include "tests/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>

namespace vorlan::test
{

/** What the editor's tests stand on: a temporary HOME with a fresh settings file, the process-wide
    skin state restored afterwards (the product editor locks it to onyx), and the product's
    processor. The editor is opened through createEditor, as a host opens it, and closed as a host
    closes it. */
class EditorFixture : public ::testing::Test
{
protected:
    EditorFixture() { tovan::UserSettings::reload(); }

    ~EditorFixture() override
    {
        close();
        tovan::UserSettings::reload();
    }

    VorlanEditor& open()
    {
        close();
        editor.reset (dynamic_cast<VorlanEditor*> (processor.createEditor()));
        return *editor;
    }

    void close()
    {
        if (editor == nullptr)
            return;
        processor.editorBeingDeleted (editor.get());
        editor.reset();
    }

    /** Sets a parameter in real units as a host does (one gesture), so that the tree holds it. */
    void set (const juce::String& id, float value)
    {
        auto* p = processor.apvts.getParameter (id);
        p->beginChangeGesture();
        p->setValueNotifyingHost (p->convertTo0to1 (value));
        p->endChangeGesture();
    }

    float value (const juce::String& id) const { return processor.apvts.getRawParameterValue (id)->load(); }

    int undoSteps() const { return processor.undoManager.getUndoDescriptions().size(); }

    void clearHistory() { processor.undoManager.clearUndoHistory(); }

    tovan::test::ScopedTempHome home;
    tovan::test::ScopedSkin skin { tovan::Skin::dark };
    VorlanProcessor processor;
    std::unique_ptr<VorlanEditor> editor;
};

/** The parameters of a test that runs in each finish at 1x and 2x. */
inline auto everyFinishAndScale()
{
    return ::testing::Combine (::testing::Values (tovan::onyx::Finish::purple, tovan::onyx::Finish::black),
                               ::testing::Values (1.0f, 2.0f));
}

/** The name of a test that runs in a finish at a scale, e.g. "Black2x". */
inline std::string finishAndScaleName (const ::testing::TestParamInfo<std::tuple<tovan::onyx::Finish, float>>& param)
{
    const auto finish = std::get<0> (param.param);
    const auto scale = juce::roundToInt (std::get<1> (param.param));
    return std::string (finish == tovan::onyx::Finish::black ? "Black" : "Purple") + std::to_string (scale) + "x";
}

} // namespace vorlan::test
