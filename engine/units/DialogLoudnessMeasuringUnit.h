#pragma once

#include "dsp/framework/Range.h"
#include "dsp/metering/SpeechGatedLoudnessMeterWithHistory.h"
#include "engine/base/Time.h"
#include "engine/units/CachedForwardingValue.h"
#include "engine/units/UnitWithHistoryBase.h"

#include <atomic>
#include <optional>
#include <vector>

namespace Audio
{

/** Measures dialogue-gated loudness: integrated loudness and loudness range over the blocks a
    speech classifier marks as speech, and the share of speech. Owns a speech-gated loudness
    meter with history, prepared from the stream description, the profile's
    "absoluteGatingThresholdInLUFS", a speech channel mask (front channels) and the dialogue
    classifier; its results appear with the classifier's delay.

    Threads: `setCurrentTime` and `process` on the worker; `init`, `reset`, `save` and `restore`
    are control operations (see the base class); the forwarded values' `get` from any thread.

    Saved state: "DATA" and the child "RestorableContiniousAudioSampleCache". */
class DialogLoudnessMeasuringUnit : public UnitWithHistoryBase<tulmar::Metering::SpeechGatedLoudnessMeterWithHistory>
{
public:
    DialogLoudnessMeasuringUnit();
    ~DialogLoudnessMeasuringUnit() override;

    /** When the first result covering audio from `startInSamples` is complete, at the meter's
        sample rate; nothing without a meter or while a control operation holds the unit.
        Worker thread. */
    std::optional<Time> getFirstResultTime (std::int64_t startInSamples);

    /** Dialogue-gated integrated loudness, LUFS. */
    tulmar::CachedForwardingValue<float> dialogueLoudness { -120.0f };
    /** Share of speech in the measurement, percent. */
    tulmar::CachedForwardingValue<float> speechContent { -120.0f };
    /** Low and high end of the dialogue-gated loudness range, each optional. */
    tulmar::CachedForwardingValue<tulmar::Range<float>> loudnessRange { tulmar::Range<float> (-120.0f, -120.0f) };
    /** High end minus low end of `loudnessRange`; its default while an end is missing. */
    tulmar::CachedForwardingValue<float> loudnessRangeWidth { -1.0f };

protected:
    bool onInit (const tulmar::AudioStreamDescription& description, const juce::NamedValueSet& properties) override;
    int onProcess (const ProcessingBlock& block) override;

    /** The meter hears of a new position with its next block. */
    void applyCurrentTime (std::int64_t position, double sampleRate) override;
    /** Published values back to their defaults, the time line at 0. */
    void discardMeasurement() override;

private:
    bool currentTimeSent = true;
    std::vector<float*> channelPointers;
    tulmar::SurroundChannelLayout channelLayout; // handed to the meter by reference
    tulmar::MultiChannel<Vector<float>> inputView;
    juce::AudioBuffer<float> primingSilence;
};

} // namespace Audio
