/*
 * Checks true peak measurement at each stage: the upsampler, the single-channel meter on top of
 * it, the multi-channel meter and the meter with history. The conformance tests send tones whose
 * peaks fall between samples through the last two in blocks and compare the largest result with
 * the known level. The other tests cover ratios, latencies, refused arguments and state after a
 * reset. A component has to be prepared with its parameter map before it processes, and the
 * prepared block size is an upper limit.
 */
#include "dsp/metering/SimpleUpsampler.h"
#include "dsp/metering/SingleChannelTruePeakMeter.h"
#include "dsp/metering/TruePeakMeter.h"
#include "dsp/metering/TruePeakMeterWithHistory.h"

#include "dsp/framework/Keys.h"
#include "dsp/metering/MeteringKeys.h"

#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{

using namespace tulmar;
using namespace tulmar::Metering;

// The level of a block whose peak is exactly zero, and also the neutral start when looking for a
// largest level.
constexpr float minusInfinity = -std::numeric_limits<float>::infinity();

ParameterMap singleChannelParameters (unsigned int sampleRate, unsigned int maxInputBlockSize)
{
    ParameterMap map;
    SingleChannelTruePeakMeter::getSampleRateParameter().setValue (map, sampleRate);
    SingleChannelTruePeakMeter::getMaxInputBlockSizeParameter().setValue (map, maxInputBlockSize);
    return map;
}

// The sample rate is a float here, unlike in the single-channel map, where it is a whole number.
// The layout is passed by reference and has to outlive the map.
ParameterMap meterParameters (float sampleRate, unsigned int maxInputBlockSize, const MultiChannelLayout& layout)
{
    ParameterMap map;
    TruePeakMeter::getSampleRateParameter().setValue (map, sampleRate);
    TruePeakMeter::getMaxInputBlockSizeParameter().setValue (map, maxInputBlockSize);
    TruePeakMeter::getChannelLayoutParameter().setValue (map, ReferenceWrapper<MultiChannelLayout const> (layout));
    return map;
}

/** A buffer that shows the given channels (which must outlive it). */
MultiChannel<Vector<float>> view (std::vector<std::vector<float>>& channels, int start, int length)
{
    std::vector<float*> pointers;
    // Points into the caller's samples without copying them, so start + length must not exceed any
    // channel's size; nothing here checks it.
    for (auto& channel : channels)
        pointers.push_back (channel.data() + start);
    MultiChannel<Vector<float>> buffer;
    buffer.referTo (MultiChannelLayout::getGenericLayout ((unsigned int) channels.size()), length, pointers.data(), false);
    return buffer;
}

//==================================================================================================
// Conformance: the largest true peak of 5 s stereo test tones, faded in and out over 50 ms.

struct Tone
{
    const char* name;
    double cyclesPerSample; // frequency / sample rate, or 0 for the 997 Hz tone
    double phaseDegrees;
    double peakDbfs;
    // The tolerance is not symmetric for most tones: a reading may fall further below the expected
    // level than it may rise above it.
    double expected, above, below; // expected dBTP and its tolerance
};

// The phases keep the samples off the crest. At a quarter of the sample rate and 45 degrees, each
// sample of the unfaded tone is 0.707 of the peak, so a -6 dBFS tone shows no sample above about
// -9 dBFS. Only interpolation can find the missing 3 dB.
const Tone tones[] = {
    { "fs/4, 0 deg", 0.25, 0.0, -6.0, -6.0, 0.2, 0.4 },
    { "fs/4, 45 deg", 0.25, 45.0, -6.0, -6.0, 0.2, 0.4 },
    { "fs/6, 60 deg", 1.0 / 6.0, 60.0, -6.0, -6.0, 0.2, 0.4 },
    { "fs/8, 67.5 deg", 0.125, 67.5, -6.0, -6.0, 0.2, 0.4 },
    { "+3 dBFS at fs/4, 45 deg", 0.25, 45.0, 3.0, 3.0, 0.2, 0.4 },
    { "997 Hz, 0 dBFS", 0.0, 0.0, 0.0, 0.0, 0.1, 0.1 },
};

std::vector<std::vector<float>> stereoTone (const Tone& tone, double sampleRate)
{
    // A tone given in cycles per sample keeps its sample pattern at each rate; only the one marked
    // with 0 has a fixed frequency.
    const double frequency = tone.cyclesPerSample > 0.0 ? tone.cyclesPerSample * sampleRate : 997.0;
    auto signal = orvala::test::sine (sampleRate, 5.0, frequency, tone.peakDbfs, tone.phaseDegrees * orvala::test::pi / 180.0);
    // Without the fades the sudden start and end could make the interpolated signal overshoot the
    // peak of the tone itself.
    orvala::test::fadeInOut (signal, sampleRate, 0.05);
    return orvala::test::replicate (signal, 2);
}

float largestTruePeakOfTruePeakMeter (std::vector<std::vector<float>>& signal, float sampleRate, int blockSize)
{
    const auto& layout = MultiChannelLayout::getGenericLayout (2);
    TruePeakMeter meter ("tp");
    meter.prepare (meterParameters (sampleRate, (unsigned int) blockSize, layout), true);

    MultiChannel<float> peaks;
    // The output needs its channels before processing, because the meter writes one peak into
    // each.
    peaks.setChannelLayout (layout, 0.0f);
    float largest = minusInfinity;
    const int length = (int) signal[0].size();
    for (int start = 0; start < length; start += blockSize)
    {
        // The last block is usually shorter: 240000 samples in blocks of 512 leave 384. The meter
        // reports the peak of each block separately, so the maximum is gathered here.
        meter.processOrThrow (view (signal, start, std::min (blockSize, length - start)), peaks);
        largest = std::max ({ largest, peaks[0], peaks[1] });
    }
    return largest;
}

float largestTruePeakOfMeterWithHistory (std::vector<std::vector<float>>& signal, float sampleRate, int blockSize)
{
    const auto& layout = MultiChannelLayout::getGenericLayout (2);
    TruePeakMeterWithHistory meter ("tph");
    ParameterMap map;
    TruePeakMeterWithHistory::getSampleRateParameter().setValue (map, sampleRate);
    TruePeakMeterWithHistory::getMaxInputBlockSizeParameter().setValue (map, (unsigned int) blockSize);
    TruePeakMeterWithHistory::getChannelLayoutParameter().setValue (map, ReferenceWrapper<MultiChannelLayout const> (layout));
    // The internal block is a tenth of a second, 4800 samples at 48 kHz. The caller feeds 1000 at
    // a time, so the borders of the two do not line up and the meter has to split and join blocks.
    TruePeakMeterWithHistory::getInternalBlockSizeParameter().setValue (map, (unsigned int) (sampleRate / 10));
    TruePeakMeterWithHistory::getTruePeakThresholdParameter().setValue (map, -120.0f);
    meter.prepare (map, true);

    NoInputOrOutput_t none;
    const int length = (int) signal[0].size();
    for (int start = 0; start < length; start += blockSize)
    {
        // The position is set before each block and advances by exactly the samples fed, so the
        // meter sees one unbroken time line.
        meter.setRuntimeParameter (tulmar::Keys::startTimeOfNextInputInSamples, any ((long long) start));
        meter.processOrThrow (view (signal, start, std::min (blockSize, length - start)), none);
    }
    // Read once at the end, since this meter keeps the maximum of each channel over the whole run.
    const auto maxima = meter.getAuxOutputValue (TruePeakMeterWithHistory::getMaxTruePeakOutput());
    EXPECT_EQ (maxima.size(), 2u);
    return std::max (maxima[0].valueInDBTP, maxima[1].valueInDBTP);
}

} // namespace

TEST (TruePeakConformance, TestTonesThroughBothMeters)
{
    for (double sampleRate : { 48000.0, 44100.0, 96000.0 })
        for (const auto& tone : tones)
        {
            // Built anew for each rate, because the sine and the length of its fades depend on it.
            auto signal = stereoTone (tone, sampleRate);
            const float plain = largestTruePeakOfTruePeakMeter (signal, (float) sampleRate, 512);
            const float withHistory = largestTruePeakOfMeterWithHistory (signal, (float) sampleRate, 1000);
            for (float measured : { plain, withHistory })
            {
                // For a -6 dBFS tone the reading has to lie between -6.4 and -5.8.
                EXPECT_LE (measured, tone.expected + tone.above) << tone.name << " at " << sampleRate << " Hz";
                EXPECT_GE (measured, tone.expected - tone.below) << tone.name << " at " << sampleRate << " Hz";
            }
        }
}

TEST (TruePeakConformance, SixTimesOversamplingBelow44100Hz)
{
    for (const auto& tone : tones)
    {
        // At 32 kHz six times oversampling reaches 192 kHz, the rate that four times gives at 48
        // kHz, so the same tolerances apply.
        auto signal = stereoTone (tone, 32000.0);
        const float measured = largestTruePeakOfTruePeakMeter (signal, 32000.0f, 640);
        EXPECT_LE (measured, tone.expected + tone.above) << tone.name;
        EXPECT_GE (measured, tone.expected - tone.below) << tone.name;
    }
}

//==================================================================================================
TEST (SimpleUpsampler, RatioChecksAndBlockSizes)
{
    SimpleUpsampler upsampler ("up");
    // The size limits depend on the parameters, so asking for them before any were given must
    // throw.
    EXPECT_THROW (upsampler.getMaxInputSpecification(), AlgorithmExceptions::MissingRequiredParameter);

    ParameterMap map;
    SimpleUpsampler::getMaxInputBlockSizeParameter().setValue (map, 64u);
    // The two ratios fail at different points: 5 reaches the upsampler's own check and its
    // message, while 1 may be stopped earlier with another exception type. The more specific
    // handler therefore comes first.
    for (int ratio : { 5, 1 })
    {
        SimpleUpsampler::getUpsampleRatioParameter().setValue (map, ratio);
        try
        {
            upsampler.prepare (map, true);
            FAIL() << "ratio " << ratio << " was accepted";
        }
        catch (const AlgorithmExceptions::CannotPrepare& e)
        {
            if (ratio == 5)
            {
                EXPECT_NE (std::string (e.what()).find ("Only upsample ratios of 4 and 6 are allowed."), std::string::npos);
            }
        }
        catch (const std::exception&)
        {
            EXPECT_EQ (ratio, 1); // refused by the ratio's own validator
        }
    }

    // Block sizes whose upsampled block cannot be counted are refused up front.
    SimpleUpsampler::getUpsampleRatioParameter().setValue (map, 6);
    // Six times this size is 24000000000, more than 32 bits can count.
    SimpleUpsampler::getMaxInputBlockSizeParameter().setValue (map, 4000000000u);
    EXPECT_FALSE (upsampler.canPrepare (map).isOk());

    SimpleUpsampler::getMaxInputBlockSizeParameter().setValue (map, 64u);
    upsampler.prepare (map, true);
    EXPECT_EQ (upsampler.getLatency(), 8);
    EXPECT_EQ (upsampler.getMaxOutputSpecification().getFixedValue(), 6 * 64);
    // A single input sample already gives six output samples, so that is the smallest output.
    EXPECT_EQ (upsampler.getOutputSpecification().getNumElementsSpecification().getLowerBound(), 6);

    // Each pair breaks one rule only: 61 is one more than 6 * 10, while 65 exceeds the prepared 64
    // by one but has an output of the matching size.
    Vector<float> input (10), output (61), tooLong (65), bigOutput (6 * 65);
    const auto wrongOutput = upsampler.process (input, output);
    EXPECT_EQ (wrongOutput.getMessage(), "output size must be upsampleFactor * input size.");
    EXPECT_THROW (upsampler.processOrThrow (input, output), AlgorithmExceptions::CannotProcess);
    EXPECT_EQ (upsampler.process (tooLong, bigOutput).getMessage(), "input length must not be greater than maxInputBlockSize");
}

TEST (SingleChannelTruePeakMeter, RatioFollowsTheSampleRate)
{
    struct Case
    {
        unsigned int sampleRate;
        int ratio, latency;
    };
    // The pair 44100 and 44099 pins the limit: the lower ratio starts at 44100 itself.
    for (const auto& c : { Case { 44100, 4, 12 }, Case { 44099, 6, 8 }, Case { 48000, 4, 12 }, Case { 96000, 4, 12 }, Case { 32000, 6, 8 } })
    {
        SingleChannelTruePeakMeter meter ("");
        meter.prepare (singleChannelParameters (c.sampleRate, 100), true);
        EXPECT_EQ (meter.getLatency(), c.latency) << c.sampleRate;
        // The buffer is sized for the largest block at preparation, 400 or 600 samples here,
        // depending on the ratio.
        EXPECT_EQ (meter.getUpsampledBuffer().size(), 100 * c.ratio) << c.sampleRate;
        EXPECT_EQ (meter.getUpsampler().getMaxOutputSpecification().getFixedValue(), 100 * c.ratio);
    }
}

TEST (SingleChannelTruePeakMeter, PeakOfEitherSignSilenceAndEmptyBlocks)
{
    SingleChannelTruePeakMeter meter ("");
    meter.prepare (singleChannelParameters (48000, 256), true);

    // A negative excursion larger than the positive one decides the peak: a slow sine between +0.5
    // and -0.9, which the interpolation passes unchanged.
    Vector<float> block (256);
    // The sine swings by 0.7 around -0.2, so it reaches +0.5 and -0.9. A meter that looked only at
    // the maximum would report 0.5.
    for (int i = 0; i < 256; ++i)
        block[i] = (float) (-0.2 + 0.7 * std::sin (2.0 * orvala::test::pi * i / 256.0));
    float peak = 0.0f;
    // One period fills the block exactly, so repeated blocks join without a step. By the third,
    // the jump from silence at the start has left the filter.
    for (int k = 0; k < 3; ++k)
        meter.processOrThrow (block, peak);
    EXPECT_NEAR (peak, 20.0f * std::log10 (0.9f), 0.01f);

    // Clears the filter memory; otherwise the tail of the sine would reach into the silent block
    // and the peak would not be exactly zero.
    meter.reset();
    Vector<float> silence (256);
    meter.processOrThrow (silence, peak);
    EXPECT_EQ (peak, minusInfinity);

    Vector<float> empty;
    EXPECT_THROW (meter.processOrThrow (empty, peak), AlgorithmExceptions::CannotProcess);
}

TEST (SingleChannelTruePeakMeter, ResetGivesTheSameResultAsAFreshPreparation)
{
    SingleChannelTruePeakMeter meter ("");
    meter.prepare (singleChannelParameters (44100, 512), true);
    const auto noise = orvala::test::whiteNoise (512, -3.0, 21);
    Vector<float> block (512);
    std::copy (noise.begin(), noise.end(), block.begin());

    float first = 0.0f, again = 0.0f, afterReset = 0.0f;
    meter.processOrThrow (block, first);
    // This second pass fills the filter with the noise, so that the reset has something to undo.
    // Its result is not compared, since it starts from another state than the first.
    meter.processOrThrow (block, again);
    meter.reset();
    meter.processOrThrow (block, afterReset);
    EXPECT_EQ (afterReset, first);
}

TEST (SingleChannelTruePeakMeter, PeakIsTheLargestMagnitudeOfTheUpsampledBlockForAnySamples)
{
    // The meter against its own upsampler's output, scanned here: ordinary blocks, one with a
    // sample near the top of the float range and the one after it (where the meter takes the
    // upsampled block instead of the upsampler's extremes), and a quiet block after that.
    const auto noise = orvala::test::whiteNoise (300, -6.0, 8);
    std::vector<std::vector<float>> blocks { { noise.begin(), noise.begin() + 100 }, { noise.begin() + 100, noise.begin() + 200 },
                                             { noise.begin() + 200, noise.end() }, { noise.begin(), noise.begin() + 100 } };
    // Only the second block has the huge sample, but its effect lasts into the third through the
    // filter memory, which is why the blocks have to be processed in this order.
    blocks[1][40] = 3.0e35f;
    // The quiet block lies 60 dB lower, so anything left over from the huge sample would stand out
    // in its peak.
    for (auto& x : blocks[3])
        x *= 1.0e-3f;

    for (unsigned int sampleRate : { 48000u, 32000u })
    {
        SingleChannelTruePeakMeter meter ("");
        meter.prepare (singleChannelParameters (sampleRate, 100), true);
        SimpleUpsampler upsampler ("");
        ParameterMap map;
        // Taking the ratio from the meter's own rule keeps both upsamplers alike at either sample
        // rate.
        SimpleUpsampler::getUpsampleRatioParameter().setValue (map, SingleChannelTruePeakMeter::upsampleRatioFor (sampleRate));
        SimpleUpsampler::getMaxInputBlockSizeParameter().setValue (map, 100u);
        upsampler.prepare (map, true);

        for (std::size_t b = 0; b < blocks.size(); ++b)
        {
            Vector<float> block (100);
            std::copy (blocks[b].begin(), blocks[b].end(), block.begin());
            Vector<float> upsampled (100 * SingleChannelTruePeakMeter::upsampleRatioFor (sampleRate));
            // This upsampler sees the same blocks in the same order as the one in the meter, so
            // their filter memories agree from block to block.
            upsampler.processOrThrow (block, upsampled);
            float largest = 0.0f;
            for (int i = 0; i < upsampled.size(); ++i)
                largest = std::max (largest, std::fabs (upsampled[i]));

            float peak = 0.0f;
            meter.processOrThrow (block, peak);
            // Exact equality holds only if the meter finds the same largest magnitude and converts
            // it to decibels in the same way.
            EXPECT_EQ (peak, 20.0f * std::log10 (largest)) << sampleRate << " Hz, block " << b;
        }
    }
}

TEST (TruePeakMeter, ChannelsRatiosAndLayouts)
{
    TruePeakMeter meter ("tp");
    // The latency depends on the ratio and so on the sample rate, which is unknown before
    // preparation.
    EXPECT_THROW (meter.getLatency(), AlgorithmExceptions::InvalidState);

    const auto& stereo = MultiChannelLayout::getGenericLayout (2);
    meter.prepare (meterParameters (44100.0f, 4800, stereo), true);
    EXPECT_EQ (meter.getLatency(), 12);
    meter.unprepare();
    // The rate is cut to 44099 and not rounded, so it falls below the limit and gets the higher
    // ratio, seen in the latency of 8.
    meter.prepare (meterParameters (44099.9f, 4800, stereo), true);
    EXPECT_EQ (meter.getLatency(), 8);
    meter.unprepare();
    meter.prepare (meterParameters (32000.0f, 4800, stereo), true);
    EXPECT_EQ (meter.getLatency(), 8);
    meter.unprepare();

    EXPECT_FALSE (meter.canPrepare (meterParameters (1.5f, 4800, stereo)).isOk()); // truncates to 1
    EXPECT_FALSE (meter.canPrepare (meterParameters (0.0f, 4800, stereo)).isOk());
    try
    {
        meter.prepare (meterParameters (48000.0f, 4800, MultiChannelLayout::Default), true);
        FAIL() << "a layout without channels was accepted";
    }
    catch (const AlgorithmExceptions::InvalidArgument& e)
    {
        EXPECT_NE (std::string (e.what()).find ("You must set at least one algorithm!"), std::string::npos);
    }

    // Left channel silent: minus infinity whatever the right channel holds.
    meter.prepare (meterParameters (48000.0f, 64, stereo), true);
    std::vector<std::vector<float>> channels { std::vector<float> (64, 0.0f), orvala::test::whiteNoise (64, -6.0, 2) };
    MultiChannel<float> peaks;
    peaks.setChannelLayout (stereo, 0.0f);
    meter.processOrThrow (view (channels, 0, 64), peaks);
    // Channels have separate filters and peaks, so noise on the right must not leak into the left
    // result.
    EXPECT_EQ (peaks[0], minusInfinity);
    EXPECT_GT (peaks[1], -20.0f);

    // Too long, or too many channels.
    std::vector<std::vector<float>> longer (2, std::vector<float> (65, 0.0f)), three (3, std::vector<float> (64, 0.0f));
    // 65 samples are one more than was prepared. The next call has a valid length but three
    // channels where two were prepared.
    EXPECT_THROW (meter.processOrThrow (view (longer, 0, 65), peaks), AlgorithmExceptions::CannotProcess);
    EXPECT_THROW (meter.processOrThrow (view (three, 0, 64), peaks), AlgorithmExceptions::CannotProcess);

    // Six channels after two.
    meter.unprepare();
    const auto& six = MultiChannelLayout::getGenericLayout (6);
    // Preparing again with another layout must replace the two channel meters by six, not add to
    // them.
    meter.prepare (meterParameters (48000.0f, 64, six), true);
    std::vector<std::vector<float>> sixChannels (6, orvala::test::whiteNoise (64, -6.0, 4));
    MultiChannel<float> sixPeaks;
    sixPeaks.setChannelLayout (six, 0.0f);
    meter.processOrThrow (view (sixChannels, 0, 64), sixPeaks);
    EXPECT_EQ (sixPeaks.getNumChannels(), 6);
    // The same noise is on each channel, so the first serves as reference and its level needs no
    // expected value.
    for (int c = 1; c < 6; ++c)
        EXPECT_EQ (sixPeaks[c], sixPeaks[0]);
}
