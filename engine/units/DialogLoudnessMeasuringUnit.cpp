/*
 * Feeds audio blocks to a speech-gated loudness meter and publishes its results. onInit prepares
 * the meter, the channel pointers, the sample cache and the silence used for priming; onProcess
 * then hands over each block as a view on the caller's samples. The position travels separately:
 * applyCurrentTime stores it and notes whether the meter still has to hear of it, and the next
 * onProcess passes it on. When priming is due, silence on negative time goes through the same two
 * methods before the real block.
 */
#include "engine/units/DialogLoudnessMeasuringUnit.h"

#include "dsp/framework/Keys.h"
#include "dsp/framework/ReferenceWrapper.h"
#include "dsp/metering/DialogueClassifier.h"
#include "dsp/metering/MeteringKeys.h"
#include "engine/units/UnitSupport.h"
#include "profiles/ProfileKeys.h"

#include <cmath>
#include <string>

namespace Audio
{

namespace
{
namespace Keys = tulmar::Metering::Keys;
namespace FrameworkKeys = tulmar::Keys;

// Set for every block, made once.
const std::string startTimeKey (FrameworkKeys::startTimeOfNextInputInSamples);
} // namespace

// The restore callback reads channelLayout through this at the time it is called, so it uses the
// layout of the latest onInit and not the empty one set here.
DialogLoudnessMeasuringUnit::DialogLoudnessMeasuringUnit()
    : UnitWithHistoryBase ({ [] (Meter& meter, tulmar::BinaryData::Stream& stream) { return meter.saveState (stream, nullptr); },
                             [this] (Meter& meter, const tulmar::BinaryData::Stream& reader)
                             { return meter.restoreState (reader, channelLayout, &tulmar::Metering::DialogueClassifier::create, nullptr); },
                             "The saved dialogue measurement could not be restored." }),
      channelLayout (UnitSupport::makeCustomChannelLayout ({}))
{
    UnitSupport::forwardAuxOutputAtLeast (dialogueLoudness, *this, Keys::integratedLoudnessInLUFS, -120.0f);
    UnitSupport::forwardAuxOutputAtLeast (speechContent, *this, Keys::speechContentInPercent, -120.0f);
    UnitSupport::forwardAuxOutput (loudnessRange, *this, Keys::loudnessRangeInLUFS);
    UnitSupport::forwardRangeWidth (loudnessRangeWidth, loudnessRange);

    publish ({ &dialogueLoudness, &speechContent, &loudnessRange, &loudnessRangeWidth }); // nothing pending: readers on other threads never ask a source
}

DialogLoudnessMeasuringUnit::~DialogLoudnessMeasuringUnit() = default;


//==================================================================================================
bool DialogLoudnessMeasuringUnit::onInit (const tulmar::AudioStreamDescription& d, const juce::NamedValueSet& p)
{
    struct ResetValuesOnExit
    {
        DialogLoudnessMeasuringUnit& unit;
        ~ResetValuesOnExit() { unit.resetValuesToDefault(); }
    } resetOnExit { *this };

    const juce::Identifier gateKey (Processing::Keys::absoluteGatingThresholdInLUFS);

    if (! p.contains (gateKey))
        return false;

    auto* meter = getInstance();

    if (meter == nullptr)
        return false;

    // Comes before channelLayout is replaced, because the meter was prepared with a reference to
    // that member.
    meter->unprepare();

    channelLayout = UnitSupport::makeCustomChannelLayout (d.channelKinds);

    std::vector<bool> speechChannels;

    // One flag per channel in stream order; only front channels count, so a stream of front, front
    // and another kind gives true, true, false.
    for (auto kind : d.channelKinds)
        speechChannels.push_back (kind == tulmar::AudioStreamDescription::frontChannel);

    tulmar::ParameterMap map;
    map[FrameworkKeys::sampleRate] = tulmar::any (d.sampleRate);
    map[Keys::maxInputBlockSize] = tulmar::any (static_cast<unsigned int> (std::max (0, d.maxBlockSize)));
    map[Keys::absoluteGatingThresholdInLUFS] = tulmar::any (static_cast<float> (static_cast<double> (p[gateKey])));
    map[Keys::resultResolutionInDecimalPlaces] = tulmar::any (1u);
    map[FrameworkKeys::channelLayout] = tulmar::any (tulmar::ReferenceWrapper<const tulmar::SurroundChannelLayout> (channelLayout));
    map[Keys::speechChannelMask] = tulmar::any (speechChannels);
    map[Keys::classifierFactory] = tulmar::any (&tulmar::Metering::DialogueClassifier::create);

    if (meter->isPrepared())
        return true;

    if (! UnitSupport::prepareMeter (*meter, map))
        return false;

    const auto numChannels = d.getNumChannels();
    const auto delay = std::llabs (meter->getResultDelayInSamples (0));
    channelPointers.assign (static_cast<std::size_t> (numChannels), nullptr);
    sampleCache.resize (numChannels, static_cast<int> (std::min<long long> (delay, 1 << 30)));
    primingSilence.setSize (std::max (1, numChannels), std::max (1, d.maxBlockSize));
    primingSilence.clear();
    startMeasurement();
    return true;
}

void DialogLoudnessMeasuringUnit::applyCurrentTime (std::int64_t position, double sampleRate)
{
    const auto previous = getCurrentTime().value_or (Time {});
    // Compared before storing, since storeCurrentTime replaces the values compared with. An equal
    // position and rate needs no message to the meter; a different one is sent with the next
    // block.
    currentTimeSent = position == previous.samples && sampleRate == previous.sampleRate;
    storeCurrentTime ({ position, sampleRate });
    sampleCache.setPosition (position);
}

std::optional<Time> DialogLoudnessMeasuringUnit::getFirstResultTime (std::int64_t startInSamples)
{
    std::optional<Time> result;

    runAsOwner ([&]
    {
        if (auto* meter = getInstance())
            result = Time { meter->getFirstResultTimeInSamples (startInSamples), static_cast<double> (description.sampleRate) };
    });

    return result;
}

int DialogLoudnessMeasuringUnit::onProcess (const ProcessingBlock& block)
{
    auto* meter = getInstance();

    if (meter == nullptr || block.buffer == nullptr)
        return block.numSamples;

    const auto fs = static_cast<double> (description.sampleRate);
    // Taken once, before anything is fed: the silence goes through onProcess again, and those
    // nested calls must find no request left or they would prime without end.
    const bool prime = takePriming();

    try
    {
        if (prime)
        {
            // Anchor the meter's grid at time 0 and fill its classifier up to time 0 before the
            // first real sample.
            const auto remembered = getCurrentTime().value_or (Time {});
            const auto delay = meter->getResultDelayInSamples (0);

            applyCurrentTime (0, fs);
            onProcess ({ &primingSilence, 0, 1 });

            const auto pieceLength = std::max (1, primingSilence.getNumSamples());

            // The silence ends exactly at time 0. With a delay of -1000 and pieces of 512 samples,
            // it feeds 512 samples at -1000 and the remaining 488 at -488; a delay of 0 or more
            // feeds none.
            for (std::int64_t fed = 0; fed < -delay;)
            {
                const auto length = static_cast<int> (std::min<std::int64_t> (pieceLength, -delay - fed));
                applyCurrentTime (delay + fed, fs);
                onProcess ({ &primingSilence, 0, length });
                fed += length;
            }

            // Puts the real position back. After the pieces in the example above, a remembered 0
            // differs from the last start, -488, so the start time is sent again with the real
            // block.
            applyCurrentTime (remembered.samples, remembered.sampleRate);
        }

        const auto numChannels = static_cast<int> (channelPointers.size());

        if (block.buffer->getNumChannels() < numChannels)
            return block.numSamples; // the meter measures exactly the prepared channels

        // Channels beyond the prepared count are ignored. The cast is needed because
        // channelPointers holds non-const pointers.
        for (int c = 0; c < numChannels; ++c)
            channelPointers[static_cast<std::size_t> (c)] = const_cast<float*> (block.buffer->getReadPointer (c, block.startSample));

        inputView.referTo (channelLayout, block.numSamples, channelPointers.data(), false);
        sampleCache.write (block);

        if (! currentTimeSent)
        {
            // Has to reach the meter before processOrThrow, as it gives the time of the input that
            // follows.
            meter->setRuntimeParameter (startTimeKey,
                                        tulmar::any (static_cast<tulmar::Keys::SampleTime> (getCurrentTime().value_or (Time {}).samples)));
            currentTimeSent = true;
        }

        tulmar::NoInputOrOutput_t noOutput;
        meter->processOrThrow (inputView, noOutput);
        refreshValuesAfter (block);
    }
    catch (const std::exception& e)
    {
        UnitSupport::reportError (e.what());
    }

    // The full length is returned after an error too, so the caller moves on past a block that
    // failed.
    return block.numSamples;
}

void DialogLoudnessMeasuringUnit::discardMeasurement()
{
    resetValuesToDefault();
    applyCurrentTime (0, static_cast<double> (description.sampleRate));
}

} // namespace Audio
