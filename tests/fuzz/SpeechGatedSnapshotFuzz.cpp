// Feeds untrusted bytes to the speech-gated meter's snapshot reader ("SpGtMWHs"). The first byte
// picks the mode:
//   0: the bytes are a snapshot stream as stored in a session;
//   1: a genuine snapshot of a meter that measured a little speech, with bytes overwritten at
//      places and with values the input chooses (so the fuzzer reaches the checks behind a
//      well-formed frame and the embedded loudness meter states).
// A restore must never throw or crash, and a refused one leaves the meter unprepared. An accepted
// one leaves a meter that takes a new start time, measures, answers its outputs, and saves and
// restores itself again.

#include "dsp/framework/Keys.h"
#include "dsp/metering/MeteringKeys.h"
#include "dsp/metering/SpeechGatedLoudnessMeterWithHistory.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <vector>

using namespace tulmar;
using tulmar::Metering::SpeechClassifierBase;
using tulmar::Metering::SpeechGatedLoudnessMeterWithHistory;

namespace
{
void require (bool condition)
{
    if (! condition)
        __builtin_trap();
}

/** A small, fast classifier: blocks of 256 samples at 16 kHz, one block of latency, speech when
    the block is loud. */
struct SmallClassifier : SpeechClassifierBase
{
    bool prepare (float) override { return true; }
    Class classify (const float* samples, std::int32_t count) override
    {
        float peak = 0.0f;
        for (std::int32_t i = 0; i < count; ++i)
            peak = std::max (peak, std::fabs (samples[i]));
        return peak > 0.05f ? speech : noSpeech;
    }
    void reset() override {}
    float getMaxInputBlockSize() override { return 256.0f; }
    std::int32_t getLatency() override { return 256; }
    static SpeechClassifierBase* create() { return new SmallClassifier(); }
};

const SurroundChannelLayout& layout = SurroundChannelLayout::Stereo;

ParameterMap parameters()
{
    namespace MK = tulmar::Metering::Keys;
    ParameterMap p;
    p[tulmar::Keys::sampleRate] = any (48000.0f);
    p[tulmar::Keys::channelLayout] = any (ReferenceWrapper<SurroundChannelLayout const> (layout));
    SpeechGatedLoudnessMeterWithHistory::getSpeechChannelMaskParameter().setValue (p, std::vector<bool> { true, true });
    p[MK::classifierFactory] = any (&SmallClassifier::create);
    p[MK::maxInputBlockSize] = any (256u);
    p[MK::absoluteGatingThresholdInLUFS] = any (-70.0f);
    return p;
}

/** Blocks of a tone that is loud in every other second, from the given time line position. */
void measure (SpeechGatedLoudnessMeterWithHistory& meter, long long start, int numBlocks)
{
    const int blockSize = 256;
    std::vector<float> samples ((std::size_t) blockSize);
    float* channels[] = { samples.data(), samples.data() };
    NoInputOrOutput_t none;
    for (int b = 0; b < numBlocks; ++b)
    {
        const long long time = start + (long long) b * blockSize;
        const float level = (time / 48000) % 2 == 0 ? 0.3f : 0.01f;
        for (int i = 0; i < blockSize; ++i)
            samples[(std::size_t) i] = level * std::sin (0.13f * (float) (time + i));
        MultiChannel<Vector<float>> block;
        block.referTo (layout, blockSize, channels, false);
        meter.setRuntimeParameter (tulmar::Keys::startTimeOfNextInputInSamples, any (time));
        meter.processOrThrow (block, none);
    }
}

void readOutputs (SpeechGatedLoudnessMeterWithHistory& meter)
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

std::vector<std::uint8_t> save (SpeechGatedLoudnessMeterWithHistory& meter)
{
    std::vector<std::uint8_t> bytes (meter.getStateSnapshotSize());
    BinaryData::Stream stream (bytes.data(), bytes.size(), false);
    require (meter.saveState (stream, nullptr));
    return bytes;
}

const std::vector<std::uint8_t>& genuineSnapshot()
{
    static const std::vector<std::uint8_t> bytes = [] {
        SpeechGatedLoudnessMeterWithHistory meter ("source");
        meter.prepare (parameters(), true);
        measure (meter, 0, 800);
        return save (meter);
    }();
    return bytes;
}

bool restore (SpeechGatedLoudnessMeterWithHistory& meter, const std::vector<std::uint8_t>& bytes)
{
    const BinaryData::Stream stream (bytes.data(), bytes.size(), false);
    return meter.restoreState (stream, layout, &SmallClassifier::create, nullptr);
}

void restoreAndUse (const std::vector<std::uint8_t>& bytes)
{
    SpeechGatedLoudnessMeterWithHistory meter ("target");
    if (! restore (meter, bytes))
        return;

    require (meter.isPrepared());
    readOutputs (meter);
    measure (meter, meter.getStartTimeOfNextInput(), 40);
    readOutputs (meter);

    const auto again = save (meter);
    SpeechGatedLoudnessMeterWithHistory copy ("copy");
    require (restore (copy, again));
    require (copy.getNumMeasuredBlocks() == meter.getNumMeasuredBlocks());
    require (copy.getSpeechHistory().size() == meter.getSpeechHistory().size());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::uint8_t mode = data[0] % 2;
    ++data;
    --size;

    std::vector<std::uint8_t> bytes;
    if (mode == 0)
    {
        bytes.assign (data, data + size);
    }
    else
    {
        // Edits of (2-byte position, 1-byte value) into a genuine snapshot.
        bytes = genuineSnapshot();
        for (std::size_t i = 0; i + 3 <= size; i += 3)
        {
            const std::size_t at = ((std::size_t) data[i] << 8 | data[i + 1]) % bytes.size();
            bytes[at] = data[i + 2];
        }
    }

    try
    {
        restoreAndUse (bytes);
    }
    catch (...)
    {
        require (false);
    }
    return 0;
}
