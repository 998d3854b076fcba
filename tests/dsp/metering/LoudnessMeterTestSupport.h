#pragma once

// Drives a LoudnessMeterWithHistory the way the loudness units do: the time line position before
// every host block, blocks of chosen sizes, results read through the aux outputs.

#include "dsp/framework/Keys.h"
#include "dsp/metering/LoudnessMeterWithHistory.h"
#include "dsp/metering/MeteringKeys.h"
#include "support/Signals.h"

#include <cmath>
#include <functional>
#include <random>
#include <vector>

namespace orvala::test
{

/** A gating set of the built-in profiles: hop and block length in seconds and the two gates. */
struct GatingSet
{
    double hopSeconds;
    double blockSeconds;
    float absoluteGate;
    float relativeGate;
};

/** "intergatedMomentary": 0.1 s hops, 0.4 s blocks, -70 / -10. */
inline constexpr GatingSet momentarySet { 0.1, 0.4, -70.0f, -10.0f };

/** "rangeShortterm": 0.1 s hops, 3 s blocks, -70 / -20. */
inline constexpr GatingSet shortTermSet { 0.1, 3.0, -70.0f, -20.0f };

inline tulmar::ParameterMap loudnessParameters (double sampleRate, const tulmar::SurroundChannelLayout& layout,
                                                const GatingSet& set, unsigned int maxInputBlockSize = 4096)
{
    namespace MK = tulmar::Metering::Keys;
    const auto hop = (unsigned int) std::llround (set.hopSeconds * sampleRate);
    tulmar::ParameterMap p;
    p[tulmar::Keys::sampleRate] = tulmar::any ((float) sampleRate);
    p[tulmar::Keys::channelLayout] = tulmar::any (tulmar::ReferenceWrapper<tulmar::SurroundChannelLayout const> (layout));
    p[MK::hopSize] = tulmar::any (hop);
    p[MK::numHopsPerBlock] = tulmar::any ((unsigned int) std::llround (set.blockSeconds / set.hopSeconds));
    p[MK::maxInputBlockSize] = tulmar::any (maxInputBlockSize);
    p[MK::absoluteGatingThresholdInLUFS] = tulmar::any (set.absoluteGate);
    p[MK::relativeGatingThresholdInLU] = tulmar::any (set.relativeGate);
    return p;
}

/** Feeds `channels` from `start` to `end` in blocks whose sizes `nextBlockSize` picks, setting the
    time line position (`timeOfFirstSample` + offset) before every block. */
inline void feed (tulmar::Metering::LoudnessMeterWithHistory& meter, const Channels& channels,
                  const std::function<int()>& nextBlockSize, long long timeOfFirstSample = 0, std::size_t start = 0,
                  std::size_t end = (std::size_t) -1)
{
    const auto& layout = meter.getInputSpecification().getChannelLayout();
    end = std::min (end, channels.front().size());
    std::vector<float*> pointers (channels.size());
    tulmar::NoInputOrOutput_t none;

    for (std::size_t position = start; position < end;)
    {
        const auto n = std::min ((std::size_t) nextBlockSize(), end - position);
        for (std::size_t c = 0; c < channels.size(); ++c)
            pointers[c] = const_cast<float*> (channels[c].data() + position);

        tulmar::MultiChannel<Vector<float>> block;
        block.referTo (layout, (int) n, pointers.data(), false);
        meter.setRuntimeParameter (tulmar::Keys::startTimeOfNextInputInSamples, tulmar::any (timeOfFirstSample + (long long) position));
        meter.processOrThrow (block, none);
        position += n;
    }
}

inline std::function<int()> fixedBlocks (int size)
{
    return [size] { return size; };
}

/** Random block sizes from 1 to `largest`, reproducible from `seed`. */
inline std::function<int()> randomBlocks (int largest, unsigned int seed = 7)
{
    auto random = std::make_shared<std::mt19937> (seed);
    return [random, largest] { return std::uniform_int_distribution<int> (1, largest) (*random); };
}

inline float auxFloat (tulmar::Metering::LoudnessMeterWithHistory& meter, const tulmar::Parameter<float>& output)
{
    return meter.getAuxOutputValue (output);
}

inline float integratedLoudness (tulmar::Metering::LoudnessMeterWithHistory& meter)
{
    return auxFloat (meter, tulmar::Metering::LoudnessMeterWithHistory::getIntegratedLoudnessOutput());
}

inline float loudnessRangeWidth (tulmar::Metering::LoudnessMeterWithHistory& meter)
{
    const auto range = meter.getAuxOutputValue (tulmar::Metering::LoudnessMeterWithHistory::getLoudnessRangeOutput());
    return *range.end - *range.start;
}

inline std::vector<float> blockLoudnessValues (const tulmar::Metering::LoudnessMeterWithHistory& meter)
{
    std::vector<float> out;
    for (const auto& entry : *meter.getBlockHistory().blocks)
        out.push_back (entry.value);
    return out;
}

} // namespace orvala::test
