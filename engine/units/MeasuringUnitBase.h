#pragma once

#include "engine/units/AbstractThreadSafeProcessingUnit.h"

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
