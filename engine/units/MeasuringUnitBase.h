#pragma once

#include "engine/units/AbstractThreadSafeProcessingUnit.h"
#include "engine/units/UnitSupport.h"

#include <memory>

namespace Audio
{

/** The base of the engine's measuring units: a thread-safe processing unit whose meters are
    made as `new MeterType ("")` and deleted with `delete`, with no pending results and nothing
    to undo when preparation fails. A unit adds only its own `onInit`, `onProcess` and
    `onReset`. */
template <typename MeterType>
class MeasuringUnitBase : public tulmar::AbstractThreadSafeProcessingUnit<MeterType>
{
public:
    using Meter = MeterType;
    using InstanceDisposal = typename tulmar::AbstractThreadSafeProcessingUnit<MeterType>::InstanceDisposal;

protected:
    /** The end of a restore from a session, once the restored meter is installed: when that meter
        was made for the prepared stream, the audio the session cached after its snapshot goes
        through `process` again, each piece after `applyTime (position, sampleRate)` placed it on
        the time line. Returns false, replaying nothing, for a meter made for another format.
        Inside the restore's control operation. */
    template <typename ApplyTime>
    bool replayCachedAudio (const juce::ValueTree& tree, ApplyTime&& applyTime)
    {
        const auto& stream = this->description;

        if (! UnitSupport::isMadeFor (this->getInstance()->getParameters(), stream))
            return false;

        const auto fs = static_cast<double> (stream.sampleRate);

        UnitSupport::replayCachedAudio (tree, stream, [this, fs, &applyTime] (std::int64_t position, const ProcessingBlock& piece)
        {
            applyTime (position, fs);
            this->process (piece);
        });
        return true;
    }

    int getNumPendingResults() const override { return 0; }
    void onInitFailed() override {}

    std::unique_ptr<InstanceDisposal> createInstanceDisposal() override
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
};

} // namespace Audio
