// Feeds untrusted bytes to the loudness meter's snapshot reader. The first byte picks the mode:
//   0: the bytes are a snapshot stream as stored in a session;
//   1: a genuine snapshot of a meter that measured a little audio, damaged at places and with
//      values the input chooses (so the fuzzer reaches the checks behind a well-formed frame);
//   2: the bytes are the inner time-aligned meter's state.
// A restore must never throw or crash. A refused snapshot leaves the meter as it was; an accepted
// one leaves a meter that measures, answers its outputs, and saves and restores itself again.

#include "dsp/framework/Keys.h"
#include "dsp/metering/LoudnessMeterWithHistory.h"
#include "dsp/metering/MeteringKeys.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <map>
#include <vector>

using namespace tulmar;
using tulmar::Metering::LoudnessMeterWithHistory;
using tulmar::Metering::TimeAlignedLoudnessMeter;

namespace
{
void require (bool condition)
{
    if (! condition)
        __builtin_trap();
}

const SurroundChannelLayout& layout = SurroundChannelLayout::Stereo;

ParameterMap parameters (unsigned int numHops)
{
    namespace MK = tulmar::Metering::Keys;
    ParameterMap p;
    p[tulmar::Keys::sampleRate] = any (48000.0f);
    p[tulmar::Keys::channelLayout] = any (ReferenceWrapper<SurroundChannelLayout const> (layout));
    p[MK::hopSize] = any (480u);
    p[MK::numHopsPerBlock] = any (numHops);
    p[MK::maxInputBlockSize] = any (256u);
    p[MK::absoluteGatingThresholdInLUFS] = any (-70.0f);
    p[MK::relativeGatingThresholdInLU] = any (-10.0f);
    return p;
}

/** Blocks of a quiet tone, with the time line position the meter expects. */
void measure (LoudnessMeterWithHistory& meter, int numBlocks)
{
    const int blockSize = std::min (64, meter.getInputSpecification().elementSpecification.getNumElementsSpecification().getUpperBound());
    std::vector<float> samples ((std::size_t) blockSize);
    float* channels[] = { samples.data(), samples.data() };
    NoInputOrOutput_t none;

    for (int b = 0; b < numBlocks; ++b)
    {
        for (int i = 0; i < blockSize; ++i)
            samples[(std::size_t) i] = 0.1f * std::sin (0.13f * (float) (b * blockSize + i));
        MultiChannel<Vector<float>> block;
        block.referTo (meter.getInputSpecification().getChannelLayout(), blockSize, channels, false);
        meter.setRuntimeParameter (tulmar::Keys::startTimeOfNextInputInSamples, any (meter.getStartTimeOfNextInput()));
        meter.processOrThrow (block, none);
    }
}

std::vector<float> blockValues (const LoudnessMeterWithHistory& meter)
{
    std::vector<float> values;
    for (const auto& e : *meter.getBlockHistory().blocks)
        values.push_back (e.value);
    return values;
}

/** Reads every output the way a unit does; some may be refused or throw their specified errors. */
void readOutputs (LoudnessMeterWithHistory& meter)
{
    for (const auto& info : meter.getAuxOutputs())
    {
        try
        {
            if (meter.checkAuxOutput (info.getKey(), info.getType()).result.isOk())
                meter.getAuxOutput (info.getKey());
        }
        catch (const std::exception&)
        {
        }
    }
}

void checkAccepted (LoudnessMeterWithHistory& meter)
{
    require (meter.isPrepared());
    readOutputs (meter);
    measure (meter, 4);
    readOutputs (meter);

    std::vector<std::uint8_t> bytes (meter.getStateSnapshotSize());
    BinaryData::Stream stream (bytes.data(), bytes.size(), false);
    require (meter.saveState (stream, nullptr));

    // Restored block values are rebuilt from the hop energies; after re-measured hops they may
    // differ from the sliding sums in the last bits.
    LoudnessMeterWithHistory again ("again");
    require (again.restoreState (BinaryData::Stream (bytes.data(), bytes.size(), false), layout, nullptr));
    const auto expected = blockValues (meter), actual = blockValues (again);
    require (expected.size() == actual.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        require (expected[i] == actual[i] || std::abs (expected[i] - actual[i]) <= 1.0e-3f * std::max (1.0f, std::abs (expected[i])));
}

void restoreInto (const std::uint8_t* data, std::size_t size)
{
    LoudnessMeterWithHistory meter ("target");
    meter.prepare (parameters (4), true);
    measure (meter, 20);
    const auto before = blockValues (meter);
    const auto time = meter.getStartTimeOfNextInput();

    const BinaryData::Stream stream (data, size, false);
    if (meter.restoreState (stream, layout, nullptr))
        checkAccepted (meter);
    else
        require (meter.isPrepared() && blockValues (meter) == before && meter.getStartTimeOfNextInput() == time);
    require (stream.getPosition() == 0);
}

std::vector<std::uint8_t> makeSnapshot (unsigned int numHops, int numBlocks)
{
    LoudnessMeterWithHistory meter ("source");
    meter.prepare (parameters (numHops), true);
    measure (meter, numBlocks);
    std::vector<std::uint8_t> bytes (meter.getStateSnapshotSize());
    BinaryData::Stream stream (bytes.data(), bytes.size(), false);
    require (meter.saveState (stream, nullptr));
    return bytes;
}

/** Snapshots are made once per (hops per block, blocks measured) and reused. */
std::vector<std::uint8_t> genuineSnapshot (unsigned int numHops, int numBlocks)
{
    static std::map<std::pair<unsigned int, int>, std::vector<std::uint8_t>> made;
    auto& bytes = made[{ numHops, numBlocks }];
    if (bytes.empty())
        bytes = makeSnapshot (numHops, numBlocks);
    return bytes;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;

    const int mode = data[0] % 3;
    ++data, --size;

    if (mode == 0)
    {
        restoreInto (data, size);
    }
    else if (mode == 1 && size >= 2)
    {
        // Then pairs of (offset, value) bytes overwrite the snapshot; a third of the time the
        // snapshot is also cut to the length in the next byte.
        auto bytes = genuineSnapshot (1u + data[0] % 8u, data[1] % 40);
        for (std::size_t i = 2; i + 1 < size; i += 2)
            bytes[data[i] % bytes.size()] = data[i + 1];
        if (data[0] % 3 == 0)
            bytes.resize (data[1] % (bytes.size() + 1));
        restoreInto (bytes.data(), bytes.size());
    }
    else if (mode == 2)
    {
        TimeAlignedLoudnessMeter meter ("inner");
        ParameterMap p = parameters (4);
        p.erase (tulmar::Metering::Keys::maxInputBlockSize);
        meter.prepare (p, true);
        BinaryData::Stream stream (data, size, false);
        if (meter.restoreState (stream, nullptr))
        {
            std::vector<std::uint8_t> bytes (meter.getStateSize());
            BinaryData::Stream again (bytes.data(), bytes.size(), false);
            require (meter.saveState (again, nullptr) && again.getPosition() == bytes.size());
        }
        else
        {
            require (stream.getPosition() == 0 && meter.getHopEnergyList().empty());
        }
    }
    return 0;
}
