// The editor open at 1280 x 800 while the processor measures a stereo 48 kHz programme fed in real
// time (blocks of 512 samples from a thread of its own, paced by the clock, as an audio device
// would). Prints what paints the editor (JUCE's software renderer or an OpenGL context, and why),
// the message thread's CPU share over the run (all of its work: polling, layout, painting), the
// whole process's share and the time each painted frame took. With an OpenGL context the frames
// are painted on the context's thread: it prints that thread's share instead.
//
// ORVALA_EDITOR_RENDERER=opengl or =software forces the renderer (as for the plug-in); unset, the
// editor chooses as in a host.
//
// Usage: xvfb-run -a -s "-screen 0 1280x1024x24" orvala_bench_editor [seconds, default 30] [lead-in, default 2]
// The lead-in (seconds of programme before the measured stretch) lets a run measure a later
// stretch only, for instance once the history has filled its width.
// With ORVALA_BENCH_REPAINTS set, it also prints which views the repainted rectangles fell in: per
// view, rectangles and pixels a second, the view named by its class, its name and its bounds.

#include "editor/Peer.h"
#include "support/GuiTestSupport.h"
#include "support/MessageLoop.h"
#include "support/TestPlayHead.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <cxxabi.h>
#include <map>
#include <string>
#include <thread>
#include <typeinfo>
#include <unistd.h>
#include <vector>

namespace juce
{
// JUCE's own dispatch step (the Linux message loop): with `false` it blocks until the next event,
// as the loop of a host or of the Standalone application does.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
using Clock = std::chrono::steady_clock;
constexpr double fs = 48000.0;
constexpr int blockSize = 512;

double cpuSeconds (clockid_t clock)
{
    timespec t {};
    clock_gettime (clock, &t);
    return (double) t.tv_sec + (double) t.tv_nsec * 1e-9;
}

double threadCpuSeconds() { return cpuSeconds (CLOCK_THREAD_CPUTIME_ID); }

/** The CPU seconds of this process's threads whose names start with `name` (from /proc). */
double namedThreadsCpuSeconds (const juce::String& name)
{
    double seconds = 0.0;
    for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
    {
        if (! task.getChildFile ("comm").loadFileAsString().trim().startsWith (name))
            continue;
        // The fields after the command's closing parenthesis; utime and stime are the 12th and 13th.
        const auto stat = task.getChildFile ("stat").loadFileAsString().fromLastOccurrenceOf (")", false, false);
        const auto fields = juce::StringArray::fromTokens (stat, " ", {});
        if (fields.size() > 12)
            seconds += (fields[11].getDoubleValue() + fields[12].getDoubleValue()) / (double) sysconf (_SC_CLK_TCK);
    }
    return seconds;
}

/** Counts repainted rectangles by the innermost visible view that holds each one whole. */
struct RepaintTally
{
    juce::Component* root = nullptr;
    struct Count
    {
        double rectangles = 0.0, pixels = 0.0;
    };
    std::map<std::string, Count> byView;

    static std::string describe (const juce::Component& c)
    {
        int status = 0;
        char* demangled = abi::__cxa_demangle (typeid (c).name(), nullptr, nullptr, &status);
        std::string name = status == 0 && demangled != nullptr ? demangled : typeid (c).name();
        std::free (demangled);
        if (c.getName().isNotEmpty())
            name += " \"" + c.getName().toStdString() + "\"";
        return name + " at " + c.getBoundsInParent().toString().toStdString();
    }

    const juce::Component* holder (const juce::Component& c, juce::Rectangle<int> area) const
    {
        for (int i = c.getNumChildComponents(); --i >= 0;)
        {
            const auto* child = c.getChildComponent (i);
            if (child->isVisible() && root->getLocalArea (child, child->getLocalBounds()).contains (area))
                return holder (*child, area);
        }
        return &c;
    }

    /** `area` in the window's coordinates. */
    void add (juce::Rectangle<int> area)
    {
        if (root == nullptr)
            return;
        auto& count = byView[describe (*holder (*root, area))];
        count.rectangles += 1.0;
        count.pixels += (double) area.getWidth() * (double) area.getHeight();
    }

    void print (double seconds) const
    {
        std::vector<std::pair<std::string, Count>> sorted (byView.begin(), byView.end());
        std::sort (sorted.begin(), sorted.end(), [] (const auto& a, const auto& b) { return a.second.pixels > b.second.pixels; });
        std::printf ("repainted rectangles by the view that holds them (per second):\n");
        for (size_t i = 0; i < std::min<size_t> (sorted.size(), 20); ++i)
            std::printf ("  %7.1f rectangles %10.0f px  %s\n", sorted[i].second.rectangles / seconds, sorted[i].second.pixels / seconds,
                         sorted[i].first.c_str());
    }
};

/** Stamps the start of each frame: the window's repaint manager asks the look-and-feel of the
    window's component for a graphics context once per frame, before anything paints. (The
    frame's own `paint` would not do: JUCE skips it whenever opaque views cover the whole
    repainted region, which is most frames.) The context comes from the default look-and-feel,
    the editor's, as for the window of a host, whose component has no look-and-feel of its own. */
struct FrameStartLookAndFeel : juce::LookAndFeel_V4
{
    std::unique_ptr<juce::LowLevelGraphicsContext> createGraphicsContext (const juce::Image& image, juce::Point<int> origin,
                                                                          const juce::RectangleList<int>& region) override
    {
        start = Clock::now();
        cpuStart = threadCpuSeconds();
        area = region.getBounds();
        pixels = 0.0;
        for (auto r : region)
        {
            pixels += (double) r.getWidth() * (double) r.getHeight();
            // The region is relative to its own bounds' corner, which `origin` holds negated.
            if (tally != nullptr)
                tally->add (r - origin);
        }
        return juce::LookAndFeel::getDefaultLookAndFeel().createGraphicsContext (image, origin, region);
    }
    Clock::time_point start;
    double cpuStart = 0.0;
    juce::Rectangle<int> area;
    double pixels = 0.0;
    RepaintTally* tally = nullptr;
};

/** Holds the editor and times each frame, from the frame's graphics context to
    `paintOverChildren`, which comes after every view. */
struct TimedFrame : juce::Component
{
    explicit TimedFrame (juce::Component& content)
    {
        // The editor keeps the look-and-feel it inherits; this frame's own one only times.
        content.setLookAndFeel (&content.getLookAndFeel());
        setLookAndFeel (&stamp);
        addAndMakeVisible (content);
        setSize (content.getWidth(), content.getHeight());
        setOpaque (true);
    }
    ~TimedFrame() override { setLookAndFeel (nullptr); }
    void paintOverChildren (juce::Graphics&) override
    {
        if (! juce::MessageManager::getInstance()->isThisTheMessageThread())
        {
            ++contextFrames; // the OpenGL context's thread, which times nothing here
            return;
        }
        frames.push_back (std::chrono::duration<double, std::milli> (Clock::now() - stamp.start).count());
        cpuFrames.push_back ((threadCpuSeconds() - stamp.cpuStart) * 1000.0);
        pixels.push_back (stamp.pixels);
        if (std::getenv ("ORVALA_BENCH_TRACE") != nullptr && cpuFrames.back() > 4.0)
            std::printf ("slow frame %.1f ms (%.1f ms CPU) over %s\n", frames.back(), cpuFrames.back(), stamp.area.toString().toRawUTF8());
    }
    FrameStartLookAndFeel stamp;
    std::vector<double> cpuFrames;
    std::vector<double> frames;
    std::vector<double> pixels;
    std::atomic<int> contextFrames { 0 };
};

/** A programme-like stereo signal: a 1 kHz tone whose level moves between -35 and -15 dBFS. */
void fill (juce::AudioBuffer<float>& buffer, juce::int64 startSample)
{
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const double t = (double) (startSample + i) / fs;
        const double level = std::pow (10.0, (-25.0 + 10.0 * std::sin (t * 0.9)) / 20.0);
        const auto v = (float) (level * std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * t));
        buffer.setSample (0, i, v);
        buffer.setSample (1, i, v * 0.8f);
    }
}

/** Runs the message loop as a host does for `seconds`: blocking until the next event instead of
    polling for it (the test loop sleeps a millisecond at a time, which costs the thread a
    thousand wake-ups a second that are no part of the editor's work). */
void runHostLoop (double seconds)
{
    const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration> (std::chrono::duration<double> (seconds));
    // Something to wake the loop at the end, should nothing else be due then.
    struct Wake : juce::Timer
    {
        void timerCallback() override {}
    } wake;
    wake.startTimer (50);
    while (Clock::now() < end)
        juce::dispatchNextMessageOnSystemQueue (false);
}

double percentile (std::vector<double> v, double p)
{
    if (v.empty())
        return 0.0;
    std::sort (v.begin(), v.end());
    return v[(size_t) std::min<double> ((double) v.size() - 1.0, p * (double) (v.size() - 1))];
}
} // namespace

int main (int argc, char** argv)
{
    const double seconds = argc > 1 ? std::max (1.0, std::atof (argv[1])) : 30.0;
    const double leadIn = argc > 2 ? std::max (2.0, std::atof (argv[2])) : 2.0;
    juce::ScopedJuceInitialiser_GUI juce;
    orvala::test::prepareDisplayForTests();
    {
        Audio::PluginProcessor processor (false);
        orvala::test::TestPlayHead head;
        head.playing = true;
        processor.setPlayHead (&head);
        processor.setRateAndBufferSizeDetails (fs, blockSize);
        processor.prepareToPlay (fs, blockSize);
        processor.getEngine().getState().setProperty (Audio::EngineKeys::shouldMeasure, true, nullptr);

        auto editor = std::make_unique<Peer> (processor);
        editor->setSize (1280, 800);
        TimedFrame frame (*editor);
        orvala::test::ScopedDesktopWindow window (frame, { 0, 0 });

        // The audio thread: one block every 512 / 48000 s, on the clock.
        std::atomic<bool> running { true };
        std::thread audio ([&] {
            juce::AudioBuffer<float> buffer (2, blockSize);
            juce::MidiBuffer midi;
            const auto period = std::chrono::duration<double> ((double) blockSize / fs);
            auto next = Clock::now();
            while (running.load())
            {
                fill (buffer, head.timeInSamples);
                processor.processBlock (buffer, midi);
                head.timeInSamples += blockSize;
                next += std::chrono::duration_cast<Clock::duration> (period);
                std::this_thread::sleep_until (next);
            }
        });

        // What paints the editor is settled once a context has named its renderer.
        orvala::test::pumpUntil ([&] { return editor->getOpenGLContext().hasChosen(); }, 20000);
        orvala::test::pumpMessages ((int) (leadIn * 1000.0)); // the first layout and full paint
        frame.frames.clear();
        frame.cpuFrames.clear();
        frame.pixels.clear();
        frame.contextFrames = 0;
        // The context's thread, and the threads Mesa's llvmpipe rasterizes on.
        const char* const contextThread = "OpenGL Renderer";
        const char* const rasterizerThreads = "llvmpipe";
        const double contextStart = namedThreadsCpuSeconds (contextThread);
        const double rasterizerStart = namedThreadsCpuSeconds (rasterizerThreads);
        const double cpuStart = threadCpuSeconds();
        const double processStart = cpuSeconds (CLOCK_PROCESS_CPUTIME_ID);
        const auto wallStart = Clock::now();
        RepaintTally tally;
        tally.root = &frame;
        if (std::getenv ("ORVALA_BENCH_REPAINTS") != nullptr)
            frame.stamp.tally = &tally;
        runHostLoop (seconds);
        frame.stamp.tally = nullptr;
        const double cpu = threadCpuSeconds() - cpuStart;
        const double process = cpuSeconds (CLOCK_PROCESS_CPUTIME_ID) - processStart;
        const double wall = std::chrono::duration<double> (Clock::now() - wallStart).count();
        const double contextCpu = namedThreadsCpuSeconds (contextThread) - contextStart;
        const double rasterizerCpu = namedThreadsCpuSeconds (rasterizerThreads) - rasterizerStart;
        const int contextFrames = frame.contextFrames.load();
        const bool onContext = editor->getOpenGLContext().isAttached();

        running.store (false);
        audio.join();
        processor.releaseResources();

        const auto mean = [] (const std::vector<double>& v) {
            double sum = 0.0;
            for (auto x : v)
                sum += x;
            return v.empty() ? 0.0 : sum / (double) v.size();
        };
        const auto& f = frame.frames;
        const auto& c = frame.cpuFrames;
        std::printf ("editor 1280 x 800, live-paced stereo 48 kHz, %.0f s\n", wall);
        std::printf ("renderer: %s\n", editor->getOpenGLContext().describe().toRawUTF8());
        std::printf ("message thread CPU: %.2f s of %.2f s = %.1f %% of one core (goal: at most 5 %%)\n", cpu, wall, 100.0 * cpu / wall);
        std::printf ("whole process CPU (with the audio, worker and history threads): %.1f %% of one core\n", 100.0 * process / wall);
        if (onContext)
        {
            std::printf ("OpenGL context's thread CPU: %.1f %% of one core; Mesa's llvmpipe threads: %.1f %%\n",
                         100.0 * contextCpu / wall, 100.0 * rasterizerCpu / wall);
            std::printf ("frames painted on the context's thread: %d (%.1f per second), %.2f ms of its CPU and %.2f ms of "
                         "llvmpipe's per frame (the whole window is drawn again each frame)\n",
                         contextFrames, (double) contextFrames / wall, contextFrames > 0 ? 1000.0 * contextCpu / contextFrames : 0.0,
                         contextFrames > 0 ? 1000.0 * rasterizerCpu / contextFrames : 0.0);
        }
        else
        {
            std::printf ("frames painted: %zu (%.1f per second), repainted area per frame: mean %.0f px, 95th %.0f px of %d\n", f.size(),
                         (double) f.size() / wall, mean (frame.pixels), percentile (frame.pixels, 0.95), 1280 * 800);
            std::printf ("paint time per frame (CPU of the message thread): mean %.2f ms, median %.2f ms, 95th %.2f ms, max %.2f ms (goal: 95th at most 6 ms)\n",
                         mean (c), percentile (c, 0.5), percentile (c, 0.95), percentile (c, 1.0));
            std::printf ("paint time per frame (wall clock, includes waiting for a core): mean %.2f ms, median %.2f ms, 95th %.2f ms, max %.2f ms\n",
                         mean (f), percentile (f, 0.5), percentile (f, 0.95), percentile (f, 1.0));
        }
        if (! tally.byView.empty())
            tally.print (wall);
        editor->setLookAndFeel (nullptr);
        editor.reset();
    }
    orvala::test::finishDisplayForTests();
    return 0;
}
