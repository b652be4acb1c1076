// A host's real-time audio thread against the plug-in's start-up. The audio thread (SCHED_FIFO where
// the system permits it) processes instances of the built bundle, loaded with JUCE's VST3 hosting,
// in blocks of 256 at 48 kHz, while the host's message thread makes 16 of them one after another,
// lets them warm up (each builds its desktop and draws its editor's artwork ahead, a moment after it
// is made) and opens and closes their editors in real windows. Each block is timed from the moment
// it was due until all instances have processed it; a block that took longer than its duration
// (5.33 ms) would have dropped out on a device. Printed per run: late blocks, the longest block, the
// audio thread's page faults (in all and in the longest block) and how many child processes the
// process started (JUCE starts `gsettings`, and `dconf` where it is installed, when it builds its
// desktop on an X display without a settings service).
//
// The start-up happens once per process, so every run is a process of its own, started by this
// program (each benchmark iteration is one run; its time is the longest block). The process can
// carry ballast, memory touched like a DAW's (--ballast-mb, 1024 by default): the cost of starting a
// child process grows with the memory of the process that starts it. The host's own memory on the
// audio thread's path (its stack, its buffers and its records) is touched, locked and kept out of
// child processes, as a careful host keeps it (--plain-host leaves it as an ordinary program does),
// so that what is left is the plug-in's and JUCE's hosting's.
//
// "fork" rows: what one fork costs the thread that calls it, in a process of the same ballast.
//
// Run (a window manager's work area is set on the display, as on a desktop; the machine is shared,
// so pin the program and repeat):
//   xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" taskset -c 4,5,6 build/bench/tovan_startup_bench
//       --benchmark_repetitions=5   (on the same line)
// Options (before Google Benchmark's own): --bundle [label=]<path> (repeatable; the built bundle by
// default), --ballast-mb <n>, --instances <n> (16), --editors <n> (open and close cycles, 4),
// --host-forks <n> (the host starts a program n times while the instances warm up, as a DAW starts
// helpers: a fork of the whole process, not the plug-in's doing), --plain-host, --no-wm (no work area:
// JUCE then reads no display scale), --details (each late block, on stderr).

#include "DisplayProbe.h"
#include "EditorHosting.h"
#include "PluginLoader.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <benchmark/benchmark.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <pthread.h>
#include <sched.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{
using tovan::host::test::DisplayProbe;
using tovan::host::test::EditorWindow;

constexpr double kSampleRate = 48000.0;
constexpr int kBlockSize = 256;
constexpr int kMostInstances = 64;
constexpr int kChannels = 2;
/** Blocks the records hold: a minute, far more than a run. */
constexpr int kMostBlocks = 60 * 48000 / kBlockSize;
constexpr size_t kAudioStackBytes = 1 << 20;

double blockMs() { return 1000.0 * kBlockSize / kSampleRate; }

double nowMs()
{
    timespec t {};
    clock_gettime (CLOCK_MONOTONIC, &t);
    return 1.0e3 * (double)t.tv_sec + 1.0e-6 * (double)t.tv_nsec;
}

/** The calling thread's page faults and the times it has waited (given up its processor before its
    time was up: for a lock, a page being read or copied by another thread, and the like). */
struct ThreadEvents
{
    long faults = 0, waits = 0, preemptions = 0;

    static ThreadEvents now()
    {
        rusage usage {};
        getrusage (RUSAGE_THREAD, &usage);
        return { usage.ru_minflt + usage.ru_majflt, usage.ru_nvcsw, usage.ru_nivcsw };
    }
};

//==================================================================================================
struct Options
{
    struct Bundle
    {
        std::string label, path;
    };
    std::vector<Bundle> bundles;
    int ballastMb = 1024;
    int instances = 16;
    int editors = 4;
    int hostForks = 0;
    bool plainHost = false;
    bool windowManager = true;
    bool details = false;

    /** The options as a run's command line takes them, for one bundle. */
    std::vector<std::string> forRun (const Bundle& bundle) const
    {
        std::vector<std::string> args { "--run",        bundle.path,
                                        "--ballast-mb", std::to_string (ballastMb),
                                        "--instances",  std::to_string (instances),
                                        "--editors",    std::to_string (editors),
                                        "--host-forks", std::to_string (hostForks) };
        if (plainHost)
            args.push_back ("--plain-host");
        if (!windowManager)
            args.push_back ("--no-wm");
        return args;
    }
};

/** Takes this program's options out of argv, leaving Google Benchmark's; a run's path in runBundle. */
Options takeOptions (int& argc, char** argv, std::string& runBundle)
{
    Options options;
    std::vector<char*> rest { argv[0] };
    for (int i = 1; i < argc; ++i)
    {
        const std::string name = argv[i];
        const auto value = [&]
        {
            if (i + 1 >= argc)
                throw std::runtime_error ("option " + name + " needs a value");
            return std::string (argv[++i]);
        };
        if (name == "--bundle")
        {
            const auto text = value();
            const auto equals = text.find ('=');
            options.bundles.push_back (equals == std::string::npos
                                           ? Options::Bundle { "built", text }
                                           : Options::Bundle { text.substr (0, equals), text.substr (equals + 1) });
        }
        else if (name == "--run")
            runBundle = value();
        else if (name == "--ballast-mb")
            options.ballastMb = std::max (0, std::stoi (value()));
        else if (name == "--instances")
            options.instances = std::clamp (std::stoi (value()), 1, kMostInstances);
        else if (name == "--editors")
            options.editors = std::max (0, std::stoi (value()));
        else if (name == "--host-forks")
            options.hostForks = std::max (0, std::stoi (value()));
        else if (name == "--plain-host")
            options.plainHost = true;
        else if (name == "--no-wm")
            options.windowManager = false;
        else if (name == "--details")
            options.details = true;
        else
            rest.push_back (argv[i]);
    }
    for (size_t i = 0; i < rest.size(); ++i)
        argv[i] = rest[i];
    argc = (int)rest.size();
    if (options.bundles.empty())
        options.bundles.push_back ({ "built", TOVAN_BENCH_BUNDLE });
    return options;
}

//==================================================================================================
/** Memory of the host's own that the audio thread uses: touched, locked, and not shared with a child
    process, so that starting one makes its pages neither read-only nor copied (a plain host's memory
    is only touched). */
class HostMemory
{
public:
    HostMemory (size_t bytes, bool careful)
        : size ((bytes + 4095) & ~size_t (4095))
    {
        data = mmap (nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (data == MAP_FAILED)
            throw std::runtime_error ("no memory for the host");
        std::memset (data, 0, size);
        if (careful)
        {
            madvise (data, size, MADV_DONTFORK);
            mlock (data, size);
        }
    }
    ~HostMemory() { munmap (data, size); }
    HostMemory (const HostMemory&) = delete;
    HostMemory& operator= (const HostMemory&) = delete;

    void* get() const noexcept { return data; }
    size_t bytes() const noexcept { return size; }

private:
    size_t size;
    void* data = nullptr;
};

/** Destroys an object made with placement new in memory that lives on. */
struct DestroyInPlace
{
    template <typename T>
    void operator() (T* object) const
    {
        object->~T();
    }
};

/** Memory touched like a DAW's: its sessions, samples and other plug-ins. */
class Ballast
{
public:
    explicit Ballast (int megabytes)
        : size ((size_t)megabytes << 20)
    {
        if (size == 0)
            return;
        data = static_cast<char*> (mmap (nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        if (data == MAP_FAILED)
            throw std::runtime_error ("no memory for the ballast");
        for (size_t i = 0; i < size; i += 4096)
            data[i] = (char)(i >> 12 | 1);
    }
    ~Ballast()
    {
        if (size > 0)
            munmap (data, size);
    }
    Ballast (const Ballast&) = delete;
    Ballast& operator= (const Ballast&) = delete;

private:
    size_t size;
    char* data = nullptr;
};

//==================================================================================================
enum Phase
{
    making,
    warming,
    editors,
    ending
};
const char* const phaseNames[] = { "making", "warming", "editors", "ending" };

struct BlockRecord
{
    double dueMs;
    float tookMs;    ///< from the moment it was due until the last instance had processed it
    float processMs; ///< the processing alone
    int faults;      ///< the audio thread's page faults while processing
    int waits;       ///< the times the audio thread waited while processing
    int preemptions; ///< the times the system took its processor away meanwhile
    int instances;
    int phase;
};

/** The host's audio thread: every block period it runs all published instances, one after another. */
class AudioThread
{
public:
    AudioThread (bool careful)
        : stack (kAudioStackBytes, careful)
        , samples ((size_t)kMostInstances * kChannels * kBlockSize * sizeof (float), careful)
        , recordMemory ((size_t)kMostBlocks * sizeof (BlockRecord), careful)
        , records (static_cast<BlockRecord*> (recordMemory.get()))
    {
        auto* base = static_cast<float*> (samples.get());
        for (int i = 0; i < kMostInstances; ++i)
        {
            channels[(size_t)i][0] = base + (i * kChannels) * kBlockSize;
            channels[(size_t)i][1] = base + (i * kChannels + 1) * kBlockSize;
            buffers[(size_t)i].setDataToReferTo (channels[(size_t)i].data(), kChannels, kBlockSize);
        }
        juce::Random random (0x5eed);
        for (auto& sample : noise)
            sample = 0.25f * (2.0f * random.nextFloat() - 1.0f);
        midi.ensureSize (256);
    }

    ~AudioThread() { stop(); }

    /** Starts at real-time priority where permitted; says which it got. */
    bool start()
    {
        running = true;
        pthread_attr_t attributes;
        pthread_attr_init (&attributes);
        pthread_attr_setstack (&attributes, stack.get(), stack.bytes());
        sched_param priority {};
        priority.sched_priority = 80;
        pthread_attr_setinheritsched (&attributes, PTHREAD_EXPLICIT_SCHED);
        pthread_attr_setschedpolicy (&attributes, SCHED_FIFO);
        pthread_attr_setschedparam (&attributes, &priority);
        realTime = pthread_create (&thread, &attributes, entry, this) == 0;
        if (!realTime)
        {
            pthread_attr_setinheritsched (&attributes, PTHREAD_INHERIT_SCHED);
            if (pthread_create (&thread, &attributes, entry, this) != 0)
                throw std::runtime_error ("cannot start the audio thread");
        }
        pthread_attr_destroy (&attributes);
        pthread_setname_np (thread, "host audio");
        started = true;
        return realTime;
    }

    void stop()
    {
        if (!started)
            return;
        running = false;
        pthread_join (thread, nullptr);
        started = false;
    }

    /** Hands an instance to the audio thread, from the next block on. */
    void publish (juce::AudioPluginInstance* instance)
    {
        const auto n = active.load();
        instances[(size_t)n] = instance;
        active.store (n + 1, std::memory_order_release);
    }

    std::atomic<int> phase { making };

    int blockCount() const noexcept { return recorded.load(); }
    const BlockRecord& record (int i) const noexcept { return records[i]; }

private:
    HostMemory stack, samples, recordMemory;
    BlockRecord* records;
    std::array<std::array<float*, kChannels>, kMostInstances> channels {};
    std::array<juce::AudioBuffer<float>, kMostInstances> buffers;
    std::array<juce::AudioPluginInstance*, kMostInstances> instances {};
    std::array<float, 8192> noise {};
    juce::MidiBuffer midi;
    std::atomic<int> active { 0 }, recorded { 0 };
    std::atomic<bool> running { false };
    pthread_t thread {};
    bool started = false, realTime = false;

    static void* entry (void* self)
    {
        static_cast<AudioThread*> (self)->run();
        return nullptr;
    }

    void run()
    {
        const auto period = blockMs();
        auto due = nowMs() + period;
        size_t noiseAt = 0;
        while (running.load (std::memory_order_relaxed))
        {
            sleepUntil (due);
            const auto begun = nowMs();
            const auto events0 = ThreadEvents::now();
            const auto count = active.load (std::memory_order_acquire);
            for (int i = 0; i < count; ++i)
            {
                for (int c = 0; c < kChannels; ++c)
                {
                    std::memcpy (channels[(size_t)i][(size_t)c], noise.data() + noiseAt, kBlockSize * sizeof (float));
                    noiseAt = (noiseAt + 61) % (noise.size() - kBlockSize);
                }
                midi.clear();
                instances[(size_t)i]->processBlock (buffers[(size_t)i], midi);
            }
            const auto ended = nowMs();
            const auto events = ThreadEvents::now();
            const auto n = recorded.load (std::memory_order_relaxed);
            if (n < kMostBlocks)
            {
                records[n] = { due,
                               (float)(ended - due),
                               (float)(ended - begun),
                               (int)(events.faults - events0.faults),
                               (int)(events.waits - events0.waits),
                               (int)(events.preemptions - events0.preemptions),
                               count,
                               phase.load (std::memory_order_relaxed) };
                recorded.store (n + 1, std::memory_order_release);
            }
            due += period;
            if (ended > due + period)
                due = ended + period; // a device would have dropped out; it starts again from now
        }
    }

    static void sleepUntil (double ms)
    {
        timespec t {};
        t.tv_sec = (time_t)(ms / 1000.0);
        t.tv_nsec = (long)((ms - 1000.0 * (double)t.tv_sec) * 1.0e6);
        while (clock_nanosleep (CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) == EINTR)
        {
        }
    }
};

//==================================================================================================
std::atomic<int> childrenEnded { 0 };

extern "C" void countChild (int) { childrenEnded.fetch_add (1, std::memory_order_relaxed); }

/** Counts the child processes that end, which JUCE's own waiting still reaps. */
void countChildProcesses()
{
    struct sigaction action
    {
    };
    action.sa_handler = countChild;
    action.sa_flags = SA_RESTART;
    sigemptyset (&action.sa_mask);
    sigaction (SIGCHLD, &action, nullptr);
}

/** What a window manager puts on the root window: the work area. With it, JUCE reads the displays
    through XRandR, and the display scale with them. */
void setWorkArea()
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return;
    const auto root = DefaultRootWindow (display);
    const long area[4] = { 0, 0, DisplayWidth (display, 0), DisplayHeight (display, 0) };
    XChangeProperty (display, root, XInternAtom (display, "_NET_WORKAREA", False), XA_CARDINAL, 32, PropModeReplace,
                     reinterpret_cast<const unsigned char*> (area), 4);
    XSync (display, False);
    XCloseDisplay (display);
}

void pump (double ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil ((int)ms); }

/** What a host does now and then: starts a program (here one that ends at once), by fork and exec. */
void startAProgramAsAHostDoes()
{
    const auto child = fork();
    if (child == 0)
    {
        execl ("/bin/true", "true", (char*)nullptr);
        _exit (1);
    }
    if (child > 0)
        waitpid (child, nullptr, 0);
}

struct RunResult
{
    int lateBlocks = 0;    ///< took longer than their duration, for whatever reason
    int stalledBlocks = 0; ///< of those, the ones in which the audio thread waited while processing
    int blocks = 0, faults = 0, waits = 0, children = 0;
    double longestMs = 0.0, longestProcessMs = 0.0;
    int faultsInLongest = 0;
    bool realTime = false;
};

/** One run in this process: prints one result line (and each late block with --details). */
int runInThisProcess (const std::string& bundlePath, const Options& options)
{
    if (!DisplayProbe::prepare())
    {
        std::cerr << "no X display: run under xvfb-run (see the top of bench/StartupBench.cpp)" << std::endl;
        return 2;
    }
    if (options.windowManager)
        setWorkArea();
    countChildProcesses();
    Ballast ballast (options.ballastMb);

    juce::ScopedJuceInitialiser_GUI juce;
    juce::Desktop::getInstance(); // the host's own desktop is up long before its user loads plug-ins
    pump (100.0);
    // Whatever the host's desktop started has ended before the plug-in's processes are counted (JUCE
    // stops waiting for them after 200 ms).
    while (waitpid (-1, nullptr, 0) > 0)
    {
    }

    juce::AudioPluginFormatManager formats;
    formats.addDefaultFormats();
    auto* vst3 = tovan::host::findVst3Format (formats);
    juce::OwnedArray<juce::PluginDescription> found;
    if (vst3 != nullptr)
        vst3->findAllTypesForFile (found, bundlePath);
    if (found.isEmpty())
    {
        std::cerr << "no plug-in in " << bundlePath << std::endl;
        return 1;
    }
    pump (100.0);

    // The audio thread must not be interrupted by the count of child processes.
    sigset_t childSignal;
    sigemptyset (&childSignal);
    sigaddset (&childSignal, SIGCHLD);
    pthread_sigmask (SIG_BLOCK, &childSignal, nullptr);
    // The audio thread's own object is written every block as well.
    HostMemory audioObject (sizeof (AudioThread), !options.plainHost);
    std::unique_ptr<AudioThread, DestroyInPlace> audioThread (new (audioObject.get()) AudioThread (!options.plainHost));
    auto& audio = *audioThread;
    RunResult result;
    result.realTime = audio.start();
    pthread_sigmask (SIG_UNBLOCK, &childSignal, nullptr);
    const auto children0 = childrenEnded.load();

    std::vector<std::unique_ptr<juce::AudioPluginInstance>> instances;
    for (int i = 0; i < options.instances; ++i)
    {
        juce::String error;
        auto instance = formats.createPluginInstance (*found.getFirst(), kSampleRate, kBlockSize, error);
        if (instance == nullptr)
        {
            std::cerr << "cannot make an instance: " << error << std::endl;
            audio.stop();
            return 1;
        }
        instance->enableAllBuses();
        instance->prepareToPlay (kSampleRate, kBlockSize);
        audio.publish (instance.get());
        instances.push_back (std::move (instance));
        pump (40.0);
    }
    audio.phase = warming;
    for (int i = 0; i < options.hostForks; ++i)
    {
        pump (2000.0 / (options.hostForks + 1));
        startAProgramAsAHostDoes();
    }
    pump (2000.0 / (options.hostForks + 1));

    audio.phase = editors;
    for (int e = 0; e < options.editors; ++e)
    {
        auto& instance = *instances[(size_t)((e * 5) % options.instances)];
        {
            EditorWindow window (instance, { 0, 0 });
            pump (500.0);
        }
        pump (250.0);
    }
    audio.phase = ending;
    pump (300.0);
    audio.stop();
    result.children = childrenEnded.load() - children0 - options.hostForks; // the plug-in's alone

    const auto period = blockMs();
    for (int i = 0; i < audio.blockCount(); ++i)
    {
        const auto& r = audio.record (i);
        ++result.blocks;
        result.faults += r.faults;
        result.waits += r.waits;
        result.longestProcessMs = std::max (result.longestProcessMs, (double)r.processMs);
        if (r.tookMs > result.longestMs)
        {
            result.longestMs = r.tookMs;
            result.faultsInLongest = r.faults;
        }
        if (r.tookMs <= period)
            continue;
        ++result.lateBlocks;
        result.stalledBlocks += r.waits > 0 ? 1 : 0;
        if (options.details)
            std::printf (
                "late block at %7.1f ms (%-7s %2d instances): %6.2f ms, woken %6.2f ms late, processing "
                "%6.2f ms with %3d faults, %d waits and %d preemptions (due at %.3f s of the monotonic clock)\n",
                r.dueMs - audio.record (0).dueMs, phaseNames[r.phase], r.instances, (double)r.tookMs,
                (double)(r.tookMs - r.processMs), (double)r.processMs, r.faults, r.waits, r.preemptions,
                r.dueMs / 1000.0);
    }
    for (auto& instance : instances)
        instance->releaseResources();
    instances.clear();
    pump (100.0);

    std::printf ("run late=%d stalled=%d longest=%.3f longest_processing=%.3f faults=%d longest_faults=%d waits=%d "
                 "blocks=%d children=%d realtime=%d\n",
                 result.lateBlocks, result.stalledBlocks, result.longestMs, result.longestProcessMs, result.faults,
                 result.faultsInLongest, result.waits, result.blocks, result.children, result.realTime ? 1 : 0);
    std::fflush (stdout);
    return 0;
}

//==================================================================================================
/** Runs this program once more as a fresh process for one run and reads its result. */
std::map<std::string, double> runFreshProcess (const std::string& self, const std::vector<std::string>& args,
                                               bool echoDetails)
{
    std::vector<char*> argv { const_cast<char*> (self.c_str()) };
    for (const auto& a : args)
        argv.push_back (const_cast<char*> (a.c_str()));
    if (echoDetails)
        argv.push_back (const_cast<char*> ("--details"));
    argv.push_back (nullptr);

    int pipeEnds[2];
    if (pipe (pipeEnds) != 0)
        throw std::runtime_error ("no pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_adddup2 (&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose (&actions, pipeEnds[0]);
    pid_t child = 0;
    const auto spawned = posix_spawn (&child, self.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy (&actions);
    close (pipeEnds[1]);
    if (spawned != 0)
        throw std::runtime_error ("cannot start a run");

    std::string output;
    char chunk[4096];
    for (ssize_t n; (n = read (pipeEnds[0], chunk, sizeof (chunk))) > 0;)
        output.append (chunk, (size_t)n);
    close (pipeEnds[0]);
    int status = 0;
    waitpid (child, &status, 0);

    std::map<std::string, double> values;
    std::istringstream lines (output);
    for (std::string line; std::getline (lines, line);)
    {
        if (line.rfind ("run ", 0) != 0)
        {
            if (echoDetails && !line.empty())
                std::cerr << "  " << line << "\n";
            continue;
        }
        std::istringstream tokens (line.substr (4));
        for (std::string token; tokens >> token;)
            if (const auto equals = token.find ('='); equals != std::string::npos)
                values[token.substr (0, equals)] = std::stod (token.substr (equals + 1));
    }
    if (values.empty())
        throw std::runtime_error ("a run reported nothing:\n" + output);
    return values;
}

void startupRun (benchmark::State& state, const std::string& self, std::vector<std::string> args, bool details)
{
    for (auto _ : state)
    {
        const auto values = runFreshProcess (self, args, details);
        state.SetIterationTime (values.at ("longest") / 1000.0);
        state.counters["late"] = values.at ("late");
        state.counters["stalled"] = values.at ("stalled");
        state.counters["longest_processing_ms"] = values.at ("longest_processing");
        state.counters["waits"] = values.at ("waits");
        state.counters["longest_ms"] = values.at ("longest");
        state.counters["faults"] = values.at ("faults");
        state.counters["longest_faults"] = values.at ("longest_faults");
        state.counters["children"] = values.at ("children");
        state.counters["realtime"] = values.at ("realtime");
    }
}

/** What one fork costs the thread that calls it (the child ends at once), in a process of this
    much ballast. */
void forkCost (benchmark::State& state)
{
    Ballast ballast ((int)state.range (0));
    for (auto _ : state)
    {
        const auto pid = fork();
        if (pid == 0)
            _exit (0);
        state.PauseTiming();
        waitpid (pid, nullptr, 0);
        state.ResumeTiming();
    }
}
} // namespace

int main (int argc, char** argv)
{
    try
    {
        std::string runBundle;
        const auto options = takeOptions (argc, argv, runBundle);
        if (!runBundle.empty())
            return runInThisProcess (runBundle, options);

        const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
        for (const auto& bundle : options.bundles)
            benchmark::RegisterBenchmark (
                ("startup/" + bundle.label + "/ballast_mb:" + std::to_string (options.ballastMb) +
                 (options.hostForks > 0 ? "/host_forks:" + std::to_string (options.hostForks) : std::string()))
                    .c_str(),
                startupRun, self.toStdString(), options.forRun (bundle), options.details)
                ->Iterations (1)
                ->UseManualTime()
                ->Unit (benchmark::kMillisecond);
        benchmark::RegisterBenchmark ("fork/ballast_mb", forkCost)
            ->Arg (0)
            ->Arg (options.ballastMb)
            ->Unit (benchmark::kMillisecond);

        benchmark::Initialize (&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        return 0;
    }
    catch (const std::exception& e)
    {
        std::cerr << "tovan_startup_bench: " << e.what() << std::endl;
        return 1;
    }
}
