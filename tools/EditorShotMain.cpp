// kalden-editor-shot: paints the product editor with a running sweep into a PNG, the way the
// README's picture is made:
//
//     kalden-editor-shot docs/editor.png [--scale 2] [--finish black] [--mode Flanger]
//
// It builds the processor and its editor in this process (no bundle, no window), plays a chord
// through them for a few seconds of simulated time and paints the editor. The user's presets and
// settings stay out of the picture: the program runs with a fresh, temporary home folder.

#include "EditorPortrait.h"

#include "gui/onyx/Palette.h"
#include "product/Ids.h"
#include "product/Modes.h"

#include <juce_events/juce_events.h>

#include <cstdlib>
#include <iostream>
#include <memory>

namespace
{
constexpr double sweepSeconds = 4.0;

struct Options
{
    juce::File output;
    float scale = 1.0f;
    tovan::onyx::Finish finish = tovan::onyx::Finish::purple;
    juce::String mode;
};

void printUsage()
{
    std::cerr << "usage: kalden-editor-shot <out.png> [--scale 1|2] [--finish purple|black] [--mode <name>]\n"
                 "  <name> is a mode as the plug-in names it:";
    for (const auto& m : vorlan::modeTable)
        std::cerr << (&m == vorlan::modeTable ? " " : ", ") << m.name;
    std::cerr << "\n";
}

bool parse (int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        const auto hasValue = i + 1 < argc;
        if (arg == "--scale" && hasValue)
            options.scale = juce::String (argv[++i]).getFloatValue();
        else if (arg == "--finish" && hasValue)
        {
            const juce::String finish (argv[++i]);
            if (finish != "purple" && finish != "black")
                return false;
            options.finish = finish == "black" ? tovan::onyx::Finish::black : tovan::onyx::Finish::purple;
        }
        else if (arg == "--mode" && hasValue)
            options.mode = argv[++i];
        else if (!arg.startsWith ("-") && options.output == juce::File())
            options.output = juce::File::getCurrentWorkingDirectory().getChildFile (arg);
        else
            return false;
    }
    return options.output != juce::File() && options.scale >= tovan::TovanEditor::minScale &&
           options.scale <= tovan::TovanEditor::maxScale;
}

/** A fresh home folder for the run, removed afterwards. */
class TemporaryHome
{
public:
    TemporaryHome()
    {
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getNonexistentChildFile ("kalden-editor-shot-home", "");
        folder.getChildFile ("Documents").createDirectory();
        ::setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
        ::setenv ("XDG_DOCUMENTS_DIR", folder.getChildFile ("Documents").getFullPathName().toRawUTF8(), 1);
    }
    ~TemporaryHome() { folder.deleteRecursively(); }

private:
    juce::File folder;
};

bool selectMode (vorlan::VorlanProcessor& processor, const juce::String& name)
{
    auto& mode = dynamic_cast<juce::AudioParameterChoice&> (*processor.apvts.getParameter (vorlan::ids::mode));
    const auto index = mode.choices.indexOf (name, true);
    if (index < 0)
        return false;
    mode.setValueNotifyingHost (mode.convertTo0to1 (static_cast<float> (index)));
    return true;
}

int paint (const Options& options)
{
    vorlan::VorlanProcessor processor;
    if (options.mode.isNotEmpty() && !selectMode (processor, options.mode))
    {
        std::cerr << "kalden-editor-shot: no mode " << options.mode << "\n";
        return 2;
    }
    // The editor opens at the scale and in the finish the state holds, as it would in a host.
    processor.setUiScale (options.scale);
    tovan::onyx::setFinish (processor.apvts.state, options.finish);

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    auto& vorlanEditor = dynamic_cast<vorlan::VorlanEditor&> (*editor);
    {
        vorlan::portrait::SweepRunner runner (processor);
        runner.run (vorlanEditor, sweepSeconds);
    }
    const auto written = vorlan::portrait::writePng (vorlan::portrait::paintEditor (vorlanEditor), options.output);
    processor.editorBeingDeleted (editor.get());
    editor.reset();

    if (!written)
    {
        std::cerr << "kalden-editor-shot: cannot write " << options.output.getFullPathName() << "\n";
        return 1;
    }
    std::cout << options.output.getFullPathName() << "\n";
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    Options options;
    if (!parse (argc, argv, options))
    {
        printUsage();
        return 2;
    }
    TemporaryHome home;
    juce::ScopedJuceInitialiser_GUI juce;
    return paint (options);
}
