// The product editor through the built bundle, as a host and its user meet it. The bundle is loaded
// with JUCE's VST3 hosting and runs at 48 kHz with blocks of 512 on an audio thread of its own, in
// real time (one processBlock every 10.67 ms on noise, automation played into the parameters), while
// the host's message thread opens the editor in a real window and pumps the message loop, as a DAW
// does. Measured:
//   - opening: the first open in a fresh process, at stored interface scale 1 and 2 (each a process
//     of its own, so fonts, caches and the look-and-feel are built as after a project loads), long
//     after the instance was made (half a second: the plug-in's warm-up has built JUCE's desktop and
//     drawn the artwork) and right after it (20 ms, before the warm-up, as a host that opens the
//     editor on insertion does), and a reopen in the same instance; "visible" is the time from the
//     host's request until the screen shows the editor's plates (read back from the display),
//     "settled" the end of the last busy message (over 4 ms of CPU) within a second after it;
//   - the floor of each opening, with --floor: the same openings of a bundle whose editor is one
//     plain colour of our editor's size (what the host, its window and JUCE take alone), measured in
//     turn with ours, printed beside ours with how far our median lies above it;
//   - the open editor's cost on the message thread while the screen sweeps: CPU time of the message
//     thread over several seconds, less the same host without the editor, per screen update (updates
//     counted by the X server's DAMAGE reports) and as a share of one core at the measured update
//     rate and at 60 Hz (Xvfb has no refresh rate, and JUCE's frame timer then runs at 100 Hz);
//   - that no plate is rendered in a steady frame: the plate images are rendered inside the bundle,
//     where no counter can be read, so the longest single message on the message thread in the
//     steady state stands for it (a plate render at scale 2 alone takes tens of milliseconds; see
//     bench/PlateBench.cpp).
// Goals: the editor's CPU per screen update at most 0.8 ms in every steady row at scale 1 and 2, scale
// 1 no dearer than scale 2; each first open (long after insertion or right after it) at most 20 ms
// above the floor's, each reopen at most 10 ms above it (medians).
// Run (the window at scale 2 is 1640 x 1240, so the screen must be larger than 1920 x 1080), with the
// floor's bundle built in a build tree of its own (see below):
//   xvfb-run -a -s "-screen 0 2560x1600x24 -noreset" taskset -c 4,5 build/bench/tovan_editor_bench
//       --floor build-floor/KaldenDezerador_artefacts/Release/VST3/"Kalden Dezerador.vst3"
//   (one command line)
// Options: --bundle <path>, --repetitions <n> (fresh processes per scale, 5), --reopens <n> (8),
//   --seconds <s> (per steady measurement, 5), --steady-repetitions <n> (the least busy counts, 3),
//   --screenshots <folder> (PNGs of the window as measured), --floor <bundle>. It takes about four
//   minutes, eight with the floor.
// One first open in this process: --first-open <scale> [--after-insertion <ms>] (the fresh processes
//   of the main run are started so).
// For the opening alone: --opening <scale> opens once in this process and reopens --reopens times,
//   printing each; --timeline adds every dispatch of the message loop until the editor is seen (wall
//   and CPU time, page faults), and the X server's CPU time.
// The floor, what the host, its window and JUCE take without our editor: configure a build folder of
//   its own with -DTOVAN_PLAIN_EDITOR_FOR_TIMING=ON, build KaldenDezerador_VST3 there, and pass that
//   bundle with --floor (or alone with --bundle); its editor is one colour at our editor's size.

#include "DisplayProbe.h"
#include "EditorHosting.h"
#include "ParameterLookup.h"
#include "PluginLoader.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iomanip>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <sys/resource.h>
#include <time.h>

namespace juce
{
// JUCE's Linux message loop: dispatches what is pending, or waits for it first.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
using namespace tovan::host;
using namespace tovan::host::test;
using Clock = std::chrono::steady_clock;

constexpr double kSampleRate = 48000.0;
constexpr int kBlockSize = 512;
const juce::Point<int> kWindowTopLeft { 0, 0 };
constexpr double kBusyMessageMs = 4.0;
constexpr double kVisibleTimeoutMs = 5000.0;
constexpr double kSettleWindowMs = 1000.0;
/** An editor's screen starts with an empty history and draws only the frames it has seen since it
    opened: its traces, and what they cost, grow until they span the screen's window (10/3 s at the
    default rate). Steady states are measured once they do. */
constexpr double kScreenFillMs = 4000.0;
constexpr double kFrameRateOfATypicalDisplay = 60.0;
/** A first open long after the plug-in was inserted (its warm-up has drawn the artwork), and one
    right after it, as a host that opens the editor on insertion does (before the warm-up). */
constexpr double kLongAfterInsertionMs = 500.0;
constexpr double kRightAfterInsertionMs = 20.0;
/** The goals: the editor's CPU per screen update, and how far above the floor's each opening may be. */
constexpr double kGoalMsPerUpdate = 0.8;
constexpr double kGoalFirstOpenAboveFloorMs = 20.0;
constexpr double kGoalReopenAboveFloorMs = 10.0;

double millisecondsSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
}

double cpuMs (clockid_t clock)
{
    timespec time {};
    clock_gettime (clock, &time);
    return 1.0e3 * (double)time.tv_sec + 1.0e-6 * (double)time.tv_nsec;
}

double threadCpuMs() { return cpuMs (CLOCK_THREAD_CPUTIME_ID); }
double processCpuMs() { return cpuMs (CLOCK_PROCESS_CPUTIME_ID); }

/** Page faults so far (minor and major) of the calling thread, or of the whole process. */
long pageFaults (int who)
{
    rusage usage {};
    getrusage (who, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

std::string loadAverage()
{
    std::ifstream file ("/proc/loadavg");
    double one = 0, five = 0, fifteen = 0;
    file >> one >> five >> fifteen;
    char text[64];
    std::snprintf (text, sizeof (text), "%.1f / %.1f / %.1f", one, five, fifteen);
    return text;
}

/** The X server's CPU time so far in milliseconds, when it is an Xvfb of this user on our display. */
class XServerClock
{
public:
    XServerClock()
    {
        const auto display =
            juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).upToFirstOccurrenceOf (".", false, false);
        for (const auto& entry :
             juce::RangedDirectoryIterator (juce::File ("/proc"), false, "*", juce::File::findDirectories))
        {
            const auto name = entry.getFile().getFileName();
            if (!name.containsOnly ("0123456789"))
                continue;
            juce::MemoryBlock raw;
            entry.getFile().getChildFile ("cmdline").loadFileAsData (raw);
            juce::StringArray arguments;
            for (const char *p = static_cast<const char*> (raw.getData()), *end = p + raw.getSize(); p < end;
                 p += std::strlen (p) + 1)
                arguments.add (p);
            if (!arguments.isEmpty() && arguments[0].endsWith ("Xvfb") && arguments.contains (display))
                stat = entry.getFile().getChildFile ("stat");
        }
    }

    bool found() const { return stat.existsAsFile(); }

    double ms() const
    {
        if (!found())
            return 0.0;
        const auto fields =
            juce::StringArray::fromTokens (stat.loadFileAsString().fromLastOccurrenceOf (")", false, false), " ", {});
        // After the name: state is field 0, utime field 11, stime field 12.
        const auto ticks = fields[11].getLargeIntValue() + fields[12].getLargeIntValue();
        return 1000.0 * (double)ticks / (double)sysconf (_SC_CLK_TCK);
    }

private:
    juce::File stat;
};

/** CPU time so far of each thread of this process by name, in milliseconds (the scheduler's own
    nanosecond count, from /proc/self/task/<id>/schedstat). */
std::map<juce::String, double> threadCpuByName()
{
    std::map<juce::String, double> result;
    for (const auto& entry :
         juce::RangedDirectoryIterator (juce::File ("/proc/self/task"), false, "*", juce::File::findDirectories))
    {
        const auto name = entry.getFile().getChildFile ("comm").loadFileAsString().trim();
        const auto nanoseconds = entry.getFile().getChildFile ("schedstat").loadFileAsString().getLargeIntValue();
        result[name] += 1.0e-6 * (double)nanoseconds;
    }
    return result;
}

/** What the message thread, the rest of the process and the X server did while the loop ran. */
struct LoopStats
{
    double wallMs = 0.0;
    double mainCpuMs = 0.0;  ///< the message thread, less the probe's own work
    double otherCpuMs = 0.0; ///< the other threads of the process, audio thread aside
    double audioCpuMs = 0.0;
    double xServerCpuMs = 0.0;
    double longestMessageMs = 0.0; ///< CPU time of the costliest single dispatch
    double lastBusyEndMs = 0.0;    ///< when the last dispatch over kBusyMessageMs ended
    int busyMessages = 0;
    int updates = 0; ///< screen updates the X server reported
    int lateBlocks = 0;
    std::map<juce::String, double> threadCpuMs; ///< every thread by name, the main and audio threads too

    double share (double cpu) const { return wallMs > 0.0 ? cpu / wallMs : 0.0; }
    double updatesPerSecond() const { return wallMs > 0.0 ? 1000.0 * updates / wallMs : 0.0; }
};

/** One dispatch of the host's message loop as a timeline records it: when it began (from the
    timeline's origin), how long it took on the wall clock and on the message thread's CPU, the page
    faults of the message thread and of the whole process meanwhile, and what the screen showed after. */
struct DispatchRecord
{
    const char* what = "dispatch";
    double startMs = 0.0, wallMs = 0.0, cpuMs = 0.0;
    long threadFaults = 0, processFaults = 0;
    bool drawn = false; ///< the X server reported drawing on the screen since the last record
    bool shown = false; ///< the editor's plates are on the screen
};

/** The dispatches of one opening, for a reader who wants to know where the time goes. */
struct Timeline
{
    Clock::time_point origin = Clock::now();
    std::vector<DispatchRecord> records;

    Timeline() { records.reserve (4096); }

    double now() const { return std::chrono::duration<double, std::milli> (Clock::now() - origin).count(); }

    void print (std::ostream& out) const
    {
        char line[160];
        for (const auto& r : records)
        {
            std::snprintf (line, sizeof (line),
                           "  %8.2f %-12s wall %7.2f cpu %7.2f idle %7.2f faults %6ld / %6ld%s%s\n", r.startMs, r.what,
                           r.wallMs, r.cpuMs, std::max (0.0, r.wallMs - r.cpuMs), r.threadFaults, r.processFaults,
                           r.drawn ? " drawn" : "", r.shown ? " SHOWN" : "");
            out << line;
        }
    }
};

/** The host's message loop, dispatching message by message so that each one's CPU time is known. */
class HostLoop
{
public:
    explicit HostLoop (RealTimeProcessing& audioToWatch)
        : audio (audioToWatch)
        , probe (*DisplayProbe::get())
    {
    }

    /** Pumps for a time, or until the condition holds (checked after each message). */
    LoopStats run (double ms, const std::function<bool()>& done = {})
    {
        LoopStats stats;
        const auto started = Clock::now();
        const auto main0 = threadCpuMs(), process0 = processCpuMs(), audio0 = audio.cpuSeconds() * 1000.0;
        const auto x0 = xServer.ms();
        const auto late0 = audio.lateBlocks();
        const auto threads0 = threadCpuByName();
        double probeMs = 0.0;
        probe.resetUpdates();

        while (millisecondsSince (started) < ms)
        {
            DispatchRecord record;
            if (timeline != nullptr)
            {
                record.startMs = timeline->now();
                record.threadFaults = pageFaults (RUSAGE_THREAD);
                record.processFaults = pageFaults (RUSAGE_SELF);
            }
            const auto before = threadCpuMs();
            juce::dispatchNextMessageOnSystemQueue (false);
            const auto after = threadCpuMs();
            const auto took = after - before;
            stats.longestMessageMs = std::max (stats.longestMessageMs, took);
            if (took > kBusyMessageMs)
            {
                ++stats.busyMessages;
                stats.lastBusyEndMs = millisecondsSince (started);
            }
            if (timeline != nullptr)
            {
                record.wallMs = timeline->now() - record.startMs;
                record.cpuMs = took;
                record.threadFaults = pageFaults (RUSAGE_THREAD) - record.threadFaults;
                record.processFaults = pageFaults (RUSAGE_SELF) - record.processFaults;
            }

            record.drawn = probe.takeUpdate();
            if (record.drawn)
                ++stats.updates;
            const bool finished = done != nullptr && done();
            record.shown = finished;
            if (timeline != nullptr && timeline->records.size() < timeline->records.capacity())
                timeline->records.push_back (record);
            probeMs += threadCpuMs() - after;
            if (finished)
                break;
        }

        stats.wallMs = millisecondsSince (started);
        const auto mainMs = threadCpuMs() - main0;
        stats.audioCpuMs = audio.cpuSeconds() * 1000.0 - audio0;
        stats.otherCpuMs = processCpuMs() - process0 - mainMs - stats.audioCpuMs;
        stats.mainCpuMs = mainMs - probeMs;
        stats.xServerCpuMs = xServer.ms() - x0;
        stats.lateBlocks = audio.lateBlocks() - late0;
        stats.threadCpuMs = threadCpuByName();
        for (auto& [name, used] : stats.threadCpuMs)
            used -= threads0.count (name) > 0 ? threads0.at (name) : 0.0;
        return stats;
    }

    bool hasXServerClock() const { return xServer.found(); }
    double xServerMs() const { return xServer.ms(); }

    /** Where each dispatch is recorded while set; nothing is recorded while null. */
    Timeline* timeline = nullptr;

private:
    RealTimeProcessing& audio;
    DisplayProbe& probe;
    XServerClock xServer;
};

/** A host's own interface timer, which also keeps the loop waking while no editor is open. */
struct HostHeartbeat : private juce::Timer
{
    HostHeartbeat() { startTimerHz (30); }
    ~HostHeartbeat() override { stopTimer(); }
    void timerCallback() override {}
};

/** The built bundle inserted in the host as every run here starts: the instance made, the interface
    scale its project stores restored (when one is given), the audio started with any automation,
    the host's heartbeat and its message loop. */
struct InsertedPlugin
{
    using AutomationFor = std::function<std::vector<Automation> (juce::AudioPluginInstance&)>;

    InsertedPlugin (const juce::File& bundle, std::optional<double> storedScale,
                    const AutomationFor& automationFor = {})
        : loaded (loadVst3Plugin (bundle, kSampleRate, kBlockSize))
        , made (Clock::now())
        , plugin (restoreScale (*loaded.instance, storedScale))
        , audio (plugin, kSampleRate, kBlockSize)
    {
        if (automationFor != nullptr)
            audio.automate (automationFor (plugin));
        audio.start();
    }

    LoadedPlugin loaded;
    const Clock::time_point made;
    juce::AudioPluginInstance& plugin;
    RealTimeProcessing audio;
    HostHeartbeat heartbeat;
    HostLoop loop { audio };

private:
    static juce::AudioPluginInstance& restoreScale (juce::AudioPluginInstance& plugin, std::optional<double> scale)
    {
        if (scale.has_value())
            setStoredInterfaceScale (plugin, *scale);
        return plugin;
    }
};

/** Whether the screen shows the editor in the window: along two rows through the control plates,
    most pixels are lit. The host's window is black behind the editor and the editor's stone nearly
    so, but the plates and the output strip are not, and they span most of the width. Each row is one
    read of the screen. */
bool editorShown (juce::Rectangle<int> window)
{
    constexpr std::uint32_t kLit = 0x10;
    for (const auto rowFraction : { 0.534f, 0.798f })
    {
        const auto y = window.getY() + juce::roundToInt (rowFraction * (float)window.getHeight());
        const auto row = DisplayProbe::get()->pixels (window.getX(), y, window.getWidth(), 1);
        const auto lit =
            std::count_if (row.begin(), row.end(),
                           [] (std::uint32_t pixel) {
                               return std::max ({ (pixel >> 16) & 0xffu, (pixel >> 8) & 0xffu, pixel & 0xffu }) >= kLit;
                           });
        if (row.empty() || 2 * lit < (std::ptrdiff_t)row.size())
            return false;
    }
    return true;
}

struct OpenResult
{
    double createMs = 0.0, showMs = 0.0, visibleMs = 0.0, cpuMs = 0.0, settledMs = 0.0;
    int width = 0, height = 0;
    bool seen = false;

    std::string line() const
    {
        std::ostringstream out;
        out << "first-open create=" << createMs << " show=" << showMs << " visible=" << visibleMs << " cpu=" << cpuMs
            << " settled=" << settledMs << " width=" << width << " height=" << height << " seen=" << (seen ? 1 : 0);
        return out.str();
    }

    static std::optional<OpenResult> parse (const juce::String& output)
    {
        for (const auto& text : juce::StringArray::fromLines (output))
        {
            if (!text.startsWith ("first-open "))
                continue;
            std::map<juce::String, double> values;
            for (const auto& token :
                 juce::StringArray::fromTokens (text.fromFirstOccurrenceOf (" ", false, false), " ", {}))
                values[token.upToFirstOccurrenceOf ("=", false, false)] =
                    token.fromFirstOccurrenceOf ("=", false, false).getDoubleValue();
            OpenResult result;
            result.createMs = values["create"];
            result.showMs = values["show"];
            result.visibleMs = values["visible"];
            result.cpuMs = values["cpu"];
            result.settledMs = values["settled"];
            result.width = (int)values["width"];
            result.height = (int)values["height"];
            result.seen = values["seen"] > 0.5;
            return result;
        }
        return std::nullopt;
    }
};

/** Opens the editor as the host's user asks for it and pumps until the screen shows it. A function
    of its own so that a profiler can collect this part alone. */
[[gnu::noinline]] std::unique_ptr<EditorWindow> openUntilShown (juce::AudioPluginInstance& plugin, HostLoop& loop,
                                                                OpenResult& result)
{
    const auto started = Clock::now();
    const auto cpu0 = threadCpuMs();
    const auto threadFaults0 = pageFaults (RUSAGE_THREAD), processFaults0 = pageFaults (RUSAGE_SELF);
    auto window = std::make_unique<EditorWindow> (plugin, kWindowTopLeft);
    result.createMs = window->createMs;
    result.showMs = window->showMs;
    if (loop.timeline != nullptr)
    {
        loop.timeline->origin = started;
        loop.timeline->records.clear();
        DispatchRecord opening;
        opening.what = "create+show";
        opening.wallMs = loop.timeline->now();
        opening.cpuMs = threadCpuMs() - cpu0;
        opening.threadFaults = pageFaults (RUSAGE_THREAD) - threadFaults0;
        opening.processFaults = pageFaults (RUSAGE_SELF) - processFaults0;
        loop.timeline->records.push_back (opening);
    }

    result.seen =
        editorShown (window->screenBounds()) ||
        loop.run (kVisibleTimeoutMs, [&] { return editorShown (window->screenBounds()); }).wallMs < kVisibleTimeoutMs;
    result.visibleMs = millisecondsSince (started);
    result.cpuMs = threadCpuMs() - cpu0;
    return window;
}

/** A reopen, in a function of its own so that a profiler can collect it alone
    (--toggle-collect='*reopenUntilShown*' with --opening). */
[[gnu::noinline]] std::unique_ptr<EditorWindow> reopenUntilShown (juce::AudioPluginInstance& plugin, HostLoop& loop,
                                                                  OpenResult& result)
{
    return openUntilShown (plugin, loop, result);
}

/** Opens the editor and measures until it is shown and has settled. */
std::unique_ptr<EditorWindow> openAndMeasure (juce::AudioPluginInstance& plugin, HostLoop& loop, OpenResult& result,
                                              bool reopen = false)
{
    auto window = reopen ? reopenUntilShown (plugin, loop, result) : openUntilShown (plugin, loop, result);
    const auto settle = loop.run (kSettleWindowMs);
    result.settledMs = settle.busyMessages > 0 ? result.visibleMs + settle.lastBusyEndMs : result.visibleMs;
    result.width = window->screenBounds().getWidth();
    result.height = window->screenBounds().getHeight();
    return window;
}

juce::AudioProcessorParameter& parameter (juce::AudioPluginInstance& plugin, const juce::String& id)
{
    if (auto* found = ParameterLookup (plugin).find (id))
        return *found;
    throw std::runtime_error ("the plug-in has no parameter " + id.toStdString());
}

struct Scenario
{
    const char* name;
    std::function<std::vector<Automation> (juce::AudioPluginInstance&)> lanes;
};

std::vector<Scenario> scenarios()
{
    return {
        { "still", [] (juce::AudioPluginInstance&) { return std::vector<Automation>(); } },
        { "knobs automated",
          [] (juce::AudioPluginInstance& plugin)
          {
              return std::vector<Automation> { { &parameter (plugin, "mix"), 0.2f, 0.8f, 4.0 },
                                               { &parameter (plugin, "feedback"), 0.3f, 0.7f, 5.0 } };
          } },
        { "depth automated",
          [] (juce::AudioPluginInstance& plugin) {
              return std::vector<Automation> { { &parameter (plugin, "depth"), 0.3f, 0.7f, 4.0 } };
          } },
    };
}

void playScenario (RealTimeProcessing& audio, juce::AudioPluginInstance& plugin, const Scenario& scenario)
{
    audio.stop();
    audio.automate (scenario.lanes (plugin));
    audio.start();
}

void writeScreenshot (const juce::File& folder, const juce::String& name, juce::Rectangle<int> area)
{
    if (folder == juce::File())
        return;
    const auto pixels = DisplayProbe::get()->pixels (area.getX(), area.getY(), area.getWidth(), area.getHeight());
    if (pixels.empty())
        return;
    juce::Image image (juce::Image::RGB, area.getWidth(), area.getHeight(), false);
    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
            image.setPixelAt (x, y, juce::Colour (0xff000000u | pixels[(size_t)(y * area.getWidth() + x)]));
    folder.createDirectory();
    auto file = folder.getChildFile (name + ".png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
}

//==================================================================================================
struct Options
{
    juce::File bundle { TOVAN_BENCH_BUNDLE };
    int repetitions = 5;
    int reopens = 8;
    int steadyRepetitions = 3;
    double seconds = 5.0;
    juce::File screenshots;
    double firstOpenScale = 0.0;       ///< set in the fresh processes the main run starts
    double profileScale = 0.0;         ///< one open and one steady state, for a profiler
    juce::String automation = "still"; ///< the profiled steady state's automation
    double openingScale = 0.0;         ///< a first open and reopens alone, in this process
    bool timeline = false;             ///< print each opening's dispatches
    /** How long after the instance is made a first open comes: long after by default (the warm-up
        has run), or right after insertion. */
    double afterInsertionMs = kLongAfterInsertionMs;
    /** The bundle whose editor is one plain colour, measured beside ours when given. */
    juce::File floor;
    double steadyScale = 0.0; ///< the steady rows alone, in this process, at this scale
};

Options parse (const juce::StringArray& arguments)
{
    Options options;
    for (int i = 1; i < arguments.size(); ++i)
    {
        const auto& name = arguments[i];
        const auto value = arguments[i + 1];
        if (name == "--bundle")
            options.bundle = juce::File::getCurrentWorkingDirectory().getChildFile (value);
        else if (name == "--repetitions")
            options.repetitions = juce::jmax (1, value.getIntValue());
        else if (name == "--reopens")
            options.reopens = juce::jmax (1, value.getIntValue());
        else if (name == "--steady-repetitions")
            options.steadyRepetitions = juce::jmax (1, value.getIntValue());
        else if (name == "--seconds")
            options.seconds = juce::jmax (1.0, value.getDoubleValue());
        else if (name == "--screenshots")
            options.screenshots = juce::File::getCurrentWorkingDirectory().getChildFile (value);
        else if (name == "--first-open")
            options.firstOpenScale = value.getDoubleValue();
        else if (name == "--profile")
            options.profileScale = value.getDoubleValue();
        else if (name == "--automation")
            options.automation = value;
        else if (name == "--opening")
            options.openingScale = value.getDoubleValue();
        else if (name == "--after-insertion")
            options.afterInsertionMs = juce::jmax (0.0, value.getDoubleValue());
        else if (name == "--steady")
            options.steadyScale = value.getDoubleValue();
        else if (name == "--floor")
            options.floor = juce::File::getCurrentWorkingDirectory().getChildFile (value);
        else if (name == "--timeline")
        {
            options.timeline = true;
            continue;
        }
        else
            throw std::runtime_error ("unknown option " + name.toStdString());
        ++i;
    }
    return options;
}

/** The dispatches of the last opening until the editor was seen, and the X server's CPU time since
    the opening began (it includes the second of settling that follows the opening). */
void printTimeline (const HostLoop& loop, double xServerMsBefore)
{
    if (loop.timeline == nullptr)
        return;
    auto& records = loop.timeline->records;
    const auto shown = std::find_if (records.begin(), records.end(), [] (const DispatchRecord& r) { return r.shown; });
    const auto upTo = shown == records.end() ? records.end() : shown + 1;
    std::cout << " timeline (ms from the request; faults of the message thread / the process), X server CPU "
              << loop.xServerMs() - xServerMsBefore << " ms until settled; origin at " << std::fixed
              << std::setprecision (3)
              << std::chrono::duration<double, std::milli> (loop.timeline->origin.time_since_epoch()).count()
              << std::defaultfloat << " ms of the monotonic clock:\n";
    Timeline shownPart;
    shownPart.records.assign (records.begin(), upTo);
    shownPart.print (std::cout);
}

/** One first open in this fresh process: the host loads the plug-in, restores the scale, starts
    the audio, lets everything settle, then opens the editor. Prints one result line. With --opening,
    reopens in the same instance follow, and with --timeline each opening's dispatches. */
int firstOpenInThisProcess (const Options& options)
{
    InsertedPlugin host (options.bundle, options.firstOpenScale);
    auto& plugin = host.plugin;
    auto& audio = host.audio;
    auto& loop = host.loop;
    loop.run (std::max (0.0, options.afterInsertionMs - millisecondsSince (host.made)));

    Timeline timeline;
    if (options.timeline)
        loop.timeline = &timeline;
    const auto x0 = loop.xServerMs();
    OpenResult result;
    auto window = openAndMeasure (plugin, loop, result);
    std::cout << result.line() << std::endl;
    printTimeline (loop, x0);

    // With --opening, reopens follow in the same instance, as the main run measures them.
    for (int i = 0; options.openingScale > 0.0 && i < options.reopens; ++i)
    {
        window.reset();
        loop.run (300.0);
        const auto reopenX0 = loop.xServerMs();
        OpenResult reopen;
        window = openAndMeasure (plugin, loop, reopen, true);
        std::cout << "reopen " << reopen.line() << std::endl;
        printTimeline (loop, reopenX0);
    }
    loop.timeline = nullptr;
    window.reset();
    loop.run (100.0);
    audio.stop();
    return result.seen ? 0 : 1;
}

/** The steady state of the open editor, in a function of its own so that a profiler can collect
    this part alone. */
[[gnu::noinline]] LoopStats profiledSteadyState (HostLoop& loop, double seconds) { return loop.run (seconds * 1000.0); }

/** Over a window: an opaque black window of the host's, to be taken away again. */
struct Cover : juce::Component
{
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
};

/** With --screenshots after a profiled steady state: the screen's plot as the steady state's partial
    repaints left it, once the audio has stopped and the screen has come to rest, against the same
    plot painted whole after a window of the host's has covered it and gone (the plug-in then
    repaints the uncovered window from scratch). A part of the picture that partial repaints left
    behind or never drew shows as a difference; both pictures are written. */
void comparePartialWithWhole (RealTimeProcessing& audio, HostLoop& loop, EditorWindow& window, const Options& options)
{
    audio.stop();
    loop.run (1500.0);
    const auto bounds = window.screenBounds();
    const auto scale = (double)bounds.getWidth() / 820.0;
    // The plot, in the window: the screen's (22, 10, 682, 188) below the 52-pixel header.
    const auto plot =
        (juce::Rectangle<double> (22.0, 62.0, 682.0, 188.0) * scale).toNearestInt() + bounds.getPosition();
    const auto name = "profile-scale" + juce::String (options.profileScale) + "-" + options.automation;
    const auto partial = DisplayProbe::get()->pixels (plot.getX(), plot.getY(), plot.getWidth(), plot.getHeight());
    writeScreenshot (options.screenshots, name + "-partial", plot);
    {
        Cover cover;
        cover.setOpaque (true);
        cover.setBounds (bounds);
        cover.addToDesktop (0);
        cover.setVisible (true);
        loop.run (500.0);
    }
    loop.run (1000.0);
    const auto whole = DisplayProbe::get()->pixels (plot.getX(), plot.getY(), plot.getWidth(), plot.getHeight());
    writeScreenshot (options.screenshots, name + "-whole", plot);
    int different = 0, largest = 0;
    for (size_t i = 0; i < std::min (partial.size(), whole.size()); ++i)
    {
        int most = 0;
        for (int shift : { 0, 8, 16 })
            most =
                std::max (most, std::abs ((int)((partial[i] >> shift) & 0xffu) - (int)((whole[i] >> shift) & 0xffu)));
        different += most > 0 ? 1 : 0;
        largest = std::max (largest, most);
    }
    std::cout << "partial against whole: " << different << " of " << partial.size()
              << " plot pixels differ, by at most " << largest << std::endl;
}

/** For a profiler: one open at a scale, then the steady state (--automation still, knobs or depth), e.g.
      valgrind --tool=callgrind --collect-atstart=no --toggle-collect='*profiledSteadyState*' \
          build/bench/tovan_editor_bench --profile 2 --seconds 3
    (or --toggle-collect='*openUntilShown*' for the open). */
int profileOnce (const Options& options)
{
    InsertedPlugin host (options.bundle, options.profileScale,
                         [&options] (juce::AudioPluginInstance& plugin)
                         {
                             std::vector<Automation> lanes;
                             for (const auto& scenario : scenarios())
                                 if (options.automation ==
                                     juce::String (scenario.name).upToFirstOccurrenceOf (" ", false, false))
                                     lanes = scenario.lanes (plugin);
                             return lanes;
                         });
    auto& plugin = host.plugin;
    auto& audio = host.audio;
    auto& loop = host.loop;
    loop.run (500.0);

    OpenResult opened;
    auto window = openAndMeasure (plugin, loop, opened);
    loop.run (kScreenFillMs);
    const auto steady = profiledSteadyState (loop, options.seconds);
    std::cout << opened.line() << "\nsteady: message thread " << 100.0 * steady.share (steady.mainCpuMs) << " %, "
              << steady.updatesPerSecond() << " updates/s, longest message " << steady.longestMessageMs << " ms"
              << std::endl;
    if (options.screenshots != juce::File())
        comparePartialWithWhole (audio, loop, *window, options);
    window.reset();
    loop.run (100.0);
    audio.stop();
    return opened.seen ? 0 : 1;
}

LoopStats leastBusyOf (HostLoop& loop, const Options& options);

/** The steady rows of the bundle's open editor in this process, at one scale: one line for each
    scenario, with the message thread's CPU time, the wall time and the screen updates of its least
    busy run (the floor's are measured so, beside ours). */
int steadyInThisProcess (const Options& options)
{
    InsertedPlugin host (options.bundle, options.steadyScale);
    auto& plugin = host.plugin;
    auto& audio = host.audio;
    auto& loop = host.loop;
    loop.run (kLongAfterInsertionMs);
    OpenResult opened;
    auto window = openAndMeasure (plugin, loop, opened);
    loop.run (kScreenFillMs);
    for (const auto& scenario : scenarios())
    {
        playScenario (audio, plugin, scenario);
        loop.run (300.0);
        const auto stats = leastBusyOf (loop, options);
        std::cout << "steady " << juce::String (scenario.name).replace (" ", "-") << " main=" << stats.mainCpuMs
                  << " wall=" << stats.wallMs << " updates=" << stats.updates << std::endl;
    }
    window.reset();
    loop.run (100.0);
    audio.stop();
    return opened.seen ? 0 : 1;
}

/** The output of this program run again in a fresh process with the arguments. */
juce::String runFreshProcess (const juce::StringArray& arguments)
{
    juce::StringArray command { juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName() };
    command.addArray (arguments);
    juce::ChildProcess child;
    if (!child.start (command, juce::ChildProcess::wantStdOut))
        throw std::runtime_error ("cannot start a fresh process");
    const auto output = child.readAllProcessOutput();
    child.waitForProcessToFinish (60000);
    return output;
}

/** A first open of the bundle's editor in a fresh process, the given time after the instance is made. */
std::vector<OpenResult> firstOpenInFreshProcess (const juce::File& bundle, double scale, double afterInsertionMs)
{
    const auto output = runFreshProcess ({ "--bundle", bundle.getFullPathName(), "--first-open", juce::String (scale),
                                           "--after-insertion", juce::String (afterInsertionMs) });
    if (const auto result = OpenResult::parse (output))
        return { *result };
    std::cerr << "a fresh process reported no first open:\n" << output << std::endl;
    return {};
}

/** The steady rows of the bundle's editor at a scale, measured in a fresh process: the message
    thread's CPU time, wall time and updates of each scenario by name. */
std::map<juce::String, LoopStats> steadyInFreshProcess (const Options& options, const juce::File& bundle, double scale)
{
    const auto output = runFreshProcess ({ "--bundle", bundle.getFullPathName(), "--steady", juce::String (scale),
                                           "--seconds", juce::String (options.seconds), "--steady-repetitions",
                                           juce::String (options.steadyRepetitions) });
    std::map<juce::String, LoopStats> rows;
    for (const auto& line : juce::StringArray::fromLines (output))
    {
        if (!line.startsWith ("steady "))
            continue;
        const auto tokens = juce::StringArray::fromTokens (line, " ", {});
        std::map<juce::String, double> values;
        for (const auto& token : tokens)
            values[token.upToFirstOccurrenceOf ("=", false, false)] =
                token.fromFirstOccurrenceOf ("=", false, false).getDoubleValue();
        LoopStats stats;
        stats.mainCpuMs = values["main"];
        stats.wallMs = values["wall"];
        stats.updates = (int)values["updates"];
        rows[tokens[1].replace ("-", " ")] = stats;
    }
    if (rows.empty())
        std::cerr << "a fresh process reported no steady rows:\n" << output << std::endl;
    return rows;
}

/** Reopens of the bundle's editor in one fresh process, after its first open there. */
std::vector<OpenResult> reopensInFreshProcess (const juce::File& bundle, double scale, int reopens)
{
    const auto output = runFreshProcess ({ "--bundle", bundle.getFullPathName(), "--opening", juce::String (scale),
                                           "--reopens", juce::String (reopens) });
    std::vector<OpenResult> results;
    for (const auto& line : juce::StringArray::fromLines (output))
        if (line.startsWith ("reopen "))
            if (const auto result = OpenResult::parse (line.fromFirstOccurrenceOf ("reopen ", false, false)))
                results.push_back (*result);
    if (results.empty())
        std::cerr << "a fresh process reported no reopen:\n" << output << std::endl;
    return results;
}

/** The steady state measured a few times; the run whose message thread was least busy stands for it,
    as the one least disturbed by the rest of a shared machine. */
LoopStats leastBusyOf (HostLoop& loop, const Options& options)
{
    std::optional<LoopStats> least;
    for (int i = 0; i < options.steadyRepetitions; ++i)
    {
        auto stats = loop.run (options.seconds * 1000.0);
        if (!least || stats.share (stats.mainCpuMs) < least->share (least->mainCpuMs))
            least = stats;
    }
    return *least;
}

//==================================================================================================
double best (std::vector<double> values)
{
    return values.empty() ? 0.0 : *std::min_element (values.begin(), values.end());
}

double median (std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort (values.begin(), values.end());
    const auto n = values.size();
    return n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

template <typename Field>
std::vector<double> column (const std::vector<OpenResult>& results, Field field)
{
    std::vector<double> values;
    for (const auto& r : results)
        values.push_back (field (r));
    return values;
}

std::string cell (const char* format, double a, double b)
{
    char text[64];
    std::snprintf (text, sizeof (text), format, a, b);
    return text;
}

std::string cell (const char* format, double a)
{
    char text[64];
    std::snprintf (text, sizeof (text), format, a);
    return text;
}

/** Whether the table has the floor's columns beside ours. */
bool withFloor = false;

/** A row of the table: its label, a cell for each column (ours at scale 1 and 2, then, when it was
    measured, the floor's at scale 1 and 2) and the goal. Missing cells stay blank. */
void row (const std::string& label, std::vector<std::string> cells, const std::string& goal = {})
{
    cells.resize (withFloor ? 4 : 2);
    std::printf ("  %-46s", label.c_str());
    for (const auto& c : cells)
        std::printf (" %15s", c.c_str());
    std::printf ("   %s\n", goal.c_str());
}

void row (const std::string& label, const std::string& one, const std::string& two, const std::string& goal = {})
{
    row (label, std::vector<std::string> { one, two }, goal);
}

/** The openings of one bundle at scale 1 and 2. */
struct Openings
{
    std::map<int, std::vector<OpenResult>> firstOpens, rightAfterInsertion, reopens;
};

struct ScaleRun
{
    OpenResult inProcessFirst;
    std::vector<LoopStats> steady; ///< one per scenario
};

/** The table of one opening measure: best and median of each phase, ours and the floor's, and how
    far our median lies above the floor's. */
void openingRows (const char* title, const std::map<int, std::vector<OpenResult>>& ours,
                  const std::map<int, std::vector<OpenResult>>& floor, const std::string& goal)
{
    const auto at = [] (const std::map<int, std::vector<OpenResult>>& results, int scale)
    { return results.count (scale) > 0 ? results.at (scale) : std::vector<OpenResult>(); };
    const auto bestAndMedian = [] (const std::vector<OpenResult>& results, auto field)
    {
        return results.empty() ? std::string()
                               : cell ("%.0f / %.0f", best (column (results, field)), median (column (results, field)));
    };
    const auto phase = [&] (const char* label, auto field, const std::string& goalText = {})
    {
        row (label,
             { bestAndMedian (at (ours, 1), field), bestAndMedian (at (ours, 2), field),
               bestAndMedian (at (floor, 1), field), bestAndMedian (at (floor, 2), field) },
             goalText);
    };
    std::printf (" %s (n = %zu and %zu)\n", title, at (ours, 1).size(), at (ours, 2).size());
    const auto visible = [] (const OpenResult& r) { return r.visibleMs; };
    phase ("visible: request to plates on the screen", visible);
    phase ("  createEditorIfNeeded", [] (const OpenResult& r) { return r.createMs; });
    phase ("  into the host's window (attach)", [] (const OpenResult& r) { return r.showMs; });
    phase ("  until the first frame is seen", [] (const OpenResult& r) { return r.visibleMs - r.createMs - r.showMs; });
    phase ("  message-thread CPU until visible", [] (const OpenResult& r) { return r.cpuMs; });
    phase ("settled: end of the last busy message", [] (const OpenResult& r) { return r.settledMs; });
    if (withFloor)
    {
        const auto above = [&] (int scale)
        {
            return at (ours, scale).empty() || at (floor, scale).empty()
                       ? std::string()
                       : cell ("%+.0f", median (column (at (ours, scale), visible)) -
                                            median (column (at (floor, scale), visible)));
        };
        row ("visible, our median above the floor's", { above (1), above (2) }, goal);
    }
}

int runBenchmark (const Options& options)
{
    if (!options.bundle.isDirectory())
        throw std::runtime_error ("no bundle at " + options.bundle.getFullPathName().toStdString());
    withFloor = options.floor != juce::File();
    if (withFloor && !options.floor.isDirectory())
        throw std::runtime_error ("no floor bundle at " + options.floor.getFullPathName().toStdString());
    const auto loadBefore = loadAverage();
    std::printf ("Measuring; the first opens run in fresh processes (%d per scale and kind%s)...\n",
                 options.repetitions, withFloor ? ", ours and the floor's in turn" : "");
    std::fflush (stdout);

    // Ours and the floor's in turn, so that a busy spell of the machine falls on both alike.
    Openings ours, floor;
    for (int i = 0; i < options.repetitions; ++i)
        for (int scale : { 1, 2 })
            for (const auto after : { kLongAfterInsertionMs, kRightAfterInsertionMs })
                for (auto* bundle : { &options.bundle, &options.floor })
                {
                    if (*bundle == juce::File())
                        continue;
                    auto& openings = bundle == &options.bundle ? ours : floor;
                    auto& results = after == kRightAfterInsertionMs ? openings.rightAfterInsertion[scale]
                                                                    : openings.firstOpens[scale];
                    for (const auto& result : firstOpenInFreshProcess (*bundle, scale, after))
                        results.push_back (result);
                }
    std::map<int, std::map<juce::String, LoopStats>> floorSteady;
    if (withFloor)
        for (int scale : { 1, 2 })
        {
            floor.reopens[scale] = reopensInFreshProcess (options.floor, scale, options.reopens);
            floorSteady[scale] = steadyInFreshProcess (options, options.floor, scale);
        }

    std::map<int, ScaleRun> runs;

    InsertedPlugin host (options.bundle, std::nullopt);
    auto& plugin = host.plugin;
    auto& audio = host.audio;
    auto& loop = host.loop;
    loop.run (500.0);

    const auto allScenarios = scenarios();
    std::vector<LoopStats> withoutEditor;
    for (const auto& scenario : allScenarios)
    {
        playScenario (audio, plugin, scenario);
        loop.run (300.0);
        withoutEditor.push_back (leastBusyOf (loop, options));
    }

    for (int scale : { 1, 2 })
    {
        auto& run = runs[scale];
        playScenario (audio, plugin, allScenarios.front());
        setStoredInterfaceScale (plugin, scale);
        loop.run (300.0);
        auto window = openAndMeasure (plugin, loop, run.inProcessFirst);
        writeScreenshot (options.screenshots, "editor-scale" + juce::String (scale), window->screenBounds());
        loop.run (kScreenFillMs);

        for (const auto& scenario : allScenarios)
        {
            playScenario (audio, plugin, scenario);
            loop.run (300.0);
            run.steady.push_back (leastBusyOf (loop, options));
        }
        playScenario (audio, plugin, allScenarios.front());

        for (int i = 0; i < options.reopens; ++i)
        {
            window.reset();
            loop.run (300.0);
            OpenResult reopen;
            window = openAndMeasure (plugin, loop, reopen, true);
            ours.reopens[scale].push_back (reopen);
        }
        window.reset();
        loop.run (300.0);
    }
    const auto audioFinite = audio.outputWasFinite();
    const auto longestBlock = audio.longestBlockMs();
    audio.stop();

    //==============================================================================================
    const auto& one = runs[1];
    const auto& two = runs[2];
    const auto size = [] (const ScaleRun& r)
    {
        return r.inProcessFirst.seen
                   ? cell ("%.0f", r.inProcessFirst.width) + " x " + cell ("%.0f", r.inProcessFirst.height)
                   : std::string ("not seen");
    };
    std::printf (
        "\nThe editor through the built bundle (JUCE VST3 hosting; %.0f kHz, block %d, audio thread every %.2f ms "
        "on noise)\n",
        kSampleRate / 1000.0, kBlockSize, 1000.0 * kBlockSize / kSampleRate);
    std::printf ("bundle: %s\n", options.bundle.getFullPathName().toRawUTF8());
    if (withFloor)
        std::printf ("floor: %s (its editor one plain colour of our editor's size)\n",
                     options.floor.getFullPathName().toRawUTF8());
    std::printf ("machine: %d cores, this process on CPUs %s; load average %s before, %s after\n",
                 juce::SystemStats::getNumCpus(),
                 juce::File ("/proc/self/status")
                     .loadFileAsString()
                     .fromFirstOccurrenceOf ("Cpus_allowed_list:", false, false)
                     .upToFirstOccurrenceOf ("\n", false, false)
                     .trim()
                     .toRawUTF8(),
                 loadBefore.c_str(), loadAverage().c_str());
    std::printf (
        "times in ms as best / median; CPU shares in %% of one core, each the least busy of %d runs of %.0f s\n\n",
        options.steadyRepetitions, options.seconds);
    std::printf (
        "automation: still = none; knobs = mix and feedback swept (4 and 5 s periods); depth = depth swept (4 s),\n"
        "which changes the screen's settings on every block\n\n");
    row ("", { "scale 1", "scale 2", "floor, scale 1", "floor, scale 2" }, "goal");
    row ("window", size (one), size (two));
    const auto aboveFloor = [] (double ms) { return cell ("<= %+.0f", ms); };
    openingRows ("First open, each in a fresh process, long after insertion", ours.firstOpens, floor.firstOpens,
                 aboveFloor (kGoalFirstOpenAboveFloorMs));
    openingRows ("Open right after insertion (20 ms), each in a fresh process", ours.rightAfterInsertion,
                 floor.rightAfterInsertion, aboveFloor (kGoalFirstOpenAboveFloorMs));
    openingRows ("Reopen, same instance", ours.reopens, floor.reopens, aboveFloor (kGoalReopenAboveFloorMs));

    for (size_t s = 0; s < allScenarios.size(); ++s)
    {
        const auto& a = one.steady[s];
        const auto& b = two.steady[s];
        const auto& base = withoutEditor[s];
        std::printf (" Open editor, audio running, %s\n", allScenarios[s].name);
        const auto net = [&] (const LoopStats& st)
        { return 100.0 * (st.share (st.mainCpuMs) - base.share (base.mainCpuMs)); };
        const auto perUpdate = [&] (const LoopStats& st)
        { return st.updates > 0 ? net (st) / 100.0 * st.wallMs / st.updates : 0.0; };
        row ("message thread, editor's share (net of host)", cell ("%.1f", net (a)), cell ("%.1f", net (b)));
        row ("message thread, whole", cell ("%.1f", 100.0 * a.share (a.mainCpuMs)),
             cell ("%.1f", 100.0 * b.share (b.mainCpuMs)));
        row ("screen updates per second (measured)", cell ("%.1f", a.updatesPerSecond()),
             cell ("%.1f", b.updatesPerSecond()));
        const auto floorPerUpdate = [&] (int scale)
        {
            if (floorSteady[scale].count (allScenarios[s].name) == 0)
                return std::string();
            const auto& st = floorSteady[scale].at (allScenarios[s].name);
            return st.updates > 0 ? cell ("%.2f", perUpdate (st)) : std::string ("no updates");
        };
        row ("editor's CPU per update, ms",
             { cell ("%.2f", perUpdate (a)), cell ("%.2f", perUpdate (b)), floorPerUpdate (1), floorPerUpdate (2) },
             cell ("<= %.1f, scale 1 <= scale 2", kGoalMsPerUpdate));
        row ("the same at 60 updates per second", cell ("%.1f", perUpdate (a) * kFrameRateOfATypicalDisplay / 10.0),
             cell ("%.1f", perUpdate (b) * kFrameRateOfATypicalDisplay / 10.0));
        row ("longest single message, ms CPU", cell ("%.1f", a.longestMessageMs), cell ("%.1f", b.longestMessageMs),
             "no plate render (tens of ms)");
        row ("messages over 4 ms", cell ("%.0f", a.busyMessages), cell ("%.0f", b.busyMessages));
        row ("other threads of the process", cell ("%.1f", 100.0 * a.share (a.otherCpuMs)),
             cell ("%.1f", 100.0 * b.share (b.otherCpuMs)));
        if (loop.hasXServerClock())
            row ("X server (Xvfb)", cell ("%.1f", 100.0 * a.share (a.xServerCpuMs)),
                 cell ("%.1f", 100.0 * b.share (b.xServerCpuMs)));
        row ("audio thread", cell ("%.1f", 100.0 * a.share (a.audioCpuMs)),
             cell ("%.1f", 100.0 * b.share (b.audioCpuMs)));
        row ("audio blocks late by over a block", cell ("%.0f", a.lateBlocks), cell ("%.0f", b.lateBlocks));
    }

    std::printf (" Host without the editor, audio running (%% of one core: message thread / other threads / audio "
                 "thread)\n");
    for (size_t s = 0; s < allScenarios.size(); ++s)
    {
        const auto& base = withoutEditor[s];
        row (allScenarios[s].name,
             cell ("%.1f / %.1f", 100.0 * base.share (base.mainCpuMs), 100.0 * base.share (base.otherCpuMs)) +
                 cell (" / %.1f", 100.0 * base.share (base.audioCpuMs)),
             "");
    }

    std::printf ("\nEvery thread over 0.1%% of one core at scale 2 (the message thread bears the program's name):\n");
    for (size_t s = 0; s < allScenarios.size(); ++s)
    {
        const auto& st = two.steady[s];
        std::printf ("  %-16s", allScenarios[s].name);
        for (const auto& [name, ms] : st.threadCpuMs)
            if (100.0 * st.share (ms) >= 0.1)
                std::printf ("  %s %.1f", name.toRawUTF8(), 100.0 * st.share (ms));
        std::printf ("\n");
    }
    std::printf ("\nlongest processBlock %.2f ms; output %s\n", longestBlock,
                 audioFinite ? "finite throughout" : "NOT FINITE");
    std::printf ("Xvfb has no refresh rate: JUCE's frame timer runs at 100 Hz there, more than a 60 Hz display.\n");
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    // Before either JUCE opens the display: the window-manager atoms that bare Xvfb lacks.
    if (!DisplayProbe::prepare())
    {
        std::cerr << "no X display: run under xvfb-run (see the top of bench/EditorHostBench.cpp)" << std::endl;
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    // A host has its own windows up long before its user opens a plug-in's editor, so its desktop
    // exists already: JUCE's first questions to the windowing system (which on an X server without
    // XSETTINGS start a gsettings process and wait for it) belong to no editor's opening.
    juce::Desktop::getInstance();
    try
    {
        const auto options = parse (juce::StringArray (argv, argc));
        if (options.profileScale > 0.0)
            return profileOnce (options);
        if (options.steadyScale > 0.0)
            return steadyInThisProcess (options);
        if (options.openingScale > 0.0)
        {
            auto opening = options;
            opening.firstOpenScale = options.openingScale;
            return firstOpenInThisProcess (opening);
        }
        return options.firstOpenScale > 0.0 ? firstOpenInThisProcess (options) : runBenchmark (options);
    }
    catch (const std::exception& e)
    {
        std::cerr << "tovan_editor_bench: " << e.what() << std::endl;
        return 1;
    }
}
