// Feeds untrusted bytes to the true-peak meter's snapshot reader. The first byte picks the mode:
//   even: the rest is a snapshot stream as stored in a session;
//   odd:  a genuine snapshot of a meter that measured a little audio, with bytes the input chooses
//         written over it at places it chooses (so the fuzzer reaches the checks behind a
//         well-formed frame).
// A restore must never throw or crash and never move the reader. A refused snapshot leaves the
// meter unprepared; an accepted one leaves a meter that measures, answers its outputs, and saves
// and restores itself again to the same bytes.

#include "dsp/framework/Keys.h"
#include "dsp/metering/TruePeakMeterWithHistory.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

using namespace tulmar;
using tulmar::Metering::TruePeakMeterWithHistory;

namespace
{
void require (bool condition)
{
    if (! condition)
        __builtin_trap();
}

const MultiChannelLayout& stereo()
{
    return MultiChannelLayout::getGenericLayout (2);
}

/** A few host blocks of a tone, continuing the time line where the meter expects it. */
void measure (TruePeakMeterWithHistory& meter, long long time, int numBlocks)
{
    const int blockSize = std::min (256, meter.getInputSpecification().elementSpecification.getNumElementsSpecification().getUpperBound());
    std::vector<float> samples ((std::size_t) blockSize);
    float* channels[] = { samples.data(), samples.data() };
    NoInputOrOutput_t none;
    for (int b = 0; b < numBlocks; ++b)
    {
        for (int i = 0; i < blockSize; ++i)
            samples[(std::size_t) i] = 0.9f * std::sin (0.37f * (float) (b * blockSize + i));
        MultiChannel<Vector<float>> block;
        block.referTo (stereo(), blockSize, channels, false);
        meter.setRuntimeParameter (tulmar::Keys::startTimeOfNextInputInSamples, any (time));
        meter.processOrThrow (block, none);
        time += blockSize;
    }
}

std::vector<std::uint8_t> genuineSnapshot()
{
    TruePeakMeterWithHistory meter ("");
    ParameterMap p;
    TruePeakMeterWithHistory::getSampleRateParameter().setValue (p, 48000.0f);
    TruePeakMeterWithHistory::getMaxInputBlockSizeParameter().setValue (p, 256u);
    TruePeakMeterWithHistory::getChannelLayoutParameter().setValue (p, ReferenceWrapper<MultiChannelLayout const> (stereo()));
    TruePeakMeterWithHistory::getInternalBlockSizeParameter().setValue (p, 480u);
    TruePeakMeterWithHistory::getTruePeakThresholdParameter().setValue (p, -3.0f);
    meter.prepare (p, true);
    measure (meter, -12, 12);
    BinaryData::Stream stream (meter.getStateSnapshotSize(), false);
    require (meter.saveState (stream));
    return std::vector<std::uint8_t> (stream.getData(), stream.getData() + stream.getSize());
}

std::vector<std::uint8_t> save (TruePeakMeterWithHistory& meter)
{
    BinaryData::Stream stream (meter.getStateSnapshotSize(), false);
    require (meter.saveState (stream));
    return std::vector<std::uint8_t> (stream.getData(), stream.getData() + stream.getSize());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;

    std::vector<std::uint8_t> bytes;
    if (data[0] % 2 == 0)
    {
        bytes.assign (data + 1, data + size);
    }
    else
    {
        static const auto genuine = genuineSnapshot();
        bytes = genuine;
        // Patches of (position, value): two bytes of position, one of value.
        for (std::size_t i = 1; i + 2 < size; i += 3)
            bytes[((std::size_t) data[i] << 8 | data[i + 1]) % bytes.size()] = data[i + 2];
    }

    try
    {
        TruePeakMeterWithHistory meter ("");
        BinaryData::Stream reader (static_cast<const std::uint8_t*> (bytes.data()), bytes.size(), false);
        if (! meter.restoreState (reader, stereo()))
        {
            require (! meter.isPrepared());
            require (reader.getPosition() == 0);
            return 0;
        }
        require (reader.getPosition() == 0);

        // Saved again before anything changes, the state gives the same bytes back.
        const auto again = save (meter);
        TruePeakMeterWithHistory copy ("");
        BinaryData::Stream copyReader (static_cast<const std::uint8_t*> (again.data()), again.size(), false);
        require (copy.restoreState (copyReader, stereo()));
        require (save (copy) == again);

        // The restored meter measures on from where it stood, and from a jump.
        measure (meter, 0, 4);
        measure (meter, 1000003, 4);
        for (const auto* output : { &TruePeakMeterWithHistory::getLatestBlockOutput(), &TruePeakMeterWithHistory::getLatestOversOutput(),
                                    &TruePeakMeterWithHistory::getMaxTruePeakOutput() })
            if (meter.checkAuxOutput (*output).isOk())
                require (meter.getAuxOutputValue (*output).size() <= 2);
        meter.getAuxOutputValue (TruePeakMeterWithHistory::getModifiedTimeRangeOutput());
        meter.getAuxOutputValue (TruePeakMeterWithHistory::getContinuousModifiedTimeRangeOutput());
        save (meter);
    }
    catch (const std::invalid_argument&)
    {
        // A restored time line far from the jump target: the block index does not fit an int. This
        // is the grid's documented refusal of such a time, not a fault of the snapshot reader.
    }
    catch (...)
    {
        require (false);
    }
    return 0;
}
