// One loudness meter's cost for an hour of stereo 48 kHz audio, as a multiple of real time: the
// meter with history as a loudness unit drives it (time line position before every 512-sample host
// block, the block processed, the latest, maximum and integrated loudness read after it), for the
// momentary/integrated gating set (0.4 s blocks) and the short-term/range set (3 s blocks, with the
// loudness range read too). Pink noise at -23 dBFS RMS, cycled from ten seconds.
//
//   orvala_bench_loudness_meter [seconds of audio, default 3600] [host block size, default 512]

#include "dsp/framework/Keys.h"
#include "dsp/metering/LoudnessMeterWithHistory.h"
#include "dsp/metering/MeteringKeys.h"

#include "support/MeterBenchmark.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace tulmar;
using namespace tulmar::Metering;

namespace
{
constexpr float sampleRate = 48000.0f;

struct GatingSet
{
    const char* name;
    unsigned int numHopsPerBlock;
    float relativeGate;
    bool readRange;
};

ParameterMap parameters (const GatingSet& set, unsigned int blockSize)
{
    ParameterMap p;
    p[tulmar::Keys::sampleRate] = any (sampleRate);
    p[tulmar::Keys::channelLayout] = any (ReferenceWrapper<SurroundChannelLayout const> (SurroundChannelLayout::Stereo));
    p[Metering::Keys::hopSize] = any (4800u);
    p[Metering::Keys::numHopsPerBlock] = any (set.numHopsPerBlock);
    p[Metering::Keys::maxInputBlockSize] = any (blockSize);
    p[Metering::Keys::absoluteGatingThresholdInLUFS] = any (-70.0f);
    p[Metering::Keys::relativeGatingThresholdInLU] = any (set.relativeGate);
    p[Metering::Keys::resultResolutionInDecimalPlaces] = any (1u);
    return p;
}

float readIfAvailable (LoudnessMeterWithHistory& meter, const Parameter<float>& output)
{
    return orvala::test::auxOutputOr (meter, output, -120.0f);
}
} // namespace

int main (int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof (argv[1]) : 3600.0;
    const int blockSize = argc > 2 ? std::atoi (argv[2]) : 512;
    const auto totalSamples = (long long) (seconds * sampleRate);

    const auto cycle = (std::size_t) (10 * sampleRate);
    orvala::test::CycledStereoSignal signal (cycle, (std::size_t) blockSize, -23.0);

    std::printf ("loudness meter with history, %.0f s of stereo 48 kHz audio in %d-sample blocks\n", seconds, blockSize);

    for (const auto& set : { GatingSet { "momentary/integrated (0.4 s blocks, -70/-10)", 4, -10.0f, false },
                             GatingSet { "short-term/range (3 s blocks, -70/-20)", 30, -20.0f, true } })
    {
        LoudnessMeterWithHistory meter ("bench");
        meter.prepare (parameters (set, (unsigned int) blockSize), true);
        float sink = 0.0f;

        const double elapsed = orvala::test::timeOnTimeLine (meter, signal, totalSamples, blockSize, [&]
        {
            sink += readIfAvailable (meter, LoudnessMeterWithHistory::getLatestLoudnessOutput());
            sink += readIfAvailable (meter, LoudnessMeterWithHistory::getMaxLoudnessOutput());
            sink += readIfAvailable (meter, LoudnessMeterWithHistory::getIntegratedLoudnessOutput());
            if (set.readRange && meter.checkAuxOutput (LoudnessMeterWithHistory::getLoudnessRangeOutput()).isOk())
                sink += *any_cast<Range<float>> (meter.getAuxOutput (Metering::Keys::loudnessRangeInLUFS)).end;
        });

        std::printf ("  %-46s %7.3f s  = %7.0f x real time  (integrated %.1f LUFS, %zu blocks; %g)\n", set.name, elapsed,
                     seconds / elapsed, readIfAvailable (meter, LoudnessMeterWithHistory::getIntegratedLoudnessOutput()),
                     meter.getBlockHistory().blocks->size(), (double) sink * 0.0);
    }
    return 0;
}
