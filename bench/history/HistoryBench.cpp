// Figures of the history view over a long measurement (24 hours by default; the first argument
// gives other hours):
//  - the measuring units (momentary, short-term, true peak with history) are fed the hours of
//    programme-like audio offline, each on a thread of its own;
//  - fill time of each layer's provider over the whole range (1200 pixels) and over the last
//    10 seconds, as the layer's updater thread runs it: the first fill (which also builds the
//    unit's history copy for readers) and the median of the following ones;
//  - the paint time of the main history view at 1200 x 400 with all its layers, software
//    renderer: the whole range, the last hour, the last 10 minutes (where the curves are most
//    jagged) and the last 10 seconds, and per layer for the whole range;
//  Times are CPU time of the thread that runs the fill or the paint (other work on the machine
//  does not count).
//  - the memory the history views take: the bytes allocated, and the process's resident size
//    with freed memory handed back, before any history read, after the units have built their
//    history copies for readers (the first fills), and after the views have been built and
//    filled (before painting).
// Goals: a whole-range refill under 20 ms per layer, a paint under 8 ms, under 50 MB.

#include "support/Signals.h"
#include "ui/history/HistoryScene.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>
#include <malloc.h>
#include <time.h>

using namespace orvala::test;

namespace
{
constexpr double fs = 48000.0;
constexpr int blockSize = 512;

double nowMs()
{
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now().time_since_epoch()).count();
}

/** CPU time of the calling thread: figures that other work on the machine does not inflate. */
double threadCpuMs()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec * 1000.0 + (double) t.tv_nsec / 1.0e6;
}

/** Bytes the program holds allocated now (every malloc arena and the mapped blocks). */
double allocatedMegabytes()
{
    const auto info = mallinfo2();
    return (double) (info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

/** The resident size after handing freed memory back to the system, so that it counts what is
    held, not what the allocator keeps for later. */
double residentMegabytes()
{
    malloc_trim (0);
    std::ifstream statm ("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return (double) resident * (double) sysconf (_SC_PAGESIZE) / (1024.0 * 1024.0);
}

/** A minute of programme: pink noise stepping between levels every 3 s, short dips, and a burst
    over -1 dBTP every 20 s. Looped for the whole measurement. */
juce::AudioBuffer<float> programmeMinute()
{
    const auto n = (int) (60.0 * fs);
    const auto left = pinkNoise ((std::size_t) n, -23.0, 3), right = pinkNoise ((std::size_t) n, -23.0, 4);
    const double levels[] = { -6.0, 0.0, -4.0, 2.0, -9.0, -2.0, 1.0, -5.0, -1.0, -7.0 };
    juce::AudioBuffer<float> buffer (2, n);

    for (int i = 0; i < n; ++i)
    {
        const double t = (double) i / fs;
        const bool burst = std::fmod (t, 20.0) > 9.0 && std::fmod (t, 20.0) < 9.01;
        const auto gain = (float) dbToGain (levels[(int) (t / 3.0) % 10] + (std::fmod (t, 7.3) < 0.35 ? -25.0 : 0.0));
        buffer.setSample (0, i, burst ? 0.97f : left[(std::size_t) i] * gain);
        buffer.setSample (1, i, burst ? 0.97f : right[(std::size_t) i] * gain);
    }

    return buffer;
}

juce::NamedValueSet loudnessProperties (double blockSeconds, double relativeGate)
{
    juce::NamedValueSet p;
    p.set ("hopSizeInSec", 0.1);
    p.set ("blockSizeInSec", blockSeconds);
    p.set ("absoluteGatingThresholdInLUFS", -70);
    p.set ("relativeGatingThresholdInLU", relativeGate);
    return p;
}

template <typename Unit>
void feed (Unit& unit, juce::AudioBuffer<float>& minute, std::int64_t totalSamples)
{
    for (std::int64_t position = 0; position < totalSamples; position += blockSize)
    {
        const auto offset = (int) (position % minute.getNumSamples());
        unit.setCurrentTime (position, fs);
        unit.process ({ &minute, offset, std::min (blockSize, minute.getNumSamples() - offset) });
    }
}

double median (std::vector<double> v)
{
    std::sort (v.begin(), v.end());
    return v[v.size() / 2];
}

struct FillFigures
{
    double first = 0.0, whole = 0.0, window = 0.0;
    std::size_t wholeRecords = 0, windowRecords = 0;
};

/** Times `fill (range, step, abort)` as the layer's updater calls it: the step for 1200 pixels. */
template <typename Records, typename Fill>
FillFigures timeFills (Fill&& fill, const Audio::TimeRange& whole, const Audio::TimeRange& window, std::int64_t (*step) (std::int64_t, int))
{
    FillFigures f;
    Records out;
    std::atomic<bool> abort { false };
    const auto run = [&] (const Audio::TimeRange& r)
    {
        auto copy = r;
        out.clear();
        out.reserve (1200);
        const auto started = threadCpuMs();
        fill (copy, Audio::Time { step (r.end.samples - r.start.samples, 1200), r.start.sampleRate }, out, abort);
        return threadCpuMs() - started;
    };

    f.first = run (whole);
    std::vector<double> times;
    for (int i = 0; i < 9; ++i)
        times.push_back (run (whole));
    f.whole = median (times);
    f.wholeRecords = out.size();

    times.clear();
    for (int i = 0; i < 21; ++i)
        times.push_back (run (window));
    f.window = median (times);
    f.windowRecords = out.size();
    return f;
}

std::int64_t valueStep (std::int64_t span, int width) { return (std::int64_t) TimeBasedValueLayer::computeStep (span, width); }
std::int64_t rangeStep (std::int64_t span, int width) { return TimeBasedRangeLayer::computeStep (span, width); }

void print (const char* name, const FillFigures& f)
{
    std::printf ("  %-22s first %8.2f ms   whole %8.2f ms (%5zu records)   10 s %7.3f ms (%4zu records)\n", name, f.first, f.whole,
                 f.wholeRecords, f.window, f.windowRecords);
}

/** Paints the view `count` times into an image of its size; the median time per paint in ms. */
double paintTime (juce::Component& view, int count)
{
    juce::Image image (juce::Image::ARGB, view.getWidth(), view.getHeight(), true);
    std::vector<double> times;

    for (int i = 0; i < count; ++i)
    {
        juce::Graphics g (image);
        const auto started = threadCpuMs();
        view.paintEntireComponent (g, true);
        times.push_back (threadCpuMs() - started);
    }

    return median (times);
}

void pump (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }
} // namespace

int main (int argc, char** argv)
{
    const double hours = argc > 1 ? std::atof (argv[1]) : 24.0;
    juce::ScopedJuceInitialiser_GUI gui;
    const auto total = (std::int64_t) (hours * 3600.0 * fs);

    Audio::LoudnessMeasuringWithHistoryUnit momentary, shortTerm;
    Audio::TruePeakMeasuringWithHistoryUnit truePeak;
    const tulmar::AudioStreamDescription stereo { (float) fs, blockSize, { 0, 0 } };
    momentary.init (stereo, loudnessProperties (0.4, -10));
    shortTerm.init (stereo, loudnessProperties (3.0, -20));
    truePeak.init (stereo, {});

    std::printf ("History view over %.1f hours of 48 kHz stereo\n", hours);
    const auto feedStarted = nowMs();
    {
        auto a = programmeMinute(), b = a, c = a;
        std::thread t1 ([&] { feed (momentary, a, total); });
        std::thread t2 ([&] { feed (shortTerm, b, total); });
        std::thread t3 ([&] { feed (truePeak, c, total); });
        t1.join();
        t2.join();
        t3.join();
    }
    std::printf ("  units fed in %.1f s\n\n", (nowMs() - feedStarted) / 1000.0);

    const Audio::TimeRange whole { { 0, fs }, { total, fs } };
    const Audio::TimeRange window { { total - (std::int64_t) (10.0 * fs), fs }, { total, fs } };
    Audio::RealtimeParameters published;
    published.hostTime.value.store ({ total, fs });
    published.nextValidResultTime.value.store ({ total, fs });

    // The font machinery loads once for any text; it is not the history views' memory.
    {
        juce::Image scratch (juce::Image::ARGB, 64, 16, true);
        juce::Graphics g (scratch);
        for (const auto* style : { "medium", "light", "regular" })
        {
            g.setFont (juce::Font ("lato", style, 14.0f));
            g.drawText ("-23.0 LUFS 00:00:00", scratch.getBounds(), juce::Justification::left);
        }
    }

    const double residentBefore = residentMegabytes(), allocatedBefore = allocatedMegabytes();
    double residentAfterFirstFills = 0.0, allocatedAfterFirstFills = 0.0;

    std::printf ("Fill per layer (1200 pixels; first fill, then medians):\n");
    using Kind = LoudnessInstantaneousValueProvider::ValueKind;
    using Points = std::vector<TimeBasedValueLayer::Point>;
    using Ranges = std::vector<TimeBasedRangeLayer::Range>;
    using Regions = std::vector<Audio::TimeRange>;
    {
        LoudnessInstantaneousValueProvider m (momentary, Kind::mean), s (shortTerm, Kind::mean);
        LoudnessInstantaneousValueVarianceProvider v (std::make_unique<LoudnessInstantaneousValueProvider> (momentary, Kind::mean), 3000.0f);
        TruePeakOverValueProvider tp (truePeak);
        tp.setOverThreshold (-1.0f);
        NotMeasuredTimeRegionsProvider gaps (momentary);
        PrerollTimeRegionProvider preroll (published);

        const auto valueFill = [] (auto& p) { return [&p] (auto& r, const Audio::Time& step, auto& out, auto& abort) { p.fillData (r, step, out, abort); }; };
        const auto regionFill = [] (auto& p) { return [&p] (auto& r, const Audio::Time&, auto& out, auto& abort) { p.fillData (r, out, abort); }; };

        print ("momentary curve", timeFills<Points> (valueFill (m), whole, window, valueStep));
        print ("short-term curve", timeFills<Points> (valueFill (s), whole, window, valueStep));
        print ("variance band", timeFills<Ranges> (valueFill (v), whole, window, rangeStep));
        print ("true-peak overs", timeFills<Points> (valueFill (tp), whole, window, valueStep));
        print ("not-measured regions", timeFills<Regions> (regionFill (gaps), whole, window, valueStep));
        print ("pre-roll region", timeFills<Regions> (regionFill (preroll), whole, window, valueStep));
        residentAfterFirstFills = residentMegabytes();
        allocatedAfterFirstFills = allocatedMegabytes();
    }

    std::printf ("\nPaint of the main view, 1200 x 400, all layers (median of 50):\n");
    {
        HistoryScene scene ({ momentary, shortTerm, truePeak, published }, 1200, 400, 60);
        const auto show = [&] (const Audio::TimeRange& detailed)
        {
            scene.show (detailed, whole, { total, fs }, -23.0);
            auto& curve = scene.layer<TimeBasedValueLayer> ("momentary");
            const auto deadline = nowMs() + 10000.0;
            pump (50);
            while (curve.getPoints().empty() && nowMs() < deadline)
                pump (5);
            pump (300);
        };

        show (whole);
        const double residentAfterViews = residentMegabytes(), allocatedAfterViews = allocatedMegabytes();
        std::printf ("  whole range     %6.2f ms\n", paintTime (scene.main, 50));

        for (int i = 0; i < scene.main.getNumLayers(); ++i)
            std::printf ("    %-22s %6.2f ms\n", scene.main.getLayer (i)->getIdentifier().toString().toRawUTF8(),
                         paintTime (*scene.main.getLayer (i), 20));

        for (const auto& [name, seconds] : { std::pair<const char*, double> { "last hour", 3600.0 }, { "last 10 minutes", 600.0 },
                                            { "last 10 seconds", 10.0 } })
        {
            if (seconds * fs > (double) total)
                continue;

            show ({ { total - (std::int64_t) (seconds * fs), fs }, { total, fs } });
            std::printf ("  %-15s %6.2f ms\n", name, paintTime (scene.main, 50));
        }

        std::printf ("\nMemory (allocated, and resident in brackets):\n");
        std::printf ("  units' history copies for readers (first fills)   %6.1f MB (%6.1f MB)\n",
                     allocatedAfterFirstFills - allocatedBefore, residentAfterFirstFills - residentBefore);
        std::printf ("  history views: layers, providers, label images     %6.1f MB (%6.1f MB)\n",
                     allocatedAfterViews - allocatedAfterFirstFills, residentAfterViews - residentAfterFirstFills);
        std::printf ("  together                                           %6.1f MB (%6.1f MB)\n",
                     allocatedAfterViews - allocatedBefore, residentAfterViews - residentBefore);
    }

    return 0;
}
