#pragma once

#include "engine/base/EngineKeys.h"
#include "engine/base/RealtimeParameters.h"
#include "engine/base/TimeRange.h"
#include "engine/interface/IOManager.h"
#include "engine/units/ConstantLogger.h"
#include "engine/units/LoudnessMeasuringWithHistoryUnit.h"
#include "engine/units/ReportGenerator.h"
#include "engine/units/TruePeakMeasuringWithHistoryUnit.h"
#include "profiles/ProfileManager.h"

#include <juce_data_structures/juce_data_structures.h>

#include <cstdint>
#include <optional>

namespace Audio
{

/** The engine as the editor, the panels and the file meter see it: the settings tree, the
    published values, the profiles, the channel configuration, the constant log and the report,
    the units' histories and a few marks of the engine's state. Nothing else of the engine is
    reachable from the user interface.

    Everything returned lives as long as the processor that owns the engine. Call on the message
    thread, except where a method says otherwise: the published values (`getRealtimeParameters`)
    and the units' history readers may be read from any thread without locking.

    The editor gets the engine from its processor:

    @code
    auto& engine = dynamic_cast<Audio::PluginProcessor&> (processor).getEngine();

    // Poll a published value (any thread, never blocks the worker).
    const float momentary = engine.getRealtimeParameters().momentary.value.load();

    // Switch a setting of the engine (message thread).
    engine.getState().setProperty (Audio::EngineKeys::shouldMeasure, true, nullptr);

    // Read the measured loudness history; the slice holds the unit's read lock while it lives.
    if (const auto range = engine.getMeasuredRange())
        for (const auto& entry : engine.getIntegratedMomentaryUnit().readHistory (*range))
            drawPoint (entry.time, entry.value);
    @endcode
*/
class Engine
{
public:
    virtual ~Engine() = default;

    /** True for the private processor of a dropped-file measurement (time line on processed
        samples, never connected to a host). */
    virtual bool isOfflineInstance() const noexcept = 0;

    /** The "Engine" settings tree (`EngineKeys`); its child "UI" holds the editor's settings.
        The engine listens to its properties. */
    virtual juce::ValueTree getState() const = 0;

    /** The values the engine publishes, typed. Read from any thread; only the engine writes them. */
    virtual const RealtimeParameters& getRealtimeParameters() const noexcept = 0;

    /** The measurement profiles and the active one. */
    virtual Processing::ProfileManager& getProfileManager() noexcept = 0;

    /** The channel configuration: layouts, routing and channel labels, and its listeners. */
    virtual IOManager& getIOManager() noexcept = 0;

    /** The constant log: its file, switch, interval and columns. */
    virtual ConstantLogger& getConstantLogger() noexcept = 0;

    /** The text report of the measurement. */
    virtual ReportGenerator& getReportGenerator() noexcept = 0;

    /** The loudness unit of integrated and momentary loudness, for its history. */
    virtual LoudnessMeasuringWithHistoryUnit& getIntegratedMomentaryUnit() noexcept = 0;

    /** The loudness unit of loudness range and short-term loudness, for its history. */
    virtual LoudnessMeasuringWithHistoryUnit& getRangeShortTermUnit() noexcept = 0;

    /** The true-peak unit with history, for its over list. */
    virtual TruePeakMeasuringWithHistoryUnit& getTruePeakUnit() noexcept = 0;

    /** Processing blocks per second, ceil (sample rate / block size), set by preparation; 0
        before the first. Any thread. */
    virtual std::uint32_t getBlockRate() const noexcept = 0;

    /** True once the engine has been prepared for playback (false again while a reset runs).
        Any thread. */
    virtual bool isPrepared() const noexcept = 0;

    /** True while a re-initialisation of the measurement waits for the worker's next block
        (after a layout, routing or profile change, or "resetAllSignal"). Any thread. */
    virtual bool isReinitialisationPending() const noexcept = 0;

    /** The span of the time line measured so far; nothing before the first measured block and
        after a reset. Any thread. */
    virtual std::optional<TimeRange> getMeasuredRange() const = 0;

    /** The measured channels as a bit set (bit i: channel i), as prepared. */
    virtual juce::BigInteger getActiveChannels() const = 0;

    /** The names of the measured channels, in channel order. */
    virtual juce::StringArray getChannelNames() const = 0;

    /** Whether something shows the published values as they change (an open editor). While
        nothing does, the worker takes the host's blocks in fewer, longer batches, which costs
        the host less: values are then published up to a second after their audio
        (`ThreadedAudioProcessing::relaxedWakeIntervalMs`). What is measured does not change.
        True until told otherwise; telling true again brings the values up to date at once. */
    virtual void setWatched (bool watched) = 0;

    /** The end of a stream, after its last block: the meters measure what they still hold (the
        last samples, up to the last, partial true-peak block) and publish it. For the file
        meter, on the thread that feeds the processor, once its last `processBlock` has returned;
        nothing happens unless the last block was measured. */
    virtual void flushMeasurement() = 0;
};

} // namespace Audio
