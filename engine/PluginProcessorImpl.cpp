#include "engine/PluginProcessorImpl.h"

#include "dsp/metering/MeasurableSamples.h"
#include "engine/HostTimePosition.h"
#include "engine/ProcessedSamplesTimePosition.h"
#include "engine/SystemTimePosition.h"
#include "engine/base/TimeLineKeys.h"
#include "engine/units/LoudnessLogDataProvider.h"
#include "engine/units/TruePeakLogDataProvider.h"
#include "engine/units/UnitSupport.h"
#include "profiles/BuiltInProfiles.h"
#include "profiles/DialogAwareChecker.h"
#include "profiles/identifiers/ParameterIdentifiers.h"
#include "profiles/ProfileKeys.h"
#include "engine/base/FailureReport.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>
#include <thread>
#include <tuple>

namespace Audio
{

namespace
{
constexpr float noLoudness = -120.0f;
constexpr float truePeakFloorInDb = -100.0f;
constexpr double timeLimitInSeconds = 86400.0;
/** A reset is done at once only when no block came for this many block durations. */
constexpr int idleBlocksBeforeImmediateReset = 2;
constexpr const char* missingPropertySetText = "cant find value for identifier";
/** Blocks the offline pipeline holds. */
constexpr int pipelineDepth = 64;
/** Blocks that wait for the offline true-peak stage before it is woken. */
constexpr int truePeakStageWakeAt = 16;

/** The unit code of one channel type: 0 front (left, right, centre), 2 LFE, 1 any other. */
int channelKindOf (juce::AudioChannelSet::ChannelType type)
{
    using CS = juce::AudioChannelSet;
    if (type == CS::left || type == CS::right || type == CS::centre)
        return tulmar::AudioStreamDescription::frontChannel;
    if (type == CS::LFE || type == CS::LFE2)
        return tulmar::AudioStreamDescription::lfeChannel;
    return tulmar::AudioStreamDescription::otherChannel;
}

/** A loudness range with its width; a missing end is published as no measurement. */
void publishRange (const tulmar::Range<float>& range, float width, RealtimeParameter<float>& widthParameter,
                   RealtimeParameter<float>& upper, RealtimeParameter<float>& lower)
{
    const bool complete = range.start.has_value() && range.end.has_value();
    widthParameter.value = complete ? width : widthParameter.defaultValue.load();
    upper.value = range.start.has_value() ? *range.start : upper.defaultValue.load();
    lower.value = range.end.has_value() ? *range.end : lower.defaultValue.load();
}

/** 20 log10 (s), not below `floor`, for a positive linear level; `floor` otherwise. */
float toDisplayDb (float linear, float floor)
{
    if (linear > 0.0f)
        return std::max (20.0f * std::log10 (linear), floor);
    return floor;
}
} // namespace

//==============================================================================
PluginProcessor::Impl::Impl (PluginProcessor& p, bool offline, bool watchedFromStart)
    : processor (p),
      offlineInstance (offline),
      profileManager (watchedFromStart),
      ioManager (p),
      // The private processor of a dropped file serves its columns to the report only.
      constantLogger (loggedTimeLine(), ! offline),
      reportGenerator (constantLogger, profileManager,
                       [this] { return ReportGenerator::StreamProperties { processor.getSampleRate(), ioManager.getInternalLayout() }; })
{
    constantLogger.setStatusListener ([this] (const ConstantLogger::WriteStatus& status) {
        realtimeParameters.constantLogErrorId.value = status.failing ? EngineErrors::constantLogFailed : EngineErrors::none;
    });
    constantLogger.setFile (constantLogger.getDefaultFile());
    worker.setRelaxed (! watchedFromStart);

    integratedMomentaryUnit.setKWeightedHopShare (&kWeightingShare);
    rangeShortTermUnit.setKWeightedHopShare (&kWeightingShare);
    truePeakPPMs.reserve ((size_t) maxNumChannels);
    latestTruePeaksRead.reserve ((size_t) maxNumChannels);
    maxTruePeaksRead.reserve ((size_t) maxNumChannels);

    shouldMeasure.referTo (engineState, EngineKeys::shouldMeasure, nullptr, false);
    syncToHostMode.referTo (engineState, EngineKeys::syncToHostMode, nullptr, true);
    audioInputGainInDB.referTo (engineState, EngineKeys::audioInputGainInDB, nullptr, 0.0f);
    timelineGenerationType.referTo (engineState, EngineKeys::timelineGenerationType, nullptr,
                                    offline ? TimeLineKeys::processedSampleCounter : TimeLineKeys::hostTime);

    lifecycleState = constructing;
    struct ConstructedGuard
    {
        std::atomic<int>& state;
        ~ConstructedGuard() { state = constructed; }
    } constructedGuard { lifecycleState };

    // The tree always holds the cached settings.
    shouldMeasure = shouldMeasure.get();
    syncToHostMode = syncToHostMode.get();
    audioInputGainInDB = audioInputGainInDB.get();
    timelineGenerationType = timelineGenerationType.get();

    propertyListener.listenTo (
        audioInputGainInDB,
        [this] {
            inputGain.store (UnitSupport::decibelsToLinear (audioInputGainInDB.get()));
        },
        ValueTreePropertyListener::whenChanged);

    pendingReset = 0;
    prepared = false;
    inputGain = 1.0f;

    Processing::addBuiltInProfiles (profileManager);

    // The profile manager reports a failing subscriber and calls the others all the same.
    profileManager.otherProfileActiveEvent.subscribe (Events::EventSubscription<> ([this] { onOtherProfileActive(); }));

    engineState.removeProperty (EngineKeys::resetAllSignal, nullptr);
    propertyListener.listenTo (ValueTreeProperty { engineState, EngineKeys::resetAllSignal }, [this] { connectionChanged(); },
                               ValueTreePropertyListener::whenChanged);

    positionIdentifiers = { TimeLineKeys::hostTime, TimeLineKeys::processedSampleCounter, TimeLineKeys::systemTime };
    timeLinePositionManager.addPosition (TimeLineKeys::hostTime, std::make_unique<HostTimePosition>());
    timeLinePositionManager.addPosition (TimeLineKeys::processedSampleCounter,
                                         std::make_unique<ProcessedSamplesTimePosition>());
    timeLinePositionManager.addPosition (TimeLineKeys::systemTime,
                                         std::make_unique<SystemTimePosition> (SystemTimePosition::Clock::system()));
    timeLinePositionManager.setActivePosition (timelineGenerationType.get());

    propertyListener.listenTo (timelineGenerationType, [this] { connectionChanged(); },
                               ValueTreePropertyListener::whenChanged);

    profileManager.otherProfileActiveEvent.subscribe (Events::EventSubscription<> ([this] { replaceReportChecker(); }));

    registerLogColumns();

    // The worker reads the settings through atomics kept in step with the tree.
    refreshMirrors();
    engineState.addListener (this);

    ioManager.setProcessingLock (&worker.getLock());
    ioManager.addListener (this);
    updateIOManager();

    // Unwatched, the profiles are not polled; one poll still reports the active profile, once
    // they are all in place (the wrapper's message thread runs beside this constructor).
    if (! watchedFromStart)
        profileManager.pollSoon();
}

PluginProcessor::Impl::~Impl()
{
    lifecycleState = destroying;
    ioManager.removeListener (this);
    // What the host handed over is measured, so that the constant log's last rows, which its
    // logger writes as it goes, cover it.
    {
        const juce::ScopedLock sl (worker.getLock());
        worker.measureQueued();
        worker.stop();
    }
    offlinePipeline.stop();
    engineState.removeListener (this);
    cancelPendingUpdate();
    lifecycleState = destroyed;
}

//==============================================================================
bool PluginProcessor::Impl::isLayoutSupported (const juce::AudioProcessor::BusesLayout& layouts, HostIdentity host)
{
    using Host = juce::PluginHostType;
    const bool abletonUnderVst = host.wrapper == juce::AudioProcessor::wrapperType_VST
                              && (host.host == Host::AbletonLive6 || host.host == Host::AbletonLive7
                                  || host.host == Host::AbletonLive8 || host.host == Host::AbletonLive9
                                  || host.host == Host::AbletonLive10 || host.host == Host::AbletonLive11
                                  || host.host == Host::AbletonLiveGeneric);
    const int maxChannels = host.host == Host::AdobePremierePro || abletonUnderVst ? 2 : 10;

    const auto input = layouts.getMainInputChannelSet();
    if (input != layouts.getMainOutputChannelSet())
        return false;

    juce::Array<juce::AudioChannelSet> supported;
    for (int c = 1; c <= maxChannels; ++c)
        for (const auto& set : juce::AudioChannelSet::channelSetsWithNumberOfChannels (c))
            supported.addIfNotAlreadyThere (set);
    supported.addIfNotAlreadyThere (juce::AudioChannelSet::create7point0point2());
    supported.addIfNotAlreadyThere (juce::AudioChannelSet::create7point1point2());
    return supported.contains (input);
}

void PluginProcessor::Impl::updateIOManager()
{
    ioManager.updateFromProcessor();
    if (ioManager.getInternalLayout() == ioManager.getExternalLayout() || offlineInstance)
        return;
    ioManager.setLayout (juce::AudioChannelSet (ioManager.getExternalLayout()), juce::sendNotification);
}

//==============================================================================
void PluginProcessor::Impl::connectionChanged()
{
    // The switch goes off before the reset is asked for: the first block after the reset may
    // switch it on again (a rolling transport starts afresh), and must not be undone by this.
    writeShouldMeasure (false);
    if (lifecycleState.load() != constructing)
        requestReset();
}

void PluginProcessor::Impl::requestReset()
{
    // The blocks handed over until now belong to the measurement the reset ends: they are
    // measured into it before the reset is taken, never after it.
    const auto handedOver = worker.getNumHandedOverBlocks();
    const auto elapsedMs = nowMs() - lastBlockTimeMs.load();
    const double sampleRate = processor.getSampleRate();
    const auto blockDurationMs = sampleRate > 0.0 ? (std::int64_t) std::trunc (processor.getBlockSize() * (1000.0 / sampleRate))
                                                  : std::int64_t { 0 };
    if (elapsedMs < idleBlocksBeforeImmediateReset * blockDurationMs)
    {
        resetDueAtBlock.store (handedOver);
        pendingReset.store (2);
        return;
    }

    Audio::guarded ("engine reset", [this, handedOver] { resetHoldingTheWorkerLock (true, handedOver); });
}

void PluginProcessor::Impl::resetHoldingTheWorkerLock (bool signalReset, std::uint64_t handedOver)
{
    // Holding the worker's lock keeps a block that arrives meanwhile from running into the reset.
    // A worker that takes its blocks a second at a time (nobody watches) may still hold some
    // from before the request: they are measured first.
    const juce::ScopedLock sl (worker.getLock());
    worker.measureQueued (handedOver);
    updateFromProfileAndLayout (signalReset);
}

int PluginProcessor::Impl::takeDueReset() noexcept
{
    if (pendingReset.load() == 0)
        return 0;

    // Inside the per-block step, the blocks processed so far are those before this one.
    const auto index = worker.getNumProcessedBlocks();
    if (index < resetDueAtBlock.load())
        return 0;

    const int request = pendingReset.exchange (0);
    if (request != 0 && index < resetDueAtBlock.load())
    {
        // A newer request came meanwhile, for later blocks: it is taken with them.
        pendingReset.store (request);
        return 0;
    }
    return request;
}

void PluginProcessor::Impl::onOtherProfileActive()
{
    const auto& profile = profileManager.getActiveProfile();
    const std::pair<const char*, const juce::NamedValueSet> units[] = {
        { Processing::Keys::integratedMomentarySet, integratedMomentaryUnit.getProperties() },
        { Processing::Keys::rangeShortTermSet, rangeShortTermUnit.getProperties() },
        { Processing::Keys::truePeakSet, truePeakWithHistoryUnit.getProperties() },
    };

    bool differs = false;
    for (const auto& [setIdentifier, lastProperties] : units)
    {
        const auto* set = profile.findAlgorithmProperties (setIdentifier);
        if (set == nullptr)
            throw missingPropertySetText;
        if (set->properties != lastProperties)
        {
            differs = true;
            break;
        }
    }

    // Units never prepared have nothing to prepare again.
    if (differs && lifecycleState.load() != constructing && preparedSampleRate > 0.0f)
        requestReset();

    const auto note = "profile: " + profile.identifier.toString();
    if (note != constantLogger.getNote())
        constantLogger.setNote (note);
}

void PluginProcessor::Impl::replaceReportChecker()
{
    reportGenerator.setChecker (
        std::make_unique<Compliancy::DialogAwareChecker> (profileManager.getActiveProfile(), realtimeParameters.dialogRatio));
}

void PluginProcessor::Impl::registerLogColumns()
{
    namespace Ids = ParameterIdentifiers;
    using Kind = LoudnessLogDataProvider::Kind;
    const std::tuple<const RealtimeParameterIdentifier&, LoudnessMeasuringWithHistoryUnit&, int> loudnessColumns[] = {
        { Ids::maxMomentaryLoudness(), integratedMomentaryUnit, Kind::maximumBlockLoudness },
        { Ids::maxShortTermLoudness(), rangeShortTermUnit, Kind::maximumBlockLoudness },
        { Ids::integratedLoudness(), integratedMomentaryUnit, Kind::integratedLoudness },
        { Ids::loudnessRange(), rangeShortTermUnit, Kind::loudnessRange },
        { Ids::dialogLoudness(), integratedMomentaryUnit, Kind::dialogLoudness },
        { Ids::dialogRatio(), integratedMomentaryUnit, Kind::dialogRatio },
        { Ids::dialogLoudnessRange(), integratedMomentaryUnit, Kind::dialogLoudnessRange },
    };
    for (const auto& [identifier, unit, kind] : loudnessColumns)
        constantLogger.registerProvider (identifier, std::make_unique<LoudnessLogDataProvider> (identifier.getShortName(), unit,
                                                                                                dialogUnit, kind));

    constantLogger.registerProvider (Ids::maxTruePeak(),
                                     std::make_unique<TruePeakLogDataProvider> (Ids::maxTruePeak().getShortName(),
                                                                                TruePeakLogDataProvider::allChannels,
                                                                                noLoudness, truePeakWithHistoryUnit));
}

//==============================================================================
void PluginProcessor::Impl::writeShouldMeasure (bool value)
{
    shouldMeasureNow.store (value);
    if (juce::MessageManager::existsAndIsCurrentThread())
        shouldMeasure = value;
    else
        triggerAsyncUpdate(); // the tree belongs to the message thread
}

void PluginProcessor::Impl::handleAsyncUpdate()
{
    Audio::guarded ("measure switch", [this] { shouldMeasure = shouldMeasureNow.load(); });
}

void PluginProcessor::Impl::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (tree != engineState)
        return;
    if (property == EngineKeys::shouldMeasure)
        shouldMeasureNow.store ((bool) engineState.getProperty (property, false));
    else if (property == EngineKeys::syncToHostMode)
        syncToHostModeNow.store ((bool) engineState.getProperty (property, true));
    else if (property == EngineKeys::timelineGenerationType)
        Audio::guarded ("time line setting", [this] { refreshMirrors(); });
}

void PluginProcessor::Impl::refreshMirrors()
{
    shouldMeasureNow.store (shouldMeasure.get());
    syncToHostModeNow.store (syncToHostMode.get());
    const auto kind = juce::VariantConverter<juce::Identifier>::fromVar (engineState.getProperty (EngineKeys::timelineGenerationType));
    const auto found = std::find (positionIdentifiers.begin(), positionIdentifiers.end(), kind);
    timelineKindNow.store (found != positionIdentifiers.end() ? (int) (found - positionIdentifiers.begin()) : -1);
}

std::int64_t PluginProcessor::Impl::nowMs() const
{
    return clockInMs ? clockInMs() : juce::Time::currentTimeMillis();
}

ConstantLogger::TimeSource PluginProcessor::Impl::loggedTimeLine() const
{
    // A reset publishes position 0 until the next block publishes the time line's position; the
    // log must not take that 0 for a jump back (and start a new segment).
    auto source = ConstantLogger::publishedTimeLine (realtimeParameters);
    source.getCurrentTime = [this, published = std::move (source.getCurrentTime)]() -> std::optional<Time> {
        const auto before = publishedPositionEpoch.load();
        if ((before & 1u) != 0)
            return std::nullopt;
        auto time = published();
        if (publishedPositionEpoch.load() != before)
            return std::nullopt;
        return time;
    };
    return source;
}

void PluginProcessor::Impl::markNoPublishedPosition() noexcept
{
    // Odd, and another value than before, before the zero is published.
    publishedPositionEpoch.store ((publishedPositionEpoch.load() + 1u) | 1u);
}

//==============================================================================
std::uint32_t PluginProcessor::Impl::getBlockRate() const noexcept
{
    return (std::uint32_t) std::max (0, realtimeParameters.blocksPerSecond.value.load());
}

std::optional<TimeRange> PluginProcessor::Impl::getMeasuredRange() const
{
    return integratedMomentaryUnit.getEnclosingModifiedRange();
}

juce::BigInteger PluginProcessor::Impl::getActiveChannels() const
{
    juce::BigInteger channels;
    channels.setRange (0, numPreparedChannels.load(), true);
    return channels;
}

juce::StringArray PluginProcessor::Impl::getChannelNames() const
{
    return ioManager.getInternalLabels();
}

//==============================================================================
void PluginProcessor::Impl::handOver (juce::AudioBuffer<float>& buffer) noexcept
{
    try
    {
        const bool offline = processor.isNonRealtime();
        realtimeParameters.isOfflineMode.value = offline;

        const int numSamples = buffer.getNumSamples();
        auto* playHead = processor.getPlayHead();
        PositionInfo position;
        if (processor.wrapperType == juce::AudioProcessor::wrapperType_Standalone)
            position = standalonePlayHead.next (playHead, numSamples, processor.getSampleRate());
        else if (processor.wrapperType == juce::AudioProcessor::wrapperType_LV2)
            position = lv2PlayHead.next (playHead, numSamples, processor.getSampleRate());
        else if (playHead != nullptr)
            if (auto hostPosition = playHead->getPosition())
                position = *hostPosition;

        worker.push (Record (buffer, numSamples, position), offline);

        // Offline, a hand-over returns once its blocks are measured, the dialogue unit's share
        // included, and the units' sample caches no longer refer to its samples (the loudness
        // units' are settled while the pipeline's stages still measure). The loudness values
        // that its blocks left to the settling are published then.
        if (offline)
        {
            const juce::ScopedLock sl (worker.getLock());
            integratedMomentaryUnit.settleSampleCache();
            rangeShortTermUnit.settleSampleCache();
            offlinePipeline.drain();
            dialogUnit.settleSampleCache();
            truePeakWithHistoryUnit.settleSampleCache();
            // The settled values as the hand-over leaves them.
            publishLoudness (false);
        }
    }
    catch (...)
    {
        // Nothing may reach the host; the block is lost.
    }
}

void PluginProcessor::Impl::releaseResources()
{
    // What is still queued (up to two seconds while nobody watches) is measured here, on the
    // releasing thread, rather than waited for.
    {
        const juce::ScopedLock sl (worker.getLock());
        worker.measureQueued();
        worker.stop();
        offlinePipeline.stop();
    }
    constantLogger.checkDue(); // the rows that are due now, on the logger's thread
    forgetTheHostsTransport();
}

void PluginProcessor::Impl::forgetTheHostsTransport()
{
    // A host tells its transport afresh once it prepares again. The bus manager's own
    // re-preparation (a routing or layout change) suspends the processor around it: the host's
    // transport goes on meanwhile and is not told again.
    if (! processor.isSuspended())
        lv2PlayHead.forget();
}

//==============================================================================
tulmar::AudioStreamDescription PluginProcessor::Impl::getPreparedDescription() const
{
    tulmar::AudioStreamDescription description;
    description.sampleRate = preparedSampleRate;
    description.maxBlockSize = preparedBlockSize;
    description.channelKinds = preparedChannels;
    return description;
}

const juce::NamedValueSet& PluginProcessor::Impl::findPropertySet (const char* setIdentifier) const
{
    const auto* set = profileManager.getActiveProfile().findAlgorithmProperties (setIdentifier);
    if (set == nullptr)
        throw missingPropertySetText;
    return set->properties;
}

void PluginProcessor::Impl::prepareToPlay (double sampleRate, int blockSize)
{
    realtimeParameters.isOfflineMode.value = processor.isNonRealtime();
    forgetTheHostsTransport();

    if (ioManager.getInternalLayout().size() == 0)
        ioManager.updateFromProcessor();
    const auto layout = ioManager.getInternalLayout();
    if (layout.size() == 0)
        return;

    const float rate = (float) sampleRate;
    std::vector<int> kinds;
    for (auto type : layout.getChannelTypes())
        kinds.push_back (channelKindOf (type));
    const int numChannels = (int) kinds.size();

    // Held to the end: nothing below may overlap a block in progress.
    const juce::ScopedLock sl (worker.getLock());

    const int hostChannels = std::max (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels());
    worker.configure ((double) rate, blockSize, numChannels, hostChannels);
    worker.setProcessingFunction ([this] (Record& record) { internalProcessing (record); });

    // Offline, the dialogue and the true-peak unit measure beside the worker (see
    // `offlinePipeline`) when the machine has cores for them beside the worker and the thread that
    // feeds the blocks. The dialogue stage is mostly behind the worker and starts on every block;
    // the true-peak stage, which keeps up, is woken every few blocks.
    const bool pipelineWanted = processor.isNonRealtime() && measureUnitsInParallel.load() && std::thread::hardware_concurrency() > 2;
    if (! pipelineWanted)
    {
        offlinePipeline.stop();
    }
    else
    {
        if (! offlinePipeline.isRunning() || ! offlinePipeline.fits (numChannels, blockSize))
            offlinePipeline.start (numChannels, blockSize, pipelineDepth,
                                   { { [this] (const ProcessingBlock& block, const std::optional<Time>& position) {
                                          Audio::guardedOnce ("dialogue pipeline block", [&] { measureDialogue (block, position, true); });
                                      },
                                       1 },
                                     { [this] (const ProcessingBlock& block, const std::optional<Time>& position) {
                                          Audio::guardedOnce ("true-peak pipeline block", [&] { measureTruePeaks (block, position, true); });
                                      },
                                       truePeakStageWakeAt } });
        else
            offlinePipeline.drain(); // the units may be prepared afresh below
    }

    if (rate == preparedSampleRate && blockSize == preparedBlockSize && kinds == preparedChannels
        && layout == preparedLayout && prepared.load())
        return;

    preparedSampleRate = rate;
    preparedBlockSize = blockSize;
    preparedChannels = kinds;
    preparedLayout = layout;
    numPreparedChannels = numChannels;
    if (measurementBuffer.getNumChannels() != numChannels || measurementBuffer.getNumSamples() != blockSize)
        measurementBuffer.setSize (numChannels, blockSize);

    lastBlockTimeMs = nowMs();

    auto& rp = realtimeParameters;
    markNoPublishedPosition();
    rp.hostTime.value = Time { 0, sampleRate };
    rp.hostTimeAfterJump.defaultValue = rp.hostTime.defaultValue.load();
    rp.hostTimeAfterJump.value = rp.hostTime.value.load();
    rp.nextValidResultTime.defaultValue = rp.hostTime.defaultValue.load();
    rp.nextValidResultTime.value = rp.hostTime.value.load();
    rp.hostTimeRange.value = TimeRange { { 0, sampleRate }, { 0, sampleRate } };
    rp.measuredTimeRange.defaultValue = rp.hostTimeRange.defaultValue.load();
    rp.measuredTimeRange.value = rp.hostTimeRange.value.load();

    const auto blocksPerSecond = (std::int32_t) std::ceil (sampleRate / (double) (float) blockSize);
    rp.blocksPerSecond.value = blocksPerSecond;

    namespace Ids = ParameterIdentifiers;
    std::vector<RealtimeParameterIdentifier> tableExcluded { Ids::integratedLoudness(), Ids::loudnessRange(),
                                                             Ids::dialogRatio(), Ids::dialogLoudness() };

    const int channelsToPublish = std::min (numChannels, maxNumChannels);
    // The columns of channels that are gone leave the log (and with them the report's list).
    for (int channel = channelsToPublish; channel < maxNumChannels; ++channel)
        constantLogger.unregisterProvider (rp.maxTruePeaks[channel].identifier);
    for (auto* vector : { &rp.truePeaks, &rp.truePeaksPPM, &rp.truePeaksHold, &rp.truePeaksHoldPPM, &rp.maxTruePeaks })
        vector->resize (channelsToPublish, noLoudness);
    for (int channel = 0; channel < channelsToPublish; ++channel)
    {
        const auto& identifier = rp.maxTruePeaks[channel].identifier;
        constantLogger.registerProvider (identifier, std::make_unique<TruePeakLogDataProvider> (identifier.getShortName(), channel,
                                                                                                noLoudness, truePeakWithHistoryUnit));
        tableExcluded.push_back (identifier);
    }
    reportGenerator.setTableExcludedIdentifiers (std::move (tableExcluded));

    truePeakPPMs.resize ((size_t) channelsToPublish);
    for (auto& ppm : truePeakPPMs)
        ppm.prepare ((float) blocksPerSecond);
    momentaryPPM.prepare ((float) blocksPerSecond);
    shortTermPPM.prepare ((float) blocksPerSecond);

    const auto description = getPreparedDescription();
    integratedMomentaryUnit.init (description, findPropertySet (Processing::Keys::integratedMomentarySet));
    integratedMomentaryUnit.integratedLoudness.defaultValue = rp.integrated.defaultValue.load();
    rangeShortTermUnit.init (description, findPropertySet (Processing::Keys::rangeShortTermSet));
    rangeShortTermUnit.loudnessRangeWidth.defaultValue = rp.lra.defaultValue.load();
    dialogUnit.init (description, findPropertySet (Processing::Keys::dialogSet));
    dialogUnit.dialogueLoudness.defaultValue = rp.dialogIntegrated.value.load();
    dialogUnit.loudnessRangeWidth.defaultValue = rp.lra.defaultValue.load();
    dialogUnit.speechContent.defaultValue = rp.dialogRatio.value.load();
    truePeakWithHistoryUnit.init (description, findPropertySet (Processing::Keys::truePeakSet));
    truePeakUnit.init (description, findPropertySet (Processing::Keys::truePeakSet));

    correlation.prepare (sampleRate, blockSize);
    correlationLeftChannel = layout.getChannelIndexForType (juce::AudioChannelSet::left);
    correlationRightChannel = layout.getChannelIndexForType (juce::AudioChannelSet::right);

    if (! prepared.load())
        updateFromProfileAndLayout (true);

    for (const auto& position : timeLinePositionManager.getPositions())
        position->update (processor.getSampleRate(), std::nullopt);
    timeLine.update();

    prepared = true;
}

//==============================================================================
void PluginProcessor::Impl::updateFromProfileAndLayout (bool signalReset)
{
    std::cerr << "resetAll\n" << std::flush;
    offlinePipeline.drain();
    prepared = false;

    std::cerr << "/w units\n" << std::flush;
    integratedMomentaryUnit.reset();
    rangeShortTermUnit.reset();
    truePeakWithHistoryUnit.reset();
    truePeakUnit.reset();

    const auto description = getPreparedDescription();
    if (integratedMomentaryUnit.getInstance() != nullptr)
        integratedMomentaryUnit.init (description, findPropertySet (Processing::Keys::integratedMomentarySet));
    if (rangeShortTermUnit.getInstance() != nullptr)
        rangeShortTermUnit.init (description, findPropertySet (Processing::Keys::rangeShortTermSet));
    if (dialogUnit.getInstance() != nullptr)
        dialogUnit.init (description, findPropertySet (Processing::Keys::dialogSet));
    if (truePeakWithHistoryUnit.getInstance() != nullptr)
        truePeakWithHistoryUnit.init (description, findPropertySet (Processing::Keys::truePeakSet));
    if (truePeakUnit.getInstance() != nullptr)
        truePeakUnit.init (description, findPropertySet (Processing::Keys::truePeakSet));

    for (const auto& position : timeLinePositionManager.getPositions())
        position->reset();
    timeLine.reset();

    for (auto& ppm : truePeakPPMs)
        ppm.reset();
    momentaryPPM.reset();
    shortTermPPM.reset();

    auto& rp = realtimeParameters;
    rp.measurementState.resetToDefault();
    // A transport that still rolls counts as starting at the next block, so that with lock to
    // host the measurement goes on from the reset.
    rp.hostIsPlaying.resetToDefault();

    const int kind = timelineKindNow.load();
    timeLinePositionManager.setActivePosition (kind >= 0 ? positionIdentifiers[(size_t) kind] : juce::Identifier());

    correlation.reset();

    for (auto* parameter : { &rp.integrated, &rp.momentary, &rp.momentaryPPMValue, &rp.momentaryMax, &rp.shortTerm,
                             &rp.shortTermPPMValue, &rp.shortTermMax, &rp.lra, &rp.lraUpper, &rp.lraLower,
                             &rp.dialogIntegrated, &rp.dialogLra, &rp.dialogLraUpper, &rp.dialogLraLower,
                             &rp.dialogRatio, &rp.lrCorrelation, &rp.overallMaxTruePeak })
        parameter->resetToDefault();
    rp.lastLoudnessBlockIsGated.resetToDefault();
    rp.nonFiniteSamples.resetToDefault();
    rp.samplesBeyondRange.resetToDefault();
    for (auto* vector : { &rp.truePeaks, &rp.truePeaksPPM, &rp.truePeaksHold, &rp.truePeaksHoldPPM, &rp.maxTruePeaks })
        for (auto& entry : *vector)
            entry.resetToDefault();

    const double sampleRate = processor.getSampleRate();
    const Time zero { 0, sampleRate };
    measuredSinceReset = false;
    markNoPublishedPosition();
    rp.hostTime.value = zero;
    rp.hostTimeAfterJump.value = zero;
    rp.hostTimeRangeBeforeJump.resetToDefault();
    passStart = passEnd = Time {};
    rp.nextValidResultTime.value = zero;
    rp.hostTimeRange.value = TimeRange { zero, zero };
    rp.measuredTimeRange.value = TimeRange { zero, zero };

    prepared = true;
    measuringSuspended.exchange (false);

    if (! measurementBuffer.hasBeenCleared())
        measurementBuffer.clear();

    if (signalReset)
        rp.hasBeenResetSignal.value = ! rp.hasBeenResetSignal.value.load();
}

//==============================================================================
void PluginProcessor::Impl::internalProcessing (Record& block)
{
    // A pending reset runs first; "hasBeenResetSignal" flips for it at the end of the step, also
    // when the step throws.
    const int resetRequest = takeDueReset();
    struct SignalAtEnd
    {
        RealtimeParameter<bool>& signal;
        bool flip;
        bool before = signal.value.load();
        ~SignalAtEnd() { signal.value = before != flip; }
    } signalAtEnd { realtimeParameters.hasBeenResetSignal, resetRequest != 0 };

    lastBlockTimeMs = nowMs();

    if (resetRequest != 0)
        updateFromProfileAndLayout (false);

    const bool playing = followTransport (block.metaData);
    const auto state = decideMeasurementState (playing);
    advanceTimeLine (block.metaData);

    // Offline, the dialogue and the true-peak unit's shares go to the pipeline, whose stages
    // publish their values; in every other case the worker measures and reads those units
    // itself, once the pipeline has finished.
    const bool pipelined = state == RealtimeParameters::measuring && offlinePipeline.isRunning()
                        && realtimeParameters.isOfflineMode.value.load();
    if (! pipelined)
        offlinePipeline.drain();

    const auto measured = takeMeasuredBlock (state, block, pipelined);
    measureUnits (state, measured, pipelined);

    publishLoudness (pipelined);
    publishLoudnessDisplays (state);
    publishCorrelation (state, measured);
    if (! pipelined)
    {
        publishTruePeakDisplays (state);
        publishMaxTruePeaks (state);
    }
    publishTimes (resetRequest != 0, measured.numSamples);
    stopAtTheTimeLimit();
}

bool PluginProcessor::Impl::followTransport (const PositionInfo& position)
{
    // Starting and stopping the host's transport switches the measurement in "syncToHostMode";
    // on the system-clock time line a paused measurement is not resumed by the transport.
    auto& rp = realtimeParameters;
    const bool playing = position.getIsPlaying() || position.getIsRecording() || offlineInstance;
    const bool wasPlaying = rp.hostIsPlaying.value.load();
    rp.hostIsPlaying.value = playing;
    const bool systemTimeLine = timelineKindNow.load() == 2;

    if (playing && ! wasPlaying)
    {
        if (systemTimeLine && rp.measurementState.value.load() == RealtimeParameters::paused)
            writeShouldMeasure (false);
        else if (syncToHostModeNow.load())
            writeShouldMeasure (true);
    }
    else if (wasPlaying && ! playing && syncToHostModeNow.load())
    {
        writeShouldMeasure (false);
    }

    return playing;
}

RealtimeParameters::MeasurementState PluginProcessor::Impl::decideMeasurementState (bool playing)
{
    // Paused means measured data exist: any block measured since the reset (true peak has data
    // from the first one, loudness only from its first whole block), or a measured range (the
    // reset leaves it at (0, 0), which no measured range is).
    auto state = RealtimeParameters::idle;
    const auto measured = realtimeParameters.measuredTimeRange.value.load();

    if (playing && shouldMeasureNow.load() && ! measuringSuspended.load())
        state = RealtimeParameters::measuring;
    else if (measuredSinceReset || measured.start.samples != 0 || measured.end.samples != 0)
        state = RealtimeParameters::paused;

    realtimeParameters.measurementState.value = state;
    return state;
}

void PluginProcessor::Impl::advanceTimeLine (const PositionInfo& position)
{
    const std::optional<PositionInfo> info (position);

    for (const auto& p : timeLinePositionManager.getPositions())
        p->update ((double) preparedSampleRate, info);

    timeLine.update();
}

ProcessingBlock PluginProcessor::Impl::takeMeasuredBlock (RealtimeParameters::MeasurementState state, const Record& block,
                                                          bool pipelined)
{
    // The units take the block within this step (the pipeline's stages within the hand-over),
    // while its samples still lie where they are: in the worker's ring or the host's buffer. A
    // block in the host's buffer stays there until the hand-over settles the units' sample
    // caches; a slot of the ring is freed after the step, so the caches copy from it at once.
    if (isMeasurableAsItLies (block))
        return { block.buffer, block.startSample, block.numSamples, pipelined && worker.liesInPlace (block) };

    auto& target = pipelined ? offlinePipeline.nextBuffer (measurementBuffer.getNumChannels(), measurementBuffer.getNumSamples())
                             : measurementBuffer;
    const auto measured = copyRoutedInput (block, target);
    keepSamplesMeasurable (state, measured);
    return measured;
}

bool PluginProcessor::Impl::isMeasurableAsItLies (const Record& block) const
{
    // Every channel routed from the host channel of its own index, as many host channels as
    // measured ones, no gain, and nothing that would have to be made measurable.
    const auto& source = *block.buffer;
    const int numChannels = measurementBuffer.getNumChannels();
    if (source.getNumChannels() != numChannels || source.hasBeenCleared() || inputGain.load() != 1.0f
        || block.numSamples <= 0 || block.numSamples > measurementBuffer.getNumSamples()
        || block.startSample < 0 || block.startSample + block.numSamples > source.getNumSamples())
        return false;

    for (int channel = 0; channel < numChannels; ++channel)
        if (ioManager.getInputFor (channel) != channel
            || ! tulmar::Metering::MeasurableSamples::isMeasurable (source.getReadPointer (channel, block.startSample), block.numSamples))
            return false;

    return true;
}

ProcessingBlock PluginProcessor::Impl::copyRoutedInput (const Record& block, juce::AudioBuffer<float>& target)
{
    // Each measured channel gets the host channel routed to it, scaled by the input gain; the
    // others are silent.
    const int numSamples = std::clamp (block.numSamples, 0, std::min (target.getNumSamples(), measurementBuffer.getNumSamples()));
    const int numChannels = std::min (target.getNumChannels(), measurementBuffer.getNumChannels());
    const auto& source = *block.buffer;

    if (numSamples <= 0 || source.hasBeenCleared())
    {
        if (! target.hasBeenCleared())
            target.clear();
        return { &target, 0, numSamples };
    }

    bool anyCopied = false;
    for (int channel = 0; channel < numChannels; ++channel)
    {
        const int input = ioManager.getInputFor (channel);
        if (input >= 0 && input < source.getNumChannels())
        {
            target.copyFrom (channel, 0, source, input, block.startSample, numSamples);
            anyCopied = true;
        }
    }

    if (! anyCopied)
    {
        if (! target.hasBeenCleared())
            target.clear();
        return { &target, 0, numSamples };
    }

    for (int channel = 0; channel < target.getNumChannels(); ++channel)
    {
        const int input = channel < numChannels ? ioManager.getInputFor (channel) : -1;
        if (input < 0 || input >= source.getNumChannels())
            target.clear (channel, 0, target.getNumSamples());
    }

    const float gain = inputGain.load();

    if (gain != 1.0f)
        target.applyGain (0, numSamples, gain);

    return { &target, 0, numSamples };
}

void PluginProcessor::Impl::keepSamplesMeasurable (RealtimeParameters::MeasurementState state, const ProcessingBlock& measured)
{
    // Once for every unit: non-finite samples become silence and finite ones beyond what every
    // meter measures alike are limited; a measurement counts them.
    auto& buffer = *measured.buffer;
    if (state == RealtimeParameters::paused || buffer.hasBeenCleared())
        return;

    tulmar::Metering::MeasurableSamples::Counts changed;

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        changed += tulmar::Metering::MeasurableSamples::makeMeasurable (buffer.getWritePointer (channel, measured.startSample),
                                                                       measured.numSamples);

    auto& rp = realtimeParameters;

    if (state == RealtimeParameters::measuring && (changed.nonFinite > 0 || changed.beyondRange > 0))
    {
        rp.nonFiniteSamples.value = rp.nonFiniteSamples.value.load() + changed.nonFinite;
        rp.samplesBeyondRange.value = rp.samplesBeyondRange.value.load() + changed.beyondRange;
    }
}

void PluginProcessor::Impl::measureUnits (RealtimeParameters::MeasurementState state, const ProcessingBlock& measured, bool pipelined)
{
    // Idle, the plain true-peak unit alone shows the level; measuring, the units with history
    // measure the block at the time line's position.
    auto& rp = realtimeParameters;

    if (state == RealtimeParameters::idle)
        truePeakUnit.process (measured);

    // The true-peak filters hear the audio around what they measure.
    if (state != RealtimeParameters::measuring)
    {
        truePeakWithHistoryUnit.passUnmeasured (measured);
        return;
    }

    timeLine.update();
    const auto now = timeLine.getCurrentTime();

    // The dialogue and the true-peak unit share nothing with the loudness units but the block.
    if (pipelined)
        offlinePipeline.pushView (measured, now);

    if (now)
    {
        integratedMomentaryUnit.setCurrentTime (now->samples, now->sampleRate);
        rangeShortTermUnit.setCurrentTime (now->samples, now->sampleRate);
    }

    integratedMomentaryUnit.process (measured);
    rangeShortTermUnit.process (measured);
    measuredSinceReset = measuredSinceReset || measured.numSamples > 0;
    if (! pipelined)
    {
        measureDialogue (measured, now, false);
        measureTruePeaks (measured, now, false);
    }

    for (const auto& p : timeLinePositionManager.getPositions())
        p->advance (measured.numSamples);

    const double sampleRate = processor.getSampleRate();

    if (sampleRate > 0.0)
        rp.totalAggregatedTimeInSeconds.value = rp.totalAggregatedTimeInSeconds.value.load() + measured.numSamples / sampleRate;
}

void PluginProcessor::Impl::measureTruePeaks (const ProcessingBlock& block, const std::optional<Time>& position, bool publish)
{
    if (position)
        truePeakWithHistoryUnit.setCurrentTime (position->samples, position->sampleRate);
    truePeakWithHistoryUnit.process (block);

    if (publish)
    {
        publishTruePeakDisplays (RealtimeParameters::measuring);
        publishMaxTruePeaks (RealtimeParameters::measuring);
    }
}

void PluginProcessor::Impl::measureDialogue (const ProcessingBlock& block, const std::optional<Time>& position, bool publish)
{
    if (position)
        dialogUnit.setCurrentTime (position->samples, position->sampleRate);
    dialogUnit.process (block);

    if (publish)
        publishDialogue();
}

void PluginProcessor::Impl::publishLoudness (bool pipelined)
{
    // A missing end of a loudness range is published as no measurement.
    auto& rp = realtimeParameters;
    rp.integrated.value = integratedMomentaryUnit.integratedLoudness.get();
    rp.momentary.value = integratedMomentaryUnit.latestLoudness.get();
    rp.momentaryMax.value = integratedMomentaryUnit.maxLoudness.get();
    rp.lastLoudnessBlockIsGated.value = integratedMomentaryUnit.latestBlockIsGated.get();

    if (auto measuredRange = integratedMomentaryUnit.getEnclosingModifiedRange())
        rp.measuredTimeRange.value = *measuredRange;

    rp.shortTerm.value = rangeShortTermUnit.latestLoudness.get();
    rp.shortTermMax.value = rangeShortTermUnit.maxLoudness.get();
    publishRange (rangeShortTermUnit.loudnessRange.get(), rangeShortTermUnit.loudnessRangeWidth.get(), rp.lra,
                  rp.lraUpper, rp.lraLower);

    if (! pipelined)
        publishDialogue();
}

void PluginProcessor::Impl::publishDialogue()
{
    auto& rp = realtimeParameters;
    rp.dialogIntegrated.value = dialogUnit.dialogueLoudness.get();
    rp.dialogRatio.value = dialogUnit.speechContent.get();
    publishRange (dialogUnit.loudnessRange.get(), dialogUnit.loudnessRangeWidth.get(), rp.dialogLra,
                  rp.dialogLraUpper, rp.dialogLraLower);
}

void PluginProcessor::Impl::publishLoudnessDisplays (RealtimeParameters::MeasurementState state)
{
    // Peak-programme displays of momentary and short-term loudness.
    auto& rp = realtimeParameters;
    const auto runLoudnessDisplay = [state] (tulmar::Metering::PeakProgrammeBallistics& ppm, float loudness, RealtimeParameter<float>& target) {
        const float floor = target.defaultValue.load();
        const float x = state == RealtimeParameters::measuring && loudness > noLoudness ? std::pow (10.0f, 0.05f * loudness)
                                                                                        : 0.0f;
        ppm.process (x);
        target.value = toDisplayDb (ppm.stageA.state, floor);
    };
    runLoudnessDisplay (momentaryPPM, rp.momentary.value.load(), rp.momentaryPPMValue);
    runLoudnessDisplay (shortTermPPM, rp.shortTerm.value.load(), rp.shortTermPPMValue);
}

void PluginProcessor::Impl::publishCorrelation (RealtimeParameters::MeasurementState state, const ProcessingBlock& measured)
{
    if (state != RealtimeParameters::paused && correlationLeftChannel >= 0 && correlationRightChannel >= 0)
        correlation.process (measured.buffer->getReadPointer (correlationLeftChannel, measured.startSample),
                             measured.buffer->getReadPointer (correlationRightChannel, measured.startSample), measured.numSamples);

    realtimeParameters.lrCorrelation.value = correlation.getCorrelation();
}

void PluginProcessor::Impl::stopAtTheTimeLimit()
{
    // Beyond 24 hours of measurement nothing more is measured: the span of the measured
    // loudness (what the history holds, gaps included) decides, not the time line, which also
    // grows while nothing is measured. The block that crosses the limit is the last one the
    // units took in.
    const auto measured = integratedMomentaryUnit.getEnclosingModifiedRange();

    if (! measured || ! (measured->end.sampleRate >= 1.0))
        return;

    const double seconds = (double) (measured->end.samples - measured->start.samples) / measured->end.sampleRate;

    if (seconds > timeLimitInSeconds)
    {
        realtimeParameters.errorId.value = EngineErrors::timeLimitReached;
        measuringSuspended.store (true);
    }
}

void PluginProcessor::Impl::flushMeasurement()
{
    // The units with history go on from their last block; no block is measured meanwhile.
    const juce::ScopedLock sl (worker.getLock());
    offlinePipeline.drain();

    if (realtimeParameters.measurementState.value.load() != RealtimeParameters::measuring)
        return;

    truePeakWithHistoryUnit.flush();
    publishMaxTruePeaks (RealtimeParameters::measuring);
}

void PluginProcessor::Impl::publishTruePeakDisplays (RealtimeParameters::MeasurementState state)
{
    auto& rp = realtimeParameters;
    const int numChannels = truePeakWithHistoryUnit.getNumChannels();

    auto& latestWithHistory = latestTruePeaksRead;
    latestWithHistory.clear();
    if (state == RealtimeParameters::measuring)
        truePeakWithHistoryUnit.latestBlockTruePeaks.get (latestWithHistory);
    const auto& latestIdle = truePeakUnit.getLatestTruePeaks();

    for (int i = 0; i < numChannels; ++i)
    {
        const auto index = (size_t) i;
        float x = 0.0f;
        if (state == RealtimeParameters::measuring)
            x = index < latestWithHistory.size() ? latestWithHistory[index] : 0.0f;
        else if (state == RealtimeParameters::idle)
            x = i < latestIdle.size() ? latestIdle[i] : 0.0f;

        auto& ppm = truePeakPPMs.at (index);
        ppm.process (x);
        auto& ppmValue = rp.truePeaksPPM.at (i);
        ppmValue.value = toDisplayDb (ppm.stageA.state, ppmValue.defaultValue.load());
        auto& holdValue = rp.truePeaksHoldPPM.at (i);
        holdValue.value = toDisplayDb (ppm.stageB.state, holdValue.defaultValue.load());
    }
}

void PluginProcessor::Impl::publishMaxTruePeaks (RealtimeParameters::MeasurementState state)
{
    auto& rp = realtimeParameters;
    const int numChannels = truePeakWithHistoryUnit.getNumChannels();

    auto& maxWithHistory = maxTruePeaksRead;
    maxWithHistory.clear();
    if (state != RealtimeParameters::idle)
        truePeakWithHistoryUnit.maxTruePeaks.get (maxWithHistory);
    const auto& maxIdle = truePeakUnit.getMaxTruePeaks();

    float overall = noLoudness;
    for (int i = 0; i < numChannels; ++i)
    {
        const auto index = (size_t) i;
        float v = truePeakFloorInDb;
        const bool haveMax = state == RealtimeParameters::idle ? i < maxIdle.size() : index < maxWithHistory.size();
        if (haveMax)
        {
            const float y = state == RealtimeParameters::idle ? maxIdle[i] : maxWithHistory[index];
            v = y > 0.0f ? std::max (20.0f * std::log10 (y), truePeakFloorInDb) : truePeakFloorInDb;
        }
        rp.maxTruePeaks.at (i).value = v;
        overall = std::max (overall, v);
    }
    rp.overallMaxTruePeak.value = overall;
}

void PluginProcessor::Impl::publishTimes (bool resetTaken, int numSamples)
{
    auto& rp = realtimeParameters;
    const auto now = timeLine.getCurrentTime();
    if (! now)
        return;

    const auto previous = rp.hostTime.value.load();
    const bool jumped = resetTaken
                     || (previous.sampleRate >= 1.0 && previous.sampleRate == now->sampleRate
                         && std::llabs (previous.samples - now->samples) > (long long) preparedBlockSize);

    // A jump back ends the pass: the constant log still writes the rows up to its end.
    const bool passEnded = jumped && ! resetTaken && now->samples < previous.samples && passStart.isValid()
                        && passStart.sampleRate == now->sampleRate && passEnd.sampleRate == now->sampleRate;
    if (passEnded)
        rp.hostTimeRangeBeforeJump.value = TimeRange { Time { std::min (passStart.samples, passEnd.samples), passStart.sampleRate }, passEnd };
    if (passEnded || ! passStart.isValid() || passStart.sampleRate != now->sampleRate)
        passStart = *now;
    passEnd = Time { now->samples + numSamples, now->sampleRate };

    if (jumped)
    {
        rp.hostTimeAfterJump.value = *now;

        const auto loudnessCandidate = [&] (const LoudnessMeasuringWithHistoryUnit& unit) -> Time {
            const auto hop = unit.getHopTime().samples;
            if (hop <= 0)
                return *now; // an unprepared unit has no grid; its results are valid at once
            return Time { now->samples - now->samples % hop + unit.getBlockTime().samples, now->sampleRate };
        };
        Time best = loudnessCandidate (rangeShortTermUnit);
        const auto momentary = loudnessCandidate (integratedMomentaryUnit);
        if (momentary.samples > best.samples)
            best = momentary;
        Time dialogue { 0, 0.0 };
        offlinePipeline.drain();
        if (auto* meter = dialogUnit.getInstance())
            dialogue = Time { meter->getFirstResultTimeInSamples (now->samples), (double) preparedSampleRate };
        if (dialogue.samples > best.samples)
            best = dialogue;
        rp.nextValidResultTime.value = best;
    }

    rp.hostTime.value = *now;
    if ((publishedPositionEpoch.load() & 1u) != 0)
        publishedPositionEpoch.store (publishedPositionEpoch.load() + 1u);
    const auto range = timeLine.getRange();
    rp.hostTimeRange.value = range ? *range : TimeRange {};
}

} // namespace Audio
