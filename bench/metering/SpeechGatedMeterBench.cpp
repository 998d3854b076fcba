// The speech-gated (dialogue) loudness meter's cost for an hour of stereo 48 kHz audio, as a
// multiple of real time, driven as the dialogue unit drives it: time line position before every
// 512-sample host block, the block processed, the dialogue-gated integrated loudness, loudness
// range and speech content read after it. With the real dialogue classifier, for the Stereo layout
// object (one classifier on the down-mix) and a two-channel custom layout (one classifier per
// channel, as the unit's own layout). Pink noise at -23 dBFS RMS with a 1 kHz tone in every other
// second, cycled from ten seconds. Then the classifier engine's share alone, and its FFT alone on
// each instruction set this processor has.
//
//   orvala_bench_speech_gated_meter [seconds of audio, default 3600] [host block size, default 512]

#include "dsp/framework/Keys.h"
#include "dsp/metering/DialogueClassifier.h"
#include "dsp/metering/DialogueClassifierEngine.h"
#include "dsp/metering/DialogueClassifierFeatures.h"
#include "dsp/metering/MeteringKeys.h"
#include "dsp/metering/SpeechGatedLoudnessMeterWithHistory.h"

#include "support/MeterBenchmark.h"
#include "support/Signals.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace tulmar;
using namespace tulmar::Metering;

namespace
{
constexpr float sampleRate = 48000.0f;

ParameterMap parameters (const SurroundChannelLayout& layout, unsigned int blockSize)
{
    ParameterMap p;
    p[tulmar::Keys::sampleRate] = any (sampleRate);
    p[tulmar::Keys::channelLayout] = any (ReferenceWrapper<SurroundChannelLayout const> (layout));
    SpeechGatedLoudnessMeterWithHistory::getSpeechChannelMaskParameter().setValue (p, std::vector<bool> { true, true });
    p[Metering::Keys::classifierFactory] = any (&DialogueClassifier::create);
    p[Metering::Keys::maxInputBlockSize] = any (blockSize);
    p[Metering::Keys::absoluteGatingThresholdInLUFS] = any (-70.0f);
    return p;
}
} // namespace

using orvala::test::auxOutputOr;
using orvala::test::secondsSince;

int main (int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof (argv[1]) : 3600.0;
    const int blockSize = argc > 2 ? std::atoi (argv[2]) : 512;
    const auto totalSamples = (long long) (seconds * sampleRate);

    const auto cycle = (std::size_t) (10 * sampleRate);
    orvala::test::CycledStereoSignal signal (cycle, (std::size_t) blockSize, -23.0);
    for (std::size_t i = 0; i < signal.left.size(); ++i)
    {
        const bool toneSecond = (i / (std::size_t) sampleRate) % 2 == 1;
        const float tone = toneSecond ? 0.1f * (float) std::sin (2.0 * orvala::test::pi * 1000.0 * (double) i / sampleRate) : 0.0f;
        signal.left[i] += tone;
        signal.right[i] += tone;
    }

    std::printf ("speech-gated loudness meter, %.0f s of stereo 48 kHz audio in %d-sample blocks\n", seconds, blockSize);

    static const SurroundChannelLayout custom (SurroundChannelLayout::Stereo);
    const struct
    {
        const char* name;
        const SurroundChannelLayout* layout;
    } cases[] = { { "Stereo layout object (1 classifier)", &SurroundChannelLayout::Stereo },
                  { "custom two-channel layout (2 classifiers)", &custom } };

    for (const auto& c : cases)
    {
        SpeechGatedLoudnessMeterWithHistory meter ("bench");
        meter.prepare (parameters (*c.layout, (unsigned int) blockSize), true);
        float sink = 0.0f;

        const double elapsed = orvala::test::timeOnTimeLine (meter, signal, totalSamples, blockSize, [&]
        {
            sink += auxOutputOr (meter, SpeechGatedLoudnessMeterWithHistory::getIntegratedLoudnessOutput(), -120.0f);
            sink += auxOutputOr (meter, SpeechGatedLoudnessMeterWithHistory::getSpeechContentOutput(), 0.0f);
            const auto range = auxOutputOr (meter, SpeechGatedLoudnessMeterWithHistory::getLoudnessRangeOutput(), Range<float>());
            sink += range.end.hasValue() ? *range.end : 0.0f;
        });
        std::printf ("  %-44s %7.2f s  = %6.0f x real time  (%d classifier blocks, %.0f %% speech; %g)\n", c.name, elapsed,
                     seconds / elapsed, meter.getNumMeasuredBlocks(),
                     auxOutputOr (meter, SpeechGatedLoudnessMeterWithHistory::getSpeechContentOutput(), 0.0f),
                     (double) sink * 0.0);
    }

    // The classifier engine alone, on one channel at 16 kHz (what each classifier does per block).
    {
        std::vector<std::uint8_t> memory (dialogueClassifierGetMemorySize (16000, 8192));
        dialogueClassifierInit (memory.data(), memory.size(), 16000, 8192);
        const auto noise = orvala::test::pinkNoise (16000 * 10, -23.0, 3);
        const long long total = (long long) (seconds * 16000.0);
        std::int32_t sink = 0;
        const auto start = std::chrono::steady_clock::now();
        for (long long position = 0; position + 8192 <= total; position += 8192)
            sink += dialogueClassifierProcess (memory.data(), noise.data() + position % (16000 * 10 - 8192), 8192);
        const double elapsed = secondsSince (start);
        std::printf ("  %-44s %7.2f s  = %6.0f x real time  (%d)\n", "classifier engine alone, one channel at 16 kHz",
                     elapsed, seconds / elapsed, sink * 0);
    }

    // The classifier's FFT alone on each instruction set, on audio-like values.
    {
        namespace Features = DialogueClassifierFeatures;
        const auto noise = orvala::test::pinkNoise (2 * 1024, -23.0, 5);
        const struct
        {
            const char* name;
            tulmar::InstructionSet set;
        } sets[] = { { "plain", tulmar::InstructionSet::portable },
                     { "sse2", tulmar::InstructionSet::sse2 },
                     { "avx", tulmar::InstructionSet::avx } };
        for (const int n : { 1024, 512, 256 })
        {
            for (const auto& set : sets)
            {
                std::vector<float> re (noise.begin(), noise.begin() + n), im (noise.begin() + n, noise.begin() + 2 * n);
                if (Features::fftWith (set.set, re.data(), im.data(), n) != 0)
                    continue;
                const int rounds = 200000 * 256 / n;
                const auto start = std::chrono::steady_clock::now();
                for (int round = 0; round < rounds; ++round)
                {
                    // Start from the same values each time, so that nothing grows out of range.
                    std::copy (noise.begin(), noise.begin() + n, re.begin());
                    std::copy (noise.begin() + n, noise.begin() + 2 * n, im.begin());
                    Features::fftWith (set.set, re.data(), im.data(), n);
                }
                const double elapsed = secondsSince (start);
                std::printf ("  classifier FFT, %4d points, %-5s %8.0f ns per transform (copying the input in included; %g)\n", n,
                             set.name, 1e9 * elapsed / rounds, (double) re[1] * 0.0);
            }
        }
    }
    return 0;
}
