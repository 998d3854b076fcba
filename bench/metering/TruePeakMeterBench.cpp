// The true-peak meter's cost for one hour of stereo 48 kHz audio (4800-sample host blocks of
// pink noise at -10 dBFS RMS), with the upsampler's portable arithmetic (one tlmfVecDotProduct of
// the portable set per upsampled sample) and with its vectorised path (the fast set installed),
// for the plain meter and for the meter with history. Both paths must give the same true peaks
// bit for bit; the program says so.
//
//   orvala_bench_true_peak_meter [seconds of audio, default 3600]

#include "dsp/framework/Keys.h"
#include "dsp/framework/VectorOperationSets.h"
#include "dsp/framework/VectorOperations.h"
#include "dsp/metering/TruePeakMeter.h"
#include "dsp/metering/TruePeakMeterWithHistory.h"

#include "support/MeterBenchmark.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace tulmar;
using namespace tulmar::Metering;

namespace
{
constexpr float sampleRate = 48000.0f;
constexpr int blockSize = 4800;
const MultiChannelLayout& stereo() { return MultiChannelLayout::getGenericLayout (2); }

struct Run
{
    double seconds = 0.0;
    std::vector<float> peaks; // every block's true peak, both channels
};

using Source = orvala::test::CycledStereoSignal;

Run runPlain (Source& source, long long numBlocks)
{
    TruePeakMeter meter ("bench");
    ParameterMap p;
    TruePeakMeter::getSampleRateParameter().setValue (p, sampleRate);
    TruePeakMeter::getMaxInputBlockSizeParameter().setValue (p, (unsigned int) blockSize);
    TruePeakMeter::getChannelLayoutParameter().setValue (p, ReferenceWrapper<MultiChannelLayout const> (stereo()));
    meter.prepare (p, true);

    MultiChannel<float> peaks;
    peaks.setChannelLayout (stereo(), 0.0f);
    Run run;
    run.peaks.reserve ((std::size_t) numBlocks * 2);
    const auto start = std::chrono::steady_clock::now();
    for (long long b = 0; b < numBlocks; ++b)
    {
        meter.processOrThrow (source.blockAt (stereo(), b * blockSize, blockSize), peaks);
        run.peaks.push_back (peaks[0]);
        run.peaks.push_back (peaks[1]);
    }
    run.seconds = orvala::test::secondsSince (start);
    return run;
}

Run runWithHistory (Source& source, long long numBlocks)
{
    TruePeakMeterWithHistory meter ("bench");
    ParameterMap p;
    TruePeakMeterWithHistory::getSampleRateParameter().setValue (p, sampleRate);
    TruePeakMeterWithHistory::getMaxInputBlockSizeParameter().setValue (p, (unsigned int) blockSize);
    TruePeakMeterWithHistory::getChannelLayoutParameter().setValue (p, ReferenceWrapper<MultiChannelLayout const> (stereo()));
    TruePeakMeterWithHistory::getInternalBlockSizeParameter().setValue (p, 4800u);
    TruePeakMeterWithHistory::getTruePeakThresholdParameter().setValue (p, -6.0f);
    meter.prepare (p, true);

    Run run;
    run.seconds = orvala::test::timeOnTimeLine (meter, source, numBlocks * blockSize, blockSize, [] {});
    for (const auto& peak : meter.getAuxOutputValue (TruePeakMeterWithHistory::getMaxTruePeakOutput()))
        run.peaks.push_back (peak.valueInDBTP);
    run.peaks.push_back ((float) meter.getBlockHistory().size());
    return run;
}

bool identical (const Run& a, const Run& b)
{
    return a.peaks.size() == b.peaks.size() && std::memcmp (a.peaks.data(), b.peaks.data(), a.peaks.size() * sizeof (float)) == 0;
}

void report (const char* name, double audioSeconds, const Run& portable, const Run& vectorised)
{
    const double hour = 3600.0 / audioSeconds;
    std::printf ("%-26s portable %7.2f s   vectorised %6.2f s   per hour of stereo 48 kHz audio\n", name,
                 portable.seconds * hour, vectorised.seconds * hour);
    std::printf ("%-26s speed-up %.1fx; %.0fx and %.0fx faster than real time; results %s\n", "", portable.seconds / vectorised.seconds,
                 audioSeconds / portable.seconds, audioSeconds / vectorised.seconds,
                 identical (portable, vectorised) ? "identical bit for bit" : "DIFFER");
}
} // namespace

int main (int argc, char** argv)
{
    const double audioSeconds = argc > 1 ? std::atof (argv[1]) : 3600.0;
    const long long numBlocks = (long long) (audioSeconds * sampleRate / blockSize);
    // Ten seconds of stereo noise, cycled over the whole duration (the block length divides it).
    const auto cycle = (std::size_t) (10 * sampleRate);
    Source source (cycle, 0, -10.0);

    tlmfVecInit (-1);
    const Run plainFast = runPlain (source, numBlocks);
    const Run historyFast = runWithHistory (source, numBlocks);

    tlmfVecUninstallForTesting();
    tlmfVecInit (tlmfVecLevelPortable);
    const Run plainPortable = runPlain (source, numBlocks);
    const Run historyPortable = runWithHistory (source, numBlocks);

    std::printf ("True-peak metering, 4x oversampling, %.0f s of audio measured\n", audioSeconds);
    report ("TruePeakMeter", audioSeconds, plainPortable, plainFast);
    report ("TruePeakMeterWithHistory", audioSeconds, historyPortable, historyFast);
    return identical (plainPortable, plainFast) && identical (historyPortable, historyFast) ? 0 : 1;
}
