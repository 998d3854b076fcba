// Figures of the engine's real-time path:
//  - the audio thread's cost of one processBlock call, 48 kHz stereo, real-time mode, worker
//    running and measuring: in bursts as fast as possible at 64 and 512 samples (Google
//    Benchmark, "per_call" in seconds per call, every block copied into the ring) and paced at
//    real time at 64 and 1024 samples (mean, median and 99th percentile in ns);
//  - the worker thread's CPU share while that paced stream arrives, with the values watched (an
//    editor open) and without (the worker then takes its blocks in fewer, longer batches).

#include "support/EngineProbe.h"
#include "support/TestPlayHead.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <chrono>
#include <cmath>
#include <algorithm>
#include <cstdio>
#include <vector>
#include <thread>
#include <time.h>

namespace
{

struct Setup
{
    explicit Setup (int blockSize) : processor (false), buffer (2, blockSize)
    {
        playHead.playing = true;
        processor.setPlayHead (&playHead);
        processor.setNonRealtime (false);
        processor.setRateAndBufferSizeDetails (48000.0, blockSize);
        processor.prepareToPlay (48000.0, blockSize);
        for (int i = 0; i < blockSize; ++i)
            for (int ch = 0; ch < 2; ++ch)
                buffer.setSample (ch, i, 0.07f * (float) std::sin (0.13 * i));
    }

    ~Setup() { processor.releaseResources(); }

    void process()
    {
        processor.processBlock (buffer, midi);
        playHead.timeInSamples += buffer.getNumSamples();
    }

    orvala::test::TestPlayHead playHead;
    Audio::PluginProcessor processor;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
};

/** Hands over bursts of as many blocks as the ring holds (every one copied, none dropped) and
    lets the worker drain between bursts, untimed. */
void processBlockCost (benchmark::State& state)
{
    Setup setup ((int) state.range (0));
    auto& worker = Audio::PluginProcessor::Impl::TestProbe (setup.processor).worker;
    const int burst = worker.getCapacity() - 1;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < burst; ++i)
            setup.process();
        state.SetIterationTime (std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count());
        worker.waitUntilDrained (5000);
    }
    state.counters["per_call"] = benchmark::Counter ((double) burst, benchmark::Counter::kIsIterationInvariantRate
                                                                          | benchmark::Counter::kInvert);
    state.counters["dropped"] = (double) worker.getNumDroppedBlocks();
}
BENCHMARK (processBlockCost)->Arg (64)->Arg (512)->UseManualTime()->Unit (benchmark::kMicrosecond);

double cpuSeconds (clockid_t clock)
{
    timespec t {};
    clock_gettime (clock, &t);
    return (double) t.tv_sec + (double) t.tv_nsec * 1e-9;
}

/** Feeds `seconds` of audio paced at real time; returns the worker's share of one core. */
double workerShare (int blockSize, double seconds, bool watched)
{
    Setup setup (blockSize);
    setup.processor.getEngine().setWatched (watched);
    const auto blockDuration = std::chrono::duration<double> ((double) blockSize / 48000.0);
    const int blocks = (int) (seconds * 48000.0 / blockSize);

    const double processStart = cpuSeconds (CLOCK_PROCESS_CPUTIME_ID);
    const double threadStart = cpuSeconds (CLOCK_THREAD_CPUTIME_ID);
    const auto wallStart = std::chrono::steady_clock::now();
    auto next = wallStart;
    std::vector<double> callNs;
    callNs.reserve ((size_t) blocks);
    for (int i = 0; i < blocks; ++i)
    {
        const auto before = std::chrono::steady_clock::now();
        setup.process();
        callNs.push_back (std::chrono::duration<double, std::nano> (std::chrono::steady_clock::now() - before).count());
        next += std::chrono::duration_cast<std::chrono::steady_clock::duration> (blockDuration);
        std::this_thread::sleep_until (next);
    }
    const double wall = std::chrono::duration<double> (std::chrono::steady_clock::now() - wallStart).count();
    // Everything but this (the audio) thread: the worker, plus JUCE's idle threads.
    const double others = (cpuSeconds (CLOCK_PROCESS_CPUTIME_ID) - processStart) - (cpuSeconds (CLOCK_THREAD_CPUTIME_ID) - threadStart);
    std::sort (callNs.begin(), callNs.end());
    double sum = 0.0;
    for (auto ns : callNs)
        sum += ns;
    std::printf ("processBlock in real time, 48 kHz stereo, %d-sample blocks: mean %.0f ns, median %.0f ns, 99th percentile %.0f ns\n",
                 blockSize, sum / (double) callNs.size(), callNs[callNs.size() / 2], callNs[callNs.size() * 99 / 100]);
    std::printf ("worker CPU share, 48 kHz stereo, %d-sample blocks, %.0f s real time, %s: %.2f %% of one core (dropped blocks: %llu)\n",
                 blockSize, seconds, watched ? "watched" : "not watched", 100.0 * others / wall,
                 (unsigned long long) Audio::PluginProcessor::Impl::TestProbe (setup.processor).worker.getNumDroppedBlocks());
    return others / wall;
}

} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    for (const bool watched : { true, false })
        for (const int blockSize : { 64, 1024 })
            workerShare (blockSize, 10.0, watched);
    return 0;
}
