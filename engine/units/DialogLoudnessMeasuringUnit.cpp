#include "engine/units/DialogLoudnessMeasuringUnit.h"

#include "dsp/framework/Keys.h"
#include "dsp/framework/ReferenceWrapper.h"
#include "dsp/metering/DialogueClassifier.h"
#include "dsp/metering/MeteringKeys.h"
#include "engine/units/ContiniousAudioSampleCacheRestorable.h"
#include "engine/units/UnitSupport.h"
#include "profiles/ProfileKeys.h"

#include <cmath>

namespace Audio
{

namespace
{
namespace Keys = tulmar::Metering::Keys;
namespace FrameworkKeys = tulmar::Keys;
using UnitSupport::auxOutputOr;

const juce::Identifier dataKey ("DATA");
} // namespace

DialogLoudnessMeasuringUnit::DialogLoudnessMeasuringUnit()
    : channelLayout (UnitSupport::makeCustomChannelLayout ({}))
{
    dialogueLoudness.setSource ([this]
    {
        auto* meter = getInstance();
        return meter == nullptr ? dialogueLoudness.defaultValue
                                : std::max (-120.0f, auxOutputOr<float> (*meter, Keys::integratedLoudnessInLUFS, -120.0f));
    });

    speechContent.setSource ([this]
    {
        auto* meter = getInstance();
        return meter == nullptr ? speechContent.defaultValue
                                : std::max (-120.0f, auxOutputOr<float> (*meter, Keys::speechContentInPercent, -120.0f));
    });

    loudnessRange.setSource ([this]
    {
        auto* meter = getInstance();
        return meter == nullptr ? loudnessRange.defaultValue
                                : auxOutputOr<tulmar::Range<float>> (*meter, Keys::loudnessRangeInLUFS, loudnessRange.defaultValue);
    });

    // A range with a missing end has no width: it reads as no measurement, never as the largest float.
    loudnessRangeWidth.setSource ([this]
    {
        const auto range = loudnessRange.get();

        if (range.start.hasValue() && range.end.hasValue())
            return std::abs (*range.end - *range.start);

        return loudnessRangeWidth.defaultValue;
    });

    resetValuesToDefault(); // nothing pending: readers on other threads never ask a source
}

DialogLoudnessMeasuringUnit::~DialogLoudnessMeasuringUnit() = default;

void DialogLoudnessMeasuringUnit::resetValuesToDefault()
{
    dialogueLoudness.resetToDefault();
    speechContent.resetToDefault();
    loudnessRange.resetToDefault();
    loudnessRangeWidth.resetToDefault();
}

void DialogLoudnessMeasuringUnit::refreshValues()
{
    dialogueLoudness.refresh();
    speechContent.refresh();
    loudnessRange.refresh();
    loudnessRangeWidth.refresh();
}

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

    meter->unprepare();

    channelLayout = UnitSupport::makeCustomChannelLayout (d.channelKinds);

    std::vector<bool> speechChannels;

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

    if (! meter->isPrepared())
    {
        try
        {
            const auto check = meter->canPrepare (map);

            if (! check.isOk())
            {
                UnitSupport::reportError (check.getMessage());
                return false;
            }

            meter->prepare (map, true);

            const auto numChannels = d.getNumChannels();
            const auto delay = std::llabs (meter->getResultDelayInSamples (0));
            channelPointers.assign (static_cast<std::size_t> (numChannels), nullptr);
            sampleCache.resize (numChannels, static_cast<int> (std::min<long long> (delay, 1 << 30)));
            primingSilence.setSize (std::max (1, numChannels), std::max (1, d.maxBlockSize));
            primingSilence.clear();
            hasProcessed = false;
            primingPending = true;
        }
        catch (const tulmar::AlgorithmExceptions::Error& e)
        {
            UnitSupport::reportError (e.what());
            return false;
        }
    }

    return true;
}

void DialogLoudnessMeasuringUnit::setCurrentTime (std::int64_t position, double sampleRate)
{
    runAsOwner ([&] { applyCurrentTime (position, sampleRate); });
}

void DialogLoudnessMeasuringUnit::applyCurrentTime (std::int64_t position, double sampleRate)
{
    currentTimeSent = position == currentTime.samples && sampleRate == currentTime.sampleRate;
    currentTime = { position, sampleRate };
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

    hasProcessed = true;
    const auto fs = static_cast<double> (description.sampleRate);

    try
    {
        if (primingPending)
        {
            // Anchor the meter's grid at time 0 and fill its classifier up to time 0 before the
            // first real sample.
            primingPending = false;
            const auto remembered = currentTime;
            const auto delay = meter->getResultDelayInSamples (0);

            applyCurrentTime (0, fs);
            onProcess ({ &primingSilence, 0, 1 });

            const auto pieceLength = std::max (1, primingSilence.getNumSamples());

            for (std::int64_t fed = 0; fed < -delay;)
            {
                const auto length = static_cast<int> (std::min<std::int64_t> (pieceLength, -delay - fed));
                applyCurrentTime (delay + fed, fs);
                onProcess ({ &primingSilence, 0, length });
                fed += length;
            }

            applyCurrentTime (remembered.samples, remembered.sampleRate);
        }

        const auto numChannels = static_cast<int> (channelPointers.size());

        if (block.buffer->getNumChannels() < numChannels)
            return block.numSamples; // the meter measures exactly the prepared channels

        for (int c = 0; c < numChannels; ++c)
            channelPointers[static_cast<std::size_t> (c)] = const_cast<float*> (block.buffer->getReadPointer (c, block.startSample));

        inputView.referTo (channelLayout, block.numSamples, channelPointers.data(), false);
        sampleCache.write (block);

        if (! currentTimeSent)
        {
            meter->setRuntimeParameter (FrameworkKeys::startTimeOfNextInputInSamples,
                                        tulmar::any (static_cast<tulmar::Keys::SampleTime> (currentTime.samples)));
            currentTimeSent = true;
        }

        tulmar::NoInputOrOutput_t noOutput;
        meter->processOrThrow (inputView, noOutput);
        refreshValues();
    }
    catch (const std::exception& e)
    {
        UnitSupport::reportError (e.what());
    }

    return block.numSamples;
}

void DialogLoudnessMeasuringUnit::onReset (InstanceHolder& holder)
{
    takeInstanceInto (holder);
    resetValuesToDefault();

    if (holder.instance != nullptr)
        holder.instance->reset();

    applyCurrentTime (0, static_cast<double> (description.sampleRate));
    hasProcessed = false;
    primingPending = true;
}

std::unique_ptr<DialogLoudnessMeasuringUnit::InstanceDisposal> DialogLoudnessMeasuringUnit::createInstanceDisposal()
{
    struct Disposal : InstanceDisposal
    {
        Meter* createInstance (const tulmar::AudioStreamDescription&, const juce::NamedValueSet&) override { return new Meter (""); }

        bool disposeInstance (Meter* instance) override
        {
            delete instance;
            return true;
        }
    };

    return std::make_unique<Disposal>();
}

//==================================================================================================
int DialogLoudnessMeasuringUnit::save (juce::ValueTree tree)
{
    const ScopedExclusiveAccess access (*this);

    if (! hasProcessed)
        return nothingToSave;

    juce::MemoryBlock data;

    if (auto* meter = getInstance())
    {
        try
        {
            tulmar::BinaryData::Stream stream (meter->getStateSnapshotSize(), false);

            if (meter->saveState (stream, nullptr))
                data.append (stream.getData(), static_cast<std::size_t> (stream.getSize()));
        }
        catch (const std::exception& e)
        {
            UnitSupport::reportError (e.what());
        }
    }

    if (data.isEmpty())
        return nothingToSave;

    tree.setProperty (dataKey, data.toBase64Encoding(), nullptr);
    ContiniousAudioSampleCacheRestorable (sampleCache).save (tree.getOrCreateChildWithName (ContiniousAudioSampleCacheRestorable::getIdentifier(), nullptr));
    return saved;
}

int DialogLoudnessMeasuringUnit::restore (const juce::ValueTree& tree, juce::NotificationType)
{
    const ScopedExclusiveAccess access (*this);
    resetValuesToDefault();

    juce::MemoryBlock data;

    if (! data.fromBase64Encoding (tree.getProperty (dataKey).toString()) || data.isEmpty())
        return nothingFound;

    primingPending = false;

    if (getInstance() == nullptr)
    {
        refreshValues();
        return restored;
    }

    // The snapshot goes into a fresh meter first: damaged bytes leave the current measurement
    // as it is.
    auto fresh = std::make_unique<Meter> ("");
    const tulmar::BinaryData::Stream reader (static_cast<const std::uint8_t*> (data.getData()), data.getSize(), false);
    bool restoredState = false;

    try
    {
        restoredState = fresh->restoreState (reader, channelLayout, &tulmar::Metering::DialogueClassifier::create, nullptr);
    }
    catch (const std::exception& e)
    {
        UnitSupport::reportError (e.what());
    }

    if (! restoredState)
    {
        UnitSupport::reportError ("The saved dialogue measurement could not be restored.");
        refreshValues();
        return nothingFound;
    }

    replaceInstance (fresh.release());
    auto* meter = getInstance();

    const auto& stored = meter->getParameters();
    const auto* storedBlockSize = stored.count (Keys::maxInputBlockSize) != 0 ? tulmar::any_cast<unsigned int> (&stored.at (Keys::maxInputBlockSize)) : nullptr;
    const auto* storedRate = stored.count (FrameworkKeys::sampleRate) != 0 ? tulmar::any_cast<float> (&stored.at (FrameworkKeys::sampleRate)) : nullptr;

    if (storedBlockSize == nullptr || storedRate == nullptr
        || static_cast<int> (*storedBlockSize) != description.maxBlockSize || *storedRate != description.sampleRate)
        return madeForOtherFormat;

    ContiniousAudioSampleCache cached;
    ContiniousAudioSampleCacheRestorable (cached).restore (tree.getChildWithName (ContiniousAudioSampleCacheRestorable::getIdentifier()), juce::dontSendNotification);
    auto buffer = cached.copyToBuffer();
    const auto n = buffer.getNumSamples();
    const auto fs = static_cast<double> (description.sampleRate);
    const auto pieceLength = std::max (1, description.maxBlockSize);

    for (int offset = 0; offset < n; offset += pieceLength)
    {
        applyCurrentTime (cached.getPosition() - n + offset, fs);
        process ({ &buffer, offset, std::min (pieceLength, n - offset) });
    }

    refreshValues();
    return restored;
}

} // namespace Audio
