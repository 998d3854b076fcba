#pragma once

// Drives a SpeechGatedLoudnessMeterWithHistory the way the dialogue unit does (time line position
// before every host block), and a stub classifier that decides from the level of each block.

#include "dsp/framework/Keys.h"
#include "dsp/metering/MeteringKeys.h"
#include "dsp/metering/SpeechGatedLoudnessMeterWithHistory.h"
#include "support/Signals.h"

#include <cmath>
#include <vector>

namespace orvala::test
{

using tulmar::Metering::SpeechClassifierBase;
using tulmar::Metering::SpeechGatedLoudnessMeterWithHistory;

/** Decides from the RMS of each 8192-sample block at 16 kHz: above 0.05 (about -26 dBFS) speech,
    above 0.005 no speech, below that no decision. Reports the real classifier's latency of three
    blocks, so that the meter drops the first three decisions after every restart. */
struct LevelClassifier : SpeechClassifierBase
{
    static constexpr double speechRms = 0.05;
    static constexpr double noSpeechRms = 0.005;

    bool prepare (float) override { return true; }
    Class classify (const float* samples, std::int32_t count) override
    {
        double energy = 0.0;
        for (std::int32_t i = 0; i < count; ++i)
            energy += (double) samples[i] * samples[i];
        const double rms = count > 0 ? std::sqrt (energy / count) : 0.0;
        return rms > speechRms ? speech : rms > noSpeechRms ? noSpeech : noDecisionYet;
    }
    void reset() override {}
    float getMaxInputBlockSize() override { return 8192.0f; }
    std::int32_t getLatency() override { return 24576; }

    static SpeechClassifierBase* create() { return new LevelClassifier(); }
};

inline tulmar::ParameterMap speechGatedParameters (float sampleRate, const tulmar::SurroundChannelLayout& layout,
                                                   std::vector<bool> mask, SpeechClassifierBase::Factory factory,
                                                   unsigned int maxInputBlockSize = 4096, float absoluteGate = -70.0f)
{
    namespace MK = tulmar::Metering::Keys;
    tulmar::ParameterMap p;
    p[tulmar::Keys::sampleRate] = tulmar::any (sampleRate);
    p[tulmar::Keys::channelLayout] = tulmar::any (tulmar::ReferenceWrapper<tulmar::SurroundChannelLayout const> (layout));
    SpeechGatedLoudnessMeterWithHistory::getSpeechChannelMaskParameter().setValue (p, mask);
    p[MK::classifierFactory] = tulmar::any (factory);
    p[MK::maxInputBlockSize] = tulmar::any (maxInputBlockSize);
    p[MK::absoluteGatingThresholdInLUFS] = tulmar::any (absoluteGate);
    return p;
}

/** Feeds samples [start, end) of `channels` in blocks of `blockSize`, the time line position of
    sample `start` being `timeOfFirstSample`. */
inline void feed (SpeechGatedLoudnessMeterWithHistory& meter, const Channels& channels, int blockSize,
                  long long timeOfFirstSample = 0, std::size_t start = 0, std::size_t end = (std::size_t) -1)
{
    const auto& layout = meter.getInputSpecification().getChannelLayout();
    end = std::min (end, channels.front().size());
    std::vector<float*> pointers (channels.size());
    tulmar::NoInputOrOutput_t none;
    for (std::size_t position = start; position < end;)
    {
        const auto n = std::min ((std::size_t) blockSize, end - position);
        for (std::size_t c = 0; c < channels.size(); ++c)
            pointers[c] = const_cast<float*> (channels[c].data() + position);
        tulmar::MultiChannel<Vector<float>> block;
        block.referTo (layout, (int) n, pointers.data(), false);
        meter.setRuntimeParameter (tulmar::Keys::startTimeOfNextInputInSamples,
                                   tulmar::any (timeOfFirstSample + (long long) (position - start)));
        meter.processOrThrow (block, none);
        position += n;
    }
}

/** A 1 kHz sine whose peak level (dBFS) changes at the given sample positions. */
inline std::vector<float> levelSteps (double sampleRate, std::size_t length, const std::vector<std::pair<std::size_t, double>>& steps)
{
    std::vector<float> x (length);
    double level = -200.0;
    std::size_t next = 0;
    for (std::size_t i = 0; i < length; ++i)
    {
        while (next < steps.size() && steps[next].first <= i)
            level = steps[next++].second;
        x[i] = (float) (dbToGain (level) * std::sin (2.0 * pi * 1000.0 * (double) i / sampleRate));
    }
    return x;
}

} // namespace orvala::test
