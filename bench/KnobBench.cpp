// What a turning knob costs the message thread in one display frame of the product editor: the knob's
// value moved by host automation, its eases stepped, and the window repainted where the knob asks for
// it (the pearl's face and the value glass), with whatever JUCE still paints under it there (the
// knob's opaque parts spare it the plate; the stone of the screen, a sibling of the plates, is still
// painted), into the window's backing image at device scale 2 (ARGB, as the X11 peer makes it when
// the server shares memory, as Xvfb and every desktop server do). "Mix" is one enabled knob; "Mix and
// Feedback" the two knobs the host benchmark sweeps, of which Feedback is disabled in the default
// Chorus mode and so is painted faded.
// Run: taskset -c 0 build/bench/tovan_bench --benchmark_filter=knob/ --benchmark_repetitions=5

#include "gui/Knob.h"
#include "product/VorlanProcessor.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
using tovan::Knob;
using vorlan::VorlanProcessor;

constexpr float kScale = 2.0f;
constexpr double kFrameSeconds = 1.0 / 60.0;

Knob* findKnob (juce::Component& parent, const juce::String& title)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* knob = dynamic_cast<Knob*> (child); knob != nullptr && knob->getTitle() == title)
            return knob;
        if (auto* found = findKnob (*child, title))
            return found;
    }
    return nullptr;
}

struct EditorRig
{
    explicit EditorRig (const juce::StringArray& titles)
    {
        editor.reset (processor->createEditor());
        for (const auto& title : titles)
            if (auto* knob = findKnob (*editor, title))
                knobs.push_back (knob);
        // The first paint renders every cache; the frames after it are the steady ones.
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (kScale));
        editor->paintEntireComponent (g, true);
    }

    /** One frame of a sweep with a 4 s period: each knob's parameter moves, its eases step, and the
        window is repainted where the knob asks (the value glass as well, as when its text changes). */
    [[gnu::noinline]] void frame()
    {
        now += kFrameSeconds;
        const auto value = 0.5f + 0.3f * static_cast<float> (std::sin (juce::MathConstants<double>::twoPi * now / 4.0));
        juce::RectangleList<int> dirty;
        for (auto* knob : knobs)
        {
            knob->getParameter().setValueNotifyingHost (value);
            knob->onFrame (now);
            dirty.add (editor->getLocalArea (knob, knob->movingDialArea()));
            dirty.add (editor->getLocalArea (knob, knob->valueTextArea()));
        }
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (kScale));
        g.reduceClipRegion (dirty);
        editor->paintEntireComponent (g, true);
    }

    std::unique_ptr<VorlanProcessor> processor = std::make_unique<VorlanProcessor>();
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::vector<Knob*> knobs;
    juce::Image image { juce::Image::ARGB, 820 * 2, 620 * 2, true };
    double now = 10.0;
};

void turning (benchmark::State& state, const juce::StringArray& titles)
{
    EditorRig rig (titles);
    if (rig.knobs.size() != static_cast<size_t> (titles.size()))
    {
        state.SkipWithError ("the editor has no such knob");
        return;
    }
    // On the message thread the attachments hear a parameter change at once.
    for (auto _ : state)
        rig.frame();
}

void mix (benchmark::State& state) { turning (state, { "Mix" }); }
void mixAndFeedback (benchmark::State& state) { turning (state, { "Mix", "Feedback" }); }
} // namespace

BENCHMARK (mix)->Name ("knob/frame/mix@2")->Unit (benchmark::kMicrosecond);
BENCHMARK (mixAndFeedback)->Name ("knob/frame/mixAndFeedback@2")->Unit (benchmark::kMicrosecond);

// Fixed counts of frames, so that an instruction counter run over two of them gives the cost of one
// frame alone (perf stat -e instructions:u, the difference divided by 200).
BENCHMARK (mix)->Name ("knob/count/mix@2/200")->Iterations (200);
BENCHMARK (mix)->Name ("knob/count/mix@2/400")->Iterations (400);
BENCHMARK (mixAndFeedback)->Name ("knob/count/mixAndFeedback@2/200")->Iterations (200);
BENCHMARK (mixAndFeedback)->Name ("knob/count/mixAndFeedback@2/400")->Iterations (400);
