/*
 * Passes blocks to a true-peak meter and keeps the latest and largest result per channel as linear
 * amplitudes. onInit sizes the value arrays and prepares the meter for the same channel count,
 * which onProcess then reads back from the arrays. A meter error is reported and the block still
 * counts as consumed.
 */
#include "engine/units/TruePeakMeasuringUnit.h"

#include "dsp/framework/Keys.h"
#include "dsp/metering/MeteringKeys.h"
#include "engine/units/UnitSupport.h"

#include <cmath>

namespace Audio
{

bool TruePeakMeasuringUnit::onInit (const tulmar::AudioStreamDescription& d, const juce::NamedValueSet&)
{
    auto* meter = getInstance();

    if (meter == nullptr)
        return false;

    meter->unprepare();

    const auto numChannels = d.getNumChannels();

    // Hosts send blocks up to the description's size: the meter takes at least that, and at
    // least the 0.1 s the meter with history cuts its input into.
    const auto tenthOfASecond = std::llround (std::trunc (static_cast<double> (d.sampleRate)) * 0.1);
    // At 48000 Hz with host blocks of 512 this gives 4800; with host blocks of 8192 it gives 8192.
    const auto maxInputBlockSize = static_cast<unsigned int> (std::max<long long> (std::max (0, d.maxBlockSize), tenthOfASecond));

    if (static_cast<int> (channelPointers.size()) < numChannels)
        channelPointers.resize (static_cast<std::size_t> (numChannels), nullptr);

    latestTruePeaks.assign (numChannels, -120.0f);
    maxTruePeaks.assign (numChannels, -120.0f);

    if (meter->isPrepared())
        return true;

    tulmar::ParameterMap map;
    map[tulmar::Keys::sampleRate] = tulmar::any (d.sampleRate);
    map[tulmar::Keys::channelLayout] = tulmar::any (Meter::LayoutReference (tulmar::MultiChannelLayout::getGenericLayout (static_cast<unsigned int> (numChannels))));
    map[tulmar::Metering::Keys::maxInputBlockSize] = tulmar::any (maxInputBlockSize);
    return UnitSupport::prepareMeter (*meter, map);
}

int TruePeakMeasuringUnit::onProcess (const ProcessingBlock& block)
{
    auto* meter = getInstance();

    if (meter == nullptr || block.buffer == nullptr || block.numSamples <= 0)
        return block.numSamples;

    const auto numChannels = latestTruePeaks.size();

    if (block.buffer->getNumChannels() < numChannels)
        return block.numSamples; // the meter measures exactly the prepared channels

    try
    {
        // The meter's view takes one pointer per channel, already moved to the block's first
        // sample, so the block is measured without copying.
        for (int c = 0; c < numChannels; ++c)
            channelPointers[static_cast<std::size_t> (c)] = block.buffer->getWritePointer (c, block.startSample);

        const auto& layout = tulmar::MultiChannelLayout::getGenericLayout (static_cast<unsigned int> (numChannels));
        inputView.referTo (layout, block.numSamples, channelPointers.data(), false);

        // The layouts are compared by address. An output that is reused is zeroed, so no level of
        // the previous block remains in it.
        if (output.getNumChannels() != numChannels || &output.getChannelLayout() != &layout)
            output.setChannelLayout (layout, 0.0f);
        else
            std::fill (output.getValues().begin(), output.getValues().end(), 0.0f);

        meter->processOrThrow (inputView, output);

        for (int c = 0; c < output.getNumChannels(); ++c)
        {
            const auto linear = UnitSupport::decibelsToLinear (output[c]);
            latestTruePeaks.set (c, linear);
            // A linear amplitude is never negative, so the first measured block replaces the
            // starting value of -120.
            maxTruePeaks.set (c, std::max (linear, maxTruePeaks[c]));
        }
    }
    catch (const tulmar::AlgorithmExceptions::Error& e)
    {
        UnitSupport::reportError (e.what());
    }

    return block.numSamples;
}

void TruePeakMeasuringUnit::onReset (InstanceHolder& holder)
{
    takeInstanceInto (holder);

    // The instance is reset through the holder that has just taken it, and the holder may be
    // empty.
    if (holder.instance != nullptr)
        holder.instance->reset();

    latestTruePeaks.assign (latestTruePeaks.size(), -120.0f);
    maxTruePeaks.assign (maxTruePeaks.size(), -120.0f);
}

} // namespace Audio
